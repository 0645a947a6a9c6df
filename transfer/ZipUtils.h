// Questions about archive files answered without a reader (entry count, first entry, encryption,
// sizes, segments), and deleting, copying and renaming an archive together with its segment
// files. Segment i of a split archive "name.zip" is "name.z01" for i = 0, "name.z02", ...,
// "name.z100"; the last part keeps the archive's own name.
#pragma once

#include "transfer/GzFormat.h"
#include "transfer/ZipFormat.h"

#include <QString>

class QIODevice;

// Total entries from the end record or, when saturated, from the ZIP64 end record; -1 without an
// end record (or without the ZIP64 records where needed). The stream is left at position 0 when
// an end record was found.
qint64 GetZipEntryCount(QIODevice *stream);
// 2 = missing or not readable; else the first local header's name, time, encryption, sizes and
// key mode, the entry count and the file's attributes; 0 = a one-entry zip copy (exactly one
// entry with flag bit 7 in its local and its central header), 1 = any other archive, 3 = a
// one-entry zip copy by the flag of one of its headers whose other header, end record or
// directory is missing, cut or damaged (a damaged copy, never an archive of the user's), 4 = a
// file that was read but holds neither a local header at its start nor an end record.
int GetZipFileInfo(const QString &FileName, TGzFileInfo &info);
// What the first local header of a zip file (split marker skipped) tells, from the start of S:
// name, time, sizes and encryption into info; 0 when it is marked as the program's single-file
// copy, 1 for any other zip file, 2 when no local header can be read. Needs only the file's
// first bytes (a copy on a server is known by them without the whole download).
int ReadZipCopyHead(QIODevice *S, TGzFileInfo &info);
// GetZipFileInfo of Name + ".zip" returns 0.
bool TestZipArchive(const QString &Name);
// Flag bit 0 of the first local header (of the first segment of a split archive); KeyMode its
// AES key mode, -1 when unreadable.
bool IsZipEncrypted(const QString &ZipName, int &KeyMode);
// Size of the archive and all its segments; 0 when it is missing.
qint64 GetZipTotalSize(const QString &ZipName);
// Disk number of the end record, or total disks - 1 from the ZIP64 locator; 0 without an end
// record. Raises EZipError when the file cannot be opened.
int GetLastSegmentNumber(const QString &ZipName);
// ZipName with the extension "z" + (Index + 1) of at least two digits, in long-path form.
void GetSegmentName(const QString &ZipName, int Index, QString &Name);
QString GetSegmentName(const QString &ZipName, int Index);
// Deletes segments 0 .. NumSeg - 1 (NumSeg < 0: as GetLastSegmentNumber says) and then the
// archive; nothing when the archive is missing. 0 or the first Windows error.
int DeleteZipSegments(const QString &ZipName, int NumSeg = -1);
// Copies the segments and the archive under the same names into the folder Dest, keeping their
// attributes: 0, 2 when Source is missing, or the failing copy's error code.
int CopyZipSegments(const QString &Source, const QString &Dest);
// Renames the segments and then the archive: 0, 2 when OldName is missing, or the Windows error.
// With Timeout > 0 (seconds) failed renames are tried again after Timeout * 40 ms, at most 26
// attempts in one call.
int RenameZipSegments(const QString &OldName, const QString &NewName, int Timeout);
