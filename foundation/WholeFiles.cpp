/*
 * Reads, replaces or extends a file through one handle that is opened and closed within the same
 * call, and takes the error code right after the failing call, before closing the handle can
 * replace it.
 */
#include "foundation/WholeFiles.h"

#include "platform/WinError.h"
#include "platform/WinFile.h"

namespace {

// A failure that left no error behind still gives a nonzero code, because callers read 0 as
// success.
int lastErr()
{
    const int e = int(win::lastError());
    return e != 0 ? e : int(win::ErrorInvalidFunction);
}

} // namespace

int AppendToFile(const QString &path, const QByteArray &data)
{
    win::Handle h = win::createFile(path, win::GenericWrite, win::ShareRead, win::OpenAlways);
    if (h == win::InvalidHandle)
        return lastErr();
    qint64 start = 0, written = 0;
    int r = 0;
    // Moving to the end also stores the old length in start, the mark to which a failed write is
    // cut back.
    if (!win::setFilePointer(h, 0, win::FileEnd, &start))
        r = lastErr();
    else if (!data.isEmpty() && !win::writeFile(h, data.constData(), data.size(), &written)) {
        r = lastErr();
        // a part written before the disk ran full is taken back
        if (win::setFilePointer(h, start, win::FileBegin))
            win::setEndOfFile(h);
    }
    win::closeHandle(h);
    return r;
}

int WriteWholeFile(const QString &path, const QByteArray &data)
{
    win::Handle h = win::createFile(path, win::GenericWrite, win::ShareRead, win::CreateAlways);
    if (h == win::InvalidHandle)
        return lastErr();
    qint64 written = 0;
    int r = 0;
    if (!data.isEmpty() && !win::writeFile(h, data.constData(), data.size(), &written))
        r = lastErr();
    win::closeHandle(h);
    return r;
}

int ReadWholeFile(const QString &path, QByteArray &data)
{
    data.clear();
    win::Handle h = win::createFile(path, win::GenericRead, win::ShareRead | win::ShareWrite, win::OpenExisting);
    if (h == win::InvalidHandle)
        return lastErr();
    int r = 0;
    char buffer[65536];
    for (;;) {
        qint64 n = 0;
        if (!win::readFile(h, buffer, qint64(sizeof buffer), &n)) {
            r = lastErr();
            data.clear();
            break;
        }
        // A successful read of zero bytes marks the end of the file.
        if (n <= 0)
            break;
        data.append(buffer, n);
    }
    win::closeHandle(h);
    return r;
}
