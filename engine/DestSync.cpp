#include "foundation/ProgramContext.h"
#include "DestSync.h"

#include "BackupRun.h"
#include "EngineConsts.h"
#include "LogService.h"
#include "RunDisplay.h"
#include "SecurityCopies.h"
#include "StoredNames.h"

#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/NetShareUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinError.h"
#include "platform/WinMounts.h"
#include "tasks/DerivedNames.h"
#include "tasks/ExtensionList.h"
#include "tasks/SecCopyNames.h"
#include "tasks/TaskSettings.h"

#include <cmath>

using namespace EngineConsts;

namespace {

const QString kS = QStringLiteral("S");
const QString kSix = QStringLiteral("      ");
const QString kEight = QStringLiteral("        ");

// Texts of the synchronisation.
QString rsIsBeingSynchronized() { return gtx("is being synchronized"); }
QString rsFound() { return gtx("Found: "); }
QString rsExamined() { return gtx("File at destination is being examined: \"%s\""); }
QString rsExistingSource() { return gtx("Existing source file: \"%s\""); }
QString rsDirWithCopies() { return gtx("Directory \"%s\" contains security copies and was not deleted"); }
QString rsDirToRecycleBin() { return gtx("Directory was moved to Recycle Bin: \"%s\""); }
QString rsDirDeleted() { return gtx("Directory was deleted: \"%s\""); }
QString rsDirNotSynced() { return gtx("Directory was not synchronized because of errors during backup: \"%s\""); }

QString filesPhrase(qint64 n) { return CountText(rsNoFiles(), rsOneFile(), rsNFiles(), n, true); }
QString deletedPhrase(qint64 n) { return CountText(rsNoFilesDeleted(), rsOneFileDeleted(), rsFilesDeleted(), n, true); }

bool endsWithCI(const QString &s, const char *tail) { return s.endsWith(QLatin1String(tail), Qt::CaseInsensitive); }

// Without its trailing delimiter, except for a drive root.
QString folderPath(const QString &path)
{
    return IsDriveRoot(path) ? AddPathDelimiter(path) : RemovePathDelimiter(path);
}

// The file-name part of a name stored inside an archive or a gzip header.
QString storedFileName(const QString &stored)
{
    QString s = stored;
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return ExtractFileName(s);
}

bool isListedDir(const TExtensionList &Entry, const QString &sourceFolder)
{
    const QString withDelim = AddPathDelimiter(sourceFolder);
    return Entry.SubDirList.IndexOf(withDelim) >= 0 || Entry.SubDirList.IndexOf(RemovePathDelimiter(withDelim)) >= 0;
}

// Whether a source item is there. Only "not found" answers count as missing: an item that cannot
// be checked (access denied, a busy volume) is taken as existing, so it never makes its backup
// look like an orphan.
bool sourceExists(const QString &path) { return !FileIsMissing(path); }

// A source file (not a folder, which the source name may take now) for a stored copy.
bool sourceFileExists(const QString &path)
{
    const quint32 a = FileGetAttr(path, false);
    return a == faInvalid ? sourceExists(path) : !(a & faDirectory);
}

bool hasPrefix(const QString &Name, const QString &Prefix)
{
    return !Prefix.isEmpty() && MatchesFileMask(Name, Prefix + QLatin1Char('*'));
}

} // namespace

QString synctext::BeingSynchronized() { return rsIsBeingSynchronized(); }
QString synctext::Found() { return rsFound(); }
QString synctext::FilesPhrase(qint64 N) { return filesPhrase(N); }
QString synctext::DeletedPhrase(qint64 N) { return deletedPhrase(N); }

int SyncSourceRootError(const QString &SourceRoot)
{
    const QString root = folderPath(SourceRoot);
    if (root.isEmpty())
        return int(win::ErrorPathNotFound);
    if (!IsPathAvailable(root))
        return int(win::ErrorPathNotFound);
    // A configured mount point with nothing mounted: the folder seen is not the source volume.
    if (!win::unmountedMountPointOf(root).isEmpty())
        return int(win::ErrorNotReady);
    const quint32 attr = FileGetAttr(root, true);
    if (attr == faInvalid) {
        const quint32 e = win::lastError();
        return e == 0 || e == win::ErrorFileNotFound ? int(win::ErrorPathNotFound) : int(e);
    }
    if (!(attr & faDirectory))
        return int(win::ErrorPathNotFound);
    int error = 0;
    if (!IsDirectoryReadable(root, error))
        return error ? error : int(win::ErrorAccessDenied);
    qint64 freeBytes = 0, totalBytes = 0;
    if (!QueryDiskSpace(AddPathDelimiter(root), freeBytes, totalBytes))
        return int(win::ErrorNotReady);
    return 0;
}

