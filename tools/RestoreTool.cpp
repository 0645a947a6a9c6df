/*
 * Runs a restore task from start to finish: it scans a backup, decides what to restore, copies it
 * and reports the outcome. Run picks a local folder or an FTP server as the source, and both ways
 * meet in runRestore, which passes one RunState from step to step. The scan fills m_plan, the
 * decision sets the selection in its list, and copying, synchronising and the final report work
 * from that. The order matters: refusals are settled before anything is scanned, and scan errors
 * are counted before either ending reads them. A failure is mostly carried as a status text plus a
 * result code, while ErrorFlag stays true until a branch clears it.
 */
#include "tools/RestoreTool.h"

#include "foundation/AesLib.h"
#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/WinError.h"
#include "tasks/FtpSettings.h"
#include "tools/BackupSource.h"
#include "tools/RestoreShared.h"
#include "tools/ToolFiles.h"
#include "tools/ToolFtp.h"
#include "transfer/DecryptThread.h"
#include "transfer/FtpUtils.h"
#include "transfer/ZipRead.h"

using namespace toolfiles;
using namespace restore;

namespace {

// The file system of a destination that may not exist yet.
TFileSystem destFileSystem(const QString &path)
{
    return GetFileSystemKind(GetExistingDir(path, path));
}

} // namespace

// What the steps of one run share.
struct TRestoreTool::RunState
{
    QString Location;  // as the confirmation names it
    QString BackupDir; // the location's folder
    QString ZipName;   // the archive (mask) of the zip modes
    int Wait = 0;      // how long the status window waits
    // An empty Refusal means the run may go on; any text here keeps scanLocation from being called
    // and later becomes the status.
    QString Refusal, RefusalDetail;
    // One Scan serves the whole run. When several drive folders are scanned, only its DestBase and
    // Links are switched between them, while the age limit and overwrite mode stay as startScan
    // set them.
    Scan Files;
    int Roots = 0;           // targets scanned; < 0: the scan failed
    bool NoArchive = false;  // the archives the location names are not there
    TFileSystem FileSystem = TFileSystem::Ntfs; // of the (last) destination
    QString DriveList;       // the drives restored to (to the source directory)
    bool ScanLost = false;
    bool EmptyLocation = false;
    // Set by decideRestore alone; it chooses between restoreAndFinish and endWithoutRestore.
    bool Restore = false;
    QString FilterText;
    // Filled by logRunStart from m_plan.Errors, so it is still 0 while decideRestore runs.
    int ScanErrors = 0;
    TToolRunStart Start;
    // While the run is being decided, an empty text means that nothing speaks against restoring.
    // Later it holds the outcome that is handed to FinishRun.
    QString Status;
    QString BodyLine;
    // Starts as true so that an exit which sets nothing counts as failed. The OK branches of
    // restoreEnd and endWithoutRestore clear it.
    bool ErrorFlag = true;
};

// ---- The tool -----------------------------------------------------------------------------

TToolTexts RestoreTexts()
{
    return {gtx("Restore files from backup"), gtx("Restore task"), gtx("Restore on "), gtx("Restoring"),
            gtx("Restore finished")};
}

TRestoreTool::TRestoreTool() : TToolEngine(u'R', 16, RestoreTexts)
{
    InitRestoreSettings(Settings);
}

TRestoreTool::~TRestoreTool() = default;

void TRestoreTool::LoadTask(const QString &PasswordKey, const QString &TaskFile, int LogMode)
{
    Settings.LogMode = LogMode;
    LoadRestoreTask(PasswordKey, TaskFile, Settings);
}

