// Deleting files and folder trees, folder listings and sizes (FileUtils.h).
#include "foundation/FileUtils.h"

#include "foundation/FileUtilsInternal.h"

#include <QStringList>

using namespace fileutils_detail;

// ---- Deleting ------------------------------------------------------------------------------------

int RemoveFile(const QString &windowsPath, bool clearReadOnly)
{
    // A failure to clear the read-only flag ends the call with that error code, before any attempt
    // to delete.
    if (clearReadOnly) {
        if (const int e = ChangeFileAttr(windowsPath, faReadOnly, true, false); e != 0)
            return e;
    }
    const QString path = LongPath(windowsPath);
    return win::deleteFile(path) ? 0 : lastErr();
}

// Returns true when the file is gone afterwards, so a path that FileIsMissing confirms as missing
// counts as success. Setting the attributes to archive alone drops read-only along with the rest.
// The link test uses the attributes read beforehand, and a link goes through removeLink instead of
// a plain file delete.
bool RemoveFileForced(const QString &windowsPath)
{
    const QString path = LongPath(windowsPath);
    const quint32 a = win::getFileAttributes(path);
    if (a == faInvalid)
        return FileIsMissing(path);
    if (!win::setFileAttributes(path, faArchive))
        return false;
    if (a & faReparsePoint)
        return removeLink(path);
    return win::deleteFile(path);
}

// Gives 0 both for a deleted file and for one that was not there; other values are error codes
// from RemoveFile.
int RemoveFileIfExists(const QString &path, bool clearReadOnly)
{
    if (!FileExists(path, true))
        return 0;
    return RemoveFile(path, clearReadOnly);
}

// Nothing here empties the folder first; a caller with contents to remove needs
// RemoveDirectoryTree.
int RemoveEmptyDirectory(const QString &folder, bool clearReadOnly)
{
    if (clearReadOnly) {
        if (const int e = ChangeFileAttr(folder, faReadOnly, true, false); e != 0)
            return e;
    }
    return win::removeDirectory(LongPath(folder)) ? 0 : lastErr();
}

// Returns how many files went. A file that cannot be deleted is just not counted, and the callback
// returns true so that the listing goes on after it. Subfolders are neither deleted nor entered.
int DeleteFilesByMask(const QString &windowsFolder, const QString &mask)
{
    const QString folder = LongPath(windowsFolder);
    int n = 0;
    forEachEntry(folder, mask, [&](const TWin32FindData &d) {
        if (!isFolderEntry(d) && d.error == 0 && RemoveFileForced(joinPath(folder, d.name)))
            ++n;
        return true;
    });
    return n;
}

int DeleteFilesOlderThan(const QString &windowsFolder, const QString &mask, TDateTime date)
{
    const QString folder = LongPath(windowsFolder);
    int n = 0;
    forEachEntry(folder, mask, [&](const TWin32FindData &d) {
        if (isFolderEntry(d) || d.error != 0)
            return true;
        // The write time is converted to local time, so date has to be local as well. A file
        // written exactly at date stays, and so does one whose time cannot be converted.
        TDateTime t;
        if (TryFileTimeToLocalDateTime(U64ToFileTime(d.lastWriteTime), t) && t < date
            && RemoveFileForced(joinPath(folder, d.name)))
            ++n;
        return true;
    });
    return n;
}

