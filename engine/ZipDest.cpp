/*
 * Backs files up into zip archives: one for the run, one for each entry or one for each folder, on
 * a local folder or an FTP server. The walk queues folders and files into a single open writer,
 * whose callbacks report results later, often when the walk is already further on. A finished
 * archive lies under a temporary name until it is put in place or uploaded, and only then does
 * commitSources count its files and clear or delete them at the source. The base, entry and folder
 * destinations passed in do the work that is not about zip.
 */
#include "ZipDest.h"

#include "CopyPipeline.h"

#include "EngineConsts.h"
#include "WorkerPriority.h"

#include "foundation/Destinations.h"
#include "foundation/ExtFileStream.h"
#include "foundation/FileUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/WinShell.h"
#include "platform/WinError.h"
#include "tasks/SelectionUtils.h"
#include "transfer/FileErrors.h"
#include "transfer/FtpUtils.h"
#include "transfer/ZipUtils.h"
#include "transfer/ZipWrite.h"
#include "foundation/ProgramContext.h"

#include <QThread>

#include <algorithm>
#include <utility>

using namespace EngineConsts;

namespace {

const QString kB = QStringLiteral("B");
const QString kSix = QStringLiteral("      ");

// The texts are functions, so each is looked up when it is used and not once at program start.
QString rsWriteToZip() { return gtx("Write to zip archive: "); }
QString rsAddToZip() { return gtx("Add to zip archive: "); }
QString rsZipVerified() { return gtx("Zip archive \"%s\" was verified"); }
QString rsZipNotCreated() { return gtx("Zip archive \"%s\" was not created!"); }
QString rsDeleteEmptyZip() { return gtx("Delete empty zip archive: "); }
QString rsErrorWritingZip() { return gtx("Error writing to zip archive"); }
QString rsErrorVerifyingZip() { return gtx("Error verifying zip archive!"); }
QString rsZipVolumeFull() { return gtx("The destination volume is full!\r\nZip backup will be terminated!"); }
QString rsZipCopiedToFtp() { return gtx("Zip archive \"%s\" was copied to FTP server"); }
QString rsErrorWritingFtp() { return gtx("Error writing to FTP server: "); }
QString rsSaveTempZip() { return gtx("Error copying zip archive to FTP server!\r\nSave temporary zip archive?"); }
QString rsCopyTempZipTo() { return gtx("Copy temporary zip archive file to"); }
QString rsTempZipSaved() { return gtx("Temporary zip archive saved as \"%s\""); }

} // namespace

// ---- the destination ---------------------------------------------------------------------------

TZipDest::TZipDest(TDestRun &Run, TZipScope Scope, TWalkDest &Base, TWalkDest *Entries, TWalkDest *Folders)
    : r(Run), S(Run.Settings), m_scope(Scope), m_base(Base), m_entries(Entries), m_folders(Folders)
{
}

// ---- the run -------------------------------------------------------------------------------------

bool TZipDest::PrepareRun(bool MediaAsk, int FinalTimeout)
{
    if (!m_base.PrepareRun(MediaAsk, FinalTimeout))
        return false;
    // The remote root is asked for only after the base destination has been prepared, and again in
    // EnterCycleFolder, because the cycle folder can change it.
    if (FtpRoot)
        FtpDir = FtpRoot();
    return true;
}

void TZipDest::ReportUnavailable(const QString &BaseDest)
{
    m_base.ReportUnavailable(BaseDest);
}

bool TZipDest::EnterCycleFolder(const QString &Folder)
{
    if (!m_base.EnterCycleFolder(Folder))
        return false;
    if (FtpRoot)
        FtpDir = FtpRoot();
    return true;
}

TDateTime TZipDest::ReadTimestamp()
{
    return m_base.ReadTimestamp();
}

void TZipDest::FinishRun(bool WriteStamp, const QString &ShadowDocument)
{
    // The archive has to be finished before the base destination ends the run, since finishArchive
    // can still turn the run into a failure through FailureText.
    finishArchive();
    // the one archive of the run took the components document before its directory
    m_base.FinishRun(WriteStamp, m_scope == TZipScope::Run ? QString() : ShadowDocument);
}

TZipDest::~TZipDest()
{
    // Catches an archive still open when the destination goes, so that no half-written temporary
    // file stays behind.
    if (m_archive)
        discard();
}

bool TZipDest::localDest() const
{
    return m_base.IsLocalFolder();
}

bool TZipDest::perFolder() const
{
    return m_scope == TZipScope::Folder;
}

QString TZipDest::ftpTempName() const
{
    // The name is fixed, so all archives bound for a server use the same temporary file, one after
    // the other. createArchive first removes whatever lies under it.
    return AddPathDelimiter(ForceDirectoryOrDefault(r.Program.Settings.Directories.TempDir, r.Program.ProgTempDir))
           + QStringLiteral("OrvTemp.zip");
}

bool TZipDest::createArchive(const QString &TempName, const QString &BaseDir)
{
    // A run killed while it wrote leaves its temporary archive: segments of it that the new one
    // does not reach would never go.
    DeleteArchiveWithSegments(TempName);
    // The constructor may throw EZipError, which the callers catch. The members below are set only
    // after it succeeds, so a caller logging the failure has to use its own name for the temporary
    // file, not m_temp.
    m_archive = std::make_unique<TZipWrite>(TempName, BaseDir, S.MaxZipSize, r.Encrypt ? r.ActPwd : QString(),
                                            S.EncryptionMode(r.ActPwd), S.CopyBufferSize());
    m_temp = TempName;
    // The closing delimiter makes entryName cut at a folder boundary: with the base "C:\Da\" the
    // file "C:\Data\x.txt" does not match, while a bare "C:\Da" would.
    m_baseDir = BaseDir.isEmpty() ? QString() : AddPathDelimiter(BaseDir);
    m_failed = false;
    m_archive->SetTempDir(ForceDirectoryOrDefault(r.Program.Settings.Directories.TempDir, r.Program.ProgTempDir));
    m_archive->SetIsTemp(!localDest());
    m_archive->SetEncryptNames(S.EncNames);
    m_archive->SetThreadPriority(HostThreadPriority(r.Options.CopyPriority));
    // The callbacks hold this object. It owns the writer and drops it first, so they cannot
    // outlive it.
    m_archive->SetOnProgress([this](TFileAction a, qint64 c, bool l) { r.Copies().Progress(a, c, l); });
    m_archive->SetRateLimit(r.RateLimit);
    if (localDest())
        m_archive->SetOnVerifyProgress([this](TFileAction a, qint64 c, bool l) { r.Copies().Progress(a, c, l); });
    m_archive->SetOnTimeout([this] { return onTimeout(); });
    return true;
}

