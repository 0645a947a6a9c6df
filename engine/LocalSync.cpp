/*
 * Lets the shared synchronisation work on a local folder by answering its listing, renaming and
 * deleting requests with Windows file calls, and adds the steps with which a backup run starts
 * that synchronisation. runSync asks maySynchronise first, builds a context, counts the files
 * ahead where no count is known, walks the folders and logs the number deleted. syncBeforeCopy and
 * syncAfterCopy place that call before or after the copy and turn a failure into SyncWarning.
 * FilesDeletedSync and ErrorCount belong to the run and keep growing across calls.
 */
#include "LocalSync.h"

#include "BackupRun.h"
#include "DestFileOps.h"
#include "EngineConsts.h"
#include "LogService.h"
#include "RunDisplay.h"
#include "SecurityCopies.h"

#include "foundation/Destinations.h"
#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WinShell.h"
#include "platform/WinError.h"
#include "platform/WinFind.h"
#include "tasks/ExtensionList.h"
#include "tasks/TaskSettings.h"
#include "transfer/BackupFileInfo.h"
#include "transfer/ZipUtils.h"
#include "foundation/ProgramContext.h"

using namespace EngineConsts;

namespace {

const QString kS = QStringLiteral("S");

QString rsSyncSkipped() { return gtx("Synchronization was skipped because of errors during backup"); }
QString rsSyncOverlapping() { return gtx("Overlapping directory was not synchronized: \"%s\""); }


// Joins path parts with single delimiters, skipping empty parts.
QString joinPath(std::initializer_list<QString> parts)
{
    QString out;
    for (const QString &part : parts) {
        QString p = part;
        // The length test spares the backslash of a drive root: "C:\" has three characters and
        // stays whole, while "D:\Data\" becomes "D:\Data".
        while (p.endsWith(QLatin1Char('\\')) && p.size() > 3)
            p.chop(1);
        if (p.isEmpty())
            continue;
        if (out.isEmpty()) {
            out = p;
        } else {
            // Only later parts lose their leading backslashes, so a first part such as
            // "\\server\share" keeps its network form.
            while (p.startsWith(QLatin1Char('\\')))
                p.remove(0, 1);
            out = AddPathDelimiter(out) + p;
        }
    }
    return out;
}

// Files of a folder tree, links neither followed nor counted as folders.
int countTreeFiles(const QString &folder)
{
    int n = 0;
    win::FindData fd;
    win::FindHandle h = win::findFirstFile(LongPath(AddPathDelimiter(folder) + QLatin1Char('*')), &fd);
    // A folder that cannot be searched counts as zero files; the caller gets no error from here.
    if (h == win::InvalidFindHandle)
        return 0;
    // Subfolders are collected first and walked after the search handle is closed, so deep trees
    // do not hold one open handle per level.
    QStringList subs;
    do {
        if (fd.name == QLatin1String(".") || fd.name == QLatin1String(".."))
            continue;
        // A link to a folder matches neither branch. A link to a file lacks the directory
        // attribute and is counted like a file.
        if ((fd.attributes & faDirectory) && !(fd.attributes & faReparsePoint))
            subs.append(fd.name);
        else if (!(fd.attributes & faDirectory))
            ++n;
    } while (win::findNextFile(h, &fd));
    win::findClose(h);
    for (const QString &s : std::as_const(subs))
        n += countTreeFiles(AddPath(folder, s));
    return n;
}

// Takes the Windows code from the low 16 bits, so 0x80070005 gives 5. If those bits are zero in a
// failed result, access denied is returned, because callers read 0 as success.
int winErrorOf(HRESULT hr)
{
    const int code = int(quint32(hr) & 0xFFFF);
    return code ? code : int(win::ErrorAccessDenied);
}

} // namespace

// ---- the local folder as a destination of the synchronisation ----------------------------------------

TLocalSyncDest::TLocalSyncDest(const TTaskSettings &Task, TDestFileOps &Ops, TFileSystem TargetType)
    : S(Task), m_ops(Ops), m_targetType(TargetType)
{
}

