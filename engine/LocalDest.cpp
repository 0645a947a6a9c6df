// The local destination of a backup run: a folder on a local, removable or network drive (also
// the folder that holds the zip archives of the zip storage methods, whose destination follows
// its entry and folder steps). Its steps: the folder found, its medium waited for and the folder
// made; the cycle folder; each entry's folder with its clearing, synchronisation, walk and
// finishing; the folders' attributes and times; the link records; the end of the run in the
// folder (time-stamp file, the shadow copy's components document, the folder's time).
#include "BackupRun.h"

#include "EngineConsts.h"
#include "SecurityCopies.h"
#include "StoredNames.h"

#include "foundation/Destinations.h"
#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/LongPathUtils.h"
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
#include "transfer/FileErrors.h"


using namespace EngineConsts;

namespace {

const QString kB = QStringLiteral("B");
const QString kSix = QStringLiteral("      ");

QString key(const QString &name) { return name.toLower(); }

} // namespace

// A folder on a local or network drive (also the folder that holds the zip archives of the
// zip storage modes, whose destination follows its entry and folder steps).
class TBackupRun::TLocalDest : public TWalkDest
{
public:
    // SecurityFolders: the entry's old security folders are cleaned up after it (not in a folder
    // that holds the archives of the run or of its entries).
    TLocalDest(TBackupRun &Run, bool SecurityFolders) : r(Run), S(Run.S), m_securityFolders(SecurityFolders) {}

    // ---- the run ----
    bool PrepareRun(bool MediaAsk, int FinalTimeout) override { return r.prepareLocalFolder(MediaAsk, FinalTimeout); }
    void ReportUnavailable(const QString &BaseDest) override { r.reportLocalFolderUnavailable(BaseDest); }
    bool EnterCycleFolder(const QString &Folder) override { return r.enterLocalCycleFolder(Folder); }
    TDateTime ReadTimestamp() override { return ReadTimestampFile(r.BaseDir); }
    void FinishRun(bool WriteStamp, const QString &ShadowDocument) override
    {
        r.finishLocalRun(WriteStamp, ShadowDocument);
    }
    bool IsLocalFolder() const override { return true; }

    // ---- one source entry ----
    TEntryStart BeginEntry(const QString &Source, const QString &Drive, const QString &RelPath,
                           TEntryPlace &Place) override
    {
        TLogService &log = r.m_log;
        if (S.AltStreams && !IsNtfsClassKind(r.SourceType))
            log.WriteToLog(llLong, QStringLiteral("  *** ") + SafeFormat(rsNoStreams(), rsSourceWord()));
        if (S.CopySummary && !IsNtfsClassKind(r.SourceType))
            log.WriteToLog(llLong, QStringLiteral("  *** ") + SafeFormat(rsNoSummaries(), rsSourceWord()));
        if (S.CopyPerms && !CopiesPermissionsOfKind(r.SourceType))
            log.WriteToLog(llLong, QStringLiteral("  *** ") + SafeFormat(rsNoPermissions(), rsSourceWord()));
        r.TreeRoot = r.BaseDir;
        const QString destFolder = r.entryDestination(Drive, RelPath);
        if (S.DestMode.HasDriveFolders())
            r.TreeRoot = AddPath(r.BaseDir, DriveFolderFor(S.DriveId, Drive));
        r.m_display.SetDestination(r.BaseDir + r.CycleText);
        r.m_display.ProcessMessages();
        r.logDestination(destFolder);
        Place.Folder = Place.Shown = Place.WalkDir = destFolder;
        return esGo;
    }

    bool ClearEntry(const TEntryPlace &Place, const TExtensionList &Entry, int &Deleted, QString &Detail,
                    bool &Ready) override
    {
        (void)Detail, (void)Ready;
        int errs = 0;
        const bool ok = r.m_ops.DeleteDirTree(Place.Folder, QString(), kB, false, true, qMax(0, Entry.ICount),
                                              r.FilesDeletedClear, Deleted, errs);
        r.ErrorCount += errs;
        return ok;
    }