void TZipDest::discard()
{
    if (!m_archive)
        return;
    // The writer deletes its own file first and is then released, since a handle it still held
    // could make Windows refuse the deletion. The deletion by name afterwards takes what is left,
    // segments included, which is why an error of the first attempt can be ignored.
    try {
        m_archive->DeleteZipFile();
    } catch (const EZipError &) {
    }
    m_archive.reset();
    DeleteArchiveWithSegments(m_temp);
}

// Gives the name a file or folder has inside the archive. With the base "C:\Data\" the source
// "C:\Data\Sub\a.txt" becomes "Sub\a.txt". A source outside the base loses its drive and any
// leading backslashes, so "D:\Docs\a.txt" becomes "Docs\a.txt". folderEnd relies on the same rule
// to recognize a folder's entry.
QString TZipDest::entryName(const QString &SourceName) const
{
    if (!m_baseDir.isEmpty() && SourceName.startsWith(m_baseDir, Qt::CaseInsensitive))
        return SourceName.mid(m_baseDir.size());
    QString s = StripDrive(SourceName);
    while (s.startsWith(QLatin1Char('\\')))
        s.remove(0, 1);
    return s;
}

bool TZipDest::onTimeout()
{
    // Runs every few milliseconds while the writer waits: the window's commands come in here.
    r.Display.ProcessMessages();
    // Time spent paused must not count as a stall, so the clock is started afresh on each call
    // while the run is paused.
    if (r.Display.Paused())
        r.ProgressCame();
    // CopyTimeout is in seconds: 30 gives a limit of 30000 ms without progress. Zero or less means
    // the writer waits without limit. The multiplication is done in 64 bits so that a large
    // setting cannot overflow.
    const qint64 limit = qint64(S.CopyTimeout) * 1000;
    return limit > 0 && r.SinceProgress() > limit;
}

void TZipDest::Pause(bool Paused)
{
    // Pause and Cancel can come while no archive is open, between two folders for instance, and
    // then do nothing.
    if (!m_archive)
        return;
    if (Paused)
        m_archive->Suspend();
    else
        m_archive->Resume();
}

void TZipDest::Cancel()
{
    if (m_archive)
        m_archive->Cancel();
}

// ---- entry loop --------------------------------------------------------------------------------

TWalkDest::TEntryStart TZipDest::BeginEntry(const QString &Source, const QString &Drive, const QString &RelPath,
                                             TEntryPlace &Place)
{
    // With an archive per folder the entry destination chooses the place, so m_entries must be set
    // for that scope. The other methods that pass on to it allow for its absence.
    if (perFolder())
        return m_entries->BeginEntry(Source, Drive, RelPath, Place);
    // One archive for the entry (or the run): it lies in the destination folder itself.
    r.TreeRoot.clear();
    QString shown;
    // Without an archive there is nowhere to put any file, so the whole entry loop ends here;
    // CreationFailed then makes finishArchive report the run as failed.
    if (!beginArchive(Source, Drive, RelPath, shown))
        return TEntryStart::End;
    r.LogDestination(shown);
    r.Display.ProcessMessages();
    Place.Folder = Place.Shown = Place.WalkDir = r.BaseDir;
    return TEntryStart::Go;
}

bool TZipDest::ClearEntry(const TEntryPlace &Place, const TExtensionList &Entry, int &Deleted, QString &Detail,
                          bool &Ready)
{
    // Without an entry destination there is nothing to clear: the result is true, and Deleted,
    // Detail and Ready keep the caller's values.
    return m_entries ? m_entries->ClearEntry(Place, Entry, Deleted, Detail, Ready) : true;
}

void TZipDest::PrepareEntry(const QString &Source, const QString &RelPath, const TEntryPlace &Place)
{
    if (m_entries)
        m_entries->PrepareEntry(Source, RelPath, Place);
}

bool TZipDest::SyncEntry(TExtensionList &Entry, const QString &Source, const TEntryPlace &Place)
{
    return m_entries ? m_entries->SyncEntry(Entry, Source, Place) : true;
}

void TZipDest::WalkEntry(TExtensionList &Entry, const QString &Source, const TEntryPlace &Place)
{
    if (perFolder() && !localDest())
        FtpDir = Place.WalkDir; // each folder's archive goes into its place below the entry's remote folder
    r.Walk(*this, Source, Place.WalkDir, Entry);
}

void TZipDest::FinishEntry(const QString &Source, const TEntryPlace &Place)
{
    if (m_entries)
        m_entries->FinishEntry(Source, Place);
}

