// Tool tasks made from a backup task: the restore, verify and clean-up settings filled in from
// what a backup task file says of its sources, destination and layout.
#include "tasks/ToolTasks.h"
#include "tasks/ToolTasksInternal.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/Placeholders.h"
#include "tasks/FtpSettings.h"
#include "tasks/StorageMode.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskFileConsts.h"
#include "tasks/SecCopyNames.h"

#include <QRegularExpression>

using namespace tooltasks;

namespace {

// Takes the sources of a backup task as they are written: the tools only look at the names.
class TNamesOnlyHost : public ITaskFileHost
{
public:
    // Hands each path back as written and returns 0 without looking at the volume or asking, so
    // loading a task here does not depend on the source drives being present.
    int CheckVolume(const QString &Path, const QString &Volume, QString &Resolved, bool Prompt) override
    {
        Q_UNUSED(Volume);
        Q_UNUSED(Prompt);
        Resolved = Path;
        return 0;
    }
};

// A backup task file read as the backup reads it; false when there is none that can be read.
bool loadBackupTask(const QString &FileName, TTaskFile &Task)
{
    // No task chosen and a file that is gone end the same way: the caller takes its branch for
    // defaults and does not look at the settings in Task.
    if (FileName.isEmpty() || !FileExists(FileName))
        return false;
    TNamesOnlyHost host;
    Task.SetHost(&host);
    const bool ok = Task.LoadTaskFile(FileName, true, TInteraction::None);
    // The host lives on this function's stack while Task belongs to the caller, so the pointer has
    // to be taken back before returning.
    Task.SetHost(nullptr);
    return ok;
}

// The first source folder of a backup task as written (the documents folder when it has none),
// with its volume name.
QString firstSource(const TTaskFile &Task, QString *Volume = nullptr)
{
    if (Task.Sources.IsEmpty()) {
        // Clearing the volume keeps a value from an earlier use out of the archive name that
        // verify builds with it.
        if (Volume)
            Volume->clear();
        return documentsFolder(Task.Program());
    }
    if (Volume)
        *Volume = Task.Sources[0].VName;
    return Task.Sources[0].VPath;
}

// The drive identifier of a backup task (the program's when the task has none).
QString taskDriveId(const TTaskFile &Task)
{
    const TTaskSettings &Settings = Task.Settings;
    return Settings.DriveId.isEmpty() ? defaultDriveId(Task.Program().Settings) : Settings.DriveId;
}

// The account of a backup task's destination.
TToolAccount toolAccountOf(const TTaskSettings &Settings)
{
    TToolAccount a;
    a.UserName = Settings.UserAccount;
    // A password counts only together with a user name, the same rule that ReadToolAccount applies
    // to the task files.
    a.Password = a.UserName.isEmpty() ? QString() : Settings.UserPwd;
    return a;
}

// A drive identifier for a tool: always with its "?".
QString toolDriveId(const QString &DriveId)
{
    QString id = DriveId;
    // "Disk" becomes "Disk?", while an identifier that already has a "?" anywhere stays as it is.
    if (!id.contains(u'?'))
        id += u'?';
    return id;
}

// The folder of the archives that a zip method per folder wrote for the backup of Source into
// Dest. A destination that is the source's drive itself holds the drive folder alone.
QString zipFolderOf(TDestLayout Layout, const QString &Dest, const QString &Source, const QString &DriveId)
{
    QString drive, rel;
    SplitSourceFolder(Source, drive, rel);
    // Both sides are compared without regard to case, and Dest without its trailing delimiter. On
    // a match the relative part is dropped, so the result names the drive's folder and not one
    // folder per source. The Origin layout keeps the relative part.
    if (Layout == TDestLayout::Drives && RemovePathDelimiter(Dest).compare(drive, Qt::CaseInsensitive) == 0)
        rel.clear();
    return AddPathDelimiter(EntryTargetFolder(Layout, DriveId, RemovePathDelimiter(Dest), drive, rel));
}

// The name an archive per root folder takes from its source folder.
QString rootZipStem(const QString &Source, const QString &DriveId)
{
    QString drive, rel;
    SplitSourceFolder(Source, drive, rel);
    const QString stem = EntryTargetSubPath(TDestLayout::RootFolder, DriveId, drive, rel);
    // Where the layout yields no sub path, the last folder name of the source stands in for it.
    return stem.isEmpty() ? GetLastDirName(RemovePathDelimiter(Source)) : stem;
}

// Location and destination of a backup of the folder Source under the storage method Mode.
void backupLayout(TStorageMode Mode, const QString &Dest, const QString &Source, const QString &DriveId,
                  const QString &ZipName, QString &Location, QString &Target)
{
    // Without the trailing delimiter the joins below put exactly one backslash before the archive
    // name. For an FTP backup Dest is empty and Location is no usable path;
    // PrefillRestoreFromBackupTask then ignores it.
    const QString d = RemovePathDelimiter(Dest);
    const QString zip = hasZipExt(ZipName) ? ZipName : ZipName + QStringLiteral(".zip");
    if (!Mode.IsZip()) {
        Location = Dest;
        switch (Mode.Layout) {
        case TDestLayout::Origin: {
            QString drive, rel;
            SplitSourceFolder(Source, drive, rel);
            Location = EntryTargetFolder(TDestLayout::Origin, DriveId, Dest, drive, rel);
            Target = Source;
            break;
        }
        case TDestLayout::OneFolder: Target = Source; break;
        // Location is the whole destination, in which the root folder appears by name, so the
        // target is one level higher: C:\Work\Data is restored into C:\Work.
        case TDestLayout::RootFolder: Target = GetParentDir(RemovePathDelimiter(Source)); break;
        // Several drives have no common target folder. The empty Target makes the caller set
        // Origin, which sends the files back to where they came from.
        case TDestLayout::Drives: Target.clear(); break;
        }
        return;
    }
    switch (Mode.Layout) {
    case TDestLayout::OneFolder:
        Location = d + u'\\' + zip;
        // The target is the root of the first source's drive: C:\Work\Data gives C:\.
        Target = AddPathDelimiter(driveOf(Source));
        break;
    case TDestLayout::RootFolder:
        // The archive is named after the source folder here; ZipName plays no part in this layout.
        Location = d + u'\\' + rootZipStem(Source, DriveId) + QStringLiteral(".zip");
        Target = Source;
        break;
    case TDestLayout::Drives:
        // zipFolderOf ends its result with a delimiter, so the name is appended directly.
        Location = zipFolderOf(TDestLayout::Drives, Dest, Source, DriveId) + zip;
        Target.clear();
        break;
    case TDestLayout::Origin:
        Location = zipFolderOf(TDestLayout::Origin, Dest, Source, DriveId) + zip;
        Target = Source;
        break;
    }
}

} // namespace

