// The doors of the main window to the restore, verify and clean-up windows: what the program
// hands the windows once (its configuration file, its log viewer, its scheduled-task wizard,
// the FTP settings dialog of the task window), the windows opened for the program of their
// opener, the saving of their settings and their end with the program.
#pragma once

#include "tools/ToolRun.h"
#include "tasks/MailData.h"
#include "transfer/FtpParams.h"

#include <QString>

#include <functional>

class TToolForm;
struct TProgramContext;

struct TToolWindowHooks
{
    QString IniName; // the main configuration file (empty: none is read or written)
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

    // Hands the hooks to a window (its kind by its task file extension).
    void Apply(TToolForm &Form) const;
    // The same, and the program the window works for from now on: the opener's, with its task
    // folder, its configuration file (the file viewers of the confirmation window), its
    // temporary work folder and whether a screen reader runs.
    void Apply(TToolForm &Form, const TProgramContext &Program) const;
};

// The hooks of the program (set by the main window before it opens a tool window).
TToolWindowHooks &ToolWindowHooks();

// The windows opened from the main window's menus for its program: the window with its last
// settings (or a task file when one is given). Name: the task file loaded or saved meanwhile.
void ShowRestoreWindow(const TProgramContext &Program, const QString &TaskFile, QString &Name);
void ShowVerifyWindow(const TProgramContext &Program, const QString &TaskFile, QString &Name);
void ShowCleanupWindow(const TProgramContext &Program, const QString &TaskFile, QString &Name);

// The main window's close: each window's section of the configuration file, then the windows.
void SaveToolWindowSettings();
void FreeToolWindows();

// The drive identifier of origin restores and verifications ("Drv?"): a "?" stands for the
// drive letter and is appended when the text has none. True on OK.
bool ShowDriveIdDialog(QString &DriveId);