// Opens the archive an entry writes to. The run's single archive is opened by the first entry and
// found open by the later ones, which only reset the per-entry state. An archive per entry is made
// anew each time. Dest receives the name to show: the full path for a local archive, the remote
// folder and the name otherwise.
bool TZipDest::beginArchive(const QString &SourcePath, const QString &Drive, const QString &RelPath, QString &Dest)
{
    m_abortWalk = false;
    m_entryAdded = 0;
    if (m_scope == TZipScope::Entry || !m_archive) {
        QString name, base;
        if (m_scope == TZipScope::Entry) {
            // the archive is named after the entry's root folder, a drive root after its drive folder
            QString stem = EntryTargetSubPath(TDestLayout::RootFolder, S.DriveId, Drive, RelPath);
            if (stem.isEmpty())
                stem = DriveFolderFor(S.DriveId, Drive);
            const QString pattern = S.ZipName;
            // Only the part of the pattern from its first dash on is kept, and the entry's folder
            // name goes before it. With the folder "Docs", the pattern "Zip-full.zip" gives
            // "Docs-full.zip"; a pattern without a dash gives "Docs.zip".
            const int dash = pattern.indexOf(QLatin1Char('-'));
            const QString suffix = dash >= 0 ? ExpandNamePlaceholders(pattern.mid(dash), r.FirstVolume(), S.BackupCount)
                                             : QString();
            name = stem + suffix;
            if (!name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
                name += QStringLiteral(".zip");
            base = SourcePath;
        } else {
            name = ZipName;
            // The run's archive may hold several entries, so names are cut only at the drive:
            // "C:\Data\a.txt" is stored as "Data\a.txt", which keeps entries of one drive apart.
            base = Drive;
        }
        QString temp;
        if (localDest()) {
            // m_final is a full path for a local archive but a bare name for a remote one;
            // putInPlace and RotateZipVersions may be given it only in the local case. The
            // temporary file lies beside the final one, so that putting it in place is a rename on
            // the same volume.
            m_final = AddPathDelimiter(r.BaseDir) + name;
            temp = InsertNameSuffix(m_final, QStringLiteral(".tmp"));
            r.Ops().CreateBackupDir(r.BaseDir, false);
            RecoverArchive(m_final); // a run killed while it replaced the archive
        } else {
            m_final = name;
            temp = ftpTempName();
        }
        m_sources.Clear();
        try {
            createArchive(temp, base);
        } catch (const EZipError &e) {
            m_archive.reset();
            r.Log.WriteErrorToLog(llShort, kB, FormatCopyError(e.ZipError, temp), e.SysErrorMsg);
            CreationFailed = true;
            return false;
        }
        r.Display.SetDestination((localDest() ? m_final : r.BaseDir + QLatin1Char('/') + m_final) + r.CycleText);
    }
    Dest = localDest() ? m_final : r.BaseDir + QLatin1Char('/') + m_final;
    return true;
}

// Writes the directory, verifies a local archive when asked, and releases the writer in every
// case. An EZipError is logged here and comes back as its code, 0 meaning success. The window's
// commands are handled in between, so the callers must look at BuStatus again before they use the
// result.
quint32 TZipDest::closeArchive(const QString &VerifyName, int &NumSeg)
{
    quint32 code = 0;
    try {
        m_archive->WriteDirectory();
        if (localDest() && S.Verify && r.BuStatus == TBuStatus::OK) {
            r.Display.UpdatePrompt(QString(), QString(), 0);
            r.Display.SetAction(TFileAction::ZipVerify);
            r.Display.ProcessMessages();
            m_archive->Verify();
            r.Log.WriteToLog(llLong, kSix + SafeFormat(rsZipVerified(), VerifyName));
        }
    } catch (const EZipError &e) {
        code = e.ZipError;
        r.Log.WriteErrorToLog(llShort, kB, e.Message(), e.SysErrorMsg);
    }
    // The segment count has to be read before the writer is released in the next step.
    NumSeg = m_archive->NumberOfSegments();
    m_archive.reset();
    return code;
}

int TZipDest::putInPlace(const QString &Temp, const QString &Final)
{
    // No step callback is passed, so a result other than 0 is a Windows error and the previous
    // archive is back under its name. The failure is logged here; the callers only count it and
    // give up the sources.
    const int e = ReplaceArchive(Temp, Final, r.Ops().MaxWaitTime);
    if (e != 0) {
        // The previous archive stays; the new one goes.
        r.Log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorRenaming(), rsFile(), Temp, Final), quint32(e));
        DeleteArchiveWithSegments(Temp);
    }
    return e;
}

// m_entryAdded starts at 0 in beginArchive and grows by one for each file that went in, so the
// run's archive can report per entry although it stays open across entries.
int TZipDest::EntryCopied(int Copied) const
{
    // The run's one archive counts what the entry added to it; a run that stops drops it.
    if (m_scope == TZipScope::Run)
        return r.BuStatus == TBuStatus::OK ? m_entryAdded : 0;
    return Copied;
}

void TZipDest::EntryWalked()
{
    if (!m_archive)
        return;
    if (m_scope == TZipScope::Run) {
        // The last results of the entry come in while its names are still the walk's (after a
        // stop the archive goes anyway, and the results of the dropped files with it).
        if (r.BuStatus == TBuStatus::OK)
            m_archive->FlushQueue();
        return;
    }
    if (m_scope != TZipScope::Entry)
        return;
    // A run that is stopping gives up the entry's archive before any closing work. The files
    // collected for it must not reach commitSources, which could delete sources that are stored
    // nowhere.
    if (r.BuStatus != TBuStatus::OK) {
        discard();
        dropSources();
        return;
    }
    const QString name = m_final;
    quint32 code = 0;
    int numSeg = 1;
    // After an error in the writer the archive is not closed as a valid one. The queue is still
    // flushed so that outstanding results arrive while the writer exists; ceOpZip then leads to
    // the branch below that deletes the file and logs the failure.
    if (m_failed || m_archive->ErrorFlag()) {
        code = ceOpZip;
        m_archive->FlushQueue();
        m_archive.reset();
    } else {
        code = closeArchive(name, numSeg);
    }
    // A stop may have come in while the archive was being closed or verified. This test stands
    // before the upload and the replacement, so a canceled run leaves the previous archive alone.
    if (r.BuStatus != TBuStatus::OK) {
        DeleteArchiveWithSegments(m_temp);
        dropSources();
        return;
    }
    if (code == 0 && !localDest()) {
        int parts = 0;
        qint64 size = 0;
        // With no upload function set, the upload counts as a write error, and the temporary
        // archive is deleted like after a real one.
        const int up = UploadZipToFtp ? UploadZipToFtp(m_temp, FtpDir, name, parts, size, true)
                                      : int(ceSevError | ceFtpWrite);
        if (up == 0) {
            r.Log.WriteToLog(llLong, QStringLiteral("   => ") + SafeFormat(rsZipCopiedToFtp(), name)
                                           + (S.Verify ? rsAndVerified() : QString()) + ZipSizeText(parts, size));
            commitSources();
        } else {
            r.Mail(QStringLiteral("  *** ") + FormatCopyError(quint32(up), name));
            r.Log.WriteToLog(QStringLiteral("  *** ") + rsErrorWritingFtp() + name + ZipSizeText(parts, size));
            ++r.ErrorCount;
            DeleteArchiveWithSegments(m_temp);
            dropSources();
        }
        return;
    }
    if (code != 0) {
        DeleteArchiveWithSegments(m_temp);
        r.Log.WriteErrorToLog(llShort, kB, SafeFormat(rsZipNotCreated(), name), FormatCopyError(code, name));
        ++r.ErrorCount;
        dropSources();
        return;
    }
    const int e = putInPlace(m_temp, name);
    if (e != 0) {
        ++r.ErrorCount;
        dropSources();
        return;
    }
    commitSources();
}

