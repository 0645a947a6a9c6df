// Helpers shared by the parts of the foundation file layer (FileUtils.h). Not for use outside
// the foundation's file modules.
#pragma once

#include "foundation/FileUtils.h"
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"

#include <QString>

namespace fileutils_detail {

inline QString addDelimiter(const QString &path)
{
    return path.isEmpty() || path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
}

inline QString stripDelimiter(const QString &path)
{
    QString p = path;
    while (p.length() > 1 && p.endsWith(QLatin1Char('\\')) && !p.endsWith(QLatin1String(":\\")))
        p.chop(1);
    return p;
}

inline QString joinPath(const QString &dir, const QString &name)
{
    if (name.isEmpty())
        return dir;
    if (dir.isEmpty())
        return name;
    return addDelimiter(dir) + name;
}

// Folder of a path with its trailing "\".
inline QString folderOf(const QString &path)
{
    const int i = path.lastIndexOf(QLatin1Char('\\'));
    return i < 0 ? QString() : path.left(i + 1);
}

inline bool isAbsolute(const QString &path)
{
    return path.startsWith(QLatin1Char('\\')) || path.contains(QLatin1Char(':'));
}

inline bool notSpecial(const QString &name)
{
    return name != QLatin1String(".") && name != QLatin1String("..");
}

inline int lastErr()
{
    const int e = int(win::lastError());
    return e != 0 ? e : int(win::ErrorInvalidFunction);
}

// The path itself or, when asked and it is a link whose target is found, its target.
inline QString followTarget(const QString &path, bool followLink)
{
    if (!followLink)
        return path;
    const quint32 a = win::getFileAttributes(path);
    if (a == faInvalid || !(a & faReparsePoint))
        return path;
    QString target;
    if (!GetReparseTarget(path, target) || target.isEmpty())
        return path;
    return LongPath(isAbsolute(target) ? target : folderOf(path) + target);
}

inline quint64 ft64(const FILETIME &ft)
{
    return FileTimeToU64(ft);
}

// Opens a file or folder to set its times: write-attribute access, no sharing, backup semantics.
inline win::Handle openForTimes(const QString &path, bool followLink, quint32 access = win::FileWriteAttributes)
{
    quint32 flags = win::FlagBackupSemantics;
    if (!followLink)
        flags |= win::FlagOpenReparsePoint;
    return win::createFile(path, access, win::ShareNone, win::OpenExisting, flags);
}

inline int setWriteTimeOnly(const QString &path, quint64 utc, bool followLink, quint32 access = win::FileWriteAttributes)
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
inline quint64 clampTime(quint64 ft, TDateTime Limit)
{
    TDateTime t;
    if (!TryFileTimeToDateTime(U64ToFileTime(ft), t) || t > Limit)
        return win::currentFileTime();
    return ft;
}

inline quint64 clampTime(quint64 ft)
{
    return clampTime(ft, Now() + 1.0);
}

inline bool isFolderEntry(const TWin32FindData &d)
{
    return (d.attributes & faDirectory) != 0;
}

inline bool isLinkEntry(const TWin32FindData &d)
{
    return (d.attributes & faReparsePoint) != 0;
}

// Lists a folder ("*"), calling f for each entry other than "." and "..". False when the listing
// could not start (error in *error).
template <typename F>
inline bool forEachEntry(const QString &folder, const QString &mask, F f, int *error = nullptr)
{
    TWin32FindData d;
    win::FindHandle h = win::findFirstFile(LongPath(joinPath(folder, mask)), &d);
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
inline bool matchesExtension(const QString &name, const QString &extension)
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
inline bool removeLink(const QString &path)
{
    win::setFileAttributes(path, faArchive);
    if (win::deleteFile(path))
        return true;
    return win::removeDirectory(path);
}

} // namespace fileutils_detail
