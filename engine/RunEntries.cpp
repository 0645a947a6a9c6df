// The entry loop of a run: each source entry found (its volume, its drive, its network
// connection), its destination set up by the destination, cleared where that is allowed, copied
// with the synchronisation before or after, and its status line.
#include "BackupRun.h"

#include "EngineConsts.h"
#include "ExternalProgs.h"
#include "FtpDest.h"
#include "SecurityCopies.h"
#include "VssThread.h"
#include "RunDest.h"
#include "ZipDest.h"

#include "foundation/AesLib.h"
#include "foundation/Destinations.h"
#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/LogNames.h"
#include "foundation/FileUtils.h"
#include "foundation/NetShareUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/WinApiUtils.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinKeptNames.h"
#include "platform/WinPath.h"
#include "platform/WinExecState.h"
#include "tasks/SelectionText.h"
#include "tasks/TaskChecks.h"
#include "transfer/FileErrors.h"
#include "transfer/WinCopyThread.h"
#include "transfer/WorkerQueue.h"
#include "foundation/ProgramContext.h"

#include <cstring>

using namespace EngineConsts;

namespace {

const QString kB = QStringLiteral("B");

QString countPhrase(qint64 n, const QString &zero, const QString &one, const QString &many)
{
    return CountText(zero, one, many, n, true);
}

// Wording for the number of files a clearing removed.
QString filesText(qint64 n)
{
    return countPhrase(n, rsNoFiles(), rsOneFile(), rsNFiles());
}

} // namespace

// ---- source entries ------------------------------------------------------------------------------

int TBackupRun::checkVolume(const QString &Path, const QString &VolName, bool Prompt, QString &FullPath, QString &Drive,
                            QString &RelPath)
{
    // Finds the drive of an entry and splits its path. The result is 0 when the entry can be used,
    // 15 when its drive cannot be reached, 1246 to skip this entry and 1223 to end the loop over
    // the entries; a network connection can return other codes. FullPath is set before any return,
    // because the caller logs it for failures too.
    FullPath = AddPathDelimiter(Path);
    RelPath.clear();
    // An entry with a volume name is looked up by that name, so it is found even when the volume
    // has another drive letter now.
    if (!VolName.isEmpty() && !S.NoVolCheck) {
        QString root = FindDriveByVolumeName(VolName, 0);
        while (root.isEmpty()) {
            // Without permission to ask, the search is not repeated and the entry counts as
            // unavailable.
            if (S.SkipDir || !Prompt)
                return 15;
            const int answer = m_host.AskVolume(rsBackupOf() + FullPath,
                                                SafeFormat(rsVolumeNotFound(), QLatin1Char('"') + VolName + QLatin1Char('"')
                                                                                   + QStringLiteral(" (")
                                                                                   + ExtractFileDrive(Path) + QLatin1Char(')')));
            // 0 skips this entry, a negative answer cancels, and a positive one searches again,
            // for instance after the medium was inserted.
            if (answer == 0)
                return 1246;
            if (answer < 0)
                return 1223;
            root = FindDriveByVolumeName(VolName, 0);
        }
        const QString drive = ExtractFileDrive(Path);
        const QString newDrive = ExtractFileDrive(root);
        FullPath = AddPathDelimiter(newDrive + Path.mid(drive.size()));
        // With drive folders the volume name takes the place of the letter, so the destination
        // folder stays the same when the volume's letter changes.
        Drive = S.DestMode.HasDriveFolders() ? VolName : newDrive;
        QString d, rel;
        SplitSourceFolder(FullPath, d, rel);
        RelPath = rel;
        return 0;
    }
    QString d, rel;
    SplitSourceFolder(Path, d, rel);
    Drive = d;
    RelPath = rel;
    // Reached only by entries not looked up by volume name; tests by kind of drive whether the
    // path can be reached.
    switch (GetPathDriveKind(Path)) {
    case 0:
        // The kind is asked again after the reconnect, as a reported success alone does not prove
        // that the drive is there.
        if (!TryRestoreNetworkConnection(Path) || GetPathDriveKind(Path) == 0)
            return 15;
        break;
    case 4: {
        TUserAccount account;
        MakeUserAccount(S.UserAccount, QString(), account);
        // Without an account in the task no connection is made here, and the readability test in
        // processEntries decides.
        if (!S.UserAccount.isEmpty())
            return ConnectNetworkShare(NetShares, Path, m_ctx.Program.CurrentUserName, account, !S.SkipDir && Prompt, true);
        break;
    }
    // The label is read only as a test that the volume answers; its text is not used.
    case 3: {
        QString label;
        if (!GetVolumeLabel(d, label))
            return 15;
        break;
    }
    default:
        break;
    }
    return 0;
}

