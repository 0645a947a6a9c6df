// Folder listings and stream listings by Windows path.
//
// findFirstFile takes a folder and a name pattern ("C:\dir\*", "C:\dir\*.txt", "C:\dir\name");
// "*" and "?" match without regard to case and "*.*" matches every name. Entries come in the
// order of their names (without regard to case), "." and ".." first in folders other than a
// root (FindNoDots leaves them out, for walks that skip them: their entries cost two file-system
// calls each). An entry reports the link itself, never what it points to, unless FindFollowLinks
// is given. Two host names of the folder that differ only in case are both listed; the second one
// carries error 424 in FindData::error and must be reported as an error, not used.
// FindAsSpelt takes the folder only as spelt: one that is there only in another case reads as
// missing (error 3), and no folder along the path is matched without case (for a listing read
// ahead, which the caller reads again the ordinary way when it finds no folder); a pattern of
// one name lists no folder and reads as missing too.
// FindNoAttributes leaves out what the file's attribute record keeps, for callers that need only
// names, sizes, times and the kind of an entry (the record is one more file-system call for every
// entry): the attributes hold what the host's facts of the entry say (directory, link or mount
// point, device, read-only of a file), the bits only the record keeps (archive, hidden, system,
// temporary, offline, not indexed) read as clear, and the creation time is the host's. Such an
// entry carries FindData::withoutRecord; a caller that comes to need the rest for one entry reads
// it by its path (getFileAttributesEx).
// FindKindsOnly, for callers that need only the kind of each entry (a plain file, a folder, a
// link, a device), implies FindNoAttributes and does not look at an entry that the folder's
// listing itself says is a plain file: its attributes read FileAttributeNormal (read-only not
// known), its size and times 0. Every other entry (a folder, which may be a mount point, a link,
// a device, or one whose kind the file system's listing does not give) is looked at as with
// FindNoAttributes. A plain file removed after the folder was read is still listed.
#pragma once

#include "WinAttributes.h"

#include <QString>

namespace win {

struct FindObject;
using FindHandle = FindObject *;
inline constexpr FindHandle InvalidFindHandle = nullptr;

struct FindData : FileAttributeData
{
    QString name;             // Windows name
    quint32 error = 0;        // 0, or 424 for a name clashing by case with an earlier entry
    bool withoutRecord = false; // listed with FindNoAttributes: the record's bits were not read
};

enum : quint32 { FindFollowLinks = 1, FindNoDots = 2, FindAsSpelt = 4, FindNoAttributes = 8, FindKindsOnly = 16 };

// First entry matching the pattern; InvalidFindHandle with 2 (no match) or 3 (no folder).
FindHandle findFirstFile(const QString &pattern, FindData *data, quint32 flags = 0);
// Next entry; false with 18 at the end.
bool findNextFile(FindHandle handle, FindData *data);
bool findClose(FindHandle handle);
// How many entries findNextFile has still to give (for the caller's room for them).
qsizetype findRemaining(FindHandle handle);

// A listing reads the folder's entries whole before findFirstFile returns: a folder that cannot
// be read to its end, or an entry that is there but cannot be looked at, fails the listing with
// the host's error (never a listing that holds only some of the entries). An entry removed
// after the folder was read is left out. A pattern of one name that is there but cannot be looked
// at fails with the host's error too, not with 2 (no match).

// For tests: where set, asked before each read of a folder's entries from the host (name null,
// entriesRead the entries read so far) and before each look at one of its entries, or at the one
// name of a pattern without wildcards (name its host name, entriesRead -1); an errno it gives
// fails that call as the host's would. hostFolder is the host path of the folder (without a
// trailing "/").
extern int (*findFault)(const QString &hostFolder, const char *name, qsizetype entriesRead);

// Named streams of a file or folder. Names come as Windows gives them: "::$DATA" for the
// file's data (files only), then ":name:$DATA" for each named stream.
struct FindStreamData
{
    qint64 size = 0;
    QString name;
};
FindHandle findFirstStream(const QString &path, FindStreamData *data);  // 38 when there is none
bool findNextStream(FindHandle handle, FindStreamData *data);             // 38 at the end

} // namespace win