TBuResult TRestoreTool::Run(bool Interactive, bool Quiet, int WaitTime, QString &Message)
{
    // A password and key mode from an earlier run must not reach this one: decideRestore hands
    // both to the confirmation.
    m_cryptPwd.clear();
    m_keyMode = 0;
    // A date that could not be used matters only if the age mode works with one; otherwise the
    // task runs in spite of DateError.
    if (Settings.DateError && AgeModeUsesDate(Settings.AgeMode)) {
        SetResultCode(6);
        Message = gtx("Invalid task configuration");
        return TBuResult::Error;
    }
    if (Settings.FtpBackup) {
        if (!Settings.Origin && Settings.DestDir.isEmpty()) {
            SetResultCode(3);
            Message = SafeFormat(gtx("Could not find directory: \"%s\""), Settings.DestDir) + QStringLiteral(" (D)");
            return TBuResult::Error;
        }
        // RunFtpRestore dereferences Ftp, so it is called only from inside this callback, where
        // RunOverFtp has the connection in hand.
        const TBuResult r = RunOverFtp(Settings.FtpParams, Interactive, Ftp,
                                       [&] { return RunFtpRestore(Interactive, Quiet, WaitTime); }, Message);
        Settings.ClearDest = false; // for one run only
        m_decryption.reset();
        return r;
    }
    int res = 0;
    const TBuResult r = RunLocalRestore(Interactive, Quiet, WaitTime, res);
    Settings.ClearDest = false; // for one run only
    m_decryption.reset();
    // RunLocalRestore tells its failures apart through res: 1 means the source was not found, 2
    // that no destination is set. A cancelled scan also comes back as Error with res still 0,
    // which is why result code 5 is tested first; otherwise a cancellation would be reported as a
    // missing directory.
    if (r == TBuResult::Error) {
        if (ResultCode() == 5)
            Message = gtx("Canceled by user");
        else {
            SetResultCode(3);
            Message = res == 1 ? SafeFormat(gtx("Could not find directory: \"%s\""), Settings.Source) + QStringLiteral(" (S)")
                               : SafeFormat(gtx("Could not find directory: \"%s\""), Settings.DestDir) + QStringLiteral(" (D)");
        }
    }
    return r;
}

// Leaves Text empty if the run may proceed. It reads m_restMode, so runRestore has to set that
// first. Clearing is judged before synchronising, and a refusal found there is kept, since the
// second test runs only while Text is still empty.
void TRestoreTool::overlapRefusal(TBackupSource &Src, QString &Text, QString &Detail) const
{
    const TRestoreSettings &S = Settings;
    Text.clear();
    Detail.clear();
    if (S.ClearDest) {
        // only a selected destination is cleared, and never one that holds the backup or lies in it
        if (S.Origin) {
            Text = SafeFormat(gtx("Contents of directory was not deleted: \"%s\""), gtx("to source directory"));
            Detail = gtx("Only a selected destination directory can be cleared!");
        } else if (Src.Overlaps(S.DestDir)) {
            Text = SafeFormat(gtx("Contents of directory was not deleted: \"%s\""), S.DestDir);
            Detail = gtx("The directory overlaps the backup location!");
        }
    }
    // the synchronisation deletes what the backup does not hold: in a destination overlapping the
    // backup, the backup's own files
    if (Text.isEmpty() && S.SyncMode && m_restMode == 0 && !S.Origin && Src.Overlaps(S.DestDir)) {
        Text = SafeFormat(gtx("Overlapping directory was not synchronized: \"%s\""), S.DestDir);
        Detail = gtx("The directory overlaps the backup location!");
    }
}

