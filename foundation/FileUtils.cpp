#include "foundation/FileUtils.h"

#include "foundation/ExtFileStream.h"
#include "foundation/FileUtilsConsts.h"
#include "platform/HostFileIo.h"
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinPath.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include <memory>

#include <cerrno>

namespace {

QString addDelimiter(const QString &path)
{
    return path.isEmpty() || path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
}

QString stripDelimiter(const QString &path)
{
    QString p = path;
    while (p.length() > 1 && p.endsWith(QLatin1Char('\\')) && !p.endsWith(QLatin1String(":\\")))
        p.chop(1);
    return p;
}

QString joinPath(const QString &dir, const QString &name)
{
    if (name.isEmpty())
        return dir;
    if (dir.isEmpty())
        return name;
    return addDelimiter(dir) + name;
}

// Folder of a path with its trailing "\".
QString folderOf(const QString &path)
{
    const int i = path.lastIndexOf(QLatin1Char('\\'));
    return i < 0 ? QString() : path.left(i + 1);
}

bool isAbsolute(const QString &path)
{
    return path.startsWith(QLatin1Char('\\')) || path.contains(QLatin1Char(':'));
}

bool notSpecial(const QString &name)
{
    return name != QLatin1String(".") && name != QLatin1String("..");
}

int lastErr()
{
    const int e = int(win::lastError());
    return e != 0 ? e : int(win::ErrorInvalidFunction);
}

// The path itself or, when asked and it is a link whose target is found, its target.
QString followTarget(const QString &path, bool followLink)
{
    if (!followLink)
        return path;
    const quint32 a = win::getFileAttributes(path);
    if (a == faInvalid || !(a & faReparsePoint))
        return path;
    QString target;
    if (!GetReparseTarget(path, target) || target.isEmpty())
        return path;
    return isAbsolute(target) ? target : folderOf(path) + target;
}

quint64 ft64(const FILETIME &ft)
{
    return FileTimeToU64(ft);
}

// Opens a file or folder to set its times: write-attribute access, no sharing, backup semantics.
win::Handle openForTimes(const QString &path, bool followLink, quint32 access = win::FileWriteAttributes)
{
    quint32 flags = win::FlagBackupSemantics;
    if (!followLink)
        flags |= win::FlagOpenReparsePoint;
    return win::createFile(path, access, win::ShareNone, win::OpenExisting, flags);
}

int setWriteTimeOnly(const QString &path, quint64 utc, bool followLink, quint32 access = win::FileWriteAttributes)
{
    win::Handle h = openForTimes(path, followLink, access);
    if (h == win::InvalidHandle)
        return lastErr();
    int r = 0;
    if (!win::setFileTime(h, nullptr, nullptr, &utc))
        r = lastErr();
    win::closeHandle(h);
    return r;
}

// A time that does not convert or lies more than a day ahead (Limit: a day after now) becomes the
// current time.
quint64 clampTime(quint64 ft, TDateTime Limit)
{
    TDateTime t;
    if (!TryFileTimeToDateTime(U64ToFileTime(ft), t) || t > Limit)
        return win::currentFileTime();
    return ft;
}

quint64 clampTime(quint64 ft)
{
    return clampTime(ft, Now() + 1.0);
}

bool isFolderEntry(const TWin32FindData &d)
{
    return (d.attributes & faDirectory) != 0;
}

bool isLinkEntry(const TWin32FindData &d)
{
    return (d.attributes & faReparsePoint) != 0;
}

// Lists a folder ("*"), calling f for each entry other than "." and "..". False when the listing
// could not start (error in *error).
template <typename F>
bool forEachEntry(const QString &folder, const QString &mask, F f, int *error = nullptr)
{
    TWin32FindData d;
    win::FindHandle h = win::findFirstFile(joinPath(folder, mask), &d);
    if (h == win::InvalidFindHandle) {
        if (error)
            *error = int(win::lastError());
        return false;
    }
    if (error)
        *error = 0;
    do {
        if (notSpecial(d.name)) {
            if (!f(d))
                break;
        }
    } while (win::findNextFile(h, &d));
    win::findClose(h);
    return true;
}

// Name ends in "." + extension (any name when the extension is empty or "*").
bool matchesExtension(const QString &name, const QString &extension)
{
    QString ext = extension;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    if (ext.isEmpty() || ext == QLatin1String("*"))
        return true;
    return name.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive);
}

