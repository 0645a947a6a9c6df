// Host calls on an open file's descriptor that the copy and write paths use for speed: copying
// inside the kernel, writing the data to the disk, starting and waiting for write-back, and
// advising the page cache. Descriptors come from win::hostDescriptor (WinFile.h). Also what the
// open of a file to read saw of it, so that a copy need not look at the file again.
#pragma once

#include "WinAttributes.h"
#include "WinFile.h"

#include <QtGlobal>

namespace win {

// The attributes, times and size of a file opened to read, as the open saw them (no further
// look at the file: a change since is not seen); for a handle not opened so, as
// getFileBasicInformation (WinAttributes.h) gives them now.
bool getFileBasicInformationAtOpen(Handle handle, FileAttributeData *data);
// Whether the file has holes (fewer blocks on the disk than its size needs), as the open to read
// saw it; for a handle not opened so, as the host says now.
bool hasHoles(Handle handle);

// Copies up to length bytes from in's position to out's position inside the kernel, moving
// both positions. Returns the bytes copied, 0 at the end of the source, -1 on failure with
// *diskFull telling a full disk or quota apart from a pair the kernel cannot copy between.
qint64 copyFileRange(int in, int out, qint64 length, bool *diskFull = nullptr);

// Copies the rest of an open file (from its file pointer) to another one (at its file pointer)
// inside the kernel, without a round trip through the program's memory. Unsupported when the
// kernel cannot copy between these two files, before anything was copied (the caller copies by
// blocks then); Failed with *error (a Windows code) and *destinationFailed telling whether the
// destination (a full disk, a write error) or the source failed.
enum class KernelCopy { Done, Unsupported, Failed };
KernelCopy copyRestInKernel(int in, int out, quint32 *error, bool *destinationFailed);

// Whether the file has holes: it takes fewer blocks on the disk than its size needs.
bool hasHoles(int fd);

// Where data lies in a file with holes, from offset on (each call moves the descriptor's
// position): nextData gives the offset of the next byte of data at or after offset (offset
// itself inside data), nextHole the start of the next hole at or after offset (the end of the
// file counts as one). -1 when there is no such place before the end (no data after offset),
// -2 when the system cannot tell (then everything counts as data).
qint64 nextData(int fd, qint64 offset);
qint64 nextHole(int fd, qint64 offset);

// Writes the file's data (not its metadata) to the disk. Returns 0 or the errno.
int flushFileData(int fd);

// Writes the range and waits for it, then drops its pages from the page cache.
void dropFileCache(int fd, qint64 offset, qint64 length);

// Drops the range's pages from the page cache, for a range whose data was written to the disk
// and waited for already (a commit of the file system): pages still to be written stay.
void dropWrittenCache(int fd, qint64 offset, qint64 length);

// Starts writing the range to the disk without waiting for it.
void startWriteBack(int fd, qint64 offset, qint64 length);

// Writes the file's data to the disk and waits for it (no metadata, no cache flush of the
// device). Returns 0 or the errno of a failed write of this file.
int waitWriteBack(int fd);

// Commits the whole file system that holds the file: the data and metadata written so far,
// through the device's cache. True only when that is done, no write to that file system failed
// since fd was opened (the commit reports a failed write of any file there to each descriptor
// opened before it), and the file system is one whose commit is known to cover every file's
// data and size (a local journaling file system); false otherwise, and then each file must be
// flushed by itself (flushFileData), which tells the failure of its own writes.
bool commitFileSystem(int fd);

// Tells the system that the range will be read soon.
void adviseWillNeed(int fd, qint64 offset, qint64 length);

// Raises the process's limit of open descriptors to the most it may have (a process on the
// system it stands in for has no such limit short of millions of handles). Returns the limit
// in force afterwards, as openFileLimit.
qint64 raiseOpenFileLimit();

// The number of descriptors the process may have open now.
qint64 openFileLimit();

// The descriptors of a limit that long-held openings (kept folder listings, verified copies held
// until their check) may share out: half of what the limit leaves above the 48 kept for the copies
// in flight, the folders being read, the logs, sockets and the libraries' own (may be negative).
constexpr qint64 sharedDescriptors(qint64 Limit) { return (Limit - 48) / 2; }

// Reads through the descriptor no longer change the file's access time. False when the system
// refuses (the file belongs to another user) or cannot do it.
bool keepAccessTime(int fd);
// The same for a handle; nothing to do (no call) for one that createFile opened so already
// (FlagKeepAccessTime).
bool keepAccessTime(Handle handle);

// Flag of createFile (WinFile.h) for a new file opened to read and write: reads through the
// handle leave the file's access time alone from the start (a copy read back through the
// handle that wrote it keeps the times given to it).
enum : quint32 { FlagKeepAccessTime = 0x00040000 };

// Flag of createFile for a new file (CreateNew) that takes no name in its folder until
// linkUnnamed gives it one: nobody sees it before, and closed without a name it is gone (so is a
// file of a process killed meanwhile). Where the file system cannot make such a file, the file is
// made under the name given, as without the flag (isUnnamed tells which).
enum : quint32 { FlagUnnamedUntilLinked = 0x00080000 };
// Gives an open file that has no name yet (isUnnamed) one, a Windows path on its volume, never in
// place of another entry (183, whatever the case of its name); the handle goes on under it. A
// handle with a name fails with 6.
bool linkUnnamed(Handle handle, const QString &path);
// True while a handle opened with FlagUnnamedUntilLinked has no name.
bool isUnnamed(Handle handle);

// One read of up to count bytes at offset, leaving the descriptor's position alone (readFile
// reads on until it has count or the file ends): fewer where the file ends, and possibly where
// the system gives fewer at once. Returns the bytes read, 0 at the end, -1 on failure (errno).
qint64 readOnceAt(int fd, qint64 offset, void *buffer, qint64 count);

// A TMPDIR that names no folder is pointed at the system's temporary folder ("/tmp"), so that
// this process, the libraries it uses and the programs it starts never take the root folder
// (or nothing) for it. Called at the start of a program, before any thread runs.
void settleTempFolderVariable();

// Points the descriptor at /dev/null, so that a thread still blocked on it returns and no later
// call reaches the file, while the number stays taken until its owner closes it.
void detachDescriptor(int fd);

} // namespace win
