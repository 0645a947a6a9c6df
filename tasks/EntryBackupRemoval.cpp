/*
 * Works out where the backup of one task entry lies, deletes that folder locally or over FTP, and
 * words the result for the user. EntryBackupPlace yields a place whose Offer and Ftp flags steer
 * the caller; the matching deletion function then takes that place together with the same task
 * settings. Neither deletion function looks at Offer, so the caller must have checked it. Both
 * report through TBackupDeletionResult, which BackupDeletionMessage turns into text.
 */
#include "foundation/ProgramContext.h"
#include "tasks/FtpBrowser.h"
#include "tasks/EntryBackupRemoval.h"

#include "tasks/ExtensionList.h"
#include "tasks/FtpSettings.h"
#include "tasks/SourceList.h"
#include "tasks/TaskFileConsts.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Destinations.h"
#include "foundation/DriveUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/NetShareUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/StringUtils.h"
#include "transfer/ExtFtp.h"

#include <memory>

namespace {

QString rsDirDeleted() { return gtx("Directory was deleted: \"%s\""); }
QString rsErrorDeletingDir() { return gtx("Error deleting directory: \"%s\""); }
QString rsCouldNotChangeDir() { return gtx("Could not change to directory: \"%s\""); }
QString rsFtpConnectFailed() { return gtx("Connection to FTP server failed"); }
QString rsDestDirNotFound() { return gtx("Directory \"%s\" not found!"); }
QString rsNoFilesDeleted() { return gtx("No files deleted"); }
QString rsOneFileDeleted() { return gtx("1 file deleted"); }
QString rsFilesDeleted() { return gtx("%u files deleted"); }

// The two folder paths name the same folder (trailing separators and case aside).
bool sameFolder(QString A, QString B, QChar Sep)
{
    // Both paths arrive by value, so chopping leaves the caller's strings alone; "D:\Backup\" and
    // "d:\backup" come out equal.
    while (A.endsWith(Sep))
        A.chop(1);
    while (B.endsWith(Sep))
        B.chop(1);
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

} // namespace

TEntryBackupPlace EntryBackupPlace(const TTaskSettings &S, const TSourceList &Sources, int Index, bool PromptMedium)
{
    // Until Offer is assigned, returning this place means that no deletion is offered. The returns
    // ahead of the S.BuFtp() call also leave Ftp false, even for an FTP task.
    TEntryBackupPlace place;
    if (Index < 0 || Index >= Sources.Count())
        return place;
    // Only the single-file methods keep a folder per entry; "One directory without full path"
    // puts every entry into the destination itself, whose deletion would take the backups of
    // all entries with it.
    if (S.DestMode.IsZip() || S.ClearDest || S.DestMode.IsOneFolder())
        return place;
    const QString &source = Sources[Index].SPath;
    // Taken from the whole list and not from entry Index, so the destination expands the same way
    // whichever entry is asked for.
    const QString volume = FirstSourceVolume(Sources);
    place.Ftp = S.BuFtp();
    if (place.Ftp) {
        place.Dest = ExpandNamePlaceholders(S.FtpPar.Directory, volume, S.BackupCount);
        place.BackupDir = DestinationPathFor(S.DestMode, S.DriveId, place.Dest, source);
        // Must precede the comparison, which strips and expects "/" only.
        place.BackupDir.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // a drive root as source leaves no folder of its own below the destination
        place.Offer = !sameFolder(place.BackupDir, place.Dest, QLatin1Char('/'));
        return place;
    }
    place.Dest = ExpandNamePlaceholders(S.Destination, volume, S.BackupCount);
    if (place.Dest.trimmed().isEmpty())
        return place;
    QString label;
    // Has to run before the path calls below, because they need the resolved folder in Dest.
    FindVolumeByLabel(place.Dest, label, PromptMedium);
    if (IsInPath(place.Dest, source))
        return place;
    place.BackupDir = DestinationPathFor(S.DestMode, S.DriveId, place.Dest, source);
    place.Offer = !sameFolder(place.BackupDir, place.Dest, QLatin1Char('\\'));
    return place;
}

QString BackupDeletionMessage(const TBackupDeletionResult &R)
{
    switch (R.Outcome) {
    case TBackupDeletion::Deleted:
        return SafeFormat(rsDirDeleted(), R.Folder) + QStringLiteral("\n") +
               CountText(rsNoFilesDeleted(), rsOneFileDeleted(), rsFilesDeleted(), R.Count, true);
    case TBackupDeletion::DeleteFailed:
        return SafeFormat(rsErrorDeletingDir(), R.Folder);
    case TBackupDeletion::NotEntered:
        return SafeFormat(rsCouldNotChangeDir(), R.Folder);
    case TBackupDeletion::ConnectFailed:
        return rsFtpConnectFailed();
    case TBackupDeletion::DestNotFound:
        return SafeFormat(rsDestDirNotFound(), R.Folder);
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return QString();
}

TBackupDeletionResult DeleteLocalEntryBackup(const TTaskSettings &S, const TEntryBackupPlace &Place,
                                             const QString &Caption)
{
    TBackupDeletionResult r;
    // A working copy: ConnectDestination may change it, while Place.Dest keeps the old root for
    // the rebasing below and for the error result.
    QString dest = Place.Dest;
    const bool network = GetDriveTypeOf(dest) == dtRemote || dest.startsWith(QStringLiteral("\\\\"));
    TNetShareConnection shares; // cancelled again below
    if (!ConnectDestination(shares, Caption, S.UserAccount, S.UserPwd, false, dest)) {
        r.Outcome = TBackupDeletion::DestNotFound;
        r.Folder = Place.Dest;
        // Cancelled on this path too, in case a connection was made before the attempt failed.
        if (network)
            CancelNetworkConnections(shares);
        return r;
    }
    // the label of the destination may have been resolved only now
    QString backupDir = Place.BackupDir;
    // Moves the backup folder to the new root. With Place.Dest "E:\Backup", dest "F:\Backup" and
    // backupDir "E:\Backup\Docs", the ten characters "E:\Backup\" are cut and the result is
    // "F:\Backup\Docs". A folder not below the old root stays as it is.
    if (dest.compare(Place.Dest, Qt::CaseInsensitive) != 0 &&
        backupDir.startsWith(AddPathDelimiter(Place.Dest), Qt::CaseInsensitive))
        backupDir = AddPathDelimiter(dest) + backupDir.mid(AddPathDelimiter(Place.Dest).size());
    r.Folder = backupDir;
    int errors = 0, files = 0, folders = 0;
    // A folder that is already missing is no error: the counters stay 0 and the outcome is Deleted
    // with no files.
    if (DirectoryExists(backupDir, true))
        DeleteDirectoryTree(RemovePathDelimiter(backupDir), QString(), true, errors, files, folders);
    r.Count = files;
    // Success needs both a run without errors and a folder that is really gone.
    r.Outcome = errors == 0 && !DirectoryExists(backupDir, true) ? TBackupDeletion::Deleted
                                                                    : TBackupDeletion::DeleteFailed;
    // Comes after the last DirectoryExists, which still needs the share.
    if (network)
        CancelNetworkConnections(shares);
    return r;
}

TBackupDeletionResult DeleteFtpEntryBackup(const TProgramContext &Program, const TTaskSettings &S, const QString &SourcePath,
                                           const TEntryBackupPlace &Place, const TAskFtpPassword &AskPassword)
{
    TBackupDeletionResult r;
    // Preset for the two early returns below, which leave Folder empty; the message for this
    // outcome does not use it.
    r.Outcome = TBackupDeletion::ConnectFailed;
    // What is typed for this connection stays out of the task. As for a run: TLS asked for
    // never ends in a clear-text login.
    const TFtpParams &params = S.FtpPar;
    TFtpClientSetup setup;
    setup.TempDir = ForceDirectoryOrDefault(Program.Settings.Directories.TempDir, Program.ProgTempDir);
    if (params.WriteLog)
        setup.LogName = FtpLogFileName(Program);
    setup.AskPassword = AskPassword;
    setup.Program = &Program;
    std::unique_ptr<TExtFtp> ftp;
    if (SetUpFtpClient(params, setup, ftp) != TFtpClientSetupResult::Ready)
        return r;
    // A stored count of zero or less still gives one attempt.
    if (!ftp->DoConnect(qMax(1, params.ConnAttempts), params.CertVerify != 0))
        return r;
    // The destination is entered, not created: a deletion never makes folders.
    r.Folder = Place.Dest;
    // An empty destination skips the change of directory, so the work starts in the directory the
    // login led to.
    if (!Place.Dest.isEmpty() && !ftp->ChangeToDir(Place.Dest)) {
        r.Outcome = TBackupDeletion::NotEntered;
    } else {
        // The server's own name for the directory is preferred; the configured one serves only
        // when the server reports none.
        QString current = ftp->GetCurrentDir();
        if (current.isEmpty())
            current = Place.Dest;
        // Computed anew from the current directory, so Place.BackupDir is not used here and may
        // differ from the folder reported.
        QString backupDir = DestinationPathFor(S.DestMode, S.DriveId, current, SourcePath);
        backupDir.replace(QLatin1Char('\\'), QLatin1Char('/'));
        backupDir = RemovePathDelimiter(backupDir);
        // Stops at one character so that the root "/" does not become an empty path;
        // "/backup/docs//" ends as "/backup/docs".
        while (backupDir.size() > 1 && backupDir.endsWith(QLatin1Char('/')))
            backupDir.chop(1);
        r.Folder = backupDir;
        // Entering the folder first shows that it is there. Unlike the local deletion, a missing
        // folder is therefore reported as NotEntered.
        if (!ftp->ChangeToDir(backupDir)) {
            r.Outcome = TBackupDeletion::NotEntered;
        } else {
            int count = 0;
            r.Outcome = ftp->DeleteTree(backupDir, true, count) ? TBackupDeletion::Deleted
                                                                : TBackupDeletion::DeleteFailed;
            r.Count = count;
        }
    }
    // The outcome is settled by now, so an exception while disconnecting must not replace it.
    try {
        ftp->Disconnect();
    } catch (...) {
    }
    ftp->SetWriteLogFile(false);
    return r;
}