// Removes a link found in a tree as a link: a link to a file is deleted, a link to a folder
// removed; what it points to stays.
bool removeLink(const QString &path)
{
    win::setFileAttributes(path, faArchive);
    if (win::deleteFile(path))
        return true;
    return win::removeDirectory(path);
}

// In-kernel copy between two host files (no round trip through user memory); false when the
// kernel cannot do it for these files, before anything was copied.
bool copyInKernel(win::Handle src, win::Handle dst, int *result, int *failedSide)
{
    const int in = win::hostDescriptor(src);
    const int out = win::hostDescriptor(dst);
    if (in < 0 || out < 0)
        return false;
    bool any = false;
    for (;;) {
        const qint64 n = win::copyFileRange(in, out, qint64(64) << 20);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n == 0) {
            // Let the file layer know the content changed, as a write through it would.
            qint64 w = 0;
            win::writeFile(dst, "", 0, &w);
            *result = 0;
            return true;
        }
        if (errno == EINTR)
            continue;
        if (!any && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP
                     || errno == EBADF))
            return false;
        // Which side failed: a full disk or a write error is the destination's.
        *failedSide = (errno == EIO || errno == EFBIG || errno == ENOSPC || errno == EDQUOT) ? 1 : 0;
        *result = int(win::errorFromErrno(errno));
        return true;
    }
}

int copyBlocks(win::Handle src, win::Handle dst, int bufferSize, int *failedSide)
{
    int result = 0;
    if (copyInKernel(src, dst, &result, failedSide))
        return result;
    const qint64 size = qMax(bufferSize, 4096);
    std::unique_ptr<char[]> buffer(new char[size_t(size)]);
    for (;;) {
        qint64 n = 0;
        if (!win::readFile(src, buffer.get(), size, &n)) {
            *failedSide = 0;
            return lastErr();
        }
        if (n > 0) {
            qint64 w = 0;
            if (!win::writeFile(dst, buffer.get(), n, &w)) {
                *failedSide = 1;
                return lastErr();
            }
            if (w < n) {
                *failedSide = 1;
                return int(win::ErrorDiskFull);
            }
        }
        if (n < size)
            return 0;
    }
}

} // namespace

// ---- Directory search ----------------------------------------------------------------------------

namespace {

bool searchFill(TSearchRec &F)
{
    // Skip entries whose hidden, system or folder bits were not asked for.
    while ((F.FindData.attributes & F.ExcludeAttr) != 0) {
        if (!win::findNextFile(F.FindHandle, &F.FindData))
            return false;
    }
    F.Name = F.FindData.name;
    F.Attr = F.FindData.attributes;
    F.Size = F.FindData.size;
    F.Time = FileTimeToLocalDosTime(U64ToFileTime(F.FindData.lastWriteTime));
    return true;
}

} // namespace

int FindFirst(const QString &path, quint32 Attr, TSearchRec &F)
{
    F = TSearchRec{};
    F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    F.FindHandle = win::findFirstFile(path, &F.FindData);
    if (F.FindHandle == win::InvalidFindHandle)
        return lastErr();
    if (!searchFill(F)) {
        const int e = lastErr();
        FindClose(F);
        return e;
    }
    return 0;
}

int FindNext(TSearchRec &F)
{
    if (F.FindHandle == win::InvalidFindHandle)
        return int(win::ErrorInvalidHandle);
    if (!win::findNextFile(F.FindHandle, &F.FindData) || !searchFill(F))
        return lastErr();
    return 0;
}

void FindClose(TSearchRec &F)
{
    if (F.FindHandle != win::InvalidFindHandle) {
        win::findClose(F.FindHandle);
        F.FindHandle = win::InvalidFindHandle;
    }
}

// ---- Plain facts ---------------------------------------------------------------------------------

bool FileExists(const QString &path, bool followLink)
{
    TWin32FileAttributeData d;
    if (!win::getFileAttributesEx(path, &d, false))
        return false;
    if (followLink && (d.attributes & faReparsePoint)) {
        TWin32FileAttributeData t;
        if (win::getFileAttributesEx(path, &t, true))
            return !(t.attributes & faDirectory);
    }
    return !(d.attributes & faDirectory);
}

bool DirectoryExists(const QString &path, bool followLink)
{
    if (path.isEmpty())
        return false;
    // A link to a folder carries the directory attribute itself, so both readings come to
    // whether the path, links followed, is a folder.
    (void)followLink;
    return win::pathIsFolder(path);
}

