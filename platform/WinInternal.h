// Private helpers shared by the modules of the Windows file layer. Not for use outside platform/.
#pragma once

#include "WinDrives.h"
#include "WinAttributes.h"
#include "WinError.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace win::detail {

// A lock for the short look-ups and updates of the file layer's shared tables (kept listings,
// open handles): the threads of a run take it several times per file and hold it for well under
// a microsecond. A waiter spins a little, since the holder usually lets go at once; when it does
// not (the holder was preempted, with more busy threads than cores) the waiter sleeps in the
// kernel until the holder lets go, instead of taking turns with it for the core.
// State: 0 free, 1 held, 2 held with waiters (the holder wakes one as it lets go). Taking and
// letting go of a free lock makes no system call.
class ShortLock
{
public:
    void lock()
    {
        int state = 0;
        if (m_state.compare_exchange_strong(state, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        for (int spins = 0; spins < 64; ++spins) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            state = m_state.load(std::memory_order_relaxed);
            if (state == 0
                && m_state.compare_exchange_weak(state, 1, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
        // Marked as waited for: whoever lets go next wakes a sleeper. Taken this way, the lock
        // stays marked, which may cost its next release one needless wake.
        while (m_state.exchange(2, std::memory_order_acquire) != 0)
            m_state.wait(2, std::memory_order_relaxed);
    }
    void unlock()
    {
        if (m_state.exchange(0, std::memory_order_release) == 2)
            m_state.notify_one();
    }

private:
    std::atomic<int> m_state{0};
};

enum ResolveFlag {
    AllowStream = 0x1,        // the last name may carry ":stream" or ":stream:$DATA"
    KeepLast = 0x2,           // the last name is a pattern or a new name: map it, don't match it
    NoLengthLimit = 0x4,
    // The caller opens the mapped path itself and resolves again without this flag when the
    // host says it is not there: the folders along the path are taken as spelt, not looked at.
    AsSpelt = 0x8,
};

// Facts of a host file (statx).
struct HostStat
{
    quint32 mode = 0;
    quint64 dev = 0;
    quint64 ino = 0;
    qint64 size = 0;
    qint64 blocks = 0;        // 512-byte blocks on the disk
    quint32 nlink = 0;
    quint32 uid = 0;
    quint32 gid = 0;
    qint64 atimeSec = 0, atimeNsec = 0;
    qint64 mtimeSec = 0, mtimeNsec = 0;
    qint64 ctimeSec = 0, ctimeNsec = 0;
    qint64 btimeSec = 0, btimeNsec = 0;
    bool hasBirthTime = false;
    // The host said the entry is not the root of a mount (so it lies on its parent's device).
    bool notMountRoot = false;
    // A plain file with fewer blocks on the disk than its size needs.
    bool hasHoles() const { return S_ISREG(mode) && blocks * 512 < size; }
};

// An open descriptor of a folder, closed with its last holder.
using FolderFd = std::shared_ptr<const int>;

struct Resolved
{
    QString host;             // host path of the file or folder (no stream)
    QString stream;           // named stream; empty for the file's data
    QString volume;           // volume key ("C:", "\\SERVER\SHARE")
    QString hostRoot;         // host folder of the drive or share
    QString windowsRoot;      // "C:\" or "\\server\share\"
    QString lastName;         // last Windows name as given (after "." and ".."), stream cut off
    bool isRoot = false;      // the path names the drive or share root itself
    // What resolving learnt of host itself (links not followed), so that the caller need not
    // ask again right away: 1 = st holds its facts, -1 = it does not exist, 0 = not looked at.
    int known = 0;
    HostStat st;
    // With known -1 from the kept listing of its folder: that folder, open, just seen to be the
    // one the path names. A name made in or moved into it right away goes relative to it.
    FolderFd folder;
};

// Parses and maps a Windows path; false with the last error set when it cannot be used.
bool resolve(const QString &windowsPath, Resolved *out, int flags = 0);

// Volume GUID ("xxxxxxxx-...") of a drive of the table.
QString driveGuid(const Drive &drive);

// Case-insensitive match of a host name in a host folder: the existing name, or empty when
// there is none. Sets *ambiguous when several entries match and none exactly.
// dirStat: the stat of hostDir when the caller has just made it (saves asking again).
QString matchName(const QString &hostDir, const QString &hostName, bool *ambiguous,
                  const struct stat *dirStat = nullptr);
// True when the kept listing of hostDir is current and holds no name that matches hostName
// without regard to case (one look at the folder, none at the name).
// folder: set to the listed folder, open, where the listing holds it.
bool listedAsAbsent(const QString &hostDir, const QString &hostName, FolderFd *folder = nullptr);
// Takes the names of a folder just read (all but "." and "..", each with its case-folded form)
// into the listing cache, stamped with the folder's facts from before the reading. folder: the
// descriptor the folder was read through (holdFolder; the cache holds it on), or none. own: a
// folder this process made for work of its own (keepNamesOfOwnFolder).
void rememberNames(const QString &hostDir, const HostStat &dirStat, const QList<std::pair<QString, QString>> &names,
                   FolderFd folder = {}, bool own = false);
// An open descriptor of a folder, closed with the last holder (a kept listing, a look-up).
FolderFd holdFolder(int fd);
// Keeps the listing cache in step with changes this process makes.
void noteCreated(const QString &hostPath);
void noteRemoved(const QString &hostPath);
void noteMoved(const QString &from, const QString &to);

inline QByteArray enc(const QString &s) { return QFile::encodeName(s); }
inline QString dec(const char *s) { return QFile::decodeName(s); }

QString hostParent(const QString &hostPath);
QString hostName(const QString &hostPath);

inline bool fail(quint32 code)
{
    setLastError(code);
    return false;
}
inline bool failErrno(int e, const QString &hostPath)
{
    setLastError(errorForPath(e, hostPath));
    return false;
}
inline bool ok()
{
    setLastError(ErrorSuccess);
    return true;
}

// Windows FILETIME (100 ns since 1601-01-01 UTC) <-> host time.
constexpr qint64 FileTimeUnixOffset = 116444736000000000LL;
inline quint64 fileTimeFromTimespec(qint64 sec, qint64 nsec)
{
    return quint64(sec * 10000000LL + nsec / 100 + FileTimeUnixOffset);
}
inline void timespecFromFileTime(quint64 ft, qint64 *sec, qint64 *nsec)
{
    const qint64 t = qint64(ft) - FileTimeUnixOffset;
    qint64 s = t / 10000000LL, r = t % 10000000LL;
    if (r < 0) {
        r += 10000000LL;
        --s;
    }
    *sec = s;
    *nsec = r * 100;
}

} // namespace win::detail

namespace win::detail {

// false with errno set on failure.
bool hostStat(const QString &host, bool followLinks, HostStat *st);
bool descriptorStat(int fd, HostStat *st);
bool hostStatAt(int dirFd, const QByteArray &name, bool followLinks, HostStat *st);
// Facts of a resolved path (links followed or not), from what resolving saw where that answers
// it; false with errno set on failure. Only right after resolve(), before anything changes it.
bool resolvedStat(const Resolved &r, bool followLinks, HostStat *st);

// What "user.DOSATTRIB" (or the fallback store) holds for a file.
struct DosRecord
{
    quint32 attributes = FileAttributeArchiveBit;
    bool stamped = false;       // identity when the archive bit was cleared
    quint64 ino = 0;
    qint64 size = 0;
    qint64 mtimeSec = 0, mtimeNsec = 0;
    // Latest inode change time the stamp allows: a change of content whose size and write time
    // were put back still moves it past this. Storing the record moves the change time as well,
    // so the limit is set when the record is stored (storeRecord).
    bool hasCtimeLimit = false;
    qint64 ctimeLimitSec = 0, ctimeLimitNsec = 0;
    quint32 writeBits = 0;      // write permission bits taken away by read-only
    quint64 creationTime = 0;   // creation time that was set; 0 = none
    quint64 creationIno = 0;    // inode it was set on
    static constexpr quint32 FileAttributeArchiveBit = 0x20;
};
// True when the file is still what the stamp of a cleared archive bit describes.
bool stampHolds(const DosRecord &record, const HostStat &st);
// false when the file has no record (defaults apply). Failure, where given, is set to the errno
// of a record that is there but could not be read (recordReadFails); false then too.
bool loadRecord(const QString &host, const HostStat &st, DosRecord *record, int *failure = nullptr);
// The same through an open descriptor of the file (not O_PATH).
bool loadRecordOf(int fd, const QString &host, const HostStat &st, DosRecord *record);
// The same for the entry name of an open folder. hostOf gives its path, asked for only where the
// host cannot look up attributes relative to a folder (a listing makes no path for its entries).
bool loadRecordAt(int dirFd, const QByteArray &name, const std::function<QString()> &hostOf, const HostStat &st,
                  DosRecord *record, int *failure = nullptr);
// Whether an errno of the read of a file's extended attribute record means that the record could
// not be read (an I/O error, no memory, the file gone), rather than that there is none to read
// there: none (ENODATA), none kept by this file system or no access to it (the store stands in,
// as for writing), or a value too large for a record of this program (another program's).
bool recordReadFails(int e);
// false with errno set when neither the extended attribute nor the store could take it.
// fd: an open descriptor of the file (not O_PATH) that takes the attribute, or -1: by path.
bool storeRecord(const QString &host, const HostStat &st, const DosRecord &record, int fd = -1);
void dropRecord(const QString &host, const HostStat &st);
// After the content of a file changed through a handle: the archive bit reads as set.
void noteContentChanged(const QString &host);

// Windows attributes of an entry from its lstat facts; target is the stat of what a link
// points to (nullptr when dangling); parentDev is the device of the folder holding it
// (0 = unknown: no mount point test). record: the loaded record; with recordLoaded, a null record
// means the file has none (else it is read here).
quint32 attributesOf(const QString &host, const HostStat &st, const HostStat *target, quint64 parentDev,
                     quint32 *reparseTag, const DosRecord *record = nullptr, bool recordLoaded = false);
// A record holding nothing but these bits says what no record says: a file with the archive bit
// (read-only of a file lives in its permissions; "normal" is no stored bit).
bool recordSaysNothing(quint32 newAttributes);
quint64 creationTimeOf(const HostStat &st, const DosRecord *record);

// Share modes between the handles of this process.
bool shareAllows(const HostStat &st, const QString &stream, quint32 access, quint32 share);
bool openWithoutShareDelete(const HostStat &st);
// Attributes were stored for a file: its open handles no longer take it for one without, nor
// trust a record they stored themselves.
void forgetRecordless(const HostStat &st);
// The record of a file was removed: its open handles no longer trust a record they stored.
void forgetKnownRecords(const HostStat &st);

// Files this process created (WinFile.cpp), by host path, until it renames or deletes them: the
// identity a file was created with, known without a look at it.
void rememberCreated(const QString &host, const HostStat &st);
void forgetCreated(const QString &host);
void forgetCreatedBelow(const QString &hostFolder);
bool createdHere(const QString &host, HostStat *st);

// Volume serial of a drive or share root.
quint32 volumeSerialOf(const QString &hostRoot, quint64 dev);

} // namespace win::detail

namespace win::detail {
bool setTimesOfHost(const QString &host, int fd, bool followLinks, const quint64 *creation, const quint64 *access,
                    const quint64 *write);
// Access and write time of an open file known to have no stored attributes (nothing to keep in step).
bool setTimesOfDescriptor(int fd, const QString &host, const quint64 *access, const quint64 *write);
// All times of an open file known to have no stored attributes (the creation time makes a record,
// given back in stored with didStore true).
// known: the file as the handle saw it when it created it (identity and mode), or null: read here.
bool setTimesOfRecordless(int fd, const QString &host, const quint64 *creation, const quint64 *access,
                          const quint64 *write, DosRecord *stored, bool *didStore, const HostStat *known = nullptr);
bool fillDataOf(const Resolved &r, bool followLinks, FileAttributeData *data, HostStat *st);
} // namespace win::detail