// Ends the run's one archive; for the other scopes only the check for a failed creation applies.
// The order matters: write and verify, drop an empty archive, then upload it, or rotate the older
// versions and put the new one in place. Every way out before commitSources leaves the sources as
// they were.
void TZipDest::finishArchive()
{
    if (CreationFailed && r.BuStatus == TBuStatus::OK) {
        // The entry loop ended early: a run without its archives is no success (any mode).
        r.FailureText = rsErrorWritingZip();
        return;
    }
    if (m_scope != TZipScope::Run)
        return;
    // The temporary archive by its full name, as it lies on the disk.
    const QString tempShown = m_temp;
    if (r.BuStatus != TBuStatus::OK) {
        if (m_archive) {
            discard();
            r.Log.WriteErrorToLog(llShort, kB, SafeFormat(rsZipNotCreated(), tempShown));
        }
        dropSources();
        return;
    }
    if (!m_archive)
        return; // no entry was available
    QString failure;
    bool empty = false;
    if (m_failed || m_archive->ErrorFlag()) {
        failure = rsErrorWritingZip();
    } else {
        try {
            // The document has to go in before WriteDirectory, which lists what the archive
            // contains.
            r.AddShadowDocument(*m_archive);
            m_archive->WriteDirectory();
            if (localDest() && S.Verify) {
                r.Display.UpdatePrompt(QString(), QString(), 0);
                r.Display.SetAction(TFileAction::ZipVerify);
                r.Display.ProcessMessages();
                m_archive->Verify();
                r.Log.WriteToLog(llLong, kSix + SafeFormat(rsZipVerified(), m_temp));
            }
            empty = m_archive->IsEmpty();
        } catch (const EZipError &e) {
            const QString text = e.Message() + QStringLiteral(" (") + tempShown + QLatin1Char(')');
            r.Mail(QStringLiteral("  *** ") + text);
            r.Log.WriteErrorToLog(llShort, kB, text, e.SysErrorMsg);
            // The user is told whether the archive could not be written or was written and then
            // failed its check.
            failure = CopyErrorNumber(e.ZipError) == ceVerify ? rsErrorVerifyingZip() : rsErrorWritingZip();
        }
    }
    if (failure.isEmpty() && r.BuStatus != TBuStatus::OK)
        failure = rsErrorWritingZip(); // stopped while the last entries were written
    // RunStatus is set in the good case too, to an empty text. The writer is released before the
    // file is deleted, uploaded or renamed below.
    r.RunStatus = failure;
    m_archive.reset();
    if (!failure.isEmpty()) {
        const int e = DeleteArchiveWithSegments(m_temp);
        r.Log.WriteErrorToLog(llShort, kB, SafeFormat(rsZipNotCreated(), tempShown), quint32(e));
        r.FailureText = failure;
        dropSources();
        return;
    }
    // IsEmpty was read while the writer still existed. An empty archive is dropped without an
    // error, and a previous archive under the final name stays.
    if (S.DelEmptyDirs && empty) {
        DeleteArchiveWithSegments(m_temp);
        dropSources();
        return;
    }
    if (!localDest()) {
        int parts = 0;
        qint64 size = 0;
        // After a failed upload the temporary archive must still exist, because keepFailedUpload
        // may offer it to the user; that method decides what becomes of it.
        const int up = UploadZipToFtp ? UploadZipToFtp(m_temp, FtpDir, ZipName, parts, size, false)
                                      : int(ceSevError | ceFtpWrite);
        if (up == 0) {
            DeleteArchiveWithSegments(m_temp);
            r.Log.WriteToLog(llLong, QStringLiteral("   => ") + SafeFormat(rsZipCopiedToFtp(), ZipName)
                                           + (S.Verify ? rsAndVerified() : QString()) + ZipSizeText(parts, size));
            commitSources();
        } else {
            r.FailureText = rsErrorWritingFtp() + ZipName;
            r.Mail(QStringLiteral("  *** ") + FormatCopyError(quint32(up), ZipName));
            r.Log.WriteToLog(QStringLiteral("  *** ") + rsErrorWritingFtp() + ZipName + ZipSizeText(parts, size));
            dropSources();
            keepFailedUpload(parts);
        }
        return;
    }
    // The rotation moves the previous archive to version 1, so the final name has to be free
    // afterwards. If it is not, the rotation failed, and replacing the file now would destroy the
    // only copy of the previous backup.
    if (S.KeepBak) {
        RotateZipVersions(m_final);
        if (FileExists(m_final, false)) {
            // The previous archive could not be moved aside: it stays, the new one goes.
            r.Log.WriteErrorToLog(llShort, kB, SafeFormat(rsZipNotCreated(), m_final));
            ++r.ErrorCount;
            DeleteArchiveWithSegments(m_temp);
            dropSources();
            return;
        }
    }
    if (putInPlace(m_temp, m_final) != 0) {
        ++r.ErrorCount;
        dropSources();
        return;
    }
    commitSources();
}

