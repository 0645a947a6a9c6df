# Shared build rules of the project.

set(ORV_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# Qt's meta-object compiler runs only for the targets that need it (see orv_automoc_if_needed).
set(CMAKE_AUTOMOC OFF)

# The headers every library precompiles, once for all of them: the libraries reuse the header of
# orv_pch_libs, built with the same flags. A library whose own flags differ would fall back to
# reading the headers, so its flags stay those of this target (warnings, the version, Qt Core).
function(orv_library_pch)
  set(stub ${CMAKE_BINARY_DIR}/orv_pch_libs.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// holds the precompiled header of the libraries\n")
  add_library(orv_pch_libs STATIC ${stub})
  target_compile_options(orv_pch_libs PRIVATE ${ORV_WARNINGS})
  target_compile_definitions(orv_pch_libs PUBLIC ORV_VERSION="${PROJECT_VERSION}")
  target_link_libraries(orv_pch_libs PUBLIC Qt6::Core)
  target_precompile_headers(orv_pch_libs PRIVATE <QString> <QStringList> <QByteArray> <QList> <QHash> <QMap>)
endfunction()

# orv_automoc_if_needed(target source...)
# Turns AUTOMOC on for the target when one of the sources declares a Qt meta-object
# (Q_OBJECT, Q_GADGET, Q_NAMESPACE); the others compile without a moc step.
function(orv_automoc_if_needed target)
  foreach(src ${ARGN})
    file(STRINGS ${src} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
    if(hits)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      return()
    endif()
  endforeach()
endfunction()

# orv_library(name [WIDGETS] [EXCLUDE_MAIN] [MODULES m...] [EXCLUDE m...] DEPS lib...)
# Builds every .cpp/.h of the calling folder (no subfolders) into a static library.
# Sources are globbed so that modules can be added without touching this file. MODULES takes
# only the named modules (m.cpp and m.h, either may be missing) of the folder; EXCLUDE leaves the named ones out (they
# form a library of their own).
function(orv_library name)
  cmake_parse_arguments(ARG "WIDGETS;EXCLUDE_MAIN" "" "DEPS;MODULES;EXCLUDE" ${ARGN})
  if(ARG_MODULES)
    set(srcs)
    foreach(m ${ARG_MODULES})
      foreach(ext cpp h)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${m}.${ext})
          list(APPEND srcs ${CMAKE_CURRENT_SOURCE_DIR}/${m}.${ext})
        endif()
      endforeach()
    endforeach()
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  if(ARG_EXCLUDE_MAIN)
    list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  endif()
  foreach(m ${ARG_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${m}.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${m}.h)
  endforeach()
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no modules yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  orv_automoc_if_needed(${name} ${srcs})
  # moc's step re-runs only for files it has seen before: when the folder gains or loses a
  # module, its time stamp is dropped so that a new Q_OBJECT class is picked up too.
  set(listfile ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt)
  string(JOIN "\n" srclist ${srcs})
  set(oldlist "")
  if(EXISTS ${listfile})
    file(READ ${listfile} oldlist)
  endif()
  if(NOT oldlist STREQUAL "${srclist}\n")
    file(WRITE ${listfile} "${srclist}\n")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ORV_WARNINGS})
  target_compile_definitions(${name} PUBLIC ORV_VERSION="${PROJECT_VERSION}")
  target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_DEPS})
  if(ARG_WIDGETS)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
  endif()
  target_precompile_headers(${name} REUSE_FROM orv_pch_libs)
endfunction()

# Environment every test runs with: never a real power action, never the real home.
set(ORV_TEST_ENV
  "ORVANE_POWER_LOG=${CMAKE_BINARY_DIR}/test-power.log"
  "QT_QPA_PLATFORM=offscreen"
  "PEER_PYTHON=/usr/bin/python3"
  "ORV_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  "HOME=${CMAKE_BINARY_DIR}/test-home"
  "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/.config"
  "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/.local/share"
  "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-home/.cache"
)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-home)

# Test objects carry line tables only (-g1): enough for a back trace with file and line, and far
# less for the compiler, the linker and the disk than full debug information.
set(ORV_TEST_OPTIONS ${ORV_WARNINGS} -g1)

