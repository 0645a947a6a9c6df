// The local destination of a backup run (see LocalDest.h): the run in the folder, each entry's
// folder, the walk's folders and the link records. The decision and copy of each file are in
// LocalCopy.cpp.
#include "LocalDest.h"

#include "CopyPipeline.h"
#include "DestRun.h"
#include "EngineConsts.h"
#include "LocalSync.h"
#include "SecurityCopies.h"
#include "StoredNames.h"
#include "TimestampFile.h"

#include "foundation/Destinations.h"
#include "foundation/DriveUtils.h"
#include "foundation/ExtFileStream.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/NetShareUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/ProgramContext.h"
#include "foundation/WinApiUtils.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinPath.h"
#include "platform/WinSystem.h"
#include "tasks/ExtensionList.h"
#include "transfer/FileErrors.h"

using namespace EngineConsts;

namespace {

// Separate files all in the destination folder itself (no folder per entry below it).
bool filesInOneFolder(TStorageMode Mode) { return Mode.IsOneFolder() && !Mode.IsZip(); }

const QString kB = QStringLiteral("B");
const QString kSix = QStringLiteral("      ");

// Every lookup, insert and removal on the folder's Listing and DestDirs in DropChangedKinds goes
// through this one form. A raw name used on one side only would miss its match.
QString key(const QString &name) { return NameKey(name); }

} // namespace

// Splits the source path and asks EntryTargetFolder, the call BeginEntry also makes, so the write
// test hits the place the entry will use and not just the root of the destination.
QString DestinationTestFolder(TStorageMode Mode, const QString &DriveId, const QString &Dest, const QString &SourcePath)
{
    QString drive, rel;
    SplitSourceFolder(SourcePath, drive, rel);
    // the drive layouts test the drive folder alone, the others the entry's own folder
    return EntryTargetFolder(Mode.Layout, DriveId, Dest, drive, Mode.HasDriveFolders() ? QString() : rel);
}

// r and S are references into the run, so the run must outlive this object.
TLocalDest::TLocalDest(TDestRun &Run, bool SecurityFolders)
    : r(Run), S(Run.Settings), m_securityFolders(SecurityFolders), m_attr(faDirectory)
{
}

// ---- the run in the folder -------------------------------------------------------------------------

QString TLocalDest::TaskDestination() const
{
    return S.Destination;
}

// False for a name with an unpaired surrogate, which cannot be turned into valid UTF-8 or a
// regular path. An empty name counts as usable here.
bool TLocalDest::NameUsable() const
{
    return S.Destination.isValidUtf16();
}

// Reads from r.BaseDir as it stands at the call: the task's folder after PrepareRun, the cycle's
// folder once EnterCycleFolder has moved it. The order of these calls decides whose time stamp
// comes back.
TDateTime TLocalDest::ReadTimestamp()
{
    return ReadTimestampFile(r.BaseDir);
}

