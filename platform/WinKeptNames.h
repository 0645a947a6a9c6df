// Folder listings whose names the file layer keeps for the name lookups that follow.
#pragma once

#include "WinFind.h"

namespace win {

// findFirstFile for a folder the caller is about to create or rename files in: the folder's
// names are kept, so that looking up a name there (one it holds, or a new one) reads the folder
// no more while nothing but this process changes it. flags as for findFirstFile.
FindHandle findFirstFileKeepingNames(const QString &pattern, FindData *data, quint32 flags = 0);

} // namespace win