    void PrepareEntry(const QString &Source, const QString &RelPath, const TEntryPlace &Place) override
    {
        m_times = TFileTimestamps();
        m_attr = faDirectory;
        m_timesRead = false;
        if (!RelPath.isEmpty()) {
            m_timesRead = XlGetDirTimestamps(Source, true, m_times) && m_times.Valid;
            const quint32 a = XlFileGetAttr(Source, true);
            if (a != faInvalid)
                m_attr = a;
        }
        r.m_ops.CreateDirWithLog(Place.WalkDir, kB, false);
    }

    bool SyncEntry(TExtensionList &Entry, const QString &Source, const TEntryPlace &Place) override
    {
        return r.RunLocalSync(Entry, Source, Place.Folder);
    }

    void WalkEntry(TExtensionList &Entry, const QString &Source, const TEntryPlace &Place) override
    {
        r.m_curDir = Place.WalkDir;
        r.walkEntry(*this, Source, Place.WalkDir, Entry);
        // Every copy of the entry is reported and every folder of it finished before its status
        // line and the finishing of its root folder.
        r.Copies().Drain();
    }

    void FinishEntry(const QString &Source, const TEntryPlace &Place) override
    {
        r.finishLocalFolder(Source, Place.Folder, m_times, m_timesRead, m_attr);
        if (r.BuStatus == bsOK && S.KeepBak && m_securityFolders) {
            TSecurityCopies copies(r.m_ops, r.m_log);
            copies.Sec = S.BakSec;
            copies.BaseDir = r.BaseDir;
            copies.DeleteOldSecurityDirsOfEntry(Place.Folder);
        }
    }

    // ---- the walk ----

    void WriteLinkInfo(const TWalkFolder &F, const QString &Target, int Kind) override
    {
        r.writeJunctionInfo(F.CurDst, Target, Kind);
    }
    // Separate files in a folder per drive (the folders of zip archives take no link's tree).
    bool FollowsLinksIntoDriveFolders() const override { return S.DestMode == StorageModes::Drives; }

    TEnter EnterFolder(TWalkFolder &F) override
    {
        if (S.DelEmptyDirs)
            return weFiles;
        if (!r.makeWalkFolder(F.CurDst, F.DestDir, F.SubPath, &F.DestMade, F.DestMissing)) {
            r.CountFolderError(F.SubPath, true);
            return weNoFiles;
        }
        // The folder's first file needs no second look at it unless the walk has been in other
        // folders meanwhile.
        r.m_curDir = F.CurDst;
        return weFiles;
    }

    bool ListsDestFolder() const override { return true; }

    void DropChangedKinds(TWalkFolder &F, const QStringList &Subs, const QStringList &Files,
                          const TStoredNames &Names) override
    {
        if (!F.DestListed)
            return;
        // Files under the names of source subfolders (in any stored form) that are no stored
        // name of a source file of the folder.
        if (!F.Listing.isEmpty()) {
            for (const QString &sub : Subs) {
                const QString base = Names.FormOf(sub).Base;
                for (const QString &suffix : TStoredNames::StorageSuffixes()) {
                    const QString name = base + suffix;
                    const auto it = F.Listing.constFind(key(name));
                    if (it == F.Listing.constEnd() || Names.IsStoredName(name))
                        continue;
                    const QString stored = it.value().Name.isEmpty() ? name : it.value().Name;
                    if (r.dropLocalOldKind(F.DestDir, F.SubPath, stored, false))
                        F.Listing.remove(key(name));
                }
            }
        }
        // Folders under the stored name of a source file (or its name without storage suffix)
        // that no source subfolder takes.
        if (!F.DestDirs.isEmpty()) {
            QSet<QString> subKeys;
            for (const QString &sub : Subs)
                subKeys.insert(key(sub));
            for (const QString &file : Files) {
                const TStoredForm form = Names.FormOf(file);
                for (const QString &name : {form.Name(), form.Base}) {
                    const QString k = key(name);
                    if (!F.DestDirs.contains(k) || subKeys.contains(k))
                        continue;
                    if (r.dropLocalOldKind(F.DestDir, F.SubPath, name, true))
                        F.DestDirs.remove(k);
                }
            }
        }
    }

