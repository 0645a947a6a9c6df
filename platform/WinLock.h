// Byte-range locks on open files, as LockFile and UnlockFile give them: an exclusive lock on a
// range holds against every other open of the file, in this process and in others, until it is
// unlocked or the handle is closed. A refused lock fails with 33 (lock violation).
#pragma once

#include "WinFile.h"

namespace win {

bool lockFile(Handle handle, qint64 offset, qint64 length);
bool unlockFile(Handle handle, qint64 offset, qint64 length);

} // namespace win