void TZipDest::keepFailedUpload(int NumSeg)
{
    // Only a run that may ask offers to keep the archive that did not reach the server.
    QString folder;
    const QString work = ForceDirectoryOrDefault(r.Program.Settings.Directories.TempDir, r.Program.ProgTempDir);
    bool keep = false;
    if (r.MayAsk()) {
        r.Display.SetLockStatus(1);
        // Three conditions in a row: the user agrees, picks a folder, and the folder is not empty.
        // A refusal at any of them deletes the temporary archive.
        keep = r.Host.Confirm(rsSaveTempZip()) && r.Host.SelectFolder(rsCopyTempZipTo(), work, folder)
               && !folder.isEmpty();
        r.Display.SetLockStatus(0);
    }
    if (!keep) {
        DeleteArchiveWithSegments(m_temp);
        return;
    }
    const QString target = AddPath(folder, ZipName);
    // The chosen place is where the archive already lies. Deleting the target first, as the other
    // branches do, would destroy the very file to be kept.
    if (SamePath(target, m_temp)) {
        keep = true;
    } else if (SamePath(folder, work)) {
        // In the temporary folder itself a rename is enough. An older archive at the target is
        // removed first together with its segments, so that none of them is taken for a part of
        // the new one.
        int e = DeleteArchiveWithSegments(target);
        if (e == 0)
            e = RenameZipSegments(m_temp, target, r.Ops().MaxWaitTime);
        if (e != 0) {
            r.Log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorRenaming(), rsFile(), m_temp, target), quint32(e));
            keep = false;
        }
    } else {
        // Segments first, then the main file, each under the archive's own name.
        int last = 0;
        try {
            last = GetLastSegmentNumber(m_temp);
        } catch (const EZipError &) {
            last = 0;
        }
        int e = DeleteArchiveWithSegments(target);
        QString failed = target;
        // The last round stands for the main file: with last = 2 the rounds 0 and 1 copy the
        // segments and round 2 the archive itself. An unsplit archive has last = 0 and needs one
        // round. The first error ends the loop, and failed keeps the name it happened at.
        for (int i = 0; i <= last && e == 0; ++i) {
            const QString from = i == last ? m_temp : GetSegmentName(m_temp, i);
            const QString to = i == last ? target : GetSegmentName(target, i);
            try {
                CopyFileWithAttributes(from, to, -1, qMax(65536, S.TaskBufferSize));
            } catch (const ECopyError &ce) {
                e = int(ce.ErrorCode);
                failed = to;
            }
        }
        if (e != 0) {
            r.Log.WriteErrorToLog(llShort, kB, FormatCopyError(ceSevError | ceCreate, failed), quint32(e));
            DeleteArchiveWithSegments(target); // no half copy stays
            keep = false;
        } else {
            DeleteArchiveWithSegments(m_temp);
        }
    }
    if (keep) {
        QString line = QStringLiteral("      => ") + SafeFormat(rsTempZipSaved(), target);
        if (NumSeg > 1)
            line += QStringLiteral(" (") + QString::number(NumSeg) + QStringLiteral(" S)");
        r.Log.WriteToLog(llVerbose, line);
    }
}

// ---- the walk ----------------------------------------------------------------------------------

void TZipDest::WriteLinkInfo(const TWalkFolder &F, const QString &Target, int Kind)
{
    (void)F, (void)Target, (void)Kind;
}

TWalkDest::TEnter TZipDest::EnterFolder(TWalkFolder &F)
{
    // With an archive per folder none is open yet at this point; FilesStart makes it. Otherwise
    // the folder gets an entry of its own before its files are queued.
    if (perFolder())
        return m_folders ? m_folders->EnterFolder(F) : TEnter::Files;
    return addFolder(F.CurSrc, F.SubPath.isEmpty()) ? TEnter::Files : TEnter::NoFiles;
}

bool TZipDest::addFolder(const QString &CurSrc, bool Root)
{
    if (!m_archive)
        return false;
    // The entry's root folder gets no entry of its own when empty folders are dropped, so that an
    // archive without any content can still count as empty in finishArchive.
    if (Root && S.DelEmptyDirs)
        return true;
    // In queue order: the files queued before it go on compressing meanwhile. A failure known
    // at once skips the folder's files; one found when its turn comes is logged and counted.
    auto failed = std::make_shared<bool>(false);
    // The flag is shared with the callback because that may run after this method has returned; a
    // plain local variable would be gone by then. The return value reflects only a failure that is
    // already known.
    m_archive->QueueDir(CurSrc, [this, failed](const QString &, int, const EZipError *e) {
        if (!e)
            return;
        r.Log.WriteErrorToLog(llShort, kB, rsErrorWritingZip(), e->SysErrorMsg);
        ++r.ErrorCount;
        *failed = true;
    });
    return !*failed && !m_abortWalk;
}

bool TZipDest::FilesStart(TWalkFolder &F, bool FilesOk)
{
    const QString &CurSrc = F.CurSrc, &CurDst = F.CurDst, &SubPath = F.SubPath;
    // New counters are made for each folder and the old ones are not set to zero: callbacks of
    // files queued earlier may still be waiting and must go on counting into their own folder's.
    m_folderAdded = std::make_shared<int>(0);
    m_folderPending = std::make_shared<bool>(false);
    m_folderQueued = 0;
    if (!perFolder() || !FilesOk)
        return FilesOk;
    m_abortWalk = false;
    // The folder must exist before the archive, whose temporary file is created inside it.
    if (localDest() && !r.Ops().CreateDirWithLog(CurDst, kB, true)) {
        ++r.ErrorCount;
        return false;
    }
    m_shown = (SubPath.isEmpty() ? QString() : SubPath + QLatin1Char('\\')) + ZipName;
    r.Log.WriteToLog(llLong, QStringLiteral("   => ") + rsWriteToZip() + m_shown);
    m_final = localDest() ? AddPath(CurDst, ZipName) : ZipName;
    const QString temp = localDest() ? InsertNameSuffix(m_final, QStringLiteral(".tmp")) : ftpTempName();
    if (localDest())
        RecoverArchive(m_final); // a run killed while it replaced the archive
    m_sources.Clear();
    try {
        createArchive(temp, CurSrc);
    } catch (const EZipError &e) {
        m_archive.reset();
        r.Log.WriteErrorToLog(llShort, kB, e.Message(), e.SysErrorMsg);
        ++r.ErrorCount;
        return false;
    }
    return true;
}