// Returns true only for a complete listing. After false, ListError holds a nonzero code and Items
// may contain the part read so far, which must not be taken for the whole folder.
bool TLocalSyncDest::List(const QString &Folder, QList<TSyncItem> &Items)
{
    Items.clear();
    m_listError = 0;
    win::FindData fd;
    win::FindHandle h = win::findFirstFile(LongPath(AddPathDelimiter(Folder) + QLatin1Char('*')), &fd);
    if (h == win::InvalidFindHandle) {
        // A search for "*" in an ordinary folder finds at least "."; a drive root has no such
        // entry, so an empty one ends up here.
        if (win::lastError() == win::ErrorFileNotFound)
            return true; // an empty root folder
        m_listError = win::lastError() != 0 ? win::lastError() : quint32(win::ErrorAccessDenied);
        return false;
    }
    const bool driveRoot = IsDriveRoot(Folder);
    do {
        if (fd.name == QLatin1String(".") || fd.name == QLatin1String(".."))
            continue;
        TSyncItem item;
        item.Name = fd.name;
        item.Attr = fd.attributes;
        item.Dir = (fd.attributes & faDirectory) != 0;
        item.Link = (fd.attributes & faReparsePoint) != 0;
        // Hidden system folders count as system items only directly under a drive root. The same
        // attributes deeper in the tree have no such effect.
        item.System = item.Dir && driveRoot && (fd.attributes & faHidden) && (fd.attributes & faSysFile);
        item.Error = fd.error;
        SearchRecToFileInfo(fd, item.Info);
        Items.append(item);
    } while (win::findNextFile(h, &fd));
    // The loop also ends when reading breaks off, and only the last error tells the two apart. It
    // has to be read before findClose, which may change it.
    const bool complete = win::lastError() == win::ErrorNoMoreFiles;
    if (!complete)
        m_listError = win::lastError() != 0 ? win::lastError() : quint32(win::ErrorAccessDenied);
    win::findClose(h);
    return complete;
}

// Files and folders both count, since only the attributes are queried; a path whose attributes
// cannot be read counts as absent.
bool TLocalSyncDest::Exists(const QString &Path) { return FileGetAttr(Path, false) != faInvalid; }

// The two readers report success differently: the zip one with 0, the gzip one with true. An empty
// result means that the name could not be read.
QString TLocalSyncDest::StoredName(const QString &File, bool Zip)
{
    TGzFileInfo gi;
    if (Zip)
        return GetZipFileInfo(File, gi) == 0 ? gi.Filename : QString();
    return GetGzFileInfo(File, gi) ? gi.Filename : QString();
}

bool TLocalSyncDest::CanRecycle(bool Folder) const
{
    // Folders go to the Recycle Bin only from the volumes that keep them there whole.
    return !Folder || IsNtfsOrReFSKind(m_targetType);
}

// Works with the base folder given by the caller, whereas BackupSecurityFolders uses the BaseDir
// member.
QString TLocalSyncDest::SecurityFolder(TSecDirMode Mode, const QString &SecName, const QString &Folder,
                                       const QString &DstDir, const QString &Base)
{
    return SecurityFolderFor(Mode, SecName, Folder, DstDir, Base, Today());
}

QStringList TLocalSyncDest::BackupSecurityFolders(const QString &CurDst, const QString &DstDir, const QString &SubPath)
{
    QString mask, rel;
    // never a mask that names the destination folders themselves
    if (!BackupSecurityFolderMask(S.BakSec, CurDst, DstDir, SubPath, BaseDir, mask, rel) || mask.isEmpty())
        return {};
    // The search returns bare names, so the folder part of the mask is put back in front and the
    // relative part behind. Mask "D:\Bak\Old*" with rel "Docs" and a match "Old1" gives
    // "D:\Bak\Old1\Docs"; whether that subfolder exists is not checked here.
    const QString parent = ExtractFilePath(mask);
    TSearchRec sr;
    QStringList folders;
    if (FindFirst(mask, faDirectory | faHidden | faSysFile, sr) == 0) {
        do {
            if ((sr.Attr & faDirectory) && !(sr.Attr & faReparsePoint) && NotSpecialDir(sr.Name))
                folders.append(joinPath({AddPath(parent, sr.Name), rel}));
        } while (FindNext(sr) == 0);
        FindClose(sr);
    }
    return folders;
}

