// main() of the widget tests: a QApplication on the offscreen platform unless told otherwise.
// A test file can pick an offscreen screen layout with ORV_GUI_SCREENS (gui/GuiScreens.h); it
// applies when the program runs the tests of that file (--orv-test-file=<file>, as CTest does).
#include "TestFileSelect.h"
#include "gui/GuiScreens.h"

#include <QApplication>
#include <gtest/gtest.h>
#include "OrvTestPaths.h"

#include <cstring>
#include <map>
#include <string>

namespace orvtest {
static std::map<std::string, const char *> &screenConfigs()
{
    static std::map<std::string, const char *> configs;
    return configs;
}

GuiScreenConfigSetter::GuiScreenConfigSetter(const char *name, const char *file)
{
    const char *slash = std::strrchr(file, '/');
    screenConfigs()[slash ? slash + 1 : file] = name;
}
} // namespace orvtest

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const char *file = nullptr;
    if (!orvtest::selectTestFile(argc, argv, file))
        return 1;
    const auto layout = orvtest::screenConfigs().find(file);
    if (layout != orvtest::screenConfigs().end())
        qputenv("QT_QPA_PLATFORM",
                QByteArray("offscreen:configfile=" ORV_SOURCE_DIR "/tests/support/gui/") + layout->second + ".json");
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
