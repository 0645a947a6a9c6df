// The option dialogs of the task's pages, each opened at a corner of the control that opened it.
#include "TaskDialogs.h"

#include "AddProgramsDlg.h"
#include "FtpDlg.h"
#include "LogDlg.h"
#include "MailDlg.h"
#include "SuffixDlg.h"
#include "TimeCompareDlg.h"

#include "foundation/Destinations.h"
#include "tasks/FtpSettings.h"
#include "transfer/zMailer.h"
#include "foundation/ProgramContext.h"

#include <QCursor>
#include <QWidget>

namespace {

// Screen position just below the opener's left edge. Without an opener the mouse position is used,
// so a null pointer is allowed here and in topLeft.
QPoint bottomLeft(QWidget *w) { return w ? w->mapToGlobal(QPoint(0, w->height())) : QCursor::pos(); }
QPoint topLeft(QWidget *w) { return w ? w->mapToGlobal(QPoint(0, 0)) : QCursor::pos(); }

} // namespace

bool TaskDialogAvailable(TTaskDialog Dialog)
{
    // There is no default branch, so compilers can warn when a new dialog is added to the enum but
    // not here. The final return covers values outside the enum.
    switch (Dialog) {
    case TTaskDialog::ExternalPrograms:
    case TTaskDialog::LogSettings:
    case TTaskDialog::BackupSecurityCopies:
    case TTaskDialog::SyncSecurityCopies:
    case TTaskDialog::CompareSettings:
        return true;
    case TTaskDialog::FtpSettings:
    case TTaskDialog::MailSettings:
        return true;
    }
    return false;
}

bool EditExternalPrograms(const TProgramContext &Program, QWidget *, TTaskSettings &Settings)
{
    return ShowAddProgramsDialog(Program.IniName, Program.TaskFolder, Settings.BuPreCmd, Settings.BuPostCmd, Settings.CmdEnc);
}

bool EditLogSettings(const TProgramContext &Program, QWidget *Opener, TTaskSettings &Settings)
{
    return ShowLogDialog(Program, bottomLeft(Opener), Settings.BuFtp() ? TLogKind::FtpBackup : TLogKind::Backup, Settings.TaskLogMode,
                         Settings.TaskLogName);
}

bool EditBackupSecurityCopies(const TProgramContext &Program, QWidget *, TTaskSettings &Settings, int Kind, bool DriveFolders)
{
    // Any Kind other than 1 and 2 counts as local: 0 and 3 both give Default.
    const TBakOptions options = Kind == 1 ? TBakOptions::FTP : Kind == 2 ? TBakOptions::Zip : TBakOptions::Default;
    return ShowSuffixDialog(Program.Settings.SecCopySettings, options, DriveFolders, Settings.BakSec);
}

bool EditSyncSecurityCopies(const TProgramContext &Program, QWidget *, TTaskSettings &Settings, bool Ftp, bool DriveFolders)
{
    // Uses the same program-wide names as the backup dialog but edits SyncSec, so the two sets of
    // settings stay independent.
    return ShowSyncSuffixDialog(Program.Settings.SecCopySettings, Ftp, DriveFolders, Settings.SyncSec);
}

bool EditTaskCompareSettings(QWidget *Opener, TTaskSettings &Settings, TFileSystem SourceType)
{
    // The dialog works on this local flag, so cancelling leaves DstIgnore as it was.
    bool ignoreHour = IgnoresDaylightHour(Settings.DstIgnore, SourceType, Settings.TargetType);
    // Compressed or encrypted files on the server differ in size from their sources, so comparing
    // sizes would mislead. An FTP task with either option sets this flag.
    const bool noSize = Settings.BuFtp() && (Settings.Compress || Settings.Encrypt);
    if (!EditCompareSettings(topLeft(Opener), false, true, noSize, Settings.CompareMode, Settings.DeltaTime, ignoreHour))
        return false;
    // On OK the flag is stored as a definite 1 or 0, replacing whatever other value DstIgnore
    // held.
    Settings.DstIgnore = ignoreHour ? 1 : 0;
    return true;
}

bool EditFtpSettings(const TProgramContext &Program, QWidget *Opener, TFtpParams &Params)
{
    // Not a recursion: the five arguments select another overload. The opener's top-level window
    // becomes the parent, or none if there is no opener.
    return ::EditFtpSettings(Program, Opener ? Opener->window() : nullptr, Params, true, 0);
}

bool EditMailSettings(const TProgramContext &Program, QWidget *Opener, TTaskSettings &Settings, const QString &Caption)
{
    // The test mail goes out as the run's report would: with the program's certificates.
    TCertInfos certs;
    InitCertInfos(Program, certs);
    TzMailer mailer(certs.CertDir, certs.RootCertFile, certs.CertFile, certs.KeyFile, QString::fromUtf8(certs.Password));
    // Data and mode are edited as copies and written back together on OK, so a cancelled dialog
    // changes neither. The mailer only has to last for this call.
    TMailData data = Settings.MailData;
    TMailMode mode = Settings.MailMode;
    if (!::EditMailSettings(Program, Opener ? Opener->window() : nullptr, mailer, Caption, data, mode))
        return false;
    Settings.MailData = data;
    Settings.MailMode = mode;
    return true;
}

