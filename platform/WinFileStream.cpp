// Named streams of files ("file:stream"), kept as the extended attributes "user.stream" of the
// file: opened into a handle's memory and written back on each change (WinFileObject.h).
#include "WinFileObject.h"

#include "WinPath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace win::detail {

namespace {
// The file that holds the stream: it must exist, and a creating disposition makes it empty.
bool fileOfStream(const Resolved &r, Disposition disposition, HostStat *st)
{
    if (!resolvedStat(r, true, st)) {
        if (errno != ENOENT || disposition == OpenExisting || disposition == TruncateExisting)
            return failErrno(errno, r.host);
        const int fd = noIntr([&] { return ::open(enc(r.host).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
        if (fd < 0)
            return failErrno(errno, r.host);
        ::close(fd);
        noteCreated(r.host);
        if (!hostStat(r.host, true, st))
            return failErrno(errno, r.host);
    }
    return true;
}

// The attribute name of a stream as the file stores it: stream names compare without regard to
// case.
QString storedStreamName(const QByteArray &h, const QString &stream)
{
    QString xname = QStringLiteral("user.") + windowsNameToHost(stream);
    const ssize_t n = ::listxattr(h.constData(), nullptr, 0);
    if (n > 0) {
        QByteArray names(n, Qt::Uninitialized);
        const ssize_t m = ::listxattr(h.constData(), names.data(), size_t(n));
        for (const QByteArray &nm : names.left(m < 0 ? 0 : m).split('\0')) {
            const QString s = dec(nm.constData());
            if (s.compare(xname, Qt::CaseInsensitive) == 0)
                return s;
        }
    }
    return xname;
}
// The content of an existing stream of size bytes read into the handle; with size -1, the
// stream made or emptied.
bool takeContent(FileObject *f, const QByteArray &h, const QByteArray &xn, ssize_t size, const QString &host)
{
    if (size > 0) {
        f->data.resize(size);
        const ssize_t n = ::getxattr(h.constData(), xn.constData(), f->data.data(), size_t(size));
        if (n < 0)
            return failErrno(errno, host);
        f->data.resize(n);
    }
    if (size < 0 && ::setxattr(h.constData(), xn.constData(), "", 0, 0) != 0)
        return failErrno(errno == E2BIG || errno == ENOSPC ? ENOSPC : errno, host);
    return true;
}
} // namespace

Handle openStream(FileObject *f, const Resolved &r, Disposition disposition, quint32 flags)
{
    HostStat st;
    if (!fileOfStream(r, disposition, &st))
        return InvalidHandle;
    if (!S_ISREG(st.mode) && !S_ISDIR(st.mode)) {
        setLastError(ErrorCantAccessFile);
        return InvalidHandle;
    }
    if (wantsWrite(f->access) && S_ISREG(st.mode) && !(st.mode & S_IWUSR)) {
        setLastError(ErrorAccessDenied);
        return InvalidHandle;
    }
    const QByteArray h = enc(r.host);
    f->stream = storedStreamName(h, r.stream);
    const QByteArray xn = enc(f->stream);
    const ssize_t n = ::getxattr(h.constData(), xn.constData(), nullptr, 0);
    const bool exists = n >= 0;
    if (!exists && errno != ENODATA) {
        failErrno(errno, r.host);
        return InvalidHandle;
    }
    if (exists && disposition == CreateNew) {
        setLastError(ErrorFileExists);
        return InvalidHandle;
    }
    if (!exists && (disposition == OpenExisting || disposition == TruncateExisting)) {
        setLastError(ErrorFileNotFound);
        return InvalidHandle;
    }
    if (!shareAllows(st, f->stream, f->access, f->share)) {
        setLastError(ErrorSharingViolation);
        return InvalidHandle;
    }
    const bool truncate = disposition == CreateAlways || disposition == TruncateExisting;
    if (!takeContent(f, h, xn, exists && !truncate ? n : -1, r.host))
        return InvalidHandle;
    f->kind = FileObject::Stream;
    f->host = r.host;
    f->deleteOnClose = flags & FlagDeleteOnClose;
    registerOpen(f, st);
    setLastError(exists && (disposition == CreateAlways || disposition == OpenAlways) ? ErrorAlreadyExists : ErrorSuccess);
    return f;
}

bool writeStreamBack(FileObject *f)
{
    if (::setxattr(enc(f->host).constData(), enc(f->stream).constData(), f->data.constData(), size_t(f->data.size()), 0) != 0) {
        const int e = errno;
        setLastError(e == E2BIG || e == ENOSPC ? ErrorDiskFull : errorFromErrno(e));
        return false;
    }
    return true;
}

} // namespace win::detail