bool TLocalSyncDest::MakeFolder(const QString &Folder) { return m_ops.CreateDirWithLog(Folder, kS, true); }

// Returns 0 or a Windows error code on both ways; the shell's HRESULT is converted to match.
int TLocalSyncDest::DeleteFile(const QString &File, bool Recycle)
{
    if (Recycle) {
        const HRESULT hr = ShellDeleteFile(0, File, true, true);
        return hr == 0 ? 0 : winErrorOf(hr);
    }
    return RemoveFile(File, true);
}

int TLocalSyncDest::RenameFile(const QString &From, const QString &To, qint64 Attr)
{
    // Three cases follow: a file under the new name is replaced, a folder there goes through
    // RemoveFile first, and a free name is simply taken. A read-only target has its flag cleared
    // beforehand because Windows refuses to replace such a file.
    const quint32 old = FileGetAttr(To, false);
    if (old != faInvalid && !(old & faDirectory)) {
        // An earlier copy of that name is replaced in one rename, never deleted first: a
        // broken-off run leaves one of the two under the name.
        if (old & faReadOnly)
            ChangeFileAttr(To, faReadOnly, true, false);
        int e = ReplaceFile(From, To);
        // A negative Attr leaves the attributes alone. If setting them fails after the file has
        // moved, the code comes back negated, so 5 becomes -5 and differs from a failed rename.
        if (e == 0 && Attr >= 0) {
            const int a = FileSetAttr(To, quint32(Attr), true);
            e = a != 0 ? -a : 0;
        }
        return e;
    }
    if (old != faInvalid)
        RemoveFile(To, true);
    // The scope operator selects the free function; a plain RenameFile would mean this
    // three-argument method.
    return Attr >= 0 ? RenameFileSetAttr(From, To, quint32(Attr)) : ::RenameFile(From, To);
}

// Does not look at what stands under the new name, unlike RenameFile; clearing it is left to the
// caller.
int TLocalSyncDest::RenameFolder(const QString &From, const QString &To, qint64 Attr)
{
    return Attr >= 0 ? RenameFileSetAttr(From, To, quint32(Attr)) : ::RenameFile(From, To);
}

// Returns 0 for success, a Windows code when the shell fails, and -1 when the direct deletion
// fails. Only the direct deletion receives Deleted; the Recycle Bin way leaves it unchanged.
int TLocalSyncDest::DeleteTree(const QString &Folder, bool Link, bool Recycle, int &Deleted)
{
    (void)Link; // the tree deletion removes links as links and never walks what they point to
    if (Recycle) {
        const HRESULT hr = ShellDeleteDir(0, Folder, true, true);
        return hr == 0 ? 0 : winErrorOf(hr);
    }
    return m_ops.DeleteDestDir(Folder, kS, true, false, Deleted) ? 0 : -1;
}

int TLocalSyncDest::CountFiles(const QString &Folder) { return countTreeFiles(Folder); }

// Returns -1 without touching anything if the folder is missing or has content.
int TLocalSyncDest::RemoveEmptyFolder(const QString &Folder)
{
    if (!DirectoryExists(Folder, false) || !DirectoryIsEmpty(Folder))
        return -1;
    // The attributes are saved before the read-only flag, which would block the removal, is
    // cleared. If the folder stays after all, they are put back, limited to the bits that can be
    // set.
    const quint32 attr = FileGetAttr(Folder, false);
    ChangeFileAttr(Folder, faReadOnly, true, false);
    const int e = RemoveEmptyDirectory(Folder);
    if (e != 0 && attr != faInvalid)
        FileSetAttr(Folder, attr & faSettable, false);
    return e;
}

namespace {

// The file operations and the volume type are not carried here; they go into the destination
// object that localDest builds.
TDestSyncContext syncContext(const TLocalSyncContext &C)
{
    TDestSyncContext d{C.Task, C.Log, C.Display, C.Program};
    d.BaseDir = C.BaseDir;
    d.Encrypt = C.Encrypt;
    d.Times = C.Times;
    return d;
}

TLocalSyncDest localDest(const TLocalSyncContext &C)
{
    TLocalSyncDest d(C.Task, C.Ops, C.TargetType);
    d.BaseDir = C.BaseDir;
    return d;
}

} // namespace

