// The file layer under every engine: file facts and times, attributes, links, named streams,
// permissions, copying, renaming, deleting and whole-folder walks, on Windows paths through the
// platform's file layer. Functions returning int give 0 or a Windows error code; Boolean ones say
// whether it worked. Nothing here raises except CopyFileWithAttributes (ECopyError).
//
// Long paths: every function here applies LongPath to the paths it gets, so callers pass paths
// as they are, of any length; only code that calls the platform directly applies it itself.
//
// Following links: a function with a follow-link argument that is set, applied to a link, works on
// what the link points to; a relative target is taken relative to the link's folder, and when no
// target is found the path itself is used. Folder walks never enter a link: they report or remove
// the link itself, never what it points to.
#pragma once

#include "foundation/DateTimeUtils.h"
#include "foundation/FileTimestamps.h"
#include "platform/WinFind.h"

#include <QString>

// Network paths always get "\\?\UNC\", drive paths of 248 characters or more get "\\?\";
// extended paths and relative paths stay as they are. The text is not normalised.
QString LongPath(const QString &path);

// Attribute bits (the Windows values).
enum : quint32 {
    faReadOnly = 0x0001,
    faHidden = 0x0002,
    faSysFile = 0x0004,
    faVolumeID = 0x0008,
    faDirectory = 0x0010,
    faArchive = 0x0020,
    faNormal = 0x0080,
    faTemporary = 0x0100,
    faSymLink = 0x0400,
    faReparsePoint = 0x0400,
    faOffline = 0x1000,
    faNotContentIndexed = 0x2000,
    faAnyFile = 0x01FF,
    faInvalid = 0xFFFFFFFF,
    // What FileSetAttr may set: read-only, hidden, system, archive, normal, temporary, offline,
    // not-content-indexed.
    faSettable = 0x31A7,
};

using TWin32FileAttributeData = win::FileAttributeData;
using TWin32FindData = win::FindData;

// One directory entry.
struct TFileInfo
{
    QString Name;               // without folder
    TDateTime CreationTime = 0; // local; 1980-01-01 when the FILETIME does not convert
    TDateTime DateTime = 0;     // local last-write time
    FILETIME FileTime;          // last-write time, UTC
    qint64 Size = 0;
    quint32 Attr = faInvalid;   // all bits set when no entry was found
    quint32 Res = 0;            // reparse tag, with faReparsePoint
};

// A directory search in the classic form (FindFirst / FindNext / FindClose).
struct TSearchRec
{
    int Time = 0;               // local DOS date-time of the last write
    qint64 Size = 0;
    quint32 Attr = 0;
    QString Name;
    quint32 ExcludeAttr = 0;
    win::FindHandle FindHandle = win::InvalidFindHandle;
    TWin32FindData FindData;
};

// Entries whose hidden, system or folder bits are not asked for in Attr are skipped.
// 0 or the Windows error code (18 at the end).
int FindFirst(const QString &path, quint32 Attr, TSearchRec &F);
int FindNext(TSearchRec &F);
void FindClose(TSearchRec &F);

// ---- Plain facts ---------------------------------------------------------------------------------

bool FileExists(const QString &path, bool followLink = true);
bool DirectoryExists(const QString &path, bool followLink = true);
// Creates the folder with all missing parents.
bool ForceDirectories(const QString &path);
// The same for a folder the caller has just found missing: it is made at once where its parent
// is there, and only otherwise are the parents looked at (as ForceDirectories does).
bool ForceNewDirectories(const QString &path);
// Root of a drive or share: "C:", "C:\", "\\server\share", "\\server\share\".
bool IsDriveRoot(const QString &path);

int GetFileInfo(const QString &path, TWin32FileAttributeData &data, bool followLink);
bool GetFindData(const QString &path, TWin32FindData &data);
// The last-write time (UTC), links followed; cleared and false when it cannot be read.
bool GetFileWriteTime(const QString &path, FILETIME &ft);
TDateTime GetFileWriteDateTime(const QString &path);
TDateTime GetFileAge(const QString &path, bool followLink);
// The local last-write time of the file itself (links not followed), or defaultValue when it is
// missing or its time does not convert.
TDateTime GetFileAgeOrDefault(const QString &path, TDateTime defaultValue);
bool GetFileInfoRec(const QString &path, TFileInfo &info, bool includeFolders = false);
// Without LocalTimes the local creation and write times (CreationTime, DateTime) are left at 0,
// for a walk that compares neither: working them out is most of the cost of an entry.
void SearchRecToFileInfo(const TWin32FindData &data, TFileInfo &info, bool localTimes = true);
void TimestampsFromFindData(const TWin32FindData &data, TFileTimestamps &ts);
bool GetPathTimestamps(const QString &path, bool wantFolder, bool followLink, TFileTimestamps &ts);
bool GetDirTimestamps(const QString &path, bool followLink, TFileTimestamps &ts);
bool TryGetDirLocalTime(const QString &path, TDateTime &dt, bool followLink);
TDateTime GetDirectoryAge(const QString &path, bool followLink);
int GetDirDosDate(const QString &path, bool followLink);
qint64 FindDataFileSize(const TWin32FindData &data);
qint64 AttrDataFileSize(const TWin32FileAttributeData &data);
qint64 GetFileSize(const QString &path); // links followed; 0 when it cannot be read
bool PathIsDirectory(const QString &path);
// True only when the attributes cannot be read with error 2, 3 or 123.
bool FileIsMissing(const QString &path);
// "rahs" with "-" for each clear bit, then "L" for a reparse point.
QString AttributeLetters(quint32 attr);
int ChangeFileAttr(const QString &path, quint32 bits, bool clear, bool followLink);
// Attributes (links followed when asked); faInvalid when missing.
quint32 FileGetAttr(const QString &path, bool followLink);
// Sets the attributes masked with faSettable; 0 or the Windows error code.
int FileSetAttr(const QString &path, quint32 attr, bool followLink);