// Turns the counters into the shown text, the status, the result code and the log line. The
// branches are ranked: a failure outranks errors, errors outrank warnings, and warnings outrank a
// stop by the user, so a stopped run that also had errors ends with code 4 and not 5. Errors below
// zero is a marker for a run that failed as a whole, not a number of errors.
void TRestoreTool::restoreEnd(int Count, int Errors, int CopyErrors, int Warnings, const QString &Failure,
                              const QString &Deleted, int Wait, QString &Status, bool &ErrorFlag, TToolRunEnd &End)
{
    QString shown;
    TToolStatusKind kind = TToolStatusKind::Error;
    quint32 colour = 0x000000FF;
    if (Errors < 0) {
        if (Failure.isEmpty())
            shown = Status = gtx(" - Error on restore!");
        else {
            Status = Failure;
            shown = Failure + QStringLiteral(" - ") + restoredText(Count);
        }
        SetResultCode(4); // an unexpected failure is never a success
    } else if (Errors > 0) {
        // Scan errors are part of Errors but not of CopyErrors, so they do not lower the number of
        // restored files. With Count 10, CopyErrors 2 and one scan error, Errors is 3 and the text
        // tells of 8 files restored and 3 errors.
        Count -= CopyErrors;
        shown = restoredText(Count) + QStringLiteral(" - ") + CountPhrase("", "1 error", "%u errors", Errors);
        Status = SafeFormat(gtx("%u error(s) during restore"), Errors);
        SetResultCode(4);
    } else if (Warnings > 0) {
        shown = SafeFormat(gtx("%u warning(s) during restore"), Warnings) + QStringLiteral(" - ") + restoredText(Count);
        Status = SafeFormat(gtx("%u warning(s) during restore"), Warnings);
        SetResultCode(4);
    } else if (Ui().Stopped()) {
        kind = TToolStatusKind::Cancel;
        shown = gtx("Canceled by user") + QStringLiteral(" - ") + restoredText(Count);
        Status = gtx("Canceled by user");
        SetResultCode(5);
    } else {
        kind = TToolStatusKind::OK;
        colour = 0x00A07000;
        shown = restoredText(Count);
        Status = gtx("OK");
        ErrorFlag = false;
        Ui().SetProgress(100, 100);
    }
    // The code that the status window returns becomes the result of the run: runRestore takes 1 as
    // OK and passes other values through ToolResultOf.
    End.StatusCode = Ui().ShowStatus(kind, Texts().FinishTitle, shown, Deleted, colour, Wait);
    End.Closed = true;
    End.StatusLine = QStringLiteral("  ") + gtx("Status: ") + Status + QStringLiteral(" (") + restoredText(Count)
        + (Deleted.isEmpty() ? QString() : QStringLiteral(" - ") + Deleted) + u')';
}

// ---- The run ------------------------------------------------------------------------------

TBuResult TRestoreTool::RunLocalRestore(bool Interactive, bool Quiet, int WaitTime, int &Res)
{
    TRestoreSettings &S = Settings;
    Res = 0;
    if (S.Source.isEmpty()) {
        Res = 1;
        return TBuResult::Error;
    }
    if (!S.Origin && S.DestDir.isEmpty()) {
        Res = 2;
        return TBuResult::Error;
    }
    QString location = S.Source;
    if (!ConnectDestination(NetShares(), gtx("Restore files"), S.Account.UserName, S.Account.Password, Quiet, location)) {
        Res = 1;
        return TBuResult::Error;
    }
    const int restMode = S.RestoreMode;
    const bool zipMode = restMode > 0;
    // In the zip modes the location ends in an archive name or mask, so the folder is the part
    // before it: D:\b\a.zip gives D:\b\. For separate files the location is the folder itself.
    const QString backupDir = zipMode ? ExtractFilePath(location) : AddPathDelimiter(location);
    // Mode 2 needs the archive itself to exist. Modes 0 and 1 need only the folder, because the
    // name in mode 1 may be a mask that no file bears literally; whether archives match it is
    // found out later by checkZipPassword.
    if (restMode == 2 ? !FileExists(location) : !DirectoryExists(RemovePathDelimiter(backupDir))) {
        if (restMode != 1 || !DirectoryExists(RemovePathDelimiter(backupDir))) {
            Res = 1;
            return TBuResult::Error;
        }
    }
    // The listings of the backup read no attributes: a file's travel with its copy (the worker
    // reads them from the stored file), a folder's are read with its times (FolderInfo).
    TLocalSource source(backupDir, false);
    return runRestore(source, location, restMode, Interactive, Quiet, WaitTime);
}

TBuResult TRestoreTool::RunFtpRestore(bool Interactive, bool Quiet, int WaitTime)
{
    TFtpSource source(*Ftp, Settings.FtpParams, Ui());
    // a server's backup is one of separately stored files
    return runRestore(source, GetFtpUrl(Settings.FtpParams), 0, Interactive, Quiet, WaitTime);
}