int TZipDest::ProcessFile(TWalkFolder &F, const TFileInfo &Info, const TFileTimestamps &Times,
                          const TStoredNames &Names, bool &ArchivePending)
{
    (void)Names, (void)ArchivePending;
    const QString &CurSrc = F.CurSrc, &CurDst = F.CurDst;
    // A file whose type is on the NoCompressTypes list is stored as it is, whatever the letter
    // case of its extension.
    const bool Compress = S.Compress && !S.NoCompressTypes.contains(FileTypeOf(Info.Name), Qt::CaseInsensitive);
    // Counted when queued, not when stored: these totals drive the progress, while FilesCopied and
    // BytesCopied grow only in commitSources.
    ++r.FilesProcessed;
    r.BytesProcessed += Info.Size;
    TCopyProps p;
    p.SName = CurSrc + Info.Name;
    // The data is read from RName, which may point into a shadow copy, while the entry is named
    // after SName. DName serves the log and the error report and does not change the name in the
    // archive.
    p.RName = r.ShadowReadName(p.SName);
    p.DName = ChangeCase(Info.Name, S.FnMode);
    if (S.ReplMode == TCharRepl::Simple)
        p.DName = ReplaceInvalidChars(p.DName, QChar(S.ReplChar));
    p.DDir = CurDst;
    p.Rel = F.RelOf(Info.Name);
    p.SInfo = Info;
    p.Timestamps = Times;
    p.Compress = Compress;
    // Minus 1 means that no ratio is known yet; the callback fills it in, and commitSources leaves
    // a negative one out of the log line.
    p.CRatio = -1;
    p.TName = m_temp;
    r.Display.UpdatePrompt(QString(), p.Rel, Info.Size);
    r.Log.WriteToLog(llVerbose, kSix + rsAddToZip() + p.DName);
    if (!m_archive)
        return 0;
    // Queued files are counted apart from those that went in: folderEnd has to tell a folder
    // without files from one whose files all failed.
    ++m_folderQueued;
    const QString root = r.EntryRoot();
    auto added = m_folderAdded;
    auto pending = m_folderPending;
    r.ProgressCame();
    // The callback gets copies of the file's data, its folder's counters and the entry root,
    // because the walk may have moved on when the result arrives.
    m_archive->QueueFile(p.RName, entryName(p.SName), Compress,
                         [this, p, added, pending, root](const QString &, int ratio, const EZipError *e) mutable {
                             int result = 2;
                             if (!e) {
                                 if (added)
                                     ++*added;
                                 p.CRatio = ratio;
                             } else {
                                 const quint32 code = e->ZipError;
                                 p.ErrMsg = e->SysErrorMsg;
                                 // Results are recoded for onFileResult: 2 for a stored file, 3
                                 // for a full volume, otherwise the zip error code itself.
                                 result = CopyErrorNumber(code) == ceDiskFull ? 3 : int(code);
                                 r.Log.WriteErrorToLog(llVerbose, kB, FormatCopyError(code, MakeRelativePath(root, p.SName)),
                                                         e->SysErrorMsg);
                                 if (pending && (p.SInfo.Attr & faArchive))
                                     *pending = true;
                             }
                             if (onFileResult(result, p) == 1)
                                 m_abortWalk = true;
                         });
    r.ShowTotalProgress();
    // m_abortWalk may have been set by the result of a file queued earlier, so the walk can end at
    // a file that is itself in order.
    return m_abortWalk || r.Display.Stopped() ? 1 : 0;
}

int TZipDest::onFileResult(int Code, TCopyProps &Props)
{
    if (Code == 3) {
        // The files queued behind the one that met the full volume fail alike: the run stops
        // once, and says so once.
        if (r.BuStatus == TBuStatus::Full)
            return 1;
        if (r.MayAsk())
            r.Host.ErrorBox(rsZipVolumeFull(), 0);
        r.Log.WriteToLog(QStringLiteral("  *** ") + rsCanceledFull());
        // The stop ends the walk, and the status Full sends the code that ends the archive into
        // the branches that discard it instead of putting it in place.
        m_failed = true;
        r.Display.SetStopped(true);
        r.BuStatus = TBuStatus::Full;
        return 1;
    }
    if (Code == 2) {
        // Counted, listed and cleared or deleted at the source once the archive is in place.
        m_sources.Add(Props.SName, r.EntryRoot(), Props.SInfo, Props.CRatio, Props.Compress);
        ++m_entryAdded;
        // The files waiting in m_sources are not in FilesCopied yet, so their number is passed
        // along for the status line.
        r.Display.WriteStatus(1, r.StatusLine(int(m_sources.Count())));
        return 0;
    }
    bool unused = false;
    int answer = r.Copies().Report(Code, Props, unused, QString(), QString());
    // The low byte of the code holds the error number; the bits above it have to be masked off
    // before the comparison.
    const quint32 number = quint32(Code) & 0xFF;
    if (number == ceUserBreak || number == ceFtpClosed || r.Display.Stopped()) {
        // Stopping the run makes folderEnd or LeaveFolder discard this folder's archive. With the
        // other scopes the answer of Report decides whether the walk goes on.
        if (perFolder()) {
            // The folder's archive goes when the walk leaves the folder.
            r.Display.SetStopped(true);
            answer = 1;
        }
    } else if (number == ceDiskFull) {
        m_failed = true;
        r.Display.SetStopped(true);
        if (r.BuStatus == TBuStatus::OK)
            r.BuStatus = TBuStatus::Full;
        answer = 1;
    }
    return answer;
}

bool TZipDest::FilesEnd(TWalkFolder &F, bool &ArchivePending)
{
    if (folderEnd(F.CurSrc, F.SubPath))
        ArchivePending = true;
    return true;
}

void TZipDest::FinishFolder(TWalkFolder &F, const TFileTimestamps &DirTimes, quint32 DirAttr)
{
    if (perFolder() && m_folders)
        m_folders->FinishFolder(F, DirTimes, DirAttr);
}