TDestSync::TDestSync(const TDestSyncContext &Context, TSyncDest &Dest)
    : S(Context.Task), m_log(Context.Log), m_display(Context.Display), m_program(Context.Program), m_dest(Dest),
      m_baseDir(Context.BaseDir),
      m_encrypt(Context.Encrypt), m_times(Context.Times), m_keepFolders(Context.KeepFolders),
      m_keepTrees(Context.KeepTrees)
{
}

QString TDestSync::indent() const { return LogIndentText(m_log.CurrentLogMode()); }

int TDestSync::successLevel() const { return m_log.CurrentLogMode() == 3 ? llVerbose : llLong; }

void TDestSync::logFailure(int Level, const QString &Msg, int Error)
{
    const QString text = m_dest.ErrorText();
    if (!text.isEmpty())
        m_log.WriteErrorToLog(Level, kS, Msg, text);
    else if (Error > 0)
        m_log.WriteErrorToLog(Level, kS, Msg, quint32(Error));
    else
        m_log.WriteErrorToLog(Level, kS, Msg, QString());
}

// ---- counting ------------------------------------------------------------------------------------

void TDestSync::CountSyncFiles(const QString &SrcRoot, const QString &DstRoot, const QString &SubPath,
                               TExtensionList &Entry)
{
    const QString dst = SubPath.isEmpty() ? DstRoot : AddPath(DstRoot, SubPath);
    QList<TSyncItem> items;
    const bool complete = m_dest.List(dst, items);
    for (const TSyncItem &it : std::as_const(items)) {
        if (m_display.Stopped())
            return;
        if (!it.Dir || it.Link || it.Error)
            continue;
        if (S.SyncMode != 1) {
            const bool listed = isListedDir(Entry, AddPath(SubPath.isEmpty() ? SrcRoot : AddPath(SrcRoot, SubPath), it.Name));
            if (Entry.IncludeDirs != listed)
                continue;
        }
        CountSyncFiles(SrcRoot, DstRoot, SubPath.isEmpty() ? it.Name : SubPath + QLatin1Char('\\') + it.Name, Entry);
    }
    if (m_display.Stopped() || !complete)
        return;
    for (const TSyncItem &it : std::as_const(items)) {
        if (it.Dir || it.Error)
            continue;
        if (it.Name.compare(TimeStampFileName, Qt::CaseInsensitive) == 0)
            continue;
        QString name = it.Name;
        if (S.Compress && endsWithCI(name, ".gz"))
            name.chop(3);
        else if (S.Compress && endsWithCI(name, ".gze"))
            name.chop(4);
        else if (S.ZipCompress && endsWithCI(name, ".zip"))
            name.chop(4);
        else if (m_encrypt && endsWithCI(name, ".enc"))
            name.chop(4);
        QString ext;
        if (S.SyncMode == 1 || (MatchesExtension(name, Entry, ext) && Entry.FFilter.MatchesFilter(name)))
            ++Entry.SyncCount;
    }
    m_display.UpdatePrompt(rsIsBeingSynchronized(), DstRoot + QStringLiteral(" - ") + rsFound() + filesPhrase(Entry.SyncCount),
                           0);
    m_display.ProcessMessages();
}

// ---- security folders of the backup ----------------------------------------------------------------

void TDestSync::deleteSecurityCopies(const QString &CurDst, const QString &DstDir, const QString &SubPath,
                                     const QString &FileMask)
{
    if (FileMask.isEmpty())
        return;
    for (const QString &dir : m_dest.BackupSecurityFolders(CurDst, DstDir, SubPath)) {
        QList<TSyncItem> items;
        m_dest.List(dir, items);
        for (const TSyncItem &it : std::as_const(items)) {
            if (!it.Dir && MatchesFileMask(it.Name, FileMask))
                m_dest.DeleteFile(AddPath(dir, it.Name), false); // failures are of no concern here
        }
    }
}

