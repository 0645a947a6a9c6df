#include "WinFile.h"

#include "HostFileIo.h"
#include "WinAttributes.h"
#include "WinInternal.h"
#include "WinPath.h"
#include "WinSystem.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <atomic>
#include <mutex>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace win {

namespace detail {
// A file (or a named stream of it) as the share modes see it.
struct ShareKey
{
    quint64 dev = 0;
    quint64 ino = 0;
    QString stream;
    bool operator==(const ShareKey &o) const { return dev == o.dev && ino == o.ino && stream == o.stream; }
};
inline size_t qHash(const ShareKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.dev, k.ino, k.stream);
}
} // namespace detail

struct FileObject
{
    enum Kind { File, Folder, Link, Stream } kind = File;
    int fd = -1;
    QString path;               // Windows path as given
    QString host;
    QString hostRoot;           // host folder of its drive or share
    QString stream;             // host name of the stream ("user." + name)
    detail::ShareKey shareKey;
    quint32 access = 0;
    quint32 share = 0;
    bool canRead = false;
    bool canWrite = false;
    bool append = false;
    bool written = false;
    // Created (or emptied) here while the file had no stored attributes, and none stored since by
    // this process: the archive bit is set and nothing needs reading from the file's record.
    std::atomic<bool> recordless = false;
    // The record stored through this handle (its times), with no record stored or removed by this
    // process for the file since: the handle reads it from here.
    std::atomic<bool> recordKnown = false;
    detail::DosRecord knownRecord;
    // Records of its file stored or removed by this process while the handle is open (guarded by
    // g_shareMutex): a store through the handle with no other in between counts exactly one.
    quint64 recordChanges = 0;
    // A file this handle created: its identity and mode as the create left them.
    detail::HostStat created;
    bool createdKnown = false;
    // The open to read looked at the file through its descriptor: statAtOpen holds what it saw.
    bool seenAtOpen = false;
    detail::HostStat statAtOpen;
    bool deleteOnClose = false;
    bool pathOnly = false;      // the descriptor was opened with O_PATH (no access to the data)
    // Counted among the open handles of its file that keep others from deleting or renaming it.
    bool blocksDelete = false;
    quint64 dev = 0, ino = 0;
    QByteArray data;            // stream content
    qint64 pos = 0;             // stream position
};