// Works out the folder in steps: the base destination with BuDir, then the search by volume label,
// then a check that depends on the kind of drive. Only a folder that passed is created, and only a
// created one gets its file system and space reported. MediaAsk allows questions about a missing
// medium; FinalTimeout 0 allows the question for a network password.
bool TLocalDest::PrepareRun(bool MediaAsk, int FinalTimeout)
{
    r.Display.SetLockStatus(1);
    QString dest = r.BaseDest;
    const QString &buDir = r.Options.BuDir;
    // An absolute BuDir replaces the base destination, a relative one goes below it: with
    // D:\Backup, the value Mon gives D:\Backup\Mon, while E:\Other gives E:\Other.
    if (!buDir.isEmpty())
        dest = IsAbsolutePath(buDir) ? buDir : AddPath(dest, buDir);
    // The run must have at least one source here. The write test uses the first one only; the
    // folders of later entries are not tested in advance.
    const QString firstSource = r.Sources[0].SPath;
    auto checkDestination = [&](const QString &d) {
        return TestWriteAccess(DestinationTestFolder(S.DestMode, S.DriveId, d, firstSource));
    };
    // A readable volume label serves as the sign that the medium is there; the label itself is not
    // used. Without MediaAsk there is a single try, otherwise the question repeats until the label
    // can be read or the user gives up.
    auto waitForMedium = [&](const QString &drive) {
        QString label;
        if (GetVolumeLabel(drive, label))
            return true;
        if (!MediaAsk)
            return false;
        while (r.Host.AskRetry(SafeFormat(rsDriveNotReadyInsert(), drive)))
            if (GetVolumeLabel(drive, label))
                return true;
        return false;
    };

    QString failure;
    bool ok = true;
    QString label;
    const int vl = FindVolumeByLabel(dest, label, MediaAsk);
    // A destination found by its label needs just the write test; the drive kind and the wait for
    // a medium are passed over.
    if (vl == vlFound) {
        ok = checkDestination(dest);
        if (!ok)
            failure = SafeFormat(rsCouldNotWrite(), dest);
    } else if (vl == vlNotFound) {
        // No failure text is set in this case, so nothing is logged below and the caller learns of
        // it from the return value alone.
        ok = false;
    } else {
        const QString drive = ExtractFileDrive(dest);
        switch (GetPathDriveKind(dest)) {
        case 0:
            // There is no write test for this kind: once the medium answers, the creation of the
            // folder further down decides.
            ok = waitForMedium(drive);
            if (!ok)
                failure = SafeFormat(rsDriveNotReady(), drive);
            break;
        case 4: {
            // The password is asked for only when an account is named, none is stored and
            // FinalTimeout is 0. It stays in the local pwd and is not written back to the
            // settings.
            TUserAccount account;
            QString pwd = S.UserPwd;
            if (!S.UserAccount.isEmpty() && pwd.isEmpty() && FinalTimeout == 0
                && !r.Host.AskNetworkPassword(SafeFormat(rsNetPassword(), dest, S.UserAccount), pwd)) {
                ok = false;
                // 1223 is the Windows error for an operation cancelled by the user, so a declined
                // question reads in the log like any other failed connection.
                failure = rsNetConnectError() + SystemErrorText(1223);
                break;
            }
            MakeUserAccount(S.UserAccount, pwd, account);
            // Without an account no connection is attempted and e stays 0; the write test below
            // then tells whether the share can be reached as things are.
            const int e = S.UserAccount.isEmpty() ? 0 : ConnectNetworkShare(r.NetShares, dest, r.Program.CurrentUserName, account, FinalTimeout == 0, true);
            if (e != 0) {
                ok = false;
                failure = rsNetConnectError() + SystemErrorText(quint32(e));
            } else {
                ok = checkDestination(dest);
                if (!ok)
                    failure = SafeFormat(rsCouldNotWrite(), dest);
            }
            break;
        }
        case 2: {
            const QString cur = win::currentDirectory();
            // Makes the path absolute, since later steps compare and shorten it. With C:\Work as
            // current directory, \Backup becomes C:\Backup and Backup becomes C:\Work\Backup.
            dest = dest.startsWith(QLatin1Char('\\')) ? ExtractFileDrive(cur) + dest : AddPath(cur, dest);
            ok = checkDestination(dest);
            if (!ok)
                failure = SafeFormat(rsCouldNotWrite(), dest);
            break;
        }
        case 3:
            // The write test runs only when the medium is ready; its result replaces ok through
            // the assignment inside the condition.
            ok = waitForMedium(drive);
            if (!ok)
                failure = SafeFormat(rsDriveNotReady(), drive);
            else if (!(ok = checkDestination(dest)))
                failure = SafeFormat(rsCouldNotWrite(), dest);
            break;
        default:
            ok = checkDestination(dest);
            if (!ok)
                failure = SafeFormat(rsCouldNotWrite(), dest);
            break;
        }
    }
    // The order of the operands matters: after a failed check no folder is made, and the failure
    // text set above is kept.
    if (ok && !r.Ops().CreateDirWithLog(dest, kB, false)) {
        ok = false;
        failure = SafeFormat(rsCouldNotWrite(), dest);
    }
    if (!failure.isEmpty())
        r.Log.WriteToLog(QStringLiteral("  *** ") + failure);
    // Both are set even when the preparation failed. They start out equal; EnterCycleFolder moves
    // BaseDir alone, and FinishRun compares the two to tell the task's own folder from one below
    // it.
    r.BaseDir = dest;
    r.TaskDestDir = dest;
    if (!ok)
        return false;

    // The run and its file operations each hold the target type, so both are set together. The
    // folder must exist by now, as its file system and space are queried by path.
    r.TargetType = TFileSystem(GetFileSystemKind(dest));
    r.Ops().TargetType = r.TargetType;
    // A volume without a name leaves out the separator too, so the line then starts with the free
    // space.
    QString volume = GetVolumeName(GetPathRoot(dest));
    if (!volume.isEmpty())
        volume += QStringLiteral(" - ");
    volume += SizeText(GetFreeSpace(dest)) + rsFreeOf() + SizeText(GetTotalSpace(dest));
    const QString line = QStringLiteral("  ") + rsDestVolume() + volume;
    r.Log.WriteToLog(line);
    r.Mail(line);
    r.Log.WriteToLog(llLong, QStringLiteral("  ") + rsFileSystem() + FileSystemKindName(r.TargetType));
    r.Log.WriteToLog(llLong, QStringLiteral("  ") + UserNameText());
    return true;
}

