// What the start-up actions, the hand-over of a task file and the power notices need of the
// program's windows. The main window implements it; a headless start has none, and the actions
// that need a window then end the program. Every call returns when its window has done its part
// (a dialog has been answered, a modal viewer closed); long-lived windows are only shown.
#pragma once

#include "ToolTaskRuns.h"

#include <QString>

// Pages of the main window that the start-up can show.
enum class TMainPage { Backup, Restore, Verify, Cleanup };

class TProgramWindows
{
public:
    virtual ~TProgramWindows() = default;

    // The log viewer with a log file (empty: the default log of the program).
    virtual void ShowLog(const QString &logFile) = 0;
    // The start question for a backup task file: 1 start the backup, 6 edit, 7 show it in the
    // main window, 2 cancel.
    virtual int ShowStartDialog(const QString &taskFile) = 0;
    // Opens a restore, verify or clean-up task in its tool window; returns the page to show
    // (1 restore, 2 verify, 3 clean-up) or 4 when it could not be opened.
    virtual int OpenToolTask(TToolKind kind, const QString &taskFile) = 0;
    // Opens a backup task in the task window (empty: a new task); returns the task file the
    // editor saved, empty when none.
    virtual QString EditBackupTask(const QString &taskFile) = 0;
    // Makes a task file the current task, first in the backup list.
    virtual void SetCurrentTask(const QString &taskFile) = 0;
    // Selects a task file in the backup list (a hand-over asking to show it).
    virtual void SelectTask(const QString &taskFile) = 0;
    // Shows the main window with one of its pages.
    virtual void ShowMainWindow(TMainPage page) = 0;
    // Brings the program to the front.
    virtual void BringToFront() = 0;
    // Whether the task window is open for editing.
    virtual bool TaskWindowOpen() const = 0;
    virtual void ErrorBox(const QString &text) = 0;
    // The weekly check for a newer version.
    virtual void AutoCheckForUpdate() = 0;
    // An end of session is held back for the backups due at its end: the open dialogs and
    // other windows of the program close, so that nothing waits for an answer meanwhile.
    virtual void CloseForSessionEnd() {}
    // The style of the windows at start: the dark style with the option "dark"; else, when the
    // view setting allows dark mode, the style the system's colour mode asks for.
    virtual void ApplyStartStyle(bool darkOption, bool darkSetting) {}
    // With the option "noscale" the dialogs keep the design size of their button glyphs on a
    // monitor of more pixels per inch.
    virtual void KeepGlyphSizes(bool keep) {}
    // The first start on this computer (no configuration found): the default preferences or an
    // import of exported ones, and the preferences dialog when asked for.
    virtual void FirstStart() {}
    // The notification icon, added anew with a tip and a balloon (the title above the text; no
    // balloon when the title is empty or the preferences want no notifications). Both return
    // whether a balloon shows.
    virtual bool AddNotifyIcon(const QString &title, const QString &text, const QString &tip) { return false; }
    // A balloon on the notification icon; the icon is added (with the tip) when it is not shown.
    virtual bool ShowNotification(const QString &title, const QString &text, const QString &tip) { return false; }
};