// Tells whether Dir lies in none of the entries listed before Index. Entries that are not selected
// are compared as well, and an earlier entry lying inside Dir does not count.
bool TBackupRun::isOutsideOtherEntries(const QString &Dir, int Index) const
{
    const TSourceList &list = m_ctx.Task.Sources;
    for (int i = 0; i < Index && i < list.Count() - 1; ++i)
        if (IsInPath(list[i].SPath, Dir))
            return false;
    return true;
}

// Tells whether deleting the contents of Folder would hit a source of the task. It goes through
// the whole list, later and unselected entries included, and answers false for a destination that
// is not a local folder.
bool TBackupRun::holdsASource(const QString &Folder) const
{
    if (!m_dest || !m_dest->IsLocalFolder() || Folder.isEmpty())
        return false;
    // The second comparison works on host paths, to find a source that reaches the same place
    // under another spelling.
    const QString real = win::realHostPath(RemovePathDelimiter(Folder));
    // The closing slash keeps whole names apart: /data/bak must not match /data/bakery. The source
    // gets one too, so that the folder itself matches.
    const QString root = real.endsWith(QLatin1Char('/')) ? real : real + QLatin1Char('/');
    const TSourceList &list = m_ctx.Task.Sources;
    for (int i = 0; i < list.Count(); ++i) {
        const QString &source = list[i].SPath;
        if (source.isEmpty())
            continue;
        if (IsInPath(Folder, source))
            return true;
        // Needed because an empty real path would make root a single slash, and every absolute
        // source would seem to lie inside Folder.
        if (real.isEmpty())
            continue;
        const QString s = win::realHostPath(RemovePathDelimiter(source));
        if (!s.isEmpty() && (s + QLatin1Char('/')).startsWith(root))
            return true;
    }
    return false;
}

// The last check before contents are deleted. It allows the clearing only if the source lies
// outside the earlier entries, nothing was written in or around the folder in this run, and the
// folder holds no source.
bool TBackupRun::mayClearEntryFolder(int Index, const QString &Source, const QString &Folder, const QString &Shown)
{
    // Both directions count: clearing a parent would delete an earlier entry's copy, and clearing
    // a subfolder would take a part out of it.
    const bool written = std::any_of(m_writtenDests.cbegin(), m_writtenDests.cend(), [&](const QString &d) {
        return IsInPath(d, Folder) || IsInPath(Folder, d);
    });
    const bool holds = holdsASource(Folder);
    if (isOutsideOtherEntries(Source, Index) && !written && !holds)
        return true;
    const QString text = SafeFormat(rsOverlapping(), Shown);
    mail(QStringLiteral("  *** ") + text);
    m_log.WriteErrorToLog(llShort, kB, text);
    if (holds)
        ++ErrorCount; // the clearing the task asks for cannot be done at all
    // Only the clearing is refused; processEntries still copies the entry into the folder as it
    // is.
    return false;
}