// Appends to the current BaseDir, so a second call in the same run would nest the folders. BaseDir
// has moved even when the creation fails and false is returned.
bool TLocalDest::EnterCycleFolder(const QString &Folder)
{
    r.BaseDir = AddPath(r.BaseDir, Folder);
    return r.Ops().CreateBackupDir(r.BaseDir, false);
}

// The mail and the log get the line with its marker; FailureText keeps the bare text.
void TLocalDest::ReportUnavailable(const QString &BaseDest)
{
    const QString text = SafeFormat(rsDirNotAvailable(), BaseDest);
    const QString line = QStringLiteral("  *** ") + text;
    r.Mail(line);
    r.Log.WriteToLog(line);
    r.FailureText = text;
}

// Either removes the folder of a run that stored nothing, or completes it. The folder's own time
// has to come last, because writing the time-stamp file or the shadow document into the folder
// changes it again.
void TLocalDest::FinishRun(bool WriteStamp, const QString &ShadowDocument)
{
    // BaseDir is still empty when PrepareRun never got as far as setting it.
    if (r.BaseDir.isEmpty())
        return;
    // A run that left its folder empty takes the folder away again (unless it is the task's own),
    // with the time-stamp file of an earlier run in it.
    if (!r.Mode.Alternating && IsDestinationEmpty(r.BaseDir)) {
        // The stamp goes first, as Windows removes a directory only when nothing is left in it.
        RemoveFileIfExists(AddPathDelimiter(r.BaseDir) + TimeStampFileName, true);
        // The task's own folder stays even when empty, unless its name holds a date placeholder:
        // such a folder belongs to a date and not to the task as a whole.
        if (!SameDir(r.BaseDir, r.TaskDestDir) || HasDatePlaceholder(S.Destination))
            RemoveEmptyDirectory(r.BaseDir);
        return;
    }
    if (WriteStamp) {
        int e = 0;
        // Only a failure that comes with an error code is thrown. The exception leaves FinishRun,
        // so the shadow document and the folder time are then left out.
        if (!WriteTimestampFile(r.BaseDir, r.StartTime, &e) && e != 0)
            throw EInOutError(QString(), e);
    }
    storeShadowDocument(ShadowDocument);
    // When the last entry went straight into BaseDir, finishEntryFolder has already dealt with
    // that folder from its source, and the run's time must not replace that. A folder shared by
    // the files of all entries does get the run's time; a drive root gets none.
    if ((SameDir(r.LastEntryDest, r.BaseDir) && !filesInOneFolder(S.DestMode)) || IsDriveRoot(r.BaseDir))
        return;
    TFileTimestamps ts;
    ts.Valid = true;
    // The start of the run, kept as local time, is converted once and used for all three times.
    ts.LastWriteTime = LocalDateTimeToFileTime(r.StartTime);
    ts.CreationTime = ts.LastWriteTime;
    ts.LastAccessTime = ts.LastWriteTime;
    const int e = SetDirTimestamps(r.BaseDir, ts, false, false);
    if (e != 0)
        r.Log.WriteErrorToLog(llWarning, kB, FormatCopyError(ceSevWarning | ceTimestamp, r.BaseDir, TimestampText(r.StartTime)),
                              quint32(e));
}

void TLocalDest::storeShadowDocument(const QString &Document)
{
    if (Document.isEmpty())
        return;
    // The one-folder-per-run modes have no tree root; the document then goes into the run's folder.
    const QString root = r.TreeRoot.isEmpty() ? r.BaseDir : r.TreeRoot;
    // A failed copy is caught and logged here, so FinishRun still goes on to the folder's time.
    try {
        CopyFileWithAttributes(Document, AddPathDelimiter(root) + ShadowDocumentName, -1, 65536);
    } catch (const Exception &e) {
        r.Log.WriteErrorToLog(llShort, QStringLiteral("B"), e.Message());
    }
}