// The sequence common to local and FTP restores. A cancelled scan leaves before BeginRun, so such
// a run gets neither a start nor a finish; from BeginRun on, each path goes through FinishRun.
TBuResult TRestoreTool::runRestore(TBackupSource &Src, const QString &Location, int RestMode, bool Interactive,
                                   bool Quiet, int WaitTime)
{
    m_restMode = RestMode;
    RunState r;
    r.Location = Location;
    r.BackupDir = Src.FolderPath(QString());
    r.ZipName = m_restMode > 0 ? ExtractFileName(Location) : QString();
    r.Wait = StatusWait(Interactive, Quiet, WaitTime);
    // the location as the log names it
    const QString fromText = Src.LocationUrl();
    // Noted while the source is still connected, since the log line that uses it is written after
    // Disconnect.
    const bool usedTls = Src.SecureNow();
    overlapRefusal(Src, r.Refusal, r.RefusalDetail);
    startScan(r, Quiet);
    // nothing is read of a run that is refused
    if (r.Refusal.isEmpty())
        scanLocation(Src, r);
    if (r.Roots > 0)
        warnUnkeptOptions(Src, r.FileSystem, Interactive);
    // the scan's connection is closed before the confirmation; the copy phase connects again
    const bool cancelled = EndScan(Quiet);
    r.ScanLost = Src.Lost();
    // A location without any file (an empty or unmounted folder, an empty server directory)
    // restores nothing: no success, as its verification says.
    r.EmptyLocation = !cancelled && !r.ScanLost && r.Roots > 0 && m_restMode == 0 && r.Files.Total == 0
        && m_plan.Errors.isEmpty() && !HoldsFiles(Src, QString(), [] { return false; });
    // Read again because the connection can also break during HoldsFiles, and an interrupted look
    // must not pass for an empty location: decideRestore tests ScanLost before EmptyLocation.
    r.ScanLost = Src.Lost();
    Src.Disconnect();
    if (cancelled)
        return TBuResult::Error;

    // The selection has to stand before selectNewestVersions narrows it: an unattended run selects
    // every real entry, and a user may have changed the selection in the confirmation.
    decideRestore(Src, r, Interactive);
    if (m_restMode == 1)
        selectNewestVersions(); // a confirmed or full selection keeps one version per name
    r.Start = BeginRun();
    Src.LogSecureState(Log(), usedTls);
    Log().WriteToLog(1, QStringLiteral("  ") + gtx("Restore from") + u' '
                            + (m_restMode == 1   ? gtx("Zip archives per directory")
                               : m_restMode == 2 ? gtx("Zip archive(s)")
                                                 : gtx("Separate files")));
    const QString fromLine = QStringLiteral("  ") + gtx("From: ") + fromText + u' '
        + (Settings.Origin ? gtx("to source directory") + QStringLiteral(" (") + r.DriveList + u')'
                           : gtx("to: ") + Settings.DestDir);
    Log().WriteToLog(1, fromLine);
    Log().AddToMail(fromLine);
    logRunStart(r);

    TToolRunEnd end;
    // Stays false on the paths that end without a status window; restoreEnd sets it after showing
    // one.
    end.Closed = false;
    if (!r.Restore)
        endWithoutRestore(r, end);
    else
        restoreAndFinish(Src, r, Interactive, end);
    end.Status = r.Status;
    end.MailLine = r.BodyLine;
    end.ErrorFlag = r.ErrorFlag;
    FinishRun(r.Start, end, Interactive);
    return end.StatusCode == 1 ? TBuResult::OK : ToolResultOf(end.StatusCode);
}

void TRestoreTool::startScan(RunState &r, bool Quiet)
{
    r.Files.Overwrite = Settings.Overwrite;
    // The limit is worked out once from the current time, so all files of the scan are measured
    // against the same moment however long the scan takes.
    r.Files.Age = ToolAgeLimit(Settings.AgeMode, Settings.TimeCount, Settings.Date, Now());
    if (!Quiet)
        Ui().ShowScanStatus(m_restMode == 2 ? gtx("Scanning zip archive") : gtx("Scanning directories"));
    prepareFilters();
    // Drops the entries, errors and notes of an earlier run, which logRunStart would otherwise
    // report again.
    m_plan.Clear();
    Ui().ResetStop();
}

