// File attributes, file times, file facts and permissions by Windows path.
//
// DOS attributes (read-only, hidden, system, archive, temporary, offline, not-content-indexed)
// are kept in the extended attribute "user.DOSATTRIB" of the file; where the file system refuses
// extended attributes (or for a symbolic link itself) they go to a store of this layer below the
// user's data folder. Computed bits: directory (a folder, also a link to one), reparse point
// (a symbolic link, or a folder where another file system is mounted), device (anything that is
// no file, folder or link: it holds no data to back up).
// The archive bit reads as set after any change of the file's content, size or identity since
// it was cleared, as Windows sets it on every write; a file without stored attributes has it.
// Read-only of a file follows the owner's write permission: setting it removes all write bits,
// clearing it gives them back. Read-only of a folder is only stored.
//
// Times are Windows FILETIMEs: 100-ns intervals since 1601-01-01 UTC, 0 = none. The creation
// time is the host's birth time where it has one; a creation time that was set is stored with
// the attributes and read back from there.
#pragma once

#include "WinFile.h"

#include <QByteArray>
#include <QString>

namespace win {

enum : quint32 {
    FileAttributeReadOnly = 0x0001,
    FileAttributeHidden = 0x0002,
    FileAttributeSystem = 0x0004,
    FileAttributeDirectory = 0x0010,
    FileAttributeArchive = 0x0020,
    FileAttributeDevice = 0x0040,
    FileAttributeNormal = 0x0080,
    FileAttributeTemporary = 0x0100,
    FileAttributeReparsePoint = 0x0400,
    FileAttributeOffline = 0x1000,
    FileAttributeNotContentIndexed = 0x2000,
    InvalidFileAttributes = 0xFFFFFFFF,
};

// Reparse tags.
enum : quint32 {
    ReparseTagMountPoint = 0xA0000003,
    ReparseTagSymlink = 0xA000000C,
};

struct FileAttributeData
{
    quint32 attributes = InvalidFileAttributes;
    quint64 creationTime = 0;
    quint64 lastAccessTime = 0;
    quint64 lastWriteTime = 0;
    qint64 size = 0;
    quint32 reparseTag = 0;       // with FileAttributeReparsePoint
};

struct FileInformation : FileAttributeData
{
    quint32 volumeSerial = 0;
    quint64 fileIndex = 0;        // the host inode
    quint32 numberOfLinks = 0;
};

// True when the path names a folder, or a link to one (what the directory attribute of the path
// or of its link's target says, with a single look at the host where no link is involved).
bool pathIsFolder(const QString &path);
// Attributes of a file or folder (links not followed); InvalidFileAttributes on failure.
quint32 getFileAttributes(const QString &path);
// Sets the settable bits (0x31A7 and normal): read-only, hidden, system, archive, temporary,
// offline, not-content-indexed. Links not followed.
bool setFileAttributes(const QString &path, quint32 attributes);
// Attributes, times and size; followLinks reads what a link points to.
bool getFileAttributesEx(const QString &path, FileAttributeData *data, bool followLinks = false);
bool getFileInformationByHandle(Handle handle, FileInformation *info);
// Attributes, times and size of an open file (what getFileInformationByHandle gives without the
// volume and the file index).
bool getFileBasicInformation(Handle handle, FileAttributeData *data);
// The attributes of an open file (those getFileBasicInformation gives), without a look at the file
// where the handle knows them: a file it created whose record it stored itself. InvalidFileAttributes
// on failure.
quint32 getFileAttributesByHandle(Handle handle);

// Times of an open handle; nullptr (or a time of 0) leaves a time as it is.
bool getFileTime(Handle handle, quint64 *creation, quint64 *lastAccess, quint64 *lastWrite);
bool setFileTime(Handle handle, const quint64 *creation, const quint64 *lastAccess, const quint64 *lastWrite);
// Path forms of the same (links followed unless followLinks is false).
bool getFileTimes(const QString &path, quint64 *creation, quint64 *lastAccess, quint64 *lastWrite,
                  bool followLinks = true);
bool setFileTimes(const QString &path, const quint64 *creation, const quint64 *lastAccess,
                  const quint64 *lastWrite, bool followLinks = true);

// Current time as FILETIME.
quint64 currentFileTime();

// Permissions: mode bits, owner, group and the POSIX ACLs (raw "system.posix_acl_*" values;
// empty when the file has none).
struct FileSecurity
{
    quint32 mode = 0;         // permission bits (07777)
    quint32 owner = 0;
    quint32 group = 0;
    QByteArray acl;
    QByteArray defaultAcl;    // folders
};
enum : quint32 {
    SecurityOwner = 1,        // owner and group (needs the right to give files away)
    SecurityDacl = 4,         // mode bits and ACLs
};
bool getFileSecurity(const QString &path, FileSecurity *security);
bool setFileSecurity(const QString &path, const FileSecurity &security, quint32 what = SecurityDacl);

} // namespace win
