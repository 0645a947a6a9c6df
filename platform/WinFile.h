// Files by Windows path with Windows semantics: handles (create/open, read, write, seek,
// truncate, flush, close), rename, delete, folders and symbolic links.
//
// Results as the Windows calls give them: a handle (InvalidHandle on failure) or a Boolean,
// with the reason in win::lastError() (WinError.h). Paths are Windows paths (WinPath.h).
//
// Semantics kept:
//  - a file with the read-only attribute cannot be opened for writing, overwritten, renamed
//    over or deleted (5); hidden or system files are overwritten by CreateAlways/TruncateExisting
//    only when the new attributes carry those bits too (5);
//  - share modes hold between the handles of this process: an open that conflicts with the
//    access or share mode of an open handle fails with 32, and so do delete and rename of a
//    file that is open without ShareDelete;
//  - moveFile never replaces an existing target unless asked (183) and never moves across
//    drive letters or shares (17);
//  - a missing file gives 2, a missing folder on the way 3, a full disk 112;
//  - "file:stream" names a named stream (kept as the extended attribute "user.stream");
//  - every descriptor is opened close-on-exec.
// Handles may be used from any thread, one thread at a time per handle.
#pragma once

#include <QString>
#include <QtGlobal>

namespace win {

struct FileObject;
using Handle = FileObject *;
inline constexpr Handle InvalidHandle = nullptr;

// Access rights (dwDesiredAccess).
enum : quint32 {
    FileReadData = 0x0001,
    FileWriteData = 0x0002,
    FileAppendData = 0x0004,
    FileReadAttributes = 0x0080,
    FileWriteAttributes = 0x0100,
    AccessDelete = 0x00010000,
    ReadControl = 0x00020000,
    WriteDac = 0x00040000,
    WriteOwner = 0x00080000,
    Synchronize = 0x00100000,
    GenericAll = 0x10000000,
    GenericWrite = 0x40000000,
    GenericRead = 0x80000000,
};

// Share modes (dwShareMode).
enum : quint32 {
    ShareNone = 0,
    ShareRead = 1,
    ShareWrite = 2,
    ShareDelete = 4,
    ShareAll = 7,
};

// Creation dispositions.
enum Disposition : quint32 {
    CreateNew = 1,          // fails with 80 when the file exists
    CreateAlways = 2,       // replaces an existing file's content (last error 183 then)
    OpenExisting = 3,
    OpenAlways = 4,         // last error 183 when the file existed
    TruncateExisting = 5,
};

// Flags (high bits of dwFlagsAndAttributes; the low bits are file attributes, WinAttributes.h).
enum : quint32 {
    FlagWriteThrough = 0x80000000,
    FlagNoBuffering = 0x20000000,
    FlagRandomAccess = 0x10000000,
    FlagSequentialScan = 0x08000000,
    FlagDeleteOnClose = 0x04000000,
    FlagBackupSemantics = 0x02000000,   // needed to open a folder
    FlagOpenReparsePoint = 0x00200000,  // open a symbolic link itself, not its target
};

// Origins of setFilePointer.
enum SeekOrigin : quint32 { FileBegin = 0, FileCurrent = 1, FileEnd = 2 };

// Opens or creates a file (or, with FlagBackupSemantics, a folder). flagsAndAttributes holds
// the flags above and the attributes a new file gets.
Handle createFile(const QString &path, quint32 access, quint32 share, Disposition disposition,
                  quint32 flagsAndAttributes = 0);
bool closeHandle(Handle handle);

// Reads up to count bytes; *bytesRead < count only at the end of the file.
bool readFile(Handle handle, void *buffer, qint64 count, qint64 *bytesRead);
// Writes count bytes; on a full disk the result is false with 112 and *bytesWritten tells how
// many bytes were written.
bool writeFile(Handle handle, const void *buffer, qint64 count, qint64 *bytesWritten);
// Positional forms: read or write at an offset without moving the file pointer.
bool readFileAt(Handle handle, qint64 offset, void *buffer, qint64 count, qint64 *bytesRead);
bool writeFileAt(Handle handle, qint64 offset, const void *buffer, qint64 count, qint64 *bytesWritten);
bool setFilePointer(Handle handle, qint64 distance, SeekOrigin origin, qint64 *newPosition = nullptr);
// Cuts or extends the file at the file pointer.
bool setEndOfFile(Handle handle);
bool flushFileBuffers(Handle handle);
bool getFileSize(Handle handle, qint64 *size);
// The size the file had when this handle opened it to read, where the open read it (no further
// look at the file); else its size now, as getFileSize.
bool getFileSizeAtOpen(Handle handle, qint64 *size);
// Host descriptor of a handle (for mapping or zero-copy transfers); -1 for streams and links.
int hostDescriptor(Handle handle);
// The Windows path the handle was opened with.
QString handlePath(Handle handle);

// Plain file operations on paths.
enum : quint32 { MoveReplaceExisting = 1 };
bool moveFile(const QString &from, const QString &to, quint32 flags = 0);
bool deleteFile(const QString &path);
bool createDirectory(const QString &path);
bool removeDirectory(const QString &path);

// Symbolic links (the host's symbolic links stand for Windows reparse points).
enum : quint32 { SymbolicLinkDirectory = 1 };
// Creates a link whose target is a Windows path, absolute or relative to the link's folder.
bool createSymbolicLink(const QString &link, const QString &target, quint32 flags = 0);
// The target stored in a link, as a Windows path (relative targets stay relative).
// Fails with 4390 when the path is no link.
bool readSymbolicLink(const QString &link, QString *target);
// The final path of a file or folder with every link on the way resolved, as a Windows path.
bool finalPathName(const QString &path, QString *result);

} // namespace win