// Opens an entry's block in the log. N is its position counted from 1, negated for an entry that
// is not selected, which gets a single line and is not mailed.
void TBackupRun::logSourceEntry(int N, const QString &Path, const QString &VolumeName)
{
    // Lines of the block carry no time until logDestination switches it on again.
    m_log.LogTime = false;
    if (m_log.CurrentLogMode() == 3)
        m_log.WriteToLog();
    QString head = QStringLiteral("  ") + OrdinalText(qAbs(N)) + rsDirectory() + QStringLiteral(": ");
    if (N < 0) {
        m_log.WriteToLog(head + SafeFormat(rsNotSelected(), Path));
        return;
    }
    m_log.WriteToLog(head);
    QString text = Path;
    if (!VolumeName.isEmpty()) {
        QString d, rel;
        SplitSourceFolder(Path, d, rel);
        // An entry with volume DATA whose relative part is Docs reads :DATA:\Docs (F:\Docs), which
        // shows both the fixed name and today's drive.
        text = QLatin1Char(':') + VolumeName + QStringLiteral(":\\") + rel + QStringLiteral(" (") + Path + QLatin1Char(')');
    }
    const QString line = QStringLiteral("  ") + rsSource() + text;
    mail(line);
    m_log.WriteToLog(QStringLiteral("  ") + line);
    // where the files are read: a shadow copy, or the drive the command line puts in its place
    if (!ReplSourceDrv.isEmpty()) {
        const QString read = QLatin1Char('(') + MapDrive(Path, ReplSourceDrv) + QLatin1Char(')');
        mail(Spaces(rsSource().size()) + read);
        m_log.WriteToLog(Spaces(rsSource().size() + 2) + read);
    }
}

// Completes the block begun by logSourceEntry and switches the time column back on for the lines
// of the copy.
void TBackupRun::logDestination(const QString &Dest)
{
    mail(QStringLiteral("  ") + rsDest() + Dest);
    m_log.WriteToLog(QStringLiteral("    ") + rsDest() + Dest);
    m_log.LogTime = true;
}

