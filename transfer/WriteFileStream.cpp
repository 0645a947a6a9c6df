/*
 * Reads and writes files through platform handles behind the QIODevice interface. QIODevice's
 * read() and write() arrive in readData and writeData, where a failed platform call leaves its
 * Windows code through SetWinError. Cache hints and write-back go to the host descriptor instead
 * and do nothing without one. Detach may come from another thread, so its flag is atomic and is
 * checked before the handle or descriptor is used for data. TWriteFileStream creates the
 * destination and, when opened with ReadBack, is written first and then turned by StartReadBack to
 * reading through the same handle.
 */
#include "transfer/WriteFileStream.h"

#include "platform/HostFileIo.h"
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "transfer/FileErrors.h"
#include "transfer/SystemText.h"

#include <cerrno>

THandleStream::THandleStream(win::Handle handle, QIODevice::OpenMode mode)
    : FHandle(handle)
{
    // An invalid handle leaves the device closed, which lets TWriteFileStream check Handle() and
    // throw afterwards.
    if (FHandle != win::InvalidHandle)
        open(mode | QIODevice::Unbuffered);
}

THandleStream::~THandleStream()
{
    close();
}

THandleStream *THandleStream::OpenRead(const QString &fileName, quint32 *error, quint32 share, quint32 flags)
{
    const win::Handle h = win::createFile(fileName, win::GenericRead, share, win::OpenExisting, flags);
    if (h == win::InvalidHandle) {
        if (error)
            *error = win::lastError();
        return nullptr;
    }
    if (error)
        *error = 0;
    return new THandleStream(h, QIODevice::ReadOnly);
}

int THandleStream::HostDescriptor() const
{
    // FDetached is not looked at here: Detach itself needs the descriptor after it has set the
    // flag, so other callers test the flag themselves.
    return FHandle == win::InvalidHandle ? -1 : win::hostDescriptor(FHandle);
}

void THandleStream::SetWinError(quint32 code)
{
    FLastError = code;
    setErrorString(SysErrorText(code));
}

qint64 THandleStream::size() const
{
    qint64 s = 0;
    // A failed query also gives 0 and records no code, so 0 alone does not prove that the file is
    // empty.
    if (FHandle == win::InvalidHandle || !win::getFileSize(FHandle, &s))
        return 0;
    return s;
}

qint64 THandleStream::SizeAtOpen() const
{
    qint64 s = 0;
    if (FHandle == win::InvalidHandle || !win::getFileSizeAtOpen(FHandle, &s))
        return 0;
    return s;
}

bool THandleStream::seek(qint64 pos)
{
    if (FHandle == win::InvalidHandle)
        return false;
    // The handle's pointer moves first; if that fails, pos() still matches where the next readFile
    // or writeFile takes place.
    if (!win::setFilePointer(FHandle, pos, win::FileBegin)) {
        SetWinError(win::lastError());
        return false;
    }
    return QIODevice::seek(pos);
}

void THandleStream::close()
{
    if (FHandle != win::InvalidHandle) {
        win::closeHandle(FHandle);
        // Resetting the handle makes a second close() harmless, as when the destructor follows an
        // explicit call.
        FHandle = win::InvalidHandle;
    }
    if (isOpen())
        QIODevice::close();
}

bool THandleStream::FlushBuffers()
{
    // No code is recorded on this path, so LastWinError() keeps whatever it held before.
    if (FHandle == win::InvalidHandle || FDetached)
        return false;
    if (!win::flushFileBuffers(FHandle)) {
        SetWinError(win::lastError());
        return false;
    }
    return true;
}

bool THandleStream::FlushData()
{
    if (FHandle == win::InvalidHandle || FDetached)
        return false;
    const int fd = HostDescriptor();
    if (fd < 0)
        return FlushBuffers();
    const int r = win::flushFileData(fd);
    if (r != 0 && r != EINVAL && r != EBADF) { // as FlushBuffers: nothing there to flush
        SetWinError(win::errorFromErrno(r));
        return false;
    }
    return true;
}

void THandleStream::DropCache(qint64 offset, qint64 length)
{
    const int fd = FDetached ? -1 : HostDescriptor();
    if (fd < 0)
        return;
    win::dropFileCache(fd, offset, length);
}

void THandleStream::DropWrittenCache()
{
    const int fd = FDetached ? -1 : HostDescriptor();
    if (fd >= 0)
        win::dropWrittenCache(fd, 0, 0);
}

void THandleStream::StartWriteBack(qint64 offset, qint64 length)
{
    const int fd = FDetached ? -1 : HostDescriptor();
    // Length 0 is passed on because it means up to the end of the file; AskAhead, in contrast,
    // ignores it.
    if (fd >= 0 && length >= 0)
        win::startWriteBack(fd, offset, length);
}