// Finds the target and scans the backup for it. Afterwards Roots tells how it went: above 0 there
// are scanned targets, 0 means that no target drive could be told, and below 0 the archives could
// not be scanned.
void TRestoreTool::scanLocation(TBackupSource &Src, RunState &r)
{
    const TRestoreSettings &S = Settings;
    Scan &scan = r.Files;
    QString target = S.DestDir;
    if (S.Origin) {
        // a backup folder inside a drive folder: the drive letter of that folder is the target
        target = Src.DriveTarget(S.DriveId);
        // Only separately stored files can be spread over drive folders. For the zip modes Roots
        // stays 0 here, and decideRestore reports that the target is unknown.
        if (target.isEmpty()) {
            if (m_restMode == 0)
                scanDriveFolders(Src, r);
            return;
        }
        m_plan.List->AddItem(QStringLiteral("=> ") + target, TFileType::Target, QString(), QString(), 0, 0);
        r.DriveList = target;
    }
    r.Roots = 1;
    r.FileSystem = destFileSystem(target);
    scan.DestBase = target;
    scan.Links = S.AllowJunctions && IsNtfsClassKind(r.FileSystem);
    if (m_restMode == 0)
        scanBackupDir(Src, QString(), QString(), scan);
    else if (m_restMode == 2 && !S.Origin)
        scanZipArchive(r.BackupDir, r.ZipName, scan);
    else if (const int check = checkZipPassword(r.BackupDir, r.ZipName); check == 1) {
        scanFolderZips(r.BackupDir, r.ZipName, QString(), scan);
        selectNewestVersions();
    } else if (S.Origin) {
        r.Roots = -1;
        r.NoArchive = check == 3;
    } else if (check == 3) {
        // (a folder that could not be read is an error of the scan, not a missing archive)
        r.Roots = -1;
        r.NoArchive = true;
    }
}

// Treats each matching folder at the top of the backup as one target drive. If the top cannot be
// listed, the error is noted and reported later by logRunStart.
void TRestoreTool::scanDriveFolders(TBackupSource &Src, RunState &r)
{
    const TRestoreSettings &S = Settings;
    TSourceFolder top;
    QString error;
    if (!Src.List(QString(), top, error))
        addScanError(error);
    for (const TSourceEntry &d : std::as_const(top.Dirs)) {
        if (Ui().ScanCancelled() || Src.Lost())
            break;
        const QChar letter = DriveLetterFromFolder(d.Name, S.DriveId);
        // Both tests are needed: a folder name can fit the mask without yielding a usable drive
        // letter, and without a letter there is no root to restore to.
        if (!MatchesFileMask(d.Name, S.DriveId) || !letter.isLetter())
            continue;
        // A letter c becomes the target C:\, and after a second folder for d the list reads "C:\,
        // D:\" for the log and the confirmation.
        const QString t = QString(letter.toUpper()) + QStringLiteral(":\\");
        r.DriveList += (r.DriveList.isEmpty() ? QString() : QStringLiteral(", ")) + t;
        m_plan.List->AddItem(QStringLiteral("=> ") + t, TFileType::Target, QString(), QString(), 0, 0);
        r.FileSystem = destFileSystem(t);
        r.Files.DestBase = t;
        // Set anew for each drive, as one may be able to hold links and the next may not.
        r.Files.Links = S.AllowJunctions && IsNtfsClassKind(r.FileSystem);
        scanBackupDir(Src, d.Name, QString(), r.Files);
        ++r.Roots;
    }
}