// Takes the selected entries in list order. A source that cannot be used costs only that entry,
// while a stop, a cancel in checkVolume, an End from the destination or a BuStatus other than OK
// leaves the loop and the entries after it untouched.
void TBackupRun::processEntries(bool AskFlag, bool MediaAsk, int AutoIndex)
{
    (void)AskFlag;
    TSourceList &list = m_ctx.Task.Sources;
    // One entry loop over the destination of the run: a local folder, an FTP folder, or the zip
    // archives built for either.
    m_writtenDests.clear();
    TWalkDest &dest = *m_dest;
    for (int i = 0; i < list.Count(); ++i) {
        // Asked before each entry and again after the clearing, which can take long enough for the
        // user to cancel.
        if (m_display.Stopped())
            break;
        TExtensionList &e = list[i];
        if (!e.Selected) {
            if (m_log.CurrentLogMode() > 1)
                logSourceEntry(-(i + 1), e.SPath, QString());
            continue;
        }
        QString full, drive, rel;
        // checkVolume may ask for a volume; while it does, the buttons of the progress window must
        // not act.
        m_display.SetLockStatus(1);
        int res = checkVolume(e.SPath, e.VName, MediaAsk, full, drive, rel);
        m_display.SetLockStatus(0);
        if (res == 1223)
            break;
        const bool skipped = res == 1246;
        const QString source = full.size() > 3 && full.endsWith(QLatin1Char('\\')) ? full.chopped(1) : full;
        if (res == 0) {
            int err = 0;
            if (!IsDirectoryReadable(source, err))
                res = err ? err : 3;
        }
        // A replacement drive of the command line: the files are read there, so a folder missing
        // there is a missing source (not a run that found nothing to back up).
        QString missing = source;
        // Tests only the drive given on the command line. If ReplSourceDrv holds another value,
        // such as that of a shadow copy, the check is passed over.
        if (res == 0 && !m_ctx.Options.ReplSourceDrv.isEmpty() && ReplSourceDrv == m_ctx.Options.ReplSourceDrv) {
            const QString mapped = MapDrive(source, ReplSourceDrv);
            int err = 0;
            if (!SamePath(mapped, source) && !IsDirectoryReadable(mapped, err)) {
                res = err ? err : 3;
                missing = mapped;
            }
        }
        e.IsAvailable = res == 0;
        // Set anew for each entry, as the sources can lie on different file systems and the
        // daylight-hour rule below depends on the pair of source and target.
        SourceType = TFileSystem(GetFileSystemKind(source));
        DstIgnore = S.DstIgnore;
        if (S.DstIgnore & 2)
            DstIgnore = IgnoresDaylightHour(S.DstIgnore, SourceType, TargetType) ? 3 : 2;
        // Logged after the checks, so that the path shows the drive really found, and before the
        // error line that refers to it.
        logSourceEntry(i + 1, source, e.VName);
        if (m_log.CurrentLogMode() > 1)
            m_log.WriteToLog(QStringLiteral("    ") + SafeFormat(rsFilter(), SelectionText(e, false)));
        if (res != 0) {
            const QString msg = SafeFormat(DirectoryErrorText(res), missing);
            m_host.SetExitCode(3, AutoIndex);
            // No box when the user has just chosen to skip this entry, or when the task or the
            // caller allows no questions.
            if (MediaAsk && !skipped && !S.SkipDir)
                m_host.ErrorBox(msg, 0);
            mail(QStringLiteral("  *** ") + msg);
            m_log.WriteErrorToLog(llShort, kB, msg, quint32(res));
            ++ErrorCount;
            continue;
        }

        TEntryPlace place;
        // BeginEntry fills place, which the steps below share. End leaves the loop and Next drops
        // the entry, both before anything is cleared or copied.
        const TWalkDest::TEntryStart start = dest.BeginEntry(source, drive, rel, place);
        if (start == TWalkDest::TEntryStart::End)
            break;
        if (start == TWalkDest::TEntryStart::Next)
            continue;
        // The counters run over the whole backup; these copies give the entry's share. With 120
        // files processed before and 150 after, the entry had 30.
        const int snapErrors = ErrorCount, snapProcessed = FilesProcessed, snapCopied = FilesCopied;
        EntryErrorFolders = TErrorFolders();
        const qint64 snapBytes = BytesProcessed;

        // Clearing. A folder that already holds what an earlier entry of this run wrote is not
        // cleared either: that would delete the backup just made.
        if (ClearDest && mayClearEntryFolder(i, source, place.Folder, place.Shown)
            && (!UseArchive || int(StartTime) > int(DestStamp))) {
            // When the archive bit is used, this is reached only if the destination's time stamp
            // is from an earlier day. Whole days are compared: a stamp of 45000.9 and a start of
            // 45001.1 clear the folder, while 45001.1 and 45001.8 keep what was backed up earlier
            // that day.
            m_display.UpdatePrompt(rsIsBeingDeleted(), place.Shown, 0);
            int deleted = 0;
            QString detail;
            bool ready = true;
            if (dest.ClearEntry(place, e, deleted, detail, ready)) {
                FilesDeletedClear += deleted;
                if (deleted > 0) {
                    const QString text = QStringLiteral("  ->  ") + SafeFormat(rsContentsDeleted(), place.Shown);
                    mail(text);
                    m_log.WriteToLog(text + QStringLiteral(" (") + filesText(deleted) + QLatin1Char(')'));
                }
            } else {
                const QString text = SafeFormat(rsErrorDeletingContents(), place.Shown);
                mail(QStringLiteral("  *** ") + text);
                m_log.WriteErrorToLog(llShort, kB, text, detail);
            }
            // A failed clearing alone does not end the entry: it is logged, and the copy goes on
            // unless the destination reports that it is not ready.
            if (!ready)
                continue;
        }
        if (m_display.Stopped())
            break;

        // The copy, with the synchronisation before or after it.
        dest.PrepareEntry(source, rel, place);
        // Left out after ClearDest, whose purpose is to start from an emptied folder. The deletion
        // is passed as a function, so that syncBeforeCopy controls the call.
        if (SyncAllowed && !ClearDest)
            syncBeforeCopy([&] { return dest.SyncEntry(e, source, place); });
        dest.WalkEntry(e, source, place);
        // Noted even if the walk was broken off, so that no later entry clears what was written so
        // far.
        m_writtenDests.append(place.Folder);
        EntryFolders.append({place.Folder, source});

        // The entry's results are all in before its status line (an archive of the entry is put
        // in place here; the run's one archive counts the entry's files it took).
        dest.EntryWalked();
        // The destination gets the counted difference and may answer with its own number, which
        // the status line then shows.
        const int entryCopied = dest.EntryCopied(FilesCopied - snapCopied);
        entryStatus(e, entryCopied, snapErrors, snapProcessed, snapBytes);
        // Runs only while the status is OK, so a copy broken off does not lead to deletions here.
        // The entry's error count goes along. Errors of this step come after the status line and
        // are not in it.
        if (BuStatus == TBuStatus::OK && SyncAllowed && !S.SyncBefore && !ClearDest)
            syncAfterCopy(ErrorCount - snapErrors, [&] { return dest.SyncEntry(e, source, place); });

        dest.FinishEntry(source, place);
        // Comes after the walk, the synchronisation and FinishEntry, which all take the source
        // folder.
        removeEmptiedSource(source);
        LastEntryDest = place.Shown;
        // Tested at the end, so the entry during which the run stopped still gets its status line
        // and its FinishEntry.
        if (BuStatus != TBuStatus::OK)
            break;
    }
}