void TDestSync::removeEmptySecurityDirs(const QString &CurDst, const QString &DstDir, const QString &SubPath)
{
    for (const QString &dir : m_dest.BackupSecurityFolders(CurDst, DstDir, SubPath))
        m_dest.RemoveEmptyFolder(dir);
}

QString TDestSync::syncFolderForFiles(const QString &CurDst, const QString &DstDir) const
{
    // The dated layout of the backup's copies has no dated folders for synchronisation copies.
    const TSecDirMode mode = S.SyncSec.DirMode == TSecDirMode::RootDate ? TSecDirMode::RootDir : S.SyncSec.DirMode;
    const QString name = S.SyncSec.DirPrefix + m_program.Settings.SecCopySettings.SyncSuffix;
    const QString folder = m_dest.SecurityFolder(mode, name, CurDst, DstDir, m_baseDir);
    // No folder can be formed (no name): the copy stays in its own folder.
    return AddPathDelimiter(folder.isEmpty() ? RemovePathDelimiter(CurDst) : folder);
}

// A synchronisation security copy made in its own folder, also one numbered because its name
// was taken.
bool TDestSync::isSyncCopy(const QString &Name, const QString &Storage, bool Zip, bool Gzip, bool Enc) const
{
    auto copy = [&](const QString &n) { return !IsNotSyncCopy(n, S.SyncSec.FileSuffix, Zip, Gzip, Enc); };
    if (copy(Name))
        return true;
    const bool withStorage = !Storage.isEmpty() && Name.endsWith(Storage, Qt::CaseInsensitive);
    QString natural;
    int n = 0;
    return SplitNumberedName(withStorage ? Name.chopped(Storage.size()) : Name, natural, n)
           && copy(withStorage ? natural + Name.right(Storage.size()) : natural);
}

// Security folders of the synchronisation and of the backup are never orphans.
bool TDestSync::isKeptSecurityFolder(const QString &Name) const
{
    if (S.KeepSync) {
        const QString secName = S.SyncSec.DirMode == TSecDirMode::None ? S.SyncSec.DirPrefix
                                                            : S.SyncSec.DirPrefix + m_program.Settings.SecCopySettings.SyncSuffix;
        if (hasPrefix(Name, secName))
            return true;
    }
    return S.KeepBak && hasPrefix(Name, S.BakSec.DirPrefix);
}

// ---- orphan folders ----------------------------------------------------------------------------------

