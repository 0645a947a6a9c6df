// Folder listings whose names the file layer keeps for the name lookups that follow.
#pragma once

#include "WinFind.h"

namespace win {

// findFirstFile for a folder the caller is about to create or rename files in: the folder's
// names are kept, so that looking up a name there (one it holds, or a new one) reads the folder
// no more while nothing but this process changes it. flags as for findFirstFile.
// A name such a listing lacks (in any case) is taken as missing after one look at the folder,
// none at the name, while the folder's change time is the one the listing was read or last
// changed by this process with.
FindHandle findFirstFileKeepingNames(const QString &pattern, FindData *data, quint32 flags = 0);

// A folder this process has just made: its names (none) are kept as findFirstFileKeepingNames
// keeps a folder's, with no listing built. False, with nothing kept, where the folder is not
// there as spelt or holds a name after all: the caller reads it then.
bool keepNamesOfNewFolder(const QString &folder);

// A folder this process has just made for work of its own, which nothing else writes in while it
// works there (a restore or a backup into the folders it makes): its names are kept as
// keepNamesOfNewFolder keeps them, and taken as they are, without a look at the folder, until
// releaseKeptFolders. The names this process makes, renames and removes there keep them current;
// a name put in there by another process meanwhile is not seen. False, with nothing kept, as for
// keepNamesOfNewFolder.
// Such listings are kept apart from the others, a few hundred of them where the process may hold
// that many folders open (the copies a run has in flight may be spread over many folders).
bool keepNamesOfOwnFolder(const QString &folder);

// The folders the kept listings hold open are let go of (their names stay kept, looked at by
// path): for the end of the work in them, so that no folder of a drive the user may remove or
// unmount stays open. The folders of the process's own work are looked at again from then on.
void releaseKeptFolders();

} // namespace win