// ---- one source entry ------------------------------------------------------------------------------

TWalkDest::TEntryStart TLocalDest::BeginEntry(const QString &Source, const QString &Drive, const QString &RelPath,
                                              TEntryPlace &Place)
{
    (void)Source;
    TLogService &log = r.Log;
    // These three checks only leave a note in the long log and the entry goes on. For permissions,
    // FinishFolder and finishEntryFolder repeat the same test before copying any.
    if (S.AltStreams && !IsNtfsClassKind(r.SourceType))
        log.WriteToLog(llLong, QStringLiteral("  *** ") + SafeFormat(rsNoStreams(), rsSourceWord()));
    if (S.CopySummary && !IsNtfsClassKind(r.SourceType))
        log.WriteToLog(llLong, QStringLiteral("  *** ") + SafeFormat(rsNoSummaries(), rsSourceWord()));
    if (S.CopyPerms && !CopiesPermissionsOfKind(r.SourceType))
        log.WriteToLog(llLong, QStringLiteral("  *** ") + SafeFormat(rsNoPermissions(), rsSourceWord()));
    // Set anew for each entry, so after the last one storeShadowDocument finds the root of that
    // entry: BaseDir, or the drive folder below it where the layout has such folders.
    r.TreeRoot = r.BaseDir;
    const QString destFolder = EntryTargetFolder(S.DestMode.Layout, S.DriveId, r.BaseDir, Drive, RelPath);
    if (S.DestMode.HasDriveFolders())
        r.TreeRoot = AddPath(r.BaseDir, DriveFolderFor(S.DriveId, Drive));
    r.Display.SetDestination(r.BaseDir + r.CycleText);
    r.Display.ProcessMessages();
    r.LogDestination(destFolder);
    // For a local folder all three places are the same path. The later steps still differ in which
    // they read: PrepareEntry and WalkEntry take WalkDir, the clearing, synchronising and
    // finishing take Folder.
    Place.Folder = Place.Shown = Place.WalkDir = destFolder;
    return TEntryStart::Go;
}

bool TLocalDest::ClearEntry(const TEntryPlace &Place, const TExtensionList &Entry, int &Deleted, QString &Detail,
                            bool &Ready)
{
    (void)Detail, (void)Ready;
    int errs = 0;
    // A negative ICount is passed on as 0. Errors are collected in errs and added to the run's
    // count afterwards, whether or not the deletion succeeded.
    const bool ok = r.Ops().DeleteDirTree(Place.Folder, QString(), kB, false, true, qMax(0, Entry.ICount),
                                          r.FilesDeletedClear, Deleted, errs);
    r.ErrorCount += errs;
    return ok;
}

void TLocalDest::PrepareEntry(const QString &Source, const QString &RelPath, const TEntryPlace &Place)
{
    // Reset first, so that nothing of the previous entry reaches this one's folder. The source's
    // times and attributes are read before the walk and applied by finishEntryFolder after it.
    m_times = TFileTimestamps();
    m_attr = faDirectory;
    m_timesRead = false;
    // With an empty RelPath nothing is read: m_timesRead stays false and finishEntryFolder sets no
    // times.
    if (!RelPath.isEmpty()) {
        m_timesRead = GetDirTimestamps(Source, true, m_times) && m_times.Valid;
        const quint32 a = FileGetAttr(Source, true);
        // When the attributes cannot be read, the plain directory attribute from above stays in
        // force.
        if (a != faInvalid)
            m_attr = a;
    }
    r.Ops().CreateDirWithLog(Place.WalkDir, kB, false);
}

bool TLocalDest::SyncEntry(TExtensionList &Entry, const QString &Source, const TEntryPlace &Place)
{
    TLocalSyncDest dest(S, r.Ops(), r.TargetType);
    dest.BaseDir = r.BaseDir;
    return r.RunSync(dest, Entry, Source, Place.Folder, Place.Folder);
}

void TLocalDest::WalkEntry(TExtensionList &Entry, const QString &Source, const TEntryPlace &Place)
{
    // PrepareEntry has just made this folder, so the first copy into it needs no look at it.
    // WalkEntry therefore has to follow PrepareEntry.
    m_curDir = Place.WalkDir;
    r.Walk(*this, Source, Place.WalkDir, Entry);
    // Every copy of the entry is reported and every folder of it finished before its status
    // line and the finishing of its root folder.
    r.Copies().Drain();
}

