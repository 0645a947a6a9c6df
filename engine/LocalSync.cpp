#include "LocalSync.h"

#include "BackupRun.h"
#include "DestFileOps.h"
#include "EngineConsts.h"
#include "LogService.h"
#include "RunDisplay.h"
#include "SecurityCopies.h"

#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/LongPathUtils.h"
#include "foundation/NetShareUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WinShell.h"
#include "platform/WinError.h"
#include "platform/WinFind.h"
#include "platform/WinMounts.h"
#include "tasks/ExtensionList.h"
#include "tasks/SecCopyNames.h"
#include "tasks/TaskSettings.h"
#include "transfer/BackupFileInfo.h"
#include "transfer/ZipUtils.h"
#include "foundation/ProgramContext.h"

#include <cmath>

using namespace EngineConsts;

namespace {

const QString kS = QStringLiteral("S");
const QString kSix = QStringLiteral("      ");
const QString kEight = QStringLiteral("        ");
const QString kArrow = QStringLiteral("     -> ");

// Texts of the synchronisation.
QString rsIsBeingSynchronized() { return gtx("is being synchronized"); }
QString rsFound() { return gtx("Found: "); }
QString rsExamined() { return gtx("File at destination is being examined: \"%s\""); }
QString rsExistingSource() { return gtx("Existing source file: \"%s\""); }
QString rsDirWithCopies() { return gtx("Directory \"%s\" contains security copies and was not deleted"); }
QString rsDirToRecycleBin() { return gtx("Directory was moved to Recycle Bin: \"%s\""); }
QString rsDirDeleted() { return gtx("Directory was deleted: \"%s\""); }
QString rsSyncSkipped() { return gtx("Synchronization was skipped because of errors during backup"); }
QString rsSyncOverlapping() { return gtx("Overlapping directory was not synchronized: \"%s\""); }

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

// Joins path parts with single delimiters, skipping empty parts.
QString joinPath(std::initializer_list<QString> parts)
{
    QString out;
    for (const QString &part : parts) {
        QString p = part;
        while (p.endsWith(QLatin1Char('\\')) && p.size() > 3)
            p.chop(1);
        if (p.isEmpty())
            continue;
        if (out.isEmpty()) {
            out = p;
        } else {
            while (p.startsWith(QLatin1Char('\\')))
                p.remove(0, 1);
            out = AddPathDelimiter(out) + p;
        }
    }
    return out;
}

bool isListedDir(const TExtensionList &Entry, const QString &sourceFolder)
{
    const QString withDelim = AddPathDelimiter(sourceFolder);
    return Entry.SubDirList.IndexOf(withDelim) >= 0 || Entry.SubDirList.IndexOf(RemovePathDelimiter(withDelim)) >= 0;
}

// Whether a source item is there. Only "not found" answers count as missing: an item that cannot
// be checked (access denied, a busy volume) is taken as existing, so it never makes its backup
// look like an orphan.
bool sourceExists(const QString &path) { return !XlFileIsMissing(path); }

// Files of a folder tree, links neither followed nor counted as folders.
int countTreeFiles(const QString &folder)
{
    int n = 0;
    win::FindData fd;
    win::FindHandle h = win::findFirstFile(LongPath(AddPathDelimiter(folder) + QLatin1Char('*')), &fd);
    if (h == win::InvalidFindHandle)
        return 0;
    QStringList subs;
    do {
        if (fd.name == QLatin1String(".") || fd.name == QLatin1String(".."))
            continue;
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

int winErrorOf(HRESULT hr)
{
    const int code = int(quint32(hr) & 0xFFFF);
    return code ? code : int(win::ErrorAccessDenied);
}

} // namespace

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
    const quint32 attr = XlFileGetAttr(root, true);
    if (attr == faInvalid) {
        const quint32 e = win::lastError();
        return e == 0 || e == win::ErrorFileNotFound ? int(win::ErrorPathNotFound) : int(e);
    }
    if (!(attr & faDirectory))
        return int(win::ErrorPathNotFound);
    int error = 0;
    if (!XlIsDirectoryReadable(root, error))
        return error ? error : int(win::ErrorAccessDenied);
    qint64 freeBytes = 0, totalBytes = 0;
    if (!QueryDiskSpace(AddPathDelimiter(root), freeBytes, totalBytes))
        return int(win::ErrorNotReady);
    return 0;
}

TLocalSync::TLocalSync(const TLocalSyncContext &Context)
    : S(Context.Task), m_log(Context.Log), m_display(Context.Display), m_ops(Context.Ops), m_baseDir(Context.BaseDir),
      m_encrypt(Context.Encrypt), m_targetType(Context.TargetType), m_startTime(Context.StartTime),
      m_times(Context.Times)
{
}

QString TLocalSync::indent() const { return LogIndentText(m_log.CurrentLogMode()); }

int TLocalSync::successLevel() const { return m_log.CurrentLogMode() == 3 ? llVerbose : llLong; }

bool TLocalSync::listFolder(const QString &Folder, QList<TItem> &Items)
{
    Items.clear();
    win::FindData fd;
    win::FindHandle h = win::findFirstFile(LongPath(AddPathDelimiter(Folder) + QLatin1Char('*')), &fd);
    if (h == win::InvalidFindHandle)
        return win::lastError() == win::ErrorFileNotFound; // an empty root folder
    do {
        if (fd.name == QLatin1String(".") || fd.name == QLatin1String(".."))
            continue;
        TItem item;
        item.Name = fd.name;
        item.Attr = fd.attributes;
        item.Error = fd.error;
        SearchRecToFileInfo(fd, item.Info);
        Items.append(item);
    } while (win::findNextFile(h, &fd));
    const bool complete = win::lastError() == win::ErrorNoMoreFiles;
    win::findClose(h);
    return complete;
}

// ---- counting ------------------------------------------------------------------------------------

void TLocalSync::CountSyncFiles(const QString &SrcRoot, const QString &DstRoot, const QString &SubPath,
                                TExtensionList &Entry)
{
    const QString dst = SubPath.isEmpty() ? DstRoot : AddPath(DstRoot, SubPath);
    QList<TItem> items;
    const bool complete = listFolder(dst, items);
    for (const TItem &it : std::as_const(items)) {
        if (m_display.Stopped())
            return;
        if (!(it.Attr & faDirectory) || (it.Attr & faReparsePoint) || it.Error)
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
    for (const TItem &it : std::as_const(items)) {
        if ((it.Attr & faDirectory) || it.Error)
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

QStringList TLocalSync::backupSecurityFolders(const QString &CurDst, const QString &DstDir,
                                              const QString &SubPath) const
{
    QString mask, rel;
    // never a mask that names the destination folders themselves
    if (!BackupSecurityFolderMask(S.BakSec, CurDst, DstDir, SubPath, m_baseDir, mask, rel) || mask.isEmpty())
        return {};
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

void TLocalSync::deleteSecurityCopies(const QString &CurDst, const QString &DstDir, const QString &SubPath,
                                      const QString &FileMask)
{
    if (FileMask.isEmpty())
        return;
    TSearchRec sr;
    for (const QString &dir : backupSecurityFolders(CurDst, DstDir, SubPath)) {
        QStringList files;
        if (FindFirst(AddPathDelimiter(dir) + FileMask, 0xA7, sr) == 0) {
            do {
                if (!(sr.Attr & faDirectory))
                    files.append(AddPath(dir, sr.Name));
            } while (FindNext(sr) == 0);
            FindClose(sr);
        }
        for (const QString &f : std::as_const(files)) {
            XlFileSetAttr(f, faArchive, false);
            XlDeleteFile(f, true); // failures are of no concern here
        }
    }
}

void TLocalSync::removeEmptySecurityDirs(const QString &CurDst, const QString &DstDir, const QString &SubPath)
{
    for (const QString &dir : backupSecurityFolders(CurDst, DstDir, SubPath)) {
        if (XlDirectoryExists(dir, false) && XlDirectoryIsEmpty(dir))
            XlRemoveDir(dir);
    }
}

QString TLocalSync::syncFolderForFiles(const QString &CurDst, const QString &DstDir, const QString &SubPath) const
{
    // The dated layout of the backup's copies has no dated folders for synchronisation copies.
    const TSecDirMode mode = S.SyncSec.DirMode == sdRootDate ? sdRootDir : S.SyncSec.DirMode;
    const QString name = S.SyncSec.DirPrefix + ProgramContext().Settings.SecCopySettings.SyncSuffix;
    const QString folder = SecurityFolderFor(mode, name, CurDst, DstDir, m_baseDir, Today());
    // No folder can be formed (no name): the copy stays in its own folder.
    (void)SubPath;
    return AddPathDelimiter(folder.isEmpty() ? RemovePathDelimiter(CurDst) : folder);
}

// ---- orphan folders ----------------------------------------------------------------------------------

bool TLocalSync::removeOrphanDirectory(const QString &DstDir, const QString &SubPath, const QString &Name,
                                       int &Deleted, int &Count)
{
    const QString relPath = SubPath.isEmpty() ? Name : SubPath + QLatin1Char('\\') + Name;
    const QString path = AddPath(DstDir, relPath);
    const QString parent = SubPath.isEmpty() ? RemovePathDelimiter(DstDir) : AddPath(DstDir, SubPath);
    m_display.UpdatePrompt(rsIsBeingSynchronized(), path, 0);
    const quint32 attr = XlFileGetAttr(path, false);
    const bool isLink = attr != faInvalid && (attr & faReparsePoint);
    bool result = true;

    if (S.KeepSync) {
        const QString secName = S.SyncSec.DirMode == sdNone ? S.SyncSec.DirPrefix
                                                            : S.SyncSec.DirPrefix + ProgramContext().Settings.SecCopySettings.SyncSuffix;
        if (MatchesFileMask(Name, secName + QLatin1Char('*'))
            || (S.KeepBak && S.BakSec.DirMode != sdNone && MatchesFileMask(Name, S.BakSec.DirPrefix + QLatin1Char('*')))) {
            m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsDirWithCopies(), Name));
            return true;
        }
        TFileTimestamps ts;
        XlGetDirTimestamps(path, false, ts);
        FILETIME lw = ts.LastWriteTime;
        const qint64 keep = S.NoAttributes || attr == faInvalid ? -1 : qint64(attr & faSettable);
        const QString suffix = ExpandSyncFileSuffix(S.SyncSec.DirSuffix, lw);
        QString folder;
        QString newPath;
        if (S.SyncSec.DirMode == sdNone) {
            newPath = AddPath(parent, S.SyncSec.DirPrefix + Name + suffix);
        } else {
            // Folders go to the same places in every root layout; the drive split is for files.
            const TSecDirMode mode = S.SyncSec.DirMode == sdSubDir || S.SyncSec.DirMode == sdSepDir ? S.SyncSec.DirMode
                                                                                                    : sdRootDir;
            folder = SecurityFolderFor(mode, secName, parent, DstDir, m_baseDir, Today());
            if (folder.isEmpty()) {
                m_log.WriteErrorToLog(llShort, kS, SafeFormat(rsCouldNotCreateDir(), secName), QString());
                return false;
            }
        }
        if (!folder.isEmpty()) {
            m_ops.CreateDirWithLog(folder, kS, true);
            newPath = AddPath(folder, Name + suffix);
        }
        const QString relNew = MakeRelativePath(AddPathDelimiter(DstDir), newPath);
        // The copy must land beside or away from the folder, never on it or inside it.
        if (SamePath(newPath, path) || IsInPath(path, newPath))
            return true;
        int dummy = 0;
        if (XlFileGetAttr(newPath, false) != faInvalid && !m_ops.DeleteDestDir(newPath, kS, true, false, dummy)) {
            m_log.WriteErrorToLog(llShort, kS, SafeFormat(rsErrorDeletingDir(), newPath), QString());
            return false;
        }
        const int n = isLink ? 0 : countTreeFiles(path);
        const int e = keep >= 0 ? XlRenameFileSetAttr(path, newPath, quint32(keep)) : XlRenameFile(path, newPath);
        if (e <= 0) {
            // Renamed (a failure of the attributes alone leaves the folder at its new place).
            Deleted += n;
            Count += n;
            m_log.WriteToLog(llLong, indent() + SafeFormat(rsWasRenamed(), rsDirectory(), relPath, relNew)
                                         + QStringLiteral(" (") + filesPhrase(n) + QLatin1Char(')'));
        } else {
            m_log.WriteErrorToLog(llLong, kS, SafeFormat(rsErrorRenaming(), rsDirectory(), relPath, relNew),
                                  quint32(std::abs(e)));
            result = false;
        }
        return result;
    }

    if (S.KeepBak && MatchesFileMask(Name, S.BakSec.DirPrefix + QLatin1Char('*'))) {
        m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsDirWithCopies(), relPath));
        return true;
    }
    if (S.SyncRecycle && (m_targetType == fsNtfs || m_targetType == fsReFS)) {
        const int n = isLink ? 0 : countTreeFiles(path);
        const HRESULT hr = ShellDeleteDir(0, path, true, true);
        if (hr == 0) {
            Deleted += n;
            Count += n;
            m_log.WriteToLog(successLevel(), indent() + SafeFormat(rsDirToRecycleBin(), relPath) + QStringLiteral(" (")
                                                 + filesPhrase(n) + QLatin1Char(')'));
        } else {
            m_log.WriteErrorToLog(llShort, kS, SafeFormat(rsErrorDeletingDir(), relPath), quint32(winErrorOf(hr)));
            result = false;
        }
        return result;
    }
    const int before = Deleted;
    // The tree deletion removes links as links and never walks what they point to.
    const bool ok = m_ops.DeleteDestDir(path, kS, true, false, Deleted);
    const int n = Deleted - before;
    Count += n;
    if (ok) {
        m_log.WriteToLog(successLevel(), indent() + SafeFormat(rsDirDeleted(), relPath) + QStringLiteral(" (")
                                             + filesPhrase(n) + QLatin1Char(')'));
    } else {
        m_log.WriteErrorToLog(llShort, kS, SafeFormat(rsErrorDeletingDir(), relPath), QString());
        result = false;
    }
    return result;
}

// ---- one folder ------------------------------------------------------------------------------------

bool TLocalSync::SyncDirectory(const QString &SrcDir, const QString &DstDir, const QString &SubPath,
                               bool ParentSelected, int &Deleted, int &Count, TExtensionList &Entry)
{
    // 1. The source root must still be there (and be the volume it was).
    if (SyncSourceRootError(SrcDir) != 0)
        return false;
    const QString curSrc = AddPathDelimiter(SubPath.isEmpty() ? SrcDir : AddPath(SrcDir, SubPath));
    const QString curDst = AddPathDelimiter(SubPath.isEmpty() ? DstDir : AddPath(DstDir, SubPath));
    const QString dstBase = AddPathDelimiter(DstDir);
    const bool root = SubPath.isEmpty();
    const int mode = S.SyncMode;
    m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsCurrentDirectory(), curDst));

    // 3. Subfolders.
    QList<TItem> items;
    const bool complete = listFolder(curDst, items);
    bool result = true;
    int subFolders = 0;
    const bool driveRoot = IsDriveRoot(curDst);
    for (const TItem &it : std::as_const(items)) {
        if (m_display.Stopped())
            break;
        if (!(it.Attr & faDirectory))
            continue;
        if (driveRoot && (it.Attr & faHidden) && (it.Attr & faSysFile))
            continue; // the system's own folders of a root destination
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
        {
            const quint32 a = XlFileGetAttr(srcFolder, false);
            if (a == faInvalid)
                exists = sourceExists(srcFolder); // unreadable counts as there
            else if (a & faDirectory)
                exists = S.UseJunctions || !(a & faReparsePoint);
        }
        const bool listed = isListedDir(Entry, srcFolder);
        const bool destLink = (it.Attr & faReparsePoint) != 0;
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
        if (destLink && action != Remove)
            continue; // a link at the destination is never entered
        switch (action) {
        case Recurse:
            result = SyncDirectory(SrcDir, DstDir, subPath, true, Deleted, Count, Entry) && result;
            break;
        case RecurseUnselected: {
            result = SyncDirectory(SrcDir, DstDir, subPath, false, Deleted, Count, Entry) && result;
            if (mode == 3 && !m_display.Stopped()) {
                QList<TItem> left;
                listFolder(AddPath(DstDir, subPath), left);
                bool hasSub = false;
                for (const TItem &l : std::as_const(left))
                    hasSub = hasSub || (l.Attr & faDirectory);
                if (!hasSub)
                    result = removeOrphanDirectory(DstDir, SubPath, it.Name, Deleted, Count) && result;
            }
            break;
        }
        case Remove:
            result = removeOrphanDirectory(DstDir, SubPath, it.Name, Deleted, Count) && result;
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

    // 5. Files.
    m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsScanForFiles(), curDst));
    m_display.UpdatePrompt(rsIsBeingSynchronized(), curDst, 0);
    m_display.ProcessMessages();
    int examined = 0, left = 0;
    const TSecSettings &bak = S.BakSec;
    const QString bakSuffix = bak.FileSuffix.isEmpty() && bak.DirMode == sdNone ? ProgramContext().Settings.SecCopySettings.BakSuffix
                                                                                 : bak.FileSuffix;
    for (const TItem &it : std::as_const(items)) {
        if (it.Attr & faDirectory)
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
        bool zip = false, gzip = false, enc = false;
        QString base = N;
        if (endsWithCI(N, ".zip")) {
            if (S.ZipCompress) {
                if (S.KeepBak) {
                    TGzFileInfo gi;
                    if (GetZipFileInfo(dstPath, gi) == 0 && !gi.Filename.isEmpty()) {
                        base = storedFileName(gi.Filename);
                        zip = true;
                    }
                } else {
                    base = N.chopped(4);
                    zip = true;
                }
            }
        } else if (endsWithCI(N, ".gz") || endsWithCI(N, ".gze")) {
            const bool encrypted = endsWithCI(N, ".gze");
            if (S.Compress) {
                if (S.KeepBak) {
                    TGzFileInfo gi;
                    if (GetGzFileInfo(dstPath, gi) && !gi.Filename.isEmpty()) {
                        base = storedFileName(gi.Filename);
                        gzip = true;
                        enc = encrypted;
                    }
                } else {
                    base = N.chopped(encrypted ? 4 : 3);
                    gzip = true;
                    enc = encrypted;
                }
            }
        } else if (endsWithCI(N, ".enc")) {
            enc = true;
            if (m_encrypt)
                base = N.chopped(4);
        }
        const QString storageExt = base == N ? QString() : N.mid(N.lastIndexOf(QLatin1Char('.')));
        QString sourceName = base;
        if (!zip && !gzip && S.KeepBak && ContainsBakSuffix(base, bakSuffix, true))
            sourceName = RemoveBakSuffix(base, bakSuffix);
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
            const bool noCompN = S.AktNoComp.contains(FileTypeOf(N), Qt::CaseInsensitive);
            if (zip) {
                orphan = !sourceExists(srcPath);
            } else if (gzip) {
                orphan = !sourceExists(srcPath);
                if (orphan && noCompN && sourceExists(curSrc + N)) {
                    orphan = false; // a source file that itself ends in ".gz", stored as it is
                    existing = curSrc + N;
                }
            } else if (S.Compress && !S.AktNoComp.contains(FileTypeOf(sourceName), Qt::CaseInsensitive)) {
                orphan = true; // a plain file where the compressed copy is the backup
            } else if (m_encrypt && !enc) {
                orphan = true; // a plain file where the encrypted copy is the backup
            } else {
                orphan = !sourceExists(srcPath);
            }
            if (mode == 2 || mode == 3) {
                QString ext;
                bool selected = MatchesExtension(sourceName, Entry, ext) && Entry.FFilter.MatchesFilter(sourceName);
                if (selected) {
                    TFileInfo info;
                    // A source file whose facts cannot be read keeps its selection.
                    if (XlGetFileInfoRec(srcPath, info))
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
            const QString relOld = MakeRelativePath(dstBase, dstPath);
            const qint64 keep = S.NoAttributes ? -1 : qint64(it.Attr & faSettable);
            if (S.KeepSync) {
                QString newName;
                if (S.SyncSec.DirMode == sdNone) {
                    if (!IsNotSyncCopy(N, S.SyncSec.FileSuffix, zip, gzip, enc)) {
                        // Already a synchronisation security copy: it stays as it is.
                        if (m_display.Stopped())
                            return result;
                        m_display.ProcessMessages();
                        continue;
                    }
                    newName = curDst + MakeSyncCopyName(sourceName, S.SyncSec.FileSuffix, it.Info.FileTime);
                } else {
                    const QString folder = syncFolderForFiles(curDst, DstDir, SubPath);
                    m_ops.CreateDirWithLog(folder, kS, true);
                    newName = folder + MakeSyncCopyName(sourceName, S.SyncSec.FileSuffix, it.Info.FileTime);
                }
                if (zip)
                    newName += QStringLiteral(".zip");
                else if (gzip)
                    newName += enc ? QStringLiteral(".gze") : QStringLiteral(".gz");
                else if (enc)
                    newName += QStringLiteral(".enc");
                const QString relNew = MakeRelativePath(dstBase, newName);
                int e = 0;
                if (SamePath(newName, dstPath)) {
                    e = int(win::ErrorAlreadyExists);
                } else {
                    const quint32 old = XlFileGetAttr(newName, false);
                    if (old != faInvalid && !(old & faDirectory)) {
                        // An earlier copy of that name is replaced in one rename, never deleted
                        // first: a broken-off run leaves one of the two under the name.
                        if (old & faReadOnly)
                            XlChangeAttr(newName, faReadOnly, true, false);
                        e = XlReplaceFile(dstPath, newName);
                        if (e == 0 && keep >= 0) {
                            const int a = XlFileSetAttr(newName, quint32(keep), true);
                            e = a != 0 ? -a : 0;
                        }
                    } else {
                        if (old != faInvalid)
                            XlDeleteFile(newName, true);
                        e = keep >= 0 ? XlRenameFileSetAttr(dstPath, newName, quint32(keep))
                                      : XlRenameFile(dstPath, newName);
                    }
                }
                if (e == 0) {
                    ++Deleted;
                    if (S.SyncSec.DirMode != sdNone && S.SyncSec.DirMode != sdSubDir)
                        ++left;
                    m_display.WriteStatus(2, deletedPhrase(Deleted));
                    m_log.WriteToLog(llLong, indent() + SafeFormat(rsWasRenamed(), rsFile(), relOld, relNew));
                } else {
                    m_log.WriteErrorToLog(llLong, kS,
                                          SafeFormat(rsErrorRenaming(), rsFile(), relOld, relNew) + QStringLiteral(" (")
                                              + AttributeLetters(XlFileGetAttr(e < 0 ? newName : dstPath, false))
                                              + QLatin1Char(')'),
                                          quint32(std::abs(e)));
                    result = false;
                }
            } else {
                if (S.KeepBak && bak.DirMode != sdNone) {
                    // Numbered copies too: the counter matches any number.
                    deleteSecurityCopies(curDst, DstDir, SubPath,
                                         SecurityCopyMask(bak, base, storageExt).replace(QLatin1Char('#'), QLatin1Char('*')));
                }
                int e;
                QString message;
                if (S.SyncRecycle) {
                    const HRESULT hr = ShellDeleteFile(0, dstPath, true, true);
                    e = hr == 0 ? 0 : winErrorOf(hr);
                    message = rsMovedToRecycleBin();
                } else {
                    e = XlDeleteFile(dstPath, true);
                    message = rsFileDeleted();
                }
                if (e == 0) {
                    ++left;
                    ++Deleted;
                    m_display.WriteStatus(2, deletedPhrase(Deleted));
                    m_log.WriteToLog(successLevel(), indent() + SafeFormat(message, relOld));
                } else {
                    m_log.WriteErrorToLog(llShort, kS, SafeFormat(rsErrorDeletingFile(), relOld), quint32(e));
                    result = false;
                }
            }
        }
        if (m_display.Stopped())
            return result;
        m_display.ProcessMessages();
    }

    // 10. Emptied security folders of the backup.
    if (!S.KeepSync && S.KeepBak && bak.DirMode != sdNone
        && !MatchesFileMask(ExtractFileName(RemovePathDelimiter(curDst)), bak.DirPrefix + QLatin1Char('*')))
        removeEmptySecurityDirs(curDst, DstDir, SubPath);

    // 11. A folder that this pass emptied goes when the task asks for it. Files the pass leaves
    // alone (link information files, the program's own files) keep it.
    if (!root && subFolders == 0 && left == examined && S.DelEmptyDirs) {
        const QString folder = RemovePathDelimiter(curDst);
        if (XlDirectoryIsEmpty(folder)) {
            const quint32 attr = XlFileGetAttr(folder, false);
            XlChangeAttr(folder, faReadOnly, true, false);
            const int e = XlRemoveDir(folder);
            if (e == 0) {
                m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsEmptyDirDeleted(), curDst));
            } else {
                m_log.WriteErrorToLog(llShort, kS, SafeFormat(rsErrorDeletingDir(), curDst), quint32(e));
                if (attr != faInvalid)
                    XlFileSetAttr(folder, attr & faSettable, false);
                result = false;
            }
        }
    }
    return result;
}