bool TDestSync::removeOrphanDirectory(const QString &DstDir, const QString &SubPath, const TSyncItem &Item,
                                      int &Deleted, int &Count)
{
    const QString &Name = Item.Name;
    const QString relPath = SubPath.isEmpty() ? Name : SubPath + QLatin1Char('\\') + Name;
    const QString shown = m_dest.Shown(relPath);
    const QString path = AddPath(DstDir, relPath);
    const QString parent = SubPath.isEmpty() ? RemovePathDelimiter(DstDir) : AddPath(DstDir, SubPath);
    m_display.UpdatePrompt(rsIsBeingSynchronized(), path, 0);

    if (isKeptSecurityFolder(Name)) {
        m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsDirWithCopies(), shown));
        return true;
    }
    if (S.KeepSync) {
        const QString secName = S.SyncSec.DirPrefix + m_program.Settings.SecCopySettings.SyncSuffix;
        const qint64 keep = S.NoAttributes || !m_dest.KeepsAttributes() ? -1 : qint64(Item.Attr & faSettable);
        const QString suffix = ExpandSyncFileSuffix(S.SyncSec.DirSuffix, Item.Info.FileTime);
        QString newPath;
        if (S.SyncSec.DirMode == TSecDirMode::None) {
            newPath = AddPath(parent, S.SyncSec.DirPrefix + Name + suffix);
        } else {
            // Folders go to the same places in every root layout; the drive split is for files.
            const TSecDirMode mode = S.SyncSec.DirMode == TSecDirMode::SubDir || S.SyncSec.DirMode == TSecDirMode::SepDir ? S.SyncSec.DirMode
                                                                                                    : TSecDirMode::RootDir;
            const QString folder = m_dest.SecurityFolder(mode, secName, parent, DstDir, m_baseDir);
            if (folder.isEmpty() || !m_dest.MakeFolder(folder)) {
                logFailure(llShort, SafeFormat(rsCouldNotCreateDir(), folder.isEmpty() ? secName : folder), 0);
                return false;
            }
            newPath = AddPath(folder, Name + suffix);
        }
        const QString relNew = m_dest.Shown(MakeRelativePath(AddPathDelimiter(DstDir), newPath));
        // The copy must land beside or away from the folder, never on it or inside it.
        if (SamePath(newPath, path) || IsInPath(path, newPath))
            return true;
        int dummy = 0;
        if (m_dest.Exists(newPath) && m_dest.DeleteTree(newPath, false, false, dummy) != 0) {
            logFailure(llShort, SafeFormat(rsErrorDeletingDir(), m_dest.Shown(newPath)), 0);
            return false;
        }
        const int n = Item.Link ? 0 : m_dest.CountFiles(path);
        const int e = m_dest.RenameFolder(path, newPath, keep);
        if (e <= 0) {
            // Renamed (a failure of the attributes alone leaves the folder at its new place).
            Deleted += n;
            Count += n;
            m_log.WriteToLog(llLong, indent() + SafeFormat(rsWasRenamed(), rsDirectory(), shown, relNew)
                                         + QStringLiteral(" (") + filesPhrase(n) + QLatin1Char(')'));
            return true;
        }
        logFailure(llLong, SafeFormat(rsErrorRenaming(), rsDirectory(), shown, relNew), e);
        return false;
    }

    const bool recycle = S.SyncRecycle && m_dest.CanRecycle(true);
    const int n = Item.Link ? 0 : m_dest.CountFiles(path);
    int removed = 0;
    // The tree deletion removes links as links and never walks what they point to.
    const int e = m_dest.DeleteTree(path, Item.Link, recycle, removed);
    const int files = recycle ? n : removed;
    Deleted += files;
    Count += files;
    if (e == 0) {
        m_log.WriteToLog(successLevel(), indent() + SafeFormat(recycle ? rsDirToRecycleBin() : rsDirDeleted(), shown)
                                             + QStringLiteral(" (") + filesPhrase(files) + QLatin1Char(')'));
        return true;
    }
    // A folder that is still there is reported, never announced as deleted.
    logFailure(llShort, SafeFormat(rsErrorDeletingDir(), shown), e);
    return false;
}

TDestSync::TStoredOf TDestSync::describe(const QString &N, const QString &DstPath, const TStoredNames *Stored)
{
    // A destination that can read the name stored in a compressed copy takes it from there
    // (with security copies kept, the file name alone does not tell); the others go by the
    // file name.
    const bool readsHeaders = m_dest.ReadsStoredNames();
    TStoredOf d;
    d.Base = N;
    // A one-entry zip copy (Zip) or a gzip copy, whose storage suffix is Chop characters long.
    const auto compressed = [&](bool Zip, int Chop, bool Encrypted) {
        if (S.KeepBak && readsHeaders) {
            const QString stored = m_dest.StoredName(DstPath, Zip);
            if (stored.isEmpty())
                return;
            d.Base = storedFileName(stored);
        } else {
            d.Base = N.chopped(Chop);
        }
        (Zip ? d.Zip : d.Gzip) = true;
        d.Enc = Encrypted;
    };
    if (endsWithCI(N, ".zip")) {
        if (S.ZipCompress)
            compressed(true, 4, false);
    } else if (endsWithCI(N, ".gz") || endsWithCI(N, ".gze")) {
        const bool encrypted = endsWithCI(N, ".gze");
        if (S.Compress)
            compressed(false, encrypted ? 4 : 3, encrypted);
    } else if (endsWithCI(N, ".enc")) {
        d.Enc = true;
        if (m_encrypt)
            d.Base = N.chopped(4);
    }
    d.StorageExt = d.Base == N ? QString() : N.mid(N.lastIndexOf(QLatin1Char('.')));
    d.SourceName = d.Base;
    // The stored copy of a file of the source folder, by the names the backup gave.
    const QString owner = Stored ? Stored->SourceOf(N) : QString();
    if (!owner.isEmpty()) {
        d.SourceName = owner;
        d.Listed = true;
        return d;
    }
    const TSecSettings &bak = S.BakSec;
    const QString bakSuffix = bak.FileSuffix.isEmpty() && bak.DirMode == TSecDirMode::None ? m_program.Settings.SecCopySettings.BakSuffix
                                                                                 : bak.FileSuffix;
    if ((!(d.Zip || d.Gzip) || !readsHeaders) && S.KeepBak && ContainsBakSuffix(d.Base, bakSuffix, true))
        d.SourceName = RemoveBakSuffix(d.Base, bakSuffix);
    return d;
}