// Tells which chosen options the destination cannot keep. These are notices only: they neither
// stop the run nor enter the warning count that restoreEnd judges.
void TRestoreTool::warnUnkeptOptions(const TBackupSource &Src, TFileSystem FileSystem, bool Interactive)
{
    const TRestoreSettings &S = Settings;
    const QString where = gtx("destination");
    QStringList warnings;
    // a server's copies bring no permissions, summaries or streams along
    const bool properties = Src.CarriesProperties();
    const bool ntfs = IsNtfsClassKind(FileSystem);
    if (properties && S.CopyPermissions && !CopiesPermissionsOfKind(FileSystem))
        warnings << SafeFormat(gtx("The file system at the %s does not support file permissions!"), where);
    if (properties && S.CopySummary && !ntfs)
        warnings << SafeFormat(gtx("The file system at the %s does not support document summaries!"), where);
    if (properties && S.CopyAltStreams && !ntfs)
        warnings << SafeFormat(gtx("The file system at the %s does not support alternate data streams!"), where);
    if (S.AllowJunctions && !ntfs)
        warnings << SafeFormat(gtx("The file system at the %s does not support creating of symbolic links!"), where);
    for (const QString &w : std::as_const(warnings)) {
        if (Interactive)
            Ui().InfoBox(w);
        Log().WriteToLog(2, QStringLiteral("  *** ") + w);
    }
}

void TRestoreTool::decideRestore(const TBackupSource &Src, RunState &r, bool Interactive)
{
    const TRestoreSettings &S = Settings;
    r.FilterText = FilterDescription(m_rFilter);
    // The first reason that applies wins, and the order carries meaning. A refused run was never
    // scanned and so has Roots 0, and a missing archive has Roots below 0; both would get a less
    // fitting text if the tests on Roots came first.
    if (!r.Refusal.isEmpty())
        r.Status = r.Refusal;
    else if (r.ScanLost)
        r.Status = toolftp::ConnectionLostText(); // a scan that broke off restores nothing
    else if (r.EmptyLocation)
        r.Status = gtx("No files found");
    else if (r.Roots == 0)
        r.Status = gtx("No information found to which source the files are to be restored!");
    else if (r.NoArchive)
        r.Status = SafeFormat(gtx("File not found: \"%s\""), r.Location);
    else if (r.Roots < 0)
        r.Status = gtx(" - Error on restore!");
    // Without a user there is nothing to confirm: as long as no reason speaks against it, all
    // entries except the NoEntry ones are selected. Finding no files still lets a synchronising
    // task go on.
    if (!Interactive) {
        if ((r.Status.isEmpty() || r.Roots < 0) && r.Roots > 0) {
            r.Restore = r.Files.Found > 0 || S.SyncMode;
            if (r.Files.Found == 0)
                r.Status = gtx("No matching files for Restore found!");
            for (int i = 0; i < m_plan.List->Count(); ++i)
                if (m_plan.List->GetFileType(i) != TFileType::NoEntry)
                    m_plan.List->SetSelected(i, true);
        }
        return;
    }
    if (!r.Refusal.isEmpty()) {
        Ui().ErrorBox(r.Refusal + QStringLiteral("\r\n") + r.RefusalDetail);
    } else if (!r.Status.isEmpty()) {
        Ui().InfoBox(r.Status);
    } else if (r.Files.Found == 0) {
        r.Status = gtx("No matching files for Restore found!");
        QString text = r.Status;
        // Explains an empty result. With 3 skipped files, overwrite mode 1 yields "3 files are up
        // to date!", and the other modes yield "3 files are already existing!".
        if (r.Files.Skipped > 0)
            text += QStringLiteral("\r\n") + CountPhrase("", "1 file is ", "%u files are ", r.Files.Skipped)
                + (S.Overwrite == 1 ? gtx("up to date!") : gtx("already existing!"));
        Ui().InfoBox(text);
        // A synchronising task goes on although there is nothing to copy, but copyAndSynchronise
        // then deletes no unheld files, since its count of restored files is 0.
        r.Restore = S.SyncMode;
    } else {
        const QString overwriteText = S.Overwrite == 0 ? gtx("overwrite all files")
            : S.Overwrite == 1                         ? gtx("overwrite older files")
                                                       : gtx("overwrite no files");
        TConfirmRequest req;
        req.Mode = m_restMode == 2 ? TConfMode::RestoreZip : TConfMode::Restore;
        req.TaskName = m_taskFile;
        req.Source = r.Location;
        req.Dest = S.Origin ? gtx("to source directory") + QStringLiteral(" (") + r.DriveList + u')'
                            : gtx("to: ") + ShortenPath(S.DestDir, 80);
        req.Lines = {SafeFormat(gtx("Mode: %s"), overwriteText), SafeFormat(gtx("Age: %s"), r.Files.Age.Text),
                     SafeFormat(gtx("Filter: %s"), r.FilterText)};
        req.ZipPassword = m_cryptPwd;
        req.KeyMode = m_keyMode;
        req.ShowEmpty = S.EmptyDirs;
        req.Count = r.Files.Found;
        // a stored file can be looked at where it lies on a folder (not on a server)
        req.ContextMode = Src.OpensInPlace() ? 2 : 0;
        r.Restore = Ui().ConfirmFiles(req, *m_plan.List);
        if (!r.Restore)
            r.Status = gtx("Canceled by user");
    }
}