// m_sync is given m_dest, so m_dest must be constructed first. That order comes from the member
// declarations in the class, not from this list, and must be kept there.
TLocalSync::TLocalSync(const TLocalSyncContext &Context) : m_dest(localDest(Context)), m_sync(syncContext(Context), m_dest) {}

// ---- the call of the run -------------------------------------------------------------------------------

bool TBackupRun::maySynchronise(const QString &SourcePath, const QString &DestFolder, const QString &Shown)
{
    // A source root in error ends the attempt here; its files would otherwise look as if they had
    // been removed from the source.
    const int code = SyncSourceRootError(SourcePath);
    if (code != 0) {
        const QString msg = rsSynchronize() + QStringLiteral(" - ") + SafeFormat(DirectoryErrorText(code), SourcePath);
        if (m_askFlag && !S.SkipDir)
            m_host.ErrorBox(msg, 0);
        mail(QStringLiteral("  *** ") + msg);
        m_log.WriteErrorToLog(llShort, kS, msg, quint32(code));
        ++ErrorCount;
        return false;
    }
    // A destination that holds a source is never synchronised: the source itself would go.
    if (holdsASource(DestFolder)) {
        const QString line = QStringLiteral("  *** ") + SafeFormat(rsSyncOverlapping(), Shown);
        mail(line);
        m_log.WriteToLog(line);
        ++ErrorCount;
        return false;
    }
    // A destination shared with an earlier entry of this run holds that entry's backup: it is
    // synchronised only when the two sources lie in each other as their destinations do.
    for (const auto &[dst, src] : std::as_const(EntryFolders)) {
        // An identical pair of folders cannot conflict with itself.
        if (SameDir(dst, DestFolder) && SameDir(src, SourcePath))
            continue;
        // Example: this entry copies C:\Data to D:\Bak and an earlier one copied C:\Data\Docs to
        // D:\Bak\Docs. The relative part "Docs" added to C:\Data gives the earlier source, so they
        // match; with E:\Docs as that source they would not. Destinations outside each other leave
        // the value true.
        bool matches = true;
        if (IsInPath(DestFolder, dst))
            matches = SamePath(AddPathDelimiter(AddPath(SourcePath, MakeRelativePath(AddPathDelimiter(DestFolder), dst))),
                               AddPathDelimiter(src));
        else if (IsInPath(dst, DestFolder))
            matches = SamePath(AddPathDelimiter(AddPath(src, MakeRelativePath(AddPathDelimiter(dst), DestFolder))),
                               AddPathDelimiter(SourcePath));
        // Unlike the two refusals above, this one leaves ErrorCount as it is.
        if (!matches) {
            const QString line = QStringLiteral("  *** ") + SafeFormat(rsSyncOverlapping(), Shown);
            mail(line);
            m_log.WriteToLog(line);
            return false;
        }
    }
    return true;
}