int TDestSync::disposeFile(const QString &CurDst, const QString &DstDir, const QString &SubPath, const TSyncItem &It,
                           const TStoredOf &D, int &Deleted, const TStoredNames *Stored)
{
    const QString &N = It.Name;
    const QString dstPath = CurDst + N;
    const QString dstBase = AddPathDelimiter(DstDir);
    const QString relOld = m_dest.Shown(MakeRelativePath(dstBase, dstPath));
    const qint64 keep = S.NoAttributes || !m_dest.KeepsAttributes() ? -1 : qint64(It.Attr & faSettable);
    if (S.KeepSync) {
        QString newName;
        bool made = true;
        const QString storage = D.Zip    ? QStringLiteral(".zip")
                                : D.Gzip ? (D.Enc ? QStringLiteral(".gze") : QStringLiteral(".gz"))
                                : D.Enc  ? QStringLiteral(".enc")
                                         : QString();
        const QString copyName = MakeSyncCopyName(D.SourceName, S.SyncSec.FileSuffix, It.Info.FileTime);
        if (S.SyncSec.DirMode == TSecDirMode::None) {
            // Already a synchronisation security copy: it stays as it is.
            if (isSyncCopy(N, storage, D.Zip, D.Gzip, D.Enc))
                return 0;
            // Beside the stored copies of the folder: never under the name of one.
            newName = CurDst + (Stored ? Stored->FreeName(copyName, storage) : copyName + storage);
        } else {
            const QString folder = syncFolderForFiles(CurDst, DstDir);
            made = m_dest.MakeFolder(folder);
            newName = folder + copyName + storage;
        }
        const QString relNew = m_dest.Shown(MakeRelativePath(dstBase, newName));
        int e = 0;
        if (SamePath(newName, dstPath))
            e = int(win::ErrorAlreadyExists);
        else if (!made)
            e = int(win::ErrorPathNotFound);
        else
            e = m_dest.RenameFile(dstPath, newName, keep);
        if (e == 0) {
            ++Deleted;
            m_display.WriteStatus(2, deletedPhrase(Deleted));
            m_log.WriteToLog(llLong, indent() + SafeFormat(rsWasRenamed(), rsFile(), relOld, relNew));
            return S.SyncSec.DirMode != TSecDirMode::None && S.SyncSec.DirMode != TSecDirMode::SubDir ? 1 : 2;
        }
        QString msg = SafeFormat(rsErrorRenaming(), rsFile(), relOld, relNew);
        if (m_dest.KeepsAttributes())
            msg += QStringLiteral(" (") + AttributeLetters(FileGetAttr(e < 0 ? newName : dstPath, false)) + QLatin1Char(')');
        logFailure(llLong, msg, std::abs(e));
        return -1;
    }
    const TSecSettings &bak = S.BakSec;
    if (S.KeepBak && bak.DirMode != TSecDirMode::None) {
        // Numbered copies too: the counter matches any number.
        deleteSecurityCopies(CurDst, DstDir, SubPath,
                             SecurityCopyMask(bak, D.Base, D.StorageExt).replace(QLatin1Char('#'), QLatin1Char('*')));
    }
    const bool recycle = S.SyncRecycle && m_dest.CanRecycle(false);
    const int e = m_dest.DeleteFile(dstPath, recycle);
    if (e == 0) {
        ++Deleted;
        m_display.WriteStatus(2, deletedPhrase(Deleted));
        m_log.WriteToLog(successLevel(), indent() + SafeFormat(recycle ? rsMovedToRecycleBin() : rsFileDeleted(), relOld));
        return 1;
    }
    logFailure(llShort, SafeFormat(rsErrorDeletingFile(), relOld), e);
    return -1;
}