// Fills S from the backup task, or with the documents folder when the task cannot be loaded.
// Fields not assigned here, such as Overwrite, TimeCount and the filter, keep the caller's values,
// and so does Source for an FTP backup.
void PrefillRestoreFromBackupTask(const TProgramContext &Program, const QString &BackupTaskFile, TRestoreSettings &S)
{
    int compression = 2;
    TStorageMode mode;
    QString location, target;
    S.Account = TToolAccount();
    S.FtpBackup = false;
    InitFtpParams(S.FtpParams);
    TTaskFile task(Program);
    if (loadBackupTask(BackupTaskFile, task)) {
        const TTaskSettings &b = task.Settings;
        S.FtpBackup = b.BuFtp();
        if (S.FtpBackup)
            S.FtpParams = b.FtpPar;
        const QString dest = S.FtpBackup ? QString() : b.Destination;
        // Compress decides first: when it is off the result is 0 whatever ZipCompress says.
        compression = !b.Compress ? 0 : (b.ZipCompress ? 2 : 1);
        mode = b.DestMode;
        S.DriveId = toolDriveId(taskDriveId(task));
        // Needs S.DriveId from the line above, because the folder names in the backup are built
        // from it, here already with its "?".
        backupLayout(mode, dest, firstSource(task), S.DriveId, b.ZipName, location, target);
        TaskSecCopySettingsForTools(b.BakSec, b.SyncSec, S.BakSec, S.SyncSec);
        S.Account = toolAccountOf(b);
    } else {
        target = documentsFolder(Program);
        S.DriveId = toolDriveId(defaultDriveId(Program.Settings));
    }
    S.UnCompress = compression; // 1 gzip, 2 zip
    S.AgeMode = 0;
    S.Password.clear();
    S.LogMode = LogModeFor(Program.Settings, 16);
    S.LogName.clear();
    S.MailMode = TMailMode::Off;
    if (S.FtpBackup) {
        // On a server the files are treated as separate whatever the storage layout of the task
        // is.
        S.RestoreMode = 0;
        if (!S.FtpParams.Directory.isEmpty()) {
            QString dir = S.FtpParams.Directory;
            // The directory is turned to backslashes for PathBeforePlaceholder and back
            // afterwards; a backslash it held before comes out as a slash too.
            dir.replace(u'/', u'\\');
            dir = PathBeforePlaceholder(dir);
            dir.replace(u'\\', u'/');
            S.FtpParams.Directory = dir;
        }
    } else {
        S.Source = PathBeforePlaceholder(location);
        // separate files: from the folders; one archive and one per root folder: a single zip;
        // archives per folder: zip per folder
        S.RestoreMode = !mode.IsZip() ? 0
            : (mode.Layout == TDestLayout::Drives || mode.Layout == TDestLayout::Origin) ? 1
                                                                                       : 2;
    }
    S.DestDir = target;
    S.Origin = target.isEmpty();
}

