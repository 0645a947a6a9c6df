/*
 * Holds the decisions of the new-task wizard as functions on plain values and turns its finished
 * record into a saved task. The source folders travel as one comma text, which is split again when
 * the task is made. The number of the storage method decides which of the checks apply. Making the
 * task clears the editor, fills the settings, adds the sources and saves, in this order.
 */
#include "WizardTask.h"

#include "tasks/FtpSettings.h"
#include "tasks/TaskEditor.h"

#include "foundation/PathUtils.h"
#include "foundation/ProgramContext.h"

QString WizardDirListText(const QStringList &Dirs)
{
    QStringList parts;
    for (const QString &d : Dirs) {
        // Quotes inside an item are doubled, so that they cannot be taken for its end: a"b becomes
        // "a""b".
        if (d.contains(QLatin1Char(' ')) || d.contains(QLatin1Char(',')) || d.contains(QLatin1Char('"')))
            parts << QLatin1Char('"') + QString(d).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
        else
            parts << d;
    }
    return parts.join(QLatin1Char(','));
}

QStringList WizardDirListItems(const QString &Text)
{
    QStringList items = SplitFileListCommaText(Text);
    // An empty item would otherwise reach the editor as a source folder without a path.
    items.removeAll(QString());
    return items;
}

bool WizardDestIsRoot(const QString &Dest, bool Ftp, const QString &FtpDirectory)
{
    if (Ftp)
        return FtpDirectory.isEmpty();
    const QString drive = ExtractFileDrive(Dest);
    // Both sides get a trailing separator, so "D:" and "d:\" count as the same root.
    return !drive.isEmpty() && AddPathDelimiter(Dest).compare(AddPathDelimiter(drive), Qt::CaseInsensitive) == 0;
}

bool WizardSourceOverlapsDest(const QString &Dest, const QString &Source)
{
    // The separators make this a comparison of whole folders: C:\Data covers C:\Data\Backup but
    // not C:\Database.
    return AddPathDelimiter(Dest).startsWith(AddPathDelimiter(Source), Qt::CaseInsensitive);
}

QString WizardPickedTargetDir(const QString &Picked)
{
    const QString drive = ExtractFileDrive(Picked);
    if (!drive.isEmpty() && AddPathDelimiter(Picked).compare(AddPathDelimiter(drive), Qt::CaseInsensitive) == 0)
        return AddPathDelimiter(drive) + QStringLiteral("Backup");
    return Picked;
}

TWizardMethodCheck CheckWizardMethod(const QStringList &Sources, int TargetMode)
{
    if (Sources.size() < 2)
        return TWizardMethodCheck::Ok;
    // For these methods the last folder names must differ: C:\Work\Pics and D:\pics give
    // NamesNotUnique.
    if (TargetMode == 3 || TargetMode == 5) {
        for (int i = 0; i < Sources.size(); ++i)
            for (int j = i + 1; j < Sources.size(); ++j)
                if (GetLastDirName(Sources[i]).compare(GetLastDirName(Sources[j]), Qt::CaseInsensitive) == 0)
                    return TWizardMethodCheck::NamesNotUnique;
        return TWizardMethodCheck::Ok;
    }
    if (TargetMode == 0 || TargetMode == 6)
        return TWizardMethodCheck::Ok;
    const QString drive = ExtractFileDrive(Sources.first());
    for (const QString &s : Sources)
        if (ExtractFileDrive(s) != drive)
            return TWizardMethodCheck::SeveralDrives;
    return TWizardMethodCheck::Ok;
}

bool WizardDestOnSourceDriveRoot(const QString &Dest, const QStringList &Sources, int TargetMode)
{
    if (TargetMode == 0 || TargetMode == 6 || TargetMode == 7)
        return false;
    const QString drive = ExtractFileDrive(Dest);
    if (drive.isEmpty())
        return false;
    int cut = -1;
    for (int i = Dest.size() - 1; i >= 0; --i)
        if (Dest[i] == QLatin1Char('\\') || Dest[i] == QLatin1Char(':')) {
            cut = i;
            break;
        }
    if (Dest.left(cut + 1) != drive + QLatin1Char('\\'))
        return false;
    for (const QString &s : Sources)
        if (ExtractFileDrive(s) == drive)
            return true;
    return false;
}

bool WizardNeedsZipName(int TargetMode) { return TargetMode == 4 || TargetMode == 6 || TargetMode == 7; }

bool ApplyWizardTask(TTaskEditor &Editor, const TBackupTask &Task)
{
    Editor.ClearTask();
    TTaskSettings &s = Editor.Settings();
    if (Task.FtpTarget) {
        s.DestKind = TDestKind::Ftp;
        s.FtpPar = Task.FtpSettings;
        s.TaskBufferSize = Editor.Task.Program().Settings.CopySettings.FTPBufferSize;
    } else {
        s.DestKind = TDestKind::Local;
        s.Destination = Task.TargetDir;
        s.TaskBufferSize = Editor.Task.Program().Settings.CopySettings.BufferSize;
    }
    // A number that is no storage method falls back to method 0.
    s.DestMode = StorageModeFromNumber(IsDestModeNumber(Task.TargetMode) ? Task.TargetMode : 0);
    s.ZipName = Task.ZipName;
    // Compress is set for either kind and ZipCompress tells them apart: gzip alone gives true and
    // false, zip gives true twice.
    s.Compress = Task.Options.contains(TBackupOption::GzipCompress) || Task.Options.contains(TBackupOption::ZipCompress);
    s.ZipCompress = Task.Options.contains(TBackupOption::ZipCompress);
    s.Verify = Task.Options.contains(TBackupOption::Verify);
    s.Encrypt = Task.Options.contains(TBackupOption::Encrypt);
    s.EncKeyMode = TEncKeyMode::Auto;
    // With an empty password, FixPwd and the password stay as ClearTask left them.
    if (!Task.EncPwd.isEmpty()) {
        s.FixPwd = true;
        s.SetCryptPwd(QString::fromUtf8(Task.EncPwd));
    }
    for (const QString &dir : WizardDirListItems(Task.DirList))
        Editor.AddSourceFolder(dir, false);
    // After a failed save the edit status is not set to New here.
    if (!Editor.SaveTaskUnderName(Task.NewTaskName))
        return false;
    Editor.SetEditStatus(TEditStatus::New);
    return true;
}