    int ProcessFile(TWalkFolder &F, const TFileInfo &Info, const TFileTimestamps &Times, const TStoredNames &Names,
                    const QString &Rel, const QString &Ext, bool &ArchivePending) override
    {
        (void)Ext;
        r.m_fileTimes = Times;
        return r.processFile(F, Info, Rel, ArchivePending, Names);
    }

    bool FilesEnd(TWalkFolder &F, bool &ArchivePending) override
    {
        // The folder's copies in flight report into F.State; the walk goes on to the next folder
        // while they end.
        (void)F, (void)ArchivePending;
        return true;
    }

    bool EndFolder(TWalkFolder &F, TFolderEnd End) override
    {
        // The end waits behind the folder's copies still in flight (with what it needs of the
        // folder, not the listing).
        TWalkFolder kept;
        kept.SubPath = F.SubPath;
        kept.DestDir = F.DestDir;
        kept.CurSrc = F.CurSrc;
        kept.CurDst = F.CurDst;
        kept.State = F.State;
        return r.Copies().QueueFolderEnd([End = std::move(End), kept]() mutable { End(kept); }) != 1;
    }

    void FinishFolder(TWalkFolder &F, const TFileTimestamps &DirTimes, quint32 DirAttr) override
    {
        const QString &curDst = F.CurDst;
        // One look at the destination folder tells whether it exists, its attributes and its times.
        TWin32FileAttributeData dstNow;
        if (F.SubPath.isEmpty() || GetFileInfo(LongPath(curDst), dstNow, false) != 0
            || !(dstNow.attributes & faDirectory))
            return;
        TLogService &log = r.m_log;
        if (S.DelEmptyDirs && XlDirectoryIsEmpty(curDst)) {
            if (!S.NoAttributes)
                XlFileSetAttr(curDst, faArchive, false);
            const int e = XlRemoveDir(curDst);
            if (e == 0) {
                log.WriteToLog(llVerbose, kSix + SafeFormat(rsEmptyDirDeleted(), curDst));
            } else {
                log.WriteErrorToLog(llShort, kB,
                                    SafeFormat(rsErrorDeletingDir(), curDst) + QStringLiteral(" (")
                                        + AttributeLetters(DirAttr) + QLatin1Char(')'),
                                    quint32(e));
                XlFileSetAttr(curDst, DirAttr & faSettable, false);
            }
            return;
        }
        // A folder keeps its read-only attribute (as the logged setting does).
        const quint32 wanted = (DirAttr & faSettable) | (dstNow.attributes & faReadOnly);
        if (!S.NoAttributes && (dstNow.attributes & faSettable) != wanted)
            r.m_ops.SetAttributesWithLog(curDst, DirAttr & faSettable, false, kB);
        // A folder that already carries its write time (and creation time, when those are
        // copied) is left alone: an unchanged folder of an earlier run, where reading the
        // times costs less than writing them again. Its access time is not compared: the
        // walk's own listing of the folder moves it after every setting.
        const bool same = DirTimes.Valid && dstNow.lastWriteTime == FileTimeToU64(DirTimes.LastWriteTime)
                          && (!S.CreationTime || dstNow.creationTime == FileTimeToU64(DirTimes.CreationTime));
        if (DirTimes.Valid && !same) {
            const int e = XlSetDirTimestamps(curDst, DirTimes, false, S.CreationTime);
            if (e != 0)
                log.WriteErrorToLog(llWarning, kB, FormatCopyError(ceSevWarning | ceTimestamp, curDst), quint32(e));
        }
        if (S.CopyPerms && CopiesPermissionsOfKind(r.SourceType)) {
            const int e = XlCopyFileSecurity(F.CurSrc.chopped(1), curDst);
            if (e != 0)
                log.WriteErrorToLog(llWarning, kB, FormatCopyError(ceSevWarning | cePermissions, curDst), quint32(e));
        }
    }