QString ZipNameToMask(const QString &ZipName)
{
    // Everything from the first "%" on gives way to one "*", the extension included: "Data-%x.zip"
    // becomes "Data-*". A name without "%" is returned unchanged.
    const int p = ZipName.indexOf(u'%');
    return p < 0 ? ZipName : ZipName.left(p) + u'*';
}

// Works out the same layouts as backupLayout, but with a mask in place of the archive name, since
// the placeholders may have given each backup another name. Source keeps the caller's value when
// no location results, as with FTP or a task that cannot be loaded.
void PrefillVerifyFromBackupTask(const TProgramContext &Program, const QString &BackupTaskFile, TVerifySettings &S)
{
    S.FtpBackup = false;
    InitFtpParams(S.FtpParams);
    S.Account = TToolAccount();
    QString location, reference;
    int mode = 0;
    S.ZipBase.clear();
    TTaskFile task(Program);
    if (loadBackupTask(BackupTaskFile, task)) {
        const TTaskSettings &b = task.Settings;
        S.FtpBackup = b.BuFtp();
        if (S.FtpBackup)
            S.FtpParams = b.FtpPar;
        const QString dest = S.FtpBackup ? QString() : b.Destination;
        QString volume;
        const QString source = firstSource(task, &volume);
        S.DriveId = taskDriveId(task);
        S.UnCompress = b.Compress;
        QString zip = ZipNameToMask(b.ZipName);
        // Restores the extension that ZipNameToMask cut off: "Data-*" becomes "Data-*.zip".
        if (!hasZipExt(zip))
            zip += QStringLiteral(".zip");
        const QString d = RemovePathDelimiter(dest);
        const TStorageMode m = b.DestMode;
        if (!m.IsZip()) {
            location = dest;
            switch (m.Layout) {
            case TDestLayout::Origin: {
                QString drive, rel;
                SplitSourceFolder(source, drive, rel);
                location = EntryTargetFolder(TDestLayout::Origin, S.DriveId, dest, drive, rel);
                reference = source;
                break;
            }
            case TDestLayout::OneFolder: reference = source; break;
            case TDestLayout::RootFolder: reference = GetParentDir(RemovePathDelimiter(source)); break;
            case TDestLayout::Drives: break;
            }
        } else {
            switch (m.Layout) {
            case TDestLayout::OneFolder:
                location = d + u'\\' + zip;
                reference = AddPathDelimiter(driveOf(source));
                mode = 2;
                break;
            case TDestLayout::RootFolder: {
                // The source folder's name replaces what stands before the first dash. With the
                // mask "Backup-*.zip" and the stem "Data", rest is "-*.zip" and the name
                // "Data-*.zip"; without a dash rest is empty and the name is "Data.zip".
                const int dash = zip.indexOf(u'-');
                QString rest = dash >= 0 ? zip.mid(dash) : QString();
                rest = ExpandNamePlaceholders(rest, volume, b.BackupCount);
                QString name = rootZipStem(source, S.DriveId) + rest;
                if (!hasZipExt(name))
                    name += QStringLiteral(".zip");
                location = d + u'\\' + name;
                reference = source;
                mode = 2;
                break;
            }
            case TDestLayout::Drives:
            case TDestLayout::Origin:
                location = zipFolderOf(m.Layout, dest, source, S.DriveId) + zip;
                if (m.Layout == TDestLayout::Origin)
                    reference = source;
                mode = 1;
                // The base folder belongs to mode 1 alone: the task file stores an empty text for
                // it in the other modes.
                S.ZipBase = dest;
                break;
            }
        }
        TaskSecCopySettingsForTools(b.BakSec, b.SyncSec, S.BakSec, S.SyncSec);
        // Has to follow the copy above, which fills the same two records; verify starts with
        // folders and files selected in both.
        S.BakSec.Selection = {TSecSelection::Dirs, TSecSelection::Files};
        S.SyncSec.Selection = {TSecSelection::Dirs, TSecSelection::Files};
        S.Account = toolAccountOf(b);
    } else {
        reference = documentsFolder(Program);
        S.UnCompress = false;
        S.DriveId = defaultDriveId(Program.Settings);
    }
    // Added only now, so the folder names above were built from the identifier as the backup task
    // gives it.
    if (!S.DriveId.contains(u'?'))
        S.DriveId += u'?';
    S.AgeMode = 0;
    S.Password.clear();
    S.LogMode = LogModeFor(Program.Settings, 8);
    S.LogName.clear();
    S.MailMode = TMailMode::Off;
    if (S.FtpBackup) {
        // Overrides the zip mode that the layout may have set above.
        mode = 0;
        QString dir = S.FtpParams.Directory;
        dir.replace(u'/', u'\\');
        dir = PathBeforePlaceholder(dir);
        dir.replace(u'\\', u'/');
        S.FtpParams.Directory = dir;
    } else if (!location.isEmpty())
        S.Source = PathBeforePlaceholder(location);
    S.VerifyMode = mode;
    // An empty reference, as the Drives layout leaves it, means comparing with the original source
    // folders.
    S.Origin = reference.isEmpty();
    S.DestDir = reference;
}