namespace detail {

namespace {

struct OpenRecord
{
    FileObject *object;
    quint32 access;
    quint32 share;
};

ShortLock g_shareMutex;
QMultiHash<ShareKey, OpenRecord> g_open;
// Open handles with data access and without ShareDelete, by file (guarded by g_shareMutex).
QHash<std::pair<quint64, quint64>, int> g_blockingDelete;
// Files this process created, by host path, with the identity they were created with, until this
// process renames or deletes them (guarded by g_shareMutex): a rename of such a file (a copy from
// its temporary name to its own) needs no look at it to know what it is.
QHash<QString, std::pair<quint64, quint64>> g_created;

constexpr quint32 ReadBits = GenericRead | GenericAll | FileReadData;
constexpr quint32 WriteBits = GenericWrite | GenericAll | FileWriteData | FileAppendData;
constexpr quint32 DeleteBits = GenericAll | AccessDelete;

ShareKey shareKeyOf(const HostStat &st, const QString &stream)
{
    return ShareKey{st.dev, st.ino, stream};
}

bool conflicts(quint32 access, quint32 share, const OpenRecord &e)
{
    // opens without data access take no part in sharing
    constexpr quint32 data = ReadBits | WriteBits | DeleteBits;
    if (!(access & data) || !(e.access & data))
        return false;
    if ((access & ReadBits) && !(e.share & ShareRead))
        return true;
    if ((access & WriteBits) && !(e.share & ShareWrite))
        return true;
    if ((access & DeleteBits) && !(e.share & ShareDelete))
        return true;
    if ((e.access & ReadBits) && !(share & ShareRead))
        return true;
    if ((e.access & WriteBits) && !(share & ShareWrite))
        return true;
    if ((e.access & DeleteBits) && !(share & ShareDelete))
        return true;
    return false;
}

} // namespace

bool shareAllows(const HostStat &st, const QString &stream, quint32 access, quint32 share)
{
    const ShareKey key = shareKeyOf(st, stream);
    std::lock_guard lock(g_shareMutex);
    for (auto it = g_open.constFind(key); it != g_open.constEnd() && it.key() == key; ++it) {
        if (conflicts(access, share, *it))
            return false;
    }
    return true;
}

void forgetRecordless(const HostStat &st)
{
    const ShareKey key = shareKeyOf(st, QString());
    std::lock_guard lock(g_shareMutex);
    for (auto it = g_open.constFind(key); it != g_open.constEnd() && it.key() == key; ++it) {
        it->object->recordless = false;
        it->object->recordKnown = false;
        ++it->object->recordChanges;
    }
}

void forgetKnownRecords(const HostStat &st)
{
    const ShareKey key = shareKeyOf(st, QString());
    std::lock_guard lock(g_shareMutex);
    for (auto it = g_open.constFind(key); it != g_open.constEnd() && it.key() == key; ++it) {
        it->object->recordKnown = false;
        ++it->object->recordChanges;
    }
}

namespace {
quint64 recordChanges(const FileObject *f)
{
    std::lock_guard lock(g_shareMutex);
    return f->recordChanges;
}

// The handle stored record; it keeps it when nothing else was stored or removed for its file in
// between (stores of other files, by other threads, do not count).
void rememberRecord(FileObject *f, const DosRecord &record, quint64 changesBefore)
{
    std::lock_guard lock(g_shareMutex);
    if (f->recordChanges != changesBefore + 1)
        return;
    f->knownRecord = record;
    f->recordKnown = true;
}
} // namespace

bool openWithoutShareDelete(const HostStat &st)
{
    std::lock_guard lock(g_shareMutex);
    return g_blockingDelete.contains({st.dev, st.ino});
}

void rememberCreated(const QString &host, const HostStat &st)
{
    std::lock_guard lock(g_shareMutex);
    if (g_created.size() >= 4096)
        g_created.clear();
    g_created.insert(host, {st.dev, st.ino});
}

void forgetCreated(const QString &host)
{
    std::lock_guard lock(g_shareMutex);
    g_created.remove(host);
}

void forgetCreatedBelow(const QString &hostFolder)
{
    const QString prefix = hostFolder + QLatin1Char('/');
    std::lock_guard lock(g_shareMutex);
    g_created.removeIf([&](const auto &it) { return it.key().startsWith(prefix); });
}

// The identity of a file this process created under the host path, still under it as far as this
// process knows.
bool createdHere(const QString &host, HostStat *st)
{
    std::lock_guard lock(g_shareMutex);
    const auto it = g_created.constFind(host);
    if (it == g_created.constEnd())
        return false;
    *st = HostStat();
    st->dev = it->first;
    st->ino = it->second;
    st->mode = S_IFREG | 0600;
    st->nlink = 1;
    return true;
}

} // namespace detail