    void LeaveFolder(TWalkFolder &F) override
    {
        (void)F;
        r.Copies().ReleaseIfStopped();
    }

private:
    TBackupRun &r;
    const TTaskSettings &S;
    const bool m_securityFolders;
    // The source folder of the entry: its times and attributes for its destination folder.
    TFileTimestamps m_times;
    quint32 m_attr = faDirectory;
    bool m_timesRead = false;
};

std::unique_ptr<TWalkDest> TBackupRun::makeLocalDest(bool SecurityFolders)
{
    return std::make_unique<TLocalDest>(*this, SecurityFolders);
}


// ---- the run in the folder -------------------------------------------------------------------------

bool TBackupRun::prepareLocalFolder(bool MediaAsk, int FinalTimeout)
{
    m_display.SetLockStatus(1);
    QString dest = BaseDest;
    const QString &buDir = m_ctx.Options.BuDir;
    if (!buDir.isEmpty())
        dest = IsAbsolutePath(buDir) ? buDir : AddPath(dest, buDir);
    const QString firstSource = m_ctx.Task.Sources[0].SPath;
    auto checkDestination = [&](const QString &d) {
        return TestWriteAccess(DestinationTestFolder(S.DestMode, S.DriveId, d, firstSource));
    };
    auto waitForMedium = [&](const QString &drive) {
        QString label;
        if (GetVolumeLabel(drive, label))
            return true;
        if (!MediaAsk)
            return false;
        while (m_host.AskRetry(SafeFormat(rsDriveNotReadyInsert(), drive)))
            if (GetVolumeLabel(drive, label))
                return true;
        return false;
    };

    QString failure;
    bool ok = true;
    QString label;
    const int vl = FindVolumeByLabel(dest, label, MediaAsk);
    if (vl == vlFound) {
        ok = checkDestination(dest);
        if (!ok)
            failure = SafeFormat(rsCouldNotWrite(), dest);
    } else if (vl == vlNotFound) {
        ok = false;
    } else {
        const QString drive = ExtractFileDrive(dest);
        switch (GetPathDriveKind(dest)) {
        case 0:
            ok = waitForMedium(drive);
            if (!ok)
                failure = SafeFormat(rsDriveNotReady(), drive);
            break;
        case 4: {
            TUserAccount account;
            QString pwd = S.UserPwd;
            if (!S.UserAccount.isEmpty() && pwd.isEmpty() && FinalTimeout == 0
                && !m_host.AskNetworkPassword(SafeFormat(rsNetPassword(), dest, S.UserAccount), pwd)) {
                ok = false;
                failure = rsNetConnectError() + SystemErrorText(1223);
                break;
            }
            MakeUserAccount(S.UserAccount, pwd, account);
            const int e = S.UserAccount.isEmpty() ? 0 : ConnectNetworkShare(dest, m_ctx.Program.CurrentUserName, account, FinalTimeout == 0, true);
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
            dest = dest.startsWith(QLatin1Char('\\')) ? ExtractFileDrive(cur) + dest : AddPath(cur, dest);
            ok = checkDestination(dest);
            if (!ok)
                failure = SafeFormat(rsCouldNotWrite(), dest);
            break;
        }
        case 3:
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
    if (ok && !m_ops.CreateDirWithLog(dest, kB, false)) {
        ok = false;
        failure = SafeFormat(rsCouldNotWrite(), dest);
    }
    if (!failure.isEmpty())
        m_log.WriteToLog(QStringLiteral("  *** ") + failure);
    BaseDir = dest;
    TaskDestDir = dest;
    if (!ok)
        return false;

    TargetType = TFileSystem(GetFileSystemKind(dest));
    m_ops.TargetType = TargetType;
    QString volume = GetVolumeName(GetPathRoot(dest));
    if (!volume.isEmpty())
        volume += QStringLiteral(" - ");
    volume += SizeText(GetFreeSpace(dest)) + rsFreeOf() + SizeText(GetTotalSpace(dest));
    const QString line = QStringLiteral("  ") + rsDestVolume() + volume;
    m_log.WriteToLog(line);
    mail(line);
    m_log.WriteToLog(llLong, QStringLiteral("  ") + rsFileSystem() + FileSystemKindName(TargetType));
    m_log.WriteToLog(llLong, QStringLiteral("  ") + UserNameText());
    return true;
}

bool TBackupRun::enterLocalCycleFolder(const QString &Folder)
{
    BaseDir = AddPath(BaseDir, Folder);
    return m_ops.CreateBackupDir(BaseDir, false);
}

void TBackupRun::reportLocalFolderUnavailable(const QString &BaseDest)
{
    const QString text = SafeFormat(rsDirNotAvailable(), BaseDest);
    const QString line = QStringLiteral("  *** ") + text;
    mail(line);
    m_log.WriteToLog(line);
    FailureText = text;
}

void TBackupRun::finishLocalRun(bool WriteStamp, const QString &ShadowDocument)
{
    if (BaseDir.isEmpty())
        return;
    // A run that left its folder empty takes the folder away again (unless it is the task's own),
    // with the time-stamp file of an earlier run in it.
    if (!Mode.Alternating && IsDestinationEmpty(BaseDir)) {
        XlDeleteFileIfExists(AddPathDelimiter(BaseDir) + TimeStampFileName, true);
        if (!SameDir(BaseDir, TaskDestDir) || HasDatePlaceholder(S.Destination))
            XlRemoveDir(BaseDir);
        return;
    }
    if (WriteStamp) {
        int e = 0;
        if (!WriteTimestampFile(BaseDir, StartTime, &e) && e != 0)
            throw EInOutError(QString(), e);
    }
    storeLocalShadowDocument(ShadowDocument);
    if ((SameDir(LastEntryDest, BaseDir) && S.DestMode != StorageModes::OneDir) || IsDriveRoot(BaseDir))
        return;
    TFileTimestamps ts;
    ts.Valid = true;
    ts.LastWriteTime = LocalDateTimeToFileTime(StartTime);
    ts.CreationTime = ts.LastWriteTime;
    ts.LastAccessTime = ts.LastWriteTime;
    const int e = XlSetDirTimestamps(BaseDir, ts, false, false);
    if (e != 0)
        m_log.WriteErrorToLog(llWarning, kB, FormatCopyError(ceSevWarning | ceTimestamp, BaseDir, TimestampText(StartTime)),
                              quint32(e));
}

void TBackupRun::storeLocalShadowDocument(const QString &Document)
{
    if (Document.isEmpty())
        return;
    // The one-folder-per-run modes have no tree root; the document then goes into the run's folder.
    const QString root = TreeRoot.isEmpty() ? BaseDir : TreeRoot;
    try {
        XlCopyFileWithAttributes(Document, AddPathDelimiter(root) + ShadowDocumentName, -1, 65536);
    } catch (const Exception &e) {
        m_log.WriteErrorToLog(llShort, QStringLiteral("B"), e.Message());
    }
}


// ---- folders and links ------------------------------------------------------------------------------

void TBackupRun::finishLocalFolder(const QString &SourcePath, const QString &DestFolder, const TFileTimestamps &Times,
                                   bool TimesRead, quint32 Attr)
{
    if (IsDriveRoot(DestFolder))
        return;
    if (XlDirectoryIsEmpty(DestFolder)) {
        if (!S.DelEmptyDirs)
            return;
        QString folder = DestFolder;
        while (!folder.isEmpty() && !SameDir(folder, BaseDir) && IsInPath(BaseDir, folder) && XlDirectoryIsEmpty(folder)) {
            if (!S.NoAttributes)
                XlFileSetAttr(folder, faArchive, false);
            const int e = XlRemoveDir(folder);
            if (e != 0) {
                m_log.WriteToLog(llVerbose, QStringLiteral("      ") + SafeFormat(rsErrorDeletingDir(), folder)
                                                + QStringLiteral(" (") + AttributeLetters(XlFileGetAttr(folder, false))
                                                + QLatin1Char(')'));
                m_log.WriteToLog(llVerbose, QStringLiteral("      => ") + SystemErrorInfo(quint32(e)));
                break;
            }
            m_log.WriteToLog(llVerbose, QStringLiteral("      ") + SafeFormat(rsEmptyDirDeleted(), folder));
            folder = GetParentDir(folder);
        }
        return;
    }
    if (!S.NoAttributes && S.DestMode != StorageModes::OneDir)
        m_ops.SetAttributesWithLog(DestFolder, Attr & faSettable, false, kB);
    if (!TimesRead)
        return;
    auto setTimes = [this](const QString &folder, const TFileTimestamps &ts) {
        const int e = XlSetDirTimestamps(folder, ts, true, S.CreationTime);
        if (e != 0)
            m_log.WriteErrorToLog(llWarning, kB, FormatCopyError(ceSevWarning | ceTimestamp, folder), quint32(e));
        else if (m_log.CurrentLogMode() == 3)
            m_log.WriteToLog(llVerbose, QStringLiteral("      ")
                                            + SafeFormat(rsSetTimestamp(), folder, FileTimeToText(ts.LastWriteTime)));
    };
    setTimes(DestFolder, Times);
    if (S.DestMode == StorageModes::Drives || S.DestMode == StorageModes::Origin) {
        QString src = GetParentDir(SourcePath), dst = GetParentDir(DestFolder);
        int lastLen = -1;
        while (!IsDriveRoot(src) && src.size() != lastLen && IsInPath(BaseDir, dst) && !SameDir(dst, BaseDir)) {
            TFileTimestamps ts;
            if (XlGetDirTimestamps(src, true, ts) && ts.Valid)
                setTimes(dst, ts);
            lastLen = src.size();
            src = GetParentDir(src);
            dst = GetParentDir(dst);
        }
    }
    if (S.CopyPerms && CopiesPermissionsOfKind(SourceType)) {
        const int e = XlCopyFileSecurity(SourcePath, DestFolder);
        if (e != 0)
            m_log.WriteErrorToLog(llWarning, kB, FormatCopyError(ceSevWarning | cePermissions, DestFolder), quint32(e));
    }
}

void TBackupRun::writeJunctionInfo(const QString &Name, const QString &Target, int Kind)
{
    if (!m_ops.CreateDirWithLog(GetParentDir(Name), kB, true))
        return;
    QString file = Name;
    const int slash = file.lastIndexOf(QLatin1Char('\\'));
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        file.truncate(dot);
    file += QStringLiteral(".orvlink");
    const QByteArray data = QByteArray("\xEF\xBB\xBF# Junction\r\n") + Target.toUtf8() + "\r\n"
                            + QByteArray::number(Kind) + "\r\n";
    win::Handle h = win::createFile(LongPath(file), win::GenericWrite, win::ShareNone, win::CreateAlways);
    bool ok = h != win::InvalidHandle;
    quint32 e = ok ? 0 : win::lastError();
    if (ok) {
        qint64 w = 0;
        ok = win::writeFile(h, data.constData(), data.size(), &w) && w == data.size();
        if (!ok)
            e = win::lastError();
        win::closeHandle(h);
    }
    if (!ok) {
        // A link that cannot be recorded is an error of the run; the walk goes on.
        m_log.WriteErrorToLog(llShort, kB, FormatCopyError(ceSevError | ceCreate, file), e);
        ++ErrorCount;
    }
}