// Works from the bottom up: subfolders first, then the links and files, then the folder itself.
// root stays the same through the recursion while subPath grows. The three counters are added to
// and not reset, so the first caller must set them to zero.
void DeleteDirectoryTree(const QString &root, const QString &subPath, bool deleteRoot, int &errors,
                         int &filesDeleted, int &foldersDeleted)
{
    const QString folder = LongPath(subPath.isEmpty() ? stripDelimiter(root) : joinPath(root, subPath));
    const quint32 attr = win::getFileAttributes(folder);
    // A folder that is not there counts as nothing to do, not as an error.
    if (attr == faInvalid)
        return;
    // deleteRoot matters for the top folder alone, since deeper calls have a non-empty subPath.
    const bool removeThis = !subPath.isEmpty() || deleteRoot;
    if (attr & faReparsePoint) {
        // The folder itself is a link: never walk into what it points to.
        if (removeThis) {
            // A link given as the folder itself counts as a folder, while links found in a listing
            // further down count as files.
            if (removeLink(folder))
                ++foldersDeleted;
            else
                ++errors;
        }
        return;
    }
    if (!(attr & faDirectory))
        return;

    // Names are collected first and deleted after the listing has ended, so the folder does not
    // change while it is being read. Links are tested before folders, because a link to a folder
    // must not reach the recursion.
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

    // Covers this folder's own listing, links and files. If a subfolder stayed behind, the removal
    // below is still tried, and its failure is counted too.
    bool allGone = listErrors == 0;
    for (const QString &name : std::as_const(links)) {
        if (removeLink(LongPath(joinPath(folder, name))))
            ++filesDeleted;
        else {
            ++errors;
            allGone = false;
        }
    }
    for (const QString &name : std::as_const(files)) {
        const QString p = LongPath(joinPath(folder, name));
        // The result is ignored on purpose of the count: whether the delete succeeds decides what
        // is added.
        win::setFileAttributes(p, faArchive);
        if (win::deleteFile(p))
            ++filesDeleted;
        else {
            ++errors;
            allGone = false;
        }
    }
    if (allGone && removeThis) {
        // Clears the attributes, read-only among them, which could otherwise block the removal.
        win::setFileAttributes(folder, 0);
        if (win::removeDirectory(folder))
            ++foldersDeleted;
        else
            ++errors;
    }
}

// With deleteRoot false the folder is emptied but kept. A folder that does not exist gives true,
// since no error is counted for it.
bool RemoveDirectoryTree(const QString &folder, bool deleteRoot)
{
    int errors = 0, files = 0, folders = 0;
    DeleteDirectoryTree(folder, QString(), deleteRoot, errors, files, folders);
    return errors == 0;
}

// ---- Folders -------------------------------------------------------------------------------------

bool DirectoryIsEmpty(const QString &windowsFolder)
{
    const QString folder = LongPath(windowsFolder);
    bool empty = true;
    // Returning false stops the listing at the first entry, which already settles the answer.
    forEachEntry(folder, QStringLiteral("*"), [&](const TWin32FindData &) {
        empty = false;
        return false;
    });
    return empty;
}

bool HasNoSubDirectories(const QString &windowsFolder)
{
    const QString folder = LongPath(windowsFolder);
    bool none = true;
    forEachEntry(folder, QStringLiteral("*"), [&](const TWin32FindData &d) {
        if (isFolderEntry(d))
            none = false;
        // Goes on while no folder has been seen and stops at the first one.
        return none;
    });
    return none;
}

bool IsDirectoryReadable(const QString &windowsFolder, int &error)
{
    const QString folder = LongPath(windowsFolder);
    // Tested first, so that a missing folder gets a definite error code and cannot pass for the
    // empty root handled below.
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
        // The search was opened just to see whether it can be, so its handle is closed at once.
        win::findClose(h);
        error = 0;
    }
    return error == 0;
}

bool IsDirectoryReadable(const QString &folder)
{
    int e;
    return IsDirectoryReadable(folder, e);
}

// Adds to size and count without resetting them, which lets the recursion share one pair of
// totals; the first caller must zero them. The extension filter applies to files, not to the
// folders entered.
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
            // Linked folders are left out, so a link back to a parent cannot cause endless
            // recursion.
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

// Runs the size calculation and drops the size.
int CountDirectoryFiles(const QString &folder, bool recursive, const QString &extension)
{
    qint64 size = 0;
    int count = 0;
    GetDirectorySize(folder, QString(), extension, size, count, recursive);
    return count;
}
