#include "WinLock.h"

#include "WinError.h"

#include <cerrno>
#include <fcntl.h>

namespace win {

namespace {

// Locks of the open file description: they hold between two opens in one process as well.
bool setLock(Handle handle, short type, qint64 offset, qint64 length)
{
    const int fd = hostDescriptor(handle);
    if (fd < 0) {
        setLastError(6); // invalid handle
        return false;
    }
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    fl.l_pid = 0;
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return true;
    if (errno == EBADF && type == F_WRLCK) {
        // A handle open for reading only takes a shared lock, which still conflicts with the
        // exclusive lock of another open.
        fl.l_type = F_RDLCK;
        if (fcntl(fd, F_OFD_SETLK, &fl) == 0)
            return true;
    }
    setLastError(errno == EACCES || errno == EAGAIN ? 33 : 5);
    return false;
}

} // namespace

bool lockFile(Handle handle, qint64 offset, qint64 length) { return setLock(handle, F_WRLCK, offset, length); }

bool unlockFile(Handle handle, qint64 offset, qint64 length) { return setLock(handle, F_UNLCK, offset, length); }

} // namespace win
