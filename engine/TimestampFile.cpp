/*
 * Stores the time of a run in a small file inside a destination folder and reads it back, as the
 * raw 8 bytes of a double. A reader gets 0 when there is no file. The check for an empty
 * destination ignores this file, so a folder holding only the stamp still counts as empty.
 */
#include "TimestampFile.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"

#include <cstring>

bool WriteTimestampFile(const QString &Dir, TDateTime Stamp, int *Error)
{
    const QString name = AddPathDelimiter(Dir) + TimeStampFileName;
    // A failure here leaves Error untouched, so a caller that wants to tell the two cases apart
    // sets it beforehand.
    if (FileExists(name, false) && RemoveFile(name, true) != 0)
        return false;
    win::Handle h = win::createFile(LongPath(name), win::GenericWrite, win::ShareNone, win::CreateAlways);
    if (h == win::InvalidHandle) {
        if (Error)
            *Error = int(win::lastError());
        return false;
    }
    char bytes[8];
    static_assert(sizeof(double) == 8);
    const double v = Stamp;
    std::memcpy(bytes, &v, 8); // little-endian on every host the program runs on
    qint64 written = 0;
    const bool ok = win::writeFile(h, bytes, 8, &written) && written == 8;
    // The code is fetched before closeHandle, which could replace it.
    const int e = ok ? 0 : int(win::lastError());
    win::closeHandle(h);
    if (!ok) {
        // A write of fewer than 8 bytes may leave no error code; it is then reported as a full
        // disk.
        if (Error)
            *Error = e ? e : int(win::ErrorDiskFull);
        return false;
    }
    SetFileWriteTimeLocal(name, DateTimeToFileTime(Stamp), false);
    return true;
}

TDateTime ReadTimestampFile(const QString &Dir)
{
    const QString name = AddPathDelimiter(Dir) + TimeStampFileName;
    win::Handle h = win::createFile(LongPath(name), win::GenericRead, win::ShareRead, win::OpenExisting);
    if (h == win::InvalidHandle)
        return 0;
    // Zeroed first, so an empty file gives 0 like a missing one.
    char bytes[8] = {};
    qint64 read = 0;
    win::readFile(h, bytes, 8, &read);
    win::closeHandle(h);
    double v = 0;
    std::memcpy(&v, bytes, 8);
    return v;
}

bool IsDestinationEmpty(const QString &Dir)
{
    win::FindData fd;
    win::FindHandle h = win::findFirstFile(LongPath(AddPathDelimiter(Dir) + QLatin1Char('*')), &fd);
    if (h == win::InvalidFindHandle) {
        // (a folder that cannot be read is not taken for an empty one)
        const quint32 e = win::lastError();
        return e == win::ErrorFileNotFound || e == win::ErrorPathNotFound;
    }
    bool empty = true;
    do {
        if (fd.name != QLatin1String(".") && fd.name != QLatin1String("..") && fd.name != TimeStampFileName) {
            empty = false;
            break;
        }
    } while (win::findNextFile(h, &fd));
    win::findClose(h);
    return empty;
}