bool TZipDest::folderEnd(const QString &CurSrc, const QString &SubPath)
{
    const bool pending = m_folderPending && *m_folderPending;
    if (!perFolder()) {
        if (S.DelEmptyDirs && m_archive && m_folderAdded && r.BuStatus == TBuStatus::OK) {
            // The count in m_folderAdded is final only once the queue is empty; before that, a
            // file still waiting would make the folder look empty.
            m_archive->FlushQueue();
            // Only the folder's own entry goes: it is the last one exactly when nothing of its
            // tree went in.
            const TZipDirectory &list = m_archive->Directory();
            // The last entry must be a folder and bear this folder's name. A subfolder or file
            // stored after it, or a folder entry that never went in, makes the test fail and the
            // archive stays as it is.
            if (*m_folderAdded == 0 && list.Count() > 0 && list.Header(list.Count() - 1).IsDir()
                && list.Name(list.Count() - 1).compare(entryName(CurSrc), Qt::CaseInsensitive) == 0) {
                QString name;
                try {
                    name = m_archive->RemLastDir();
                } catch (const EZipError &) {
                }
                if (!name.isEmpty())
                    r.Log.WriteToLog(llVerbose, kSix + SafeFormat(rsEmptyDirDeleted(), name));
            }
        }
        return pending;
    }
    if (!m_archive)
        return pending;
    m_archive->FlushQueue();
    // Tested after the flush, because a result that has just come in may itself have stopped the
    // run.
    if (r.BuStatus != TBuStatus::OK || r.Display.Stopped()) {
        discard();
        dropSources();
        return pending;
    }
    // Only subfolders lose an archive without files; the entry's root folder still gets one, even
    // an empty one.
    if (*m_folderAdded == 0 && !SubPath.isEmpty()) {
        discard();
        dropSources();
        r.Log.WriteToLog(llLong, QStringLiteral("   => ") + rsDeleteEmptyZip() + m_shown);
        // A folder left with no file to back up keeps no archive of files it no longer has. One
        // whose files all failed to go in keeps its previous archive; so does an archive-bit run,
        // which leaves the unchanged files out.
        if (m_folderQueued == 0 && !r.UseArchive)
            removeStaleArchive(SubPath);
        return pending;
    }
    int numSeg = 1;
    const quint32 code = closeArchive(m_shown, numSeg);
    if (r.BuStatus != TBuStatus::OK) {
        DeleteArchiveWithSegments(m_temp);
        dropSources();
        return pending;
    }
    if (code != 0) {
        DeleteArchiveWithSegments(m_temp);
        r.Log.WriteErrorToLog(llShort, kB, SafeFormat(rsZipNotCreated(), m_shown), FormatCopyError(code, m_shown));
        ++r.ErrorCount;
        dropSources();
        return pending;
    }
    if (!localDest()) {
        // Each folder's archive goes into the folder's own place below the entry's remote folder.
        const QString remoteDir = SubPath.isEmpty() ? FtpDir : IncludeTrailingSlash(FtpDir) + DosPathToFtpPath(SubPath);
        r.Display.UpdatePrompt(QString(), QString(), 0);
        int parts = 0;
        qint64 size = 0;
        const int up = UploadZipToFtp ? UploadZipToFtp(m_temp, remoteDir, ZipName, parts, size, true)
                                      : int(ceSevError | ceFtpWrite);
        if (up == 0) {
            r.Log.WriteToLog(llLong, QStringLiteral("   => ") + SafeFormat(rsZipCopiedToFtp(), ZipName)
                                           + (S.Verify ? rsAndVerified() : QString()) + ZipSizeText(parts, size));
            commitSources();
            return pending;
        }
        r.Log.WriteToLog(QStringLiteral("  *** ") + rsErrorWritingFtp() + ZipName + ZipSizeText(parts, size));
        ++r.ErrorCount;
        DeleteArchiveWithSegments(m_temp);
        // The folder's files are not stored: the folder keeps its archive bit too.
        const bool had = !m_sources.IsEmpty();
        dropSources();
        return pending || had;
    }
    if (putInPlace(m_temp, m_final) != 0) {
        ++r.ErrorCount;
        dropSources();
        return pending;
    }
    commitSources();
    return pending;
}

void TZipDest::removeStaleArchive(const QString &SubPath)
{
    if (localDest()) {
        // No archive from an earlier run is the normal case and no error.
        if (!FileExists(m_final, false))
            return;
        const int e = DeleteArchiveWithSegments(m_final);
        if (e != 0) {
            r.Log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorDeletingFile(), m_final), quint32(e));
            ++r.ErrorCount;
        }
        return;
    }
    if (!DeleteZipOnFtp)
        return;
    // Called for subfolders alone, so SubPath is not empty and needs no case of its own as in
    // folderEnd.
    const QString remoteDir = IncludeTrailingSlash(FtpDir) + DosPathToFtpPath(SubPath);
    if (DeleteZipOnFtp(remoteDir, ZipName) != 0)
        ++r.ErrorCount;
}

void TZipDest::LeaveFolder(TWalkFolder &F)
{
    (void)F;
    // folderEnd releases the writer on each of its ways out, so one still open here belongs to a
    // folder that was left early, and its files are not stored.
    if (perFolder() && m_archive) {
        discard();
        dropSources();
    }
}

// ---- sources of an archive in place ------------------------------------------------------------

