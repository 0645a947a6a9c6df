/*
 * Lets file operations work on paths beyond the classic Windows length limit. Each path goes
 * through one conversion that adds the extended prefix where needed, and the result is handed to
 * the ordinary function or the Windows call. The removing, deleting and renaming functions that
 * return int give 0 for success and an error code otherwise, so callers test against 0. Callers
 * pass plain paths and need not convert them first.
 */
#include "foundation/LongPathUtils.h"

#include "platform/WinError.h"
#include "platform/WinFile.h"

namespace {

int lastErr()
{
    // The callers use 0 for success, so a failure that left no error code is reported as
    // ErrorInvalidFunction. It has to be asked for right after the failed call, before another
    // call can change the code.
    const int e = int(win::lastError());
    return e != 0 ? e : int(win::ErrorInvalidFunction);
}

} // namespace

// Network paths get the prefix at any length: "\\srv\data" becomes "\\?\UNC\srv\data". Drive paths
// get it from 248 characters on, while one of 247 is returned as it is. Windows does not resolve
// "." or ".." or turn forward slashes in a prefixed path, so long paths should come in full and
// with backslashes.
QString LongPath(const QString &path)
{
    static const QString ExtendedPrefix = QStringLiteral("\\\\?\\");
    if (path.startsWith(QLatin1String("\\\\"))) {
        // Already prefixed, so converting a path twice does no harm.
        if (path.mid(2, 2) == QLatin1String("?\\"))
            return path;
        return QStringLiteral("\\\\?\\UNC\\") + path.mid(2);
    }
    // Relative paths and those with a single leading backslash stay unchanged, as the prefix is
    // valid only before a full path.
    if (path.length() > 1 && path.at(1) != QLatin1Char(':'))
        return path;
    if (path.length() >= 248)
        return ExtendedPrefix + path;
    return path;
}

bool XlForceDirectories(const QString &folder)
{
    // The length of the whole target decides, so a folder of 250 characters is passed with the
    // prefix even if its parents are shorter.
    return ForceDirectories(LongPath(folder));
}

bool XlForceNewDirectories(const QString &folder)
{
    return ForceNewDirectories(LongPath(folder));
}

int XlRemoveDir(const QString &folder)
{
    return win::removeDirectory(LongPath(folder)) ? 0 : lastErr();
}

int XlRemoveDirForced(const QString &folder, bool clearReadOnly)
{
    if (clearReadOnly) {
        // The attribute is changed on a link itself, not on its target. If this fails, removing is
        // not tried; if the removal fails afterwards, the read-only attribute stays cleared.
        if (const int e = XlChangeAttr(folder, faReadOnly, true, false); e != 0)
            return e;
    }
    return XlRemoveDir(folder);
}

bool XlDirectoryExists(const QString &folder, bool followLink)
{
    return DirectoryExists(LongPath(folder), followLink);
}

bool XlDirectoryIsEmpty(const QString &folder)
{
    return DirectoryIsEmpty(LongPath(folder));
}

bool XlFileExists(const QString &file, bool followLink)
{
    return FileExists(LongPath(file), followLink);
}

bool XlFileIsMissing(const QString &path)
{
    return FileIsMissing(LongPath(path));
}

int XlDeleteFile(const QString &file, bool clearReadOnly)
{
    if (clearReadOnly) {
        // As with folders, a failed change of the attribute ends the call with that error and the
        // file is left in place.
        if (const int e = XlChangeAttr(file, faReadOnly, true, false); e != 0)
            return e;
    }
    return DeleteFileResult(LongPath(file));
}

int XlDeleteFileIfExists(const QString &file, bool clearReadOnly)
{
    // A file that is not there counts as success, so callers need not tell it from a deleted one.
    if (!XlFileExists(file, true))
        return 0;
    return XlDeleteFile(file, clearReadOnly);
}

bool XlTryDeleteFile(const QString &file, bool clearReadOnly)
{
    return XlDeleteFile(file, clearReadOnly) == 0;
}

int XlRenameFile(const QString &oldName, const QString &newName)
{
    // Without the replace flag, an existing newName makes the move fail; XlReplaceFile is the
    // variant that overwrites it. Both paths are converted separately, so one may carry the prefix
    // and the other not.
    return win::moveFile(LongPath(oldName), LongPath(newName), 0) ? 0 : lastErr();
}

int XlReplaceFile(const QString &oldName, const QString &newName)
{
    return win::moveFile(LongPath(oldName), LongPath(newName), win::MoveReplaceExisting) ? 0 : lastErr();
}

