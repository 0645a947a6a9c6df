/*
 * Saves, appends to and reads whole files, and reports failures as Windows error codes. A save
 * follows a link, fills a temporary file beside the target, gives it the old file's mode and
 * attribute record, and renames it into place as the last step that can fail. saveFile maps a
 * Windows path and checks write permission first; saveHostFile makes no such check and takes the
 * host path as given.
 */
#include "WinSaveFile.h"

#include "WinInternal.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace win {

namespace {

// e is passed by value, so a close or unlink made after the failing call cannot change the code
// reported.
quint32 failed(int e, const QString &hostPath, QString *errorText)
{
    const quint32 code = errorForPath(e, hostPath);
    if (errorText)
        *errorText = systemMessage(code);
    return code;
}

// write() may take fewer bytes than asked: if 4096 of 10000 are accepted, the loop goes on with
// 5904 at p + 4096. On false, errno holds the reason; empty data succeeds without a write.
bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            // A signal came before any byte was written, so the same range is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write of zero bytes sets no errno. Without a value here the loop could run forever or
        // the caller would report an old error.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

quint32 saveHostFile(const QString &hostPath, const QByteArray &data, QFileDevice::Permissions newFilePermissions,
                     QString *errorText)
{
    using namespace detail;
    // A link is saved through: the file it names gets the new content.
    QString target = hostPath;
    // rename() replaces a link instead of following it, so without this step the link itself would
    // become a plain file.
    const QFileInfo info(hostPath);
    if (info.isSymLink() && !info.symLinkTarget().isEmpty())
        target = info.symLinkTarget();
    HostStat old;
    const bool existed = hostStat(target, true, &old);
    // Folders, devices and pipes are refused before a temporary file exists.
    if (existed && !S_ISREG(old.mode))
        return failed(EISDIR, target, errorText);

    // mkostemp needs the six X at the end and overwrites them in this buffer, so pattern
    // afterwards holds the real name for unlink and rename. The same folder keeps the rename
    // within one file system.
    QByteArray pattern = enc(target + QStringLiteral(".orvsave-XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return failed(errno, target, errorText);
    const QString temp = dec(pattern.constData());
    // For failures while fd is still open; it closes the descriptor, so it must not be used once
    // close() was called.
    auto discard = [&](int e) {
        ::close(fd);
        ::unlink(pattern.constData());
        return failed(e, target, errorText);
    };

    // The mask drops the file type and keeps the permission and set-id bits: 0100644 gives 0644.
    mode_t newMode = existed ? mode_t(old.mode & 07777) : 0;
    if (!existed) {
        const auto p = newFilePermissions;
        if (p & QFileDevice::ReadOwner) newMode |= S_IRUSR;
        if (p & QFileDevice::WriteOwner) newMode |= S_IWUSR;
        if (p & QFileDevice::ExeOwner) newMode |= S_IXUSR;
        if (p & QFileDevice::ReadGroup) newMode |= S_IRGRP;
        if (p & QFileDevice::WriteGroup) newMode |= S_IWGRP;
        if (p & QFileDevice::ExeGroup) newMode |= S_IXGRP;
        if (p & QFileDevice::ReadOther) newMode |= S_IROTH;
        if (p & QFileDevice::WriteOther) newMode |= S_IWOTH;
        if (p & QFileDevice::ExeOther) newMode |= S_IXOTH;
    }
    if (!writeAll(fd, data))
        return discard(errno);
    // The data must be on the disk before it replaces the old file: a file system that
    // allocates late reports a full disk only here.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        return discard(errno);
    // mkostemp creates the file for its owner only. fchmod is not subject to the umask, so the
    // file gets exactly newMode.
    if (::fchmod(fd, newMode) != 0)
        return discard(errno);
    if (existed && ::geteuid() == 0)
        (void)::fchown(fd, old.uid, old.gid);

    if (existed) {
        // The attribute record and the creation time belong to the file, not to its inode.
        // A file without a record has only defaults, which the new file gets as well.
        DosRecord oldRecord;
        // The record is stored before the rename, so the new content does not appear under the
        // target's name without it.
        if (loadRecord(target, old, &oldRecord)) {
            HostStat now;
            if (!descriptorStat(fd, &now))
                return discard(errno);
            DosRecord record;
            record.attributes = oldRecord.attributes | DosRecord::FileAttributeArchiveBit;
            record.writeBits = oldRecord.writeBits;
            // A stored creation time counts only for the inode it was recorded for. If the old
            // file is inode 100 and the temporary one 200, a record for 100 is accepted and stored
            // again for 200, the number the file keeps through the rename.
            const bool storedTime = oldRecord.creationTime && oldRecord.creationIno == old.ino;
            if (storedTime || old.hasBirthTime) {
                record.creationTime = creationTimeOf(old, &oldRecord);
                record.creationIno = now.ino;
            }
            if (!storeRecord(temp, now, record))
                return discard(errno);
        }
    }
    // Some file systems report a write error only at close. The descriptor is gone by then, so the
    // cleanup is done here without discard, with errno saved before unlink.
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(pattern.constData());
        return failed(e, target, errorText);
    }
    if (::rename(pattern.constData(), enc(target).constData()) != 0) {
        const int e = errno;
        ::unlink(pattern.constData());
        return failed(e, target, errorText);
    }
    if (!existed)
        noteCreated(target);
    setLastError(ErrorSuccess);
    return 0;
}

quint32 saveFile(const QString &windowsPath, const QByteArray &data, QFileDevice::Permissions newFilePermissions,
                 QString *errorText)
{
    using namespace detail;
    Resolved r;
    if (!resolve(windowsPath, &r) || r.isRoot) {
        const quint32 code = r.isRoot ? quint32(ErrorAccessDenied) : lastError();
        if (errorText)
            *errorText = systemMessage(code);
        return code;
    }
    HostStat st;
    // A rename needs write permission for the folder only, so a protected file would be replaced
    // without this check. A missing file skips it.
    if (resolvedStat(r, true, &st)) {
        const quint32 attributes = attributesOf(r.host, st, &st, 0, nullptr);
        if ((attributes & FileAttributeReadOnly) || ::access(enc(r.host).constData(), W_OK) != 0) {
            setLastError(ErrorAccessDenied);
            if (errorText)
                *errorText = systemMessage(ErrorAccessDenied);
            return ErrorAccessDenied;
        }
    }
    return saveHostFile(r.host, data, newFilePermissions, errorText);
}

// O_APPEND puts each write at the current end, also when another process writes too. There is no
// temporary file: a failure part way leaves the bytes already written.
quint32 appendToHostFile(const QString &hostPath, const QByteArray &data)
{
    using namespace detail;
    const QByteArray name = enc(hostPath);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed(errno, hostPath, nullptr);
    const bool ok = writeAll(fd, data);
    const int e = errno;
    ::close(fd);
    return ok ? 0 : failed(e, hostPath, nullptr);
}

quint32 readPackageFile(const QString &hostPath, QByteArray *data, qint64 maxSize)
{
    data->clear();
    QFile f(hostPath);
    if (!f.open(QIODevice::ReadOnly)) {
        const quint32 code = f.exists() ? quint32(ErrorAccessDenied) : quint32(ErrorFileNotFound);
        setLastError(code);
        return code;
    }
    // Checked before reading, so a larger file is not loaded; exactly maxSize bytes are accepted.
    if (f.size() > maxSize) {
        setLastError(ErrorNotEnoughMemory);
        return ErrorNotEnoughMemory;
    }
    *data = f.readAll();
    // A failed read may have delivered part of the content, which is dropped.
    if (f.error() != QFileDevice::NoError) {
        data->clear();
        setLastError(ErrorIoDevice);
        return ErrorIoDevice;
    }
    setLastError(ErrorSuccess);
    return 0;
}

} // namespace win
