/*
 * Wraps the Linux calls that the copy and write paths make on open descriptors: copying inside the
 * kernel, finding holes, steering write-back and the page cache, and managing the descriptor
 * limit. Almost nothing is remembered between calls; what they change belongs to the descriptor,
 * the page cache or the process. Results come back as plain values (an errno, -1, a flag), so the
 * caller chooses the fallback, such as flushing file by file when commitFileSystem declines.
 */
#include "HostFileIo.h"

#include "WinError.h"
#include "WinFileObject.h"
#include "WinInternal.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace win {

qint64 copyFileRange(int in, int out, qint64 length, bool *diskFull)
{
    // The null offsets make the kernel use and advance both descriptors' own positions, so
    // repeated calls carry on where the last one ended.
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(length), 0);
    if (diskFull)
        *diskFull = n < 0 && (errno == ENOSPC || errno == EDQUOT);
    return qint64(n);
}

// Asks for 64 MiB at a time until the kernel reports the end of the source. Both positions advance
// with each part, so no offset is kept here.
KernelCopy copyRestInKernel(int in, int out, quint32 *error, bool *destinationFailed)
{
    *error = 0;
    *destinationFailed = false;
    if (in < 0 || out < 0)
        return KernelCopy::Unsupported;
    bool any = false;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(64) << 20, 0);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n == 0)
            return KernelCopy::Done;
        if (errno == EINTR)
            continue;
        // These codes mean "this pair cannot be copied so" only while nothing has moved. After a
        // first success they count as a failure, which keeps the promise that Unsupported leaves
        // both positions where they were.
        if (!any && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF))
            return KernelCopy::Unsupported;
        // a full disk or a write error is the destination's
        *destinationFailed = errno == EIO || errno == EFBIG || errno == ENOSPC || errno == EDQUOT;
        *error = errorFromErrno(errno);
        return KernelCopy::Failed;
    }
}

bool hasHoles(int fd)
{
    detail::HostStat st;
    return detail::descriptorStat(fd, &st) && st.hasHoles();
}

namespace {
// ENXIO is the answer for an offset with nothing of the wanted kind up to the end, such as a
// search for data inside a trailing hole. Other errors give -2, so that a caller does not take
// "cannot tell" for "no more data" and skip real content.
qint64 seekTo(int fd, qint64 offset, int whence)
{
    const off_t r = ::lseek(fd, off_t(offset), whence);
    if (r >= 0)
        return qint64(r);
    return errno == ENXIO ? -1 : -2;
}
} // namespace

qint64 nextData(int fd, qint64 offset)
{
    return seekTo(fd, offset, SEEK_DATA);
}

qint64 nextHole(int fd, qint64 offset)
{
    return seekTo(fd, offset, SEEK_HOLE);
}

int flushFileData(int fd)
{
    int r;
    do
        r = ::fdatasync(fd);
    while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

void dropFileCache(int fd, qint64 offset, qint64 length)
{
    // Dirty pages cannot be dropped: write them and wait first (data only, no journal commit).
    ::sync_file_range(fd, offset, length,
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    ::posix_fadvise(fd, offset, length, POSIX_FADV_DONTNEED);
}

void dropWrittenCache(int fd, qint64 offset, qint64 length)
{
    ::posix_fadvise(fd, offset, length, POSIX_FADV_DONTNEED);
}

void startWriteBack(int fd, qint64 offset, qint64 length)
{
    ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

// Offset 0 with length 0 covers the file from its start to its end, however long it is.
int waitWriteBack(int fd)
{
    int r;
    do
        r = ::sync_file_range(fd, 0, 0,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

bool commitFileSystem(int fd)
{
    // Only where the commit is known to write every file's data, size and block map and to
    // flush the device's cache: a network or user-space file system may do less on a commit
    // of the whole than on a flush of one file.
    // The commit reports the failed writes of the file system's files only from Linux 5.8 on.
    static const bool reportsFailures = [] {
        // Worked out once per process, as the running kernel does not change. Release "5.15.0"
        // reads as 5 and 15 and passes; "5.4.0" does not, and neither does a text without two
        // numbers.
        struct utsname u;
        int major = 0, minor = 0;
        return ::uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &major, &minor) == 2
               && (major > 5 || (major == 5 && minor >= 8));
    }();
    if (!reportsFailures)
        return false;
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:     // ext2/3/4
    case 0x58465342UL: // xfs
    case 0x9123683EUL: // btrfs
        break;
    default:
        return false;
    }
    return ::syncfs(fd) == 0;
}

void adviseWillNeed(int fd, qint64 offset, qint64 length)
{
    ::posix_fadvise(fd, offset, length, POSIX_FADV_WILLNEED);
}

// F_SETFL replaces the whole set of status flags, so the present ones are read first and passed
// back with O_NOATIME added.
bool keepAccessTime(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ((flags & O_NOATIME) || ::fcntl(fd, F_SETFL, flags | O_NOATIME) == 0);
}

bool keepAccessTime(Handle handle)
{
    if (!handle || handle->fd < 0)
        return false;
    return handle->keepsAccessTime || keepAccessTime(handle->fd);
}

qint64 readOnceAt(int fd, qint64 offset, void *buffer, qint64 count)
{
    // Linux moves at most 0x7ffff000 bytes in one read; a larger count is cut to that, and the
    // caller sees a short read.
    ssize_t n;
    do
        n = ::pread(fd, buffer, size_t(qMin<qint64>(count, 0x7ffff000)), off_t(offset));
    while (n < 0 && errno == EINTR);
    return qint64(n);
}

void settleTempFolderVariable()
{
    // An unset or empty variable is left alone. stat follows links, so a link to a folder is
    // accepted.
    const QByteArray given = qgetenv("TMPDIR");
    struct stat st{};
    if (!given.isEmpty() && (::stat(given.constData(), &st) != 0 || !S_ISDIR(st.st_mode)))
        qputenv("TMPDIR", "/tmp");
}

// dup3 replaces what the number refers to in one step, so there is no moment at which another
// thread's open could be given the same number.
void detachDescriptor(int fd)
{
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup3(null, fd, O_CLOEXEC);
        ::close(null);
    }
}

// When the limit cannot be read, 1024 is assumed.
qint64 openFileLimit()
{
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0)
        return 1024;
    if (lim.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<qint64>::max();
    return qint64(lim.rlim_cur);
}

qint64 raiseOpenFileLimit()
{
    rlimit lim{};
    // Any process may raise its soft limit as far as the hard one: soft 1024 with hard 4096
    // becomes 4096.
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != lim.rlim_max) {
        rlimit raised = lim;
        raised.rlim_cur = lim.rlim_max;
        // An unlimited hard limit still stops at the kernel's ceiling (fs.nr_open): try that
        // ceiling's default.
        if (setrlimit(RLIMIT_NOFILE, &raised) != 0 && lim.rlim_max == RLIM_INFINITY) {
            raised.rlim_cur = 1024 * 1024;
            setrlimit(RLIMIT_NOFILE, &raised);
        }
    }
    return openFileLimit();
}

} // namespace win
