// Opening and closing handles of the Windows file layer (WinFile.h): files, folders, links
// opened as themselves and named streams, with the share modes between the handles of this
// process and the attributes a created or emptied file gets.
#include "WinFile.h"

#include "HostFileIo.h"
#include "WinAttributes.h"
#include "WinFileObject.h"
#include "WinPath.h"
#include "WinSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace win {

using namespace detail;

namespace {
quint32 normalisedAccess(quint32 access)
{
    if (access & GenericAll)
        access |= GenericRead | GenericWrite | AccessDelete | FileWriteAttributes | FileReadAttributes;
    return access;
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

namespace {
// What createFile was asked for, once the path is resolved.
struct Opening
{
    const Resolved &r;
    QByteArray h;               // host path, encoded; empty where the name goes relative to r.folder
    Disposition disposition;
    quint32 flags;              // the Flag... bits
    quint32 newAttributes;      // the attributes a new or emptied file gets
    // A name its folder's current listing lacks is made relative to that folder, which resolving
    // has just seen under the path: the path is neither encoded nor walked again.
    bool inFolder;
};

// Gives the handle up with an error code.
Handle dropWith(FileObject *f, quint32 code)
{
    delete f;
    setLastError(code);
    return InvalidHandle;
}

// Gives the handle up with the error of a host call.
Handle dropWithErrno(FileObject *f, int e, const QString &host)
{
    delete f;
    failErrno(e, host);
    return InvalidHandle;
}

// A symbolic link opened as itself: no data access.
Handle openLinkItself(FileObject *f, const Opening &o, const HostStat &st)
{
    if (wantsRead(f->access) || wantsWrite(f->access) || o.disposition == CreateAlways
        || o.disposition == TruncateExisting)
        return dropWith(f, ErrorAccessDenied);
    const int fd = ::open(o.h.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return dropWithErrno(f, errno, o.r.host);
    f->kind = FileObject::Link;
    f->fd = fd;
    f->canRead = f->canWrite = false;
    registerOpen(f, st);
    setLastError(o.disposition == OpenAlways ? ErrorAlreadyExists : ErrorSuccess);
    return f;
}

// A folder, opened with FlagBackupSemantics and without write access.
Handle openFolder(FileObject *f, const Opening &o, const HostStat &st)
{
    if (!(o.flags & FlagBackupSemantics) || wantsWrite(f->access) || o.disposition == CreateAlways
        || o.disposition == TruncateExisting)
        return dropWith(f, ErrorAccessDenied);
    int fd = ::open(o.h.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        fd = ::open(o.h.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        f->pathOnly = true;
    }
    if (fd < 0)
        return dropWithErrno(f, errno, o.r.host);
    f->kind = FileObject::Folder;
    f->fd = fd;
    f->canRead = f->canWrite = false;
    f->deleteOnClose = o.flags & FlagDeleteOnClose;
    registerOpen(f, st);
    setLastError(o.disposition == OpenAlways ? ErrorAlreadyExists : ErrorSuccess);
    return f;
}

// An existing file emptied by CreateAlways or TruncateExisting: it gets the new attributes and
// the archive bit.
void takeNewAttributes(FileObject *f, const Opening &o)
{
    f->written = true;
    HostStat now;
    descriptorStat(f->fd, &now);
    DosRecord rec;
    const bool hadRecord = loadRecord(o.r.host, now, &rec);
    f->recordless = !hadRecord && recordSaysNothing(o.newAttributes);
    if (hadRecord || !recordSaysNothing(o.newAttributes)) {
        rec = DosRecord();
        rec.attributes = (o.newAttributes & ~(FileAttributeReadOnly | FileAttributeNormal)) | FileAttributeArchive;
        if (rec.attributes == FileAttributeArchive)
            dropRecord(o.r.host, now);
        else
            storeRecord(o.r.host, now, rec);
    }
    if (o.newAttributes & FileAttributeReadOnly)
        ::fchmod(f->fd, now.mode & 07555);
}

// The open flags of the host for an existing file.
int hostOpenFlags(const FileObject *f, const Opening &o, bool overwrite)
{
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
    if (o.flags & FlagWriteThrough)
        oflags |= O_DSYNC;
    return oflags;
}

// An existing plain file: the read-only, hidden and system rules and the share modes checked,
// then opened (emptied by CreateAlways and TruncateExisting).
Handle openExistingFile(FileObject *f, const Opening &o, const HostStat &st)
{
    if (!S_ISREG(st.mode))
        return dropWith(f, ErrorCantAccessFile);
    const bool overwrite = o.disposition == CreateAlways || o.disposition == TruncateExisting;
    if ((wantsWrite(f->access) || overwrite || (o.flags & FlagDeleteOnClose)) && !(st.mode & S_IWUSR))
        return dropWith(f, ErrorAccessDenied);
    if (overwrite) {
        DosRecord rec;
        if (loadRecord(o.r.host, st, &rec)) {
            const quint32 hs = rec.attributes & (FileAttributeHidden | FileAttributeSystem);
            if ((hs & o.newAttributes) != hs)
                return dropWith(f, ErrorAccessDenied);
        }
    }
    if (!shareAllows(st, QString(), f->access | ((o.flags & FlagDeleteOnClose) ? quint32(AccessDelete) : 0u), f->share))
        return dropWith(f, ErrorSharingViolation);
    const int oflags = hostOpenFlags(f, o, overwrite);
    int fd = noIntr([&] { return ::open(o.h.constData(), oflags); });
    if (fd < 0 && errno == EACCES && !f->canRead && !f->canWrite) {
        fd = ::open(o.h.constData(), O_PATH | O_CLOEXEC);
        f->pathOnly = true;
    }
    if (fd < 0)
        return dropWithErrno(f, errno, o.r.host);
    f->fd = fd;
    f->deleteOnClose = o.flags & FlagDeleteOnClose;
    if (overwrite)
        takeNewAttributes(f, o);
    // Read-ahead hints; they change nothing for a handle that does not read, nor for a file
    // that the kernel's first read-ahead takes whole anyway.
    constexpr qint64 ReadAheadWindow = 128 * 1024;
    if (f->canRead && (o.flags & FlagSequentialScan)) {
        if (st.size > ReadAheadWindow)
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    } else if (f->canRead && (o.flags & FlagRandomAccess)) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    }
    registerOpen(f, st);
    setLastError(o.disposition == CreateAlways || o.disposition == OpenAlways ? ErrorAlreadyExists : ErrorSuccess);
    return f;
}

// A file that does not exist yet, made by a creating disposition.
Handle createNewFile(FileObject *f, const Opening &o)
{
    if (o.disposition == OpenExisting || o.disposition == TruncateExisting)
        return dropWithErrno(f, ENOENT, o.r.host);
    if (o.r.isRoot)
        return dropWith(f, ErrorAccessDenied);
    int oflags = O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | (f->canRead ? O_RDWR : O_WRONLY);
    if (f->append)
        oflags |= O_APPEND;
    // (the new file is the process's own: the system lets its reads leave the access time)
    if (f->canRead && (o.flags & FlagKeepAccessTime))
        oflags |= O_NOATIME;
    if (o.flags & FlagWriteThrough)
        oflags |= O_DSYNC;
    const mode_t createMode = (o.flags & FlagOwnerOnly) ? 0600 : 0666;
    int fd = -1;
    // A file without a name until linkUnnamed (one without a record to store by its name): no
    // entry made in the folder now and none renamed later. Where the system cannot make one (the
    // file system, an older kernel, a missing folder), the file is made under its name.
    if ((o.flags & FlagUnnamedUntilLinked) && !(o.flags & FlagDeleteOnClose) && recordSaysNothing(o.newAttributes)) {
        const int tflags = (oflags & ~(O_CREAT | O_EXCL)) | O_TMPFILE;
        fd = noIntr([&] {
            return o.inFolder ? ::openat(*o.r.folder, ".", tflags, createMode)
                              : ::open(enc(hostParent(o.r.host)).constData(), tflags, createMode);
        });
        f->unnamed = fd >= 0;
    }
    if (fd < 0) {
        const QByteArray name = o.inFolder ? enc(hostName(o.r.host)) : QByteArray();
        fd = noIntr([&] {
            return o.inFolder ? ::openat(*o.r.folder, name.constData(), oflags, createMode)
                              : ::open(o.h.constData(), oflags, createMode);
        });
    }
    if (fd < 0) {
        const int e = errno;
        dropWithErrno(f, e == EEXIST ? EEXIST : e, o.r.host);
        if (e == EEXIST)
            setLastError(ErrorFileExists);
        return InvalidHandle;
    }
    if (!f->unnamed)
        noteCreated(o.r.host);
    f->fd = fd;
    f->written = true;
    f->keepsAccessTime = (oflags & O_NOATIME) != 0;
    f->deleteOnClose = o.flags & FlagDeleteOnClose;
    HostStat st;
    f->createdKnown = descriptorStat(fd, &st);
    if (f->createdKnown && !f->unnamed)
        rememberCreated(o.r.host, st);
    f->recordless = recordSaysNothing(o.newAttributes);
    if (!f->recordless) {
        DosRecord rec;
        rec.attributes = (o.newAttributes & ~(FileAttributeReadOnly | FileAttributeNormal)) | FileAttributeArchive;
        storeRecord(o.r.host, st, rec);
    }
    if (o.newAttributes & FileAttributeReadOnly) {
        ::fchmod(fd, st.mode & 07555);
        st.mode &= 07555 | S_IFMT;
    }
    f->created = st;
    if (f->canRead && (o.flags & FlagSequentialScan))
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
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
    if (!r.stream.isEmpty()) {
        Handle h = openStream(f, r, disposition, flags);
        if (!h)
            delete f;
        return h;
    }
    f->host = r.host;
    const bool inFolder = r.known == -1 && r.folder;
    const Opening o{r, inFolder ? QByteArray() : enc(r.host), disposition, flags, flagsAndAttributes & 0x31A7, inFolder};
    const bool follow = !(flags & FlagOpenReparsePoint);
    HostStat st;
    bool exists = resolvedStat(r, follow, &st);
    if (!exists && errno != ENOENT)
        return dropWithErrno(f, errno, r.host);
    if (!exists && !follow) {
        // a dangling link opened as itself
        exists = resolvedStat(r, false, &st);
    }
    if (!exists)
        return createNewFile(f, o);
    if (disposition == CreateNew)
        return dropWith(f, ErrorFileExists);
    if (S_ISLNK(st.mode))
        return openLinkItself(f, o, st);
    if (S_ISDIR(st.mode))
        return openFolder(f, o, st);
    return openExistingFile(f, o, st);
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
        if (f->kind == FileObject::File && f->written && !f->deleteOnClose && !f->recordless && !f->unnamed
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

} // namespace win
