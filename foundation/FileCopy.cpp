// Copying files with their attributes, security and named streams (FileUtils.h).
#include "foundation/FileUtils.h"

#include "foundation/FileUtilsInternal.h"
#include "foundation/ExtFileStream.h"
#include "foundation/FileUtilsConsts.h"
#include "platform/HostFileIo.h"

#include <memory>

using namespace fileutils_detail;

namespace {

// In-kernel copy between two files (no round trip through user memory); false when the kernel
// cannot do it for these files, before anything was copied.
bool copyInKernel(win::Handle src, win::Handle dst, int *result, int *failedSide)
{
    quint32 error = 0;
    bool destinationFailed = false;
    // The outcome decides who goes on: Unsupported returns false and lets copyBlocks run its own
    // loop, while Done and Failed both return true, with the error, if any, in *result.
    switch (win::copyRestInKernel(win::hostDescriptor(src), win::hostDescriptor(dst), &error, &destinationFailed)) {
    case win::KernelCopy::Unsupported:
        return false;
    case win::KernelCopy::Done: {
        // Let the file layer know the content changed, as a write through it would.
        qint64 w = 0;
        win::writeFile(dst, "", 0, &w);
        *result = 0;
        return true;
    }
    case win::KernelCopy::Failed:
        break;
    }
    *failedSide = destinationFailed ? 1 : 0;
    *result = int(error);
    // True although the copy failed: part of the data may have been moved, so the caller must not
    // start the block loop after it.
    return true;
}

// Returns 0 or a Windows error code and sets *failedSide on failure: 0 for the source, 1 for the
// destination. Both handles stay open and belong to the caller.
int copyBlocks(win::Handle src, win::Handle dst, int bufferSize, int *failedSide)
{
    int result = 0;
    if (copyInKernel(src, dst, &result, failedSide))
        return result;
    // A zero, negative or tiny bufferSize is raised to 4096, which also keeps the end test below
    // meaningful.
    const qint64 size = qMax(bufferSize, 4096);
    std::unique_ptr<char[]> buffer(new char[size_t(size)]);
    for (;;) {
        qint64 n = 0;
        if (!win::readFile(src, buffer.get(), size, &n)) {
            *failedSide = 0;
            return lastErr();
        }
        if (n > 0) {
            qint64 w = 0;
            if (!win::writeFile(dst, buffer.get(), n, &w)) {
                *failedSide = 1;
                return lastErr();
            }
            // A write that succeeds but takes fewer bytes than given is reported as a full disk;
            // going on would leave a gap in the copy.
            if (w < n) {
                *failedSide = 1;
                return int(win::ErrorDiskFull);
            }
        }
        // A short read marks the end of the file. When the length is an exact multiple of the
        // buffer, one more read is needed: 8192 bytes with a 4096 buffer take two full reads and a
        // third of 0 bytes.
        if (n < size)
            return 0;
    }
}

} // namespace

// ---- Copying -------------------------------------------------------------------------------------

int CopyFileBlocks(const QString &windowsSource, const QString &windowsDest, int bufferSize)
{
    const QString source = LongPath(windowsSource);
    const QString dest = LongPath(windowsDest);
    // The same name, ignoring case, counts as already copied. Without this the CreateAlways below
    // would be aimed at the very file being read.
    if (source.compare(dest, Qt::CaseInsensitive) == 0)
        return 0;
    win::Handle src = win::createFile(source, win::GenericRead, win::ShareAll, win::OpenExisting,
                                      win::FlagSequentialScan);
    if (src == win::InvalidHandle)
        return lastErr();
    win::Handle dst = win::createFile(dest, win::GenericWrite, win::ShareNone, win::CreateAlways);
    if (dst == win::InvalidHandle) {
        // The error is saved first, since closing the other handle can change the last error.
        const int e = lastErr();
        win::closeHandle(src);
        return e;
    }
    int side = 0;
    // On failure the destination stays in place with whatever was written; the side that failed is
    // not passed on to the caller.
    const int r = copyBlocks(src, dst, bufferSize, &side);
    win::closeHandle(src);
    win::closeHandle(dst);
    return r;
}

