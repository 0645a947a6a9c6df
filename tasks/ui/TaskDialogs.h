// The option dialogs that the task window's pages open: one function per dialog, each working on
// the task settings and returning true when the user confirmed it (the settings changed), false
// when it was cancelled or is not there. Opener is the control that opened the dialog (the dialog
// appears at its corner); Program the program's settings and folders the dialogs read. TaskDialogAvailable tells the pages whether a dialog exists; a page
// disables the button of a dialog that does not.
#pragma once

#include "tasks/TaskSettings.h"

class QWidget;
struct TProgramContext;

enum class TTaskDialog {
    ExternalPrograms,    // programs before and after the backup (BuPreCmd, BuPostCmd, CmdEnc)
    LogSettings,         // log mode and log file of the task (TaskLogMode, TaskLogName)
    BackupSecurityCopies,// security copies made during the backup (BakSec)
    SyncSecurityCopies,  // security copies made by the synchronisation (SyncSec)
    CompareSettings,     // comparison of source and destination (DstIgnore, DeltaTime, CompareMode)
    FtpSettings,         // the FTP destination (FtpPar)
    MailSettings,        // the mail report (MailData, MailMode)
};

bool TaskDialogAvailable(TTaskDialog Dialog);

bool EditExternalPrograms(const TProgramContext &Program, QWidget *Opener, TTaskSettings &Settings);
bool EditLogSettings(const TProgramContext &Program, QWidget *Opener, TTaskSettings &Settings);
// Kind: 0 local, 1 FTP, 2 one zip archive; DriveFolders: the method keeps a folder per drive.
bool EditBackupSecurityCopies(const TProgramContext &Program, QWidget *Opener, TTaskSettings &Settings, int Kind, bool DriveFolders);
bool EditSyncSecurityCopies(const TProgramContext &Program, QWidget *Opener, TTaskSettings &Settings, bool Ftp, bool DriveFolders);
// SourceType: file system of the first source (the daylight-saving tolerance is decided from it
// and the destination's, Settings.TargetType).
bool EditTaskCompareSettings(QWidget *Opener, TTaskSettings &Settings, TFileSystem SourceType);
bool EditFtpSettings(const TProgramContext &Program, QWidget *Opener, TFtpParams &Params);
// Caption: the task's name as the window's header shows it.
bool EditMailSettings(const TProgramContext &Program, QWidget *Opener, TTaskSettings &Settings, const QString &Caption);