// Has to run before endWithoutRestore or restoreAndFinish, because both rely on the ScanErrors set
// here.
void TRestoreTool::logRunStart(RunState &r)
{
    QString selection = QStringLiteral("  ") + gtx("Selection: ") + r.Files.Age.Text;
    if (m_rFilter.Mode() != TFilterMode::Off)
        selection += QStringLiteral(" [") + r.FilterText + u']';
    Log().WriteToLog(1, selection);
    // names refused by the scan count as errors of the run
    r.ScanErrors = int(m_plan.Errors.size());
    for (const QString &e : std::as_const(m_plan.Errors))
        Log().WriteErrorToLog(1, u'R', e);
    for (const QString &n : std::as_const(m_plan.Notes))
        Log().WriteToLog(1, n);
}

// Ends a run that copies nothing. The reason goes to the mail and the log first, because the last
// branch then replaces the status by OK: finding nothing to do, or a user declining, is no error.
void TRestoreTool::endWithoutRestore(RunState &r, TToolRunEnd &End)
{
    if (r.Status.isEmpty())
        r.Status = gtx("No matching files for Restore found!");
    Log().AddToMail(QStringLiteral("  ==> ") + r.Status);
    if (r.ScanLost || !r.Refusal.isEmpty()) {
        Log().WriteErrorToLog(1, u'R', r.Status, r.RefusalDetail);
        Log().WriteErrorSummary();
        SetResultCode(4);
    } else
        Log().WriteToLog(1, QStringLiteral("  ==> ") + r.Status);
    // The order decides the result code: a lost scan or a refusal has already set 4, scan errors
    // give 4, an empty location 3 and a missing target or archive 4. The last branch sets no code.
    if (r.ScanLost || !r.Refusal.isEmpty()) {
        // the error is reported above
    } else if (r.ScanErrors > 0) {
        Log().WriteErrorSummary();
        SetResultCode(4);
        r.Status = SafeFormat(gtx("%u error(s) during restore"), r.ScanErrors);
    } else if (r.EmptyLocation) {
        SetResultCode(3);
    } else if (r.Roots <= 0) {
        // no archive, or no drive folder telling where the files go: nothing was restored of what
        // was asked, which is no success
        SetResultCode(4);
    } else {
        r.Status = gtx("OK");
        r.ErrorFlag = false;
    }
    // Makes runRestore return OK. For runs that end here, a failure is told by the result code and
    // ErrorFlag instead.
    End.StatusCode = 1;
}