void CopyFileWithAttributes(const QString &windowsSource, const QString &windowsDest, int attributes, int bufferSize)
{
    const QString source = LongPath(windowsSource);
    const QString dest = LongPath(windowsDest);
    using namespace FileUtilsConsts;
    // Must come before anything touches dest: further down its attributes are reset and its
    // content replaced.
    if (source.compare(dest, Qt::CaseInsensitive) == 0)
        return;
    // One look at the source gives its existence, write time and attributes.
    TWin32FileAttributeData info;
    // An empty destination name, an unreadable source and a folder as source are all reported as
    // the source not being found.
    if (dest.isEmpty() || GetFileInfo(source, info, true) != 0 || (info.attributes & faDirectory))
        throw ECopyError::CreateResFmt(rsFileNotFound(), {source}, int(win::ErrorFileNotFound));
    const FILETIME ft = U64ToFileTime(info.lastWriteTime);
    // A negative value means "as the source"; any other value replaces the source's attributes.
    quint32 attr = attributes < 0 ? info.attributes : quint32(attributes);

    win::Handle src = win::createFile(source, win::GenericRead, win::ShareAll, win::OpenExisting,
                                      win::FlagSequentialScan);
    if (src == win::InvalidHandle)
        throw ECopyError::CreateResFmt(rsErrorOpening(), {source}, lastErr());
    // An existing destination is first reduced to the archive attribute, because Windows refuses
    // CreateAlways on a read-only file and on a hidden or system file opened without those
    // attributes.
    if (win::getFileAttributes(dest) != faInvalid && !win::setFileAttributes(dest, faArchive)) {
        const int e = lastErr();
        win::closeHandle(src);
        throw ECopyError::CreateResFmt(rsErrorCreating(), {dest}, e);
    }
    win::Handle dst = win::createFile(dest, win::GenericWrite, win::ShareNone, win::CreateAlways);
    if (dst == win::InvalidHandle) {
        const int e = lastErr();
        win::closeHandle(src);
        throw ECopyError::CreateResFmt(rsErrorCreating(), {dest}, e);
    }
    int side = 0;
    const int r = copyBlocks(src, dst, bufferSize, &side);
    win::closeHandle(src);
    win::closeHandle(dst);
    if (r != 0) {
        // The failed side picks the file that the message names.
        if (side == 0)
            throw ECopyError::CreateResFmt(rsErrorReading(), {source}, r);
        throw ECopyError::CreateResFmt(rsErrorWriting(), {dest}, r);
    }
    // Done after both handles are closed: the destination was opened with ShareNone, and writing
    // to it would have changed its time again.
    if (const int e = SetFileWriteTime(dest, ft, true); e != 0)
        throw ECopyError::CreateResFmt(rsErrorSettingTimes(), {dest}, e);
    if (attr == faInvalid)
        attr = faArchive;
    // The attributes come last, since a read-only bit set earlier would stop the write time from
    // being set.
    if (!win::setFileAttributes(dest, attr & faSettable))
        throw ECopyError::CreateResFmt(rsErrorSettingAttr(), {dest}, lastErr());
}

int CopyFileSecurity(const QString &windowsSource, const QString &windowsDest)
{
    const QString source = LongPath(windowsSource);
    const QString dest = LongPath(windowsDest);
    win::FileSecurity sec;
    if (!win::getFileSecurity(source, &sec))
        return lastErr();
    // Only the access list (DACL) is applied; owner and group are not asked for here.
    if (!win::setFileSecurity(dest, sec, win::SecurityDacl))
        return lastErr();
    return 0;
}

int CopyAlternateStreams(const QString &windowsSource, const QString &windowsDest)
{
    const QString source = LongPath(windowsSource);
    const QString dest = LongPath(windowsDest);
    win::FindStreamData sd;
    win::FindHandle h = win::findFirstStream(source, &sd);
    if (h == win::InvalidFindHandle) {
        const int e = int(win::lastError());
        // End of data at the first search means that there are no streams, which is success. A
        // failure that left no error code is returned as ErrorHandleEof, so that it cannot pass
        // for 0.
        return e == int(win::ErrorHandleEof) ? 0 : (e ? e : int(win::ErrorHandleEof));
    }
    int r = 0;
    do {
        // ":name:$DATA" -> "name"; "::$DATA" (the file's own data) -> "".
        QString name = sd.name;
        // For ":notes:$DATA" the match is at 6, which leaves ":notes" and then "notes". For
        // "::$DATA" it is at 1, which leaves ":" and then nothing, so the main data is skipped.
        const int typeAt = name.lastIndexOf(QLatin1String(":$"));
        if (typeAt >= 0)
            name.truncate(typeAt);
        if (name.startsWith(QLatin1Char(':')))
            name.remove(0, 1);
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        if (!name.isEmpty()) {
            r = CopyFileBlocks(source + QLatin1Char(':') + name, dest + QLatin1Char(':') + name, 262144);
            if (r != 0)
                break;
        }
    } while (win::findNextStream(h, &sd));
    // Reached with 0 when the search itself stopped. Its last error must be read before findClose
    // and tells a normal end from a failure; a copy error in r is kept as it is.
    if (r == 0) {
        const int e = int(win::lastError());
        r = (e == int(win::ErrorHandleEof) || e == int(win::ErrorNoMoreFiles)) ? 0 : e;
    }
    win::findClose(h);
    return r;
}