# The headers every test precompiles, once for all test programs (they reuse orv_pch_tests,
# built with their flags).
function(orv_test_pch)
  set(stub ${CMAKE_BINARY_DIR}/orv_pch_tests.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// holds the precompiled header of the tests\n")
  add_library(orv_pch_tests STATIC ${stub})
  target_compile_options(orv_pch_tests PRIVATE ${ORV_TEST_OPTIONS})
  target_compile_definitions(orv_pch_tests PUBLIC ORV_VERSION="${PROJECT_VERSION}")
  target_link_libraries(orv_pch_tests PUBLIC Qt6::Core GTest::gtest)
  target_precompile_headers(orv_pch_tests PRIVATE <gtest/gtest.h> <QString> <QStringList> <QByteArray>
    <QList> <QHash> <QMap> <QDir> <QFile> <QFileInfo> <QCoreApplication>)
endfunction()

# orv_tests(label [GUI] [TIMEOUT s] [OWN_PROGRAM file...] LIBS lib...)
# The <name>_test.cpp files of the calling folder build into one test program, <label>_tests,
# and each file is one CTest test, <label>_<name>_test, that runs the program on the tests
# written in that file only (--orv-test-file=<name>_test.cpp; tests/support/TestFileSelect.h).
#  - label: the library folder (platform, foundation, ui, ...);
#  - a file whose name contains "_peer" also gets the label "peer" (it runs an outside program or server);
#  - a file whose name contains "_reliability" also gets the label "reliability" (it injects faults);
#  - a file whose name contains "_gui" (and every test of a GUI folder) runs with a QApplication
#    main, in the program <label>_gui_tests; the others with a QCoreApplication main;
#  - a file listed after OWN_PROGRAM builds into a program of its own, <label>_<name>_test (for
#    a test that reads facts of its own executable).
function(orv_tests label)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "LIBS;OWN_PROGRAM" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(core_srcs)
  set(gui_srcs)
  set(own_srcs)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME)
    if(name IN_LIST ARG_OWN_PROGRAM)
      list(APPEND own_srcs ${src})
    elseif(ARG_GUI OR name MATCHES "_gui")
      list(APPEND gui_srcs ${src})
    else()
      list(APPEND core_srcs ${src})
    endif()
  endforeach()
  foreach(src ${own_srcs})
    get_filename_component(stem ${src} NAME_WE)
    set(exe_${stem} ${label}_${stem})
    if(ARG_GUI OR stem MATCHES "_gui")
      orv_test_program(${label}_${stem} orv_testmain_gui ${src} LIBS ${ARG_LIBS})
    else()
      orv_test_program(${label}_${stem} orv_testmain_core ${src} LIBS ${ARG_LIBS})
    endif()
  endforeach()
  if(core_srcs)
    orv_test_program(${label}_tests orv_testmain_core ${core_srcs} LIBS ${ARG_LIBS})
    foreach(src ${core_srcs})
      get_filename_component(stem ${src} NAME_WE)
      set(exe_${stem} ${label}_tests)
    endforeach()
  endif()
  if(gui_srcs)
    orv_test_program(${label}_gui_tests orv_testmain_gui ${gui_srcs} LIBS ${ARG_LIBS})
    foreach(src ${gui_srcs})
      get_filename_component(stem ${src} NAME_WE)
      set(exe_${stem} ${label}_gui_tests)
    endforeach()
  endif()
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    get_filename_component(name ${src} NAME)
    set(test ${label}_${stem})
    add_test(NAME ${test} COMMAND ${exe_${stem}} --orv-test-file=${name}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(labels ${label})
    if(stem MATCHES "_peer")
      list(APPEND labels peer)
    endif()
    if(stem MATCHES "_reliability")
      list(APPEND labels reliability)
    endif()
    set_tests_properties(${test} PROPERTIES LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "${ORV_TEST_ENV}")
  endforeach()
endfunction()

# orv_test_program(exe main source... LIBS lib...): one test program of orv_tests.
function(orv_test_program exe main)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${exe} ${ARG_UNPARSED_ARGUMENTS})
  orv_automoc_if_needed(${exe} ${ARG_UNPARSED_ARGUMENTS})
  target_compile_options(${exe} PRIVATE ${ORV_TEST_OPTIONS})
  target_link_libraries(${exe} PRIVATE ${main} orv_testsupport ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_precompile_headers(${exe} REUSE_FROM orv_pch_tests)
endfunction()

# orv_version_resource(target [INTERNAL_NAME n] [DESCRIPTION d] [COMPANY c] [COPYRIGHT c]
#                      [COMMENTS c] [VERSION 1.2.3.4])
# Compiles the version facts of a program into its executable (read back by
# platform/WinVersionResource.h). VERSION defaults to the project version with four parts.
function(orv_version_resource target)
  cmake_parse_arguments(ARG "" "INTERNAL_NAME;DESCRIPTION;COMPANY;COPYRIGHT;COMMENTS;VERSION" "" ${ARGN})
  if(NOT ARG_VERSION)
    set(ARG_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  endif()
  if(NOT ARG_INTERNAL_NAME)
    set(ARG_INTERNAL_NAME ${target})
  endif()
  set(lines "")
  foreach(pair "CompanyName;COMPANY" "FileDescription;DESCRIPTION" "FileVersion;VERSION"
               "InternalName;INTERNAL_NAME" "LegalCopyright;COPYRIGHT" "Comments;COMMENTS"
               "ProductVersion;VERSION")
    list(GET pair 0 name)
    list(GET pair 1 arg)
    if(DEFINED ARG_${arg} AND NOT "${ARG_${arg}}" STREQUAL "")
      set(value "${ARG_${arg}}")
      string(REPLACE "\\" "\\\\" value "${value}")
      string(REPLACE "\"" "\\\"" value "${value}")
      string(APPEND lines "  \"040904B0\\\\${name}=${value}\\n\"\n")
    endif()
  endforeach()
  string(MAKE_C_IDENTIFIER "orv_version_resource_${target}" symbol)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_resource.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT
"// Version facts of ${target}, generated by the build.
extern \"C\" __attribute__((used)) const char ${symbol}[] =
  \"\\x7f\" \"ORV-VERSIONINFO\" \"\\0\"
  \"Translation=040904B0\\n\"
${lines};
" @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()
