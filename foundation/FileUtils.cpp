// Facts of files and folders, attributes, directory searches and links (FileUtils.h).
#include "foundation/FileUtils.h"

#include "foundation/FileUtilsInternal.h"
#include "foundation/FileUtilsConsts.h"
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinPath.h"
#include "platform/WinSystem.h"

#include <QStringList>

using namespace fileutils_detail;

// Adds the extended prefix that lifts the Windows path length limit. An already prefixed path
// comes back unchanged, so functions here can apply it again to each other's results.
QString LongPath(const QString &path)
{
    static const QString ExtendedPrefix = QStringLiteral("\\\\?\\");
    if (path.startsWith(QLatin1String("\\\\"))) {
        if (path.mid(2, 2) == QLatin1String("?\\"))
            return path;
        // A share is prefixed whatever its length: "\\srv\data\a" becomes "\\?\UNC\srv\data\a".
        return QStringLiteral("\\\\?\\UNC\\") + path.mid(2);
    }
    // A path without a drive letter stays as it is even when long, because the prefix works only
    // with full paths.
    if (path.length() > 1 && path.at(1) != QLatin1Char(':'))
        return path;
    // Windows allows a folder path fewer characters than the usual 260: it keeps 12 for an 8.3
    // file name, which gives 248.
    if (path.length() >= 248)
        return ExtendedPrefix + path;
    return path;
}

// ---- Directory search ----------------------------------------------------------------------------