// ---- the call of the run -------------------------------------------------------------------------------

bool TBackupRun::maySynchronise(const QString &SourcePath, const QString &DestFolder, const QString &Shown)
{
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
    // A destination shared with an earlier entry of this run holds that entry's backup: it is
    // synchronised only when the two sources lie in each other as their destinations do.
    for (const auto &[dst, src] : std::as_const(EntryFolders)) {
        if (SameDir(dst, DestFolder) && SameDir(src, SourcePath))
            continue;
        bool matches = true;
        if (IsInPath(DestFolder, dst))
            matches = SamePath(AddPathDelimiter(AddPath(SourcePath, MakeRelativePath(AddPathDelimiter(DestFolder), dst))),
                               AddPathDelimiter(src));
        else if (IsInPath(dst, DestFolder))
            matches = SamePath(AddPathDelimiter(AddPath(src, MakeRelativePath(AddPathDelimiter(dst), DestFolder))),
                               AddPathDelimiter(SourcePath));
        if (!matches) {
            const QString line = QStringLiteral("  *** ") + SafeFormat(rsSyncOverlapping(), Shown);
            mail(line);
            m_log.WriteToLog(line);
            return false;
        }
    }
    return true;
}

bool TBackupRun::RunLocalSync(TExtensionList &Entry, const QString &SourcePath, const QString &DestFolder)
{
    if (!maySynchronise(SourcePath, DestFolder, DestFolder))
        return false;
    const QString head = QStringLiteral("  ->  ") + rsSynchronize() + QStringLiteral(": ") + DestFolder;
    mail(head);
    m_log.WriteToLog(head);
    m_display.UpdatePrompt(rsIsBeingSynchronized(), DestFolder, 0);
    m_display.SetStepProgress(0);
    m_display.SetPauseEnabled(false);
    m_display.ProcessMessages();

    TLocalSyncContext ctx{S, m_log, m_display, m_ops};
    ctx.BaseDir = BaseDir;
    ctx.Encrypt = Encrypt;
    ctx.TargetType = TargetType;
    ctx.StartTime = StartTime;
    ctx.Times.Heute = Today();
    ctx.Times.LastBackupTime = S.LastBackupTime;
    ctx.Times.CmdTmPeriod = m_selTimes.CmdTmPeriod;
    TLocalSync sync(ctx);
    if (Entry.SyncCount == 0) {
        m_display.UpdatePrompt(rsIsBeingSynchronized(), rsFound() + rsNoFiles(), 0);
        sync.CountSyncFiles(SourcePath, DestFolder, QString(), Entry);
    }
    m_display.SetSpeed(QString());
    m_display.SetActionHint(rsIsBeingSynchronized() + QStringLiteral(" (") + filesPhrase(Entry.SyncCount) + QLatin1Char(')'));
    int examined = 0;
    const int before = FilesDeletedSync;
    const bool ok = sync.SyncDirectory(SourcePath, DestFolder, QString(), false, FilesDeletedSync, examined, Entry);
    Entry.SyncCount = quint32(examined);
    const QString status = QStringLiteral("    => ") + rsStatus() + deletedPhrase(FilesDeletedSync - before);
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

void TBackupRun::logSyncSkipped()
{
    const QString line = QStringLiteral("  *** ") + rsSyncSkipped();
    mail(line);
    m_log.WriteToLog(line);
}