void TRestoreTool::restoreAndFinish(TBackupSource &Src, RunState &r, bool Interactive, TToolRunEnd &End)
{
    const TRestoreSettings &S = Settings;
    // Done before the progress window opens, so this exit has no window to close.
    if (!S.Origin && !DirectoryExists(S.DestDir, true) && !ForceDirectories(S.DestDir)) {
        const QString line = QStringLiteral("  *** ") + SafeFormat(gtx("Could not create directory: \"%s\""), S.DestDir);
        if (Interactive)
            Ui().ErrorBox(SafeFormat(gtx("Could not create directory:\r\n\"%s\""), S.DestDir));
        Log().WriteToLog(1, line);
        SetResultCode(2);
        r.BodyLine = line;
        r.Status = SafeFormat(gtx("Could not create directory: \"%s\""), S.DestDir);
        return;
    }
    Ui().ShowProgress(r.Start.Title, gtx("Destination"), S.Origin ? gtx("to source directory") : S.DestDir, r.Wait);
    // runRestore disconnected the source after the scan so that no connection stays open during
    // the confirmation; copying needs a new one.
    if (!Src.Connect()) {
        Ui().CloseProgress();
        r.Status = gtx("Connection to FTP server failed");
        r.BodyLine = QStringLiteral("  *** ") + r.Status;
        Log().WriteToLog(1, r.BodyLine);
        Log().AddToMail(r.BodyLine);
        SetResultCode(3);
        return;
    }
    // An exception while copying would otherwise skip FinishRun. Here it becomes result code 4
    // with a status text, and the progress window that restoreEnd would have replaced is closed.
    try {
        copyAndSynchronise(Src, r, Interactive, End);
    } catch (const std::exception &e) {
        Ui().CloseProgress();
        Log().WriteToLog(1, QStringLiteral("  *** ") + gtx("Unexpected error") + QStringLiteral(" (")
                                + QString::fromUtf8(e.what()) + u')');
        SetResultCode(4);
        r.Status = gtx("Unexpected error");
    }
}

void TRestoreTool::copyAndSynchronise(TBackupSource &Src, RunState &r, bool Interactive, TToolRunEnd &End)
{
    const TRestoreSettings &S = Settings;
    int errors = 0, warnings = 0, count = 0;
    // Clearing has to come before copying, or it would take the restored files with it. If it
    // fails, errors becomes -1, which skips copying, the removal of leftovers and synchronising,
    // and restoreEnd reports the run as failed.
    if (S.ClearDest) {
        // (an origin or overlapping destination was refused before the scan)
        if (RemoveDirectoryTree(RemovePathDelimiter(S.DestDir), false))
            Log().WriteToLog(2, QStringLiteral("      ")
                                    + SafeFormat(gtx("Contents of directory was deleted: \"%s\""), S.DestDir));
        else {
            Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("Error deleting contents of directory: \"%s\""), S.DestDir),
                                  SystemErrorText(win::lastError()));
            errors = -1;
        }
    }
    if (errors == 0 && r.Files.Found > 0) {
        restoreSelectedFiles(Src, count, errors, warnings);
        Ui().SetStatusLine(2, Src.Lost() ? toolftp::ConnectionLostText() : QString());
    }
    // what broken-off restores left beside targets that this one kept as they are
    if (errors >= 0 && !Ui().Stopped())
        for (const QString &d : std::as_const(m_plan.HeldBack))
            removeLeftovers(d);
    QString deletedText;
    // Deleting is allowed only after a copy without errors, stop or lost connection. Scan errors
    // are not yet part of errors at this point and do not prevent it; scanForSync instead passes
    // over folders that are missing from ReadFolders.
    if (m_restMode == 0 && S.SyncMode && errors == 0 && !Ui().Stopped() && !Src.Lost()) {
        if (count == 0) {
            // nothing restored: nothing is deleted either
            Log().WriteToLog(1, QStringLiteral("  ->  ") + gtx("No matching files for Restore found!"));
        } else if (!S.Origin) {
            // (the drives restored to from the source directory are never synchronised)
            deletedText = synchronise(Src, r.Location, r.FilterText, Interactive, errors);
        }
    }
    // Taken before the scan errors are added, so that restoreEnd can tell them from the errors of
    // this phase.
    const int copyErrors = errors;
    // The marker -1 must not be added to: with one scan error it would become 0, and a failed
    // clearing would be reported as OK.
    if (errors >= 0)
        errors += r.ScanErrors;
    restoreEnd(count, errors, copyErrors, warnings, QString(), deletedText, r.Wait, r.Status, r.ErrorFlag, End);
    r.BodyLine = End.StatusLine;
    End.StatusLineInMail = true;
    Src.Disconnect();
}

TToolRunResult RunRestoreTaskFile(const TRunRequest &Request, const TToolRunOptions &Options)
{
    // A new tool for each request, so settings, plan and password of one task cannot carry over
    // into the next.
    TRestoreTool tool;
    return tool.RunTaskFile(Request, Options);
}