bool TDestSync::DropOldKind(const QString &DstDir, const QString &SubPath, const TSyncItem &Item, bool AsSync,
                            int &Deleted)
{
    const QString curDst = AddPathDelimiter(SubPath.isEmpty() ? DstDir : AddPath(DstDir, SubPath));
    if (AsSync) {
        if (Item.Dir) {
            int count = 0;
            return removeOrphanDirectory(DstDir, SubPath, Item, Deleted, count);
        }
        return disposeFile(curDst, DstDir, SubPath, Item, describe(Item.Name, curDst + Item.Name), Deleted) >= 0;
    }
    // Without synchronisation the new kind takes the place: the old one is deleted. (Security
    // folders are never an old kind of anything.)
    const QString path = curDst + Item.Name;
    const QString shown = m_dest.Shown(MakeRelativePath(AddPathDelimiter(DstDir), path));
    if (Item.Dir) {
        if (isKeptSecurityFolder(Item.Name))
            return true;
        int removed = 0;
        const int e = m_dest.DeleteTree(path, Item.Link, false, removed);
        Deleted += removed;
        if (e == 0) {
            m_log.WriteToLog(llLong, kSix + SafeFormat(rsDirDeleted(), shown) + QStringLiteral(" (")
                                         + filesPhrase(removed) + QLatin1Char(')'));
            return true;
        }
        logFailure(llShort, SafeFormat(rsErrorDeletingDir(), shown), e);
        return false;
    }
    const int e = m_dest.DeleteFile(path, false);
    if (e == 0) {
        ++Deleted;
        m_log.WriteToLog(llLong, kSix + SafeFormat(rsFileDeleted(), shown));
        return true;
    }
    logFailure(llShort, SafeFormat(rsErrorDeletingFile(), shown), e);
    return false;
}

// ---- one folder ------------------------------------------------------------------------------------

