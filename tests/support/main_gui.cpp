// main() of the widget tests: a QApplication on the offscreen platform unless told otherwise.
// A test file can pick an offscreen screen layout with ORV_GUI_SCREENS (gui/GuiScreens.h).
#include "gui/GuiScreens.h"

#include <QApplication>
#include <gtest/gtest.h>
#include "OrvTestPaths.h"

namespace orvtest {
const char *&guiScreenConfig()
{
    static const char *name = nullptr;
    return name;
}
} // namespace orvtest

int main(int argc, char **argv)
{
    if (const char *layout = orvtest::guiScreenConfig())
        qputenv("QT_QPA_PLATFORM",
                QByteArray("offscreen:configfile=" ORV_SOURCE_DIR "/tests/support/gui/") + layout + ".json");
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
