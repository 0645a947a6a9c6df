// Reading, writing, seeking and sizing through a handle of the Windows file layer (WinFile.h):
// the host descriptor for files, the handle's memory for named streams.
#include "WinFileObject.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

using namespace detail;

// Moves bytes between a caller's buffer and an open handle, and sets or reports the handle's
// position and size. After the checks on the handle the work goes one of two ways. A named stream
// lives in f->data with its position in f->pos, and a change to it is stored through
// writeStreamBack(). Other kinds work on the descriptor f->fd, whose position the host keeps. The
// output counts are cleared first, so a call refused by a check reports 0 bytes, and a descriptor
// transfer that fails midway reports what it had moved.
bool readFile(Handle f, void *buffer, qint64 count, qint64 *bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!f)
        return fail(ErrorInvalidHandle);
    if (!f->canRead)
        return fail(ErrorAccessDenied);
    if (count < 0)
        return fail(ErrorInvalidParameter);
    if (f->kind == FileObject::Stream) {
        // The lower bound of 0 covers a position past the end, which setFilePointer() allows: with
        // 10 bytes, position 7 and count 5 give 3, while position 12 gives -2, raised to 0.
        const qint64 n = qBound<qint64>(0, f->data.size() - f->pos, count);
        if (n > 0)
            std::memcpy(buffer, f->data.constData() + f->pos, size_t(n));
        f->pos += n;
        if (bytesRead)
            *bytesRead = n;
        return ok();
    }
    char *p = static_cast<char *>(buffer);
    qint64 done = 0;
    // One read may return less than asked for, so the loop goes on until count is reached or the
    // host reports the end.
    while (done < count) {
        const ssize_t n = ::read(f->fd, p + done, size_t(qMin<qint64>(count - done, 0x7ffff000)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (bytesRead)
                *bytesRead = done;
            return fail(errno == EISDIR ? ErrorInvalidFunction : errorFromErrno(errno));
        }
        // The end of the file is no error: the call succeeds with fewer bytes than asked for,
        // perhaps none.
        if (n == 0)
            break;
        done += n;
    }
    if (bytesRead)
        *bytesRead = done;
    return ok();
}

// A stream is changed in memory and then stored whole, so even a small write costs a write of the
// full attribute. A descriptor is written in a loop until count bytes are out.
bool writeFile(Handle f, const void *buffer, qint64 count, qint64 *bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    if (!f)
        return fail(ErrorInvalidHandle);
    if (!f->canWrite)
        return fail(ErrorAccessDenied);
    if (count < 0)
        return fail(ErrorInvalidParameter);
    if (f->kind == FileObject::Stream) {
        if (f->append)
            f->pos = f->data.size();
        // The data only grows here: of 10 bytes, 3 written at position 4 leave 10, while 5 written
        // at position 8 make 13.
        if (f->pos + count > f->data.size())
            f->data.resize(f->pos + count);
        std::memcpy(f->data.data() + f->pos, buffer, size_t(count));
        if (!writeStreamBack(f)) {
            f->data.truncate(f->pos);
            return false;
        }
        f->pos += count;
        if (bytesWritten)
            *bytesWritten = count;
        return ok();
    }
    // Set before the first write, so the mark stands even when the transfer fails partway.
    f->written = true;
    const char *p = static_cast<const char *>(buffer);
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::write(f->fd, p + done, size_t(qMin<qint64>(count - done, 0x7ffff000)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (bytesWritten)
                *bytesWritten = done;
            return fail(errorFromErrno(errno));
        }
        done += n;
    }
    if (bytesWritten)
        *bytesWritten = done;
    return ok();
}

bool readFileAt(Handle f, qint64 offset, void *buffer, qint64 count, qint64 *bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!f)
        return fail(ErrorInvalidHandle);
    if (f->kind == FileObject::Stream) {
        // readFile() works from f->pos and moves it, so the position is lent to it and put back
        // whether or not it succeeds.
        const qint64 keep = f->pos;
        f->pos = offset;
        const bool r = readFile(f, buffer, count, bytesRead);
        f->pos = keep;
        return r;
    }
    if (!f->canRead)
        return fail(ErrorAccessDenied);
    char *p = static_cast<char *>(buffer);
    qint64 done = 0;
    while (done < count) {
        // pread() leaves the descriptor's own position alone, so each round must add the bytes
        // already done to the offset.
        const ssize_t n = ::pread(f->fd, p + done, size_t(qMin<qint64>(count - done, 0x7ffff000)), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (bytesRead)
                *bytesRead = done;
            return fail(errorFromErrno(errno));
        }
        if (n == 0)
            break;
        done += n;
    }
    if (bytesRead)
        *bytesRead = done;
    return ok();
}