// Stores the entry's counts and writes its status line. Copied comes from the caller, the other
// figures are differences from the values saved before the entry.
void TBackupRun::entryStatus(TExtensionList &Entry, int Copied, int SnapErrors, int SnapProcessed, qint64 SnapBytes)
{
    // A canceled or broken run keeps the entry's former counts, since a partial number would
    // replace those of a whole run.
    if (BuStatus == TBuStatus::OK || BuStatus == TBuStatus::Full) {
        Entry.ICount = FilesProcessed - SnapProcessed;
        Entry.IBytes = BytesProcessed - SnapBytes;
    }
    QString status = QStringLiteral("    => ") + rsStatus()
                     + countPhrase(Copied, rsNoFilesCopied(), rsOneFileCopied(), rsFilesCopied());
    if (S.Verify)
        status += rsAndVerified();
    // Mailed before the number of errors is added; only the log line carries it.
    mail(status);
    if (ErrorCount > SnapErrors)
        status += QStringLiteral(" (") + CountText(QString(), rsOneError(), rsErrors(), ErrorCount - SnapErrors, true)
                  + QLatin1Char(')');
    m_log.WriteToLog(status);
}

void TBackupRun::removeEmptiedSource(const QString &Source)
{
    // The entry's own folder goes only when asked for and only once the run moved all its files
    // away; a folder still holding anything stays as it is.
    if (!S.SourceDelete || !(S.DelSourceDelDir & 2) || IsDriveRoot(Source) || !DirectoryExists(Source, false)
        || !DirectoryIsEmpty(Source))
        return;
    // Read before the removal, because the error line shows the attributes the folder had when it
    // was tried.
    const quint32 attr = FileGetAttr(Source, false);
    const int e = RemoveEmptyDirectory(Source);
    if (e == 0)
        m_log.WriteToLog(llVerbose, QStringLiteral("      ") + SafeFormat(rsEmptyDirDeleted(), AddPathDelimiter(Source)));
    else
        m_log.WriteErrorToLog(llShort, kB,
                              SafeFormat(rsErrorDeletingDir(), AddPathDelimiter(Source)) + QStringLiteral(" (")
                                  + AttributeLetters(attr) + QLatin1Char(')'),
                              quint32(e));
}