void TZipDest::commitSources()
{
    const TZipPendingFiles files = m_sources.Take();
    QList<std::pair<QString, QString>> emptied; // folder, root of its entry
    for (qsizetype i = 0; i < files.Count(); ++i) {
        const TZipPendingFiles::TFile a = files.At(i);
        r.BytesCopied += a.Listed.Size;
        ++r.FilesCopied;
        QString note;
        if (r.ResetArchive) {
            quint32 attr = faInvalid;
            // A result below 0 is neither an error nor a success: the note then shows no "A" and
            // nothing is logged for it.
            const int e = r.ClearSourceArchiveBit(a.Name, a.Listed, attr);
            if (e > 0) {
                r.Log.WriteErrorToLog(llShort, kB,
                                        SafeFormat(rsErrorSettingAttributes(), a.Name) + QStringLiteral(" (")
                                            + AttributeLetters(attr) + QLatin1Char(')'),
                                        quint32(e));
                ++r.ErrorCount;
            } else if (e == 0) {
                note = QStringLiteral("(A");
            }
        }
        // The ratio is held in tenths of a percent. A file with a cleared bit and ratio 253 gets
        // "(A - 25.3%)", without the bit "(25.3%)", and with the bit alone "(A)".
        if (a.Ratio >= 0 && (a.Compress || S.ZipCompress))
            note += (note.isEmpty() ? QStringLiteral("(") : QStringLiteral(" - ")) + QString::number(a.Ratio / 10.0, 'f', 1)
                    + QStringLiteral("%)");
        else if (!note.isEmpty())
            note += QLatin1Char(')');
        if (S.SourceDelete && !r.SourceUnchanged(a.Name, a.Listed)) {
            // changed since it was read: the archive may hold older data, the file stays
            r.Log.WriteErrorToLog(llShort, kB, rsCouldNotDeleteSource() + a.Name);
            ++r.ErrorCount;
        } else if (S.SourceDelete) {
            const HRESULT hr = ShellDeleteFile(0, a.Name, true, true);
            if (hr == 0) {
                note += rsSourceDeleted();
                r.Log.WriteToLog(llVerbose, kSix + SafeFormat(rsMovedToRecycleBin(), a.Name));
                // Only folders that really lost a file are collected, so a folder that was empty
                // before the run is not considered for its own sake.
                emptied.append({ExtractFilePath(a.Name), a.Root});
            } else {
                r.Log.WriteErrorToLog(llShort, kB, rsCouldNotDeleteSource() + a.Name, quint32(hr));
                ++r.ErrorCount;
            }
        }
        r.Log.WriteToLog(llLong, LogIndentText(r.Log.CurrentLogMode())
                                       + SafeFormat(rsCopied(), MakeRelativePath(a.Root, a.Name), note));
    }
    if (!files.IsEmpty())
        r.Display.WriteStatus(1, r.StatusLine());
    // The archives of the run or of an entry delete the sources only after the walk: the folders they emptied go now.
    if (perFolder() || !(S.DelSourceDelDir & 3) || emptied.isEmpty())
        return;
    QStringList folders;
    for (const auto &[folder, root] : std::as_const(emptied)) {
        QString f = RemovePathDelimiter(folder);
        const QString top = RemovePathDelimiter(root);
        // Bit 1 takes the folders between the file and the entry root, bit 2 the root itself. For
        // "C:\Data\a\b\x.txt" under "C:\Data", bit 1 lists "C:\Data\a\b" and "C:\Data\a", and bit
        // 2 adds "C:\Data". The climb ends at a folder already listed, which keeps many files of
        // one folder cheap. A drive root is not listed.
        while ((S.DelSourceDelDir & 1) && f.size() > top.size() && IsInPath(top, f)
               && !folders.contains(f, Qt::CaseInsensitive)) {
            folders << f;
            f = GetParentDir(f);
        }
        // the entry's own folder too when asked for
        if ((S.DelSourceDelDir & 2) && !IsDriveRoot(top) && !folders.contains(top, Qt::CaseInsensitive))
            folders << top;
    }
    // A folder's path is longer than its parent's, so sorting by length puts the deepest first,
    // and a parent is looked at after its subfolders have gone.
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &f : std::as_const(folders)) {
        // Emptiness is tested at the folder's turn and not in advance: removing a subfolder may
        // just have emptied it. A folder that still holds anything stays.
        if (!DirectoryExists(f, false) || !DirectoryIsEmpty(f))
            continue;
        const int e = RemoveEmptyDirectory(f);
        if (e == 0)
            r.Log.WriteToLog(llVerbose, kSix + SafeFormat(rsEmptyDirDeleted(), AddPathDelimiter(f)));
        else
            r.Log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorDeletingDir(), AddPathDelimiter(f)), quint32(e));
    }
}

// ---- older versions of the one archive ---------------------------------------------------------

void TZipDest::RotateZipVersions(const QString &ArchiveName)
{
    const TSecSettings &sec = S.BakSec;
    QString folder = ExtractFilePath(ArchiveName);
    if (sec.DirMode != TSecDirMode::None) {
        folder = AddPath(folder, sec.DirPrefix + sec.DirSuffix);
        // Giving up here leaves the archive under its name; finishArchive sees that and drops the
        // new one.
        if (!r.Ops().CreateDirWithLog(folder, kB, true))
            return;
    }
    const QString base = AddPath(folder, ExtractFileName(ArchiveName));
    // With the archive "Docs.zip" and the suffix "v#", version 3 is "Docs.v03.zip".
    auto version = [&](int k) { return ZipVersionName(base, sec.FileSuffix, k); };
    int renameErrors = 0, attrWarnings = 0;
    // The main file first, then its segments: the old name then never holds a main file whose
    // segments have gone (a run broken off between the two leaves at most loose segments there).
    auto moveArchive = [&](const QString &from, const QString &to) {
        // The segment count has to be read before the rename, because the main file it is taken
        // from is then gone from the old name.
        const int n = ArchiveSegmentCount(from);
        if (r.Ops().FileRename(from, to, renameErrors, attrWarnings) > 0)
            return false;
        for (int i = 0; i < n; ++i) {
            const QString seg = GetSegmentName(from, i);
            if (!FileExists(seg, false))
                continue;
            const QString target = GetSegmentName(to, i);
            const int e = RenameFile(seg, target);
            if (e != 0) {
                r.Log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorRenaming(), rsFile(), seg, target), quint32(e));
                ++renameErrors;
                return false;
            }
        }
        return true;
    };
    auto deleteArchive = [&](const QString &name) {
        const int e = DeleteArchiveWithSegments(name);
        if (e == 0)
            return true;
        r.Log.WriteErrorToLog(llLong, kB, SafeFormat(rsErrorDeletingFile(), name), quint32(e));
        return false;
    };
    // At least one older version is kept, even with a MaxHist of 0.
    const int maxHist = qMax(1, sec.MaxHist);
    const TDateTime limit = Today() - 7.0 * sec.AgeInWeeks;
    // Runs from the oldest version down, so that each moves into a place already cleared. With
    // MaxHist 3, version 3 is deleted, 2 becomes 3 and 1 becomes 2; the archive itself takes
    // version 1 after the loop.
    for (int k = maxHist; k >= 2; --k) {
        const QString older = version(k - 1), newer = version(k);
        if (!FileExists(older, false))
            continue;
        // An old version would get number k in this rotation, so it may go only if k exceeds
        // MinHist. With MinHist 2, an outdated version 2 is deleted at k = 3, but version 1 moves
        // on to 2 however old it is. An AgeInWeeks of 0 switches the age limit off.
        if (sec.AgeInWeeks > 0 && GetFileAge(older, false) <= limit && k > sec.MinHist) {
            deleteArchive(older);
            continue;
        }
        if (!deleteArchive(newer))
            continue; // the older version stays where it is
        moveArchive(older, newer);
    }
    // Removes versions beyond the limit, such as those left after MaxHist was lowered. All numbers
    // up to 99 are tried, so a gap in the sequence does not hide later ones.
    for (int k = maxHist + 1; k <= 99; ++k)
        if (FileExists(version(k), false))
            deleteArchive(version(k));
    const QString target = version(1);
    // The archive moves only when the place of version 1 could be cleared; otherwise it keeps its
    // name, which finishArchive takes as a failed rotation.
    if (FileExists(ArchiveName, false) && deleteArchive(target))
        moveArchive(ArchiveName, target);
    r.ErrorCount += renameErrors;
    r.WarningCount += attrWarnings;
}
