// Setting the times of files and folders (FileUtils.h).
#include "foundation/FileUtils.h"

#include "foundation/FileUtilsInternal.h"
#include "platform/WinAttributes.h"

using namespace fileutils_detail;

// ---- Setting times -------------------------------------------------------------------------------

int SetFileWriteTime(const QString &windowsPath, const FILETIME &ft, bool clampFuture)
{
    const QString path = LongPath(windowsPath);
    quint64 t = ft64(ft);
    if (clampFuture)
        t = clampTime(t);
    // The write time is UTC here and goes through links; SetFileWriteTimeLocal is the entry for
    // local times.
    return setWriteTimeOnly(path, t, true, win::GenericWrite);
}

void FileTimestampsToSet(const TFileTimestamps &ts, bool clampFuture, quint64 *creation, quint64 *access,
                         quint64 *write)
{
    quint64 c, a, w;
    if (!ts.Valid) {
        // Times that were not read are replaced by the current time, one value for all three, so
        // the outputs are set on every path.
        c = a = w = win::currentFileTime();
    } else {
        c = ft64(ts.CreationTime);
        a = ft64(ts.LastAccessTime);
        w = ft64(ts.LastWriteTime);
        // A time less than half a day after the current UTC time is less than a day after the
        // local time in every zone: it stays, and the local time need not be worked out.
        const quint64 soon = clampFuture ? win::currentFileTime() + quint64(11) * 3600 * 10000000 : 0;
        // In the zone furthest behind, UTC-12, local time plus a day is UTC plus 12 hours, so a
        // time up to 11 hours ahead is within the limit. FILETIME counts 100 ns units, 10000000 to
        // the second.
        if (clampFuture && (c > soon || a > soon || w > soon)) {
            const TDateTime limit = Now() + 1.0; // one reading of the clock for the three
            c = clampTime(c, limit);
            a = clampTime(a, limit);
            w = clampTime(w, limit);
        }
    }
    *creation = c;
    *access = a;
    *write = w;
}

int SetFileTimestamps(const QString &windowsPath, const TFileTimestamps &ts, bool clampFuture, bool followLink,
                      bool allTimes)
{
    const QString path = LongPath(windowsPath);
    quint64 c, a, w;
    FileTimestampsToSet(ts, clampFuture, &c, &a, &w);
    // With followLink the target path is worked out first and then opened; otherwise the link
    // itself gets the times.
    const QString p = followTarget(path, followLink);
    win::Handle h = openForTimes(p, followLink);
    if (h == win::InvalidHandle)
        return lastErr();
    // Null pointers leave the creation and access times as they are.
    const bool ok = allTimes ? win::setFileTime(h, &c, &a, &w) : win::setFileTime(h, nullptr, nullptr, &w);
    // Read before closeHandle, which can change the last error.
    const int r = ok ? 0 : lastErr();
    win::closeHandle(h);
    return r;
}

int SetFileWriteTimeLocal(const QString &windowsPath, const FILETIME &localFt, bool followLink)
{
    const QString path = LongPath(windowsPath);
    // The local time is turned into UTC exactly once, here, so callers must not convert it before.
    // No limit for future times is applied.
    return setWriteTimeOnly(followTarget(path, followLink), ft64(LocalFileTimeToFileTime(localFt)),
                            followLink);
}

int SetFileDosTime(const QString &path, int dosTime, bool followLink)
{
    const TDateTime t = SafeFileDateToDateTime(dosTime);
    // Zero stands for a DOS date that could not be converted; the file is then not touched.
    if (t == 0)
        return int(win::ErrorInvalidParameter);
    // The FILETIME built here is still local time, as SetFileWriteTimeLocal expects.
    return SetFileWriteTimeLocal(path, DateTimeToFileTime(t), followLink);
}

int SetDirTimestamps(const QString &folder, const TFileTimestamps &ts, bool clampFuture, bool allTimes)
{
    // A root is skipped and reported as success, so callers can pass any folder of a tree. For the
    // others followLink is false: a linked folder gets the times itself, not its target.
    if (IsDriveRoot(folder))
        return 0;
    return SetFileTimestamps(folder, ts, clampFuture, false, allTimes);
}

int SetDirectoryTime(const QString &path, const FILETIME &localFt, bool followLink)
{
    if (IsDriveRoot(path))
        return 0;
    return SetFileWriteTimeLocal(path, localFt, followLink);
}
