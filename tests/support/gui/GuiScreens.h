// Chooses the offscreen screen layout of a GUI test file before the QApplication exists. In one
// test file: ORV_GUI_SCREENS("two-screens"); the layouts are the JSON files beside this header
// (two-screens: 1280x1024 at 96 PPI and, right of it, 1920x1080 at 144 PPI which Qt shows as
// 1280x720 device-independent pixels; one-screen-144; one-screen-1080: a 1920x1080 desktop at
// 96 PPI). The layout applies when the test program runs that file's tests
// (--orv-test-file=<file>), as CTest runs every file.
#pragma once

namespace orvtest {
struct GuiScreenConfigSetter
{
    GuiScreenConfigSetter(const char *name, const char *file);
};
} // namespace orvtest

#define ORV_GUI_SCREENS(name) static orvtest::GuiScreenConfigSetter orvGuiScreenConfigSetter_(name, __FILE__)
