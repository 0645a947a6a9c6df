// The doors of the main window to the restore, verify and clean-up windows: what the opener
// hands a window with its program (its log viewer, its version information, its scheduled-task
// wizard, the FTP and mail settings dialogs of the task window, the notification icon), the
// windows opened for the program of their opener, the saving of their settings and their end
// with the program.
#pragma once

#include "tools/ToolRun.h"
#include "tasks/MailData.h"
#include "transfer/FtpParams.h"

#include <QString>

#include <functional>

class TToolForm;
struct TProgramContext;

// The opener's part of a tool window: the main window keeps one and hands it with every window
// it opens. Empty members leave the window's own behaviour.
struct TToolWindowHooks
{
    std::function<void(const QString &LogFile)> ShowLog;
    // The main window's version information.
    std::function<void()> ShowVersionInfo;
    // The scheduled-task wizard for a task file of the kind "R", "V" or "C".
    std::function<void(QChar Kind, const QString &TaskFile)> ScheduleTask;
    // The task window's FTP and mail settings dialogs (null: those of the task window, opened
    // over the tool window, with the program's certificates).
    std::function<bool(TFtpParams &Params)> EditFtpSettings;
    std::function<bool(TMailData &Data, TMailMode &Mode, const QString &Caption)> EditMailSettings;
    // The notification icon's animation while a tool task runs unattended.
    std::function<void(QChar Letter, bool On)> IconAnimate;

    // Hands the hooks to a window (its kind by the window's class). A window just made gets those
    // of no opener: the task window's FTP and mail settings dialogs.
    void Apply(TToolForm &Form) const;
    // The same, and the program the window works for from now on: the opener's, with its task
    // folder, its configuration file (the window's section is read from it at the first opening
    // and written at the program's end; none without one; the file viewers of the confirmation
    // window), its temporary work folder and whether a screen reader runs.
    void Apply(TToolForm &Form, const TProgramContext &Program) const;
};

// The windows opened from the main window's menus for its program, with the main window's
// hooks: the window with its last settings (or a task file when one is given). Name: the task
// file loaded or saved meanwhile.
void ShowRestoreWindow(const TToolWindowHooks &Hooks, const TProgramContext &Program, const QString &TaskFile,
                       QString &Name);
void ShowVerifyWindow(const TToolWindowHooks &Hooks, const TProgramContext &Program, const QString &TaskFile,
                      QString &Name);
void ShowCleanupWindow(const TToolWindowHooks &Hooks, const TProgramContext &Program, const QString &TaskFile,
                       QString &Name);

// The main window's close: each window's section of the configuration file, then the windows.
void SaveToolWindowSettings();
void FreeToolWindows();

// The drive identifier of origin restores and verifications ("Drv?"): a "?" stands for the
// drive letter and is appended when the text has none. True on OK.
bool ShowDriveIdDialog(QString &DriveId);