int XlRenameFileSetAttr(const QString &oldName, const QString &newName, quint32 attributes)
{
    if (const int e = XlRenameFile(oldName, newName); e != 0)
        return e;
    const int e = FileSetAttr(LongPath(newName), attributes, true);
    // The sign tells the steps apart: a positive code means the rename failed and the file kept
    // its old name, while a negative one means it was renamed but its attributes were not set.
    // Error 5 from the second step comes back as -5.
    return e != 0 ? -e : 0;
}

bool XlGetFileInfoRec(const QString &path, TFileInfo &info)
{
    return GetFileInfoRec(LongPath(path), info, false);
}

bool XlGetFindData(const QString &path, TWin32FindData &data)
{
    return GetFindData(LongPath(path), data);
}

qint64 XlGetFileSize(const QString &file)
{
    return GetFileSize64(LongPath(file));
}

quint32 XlFileGetAttr(const QString &path, bool followLink)
{
    return FileGetAttr(LongPath(path), followLink);
}

int XlFileSetAttr(const QString &path, quint32 attributes, bool followLink)
{
    return FileSetAttr(LongPath(path), attributes, followLink);
}

int XlChangeAttr(const QString &path, quint32 bits, bool clear, bool followLink)
{
    return ChangeFileAttr(LongPath(path), bits, clear, followLink);
}

bool XlGetFileWriteTime(const QString &file, FILETIME &ft)
{
    return GetFileTimestamps(LongPath(file), ft);
}

TDateTime XlFileAge(const QString &file, bool followLink)
{
    return GetFileAge(LongPath(file), followLink);
}

TDateTime XlFileAgeOrDefault(const QString &file, TDateTime defaultValue)
{
    const QString p = LongPath(file);
    if (!FileExists(p, false))
        return defaultValue;
    const TDateTime t = GetFileAge(p, false);
    // A time of 0 stands for an unreadable age, so the default covers both a missing file and one
    // without a usable time. Links are not followed in either call.
    return t == 0 ? defaultValue : t;
}

int XlSetFileDosTime(const QString &path, int dosTime, bool followLink)
{
    return SetFileDosTime(LongPath(path), dosTime, followLink);
}

int XlSetFileTime(const QString &path, const FILETIME &localFt, bool followLink)
{
    return SetFileWriteTimeLocal(LongPath(path), localFt, followLink);
}

TDateTime XlDirectoryAge(const QString &folder, bool followLink)
{
    return GetDirectoryAge(LongPath(folder), followLink);
}

bool XlGetDirTimestamps(const QString &folder, bool followLink, TFileTimestamps &ts)
{
    return GetDirTimestamps(LongPath(folder), followLink, ts);
}

int XlSetFileTimestamps(const QString &path, const TFileTimestamps &ts, bool clampFuture,
                        bool followLink, bool allTimes)
{
    return SetFileTimestamps(LongPath(path), ts, clampFuture, followLink, allTimes);
}

int XlSetDirTimestamps(const QString &folder, const TFileTimestamps &ts, bool clampFuture, bool allTimes)
{
    // Tested on the path as given, before a prefix could be added. A drive root is skipped and
    // reported as success, so code that sets times on a whole folder chain can include it.
    if (IsDriveRoot(folder))
        return 0;
    return SetFileTimestamps(LongPath(folder), ts, clampFuture, false, allTimes);
}

bool XlIsReparsePoint(const QString &path)
{
    return IsReparsePoint(LongPath(path));
}

int XlCreateJunction(const QString &linkFolder, const QString &target)
{
    return CreateJunction(LongPath(linkFolder), LongPath(target));
}

void XlCopyFileWithAttributes(const QString &source, const QString &dest, int attributes, int bufferSize)
{
    // Unlike its neighbours this returns nothing, so callers get no error code to test.
    CopyFileWithAttributes(LongPath(source), LongPath(dest), attributes, bufferSize);
}

int XlCopyFileSecurity(const QString &source, const QString &dest)
{
    return CopyFileSecurity(LongPath(source), LongPath(dest));
}

int XlCopyAlternateStreams(const QString &source, const QString &dest)
{
    return CopyAlternateStreams(LongPath(source), LongPath(dest));
}

int XlDeleteFilesOlderThan(const QString &folder, const QString &mask, TDateTime date)
{
    return DeleteFilesOlderThan(LongPath(folder), mask, date);
}

bool XlIsDirectoryReadable(const QString &folder, int &error)
{
    // The answer comes from trying to list the folder, not from its attributes; the reason for a
    // failure comes back in error.
    return TryListDirectory(LongPath(folder), error);
}

int XlFindFirst(const QString &path, quint32 attributes, TSearchRec &searchRec)
{
    // Whatever follows the folder in path, such as a wildcard, counts towards the length that
    // decides on the prefix.
    return FindFirst(LongPath(path), attributes, searchRec);
}