void TLocalDest::FinishEntry(const QString &Source, const TEntryPlace &Place)
{
    finishEntryFolder(Source, Place.Folder);
    // Old security folders go only after an entry whose status is OK; after any other outcome they
    // stay, as they may hold the last good copy.
    if (r.BuStatus == TBuStatus::OK && S.KeepBak && m_securityFolders) {
        TSecurityCopies copies(r.Ops(), r.Log);
        copies.Sec = S.BakSec;
        copies.BaseDir = r.BaseDir;
        copies.DeleteOldSecurityDirsOfEntry(Place.Folder);
    }
}


// ---- the walk's folders --------------------------------------------------------------------------

// Separate files in a folder per drive (the folders of zip archives take no link's tree).
QString TLocalDest::LinkTreeFolder(const QString &Drive, const QString &RelPath) const
{
    // An empty result tells the caller that this layout has no such folder for a link's tree.
    if (!S.DestMode.HasDriveFolders() || S.DestMode.IsZip())
        return {};
    return EntryTargetFolder(S.DestMode.Layout, S.DriveId, r.BaseDir, Drive, RelPath);
}

TWalkDest::TEnter TLocalDest::EnterFolder(TWalkFolder &F)
{
    // With this setting the folder is not made in advance but only when a copy needs it, so a
    // source folder that yields no files leaves no empty folder behind.
    if (S.DelEmptyDirs)
        return TEnter::Files;
    if (!makeWalkFolder(F.CurDst, F.DestDir, F.SubPath, &F.DestMade, F.DestMissing, F.DestThere, F.NoFileInTheWay)) {
        // Without its folder nothing can be stored: the error is counted once for the folder, and
        // its files are skipped.
        r.CountFolderError(F.SubPath, true);
        return TEnter::NoFiles;
    }
    // The folder's first file needs no second look at it unless the walk has been in other
    // folders meanwhile.
    m_curDir = F.CurDst;
    return TEnter::Files;
}

bool TLocalDest::makeWalkFolder(const QString &Folder, const QString &DestDir, const QString &SubPath, bool *Made,
                                bool Missing, bool There, bool NoFileInTheWay)
{
    // The root of the walk has an empty SubPath and goes straight to the creation; the check for a
    // file in the way needs a name below the root.
    if (!SubPath.isEmpty()) {
        // (a folder whose listing was just read is there: no look at it again)
        if (There || (!Missing && DirectoryExists(Folder, true))) {
            if (Made)
                *Made = false;
            return true;
        }
        // faInvalid stands for nothing there, so a caller that knows the parent's listing saves
        // this query.
        const quint32 a = NoFileInTheWay ? faInvalid : FileGetAttr(Folder, false);
        if (a != faInvalid && !(a & faDirectory)) {
            // Splits SubPath into parent and name: docs\2024\plan has its last separator at 9,
            // which gives docs\2024 and plan. A SubPath of plan has none (cut is -1), so the
            // parent is empty and mid(0) takes the whole name.
            const qsizetype cut = SubPath.lastIndexOf(QLatin1Char('\\'));
            dropOldKind(DestDir, cut < 0 ? QString() : SubPath.left(cut), SubPath.mid(cut + 1), false);
        }
    }
    // This decides the result also when the old file could not be moved out of the way: the
    // creation then fails and is logged.
    return r.Ops().CreateDirWithLog(Folder, kB, true, Made, Missing);
}

// Describes the item on disk as a synchronisation would see it and hands it to the run's
// DropOldKind. True means that the name is free, also when nothing was there to begin with.
bool TLocalDest::dropOldKind(const QString &DestDir, const QString &SubPath, const QString &Name, bool Dir)
{
    const QString path = AddPath(SubPath.isEmpty() ? DestDir : AddPath(DestDir, SubPath), Name);
    TSyncItem item;
    item.Name = Name;
    item.Dir = Dir;
    const quint32 attr = FileGetAttr(path, false);
    if (attr == faInvalid)
        return true; // nothing in the way
    item.Attr = attr;
    // A reparse point is marked as a link, so that it can be told from a real folder or file with
    // contents of its own.
    item.Link = (attr & faReparsePoint) != 0;
    if (!Dir)
        GetFileInfoRec(path, item.Info);
    TLocalSyncDest dest(S, r.Ops(), r.TargetType);
    dest.BaseDir = r.BaseDir;
    return r.DropOldKind(dest, DestDir, SubPath, item);
}