bool IsDriveRoot(const QString &path)
{
    QString p = path;
    if (p.startsWith(QLatin1String("\\\\?\\UNC\\"), Qt::CaseInsensitive))
        p = QStringLiteral("\\\\") + p.mid(8);
    else if (p.startsWith(QLatin1String("\\\\?\\")))
        p = p.mid(4);
    while (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    if (p.length() == 2 && p.at(1) == QLatin1Char(':'))
        return true;
    if (p.startsWith(QLatin1String("\\\\"))) {
        const QStringList parts = p.mid(2).split(QLatin1Char('\\'));
        return parts.size() == 2 && !parts.at(0).isEmpty() && !parts.at(1).isEmpty();
    }
    return false;
}

bool ForceDirectories(const QString &path)
{
    const QString p = stripDelimiter(path);
    if (p.isEmpty())
        return false;
    if (DirectoryExists(p, true))
        return true;
    if (IsDriveRoot(p))
        return false;
    // a path too long for the system: its parents are of no use
    if (win::lastError() == win::ErrorFilenameExcedRange)
        return false;
    const int i = p.lastIndexOf(QLatin1Char('\\'));
    if (i > 0) {
        const QString parent = p.left(i);
        if (!(parent.endsWith(QLatin1Char('\\'))) && !ForceDirectories(parent))
            return false;
    }
    if (win::createDirectory(p))
        return true;
    return win::lastError() == win::ErrorAlreadyExists && DirectoryExists(p, true);
}

bool ForceNewDirectories(const QString &path)
{
    const QString p = stripDelimiter(path);
    if (!p.isEmpty() && !IsDriveRoot(p) && win::createDirectory(p))
        return true;
    return ForceDirectories(p);
}

int GetFileInfo(const QString &path, TWin32FileAttributeData &data, bool followLink)
{
    if (win::getFileAttributesEx(path, &data, false)) {
        if (followLink && (data.attributes & faReparsePoint)) {
            const QString target = followTarget(path, true);
            TWin32FileAttributeData t;
            if (target != path && win::getFileAttributesEx(target, &t, false))
                data = t;
        }
        return 0;
    }
    const int e = lastErr();
    if (e == int(win::ErrorSharingViolation) || e == int(win::ErrorLockViolation)) {
        TWin32FindData fd;
        win::FindHandle h = win::findFirstFile(path, &fd);
        if (h != win::InvalidFindHandle) {
            win::findClose(h);
            if (!isFolderEntry(fd)) {
                data = fd;
                return 0;
            }
        }
        return int(win::ErrorSharingViolation);
    }
    return e;
}

bool GetFindData(const QString &path, TWin32FindData &data)
{
    win::FindHandle h = win::findFirstFile(path, &data);
    if (h == win::InvalidFindHandle)
        return false;
    win::findClose(h);
    return !isFolderEntry(data);
}

bool GetFileTimestamps(const QString &path, FILETIME &ft)
{
    TWin32FileAttributeData d;
    if (GetFileInfo(path, d, true) != 0) {
        ClearFileTime(ft);
        return false;
    }
    ft = U64ToFileTime(d.lastWriteTime);
    return true;
}

TDateTime GetFileWriteDateTime(const QString &path)
{
    TWin32FileAttributeData d;
    if (GetFileInfo(path, d, true) != 0)
        return 0;
    TDateTime t;
    return TryFileTimeToDateTime(U64ToFileTime(d.lastWriteTime), t) ? t : 0;
}

TDateTime GetFileAge(const QString &path, bool followLink)
{
    TWin32FileAttributeData d;
    if (GetFileInfo(path, d, followLink) != 0 || (d.attributes & faDirectory))
        return 0;
    TDateTime t;
    return TryFileTimeToLocalDateTime(U64ToFileTime(d.lastWriteTime), t) ? t : 0;
}

void SearchRecToFileInfo(const TWin32FindData &data, TFileInfo &info)
{
    info.Name = data.name;
    info.Attr = data.attributes;
    info.Size = data.size;
    info.CreationTime = FileTimeToLocalDateTime(U64ToFileTime(data.creationTime));
    info.DateTime = FileTimeToLocalDateTime(U64ToFileTime(data.lastWriteTime));
    info.FileTime = U64ToFileTime(data.lastWriteTime);
    info.Res = data.reparseTag;
}

bool GetFileInfoRec(const QString &path, TFileInfo &info, bool includeFolders)
{
    info.Name.clear();
    info.DateTime = Now();
    info.CreationTime = info.DateTime;
    info.FileTime = DateTimeToFileTime(info.DateTime);
    info.Size = 0;
    info.Attr = faInvalid;
    info.Res = 0;
    TWin32FindData d;
    win::FindHandle h = win::findFirstFile(path, &d);
    if (h == win::InvalidFindHandle)
        return false;
    win::findClose(h);
    if (isFolderEntry(d) && !includeFolders)
        return false;
    SearchRecToFileInfo(d, info);
    return true;
}

void TimestampsFromFindData(const TWin32FindData &data, TFileTimestamps &ts)
{
    ts.CreationTime = U64ToFileTime(data.creationTime);
    ts.LastAccessTime = U64ToFileTime(data.lastAccessTime);
    ts.LastWriteTime = U64ToFileTime(data.lastWriteTime);
    ts.Valid = true;
}

bool GetPathTimestamps(const QString &path, bool wantFolder, bool followLink, TFileTimestamps &ts)
{
    TWin32FileAttributeData d;
    if (GetFileInfo(path, d, followLink) == 0 && bool(d.attributes & faDirectory) == wantFolder) {
        ts.CreationTime = U64ToFileTime(d.creationTime);
        ts.LastAccessTime = U64ToFileTime(d.lastAccessTime);
        ts.LastWriteTime = U64ToFileTime(d.lastWriteTime);
        ts.Valid = true;
        return true;
    }
    ts.Reset();
    return false;
}

bool GetDirTimestamps(const QString &path, bool followLink, TFileTimestamps &ts)
{
    return GetPathTimestamps(path, true, followLink, ts);
}

bool TryGetDirLocalTime(const QString &path, TDateTime &dt, bool followLink)
{
    TWin32FileAttributeData d;
    if (GetFileInfo(path, d, followLink) != 0 || !(d.attributes & faDirectory))
        return false;
    return TryFileTimeToLocalDateTime(U64ToFileTime(d.lastWriteTime), dt);
}

TDateTime GetDirectoryAge(const QString &path, bool followLink)
{
    TDateTime t;
    return TryGetDirLocalTime(path, t, followLink) ? t : 0;
}

int GetDirDosDate(const QString &path, bool followLink)
{
    TDateTime t;
    if (!TryGetDirLocalTime(path, t, followLink))
        return -1;
    const int dos = DateTimeToDosTime(t);
    return dos == 0 ? -1 : dos;
}

qint64 FindDataFileSize(const TWin32FindData &data)
{
    return data.size;
}

qint64 AttrDataFileSize(const TWin32FileAttributeData &data)
{
    return data.size;
}

qint64 GetFileSize64(const QString &path)
{
    TWin32FileAttributeData d;
    return GetFileInfo(path, d, true) == 0 ? d.size : 0;
}

bool PathIsDirectory(const QString &path)
{
    const quint32 a = win::getFileAttributes(path);
    return a != faInvalid && (a & faDirectory);
}

bool FileIsMissing(const QString &path)
{
    if (win::getFileAttributes(path) != faInvalid)
        return false;
    const quint32 e = win::lastError();
    return e == win::ErrorFileNotFound || e == win::ErrorPathNotFound || e == win::ErrorInvalidName;
}

QString AttributeLetters(quint32 attr)
{
    QString s;
    s += (attr & faReadOnly) ? QLatin1Char('r') : QLatin1Char('-');
    s += (attr & faArchive) ? QLatin1Char('a') : QLatin1Char('-');
    s += (attr & faHidden) ? QLatin1Char('h') : QLatin1Char('-');
    s += (attr & faSysFile) ? QLatin1Char('s') : QLatin1Char('-');
    if (attr & faReparsePoint)
        s += QLatin1Char('L');
    return s;
}

quint32 FileGetAttr(const QString &path, bool followLink)
{
    TWin32FileAttributeData d;
    if (GetFileInfo(path, d, followLink) != 0)
        return faInvalid;
    return d.attributes;
}

int FileSetAttr(const QString &path, quint32 attr, bool followLink)
{
    const QString p = followTarget(path, followLink);
    return win::setFileAttributes(p, attr & faSettable) ? 0 : lastErr();
}

int ChangeFileAttr(const QString &path, quint32 bits, bool clear, bool followLink)
{
    const QString p = followTarget(path, followLink);
    const quint32 a = win::getFileAttributes(p);
    if (a == faInvalid)
        return int(win::ErrorFileNotFound);
    const quint32 n = clear ? (a & ~bits) : (a | bits);
    if (n == a)
        return 0;
    return win::setFileAttributes(p, n & faSettable) ? 0 : lastErr();
}

// ---- Setting times -------------------------------------------------------------------------------

int SetFileWriteTime(const QString &path, const FILETIME &ft, bool clampFuture)
{
    quint64 t = ft64(ft);
    if (clampFuture)
        t = clampTime(t);
    return setWriteTimeOnly(path, t, true, win::GenericWrite);
}

void FileTimestampsToSet(const TFileTimestamps &ts, bool clampFuture, quint64 *creation, quint64 *access,
                         quint64 *write)
{
    quint64 c, a, w;
    if (!ts.Valid) {
        c = a = w = win::currentFileTime();
    } else {
        c = ft64(ts.CreationTime);
        a = ft64(ts.LastAccessTime);
        w = ft64(ts.LastWriteTime);
        // A time less than half a day after the current UTC time is less than a day after the
        // local time in every zone: it stays, and the local time need not be worked out.
        const quint64 soon = clampFuture ? win::currentFileTime() + quint64(11) * 3600 * 10000000 : 0;
        if (clampFuture && (c > soon || a > soon || w > soon)) {
            const TDateTime limit = Now() + 1.0; // one reading of the clock for the three
            c = clampTime(c, limit);
            a = clampTime(a, limit);
            w = clampTime(w, limit);
        }
    }
    *creation = c;
    *access = a;
    *write = w;
}

int SetFileTimestamps(const QString &path, const TFileTimestamps &ts, bool clampFuture, bool followLink,
                      bool allTimes)
{
    quint64 c, a, w;
    FileTimestampsToSet(ts, clampFuture, &c, &a, &w);
    const QString p = followTarget(path, followLink);
    win::Handle h = openForTimes(p, followLink);
    if (h == win::InvalidHandle)
        return lastErr();
    const bool ok = allTimes ? win::setFileTime(h, &c, &a, &w) : win::setFileTime(h, nullptr, nullptr, &w);
    const int r = ok ? 0 : lastErr();
    win::closeHandle(h);
    return r;
}

int SetFileWriteTimeLocal(const QString &path, const FILETIME &localFt, bool followLink)
{
    return setWriteTimeOnly(followTarget(path, followLink), ft64(LocalFileTimeToFileTime(localFt)),
                            followLink);
}

int SetFileDosTime(const QString &path, int dosTime, bool followLink)
{
    const TDateTime t = SafeFileDateToDateTime(dosTime);
    if (t == 0)
        return int(win::ErrorInvalidParameter);
    return SetFileWriteTimeLocal(path, DateTimeToFileTime(t), followLink);
}

int SetDirectoryTime(const QString &path, const FILETIME &localFt, bool followLink)
{
    if (IsDriveRoot(path))
        return 0;
    return SetFileWriteTimeLocal(path, localFt, followLink);
}

// ---- Deleting ------------------------------------------------------------------------------------

int DeleteFileResult(const QString &path)
{
    return win::deleteFile(path) ? 0 : lastErr();
}

bool DeleteFileForced(const QString &path)
{
    const quint32 a = win::getFileAttributes(path);
    if (a == faInvalid)
        return FileIsMissing(path);
    if (!win::setFileAttributes(path, faArchive))
        return false;
    if (a & faReparsePoint)
        return removeLink(path);
    return win::deleteFile(path);
}

bool DeleteFileIfExists(const QString &path)
{
    if (!FileExists(path, false))
        return true;
    return win::deleteFile(path);
}

int DeleteFilesByMask(const QString &folder, const QString &mask)
{
    int n = 0;
    forEachEntry(folder, mask, [&](const TWin32FindData &d) {
        if (!isFolderEntry(d) && d.error == 0 && DeleteFileForced(joinPath(folder, d.name)))
            ++n;
        return true;
    });
    return n;
}

int DeleteFilesOlderThan(const QString &folder, const QString &mask, TDateTime date)
{
    int n = 0;
    forEachEntry(folder, mask, [&](const TWin32FindData &d) {
        if (isFolderEntry(d) || d.error != 0)
            return true;
        TDateTime t;
        if (TryFileTimeToLocalDateTime(U64ToFileTime(d.lastWriteTime), t) && t < date
            && DeleteFileForced(joinPath(folder, d.name)))
            ++n;
        return true;
    });
    return n;
}

void DeleteDirectoryTree(const QString &root, const QString &subPath, bool deleteRoot, int &errors,
                         int &filesDeleted, int &foldersDeleted)
{
    const QString folder = subPath.isEmpty() ? stripDelimiter(root) : joinPath(root, subPath);
    const quint32 attr = win::getFileAttributes(folder);
    if (attr == faInvalid)
        return;
    const bool removeThis = !subPath.isEmpty() || deleteRoot;
    if (attr & faReparsePoint) {
        // The folder itself is a link: never walk into what it points to.
        if (removeThis) {
            if (removeLink(folder))
                ++foldersDeleted;
            else
                ++errors;
        }
        return;
    }
    if (!(attr & faDirectory))
        return;

    QStringList folders, links, files;
    int listErrors = 0;
    forEachEntry(folder, QStringLiteral("*"), [&](const TWin32FindData &d) {
        if (d.error != 0)
            ++listErrors; // a name that clashes by case: reported, never touched
        else if (isLinkEntry(d))
            links.append(d.name);
        else if (isFolderEntry(d))
            folders.append(d.name);
        else
            files.append(d.name);
        return true;
    });
    errors += listErrors;

    for (const QString &name : std::as_const(folders))
        DeleteDirectoryTree(root, joinPath(subPath, name), deleteRoot, errors, filesDeleted,
                            foldersDeleted);

    bool allGone = listErrors == 0;
    for (const QString &name : std::as_const(links)) {
        if (removeLink(joinPath(folder, name)))
            ++filesDeleted;
        else {
            ++errors;
            allGone = false;
        }
    }
    for (const QString &name : std::as_const(files)) {
        const QString p = joinPath(folder, name);
        win::setFileAttributes(p, faArchive);
        if (win::deleteFile(p))
            ++filesDeleted;
        else {
            ++errors;
            allGone = false;
        }
    }
    if (allGone && removeThis) {
        win::setFileAttributes(folder, 0);
        if (win::removeDirectory(folder))
            ++foldersDeleted;
        else
            ++errors;
    }
}

bool RemoveDirectoryTree(const QString &folder, bool deleteRoot)
{
    int errors = 0, files = 0, folders = 0;
    DeleteDirectoryTree(folder, QString(), deleteRoot, errors, files, folders);
    return errors == 0;
}

// ---- Folders -------------------------------------------------------------------------------------

bool DirectoryIsEmpty(const QString &folder)
{
    bool empty = true;
    forEachEntry(folder, QStringLiteral("*"), [&](const TWin32FindData &) {
        empty = false;
        return false;
    });
    return empty;
}

bool HasNoSubDirectories(const QString &folder)
{
    bool none = true;
    forEachEntry(folder, QStringLiteral("*"), [&](const TWin32FindData &d) {
        if (isFolderEntry(d))
            none = false;
        return none;
    });
    return none;
}

bool TryListDirectory(const QString &folder, int &error)
{
    if (!DirectoryExists(folder, true)) {
        error = int(win::ErrorPathNotFound);
        return false;
    }
    TWin32FindData d;
    win::FindHandle h = win::findFirstFile(joinPath(folder, QStringLiteral("*")), &d);
    if (h == win::InvalidFindHandle) {
        error = lastErr();
        // An empty drive root has no entry at all, and is readable all the same.
        if (error == int(win::ErrorFileNotFound) || error == int(win::ErrorNoMoreFiles))
            error = 0;
    } else {
        win::findClose(h);
        error = 0;
    }
    return error == 0;
}

bool IsDirectoryReadable(const QString &folder)
{
    int e;
    return TryListDirectory(folder, e);
}

void GetDirectorySize(const QString &root, const QString &subPath, const QString &extension,
                      qint64 &size, int &count, bool recursive)
{
    const QString folder = subPath.isEmpty() ? stripDelimiter(root) : joinPath(root, subPath);
    QStringList subFolders;
    qint64 ownSize = 0;
    int ownCount = 0;
    forEachEntry(folder, QStringLiteral("*"), [&](const TWin32FindData &d) {
        if (d.error != 0)
            return true;
        if (isFolderEntry(d)) {
            if (!isLinkEntry(d))
                subFolders.append(d.name);
        } else if (matchesExtension(d.name, extension)) {
            ownSize += d.size;
            ++ownCount;
        }
        return true;
    });
    if (recursive)
        for (const QString &name : std::as_const(subFolders))
            GetDirectorySize(root, joinPath(subPath, name), extension, size, count, true);
    size += ownSize;
    count += ownCount;
}

int CountDirectoryFiles(const QString &folder, bool recursive, const QString &extension)
{
    qint64 size = 0;
    int count = 0;
    GetDirectorySize(folder, QString(), extension, size, count, recursive);
    return count;
}

// ---- Copying -------------------------------------------------------------------------------------

int CopyFileBlocks(const QString &source, const QString &dest, int bufferSize)
{
    if (source.compare(dest, Qt::CaseInsensitive) == 0)
        return 0;
    win::Handle src = win::createFile(source, win::GenericRead, win::ShareAll, win::OpenExisting,
                                      win::FlagSequentialScan);
    if (src == win::InvalidHandle)
        return lastErr();
    win::Handle dst = win::createFile(dest, win::GenericWrite, win::ShareNone, win::CreateAlways);
    if (dst == win::InvalidHandle) {
        const int e = lastErr();
        win::closeHandle(src);
        return e;
    }
    int side = 0;
    const int r = copyBlocks(src, dst, bufferSize, &side);
    win::closeHandle(src);
    win::closeHandle(dst);
    return r;
}

void CopyFileWithAttributes(const QString &source, const QString &dest, int attributes, int bufferSize)
{
    using namespace FileUtilsConsts;
    if (source.compare(dest, Qt::CaseInsensitive) == 0)
        return;
    // One look at the source gives its existence, write time and attributes.
    TWin32FileAttributeData info;
    if (dest.isEmpty() || GetFileInfo(source, info, true) != 0 || (info.attributes & faDirectory))
        throw ECopyError::CreateResFmt(rsFileNotFound(), {source}, int(win::ErrorFileNotFound));
    const FILETIME ft = U64ToFileTime(info.lastWriteTime);
    quint32 attr = attributes < 0 ? info.attributes : quint32(attributes);

    win::Handle src = win::createFile(source, win::GenericRead, win::ShareAll, win::OpenExisting,
                                      win::FlagSequentialScan);
    if (src == win::InvalidHandle)
        throw ECopyError::CreateResFmt(rsErrorOpening(), {source}, lastErr());
    if (win::getFileAttributes(dest) != faInvalid && !win::setFileAttributes(dest, faArchive)) {
        const int e = lastErr();
        win::closeHandle(src);
        throw ECopyError::CreateResFmt(rsErrorCreating(), {dest}, e);
    }
    win::Handle dst = win::createFile(dest, win::GenericWrite, win::ShareNone, win::CreateAlways);
    if (dst == win::InvalidHandle) {
        const int e = lastErr();
        win::closeHandle(src);
        throw ECopyError::CreateResFmt(rsErrorCreating(), {dest}, e);
    }
    int side = 0;
    const int r = copyBlocks(src, dst, bufferSize, &side);
    win::closeHandle(src);
    win::closeHandle(dst);
    if (r != 0) {
        if (side == 0)
            throw ECopyError::CreateResFmt(rsErrorReading(), {source}, r);
        throw ECopyError::CreateResFmt(rsErrorWriting(), {dest}, r);
    }
    if (const int e = SetFileWriteTime(dest, ft, true); e != 0)
        throw ECopyError::CreateResFmt(rsErrorSettingTimes(), {dest}, e);
    if (attr == faInvalid)
        attr = faArchive;
    if (!win::setFileAttributes(dest, attr & faSettable))
        throw ECopyError::CreateResFmt(rsErrorSettingAttr(), {dest}, lastErr());
}

int CopyFileSecurity(const QString &source, const QString &dest)
{
    win::FileSecurity sec;
    if (!win::getFileSecurity(source, &sec))
        return lastErr();
    if (!win::setFileSecurity(dest, sec, win::SecurityDacl))
        return lastErr();
    return 0;
}

int CopyAlternateStreams(const QString &source, const QString &dest)
{
    win::FindStreamData sd;
    win::FindHandle h = win::findFirstStream(source, &sd);
    if (h == win::InvalidFindHandle) {
        const int e = int(win::lastError());
        return e == int(win::ErrorHandleEof) ? 0 : (e ? e : int(win::ErrorHandleEof));
    }
    int r = 0;
    do {
        // ":name:$DATA" -> "name"; "::$DATA" (the file's own data) -> "".
        QString name = sd.name;
        const int typeAt = name.lastIndexOf(QLatin1String(":$"));
        if (typeAt >= 0)
            name.truncate(typeAt);
        if (name.startsWith(QLatin1Char(':')))
            name.remove(0, 1);
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        if (!name.isEmpty()) {
            r = CopyFileBlocks(source + QLatin1Char(':') + name, dest + QLatin1Char(':') + name, 262144);
            if (r != 0)
                break;
        }
    } while (win::findNextStream(h, &sd));
    if (r == 0) {
        const int e = int(win::lastError());
        r = (e == int(win::ErrorHandleEof) || e == int(win::ErrorNoMoreFiles)) ? 0 : e;
    }
    win::findClose(h);
    return r;
}

// ---- Links ---------------------------------------------------------------------------------------

bool AttrIsReparsePoint(quint32 attr)
{
    return attr != faInvalid && (attr & faReparsePoint);
}

bool IsReparsePoint(const QString &path)
{
    return AttrIsReparsePoint(win::getFileAttributes(path));
}

bool GetReparseTarget(const QString &path, QString &target)
{
    target.clear();
    if (!IsReparsePoint(path))
        return false;
    QString t;
    if (!win::finalPathName(path, &t) || t.isEmpty())
        return false;
    target = t;
    return true;
}

bool GetLinkTarget(const QString &path, quint32 attr, QString &target, int &kind)
{
    target.clear();
    kind = 0;
    if (!AttrIsReparsePoint(attr))
        return false;
    TWin32FileAttributeData d;
    if (win::getFileAttributesEx(stripDelimiter(path), &d, false)) {
        if (d.reparseTag == win::ReparseTagMountPoint)
            kind = 1;
        else if (d.reparseTag == win::ReparseTagSymlink)
            kind = 2;
        else
            kind = 3;
    }
    GetReparseTarget(stripDelimiter(path), target);
    return kind != 0;
}

bool LinkTargetOf(const QString &path, quint32 attr, QString &target)
{
    int kind;
    return GetLinkTarget(path, attr, target, kind);
}

int CreateJunction(const QString &linkFolder, const QString &target)
{
    const QString link = stripDelimiter(linkFolder);
    // The target first, so that a failure leaves nothing behind.
    QString t = target;
    if (t.startsWith(QLatin1String("\\??\\")))
        t = t.mid(4);
    else if (!t.isEmpty() && !isAbsolute(t))
        t = joinPath(win::fromHostPath(QDir::currentPath()), t);
    t = stripDelimiter(t);
    if (t.isEmpty())
        return int(win::ErrorPathNotFound);
    if (!DirectoryExists(t, true))
        return FileExists(t, true) ? int(win::ErrorDirectory) : int(win::ErrorPathNotFound);

    const bool existed = DirectoryExists(link, false);
    if (existed) {
        if (IsReparsePoint(link) || !DirectoryIsEmpty(link))
            return int(win::ErrorDirNotEmpty);
        if (!win::removeDirectory(link))
            return lastErr();
    } else {
        const int i = link.lastIndexOf(QLatin1Char('\\'));
        if (i > 0 && !ForceDirectories(link.left(i)))
            return lastErr();
    }
    if (!win::createSymbolicLink(link, t, win::SymbolicLinkDirectory)) {
        const int e = lastErr();
        if (existed)
            win::createDirectory(link);
        return e;
    }
    return 0;
}

bool FinalPathOfHandle(win::Handle handle, QString &path)
{
    path.clear();
    const QString opened = win::handlePath(handle);
    if (opened.isEmpty())
        return false;
    if (!win::finalPathName(opened, &path))
        path = opened;
    return !path.isEmpty();
}

QString FileNameFromHandle(win::Handle handle)
{
    return win::handlePath(handle);
}

QString DevicePathToDrive(const QString &devicePath)
{
    return win::fromHostPath(devicePath);
}

int CreateUtf8File(const QString &path, bool mustBeNew)
{
    win::Handle h = win::createFile(path, win::GenericWrite, win::ShareNone, mustBeNew ? win::CreateNew : win::CreateAlways);
    if (h == win::InvalidHandle)
        return lastErr();
    static const char bom[3] = {'\xEF', '\xBB', '\xBF'};
    qint64 w = 0;
    int r = 0;
    if (!win::writeFile(h, bom, 3, &w))
        r = lastErr();
    else if (w < 3)
        r = int(win::ErrorDiskFull);
    win::closeHandle(h);
    return r;
}