namespace {

// Starts with the entry already in FindData and moves on only while that one is excluded. On false
// the last error is still that of findNextFile, for the caller to read.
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

int FindFirst(const QString &windowsPath, quint32 Attr, TSearchRec &F)
{
    const QString path = LongPath(windowsPath);
    // Resets the whole record, so a search still open in F must be closed with FindClose before.
    F = TSearchRec{};
    // Only these four bits can exclude an entry. With Attr = faDirectory, folders and plain files
    // are returned while hidden and system entries are skipped; read-only and archive make no
    // difference.
    F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    F.FindHandle = win::findFirstFile(path, &F.FindData);
    if (F.FindHandle == win::InvalidFindHandle)
        return lastErr();
    if (!searchFill(F)) {
        // Nothing matched: the error is saved, then the search closed, so after a failed FindFirst
        // there is no handle left to close.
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
    // The end of the list is returned as an error code like any failure. The handle stays open in
    // both cases until FindClose.
    if (!win::findNextFile(F.FindHandle, &F.FindData) || !searchFill(F))
        return lastErr();
    return 0;
}

void FindClose(TSearchRec &F)
{
    if (F.FindHandle != win::InvalidFindHandle) {
        win::findClose(F.FindHandle);
        // Marking the handle invalid makes a second FindClose harmless and lets FindNext answer
        // with ErrorInvalidHandle.
        F.FindHandle = win::InvalidFindHandle;
    }
}

// ---- Plain facts ---------------------------------------------------------------------------------

bool FileExists(const QString &windowsPath, bool followLink)
{
    const QString path = LongPath(windowsPath);
    TWin32FileAttributeData d;
    if (!win::getFileAttributesEx(path, &d, false))
        return false;
    // The target decides when it can be read. If it cannot, as with a broken link, the link's own
    // attributes do, so a broken link to a file still exists.
    if (followLink && (d.attributes & faReparsePoint)) {
        TWin32FileAttributeData t;
        if (win::getFileAttributesEx(path, &t, true))
            return !(t.attributes & faDirectory);
    }
    return !(d.attributes & faDirectory);
}

bool DirectoryExists(const QString &windowsPath, bool followLink)
{
    const QString path = LongPath(windowsPath);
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
    // The prefixes are undone first, so both spellings give one answer: "\\?\UNC\srv\data\"
    // becomes "\\srv\data".
    if (p.startsWith(QLatin1String("\\\\?\\UNC\\"), Qt::CaseInsensitive))
        p = QStringLiteral("\\\\") + p.mid(8);
    else if (p.startsWith(QLatin1String("\\\\?\\")))
        p = p.mid(4);
    while (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    // "C:" and "C:\" look the same once the trailing separators are gone, and both count as a
    // root.
    if (p.length() == 2 && p.at(1) == QLatin1Char(':'))
        return true;
    if (p.startsWith(QLatin1String("\\\\"))) {
        const QStringList parts = p.mid(2).split(QLatin1Char('\\'));
        // A share root has exactly a server and a share: "\\srv\data" qualifies, "\\srv" and
        // "\\srv\data\a" do not.
        return parts.size() == 2 && !parts.at(0).isEmpty() && !parts.at(1).isEmpty();
    }
    return false;
}

bool ForceDirectories(const QString &windowsPath)
{
    const QString path = LongPath(windowsPath);
    const QString p = stripDelimiter(path);
    if (p.isEmpty())
        return false;
    // A root cannot be created, so the answer is whether it is there. This also ends the climb
    // through the parents.
    if (IsDriveRoot(p))
        return DirectoryExists(p, true);
    // The folder is made at once where its parent is there: one look at the path, not one to
    // see it missing, one at its parent and one more to make it.
    if (win::createDirectory(p))
        return true;
    const quint32 e = win::lastError();
    // The name may be taken by a file, which does not count as success.
    if (e == win::ErrorAlreadyExists)
        return DirectoryExists(p, true);
    // (a path too long for the system, a bad name, no right: its parents are of no use)
    if (e != win::ErrorPathNotFound && e != win::ErrorFileNotFound)
        return false;
    // Only a missing parent leads here. With just C:\a present, C:\a\b\c fails first, the
    // recursive call makes C:\a\b, and the second createDirectory below makes c.
    const int i = p.lastIndexOf(QLatin1Char('\\'));
    if (i <= 0)
        return false;
    const QString parent = p.left(i);
    // A parent ending in a separator means that two stood side by side, as before a server name,
    // and there is no folder above to make.
    if (parent.endsWith(QLatin1Char('\\')) || !ForceDirectories(parent))
        return false;
    if (win::createDirectory(p))
        return true;
    // Someone else may have made the folder since the first attempt; that is success too.
    return win::lastError() == win::ErrorAlreadyExists && DirectoryExists(p, true);
}

bool ForceNewDirectories(const QString &windowsPath)
{
    // A folder that is already there counts as success here as well.
    return ForceDirectories(windowsPath);
}

int GetFileInfo(const QString &windowsPath, TWin32FileAttributeData &data, bool followLink)
{
    const QString path = LongPath(windowsPath);
    if (win::getFileAttributesEx(path, &data, false)) {
        if (followLink && (data.attributes & faReparsePoint)) {
            const QString target = followTarget(path, true);
            TWin32FileAttributeData t;
            // The target's data replaces the link's only when it can be read. For a broken link
            // the caller gets the link's own data and still a result of 0.
            if (target != path && win::getFileAttributesEx(target, &t, false))
                data = t;
        }
        return 0;
    }
    const int e = lastErr();
    // A file locked by another process can refuse the direct query while its entry in the parent
    // folder is still readable, so the search is tried as a second source.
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
        // A lock violation is returned as a sharing violation too, so callers need to test for one
        // code only.
        return int(win::ErrorSharingViolation);
    }
    return e;
}

bool GetFindData(const QString &windowsPath, TWin32FindData &data)
{
    const QString path = LongPath(windowsPath);
    win::FindHandle h = win::findFirstFile(path, &data);
    if (h == win::InvalidFindHandle)
        return false;
    win::findClose(h);
    // A folder gives false although data has been filled by then.
    return !isFolderEntry(data);
}

bool GetFileWriteTime(const QString &path, FILETIME &ft)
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
    // 0 means that the time is unknown. Unlike GetFileAge, this accepts folders and asks for no
    // conversion to local time.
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

TDateTime GetFileAgeOrDefault(const QString &path, TDateTime defaultValue)
{
    // The default covers a missing file, a folder and a time that cannot be converted. Links are
    // not followed in either call.
    if (!FileExists(path, false))
        return defaultValue;
    const TDateTime t = GetFileAge(path, false);
    return t == 0 ? defaultValue : t;
}

void SearchRecToFileInfo(const TWin32FindData &data, TFileInfo &info, bool localTimes)
{
    info.Name = data.name;
    info.Attr = data.attributes;
    info.Size = data.size;
    // With localTimes false both date fields stay 0 and the conversion is saved; FileTime is
    // filled either way.
    info.CreationTime = localTimes ? FileTimeToLocalDateTime(U64ToFileTime(data.creationTime)) : 0;
    info.DateTime = localTimes ? FileTimeToLocalDateTime(U64ToFileTime(data.lastWriteTime)) : 0;
    info.FileTime = U64ToFileTime(data.lastWriteTime);
    info.Res = data.reparseTag;
}

bool GetFileInfoRec(const QString &windowsPath, TFileInfo &info, bool includeFolders)
{
    const QString path = LongPath(windowsPath);
    info.Name.clear();
    // These values are set first and are what the caller keeps when false is returned: the current
    // time, size 0 and invalid attributes.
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
    // An entry of the other kind is a failure as well, and ts is then reset so that no older times
    // remain in it.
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
    // 0 is not a valid DOS date, so it is returned as -1, the same as a folder that could not be
    // read.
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

qint64 GetFileSize(const QString &path)
{
    TWin32FileAttributeData d;
    // A missing file and an empty one both give 0; GetFileInfo tells them apart.
    return GetFileInfo(path, d, true) == 0 ? d.size : 0;
}

bool PathIsDirectory(const QString &windowsPath)
{
    const QString path = LongPath(windowsPath);
    const quint32 a = win::getFileAttributes(path);
    // The invalid value is ruled out first, since it is a failure mark whose bits must not be read
    // as attributes.
    return a != faInvalid && (a & faDirectory);
}

bool FileIsMissing(const QString &windowsPath)
{
    const QString path = LongPath(windowsPath);
    if (win::getFileAttributes(path) != faInvalid)
        return false;
    const quint32 e = win::lastError();
    // True only when the system says that the name is not there. Other failures, such as denied
    // access, give false, so this is not the opposite of FileExists.
    return e == win::ErrorFileNotFound || e == win::ErrorPathNotFound || e == win::ErrorInvalidName;
}

QString AttributeLetters(quint32 attr)
{
    QString s;
    s += (attr & faReadOnly) ? QLatin1Char('r') : QLatin1Char('-');
    s += (attr & faArchive) ? QLatin1Char('a') : QLatin1Char('-');
    s += (attr & faHidden) ? QLatin1Char('h') : QLatin1Char('-');
    s += (attr & faSysFile) ? QLatin1Char('s') : QLatin1Char('-');
    // Four places are always present, the fifth only for a link: a read-only file with the archive
    // bit gives "ra--", as a link "ra--L".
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

int FileSetAttr(const QString &windowsPath, quint32 attr, bool followLink)
{
    const QString path = LongPath(windowsPath);
    const QString p = followTarget(path, followLink);
    // Bits that cannot be set this way, such as the folder bit, are masked out, so attributes read
    // from a file can be passed back unchanged.
    return win::setFileAttributes(p, attr & faSettable) ? 0 : lastErr();
}

// ---- Renaming ------------------------------------------------------------------------------------

int RenameFile(const QString &oldName, const QString &newName)
{
    // No replace flag is passed, so an existing newName makes this fail; ReplaceFile is the form
    // that overwrites.
    return win::moveFile(LongPath(oldName), LongPath(newName), 0) ? 0 : lastErr();
}

int ReplaceFile(const QString &oldName, const QString &newName)
{
    return win::moveFile(LongPath(oldName), LongPath(newName), win::MoveReplaceExisting) ? 0 : lastErr();
}

int RenameFileSetAttr(const QString &oldName, const QString &newName, quint32 attributes)
{
    if (const int e = RenameFile(oldName, newName); e != 0)
        return e;
    const int e = FileSetAttr(newName, attributes, true);
    // The sign tells the two steps apart: a positive code means that the rename failed, a negative
    // one that the file already has its new name but not the attributes. Error 5 from the second
    // step comes back as -5.
    return e != 0 ? -e : 0;
}

int ChangeFileAttr(const QString &windowsPath, quint32 bits, bool clear, bool followLink)
{
    const QString path = LongPath(windowsPath);
    const QString p = followTarget(path, followLink);
    const quint32 a = win::getFileAttributes(p);
    if (a == faInvalid)
        return int(win::ErrorFileNotFound);
    const quint32 n = clear ? (a & ~bits) : (a | bits);
    // Nothing is written when the bits already stand as wanted: adding read-only (0x01) to 0x20
    // gives 0x21, while adding it to 0x21 ends here.
    if (n == a)
        return 0;
    return win::setFileAttributes(p, n & faSettable) ? 0 : lastErr();
}

// ---- Links ---------------------------------------------------------------------------------------

bool AttrIsReparsePoint(quint32 attr)
{
    return attr != faInvalid && (attr & faReparsePoint);
}

bool IsReparsePoint(const QString &windowsPath)
{
    const QString path = LongPath(windowsPath);
    return AttrIsReparsePoint(win::getFileAttributes(path));
}

bool GetReparseTarget(const QString &windowsPath, QString &target)
{
    const QString path = LongPath(windowsPath);
    target.clear();
    if (!IsReparsePoint(path))
        return false;
    QString t;
    if (!win::finalPathName(path, &t) || t.isEmpty())
        return false;
    target = t;
    return true;
}

bool GetLinkTarget(const QString &windowsPath, quint32 attr, QString &target, int &kind)
{
    const QString path = LongPath(windowsPath);
    target.clear();
    kind = 0;
    if (!AttrIsReparsePoint(attr))
        return false;
    TWin32FileAttributeData d;
    // attr is what the caller has already read; this second look is for the reparse tag, which
    // gives the kind: 1 mount point, 2 symbolic link, 3 any other. It stays 0 when the look fails.
    if (win::getFileAttributesEx(stripDelimiter(path), &d, false)) {
        if (d.reparseTag == win::ReparseTagMountPoint)
            kind = 1;
        else if (d.reparseTag == win::ReparseTagSymlink)
            kind = 2;
        else
            kind = 3;
    }
    // The result is ignored on purpose of the return value, which speaks of the kind alone: a link
    // whose target cannot be resolved gives true with an empty target.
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
    const QString link = LongPath(stripDelimiter(linkFolder));
    // The target first, so that a failure leaves nothing behind.
    QString t = target;
    if (t.startsWith(QLatin1String("\\??\\")))
        t = t.mid(4);
    else if (!t.isEmpty() && !isAbsolute(t))
        t = joinPath(win::currentDirectory(), t);
    t = LongPath(stripDelimiter(t));
    if (t.isEmpty())
        return int(win::ErrorPathNotFound);
    // A target that is a file is told apart from one that is missing.
    if (!DirectoryExists(t, true))
        return FileExists(t, true) ? int(win::ErrorDirectory) : int(win::ErrorPathNotFound);

    const bool existed = DirectoryExists(link, false);
    if (existed) {
        // The link needs a free name, so an existing folder is removed, but only an empty one that
        // is not itself a link.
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
        // Puts back the empty folder removed above. The error was saved before, as this call can
        // change it.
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
    // Where links cannot be resolved, the path that the handle was opened with is the answer, so
    // the function fails only when neither is known.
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

int CreateUtf8File(const QString &windowsPath, bool mustBeNew)
{
    const QString path = LongPath(windowsPath);
    // With mustBeNew an existing file is an error and stays as it is; otherwise it is emptied.
    win::Handle h = win::createFile(path, win::GenericWrite, win::ShareNone, mustBeNew ? win::CreateNew : win::CreateAlways);
    if (h == win::InvalidHandle)
        return lastErr();
    // The UTF-8 byte order mark is all that is written; the text is appended by later writers.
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