void TLocalDest::DropChangedKinds(TWalkFolder &F, const QStringList &Subs, const QStringList &Files,
                                  const TStoredNames &Names)
{
    // Both passes below work on the listing of the destination alone; without one there is nothing
    // to compare. A file in the way of a folder is then still found by makeWalkFolder.
    if (!F.DestListed)
        return;
    // Files under the names of source subfolders (in any stored form) that are no stored
    // name of a source file of the folder.
    if (!F.Listing.isEmpty()) {
        for (const QString &sub : Subs) {
            // The name of the subfolder is reduced to its base and tried with each storage suffix,
            // since the file that used to have this name may have been stored under any of them.
            const QString base = Names.FormOf(sub).Base;
            for (const QString &suffix : TStoredNames::StorageSuffixes()) {
                const QString name = base + suffix;
                const auto it = F.Listing.constFind(key(name));
                // A name under which a current source file is stored must be kept, even if it
                // looks like an old form of the subfolder's name.
                if (it == F.Listing.constEnd() || Names.IsStoredName(name))
                    continue;
                // The spelling found on disk is preferred to the one put together here.
                const QString stored = it.value().Name.isEmpty() ? name : it.value().Name;
                // The entry leaves the listing only when the file is really gone; otherwise later
                // steps would take it for a stored copy, or miss one that is still there.
                if (dropOldKind(F.DestDir, F.SubPath, stored, false))
                    F.Listing.remove(key(name));
            }
        }
    }
    // Folders under the stored name of a source file (or its name without storage suffix)
    // that no source subfolder takes.
    if (!F.DestDirs.isEmpty()) {
        // Keys of all source subfolders: a destination folder that one of them uses is no
        // leftover, even if a source file has a matching stored name.
        QSet<QString> subKeys;
        for (const QString &sub : Subs)
            subKeys.insert(key(sub));
        for (const QString &file : Files) {
            const TStoredForm form = Names.FormOf(file);
            // Where both names are equal, a successful first pass has already taken the key out of
            // DestDirs, so the second finds nothing to do.
            for (const QString &name : {form.Name(), form.Base}) {
                const QString k = key(name);
                if (!F.DestDirs.contains(k) || subKeys.contains(k))
                    continue;
                if (dropOldKind(F.DestDir, F.SubPath, name, true))
                    F.DestDirs.remove(k);
            }
        }
    }
}

bool TLocalDest::FilesEnd(TWalkFolder &F, bool &ArchivePending)
{
    // The folder's copies in flight report into F.State; the walk goes on to the next folder
    // while they end.
    (void)F, (void)ArchivePending;
    return true;
}

bool TLocalDest::EndFolder(TWalkFolder &F, TFolderEnd End)
{
    // The end waits behind the folder's copies still in flight (with what it needs of the
    // folder, not the listing).
    TWalkFolder kept;
    // The walk may have left F by the time the end runs, so the needed fields are copied.
    // FinishFolder reads SubPath, CurSrc, CurDst and DestMade; a further field used at the end of
    // a folder has to be added here as well, or it will have its default value.
    kept.SubPath = F.SubPath;
    kept.DestDir = F.DestDir;
    kept.CurSrc = F.CurSrc;
    kept.CurDst = F.CurDst;
    kept.DestMade = F.DestMade;
    kept.State = F.State;
    // The lambda owns both the callback and the kept folder; it is mutable because End takes the
    // folder by non-const reference. False is returned when the queue answers 1.
    return r.Copies().QueueFolderEnd([End = std::move(End), kept]() mutable { End(kept); }) != 1;
}