// ---- Renaming ------------------------------------------------------------------------------------

// Renames or moves a file or folder; an existing target is never replaced (183).
int RenameFile(const QString &oldName, const QString &newName);
// Renames over an existing file in one step (on one volume): the new name names the old file
// or the new one at every moment, never neither. 0 or the Windows error; on failure both files
// are as they were. A read-only or busy target is refused.
int ReplaceFile(const QString &oldName, const QString &newName);
// 0, the Windows error of a failed rename, or the negated error when only the attributes failed.
int RenameFileSetAttr(const QString &oldName, const QString &newName, quint32 attributes);

// ---- Setting times -------------------------------------------------------------------------------

int SetFileWriteTime(const QString &path, const FILETIME &ft, bool clampFuture);
int SetFileTimestamps(const QString &path, const TFileTimestamps &ts, bool clampFuture, bool followLink,
                      bool allTimes);
// The times SetFileTimestamps sets (UTC FILETIME values): an invalid record gives the current time;
// with clampFuture a time that does not convert or lies more than a day ahead becomes the current time.
void FileTimestampsToSet(const TFileTimestamps &ts, bool clampFuture, quint64 *creation, quint64 *access,
                         quint64 *write);
int SetFileWriteTimeLocal(const QString &path, const FILETIME &localFt, bool followLink);
int SetFileDosTime(const QString &path, int dosTime, bool followLink);
// A drive root is skipped (0), as for SetDirTimestamps.
int SetDirectoryTime(const QString &path, const FILETIME &localFt, bool followLink);
// A drive root is skipped (0); a link is set itself, never what it points to.
int SetDirTimestamps(const QString &folder, const TFileTimestamps &ts, bool clampFuture, bool allTimes);

// ---- Deleting ------------------------------------------------------------------------------------

// Deletes one file (not a folder), clearing its read-only attribute first when asked; 0 or the error.
int RemoveFile(const QString &path, bool clearReadOnly = false);
// The same, 0 when there is no file (links followed in that look).
int RemoveFileIfExists(const QString &path, bool clearReadOnly = false);
// Deletes whatever file or link is there, attributes notwithstanding; true when it is gone
// (or was never there). A link is removed as a link.
bool RemoveFileForced(const QString &path);
// Removes an empty folder (or a link to one), clearing its read-only attribute first when asked.
int RemoveEmptyDirectory(const QString &folder, bool clearReadOnly = false);
int DeleteFilesByMask(const QString &folder, const QString &mask);
int DeleteFilesOlderThan(const QString &folder, const QString &mask, TDateTime date);
// Counters are added to. A link found in the tree (or a link as the folder itself) is removed as
// a link; what it points to is never touched.
void DeleteDirectoryTree(const QString &root, const QString &subPath, bool deleteRoot, int &errors,
                         int &filesDeleted, int &foldersDeleted);
bool RemoveDirectoryTree(const QString &folder, bool deleteRoot);

// ---- Folders -------------------------------------------------------------------------------------

bool DirectoryIsEmpty(const QString &folder);
bool HasNoSubDirectories(const QString &folder);
// A folder that exists and can be listed; the reason in error otherwise (3 when it is missing).
bool IsDirectoryReadable(const QString &folder, int &error);
bool IsDirectoryReadable(const QString &folder);
void GetDirectorySize(const QString &root, const QString &subPath, const QString &extension,
                      qint64 &size, int &count, bool recursive);
int CountDirectoryFiles(const QString &folder, bool recursive, const QString &extension);

// ---- Copying -------------------------------------------------------------------------------------

int CopyFileBlocks(const QString &source, const QString &dest, int bufferSize);
// attributes < 0: the source's. Raises ECopyError.
void CopyFileWithAttributes(const QString &source, const QString &dest, int attributes, int bufferSize);
int CopyFileSecurity(const QString &source, const QString &dest);
int CopyAlternateStreams(const QString &source, const QString &dest);

// ---- Links ---------------------------------------------------------------------------------------

bool IsReparsePoint(const QString &path);
bool AttrIsReparsePoint(quint32 attr);
bool GetReparseTarget(const QString &path, QString &target);
// kind: 1 junction or mount point, 2 symbolic link, 3 other, 0 unreadable.
bool GetLinkTarget(const QString &path, quint32 attr, QString &target, int &kind);
bool LinkTargetOf(const QString &path, quint32 attr, QString &target);
// The link folder must be missing or empty (145); the target must be an existing folder (3, or
// 267 for a file). Nothing is left behind when it fails.
int CreateJunction(const QString &linkFolder, const QString &target);
bool FinalPathOfHandle(win::Handle handle, QString &path);
QString FileNameFromHandle(win::Handle handle);
// A host ("device") path in drive form: the Windows path of the drive or share holding it;
// empty when none does.
QString DevicePathToDrive(const QString &devicePath);

// An empty UTF-8 file with byte-order mark; an existing file is emptied, or with mustBeNew left
// alone (80, file exists).
int CreateUtf8File(const QString &path, bool mustBeNew = false);