bool TBackupRun::runSync(TSyncDest &Dest, TExtensionList &Entry, const QString &SourcePath, const QString &DestFolder,
                         const QString &Shown)
{
    if (!maySynchronise(SourcePath, DestFolder, Shown))
        return false;
    const QString head = QStringLiteral("  ->  ") + rsSynchronize() + QStringLiteral(": ") + Shown;
    mail(head);
    m_log.WriteToLog(head);
    m_display.UpdatePrompt(synctext::BeingSynchronized(), Shown, 0);
    m_display.SetStepProgress(0);
    // Pausing stays off during the walk and is enabled again at the end. There is no return in
    // between; a new one would have to restore it.
    m_display.SetPauseEnabled(false);
    m_display.ProcessMessages();

    // The basic context also serves DropOldKind; the times and the folders recorded with errors
    // are added only for a full synchronisation.
    TDestSyncContext ctx = syncContext();
    ctx.Times.TodayStart = Today();
    ctx.Times.LastBackupTime = S.LastBackupTime;
    ctx.Times.CmdTmPeriod = m_selTimes.CmdTmPeriod;
    ctx.KeepFolders = EntryErrorFolders.Files;
    ctx.KeepTrees = EntryErrorFolders.Trees;
    TDestSync sync(ctx, Dest);
    // SyncCount serves as the expected total, and 0 means unknown. The number examined is stored
    // in it afterwards: if 120 files were examined, the next call shows 120 without counting
    // again.
    if (Entry.SyncCount == 0 && Dest.CountsAhead()) {
        m_display.UpdatePrompt(synctext::BeingSynchronized(), synctext::Found() + rsNoFiles(), 0);
        sync.CountSyncFiles(SourcePath, DestFolder, QString(), Entry);
    }
    m_display.SetSpeed(QString());
    m_display.SetActionHint(synctext::BeingSynchronized() + QStringLiteral(" (") + synctext::FilesPhrase(Entry.SyncCount) + QLatin1Char(')'));
    int examined = 0;
    // The run's counter includes earlier deletions, so the log needs the difference: 7 before and
    // 10 after are reported as 3.
    const int before = FilesDeletedSync;
    // SourcesRead is asked only after a successful walk, and both must hold. Deletions made before
    // a failure are still counted and logged below.
    const bool ok = sync.SyncDirectory(SourcePath, DestFolder, QString(), false, FilesDeletedSync, examined, Entry)
                    && sync.SourcesRead();
    Entry.SyncCount = quint32(examined);
    const QString status = QStringLiteral("    => ") + rsStatus() + synctext::DeletedPhrase(FilesDeletedSync - before);
    mail(status);
    m_log.WriteToLog(status);
    if (!ok) {
        const QString warning = QStringLiteral("  *** ") + rsSyncWarning();
        mail(warning);
        m_log.WriteToLog(warning);
    }
    m_display.SetStepProgress(0);
    m_display.SetPauseEnabled(true);
    m_display.ProcessMessages();
    return ok;
}

TDestSyncContext TBackupRun::syncContext()
{
    TDestSyncContext ctx{S, m_log, m_display, m_ctx.Program};
    ctx.BaseDir = BaseDir;
    ctx.Encrypt = Encrypt;
    return ctx;
}

bool TBackupRun::DropOldKind(TSyncDest &Dest, const QString &DestDir, const QString &SubPath, const TSyncItem &Item)
{
    // The run's synchronisation of the entry takes it where it synchronises the entry after (or
    // before) its copy; otherwise it is deleted.
    const bool asSync = SyncAllowed && !ClearDest;
    TDestSync sync(syncContext(), Dest);
    int deleted = 0;
    const bool ok = sync.DropOldKind(DestDir, SubPath, Item, asSync, deleted);
    // The number deleted enters the run's figure only when the removal counts as synchronisation;
    // otherwise it is dropped.
    if (asSync)
        FilesDeletedSync += deleted;
    return ok;
}

// A failed synchronisation sets the warning but does not stop the copy. The backup line is logged
// even when nothing was synchronised first.
void TBackupRun::syncBeforeCopy(const std::function<bool()> &Sync)
{
    if (S.SyncBefore && !Sync())
        SyncWarning = true;
    const QString line = QStringLiteral("  ->  ") + rsDataBackup();
    mail(line);
    m_log.WriteToLog(line);
}

// Sync stands first in the second condition on purpose: with the list checks before it, a nonempty
// list would end the evaluation and the synchronisation would not run.
void TBackupRun::syncAfterCopy(int Errors, const std::function<bool()> &Sync)
{
    const TErrorFolders &kept = EntryErrorFolders;
    // Errors already covered by the recorded folders do not block the synchronisation. With
    // kept.Errors at 3, a total of 3 lets it run and a total of 4 skips it.
    if (Errors > kept.Errors) {
        const QString line = QStringLiteral("  *** ") + rsSyncSkipped();
        mail(line);
        m_log.WriteToLog(line);
        SyncWarning = true;
    } else if (!Sync() || !kept.Files.isEmpty() || !kept.Trees.isEmpty()) {
        // Recorded folders leave a warning even after a successful synchronisation.
        SyncWarning = true;
    }
}