void TLocalDest::FinishFolder(TWalkFolder &F, const TFileTimestamps &DirTimes, quint32 DirAttr)
{
    const QString &curDst = F.CurDst;
    // The root folder of the entry is not finished here but in finishEntryFolder.
    if (F.SubPath.isEmpty())
        return;
    // One look at the destination folder tells whether it exists, its attributes and its times.
    // A folder this run made has none of its own yet (no attributes but the folder's, times of
    // its making): nothing to look at.
    TWin32FileAttributeData dstNow;
    // The folder may well not exist, as EnterFolder does not make it when empty folders are to be
    // deleted. A missing folder, or something else under its name, ends the finishing without an
    // error.
    if (F.DestMade)
        dstNow.attributes = faDirectory;
    else if (GetFileInfo(LongPath(curDst), dstNow, false) != 0 || !(dstNow.attributes & faDirectory))
        return;
    TLogService &log = r.Log;
    if (S.DelEmptyDirs && DirectoryIsEmpty(curDst)) {
        // Windows refuses to remove a read-only directory, so the attributes are cleared down to
        // the archive bit first.
        if (!S.NoAttributes)
            FileSetAttr(curDst, faArchive, false);
        const int e = RemoveEmptyDirectory(curDst);
        if (e == 0) {
            log.WriteToLog(llVerbose, kSix + SafeFormat(rsEmptyDirDeleted(), curDst));
        } else {
            log.WriteErrorToLog(llShort, kB,
                                SafeFormat(rsErrorDeletingDir(), curDst) + QStringLiteral(" (")
                                    + AttributeLetters(DirAttr) + QLatin1Char(')'),
                                quint32(e));
            // The folder stays after all, so it gets the attributes of its source in place of the
            // cleared ones.
            FileSetAttr(curDst, DirAttr & faSettable, false);
        }
        return;
    }
    // A folder keeps its read-only attribute (as the logged setting does).
    const quint32 wanted = (DirAttr & faSettable) | (dstNow.attributes & faReadOnly);
    if (!S.NoAttributes && (dstNow.attributes & faSettable) != wanted)
        r.Ops().SetAttributesWithLog(curDst, DirAttr & faSettable, false, kB);
    // A folder that already carries its write time (and creation time, when those are
    // copied) is left alone: an unchanged folder of an earlier run, where reading the
    // times costs less than writing them again. Its access time is not compared: the
    // walk's own listing of the folder moves it after every setting.
    const bool same = DirTimes.Valid && dstNow.lastWriteTime == FileTimeToU64(DirTimes.LastWriteTime)
                      && (!S.CreationTime || dstNow.creationTime == FileTimeToU64(DirTimes.CreationTime));
    // Source times that are not valid are not written. With S.CreationTime off, a folder with the
    // right write time but another creation time counts as unchanged.
    if (DirTimes.Valid && !same) {
        const int e = SetDirTimestamps(curDst, DirTimes, false, S.CreationTime);
        if (e != 0)
            log.WriteErrorToLog(llWarning, kB, FormatCopyError(ceSevWarning | ceTimestamp, curDst), quint32(e));
    }
    if (S.CopyPerms && CopiesPermissionsOfKind(r.SourceType)) {
        const int e = CopyFileSecurity(F.CurSrc.chopped(1), curDst);
        if (e != 0)
            log.WriteErrorToLog(llWarning, kB, FormatCopyError(ceSevWarning | cePermissions, curDst), quint32(e));
    }
}

void TLocalDest::LeaveFolder(TWalkFolder &F)
{
    (void)F;
    r.Copies().ReleaseIfStopped();
}

// ---- the entry's folder and links ------------------------------------------------------------------