qint64 THandleStream::WaitWriteBack()
{
    const int fd = FDetached ? -1 : HostDescriptor();
    if (fd < 0)
        return -1;
    const int r = win::waitWriteBack(fd);
    if (r == 0)
        return 0;
    if (r == EINVAL || r == EBADF || r == ESPIPE) // as FlushData: nothing there to wait for
        return -1;
    SetWinError(win::errorFromErrno(r));
    // The unsigned code is widened to 64 bits, so it stays positive and cannot be mistaken for the
    // -1 of "nothing waited for"; a full disk comes back as 112.
    return LastWinError();
}

bool THandleStream::CommitFileSystem()
{
    const int fd = FDetached ? -1 : HostDescriptor();
    return fd >= 0 && win::commitFileSystem(fd);
}

void THandleStream::SetReadAhead(qint64 distance)
{
    FReadAhead = qMax<qint64>(0, distance);
    // Forgetting the old mark lets the next read after the first ask for a fresh window.
    FAskedUpTo = 0;
}

void THandleStream::AskAhead(qint64 offset, qint64 length)
{
    const int fd = FDetached ? -1 : HostDescriptor();
    if (fd >= 0 && length > 0)
        win::adviseWillNeed(fd, offset, length);
}

bool THandleStream::KeepAccessTime()
{
    return !FDetached && FHandle != win::InvalidHandle && win::keepAccessTime(FHandle);
}

void THandleStream::StartReadBack()
{
    FReadingBack = true;
    // readData handles read-ahead before it looks at FReadingBack, so the distance must be 0 to
    // keep those requests out of the read back.
    FReadAhead = 0;
    FAskedUpTo = 0;
    // (the stream's position only: reads go to where it points, the descriptor's stays)
    QIODevice::seek(0);
}

void THandleStream::Detach()
{
    // The flag is set before the descriptor is touched, so calls that start later fail early, and
    // exchange lets only the first caller go on. FHandle stays set, and close() still has to close
    // it.
    if (FDetached.exchange(true))
        return;
    const int fd = HostDescriptor();
    if (fd < 0)
        return;
    win::detachDescriptor(fd);
}

qint64 THandleStream::readData(char *data, qint64 maxlen)
{
    if (FDetached) {
        SetWinError(win::ErrorInvalidHandle);
        return -1;
    }
    if (FReadAhead > 0) {
        // The first read starts the system's read-ahead by itself (and a short file ends there).
        const qint64 at = pos();
        const qint64 upTo = at + maxlen + FReadAhead;
        // Asks again only when less than half the distance is left beyond this read. With 1 MB
        // reads and a distance of 8 MB, the read at 1 MB asks for 1 to 10 MB, the reads at 2 to 5
        // MB ask for nothing, and the read at 6 MB (6 + 1 + 4 > 10) asks for 10 to 15 MB.
        if (at > 0 && at + maxlen + FReadAhead / 2 > FAskedUpTo) {
            const int fd = HostDescriptor();
            const qint64 from = qMax(FAskedUpTo, at);
            if (fd >= 0)
                win::adviseWillNeed(fd, from, upTo - from);
            FAskedUpTo = upTo;
        }
    }
    if (FReadingBack) {
        const int fd = HostDescriptor();
        const qint64 n = fd < 0 ? -1 : win::readOnceAt(fd, pos(), data, maxlen);
        if (n < 0)
            SetWinError(fd < 0 ? quint32(win::ErrorInvalidHandle) : win::errorFromErrno(errno));
        return n;
    }
    qint64 done = 0;
    if (!win::readFile(FHandle, data, maxlen, &done)) {
        SetWinError(win::lastError());
        return -1;
    }
    return done;
}

qint64 THandleStream::writeData(const char *data, qint64 len)
{
    if (FDetached) {
        SetWinError(win::ErrorInvalidHandle);
        return -1;
    }
    qint64 done = 0;
    if (!win::writeFile(FHandle, data, len, &done)) {
        SetWinError(win::lastError());
        // A partial write returns its count with the code already recorded, so a caller that sees
        // fewer bytes than it asked for can look at LastWinError().
        return done > 0 ? done : -1;
    }
    return done;
}

// With ReadBack the handle also gets read access, and the sequential scan flag is masked out of
// WriteMode while the one that keeps the access time is added.
TWriteFileStream::TWriteFileStream(const QString &AFileName, bool Overwrite, quint32 WriteMode, quint32 ShareMode,
                                   bool ReadBack)
    : THandleStream(win::createFile(AFileName, ReadBack ? win::GenericRead | win::GenericWrite : win::GenericWrite,
                                    ShareMode, Overwrite ? win::CreateAlways : win::CreateNew,
                                    (ReadBack ? (WriteMode & ~quint32(win::FlagSequentialScan)) | win::FlagKeepAccessTime
                                              : WriteMode)
                                        | win::FileAttributeNormal),
                    ReadBack ? QIODevice::ReadWrite : QIODevice::WriteOnly)
{
    // The base constructor skips open() for an invalid handle, so lastError() still belongs to
    // createFile.
    if (Handle() == win::InvalidHandle)
        throw EWriteFileStreamError(win::lastError());
    FCanReadBack = ReadBack;
}