bool TDestSync::SyncDirectory(const QString &SrcDir, const QString &DstDir, const QString &SubPath,
                              bool ParentSelected, int &Deleted, int &Count, TExtensionList &Entry)
{
    // 1. The source root must still be there (and be the volume it was).
    if (SyncSourceRootError(SrcDir) != 0)
        return false;
    const QString curSrc = AddPathDelimiter(SubPath.isEmpty() ? SrcDir : AddPath(SrcDir, SubPath));
    const QString curDst = AddPathDelimiter(SubPath.isEmpty() ? DstDir : AddPath(DstDir, SubPath));
    const bool root = SubPath.isEmpty();
    const int mode = S.SyncMode;
    // A folder whose backup met errors keeps its stored items as they are.
    const auto keptBack = [&] {
        m_log.WriteToLog(QStringLiteral("  *** ") + SafeFormat(rsDirNotSynced(), curDst));
        return true;
    };
    if (!m_keepTrees.isEmpty() && m_keepTrees.contains(SubPath.toLower()))
        return keptBack();
    // 2. The destination folder can be worked on.
    if (!m_dest.Reach(curDst))
        return false;
    m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsCurrentDirectory(), curDst));

    // 3. Subfolders.
    QList<TSyncItem> items;
    const bool complete = m_dest.List(curDst, items);
    // A folder that cannot be read is not synchronised (nothing in it is deleted), and the log
    // names it with the host's error.
    if (!complete) {
        if (const quint32 e = m_dest.ListError())
            m_log.WriteErrorToLog(llShort, kS, SafeFormat(DirectoryErrorText(int(e)), curDst), e);
    }
    bool result = true;
    int subFolders = 0;
    for (const TSyncItem &it : std::as_const(items)) {
        if (m_display.Stopped())
            break;
        if (!it.Dir || it.System)
            continue;
        ++subFolders;
        if (it.Error != 0) {
            // A name that clashes by case with another: never touched.
            m_log.WriteErrorToLog(llShort, kS, SafeFormat(rsNameClash(), curDst + it.Name), it.Error);
            result = false;
            continue;
        }
        const QString subPath = root ? it.Name : SubPath + QLatin1Char('\\') + it.Name;
        const QString srcFolder = curSrc + it.Name;
        bool exists = false;
        bool unmounted = false;
        {
            const quint32 a = FileGetAttr(srcFolder, false);
            if (a == faInvalid)
                exists = sourceExists(srcFolder); // unreadable counts as there
            else if (a & faDirectory) {
                exists = S.UseJunctions || !(a & faReparsePoint); // a link not followed has no folder
                // A mount point with nothing mounted on it: the folder seen is not the volume
                // whose backup lies here (another entry may back it up), so it is left alone.
                unmounted = !(a & faReparsePoint) && !win::unmountedMountPointOf(srcFolder).isEmpty();
            }
        }
        if (unmounted) {
            m_log.WriteToLog(llVerbose, kSix + SafeFormat(DirectoryErrorText(int(win::ErrorNotReady)), srcFolder));
            continue;
        }
        const bool listed = isListedDir(Entry, srcFolder);
        enum { Keep, Recurse, RecurseUnselected, Remove } action = Keep;
        if (mode == 1) {
            action = exists ? Recurse : Remove;
        } else if (Entry.IncludeDirs) {
            if (ParentSelected || listed)
                action = exists ? Recurse : Remove;
            else if (exists)
                action = RecurseUnselected;
            else
                action = mode == 3 ? Remove : Keep;
        } else if (!listed) {
            action = exists ? Recurse : Remove;
        } else {
            action = mode == 3 ? Remove : Keep;
        }
        if (it.Link && action != Remove)
            continue; // a link at the destination is never entered
        switch (action) {
        case Recurse:
            result = SyncDirectory(SrcDir, DstDir, subPath, true, Deleted, Count, Entry) && result;
            break;
        case RecurseUnselected: {
            // A folder that is not selected may hold selected folders: it is walked, and in
            // mode 3 removed only when no folder is left in it.
            const bool r = SyncDirectory(SrcDir, DstDir, subPath, false, Deleted, Count, Entry);
            result = r && result;
            if (r && mode == 3 && !m_display.Stopped()) {
                QList<TSyncItem> left;
                bool hasSub = !m_dest.List(AddPath(DstDir, subPath), left);
                for (const TSyncItem &l : std::as_const(left))
                    hasSub = hasSub || l.Dir;
                if (!hasSub)
                    result = removeOrphanDirectory(DstDir, SubPath, it, Deleted, Count) && result;
            }
            break;
        }
        case Remove:
            result = removeOrphanDirectory(DstDir, SubPath, it, Deleted, Count) && result;
            break;
        case Keep:
            break;
        }
    }
    if (result && !complete)
        result = false;

    // 4. Files only while every subfolder went well, and only in a selected folder.
    if (!result || m_display.Stopped() || !(root || ParentSelected))
        return result;
    if (!m_keepFolders.isEmpty() && m_keepFolders.contains(SubPath.toLower()))
        return keptBack();

    // 5. Files.
    m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsScanForFiles(), curDst));
    m_display.UpdatePrompt(rsIsBeingSynchronized(), curDst, 0);
    m_display.ProcessMessages();
    int examined = 0, left = 0;
    const TSecSettings &bak = S.BakSec;
    // The stored names of the source folder's files, settled as the backup settles them: a file
    // stored under a name of its own ("~2", a form kept apart from the program's files) is the
    // copy of its source, and no copy the synchronisation keeps takes such a name. A folder no
    // longer there lists nothing: each name is judged by itself.
    TStoredNames names(S, m_encrypt);
    quint32 srcError = 0;
    const TStoredNames *stored = names.ReadSourceFolder(curSrc, &srcError) ? &names : nullptr;
    if (srcError != 0 && srcError != win::ErrorPathNotFound) {
        // A source folder that is there but cannot be read does not tell which of its files
        // are gone: the folder's stored files stay as they are (those of its parent folders
        // are synchronised as ever: their own listings tell).
        m_log.WriteErrorToLog(llShort, kS, SafeFormat(DirectoryErrorText(int(srcError)), curSrc), srcError);
        m_sourcesRead = false;
        return result;
    }
    for (const TSyncItem &it : std::as_const(items)) {
        if (it.Dir)
            continue;
        const QString N = it.Name;
        if (IsInternalFile(true, N) && (root || N.compare(TimeStampFileName, Qt::CaseInsensitive) == 0))
            continue;
        if (IsLinkFile(N))
            continue;
        if (it.Error != 0) {
            m_log.WriteErrorToLog(llShort, kS, SafeFormat(rsNameClash(), curDst + N), it.Error);
            result = false;
            continue;
        }
        const QString dstPath = curDst + N;
        m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsExamined(), dstPath));
        m_log.WriteToLog(llVerbose, kEight + SizeText(it.Info.Size) + QLatin1Char(' ') + AttributeLetters(it.Attr)
                                        + QLatin1Char(' ') + FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), it.Info.DateTime));
        ++examined;
        ++Count;

        // 7. Base name, flags and source name.
        const TStoredOf d = describe(N, dstPath, stored);
        const bool zip = d.Zip, gzip = d.Gzip;
        const QString &sourceName = d.SourceName;
        const QString srcPath = curSrc + sourceName;

        bool orphan;
        QString existing = srcPath;
        if (mode == 3 && Entry.IncludeDirs && root) {
            // 6. Files of the root of an include selection are never part of it.
            orphan = true;
        } else {
            if (Entry.SyncCount > 0) {
                m_display.SetStepProgress(int(std::nearbyint(100.0 / Entry.SyncCount * Count)));
            }
            m_display.ProcessMessages();
            // 8. Orphan test.
            const bool noCompN = S.NoCompressTypes.contains(FileTypeOf(N), Qt::CaseInsensitive);
            // A source that is a folder now leaves its old stored copy an orphan of its old kind.
            if (d.Listed) {
                orphan = false; // (its source was listed)
            } else if (zip) {
                orphan = !sourceFileExists(srcPath);
            } else if (gzip) {
                orphan = !sourceFileExists(srcPath);
                if (orphan && noCompN && sourceFileExists(curSrc + N)) {
                    orphan = false; // a source file that itself ends in ".gz", stored as it is
                    existing = curSrc + N;
                }
            } else if (S.Compress && !S.NoCompressTypes.contains(FileTypeOf(sourceName), Qt::CaseInsensitive)) {
                orphan = true; // a plain file where the compressed copy is the backup
            } else if (m_encrypt && !d.Enc) {
                orphan = true; // a plain file where the encrypted copy is the backup
            } else {
                orphan = !sourceFileExists(srcPath);
            }
            if (mode == 2 || mode == 3) {
                QString ext;
                bool selected = MatchesExtension(sourceName, Entry, ext) && Entry.FFilter.MatchesFilter(sourceName);
                if (selected) {
                    TFileInfo info;
                    // A source file whose facts cannot be read keeps its selection.
                    if (GetFileInfoRec(srcPath, info))
                        selected = IsFileSelected(info, Entry, m_times);
                }
                if (mode == 2)
                    orphan = orphan && selected && !(Entry.IncludeDirs && root);
                else
                    orphan = orphan || !selected;
            }
        }

        if (!orphan) {
            m_log.WriteToLog(llVerbose, kEight + SafeFormat(rsExistingSource(), existing));
        } else {
            // 9. Rename, recycle or delete.
            const int r = disposeFile(curDst, DstDir, SubPath, it, d, Deleted, stored);
            if (r < 0)
                result = false;
            else if (r == 1)
                ++left;
        }
        if (m_display.Stopped())
            return result;
        m_display.ProcessMessages();
    }

    // 10. Emptied security folders of the backup.
    if (!S.KeepSync && S.KeepBak && bak.DirMode != TSecDirMode::None
        && !MatchesFileMask(ExtractFileName(RemovePathDelimiter(curDst)), bak.DirPrefix + QLatin1Char('*')))
        removeEmptySecurityDirs(curDst, DstDir, SubPath);

    // 11. A folder that this pass emptied goes when the task asks for it. Files the pass leaves
    // alone (link information files, the program's own files) keep it.
    if (!root && subFolders == 0 && left == examined && S.DelEmptyDirs) {
        const int e = m_dest.RemoveEmptyFolder(RemovePathDelimiter(curDst));
        if (e == 0) {
            m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsEmptyDirDeleted(), curDst));
        } else if (e > 0) {
            logFailure(llShort, SafeFormat(rsErrorDeletingDir(), curDst), e);
            result = false;
        }
    }
    return result;
}