void TLocalDest::finishEntryFolder(const QString &SourcePath, const QString &DestFolder)
{
    // A drive root cannot be removed and takes no attributes or times from a source folder.
    if (IsDriveRoot(DestFolder))
        return;
    if (DirectoryIsEmpty(DestFolder)) {
        if (!S.DelEmptyDirs)
            return;
        QString folder = DestFolder;
        // Climbs from the entry's folder towards BaseDir, removing each level that has become
        // empty. With BaseDir D:\B and the folder D:\B\X\Y, Y goes first, then X if Y was all it
        // held, and D:\B itself stays.
        while (!folder.isEmpty() && !SameDir(folder, r.BaseDir) && IsInPath(r.BaseDir, folder) && DirectoryIsEmpty(folder)) {
            if (!S.NoAttributes)
                FileSetAttr(folder, faArchive, false);
            const int e = RemoveEmptyDirectory(folder);
            if (e != 0) {
                r.Log.WriteToLog(llVerbose, QStringLiteral("      ") + SafeFormat(rsErrorDeletingDir(), folder)
                                                + QStringLiteral(" (") + AttributeLetters(FileGetAttr(folder, false))
                                                + QLatin1Char(')'));
                r.Log.WriteToLog(llVerbose, QStringLiteral("      => ") + SystemErrorInfo(quint32(e)));
                // A folder that could not be removed keeps its parent from being empty, so the
                // climb ends here.
                break;
            }
            r.Log.WriteToLog(llVerbose, QStringLiteral("      ") + SafeFormat(rsEmptyDirDeleted(), folder));
            folder = GetParentDir(folder);
        }
        return;
    }
    // A folder shared by the files of all entries does not take the attributes of any single
    // source.
    if (!S.NoAttributes && !filesInOneFolder(S.DestMode))
        r.Ops().SetAttributesWithLog(DestFolder, m_attr & faSettable, false, kB);
    if (!m_timesRead)
        return;
    auto setTimes = [this](const QString &folder, const TFileTimestamps &ts) {
        const int e = SetDirTimestamps(folder, ts, true, S.CreationTime);
        if (e != 0)
            r.Log.WriteErrorToLog(llWarning, kB, FormatCopyError(ceSevWarning | ceTimestamp, folder), quint32(e));
        else if (r.Log.CurrentLogMode() == 3)
            r.Log.WriteToLog(llVerbose, QStringLiteral("      ")
                                            + SafeFormat(rsSetTimestamp(), folder, FileTimeToText(ts.LastWriteTime)));
    };
    // The entry's copies must have ended by now, which the Drain in WalkEntry sees to: a file
    // written later would change the folder's write time again.
    setTimes(DestFolder, m_times);
    if ((S.DestMode.HasDriveFolders() || S.DestMode.KeepsOrigin()) && !S.DestMode.IsZip()) {
        QString src = GetParentDir(SourcePath), dst = GetParentDir(DestFolder);
        int lastLen = -1;
        // Source and destination climb in step, one level each, so every folder above the entry
        // gets the times of its counterpart. For C:\Data\Docs\Old, the folders for Docs and Data
        // are set; then src reaches the drive root and the loop ends. BaseDir is never touched,
        // and lastLen stops the loop when GetParentDir no longer shortens the path.
        while (!IsDriveRoot(src) && src.size() != lastLen && IsInPath(r.BaseDir, dst) && !SameDir(dst, r.BaseDir)) {
            TFileTimestamps ts;
            if (GetDirTimestamps(src, true, ts) && ts.Valid)
                setTimes(dst, ts);
            lastLen = src.size();
            src = GetParentDir(src);
            dst = GetParentDir(dst);
        }
    }
    if (S.CopyPerms && CopiesPermissionsOfKind(r.SourceType)) {
        // Permissions are copied for the entry's own folder only; the folders above it received
        // just times.
        const int e = CopyFileSecurity(SourcePath, DestFolder);
        if (e != 0)
            r.Log.WriteErrorToLog(llWarning, kB, FormatCopyError(ceSevWarning | cePermissions, DestFolder), quint32(e));
    }
}

// Records a link as a small text file beside the place where its folder would be, named after the
// link with the extension .orvlink.
void TLocalDest::WriteLinkInfo(const TWalkFolder &F, const QString &Target, int Kind)
{
    const QString &Name = F.CurDst;
    // The parent may not exist yet, since EnterFolder leaves folders unmade when empty ones are to
    // be deleted.
    if (!r.Ops().CreateDirWithLog(GetParentDir(Name), kB, true))
        return;
    QString file = Name;
    const int slash = file.lastIndexOf(QLatin1Char('\\'));
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the last separator starts an extension: D:\B\my.data\link becomes
    // D:\B\my.data\link.orvlink, while D:\B\link.old becomes D:\B\link.orvlink.
    if (dot > slash)
        file.truncate(dot);
    file += QStringLiteral(".orvlink");
    // UTF-8 with a byte order mark and three lines, each ended by CR LF: the heading, the target
    // of the link and Kind as a decimal number.
    const QByteArray data = QByteArray("\xEF\xBB\xBF# Junction\r\n") + Target.toUtf8() + "\r\n"
                            + QByteArray::number(Kind) + "\r\n";
    // CreateAlways replaces the record of an earlier run, so the file always shows the link's
    // latest target.
    win::Handle h = win::createFile(LongPath(file), win::GenericWrite, win::ShareNone, win::CreateAlways);
    bool ok = h != win::InvalidHandle;
    quint32 e = ok ? 0 : win::lastError();
    if (ok) {
        qint64 w = 0;
        // A write that stores fewer bytes than asked for counts as failed too. The error code is
        // fetched before the handle is closed, because closing may change it.
        ok = win::writeFile(h, data.constData(), data.size(), &w) && w == data.size();
        if (!ok)
            e = win::lastError();
        win::closeHandle(h);
    }
    if (!ok) {
        // A link that cannot be recorded is an error of the run; the walk goes on.
        r.Log.WriteErrorToLog(llShort, kB, FormatCopyError(ceSevError | ceCreate, file), e);
        ++r.ErrorCount;
    }
}