namespace {
using namespace detail;

void registerOpen(FileObject *f, const HostStat &st)
{
    f->shareKey = shareKeyOf(st, f->stream);
    f->dev = st.dev;
    f->ino = st.ino;
    f->blocksDelete = !(f->share & ShareDelete) && (f->access & (ReadBits | WriteBits | DeleteBits));
    std::lock_guard lock(g_shareMutex);
    g_open.insert(f->shareKey, OpenRecord{f, f->access, f->share});
    if (f->blocksDelete)
        ++g_blockingDelete[{f->dev, f->ino}];
}

void unregisterOpen(FileObject *f)
{
    std::lock_guard lock(g_shareMutex);
    if (f->blocksDelete) {
        f->blocksDelete = false;
        const auto it = g_blockingDelete.find({f->dev, f->ino});
        if (it != g_blockingDelete.end() && --it.value() <= 0)
            g_blockingDelete.erase(it);
    }
    for (auto it = g_open.find(f->shareKey); it != g_open.end() && it.key() == f->shareKey; ++it) {
        if (it->object == f) {
            g_open.erase(it);
            break;
        }
    }
}

quint32 normalisedAccess(quint32 access)
{
    if (access & GenericAll)
        access |= GenericRead | GenericWrite | AccessDelete | FileWriteAttributes | FileReadAttributes;
    return access;
}

bool wantsRead(quint32 a) { return a & (GenericRead | FileReadData); }
bool wantsWrite(quint32 a) { return a & (GenericWrite | FileWriteData | FileAppendData); }

// Retries a call interrupted by a signal.
template <typename F>
auto noIntr(F f)
{
    decltype(f()) r;
    do {
        r = f();
    } while (r < 0 && errno == EINTR);
    return r;
}

Handle openStream(FileObject *f, const Resolved &r, Disposition disposition, quint32 flags)
{
    // the file itself must exist (it is created empty by a creating disposition)
    HostStat st;
    if (!resolvedStat(r, true, &st)) {
        if (errno != ENOENT || disposition == OpenExisting || disposition == TruncateExisting) {
            failErrno(errno, r.host);
            return InvalidHandle;
        }
        const int fd = noIntr([&] { return ::open(enc(r.host).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
        if (fd < 0) {
            failErrno(errno, r.host);
            return InvalidHandle;
        }
        ::close(fd);
        noteCreated(r.host);
        if (!hostStat(r.host, true, &st)) {
            failErrno(errno, r.host);
            return InvalidHandle;
        }
    }
    if (!S_ISREG(st.mode) && !S_ISDIR(st.mode)) {
        setLastError(ErrorCantAccessFile);
        return InvalidHandle;
    }
    if (wantsWrite(f->access) && S_ISREG(st.mode) && !(st.mode & S_IWUSR)) {
        setLastError(ErrorAccessDenied);
        return InvalidHandle;
    }
    // stream names compare without regard to case
    const QByteArray h = enc(r.host);
    QString xname = QStringLiteral("user.") + windowsNameToHost(r.stream);
    {
        const ssize_t n = ::listxattr(h.constData(), nullptr, 0);
        if (n > 0) {
            QByteArray names(n, Qt::Uninitialized);
            const ssize_t m = ::listxattr(h.constData(), names.data(), size_t(n));
            for (const QByteArray &nm : names.left(m < 0 ? 0 : m).split('\0')) {
                const QString s = dec(nm.constData());
                if (s.compare(xname, Qt::CaseInsensitive) == 0) {
                    xname = s;
                    break;
                }
            }
        }
    }
    f->stream = xname;
    const QByteArray xn = enc(xname);
    ssize_t n = ::getxattr(h.constData(), xn.constData(), nullptr, 0);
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
    if (exists && !truncate && n > 0) {
        f->data.resize(n);
        n = ::getxattr(h.constData(), xn.constData(), f->data.data(), size_t(n));
        if (n < 0) {
            failErrno(errno, r.host);
            return InvalidHandle;
        }
        f->data.resize(n);
    }
    if (!exists || truncate) {
        if (::setxattr(h.constData(), xn.constData(), "", 0, 0) != 0) {
            failErrno(errno == E2BIG || errno == ENOSPC ? ENOSPC : errno, r.host);
            return InvalidHandle;
        }
    }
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

} // namespace

namespace {
// An existing file opened only to be read, under the name as spelt: opened first and looked at
// through its descriptor, so its path is walked once (no look at the name before the open) and
// its size is known without another look. Anything else (no file under that spelling, not a
// plain file, a sharing conflict) is left to the general road, which matches the name's case
// and gives the precise error: null then, with nothing open.
Handle openToRead(const QString &path, quint32 access, quint32 share, quint32 flags)
{
    Resolved r;
    if (!resolve(path, &r, AllowStream | AsSpelt) || !r.stream.isEmpty() || r.isRoot)
        return nullptr;
    // Not blocking: what lies under the name may have become a pipe since the caller looked.
    const int fd = noIntr([&] { return ::open(enc(r.host).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
    if (fd < 0)
        return nullptr;
    HostStat st;
    if (!descriptorStat(fd, &st) || !S_ISREG(st.mode) || !shareAllows(st, QString(), access, share & ShareAll)) {
        ::close(fd);
        return nullptr;
    }
    auto *f = new FileObject;
    f->path = path;
    f->hostRoot = r.hostRoot;
    f->host = r.host;
    f->access = access;
    f->share = share & ShareAll;
    f->canRead = true;
    f->fd = fd;
    f->seenAtOpen = true;
    f->statAtOpen = st;
    constexpr qint64 ReadAheadWindow = 128 * 1024;
    if (flags & FlagSequentialScan) {
        if (st.size > ReadAheadWindow)
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    } else if (flags & FlagRandomAccess) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    }
    registerOpen(f, st);
    setLastError(ErrorSuccess);
    return f;
}
} // namespace

Handle createFile(const QString &path, quint32 access, quint32 share, Disposition disposition, quint32 flagsAndAttributes)
{
    if (disposition < CreateNew || disposition > TruncateExisting) {
        setLastError(ErrorInvalidParameter);
        return InvalidHandle;
    }
    access = normalisedAccess(access);
    if (disposition == OpenExisting && wantsRead(access) && !wantsWrite(access)
        && !(flagsAndAttributes & (FlagOpenReparsePoint | FlagDeleteOnClose))) {
        if (Handle h = openToRead(path, access, share, flagsAndAttributes & 0xFFFF0000u))
            return h;
    }
    Resolved r;
    if (!resolve(path, &r, AllowStream))
        return InvalidHandle;
    if (disposition == TruncateExisting && !wantsWrite(access)) {
        setLastError(ErrorInvalidParameter);
        return InvalidHandle;
    }
    auto *f = new FileObject;
    f->path = path;
    f->hostRoot = r.hostRoot;
    f->access = access;
    f->share = share & ShareAll;
    f->canRead = wantsRead(access);
    f->canWrite = wantsWrite(access);
    f->append = (access & FileAppendData) && !(access & (GenericWrite | FileWriteData));
    const quint32 flags = flagsAndAttributes & 0xFFFF0000u;
    const quint32 newAttributes = flagsAndAttributes & 0x31A7;
    if (!r.stream.isEmpty()) {
        Handle h = openStream(f, r, disposition, flags);
        if (!h)
            delete f;
        return h;
    }
    f->host = r.host;
    // A name its folder's current listing lacks is made relative to that folder, which resolving
    // has just seen under the path: the path is neither encoded nor walked again.
    const bool inFolder = r.known == -1 && r.folder;
    const QByteArray h = inFolder ? QByteArray() : enc(r.host);
    const bool follow = !(flags & FlagOpenReparsePoint);
    HostStat st;
    bool exists = resolvedStat(r, follow, &st);
    if (!exists && errno != ENOENT) {
        const int e = errno;
        delete f;
        failErrno(e, r.host);
        return InvalidHandle;
    }
    if (!exists && !follow) {
        // a dangling link opened as itself
        exists = resolvedStat(r, false, &st);
    }
    auto failWith = [&](quint32 code) {
        delete f;
        setLastError(code);
        return InvalidHandle;
    };
    if (exists) {
        if (disposition == CreateNew)
            return failWith(ErrorFileExists);
        if (S_ISLNK(st.mode)) {
            if (wantsRead(access) || wantsWrite(access) || disposition == CreateAlways || disposition == TruncateExisting)
                return failWith(ErrorAccessDenied);
            const int fd = ::open(h.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                const int e = errno;
                delete f;
                failErrno(e, r.host);
                return InvalidHandle;
            }
            f->kind = FileObject::Link;
            f->fd = fd;
            f->canRead = f->canWrite = false;
            registerOpen(f, st);
            setLastError(disposition == OpenAlways ? ErrorAlreadyExists : ErrorSuccess);
            return f;
        }
        if (S_ISDIR(st.mode)) {
            if (!(flags & FlagBackupSemantics) || wantsWrite(access) || disposition == CreateAlways
                || disposition == TruncateExisting)
                return failWith(ErrorAccessDenied);
            int fd = ::open(h.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0 && errno == EACCES) {
                fd = ::open(h.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                f->pathOnly = true;
            }
            if (fd < 0) {
                const int e = errno;
                delete f;
                failErrno(e, r.host);
                return InvalidHandle;
            }
            f->kind = FileObject::Folder;
            f->fd = fd;
            f->canRead = f->canWrite = false;
            f->deleteOnClose = flags & FlagDeleteOnClose;
            registerOpen(f, st);
            setLastError(disposition == OpenAlways ? ErrorAlreadyExists : ErrorSuccess);
            return f;
        }
        if (!S_ISREG(st.mode))
            return failWith(ErrorCantAccessFile);
        const bool overwrite = disposition == CreateAlways || disposition == TruncateExisting;
        if ((wantsWrite(access) || overwrite || (flags & FlagDeleteOnClose)) && !(st.mode & S_IWUSR))
            return failWith(ErrorAccessDenied);
        if (overwrite) {
            DosRecord rec;
            if (loadRecord(r.host, st, &rec)) {
                const quint32 hs = rec.attributes & (FileAttributeHidden | FileAttributeSystem);
                if ((hs & newAttributes) != hs)
                    return failWith(ErrorAccessDenied);
            }
        }
        if (!shareAllows(st, QString(), access | ((flags & FlagDeleteOnClose) ? quint32(AccessDelete) : 0u), f->share))
            return failWith(ErrorSharingViolation);
        int oflags = O_CLOEXEC | O_NOCTTY;
        if (f->canRead && f->canWrite)
            oflags |= O_RDWR;
        else if (f->canWrite)
            oflags |= O_WRONLY;
        else
            oflags |= O_RDONLY;
        if (f->append)
            oflags |= O_APPEND;
        if (overwrite)
            oflags |= O_TRUNC;
        if (flags & FlagWriteThrough)
            oflags |= O_DSYNC;
        int fd = noIntr([&] { return ::open(h.constData(), oflags); });
        if (fd < 0 && errno == EACCES && !f->canRead && !f->canWrite) {
            fd = ::open(h.constData(), O_PATH | O_CLOEXEC);
            f->pathOnly = true;
        }
        if (fd < 0) {
            const int e = errno;
            delete f;
            failErrno(e, r.host);
            return InvalidHandle;
        }
        f->fd = fd;
        f->deleteOnClose = flags & FlagDeleteOnClose;
        if (overwrite) {
            f->written = true;
            HostStat now;
            descriptorStat(fd, &now);
            DosRecord rec;
            const bool hadRecord = loadRecord(r.host, now, &rec);
            f->recordless = !hadRecord && recordSaysNothing(newAttributes);
            if (hadRecord || !recordSaysNothing(newAttributes)) {
                rec = DosRecord();
                rec.attributes = (newAttributes & ~(FileAttributeReadOnly | FileAttributeNormal)) | FileAttributeArchive;
                if (rec.attributes == FileAttributeArchive)
                    dropRecord(r.host, now);
                else
                    storeRecord(r.host, now, rec);
            }
            if (newAttributes & FileAttributeReadOnly)
                ::fchmod(fd, now.mode & 07555);
        }
        // Read-ahead hints; they change nothing for a handle that does not read, nor for a file
        // that the kernel's first read-ahead takes whole anyway.
        constexpr qint64 ReadAheadWindow = 128 * 1024;
        if (f->canRead && (flags & FlagSequentialScan)) {
            if (st.size > ReadAheadWindow)
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        } else if (f->canRead && (flags & FlagRandomAccess)) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
        }
        registerOpen(f, st);
        setLastError(disposition == CreateAlways || disposition == OpenAlways ? ErrorAlreadyExists : ErrorSuccess);
        return f;
    }

    // the file does not exist
    if (disposition == OpenExisting || disposition == TruncateExisting) {
        delete f;
        failErrno(ENOENT, r.host);
        return InvalidHandle;
    }
    if (r.isRoot)
        return failWith(ErrorAccessDenied);
    int oflags = O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | (f->canRead ? O_RDWR : O_WRONLY);
    if (f->append)
        oflags |= O_APPEND;
    if (flags & FlagWriteThrough)
        oflags |= O_DSYNC;
    const mode_t createMode = (flags & FlagOwnerOnly) ? 0600 : 0666;
    const QByteArray name = inFolder ? enc(hostName(r.host)) : QByteArray();
    const int fd = noIntr([&] {
        return inFolder ? ::openat(*r.folder, name.constData(), oflags, createMode) : ::open(h.constData(), oflags, createMode);
    });
    if (fd < 0) {
        const int e = errno;
        delete f;
        failErrno(e == EEXIST ? EEXIST : e, r.host);
        if (e == EEXIST)
            setLastError(ErrorFileExists);
        return InvalidHandle;
    }
    noteCreated(r.host);
    f->fd = fd;
    f->written = true;
    f->deleteOnClose = flags & FlagDeleteOnClose;
    f->createdKnown = descriptorStat(fd, &st);
    if (f->createdKnown)
        rememberCreated(r.host, st);
    f->recordless = recordSaysNothing(newAttributes);
    if (!f->recordless) {
        DosRecord rec;
        rec.attributes = (newAttributes & ~(FileAttributeReadOnly | FileAttributeNormal)) | FileAttributeArchive;
        storeRecord(r.host, st, rec);
    }
    if (newAttributes & FileAttributeReadOnly) {
        ::fchmod(fd, st.mode & 07555);
        st.mode &= 07555 | S_IFMT;
    }
    f->created = st;
    if (f->canRead && (flags & FlagSequentialScan))
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    registerOpen(f, st);
    setLastError(ErrorSuccess);
    return f;
}

bool closeHandle(Handle f)
{
    if (!f)
        return fail(ErrorInvalidHandle);
    bool good = true;
    quint32 err = ErrorSuccess;
    unregisterOpen(f);
    if (f->kind == FileObject::Stream) {
        if (f->deleteOnClose)
            ::removexattr(enc(f->host).constData(), enc(f->stream).constData());
    } else {
        if (f->fd >= 0 && ::close(f->fd) != 0 && errno != EINTR) {
            good = false;
            err = errorFromErrno(errno);
        }
        // (a record this handle stored with the archive bit already says what the check would)
        if (f->kind == FileObject::File && f->written && !f->deleteOnClose && !f->recordless
            && !(f->recordKnown && (f->knownRecord.attributes & FileAttributeArchive)))
            noteContentChanged(f->host);
        if (f->deleteOnClose) {
            const int rc = f->kind == FileObject::Folder ? ::rmdir(enc(f->host).constData())
                                                         : ::unlink(enc(f->host).constData());
            if (rc == 0) {
                noteRemoved(f->host);
                forgetCreated(f->host);
            }
        }
    }
    delete f;
    setLastError(err);
    return good;
}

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
    while (done < count) {
        const ssize_t n = ::read(f->fd, p + done, size_t(qMin<qint64>(count - done, 0x7ffff000)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (bytesRead)
                *bytesRead = done;
            return fail(errno == EISDIR ? ErrorInvalidFunction : errorFromErrno(errno));
        }
        if (n == 0)
            break;
        done += n;
    }
    if (bytesRead)
        *bytesRead = done;
    return ok();
}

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
        f->pos = base + distance;
        if (newPosition)
            *newPosition = f->pos;
        return ok();
    }
    if (f->kind != FileObject::File)
        return fail(ErrorInvalidFunction);
    const int whence = origin == FileBegin ? SEEK_SET : origin == FileCurrent ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(f->fd, off_t(distance), whence);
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
        const QByteArray keep = f->data;
        f->data.resize(f->pos);
        if (!writeStreamBack(f)) {
            f->data = keep;
            return false;
        }
        return ok();
    }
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
    if (f->kind == FileObject::Stream)
        return ok();
    if (f->kind == FileObject::Link)
        return fail(ErrorAccessDenied);
    if (::fsync(f->fd) != 0 && errno != EINVAL && errno != EBADF)
        return fail(errorFromErrno(errno));
    return ok();
}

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

bool getFileSizeAtOpen(Handle f, qint64 *size)
{
    if (f && f->seenAtOpen) {
        *size = f->statAtOpen.size;
        return ok();
    }
    return getFileSize(f, size);
}

int hostDescriptor(Handle f)
{
    return f && (f->kind == FileObject::File || f->kind == FileObject::Folder) ? f->fd : -1;
}

QString handlePath(Handle f)
{
    return f ? f->path : QString();
}

namespace {
// atOpen: the facts the open to read saw, where it looked at the file.
bool basicInformation(Handle f, FileInformation *info, HostStat *out, bool atOpen = false)
{
    if (!f)
        return fail(ErrorInvalidHandle);
    *info = FileInformation();
    HostStat st;
    const bool seen = atOpen && f->kind == FileObject::File && f->seenAtOpen;
    if (seen)
        st = f->statAtOpen;
    const bool good = seen || (f->fd >= 0 ? descriptorStat(f->fd, &st) : hostStat(f->host, true, &st));
    if (!good)
        return fail(errorFromErrno(errno));
    DosRecord rec;
    bool hasRec;
    if (f->kind == FileObject::File && f->recordKnown) {
        rec = f->knownRecord;
        hasRec = true;
    } else {
        const bool byDescriptor = f->kind == FileObject::File && f->fd >= 0 && !f->pathOnly;
        hasRec = !(f->kind == FileObject::File && f->recordless)
                 && (byDescriptor ? loadRecordOf(f->fd, f->host, st, &rec) : loadRecord(f->host, st, &rec));
    }
    HostStat target;
    const HostStat *tp = (S_ISLNK(st.mode) && hostStat(f->host, true, &target)) ? &target : nullptr;
    info->attributes = attributesOf(f->host, st, tp, 0, &info->reparseTag, hasRec ? &rec : nullptr, true);
    if (f->kind == FileObject::File && f->written && !(info->attributes & FileAttributeArchive))
        info->attributes |= FileAttributeArchive;
    info->creationTime = creationTimeOf(st, hasRec ? &rec : nullptr);
    info->lastAccessTime = fileTimeFromTimespec(st.atimeSec, st.atimeNsec);
    info->lastWriteTime = fileTimeFromTimespec(st.mtimeSec, st.mtimeNsec);
    info->size = f->kind == FileObject::Stream ? f->data.size() : S_ISREG(st.mode) ? st.size : 0;
    *out = st;
    return ok();
}
} // namespace

bool getFileBasicInformation(Handle f, FileAttributeData *data)
{
    FileInformation info;
    HostStat st;
    if (!basicInformation(f, &info, &st))
        return false;
    *data = info;
    return true;
}

bool getFileBasicInformationAtOpen(Handle f, FileAttributeData *data)
{
    FileInformation info;
    HostStat st;
    if (!basicInformation(f, &info, &st, true))
        return false;
    *data = info;
    return true;
}

bool hasHoles(Handle f)
{
    if (f && f->kind == FileObject::File && f->seenAtOpen)
        return f->statAtOpen.hasHoles();
    const int fd = hostDescriptor(f);
    return fd >= 0 && hasHoles(fd);
}

quint32 getFileAttributesByHandle(Handle f)
{
    // A file this handle created and whose record it stored: the record and the mode it created
    // the file with say it all.
    if (f && f->kind == FileObject::File && f->createdKnown && f->recordKnown) {
        const DosRecord rec = f->knownRecord;
        quint32 a = attributesOf(f->host, f->created, nullptr, 0, nullptr, &rec, true);
        if (f->written && !(a & FileAttributeArchive))
            a |= FileAttributeArchive;
        setLastError(ErrorSuccess);
        return a;
    }
    FileAttributeData data;
    return getFileBasicInformation(f, &data) ? data.attributes : InvalidFileAttributes;
}

bool getFileInformationByHandle(Handle f, FileInformation *info)
{
    HostStat st;
    if (!basicInformation(f, info, &st))
        return false;
    info->fileIndex = st.ino;
    info->numberOfLinks = st.nlink;
    info->volumeSerial = volumeSerialOf(f->hostRoot, st.dev);
    return true;
}

bool getFileTime(Handle f, quint64 *creation, quint64 *lastAccess, quint64 *lastWrite)
{
    FileInformation info;
    if (!getFileInformationByHandle(f, &info))
        return false;
    if (creation)
        *creation = info.creationTime;
    if (lastAccess)
        *lastAccess = info.lastAccessTime;
    if (lastWrite)
        *lastWrite = info.lastWriteTime;
    return true;
}

bool setFileTime(Handle f, const quint64 *creation, const quint64 *lastAccess, const quint64 *lastWrite)
{
    if (!f)
        return fail(ErrorInvalidHandle);
    if (!(f->access & (FileWriteAttributes | GenericWrite)))
        return fail(ErrorAccessDenied);
    if (f->kind == FileObject::Link || f->kind == FileObject::Stream)
        return setTimesOfHost(f->host, -1, f->kind != FileObject::Link, creation, lastAccess, lastWrite);
    if (f->kind == FileObject::File && f->recordless && !f->pathOnly) {
        if (!(creation && *creation && *creation != ~quint64(0)))
            return setTimesOfDescriptor(f->fd, f->host, lastAccess, lastWrite);
        // The creation time makes a record: the handle remembers what it stored.
        const quint64 before = recordChanges(f);
        DosRecord stored;
        bool didStore = false;
        if (!setTimesOfRecordless(f->fd, f->host, creation, lastAccess, lastWrite, &stored, &didStore,
                                  f->createdKnown ? &f->created : nullptr))
            return false;
        if (didStore)
            rememberRecord(f, stored, before);
        return ok();
    }
    if (f->pathOnly)
        return setTimesOfHost(f->host, -1, true, creation, lastAccess, lastWrite);
    return setTimesOfHost(f->host, f->fd, true, creation, lastAccess, lastWrite);
}

// --- path operations ------------------------------------------------------------------------

} // namespace win