bool writeFileAt(Handle f, qint64 offset, const void *buffer, qint64 count, qint64 *bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    if (!f)
        return fail(ErrorInvalidHandle);
    if (f->kind == FileObject::Stream) {
        const qint64 keep = f->pos;
        f->pos = offset;
        const bool r = writeFile(f, buffer, count, bytesWritten);
        f->pos = keep;
        return r;
    }
    if (!f->canWrite)
        return fail(ErrorAccessDenied);
    f->written = true;
    const char *p = static_cast<const char *>(buffer);
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(f->fd, p + done, size_t(qMin<qint64>(count - done, 0x7ffff000)), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (bytesWritten)
                *bytesWritten = done;
            return fail(errorFromErrno(errno));
        }
        done += n;
    }
    if (bytesWritten)
        *bytesWritten = done;
    return ok();
}

bool setFilePointer(Handle f, qint64 distance, SeekOrigin origin, qint64 *newPosition)
{
    if (!f)
        return fail(ErrorInvalidHandle);
    if (origin > FileEnd)
        return fail(ErrorInvalidParameter);
    if (f->kind == FileObject::Stream) {
        const qint64 base = origin == FileBegin ? 0 : origin == FileCurrent ? f->pos : f->data.size();
        if (base + distance < 0)
            return fail(ErrorNegativeSeek);
        // A position past the end is accepted, and the data itself is left unchanged.
        f->pos = base + distance;
        if (newPosition)
            *newPosition = f->pos;
        return ok();
    }
    if (f->kind != FileObject::File)
        return fail(ErrorInvalidFunction);
    const int whence = origin == FileBegin ? SEEK_SET : origin == FileCurrent ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(f->fd, off_t(distance), whence);
    // The origin is already checked, so EINVAL here means that the new position would lie before
    // the start.
    if (r < 0)
        return fail(errno == EINVAL ? ErrorNegativeSeek : errorFromErrno(errno));
    if (newPosition)
        *newPosition = r;
    return ok();
}

bool setEndOfFile(Handle f)
{
    if (!f)
        return fail(ErrorInvalidHandle);
    if (!f->canWrite)
        return fail(ErrorAccessDenied);
    if (f->kind == FileObject::Stream) {
        // Kept to restore the content if the shortened or extended stream cannot be stored.
        const QByteArray keep = f->data;
        f->data.resize(f->pos);
        if (!writeStreamBack(f)) {
            f->data = keep;
            return false;
        }
        return ok();
    }
    // A seek by 0 only asks for the position. With it at 40, a file of 100 bytes is cut to 40; at
    // 150 the host extends it with zeros.
    const off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(f->fd, pos) != 0)
        return fail(errorFromErrno(errno));
    f->written = true;
    return ok();
}

bool flushFileBuffers(Handle f)
{
    if (!f)
        return fail(ErrorInvalidHandle);
    // Writes to a stream store the attribute before they return, so the handle holds nothing back.
    if (f->kind == FileObject::Stream)
        return ok();
    if (f->kind == FileObject::Link)
        return fail(ErrorAccessDenied);
    // EINVAL and EBADF count as success, so a descriptor that cannot be synced does not fail the
    // flush.
    if (::fsync(f->fd) != 0 && errno != EINVAL && errno != EBADF)
        return fail(errorFromErrno(errno));
    return ok();
}

// Anything but a regular file or a stream, such as a folder, has size 0. The size pointer must not
// be null.
bool getFileSize(Handle f, qint64 *size)
{
    if (!f)
        return fail(ErrorInvalidHandle);
    if (f->kind == FileObject::Stream) {
        *size = f->data.size();
        return ok();
    }
    HostStat st;
    if (!descriptorStat(f->fd, &st))
        return fail(errorFromErrno(errno));
    *size = S_ISREG(st.mode) ? st.size : 0;
    return ok();
}

// Gives the size remembered at the open where there is one, which later writes may have made out
// of date; otherwise, and for a null handle, getFileSize() answers.
bool getFileSizeAtOpen(Handle f, qint64 *size)
{
    if (f && f->seenAtOpen) {
        *size = f->statAtOpen.size;
        return ok();
    }
    return getFileSize(f, size);
}

// The number is the handle's own descriptor, not a duplicate, so closing it would break the
// handle. Streams, links and a null handle give -1.
int hostDescriptor(Handle f)
{
    return f && (f->kind == FileObject::File || f->kind == FileObject::Folder) ? f->fd : -1;
}

QString handlePath(Handle f)
{
    return f ? f->path : QString();
}
} // namespace win
