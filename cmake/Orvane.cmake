# Shared build rules of the project.

set(ORV_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# orv_library(name [WIDGETS] [EXCLUDE_MAIN] DEPS lib...)
# Builds every .cpp/.h of the calling folder (no subfolders) into a static library.
# Sources are globbed so that modules can be added without touching this file.
function(orv_library name)
  cmake_parse_arguments(ARG "WIDGETS;EXCLUDE_MAIN" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(ARG_EXCLUDE_MAIN)
    list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  endif()
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no modules yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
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
  target_precompile_headers(${name} PRIVATE <QString> <QStringList> <QByteArray> <QList> <QHash> <QMap>)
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

# orv_tests(label LIBS lib...)
# Every <name>_test.cpp in the calling folder becomes one test executable.
#  - label: the library folder (platform, foundation, ui, ...);
#  - a file whose name contains "_peer" also gets the label "peer" (it runs an outside program or server);
#  - a file whose name contains "_reliability" also gets the label "reliability" (it injects faults);
#  - a file whose name contains "_gui" (and every test of ui/) gets a QApplication main, else a QCoreApplication main.
function(orv_tests label)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    set(exe ${label}_${stem})
    add_executable(${exe} ${src})
    target_compile_options(${exe} PRIVATE ${ORV_WARNINGS})
    set(gui ${ARG_GUI})
    if(stem MATCHES "_gui")
      set(gui ON)
    endif()
    if(gui)
      target_link_libraries(${exe} PRIVATE orv_testmain_gui)
    else()
      target_link_libraries(${exe} PRIVATE orv_testmain_core)
    endif()
    target_link_libraries(${exe} PRIVATE orv_testsupport ${ARG_LIBS} GTest::gtest GTest::gmock)
    add_test(NAME ${exe} COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(labels ${label})
    if(stem MATCHES "_peer")
      list(APPEND labels peer)
    endif()
    if(stem MATCHES "_reliability")
      list(APPEND labels reliability)
    endif()
    set_tests_properties(${exe} PROPERTIES LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "${ORV_TEST_ENV}")
  endforeach()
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