// Takes over place, names and account only; age, filter and the other clean-up choices stay as the
// caller set them. For an FTP backup Directory is left alone too.
void PrefillCleanupFromBackupTask(const TProgramContext &Program, const QString &BackupTaskFile, TCleanupSettings &S)
{
    S.FtpBackup = false;
    InitFtpParams(S.FtpParams);
    S.Account = TToolAccount();
    TTaskFile task(Program);
    if (loadBackupTask(BackupTaskFile, task)) {
        const TTaskSettings &b = task.Settings;
        S.FtpBackup = b.BuFtp();
        if (S.FtpBackup)
            S.FtpParams = b.FtpPar;
        else
            S.Directory = b.Destination;
        // Unlike restore and verify, clean-up takes the identifier without adding a "?".
        S.DriveId = taskDriveId(task);
        TaskSecCopySettingsForTools(b.BakSec, b.SyncSec, S.BakSec, S.SyncSec);
        // Called on both records after their names were copied in, for its effect on them; no
        // result is used here.
        S.BakSec.GetBDateSeparator();
        S.SyncSec.GetBDateSeparator();
        S.Account = toolAccountOf(b);
    } else {
        S.Directory = documentsFolder(Program);
        S.DriveId = defaultDriveId(Program.Settings);
    }
    // 0 selects all files, not just security or synchronisation copies, whether or not a task was
    // loaded.
    S.Subject = 0;
}

