/*
 * Gives Linux files Windows-style attributes, creation times and security data. What the mode bits
 * cannot hold lies in a small text record per file, kept in an extended attribute or, where that
 * cannot be set, in an append-only store file keyed by device and inode. The attribute getters
 * resolve a path, stat it, load the record and merge both; the setters change the file first and
 * write the record last. The stat has to come before the record, since it supplies the store key
 * and the values a stamp is compared with.
 */
#include "WinAttributes.h"

#include "WinInternal.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>

#include <algorithm>
#include <charconv>
#include <limits>
#include <type_traits>
#include <string_view>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <atomic>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace win {

namespace detail {

namespace {

void fromStatx(const struct statx &x, HostStat *st)
{
    st->mode = x.stx_mode;
    // The major number fills the upper 32 bits: major 8, minor 1 gives 34359738369. The result is
    // part of the fallback store's key, so another packing would cut off the records already on
    // disk.
    st->dev = (quint64(x.stx_dev_major) << 32) | x.stx_dev_minor;
    st->ino = x.stx_ino;
    st->size = qint64(x.stx_size);
    st->blocks = qint64(x.stx_blocks);
    st->nlink = x.stx_nlink;
    st->uid = x.stx_uid;
    st->gid = x.stx_gid;
    st->atimeSec = x.stx_atime.tv_sec;
    st->atimeNsec = x.stx_atime.tv_nsec;
    st->mtimeSec = x.stx_mtime.tv_sec;
    st->mtimeNsec = x.stx_mtime.tv_nsec;
    st->ctimeSec = x.stx_ctime.tv_sec;
    st->ctimeNsec = x.stx_ctime.tv_nsec;
    st->hasBirthTime = (x.stx_mask & STATX_BTIME) != 0;
    st->btimeSec = x.stx_btime.tv_sec;
    st->btimeNsec = x.stx_btime.tv_nsec;
    // True when the kernel reports the mount-root flag and the flag is clear. False covers both a
    // mount root and a kernel that cannot tell; fillData then compares the folder's device with
    // its parent's.
    st->notMountRoot = (x.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && !(x.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// The kernel takes "user." attributes on regular files and directories but not on symbolic links,
// which is why links go straight to the fallback store.
const char *const AttrName = "user.DOSATTRIB";

// --- fallback store ---------------------------------------------------------------------------

QMutex g_storeMutex;
bool g_storeLoaded = false;
QHash<QByteArray, QByteArray> g_store;    // "dev:ino" -> record text
// The store was read and holds nothing (set under g_storeMutex): no look-up needed.
std::atomic<bool> g_storeEmpty{false};

QString storePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/orvane/attributes.store");
}

QByteArray storeKey(const HostStat &st)
{
    return QByteArray::number(st.dev) + ':' + QByteArray::number(st.ino);
}

// The caller must hold g_storeMutex. The file is a log replayed from the top: a later line for a
// key replaces an earlier one, and a line with nothing after the space removes the key. "5:9 QUJD"
// followed by "5:9 " leaves no entry.
void loadStoreLocked()
{
    if (g_storeLoaded)
        return;
    // Set before the open, so a missing or unreadable file also counts as loaded and is not tried
    // again at each look-up.
    g_storeLoaded = true;
    QFile f(storePath());
    if (!f.open(QIODevice::ReadOnly)) {
        g_storeEmpty.store(g_store.isEmpty(), std::memory_order_release);
        return;
    }
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype sp = line.indexOf(' ');
        // Skips lines without a key, among them the empty piece that split leaves after the last
        // newline.
        if (sp <= 0)
            continue;
        const QByteArray value = line.mid(sp + 1);
        if (value.isEmpty())
            g_store.remove(line.left(sp));
        else
            g_store.insert(line.left(sp), value);
    }
    g_storeEmpty.store(g_store.isEmpty(), std::memory_order_release);
}

// An empty value deletes the key. The mutex is held over both the file and the map, so the two
// take changes in the same order within the process.
bool storePut(const QByteArray &key, const QByteArray &value)
{
    QMutexLocker lock(&g_storeMutex);
    loadStoreLocked();
    // An unknown key reads as an empty value, so deleting a key that is not there also ends here
    // and adds no line.
    if (g_store.value(key) == value)
        return true;
    const QString path = storePath();
    QDir().mkpath(QFileInfo(path).path());
    const int fd = ::open(enc(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The line goes out in one append, and the map is changed after that succeeded: a failed write
    // leaves the map as it was. Values must be free of newlines, which base64 text is.
    const QByteArray line = key + ' ' + value + '\n';
    const bool good = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    ::close(fd);
    if (!good)
        return false;
    if (value.isEmpty())
        g_store.remove(key);
    else
        g_store.insert(key, value);
    g_storeEmpty.store(g_store.isEmpty(), std::memory_order_release);
    return true;
}

QByteArray storeGet(const QByteArray &key)
{
    QMutexLocker lock(&g_storeMutex);
    loadStoreLocked();
    return g_store.value(key);
}

// The record the fallback store holds for a file: none without a look while the store is empty
// (a file without a record of its own is the usual case on a source).
QByteArray storeLookup(const HostStat &st)
{
    // The acquire pairs with the release stores made once the map is up to date. The flag starts
    // as false, so the first look-up goes on to storeGet, which loads the file and sets it.
    if (g_storeEmpty.load(std::memory_order_acquire))
        return {};
    return storeGet(storeKey(st));
}

// Record text: "0x<attributes>" NUL "orv1;key=value;...".
QByteArray encodeRecord(const DosRecord &r)
{
    // (written for every new copy: made in one buffer)
    QByteArray out;
    out.reserve(160);
    // (as "%lld", "%llx", "%llo" and "%llu" write them)
    auto number = [&out](qint64 v, int base = 10) {
        char buf[32];
        const std::to_chars_result r = base == 10 ? std::to_chars(buf, buf + sizeof buf, (long long)v)
                                                  : std::to_chars(buf, buf + sizeof buf, (unsigned long long)v, base);
        out.append(buf, r.ptr - buf);
    };
    auto unsignedNumber = [&out](quint64 v) {
        char buf[32];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, (unsigned long long)v).ptr - buf);
    };
    // Attributes 0x22 with write bits 0220 and nothing else give "0x22", a NUL and "orv1;w=220". A
    // key added here must also be taught to both decoders: the quick one refuses a record with an
    // unknown key, the general one passes over the key.
    out.append("0x");
    number(r.attributes, 16);
    out.append('\0');
    out.append("orv1");
    if (r.stamped) {
        out.append(";ino=");
        unsignedNumber(r.ino);
        out.append(";size=");
        number(r.size);
        out.append(";mtime=");
        number(r.mtimeSec);
        // The nanoseconds are a plain count without leading zeros: 12 s and 5 ns become "12.5".
        // The decoders read two integers around the dot, not a decimal fraction.
        out.append('.');
        number(r.mtimeNsec);
        if (r.hasCtimeLimit) {
            out.append(";ctime=");
            number(r.ctimeLimitSec);
            out.append('.');
            number(r.ctimeLimitNsec);
        }
    }
    if (r.writeBits) {
        out.append(";w=");
        number(r.writeBits, 8);
    }
    if (r.creationTime) {
        out.append(";btime=");
        unsignedNumber(r.creationTime);
        out.append(";bino=");
        unsignedNumber(r.creationIno);
    }
    return out;
}

// The whole of [From, To) as a number of T in Base, as std::from_chars reads it: digits of the
// base only (letters in either case above 9), a minus sign before them for a signed T, nothing
// else, within T's range. (A destination listing reads a record for every entry: this takes a
// fraction of from_chars's work.)
template <typename T>
bool wholeNumber(const char *From, const char *To, T &Value, int Base)
{
    using U = std::make_unsigned_t<T>;
    bool negative = false;
    if constexpr (std::is_signed_v<T>) {
        if (From != To && *From == '-') {
            negative = true;
            ++From;
        }
    }
    if (From == To)
        return false;
    // The largest magnitude allowed. It is one higher for a negative number, so that the lowest
    // value of a signed T can be read.
    const U limit = negative ? U(std::numeric_limits<T>::max()) + 1u : U(std::numeric_limits<T>::max());
    U v = 0;
    for (; From != To; ++From) {
        const char c = *From;
        unsigned d;
        if (c >= '0' && c <= '9')
            d = unsigned(c - '0');
        else if (c >= 'a' && c <= 'z')
            d = unsigned(c - 'a') + 10;
        else if (c >= 'A' && c <= 'Z')
            d = unsigned(c - 'A') + 10;
        else
            return false;
        // Tested before the multiplication, so v cannot wrap. For a quint32 in hex and the digit
        // f, (0xFFFFFFFF - 15) / 16 is 0x0FFFFFFF: that v still takes the f and becomes
        // 0xFFFFFFFF, a larger one is refused.
        if (d >= unsigned(Base) || v > (limit - d) / U(Base))
            return false;
        v = v * U(Base) + d;
    }
    Value = negative ? T(U(0) - v) : T(v);
    return true;
}

// A record in the form encodeRecord writes (lowercase hex, the known fields with plain numbers),
// read in one pass without the general reading below: a destination listing reads one for every
// entry. False where the text has any other form (the record is then read the general way).
bool decodeWrittenForm(const char *at, const char *const end, DosRecord *r)
{
    // Fields are gathered here and copied to *r at the very end, so a false return leaves *r as it
    // was.
    DosRecord d;
    if (end - at < 3 || at[0] != '0' || at[1] != 'x')
        return false;
    at += 2;
    const char *digits = at;
    while (at < end && ((*at >= '0' && *at <= '9') || (*at >= 'a' && *at <= 'f')))
        ++at;
    // (a number out of range, or none, is read the general way)
    const auto whole = [](const char *from, const char *to, auto &value, int base = 10) {
        return wholeNumber(from, to, value, base);
    };
    if (!whole(digits, at, d.attributes, 16))
        return false;
    if (at != end) {
        // The literal's leading NUL is one of the five bytes compared. A longer tag such as
        // "orv12" passes here but fails at the check for ';' below.
        if (end - at < 5 || std::memcmp(at, "\0orv1", 5) != 0)
            return false;
        at += 5;
        while (at != end) {
            if (*at != ';')
                return false;
            const char *const eq = std::find(++at, end, '=');
            const char *const v = eq == end ? end : eq + 1;
            const char *const vEnd = std::find(v, end, ';');
            const std::string_view k(at, size_t(eq - at));
            const auto seconds = [&](qint64 &sec, qint64 &nsec) {
                const char *const dot = std::find(v, vEnd, '.');
                nsec = 0;
                return whole(v, dot, sec) && (dot == vEnd || whole(dot + 1, vEnd, nsec));
            };
            // Stays false for an unknown key, which sends the whole record to the general reading.
            bool good = false;
            if (eq == end) {
                return false;
            } else if (k == "ino") {
                good = whole(v, vEnd, d.ino);
                // The inode field is what marks a record as stamped; a size or time without it is
                // read but has no effect in stampHolds.
                d.stamped = true;
            } else if (k == "size") {
                good = whole(v, vEnd, d.size);
            } else if (k == "mtime") {
                good = seconds(d.mtimeSec, d.mtimeNsec);
            } else if (k == "ctime") {
                good = seconds(d.ctimeLimitSec, d.ctimeLimitNsec);
                d.hasCtimeLimit = true;
            } else if (k == "w") {
                good = whole(v, vEnd, d.writeBits, 8);
                // These bits are later ORed into a file's mode by setFileAttributes, so all but
                // the three write bits are cut off.
                d.writeBits &= 0222;
            } else if (k == "btime") {
                good = whole(v, vEnd, d.creationTime);
            } else if (k == "bino") {
                good = whole(v, vEnd, d.creationIno);
            }
            if (!good)
                return false;
            at = vEnd;
        }
    }
    *r = d;
    return true;
}

// Tries the strict form first, then a tolerant one that also takes "0X", blanks around the
// attribute number and unknown keys, and reads a malformed field number as 0. In the tolerant form
// a missing or bad attribute number is what makes a record fail.
bool decodeRecord(const QByteArray &raw, DosRecord *r)
{
    if (decodeWrittenForm(raw.constData(), raw.constData() + raw.size(), r))
        return true;
    // (read for every entry of a destination listing: the fields are looked at in place)
    auto view = [](const char *at, qsizetype size) { return QByteArray::fromRawData(at, size); };
    *r = DosRecord();
    const qsizetype nul = raw.indexOf('\0');
    const QByteArray head = view(raw.constData(), nul < 0 ? raw.size() : nul).trimmed();
    bool good = false;
    if (head.startsWith("0x") || head.startsWith("0X"))
        r->attributes = view(head.constData() + 2, head.size() - 2).toUInt(&good, 16);
    if (!good)
        return false;
    // Text without a NUL, such as "0x20", is a complete record that holds attributes alone.
    if (nul < 0)
        return true;
    const char *const end = raw.constData() + raw.size();
    const char *at = raw.constData() + nul + 1;
    bool first = true;
    for (;;) {
        const char *semi = std::find(at, end, ';');
        const QByteArray p = view(at, semi - at);
        if (first) {
            // Some other data follows the NUL: the attributes read so far are still used and the
            // rest is ignored.
            if (p != "orv1")
                return true;
            first = false;
        }
        const qsizetype eq = p.indexOf('=');
        if (eq >= 0) {
            // Both views point into raw without copying. That holds because each field is turned
            // into a number before this function returns.
            const QByteArray k = view(p.constData(), eq), v = view(p.constData() + eq + 1, p.size() - eq - 1);
            auto seconds = [&](qint64 *sec, qint64 *nsec) {
                const qsizetype dot = v.indexOf('.');
                *sec = view(v.constData(), dot < 0 ? v.size() : dot).toLongLong();
                *nsec = dot < 0 ? 0 : view(v.constData() + dot + 1, v.size() - dot - 1).toLongLong();
            };
            if (k == "ino") {
                r->ino = v.toULongLong();
                r->stamped = true;
            } else if (k == "size") {
                r->size = v.toLongLong();
            } else if (k == "mtime") {
                seconds(&r->mtimeSec, &r->mtimeNsec);
            } else if (k == "ctime") {
                seconds(&r->ctimeLimitSec, &r->ctimeLimitNsec);
                r->hasCtimeLimit = true;
            } else if (k == "w") {
                r->writeBits = v.toUInt(nullptr, 8) & 0222;
            } else if (k == "btime") {
                r->creationTime = v.toULongLong();
            } else if (k == "bino") {
                r->creationIno = v.toULongLong();
            }
        }
        if (semi == end)
            break;
        at = semi + 1;
    }
    return true;
}

// Errors that mean this process cannot set the attribute on this file or volume; the record then
// goes to the store. Another error, such as ENOSPC, is reported by writeRecord as a failure.
bool useStoreFor(int e)
{
    return e == ENOTSUP || e == EOPNOTSUPP || e == EPERM || e == EACCES || e == EROFS;
}

} // namespace

bool hostStat(const QString &host, bool followLinks, HostStat *st)
{
    struct statx x;
    const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::statx(AT_FDCWD, enc(host).constData(), flags, STATX_BASIC_STATS | STATX_BTIME, &x) != 0)
        return false;
    fromStatx(x, st);
    return true;
}

bool hostStatAt(int dirFd, const QByteArray &name, bool followLinks, HostStat *st)
{
    struct statx x;
    const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::statx(dirFd, name.constData(), flags, STATX_BASIC_STATS | STATX_BTIME, &x) != 0)
        return false;
    fromStatx(x, st);
    return true;
}

// A negative r.known means the name is known to be absent, a positive one that r.st is already
// filled in, and 0 that the file must be asked. A known link still needs a fresh stat when links
// are followed, since r.st then describes the link and not its target.
bool resolvedStat(const Resolved &r, bool followLinks, HostStat *st)
{
    if (r.known < 0) {
        errno = ENOENT;
        return false;
    }
    if (r.known > 0 && (!followLinks || !S_ISLNK(r.st.mode))) {
        *st = r.st;
        return true;
    }
    return hostStat(r.host, followLinks, st);
}

bool descriptorStat(int fd, HostStat *st)
{
    struct statx x;
    // The empty name with AT_EMPTY_PATH makes statx describe the open descriptor itself, so the
    // answer does not depend on the file's present name.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &x) != 0)
        return false;
    fromStatx(x, st);
    return true;
}

// True for errors that leave open whether a record exists, such as EIO. The listed ones count as
// "no attribute to use" and lead on to the fallback store; ERANGE stands for a value larger than
// the callers' 512-byte buffers.
bool recordReadFails(int e)
{
    return e != ENODATA && e != ENOTSUP && e != EOPNOTSUPP && e != EACCES && e != EPERM && e != ERANGE;
}

// False means no usable record as well as a read error. *failure is written for the error alone,
// so a caller that must tell them apart sets it to 0 beforehand. st has to describe the same file
// as host, because the store is searched by its device and inode.
bool loadRecord(const QString &host, const HostStat &st, DosRecord *record, int *failure)
{
    char buf[512];
    const bool link = S_ISLNK(st.mode);
    ssize_t n = -1;
    if (!link)
        n = ::getxattr(enc(host).constData(), AttrName, buf, sizeof buf);
    if (n >= 0)
        return decodeRecord(QByteArray::fromRawData(buf, n), record);
    if (!link && failure && recordReadFails(errno)) {
        *failure = errno;
        return false;
    }
    const QByteArray stored = storeLookup(st);
    if (stored.isEmpty())
        return false;
    return decodeRecord(QByteArray::fromBase64(stored), record);
}

bool loadRecordOf(int fd, const QString &host, const HostStat &st, DosRecord *record)
{
    char buf[512];
    ssize_t n = -1;
    if (!S_ISLNK(st.mode))
        n = ::fgetxattr(fd, AttrName, buf, sizeof buf);
    if (n >= 0)
        return decodeRecord(QByteArray::fromRawData(buf, n), record);
    // Other errors are tried again by path. For these three the path would bring no better answer,
    // so the store is asked directly.
    if (errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP)
        return loadRecord(host, st, record);
    const QByteArray stored = storeLookup(st);
    if (stored.isEmpty())
        return false;
    return decodeRecord(QByteArray::fromBase64(stored), record);
}

namespace {
// getxattrat (Linux 6.13): an attribute of a name in an open folder, without walking the path.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
// Handed to the kernel as it stands together with its size, so the order and widths of the fields
// are fixed. The flags must be 0 for a read.
struct XattrArgs
{
    alignas(8) quint64 value;
    quint32 size;
    quint32 flags;
};
std::atomic<bool> g_noXattrAt{false};

// The record's raw bytes by folder and name; false with errno set (ENODATA: none).
ssize_t readRecordAt(int dirFd, const QByteArray &name, const std::function<QString()> &hostOf, char *buf, size_t size)
{
    if (!g_noXattrAt.load(std::memory_order_relaxed)) {
        XattrArgs args{quint64(reinterpret_cast<quintptr>(buf)), quint32(size), 0};
        const long n = ::syscall(SYS_getxattrat, dirFd, name.constData(), AT_SYMLINK_NOFOLLOW, AttrName, &args,
                                 sizeof args);
        // Any other failure, such as ENODATA, is the real answer for this file. The three errors
        // named here are taken as a kernel without the call, and the path form is used from then
        // on for the whole process.
        if (n >= 0 || (errno != ENOSYS && errno != EINVAL && errno != E2BIG))
            return ssize_t(n);
        g_noXattrAt.store(true, std::memory_order_relaxed);
    }
    // hostOf is called here alone, so a full path is not built for each entry while the call by
    // folder works. This form follows links, which fits because loadRecordAt does not come here
    // for a link.
    return ::getxattr(enc(hostOf()).constData(), AttrName, buf, size);
}
} // namespace

bool loadRecordAt(int dirFd, const QByteArray &name, const std::function<QString()> &hostOf, const HostStat &st,
                  DosRecord *record, int *failure)
{
    char buf[512];
    ssize_t n = -1;
    if (!S_ISLNK(st.mode))
        n = readRecordAt(dirFd, name, hostOf, buf, sizeof buf);
    if (n >= 0)
        return decodeRecord(QByteArray::fromRawData(buf, n), record);
    if (!S_ISLNK(st.mode) && failure && recordReadFails(errno)) {
        *failure = errno;
        return false;
    }
    const QByteArray stored = storeLookup(st);
    if (stored.isEmpty())
        return false;
    return decodeRecord(QByteArray::fromBase64(stored), record);
}

bool stampHolds(const DosRecord &r, const HostStat &st)
{
    // The inode is part of the stamp because extended attributes can travel with a copy: the copy
    // has another inode, so the old stamp does not apply to it.
    if (!r.stamped || r.ino != st.ino || r.size != st.size || r.mtimeSec != st.mtimeSec || r.mtimeNsec != st.mtimeNsec)
        return false;
    // Catches a change after which the write time was put back, since that still moves the change
    // time. With a limit of 100 s and 2000000 ns, a change time of 100 s and 1900000 ns holds and
    // one of 100 s and 2000001 ns does not. A stamp without a limit rests on inode, size and write
    // time.
    return !r.hasCtimeLimit || st.ctimeSec < r.ctimeLimitSec
           || (st.ctimeSec == r.ctimeLimitSec && st.ctimeNsec <= r.ctimeLimitNsec);
}

namespace {

bool writeRecord(const QString &host, const HostStat &st, const DosRecord &record, int fd = -1);

// A stamp is stored with a change-time limit a little ahead of the clock: the record's own write
// moves the file's change time, which the limit must cover; anything later lies past it.
void setCtimeLimit(DosRecord *r, qint64 marginNsec)
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 t = qint64(now.tv_nsec) + marginNsec;
    r->hasCtimeLimit = true;
    // Carries whole seconds over: at 10 s and 999000000 ns a margin of 2000000 ns makes t
    // 1001000000, and the limit becomes 11 s and 1000000 ns.
    r->ctimeLimitSec = qint64(now.tv_sec) + t / 1000000000;
    r->ctimeLimitNsec = t % 1000000000;
}

} // namespace

bool storeRecord(const QString &host, const HostStat &st, const DosRecord &given, int fd)
{
    // A stamp matters for a regular file whose archive bit is cleared. Other records are written
    // once, without a change-time limit.
    if (!given.stamped || (given.attributes & FileAttributeArchive) || !S_ISREG(st.mode))
        return writeRecord(host, st, given, fd);
    DosRecord record = given;
    // A limit that is already set marks a stamp loaded from an earlier record, which must still
    // match st. Callers with a fresh stamp, or with a write time they have just set, clear
    // hasCtimeLimit to pass this check.
    if (record.hasCtimeLimit && !stampHolds(record, st)) {
        // a stamp carried over from before no longer describes the file: it changed since
        record.attributes |= FileAttributeArchive;
        record.stamped = false;
        record.hasCtimeLimit = false;
        return writeRecord(host, st, record);
    }
    // A few milliseconds cover the write; a change of the file after them is seen.
    qint64 margin = 2 * 1000000LL;
    for (int attempt = 0;; ++attempt) {
        setCtimeLimit(&record, margin);
        if (!writeRecord(host, st, record))
            return false;
        HostStat now;
        // Stops after seven writes at most, and also when the file cannot be looked at again or
        // another file has taken its place. The record written last then stands.
        if (attempt == 6 || !hostStat(host, false, &now) || now.ino != st.ino)
            return true;
        // Size and write time are taken from the new stat, so this check is about the change time
        // alone.
        DosRecord check = record;
        check.size = now.size;
        check.mtimeSec = now.mtimeSec;
        check.mtimeNsec = now.mtimeNsec;
        if (stampHolds(check, now))
            return true;
        // the write took longer than the margin, or the volume keeps another clock
        const qint64 behind = (now.ctimeSec - record.ctimeLimitSec) * 1000000000LL + now.ctimeNsec - record.ctimeLimitNsec;
        // Grows with the distance missed: a margin of 2 ms that fell short by 5 ms becomes 14 ms
        // for the next attempt.
        margin = 2 * margin + 2 * behind;
    }
}

namespace {

bool writeRecord(const QString &host, const HostStat &st, const DosRecord &record, int fd)
{
    const QByteArray value = encodeRecord(record);
    if (S_ISREG(st.mode))
        forgetRecordless(st);
    // The value a link keeps, since it skips the attribute below; it is also the error reported
    // when the store cannot take the record either.
    int e = EPERM;
    if (!S_ISLNK(st.mode)) {
        // (through the open file no path is walked again)
        const QByteArray h = fd >= 0 ? QByteArray() : enc(host);
        const int rc = fd >= 0 ? ::fsetxattr(fd, AttrName, value.constData(), size_t(value.size()), 0)
                               : ::setxattr(h.constData(), AttrName, value.constData(), size_t(value.size()), 0);
        if (rc == 0) {
            e = 0;
        } else {
            e = errno;
            // the owner may always set it, also on a file without write permission
            if (e == EACCES && S_ISREG(st.mode) && st.uid == ::geteuid()) {
                // Setting a "user." attribute needs write permission by the mode, so the owner's
                // write bit is added for the moment: 0444 becomes 0644 and then 0444 again. The
                // mode put back is st.mode, so st must hold the file's present mode.
                const QByteArray p = h.isEmpty() ? enc(host) : h;
                if (::chmod(p.constData(), (st.mode & 07777) | S_IWUSR) == 0) {
                    if (::setxattr(p.constData(), AttrName, value.constData(), size_t(value.size()), 0) == 0)
                        e = 0;
                    ::chmod(p.constData(), st.mode & 07777);
                }
            }
        }
        if (e == 0) {
            // The record now lies on the file itself, so an older one in the store is removed.
            // Otherwise it could come back once the attribute is gone, or be found for a later
            // file with the same inode number.
            if (!g_storeEmpty.load(std::memory_order_acquire) && !storeGet(storeKey(st)).isEmpty())
                storePut(storeKey(st), QByteArray());
            return true;
        }
        if (!useStoreFor(e)) {
            errno = e;
            return false;
        }
    }
    // Base64 keeps the record's NUL, and any byte that would split a line, out of the store's text
    // format.
    if (storePut(storeKey(st), value.toBase64()))
        return true;
    errno = e ? e : EIO;
    return false;
}

} // namespace

void dropRecord(const QString &host, const HostStat &st)
{
    if (S_ISREG(st.mode))
        forgetKnownRecords(st);
    // With an empty host, or for a link, there is no attribute to remove and just the store entry
    // goes.
    if (!S_ISLNK(st.mode) && !host.isEmpty())
        ::removexattr(enc(host).constData(), AttrName);
    const QByteArray key = storeKey(st);
    if (!storeGet(key).isEmpty())
        storePut(key, QByteArray());
}

// Sets the archive bit after a write to the file, following links. A file without a record is left
// alone, because a regular one already reads as Archive. Dropping the stamp makes storeRecord
// write the record once, without a limit.
void noteContentChanged(const QString &host)
{
    HostStat st;
    if (!hostStat(host, true, &st))
        return;
    DosRecord r;
    if (!loadRecord(host, st, &r) || (r.attributes & FileAttributeArchive))
        return;
    r.attributes |= FileAttributeArchive;
    r.stamped = false;
    storeRecord(host, st, r);
}

quint64 creationTimeOf(const HostStat &st, const DosRecord *record)
{
    // The inode must match, so that a creation time carried along with a copied record is not
    // taken for the copy's own.
    if (record && record->creationTime && record->creationIno == st.ino)
        return record->creationTime;
    if (st.hasBirthTime && (st.btimeSec || st.btimeNsec))
        return fileTimeFromTimespec(st.btimeSec, st.btimeNsec);
    // Without a birth time the earlier of change time and write time serves as the creation time.
    if (st.ctimeSec < st.mtimeSec || (st.ctimeSec == st.mtimeSec && st.ctimeNsec < st.mtimeNsec))
        return fileTimeFromTimespec(st.ctimeSec, st.ctimeNsec);
    return fileTimeFromTimespec(st.mtimeSec, st.mtimeNsec);
}

// True when no bit besides Archive, ReadOnly and Normal is set: Archive with ReadOnly gives true,
// adding Hidden gives false.
bool recordSaysNothing(quint32 newAttributes)
{
    return !(newAttributes & ~(FileAttributeArchive | FileAttributeReadOnly | FileAttributeNormal));
}

// A null given with recordLoaded true means that the record was looked for and there is none; with
// recordLoaded false it is loaded here. A parentDev of 0 means the parent's device was not
// determined, and the folder is then not reported as a mount point.
quint32 attributesOf(const QString &host, const HostStat &st, const HostStat *target, quint64 parentDev,
                     quint32 *reparseTag, const DosRecord *given, bool recordLoaded)
{
    DosRecord own;
    const DosRecord *rec = given;
    if (!rec && !recordLoaded && loadRecord(host, st, &own))
        rec = &own;
    quint32 stored = rec ? rec->attributes : 0;
    // Bits that tell the kind of file, such as Directory or ReparsePoint, are dropped from the
    // record; they are worked out from the stat below.
    stored &= FileAttributeReadOnly | FileAttributeHidden | FileAttributeSystem | FileAttributeArchive
              | FileAttributeTemporary | FileAttributeOffline | FileAttributeNotContentIndexed;
    quint32 a = 0;
    if (reparseTag)
        *reparseTag = 0;
    if (S_ISLNK(st.mode)) {
        a = FileAttributeReparsePoint | (stored & ~FileAttributeArchive);
        if (!rec)
            a |= FileAttributeArchive;
        else
            a |= stored & FileAttributeArchive;
        // A link whose target cannot be reached comes with a null target and so does not read as a
        // directory.
        if (target && S_ISDIR(target->mode))
            a |= FileAttributeDirectory;
        if (reparseTag)
            *reparseTag = ReparseTagSymlink;
    } else if (S_ISDIR(st.mode)) {
        a = FileAttributeDirectory | stored;
        if (parentDev && parentDev != st.dev) {
            a |= FileAttributeReparsePoint;
            if (reparseTag)
                *reparseTag = ReparseTagMountPoint;
        }
    } else if (S_ISREG(st.mode)) {
        if (!rec) {
            a = FileAttributeArchive;
        } else {
            // For a regular file the mode decides on ReadOnly, so a stored bit is ignored. A
            // cleared archive bit counts just as long as the stamp holds: once size, inode or
            // times differ, the file reads as Archive again although its record was not touched.
            a = stored & ~FileAttributeReadOnly;
            if (!(a & FileAttributeArchive) && !stampHolds(*rec, st))
                a |= FileAttributeArchive;
        }
        if (!(st.mode & S_IWUSR))
            a |= FileAttributeReadOnly;
        if (!a)
            a = FileAttributeNormal;
    } else {
        a = FileAttributeSystem | FileAttributeDevice | (stored & ~FileAttributeArchive);
    }
    return a;
}

} // namespace detail

namespace {
using namespace detail;

// *dev is left as it was on failure; fillData relies on this, its 0 then meaning "no mount point".
bool parentDevice(const QString &host, quint64 *dev)
{
    HostStat p;
    if (!hostStat(hostParent(host), true, &p))
        return false;
    *dev = p.dev;
    return true;
}

bool fillData(const Resolved &r, bool followLinks, FileAttributeData *data, HostStat *out = nullptr)
{
    HostStat st;
    if (!resolvedStat(r, followLinks, &st))
        return failErrno(errno, r.host);
    HostStat target;
    const HostStat *tp = nullptr;
    if (S_ISLNK(st.mode) && hostStat(r.host, true, &target))
        tp = &target;
    quint64 pdev = 0;
    // A folder that is no mount root lies on its parent's device: no look at the parent.
    if (S_ISDIR(st.mode) && !r.isRoot && !st.notMountRoot)
        parentDevice(r.host, &pdev);
    DosRecord rec;
    const bool hasRec = loadRecord(r.host, st, &rec);
    // The last argument tells attributesOf that the record has been looked for, so a file without
    // one is not searched twice.
    data->attributes = attributesOf(r.host, st, tp, pdev, &data->reparseTag, hasRec ? &rec : nullptr, true);
    data->creationTime = creationTimeOf(st, hasRec ? &rec : nullptr);
    data->lastAccessTime = fileTimeFromTimespec(st.atimeSec, st.atimeNsec);
    data->lastWriteTime = fileTimeFromTimespec(st.mtimeSec, st.mtimeNsec);
    data->size = (S_ISREG(st.mode)) ? st.size : 0;
    if (out)
        *out = st;
    return ok();
}

// A null pointer, 0 and all bits set each mean "leave this time as it is".
bool givenTime(const quint64 *t)
{
    return t && *t && *t != ~quint64(0);
}

// Access and write time of a host file (by descriptor when fd >= 0); false with the last error set.
bool changeTimes(const QString &host, int fd, bool followLinks, const quint64 *access, const quint64 *write)
{
    struct timespec ts[2];
    // The order is set by the system call: entry 0 is the access time, entry 1 the write time.
    // UTIME_OMIT keeps a time that was not given. followLinks has no effect with a descriptor.
    for (int i = 0; i < 2; ++i) {
        const quint64 *t = i == 0 ? access : write;
        if (givenTime(t)) {
            qint64 s, ns;
            timespecFromFileTime(*t, &s, &ns);
            ts[i].tv_sec = time_t(s);
            ts[i].tv_nsec = long(ns);
        } else {
            ts[i].tv_sec = 0;
            ts[i].tv_nsec = UTIME_OMIT;
        }
    }
    int rc;
    if (fd >= 0)
        rc = ::futimens(fd, ts);
    else
        rc = ::utimensat(AT_FDCWD, enc(host).constData(), ts, followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
    if (rc != 0)
        return failErrno(errno, host);
    return true;
}

// Sets the times of a host file; creation goes to the record.
bool setHostTimes(const QString &host, int fd, bool followLinks, const quint64 *creation, const quint64 *access,
                  const quint64 *write, const Resolved *resolved = nullptr, bool knownWithoutRecord = false,
                  DosRecord *stored = nullptr, const HostStat *known = nullptr)
{
    const auto given = givenTime;
    HostStat st;
    // What is read of the file here is its identity and mode (the record's key and what a new
    // record holds); a handle that created the file knows them.
    const bool haveStat = known ? (st = *known, true)
                          : fd >= 0 ? descriptorStat(fd, &st)
                          : resolved ? resolvedStat(*resolved, followLinks, &st)
                                     : hostStat(host, followLinks, &st);
    if (!haveStat)
        return failErrno(errno, host);
    // Comes after the stat on purpose: the stamp check below compares the record with the file as
    // it was before its write time moved.
    if ((given(access) || given(write)) && !changeTimes(host, fd, followLinks, access, write))
        return false;
    DosRecord rec;
    const bool hasRec = !knownWithoutRecord && loadRecord(host, st, &rec);
    bool changed = false;
    if (given(creation)) {
        // Stored with the inode, without which creationTimeOf would not accept it.
        rec.creationTime = *creation;
        rec.creationIno = st.ino;
        changed = true;
    }
    // keep a cleared archive bit cleared: setting times is no change of content
    if (hasRec && !(rec.attributes & FileAttributeArchive) && given(write) && stampHolds(rec, st)) {
        timespecFromFileTime(*write, &rec.mtimeSec, &rec.mtimeNsec);
        rec.hasCtimeLimit = false;    // the stamp held: renewed when stored
        changed = true;
    }
    if (changed) {
        if (!hasRec) {
            // a new record keeps what the file reads as now
            quint32 tag = 0;
            // Passing recordLoaded as true with no record keeps attributesOf from searching again.
            // An unrecorded regular file gives Archive here, so a record made for its creation
            // time alone does not clear that bit.
            rec.attributes = attributesOf(host, st, nullptr, 0, &tag, nullptr, true) & 0x31A7;
        }
        // new times change nothing the record is keyed or stored by
        if (!storeRecord(host, st, rec, fd))
            return failErrno(errno, host);
        if (stored)
            *stored = rec;
    }
    return ok();
}

} // namespace

bool pathIsFolder(const QString &path)
{
    Resolved r;
    if (!resolve(path, &r))
        return false;
    HostStat st;
    if (!resolvedStat(r, false, &st))
        return failErrno(errno, r.host);
    if (S_ISLNK(st.mode) && !hostStat(r.host, true, &st))
        return failErrno(errno, r.host);
    // Tells the two kinds of false apart: with success as the last error the path exists and is no
    // folder, otherwise the look-up failed.
    setLastError(ErrorSuccess);
    return S_ISDIR(st.mode);
}

quint32 getFileAttributes(const QString &path)
{
    FileAttributeData d;
    Resolved r;
    if (!resolve(path, &r) || !fillData(r, false, &d))
        return InvalidFileAttributes;
    return d.attributes;
}

bool setFileAttributes(const QString &path, quint32 attributes)
{
    Resolved r;
    if (!resolve(path, &r))
        return false;
    HostStat st;
    if (!resolvedStat(r, false, &st))
        return failErrno(errno, r.host);
    const QByteArray h = enc(r.host);
    attributes &= 0x31A7 | FileAttributeNormal;
    DosRecord rec;
    const bool hasRec = loadRecord(r.host, st, &rec);
    DosRecord next = rec;
    // "normal" is the absence of the other bits, never a stored bit
    next.attributes = attributes & 0x31A7 & ~FileAttributeNormal;
    if (S_ISREG(st.mode)) {
        const bool wantRo = attributes & FileAttributeReadOnly;
        const bool isRo = !(st.mode & S_IWUSR);
        if (wantRo && !isRo) {
            // Remembers which write bits are about to go, so they can be given back: 0664 stores
            // 0220 and becomes 0444, and clearing ReadOnly later makes it 0664 again. Setting
            // ReadOnly on a file that already has it keeps the bits remembered before.
            next.writeBits = st.mode & 0222;
            if (::chmod(h.constData(), st.mode & 07555) != 0)
                return failErrno(errno, r.host);
        } else if (!wantRo && isRo) {
            // Without remembered bits only the owner's write permission is given back.
            const quint32 bits = (hasRec && rec.writeBits) ? rec.writeBits : quint32(S_IWUSR);
            if (::chmod(h.constData(), (st.mode & 07777) | bits) != 0)
                return failErrno(errno, r.host);
            next.writeBits = 0;
        } else if (!wantRo) {
            next.writeBits = 0;
        }
        next.attributes &= ~FileAttributeReadOnly;
        // Read again because chmod moved the change time and altered the mode. With the old mode,
        // writeRecord's brief permission change would end by undoing the chmod.
        hostStat(r.host, false, &st);
    }
    next.stamped = false;
    // Directories get no stamp, as attributesOf takes their stored archive bit as it is.
    if (!(next.attributes & FileAttributeArchive) && !S_ISDIR(st.mode)) {
        next.stamped = true;
        next.ino = st.ino;
        next.size = st.size;
        next.mtimeSec = st.mtimeSec;
        next.mtimeNsec = st.mtimeNsec;
        next.hasCtimeLimit = false;   // a fresh stamp
    }
    // Archive alone is what an unrecorded regular file reads as. Remembered write bits or a
    // creation time still need a record, even with these attributes.
    if (!S_ISDIR(st.mode) && (next.attributes & ~FileAttributeArchive) == 0 && (next.attributes & FileAttributeArchive)
        && !next.writeBits && !next.creationTime) {
        // the defaults: no record needed
        if (hasRec)
            dropRecord(r.host, st);
        return ok();
    }
    // An unrecorded folder reads with none of the stored bits, so for it the default is 0 and not
    // Archive.
    if (S_ISDIR(st.mode) && next.attributes == 0 && !next.creationTime) {
        if (hasRec)
            dropRecord(r.host, st);
        return ok();
    }
    if (!storeRecord(r.host, st, next))
        return failErrno(errno, r.host);
    return ok();
}

bool getFileAttributesEx(const QString &path, FileAttributeData *data, bool followLinks)
{
    Resolved r;
    *data = FileAttributeData();
    if (!resolve(path, &r))
        return false;
    return fillData(r, followLinks, data);
}

bool getFileTimes(const QString &path, quint64 *creation, quint64 *lastAccess, quint64 *lastWrite, bool followLinks)
{
    FileAttributeData d;
    if (!getFileAttributesEx(path, &d, followLinks))
        return false;
    if (creation)
        *creation = d.creationTime;
    if (lastAccess)
        *lastAccess = d.lastAccessTime;
    if (lastWrite)
        *lastWrite = d.lastWriteTime;
    return true;
}

bool setFileTimes(const QString &path, const quint64 *creation, const quint64 *lastAccess, const quint64 *lastWrite,
                  bool followLinks)
{
    Resolved r;
    if (!resolve(path, &r))
        return false;
    return setHostTimes(r.host, -1, followLinks, creation, lastAccess, lastWrite, &r);
}

quint64 currentFileTime()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return fileTimeFromTimespec(ts.tv_sec, ts.tv_nsec);
}

bool getFileSecurity(const QString &path, FileSecurity *security)
{
    Resolved r;
    if (!resolve(path, &r))
        return false;
    HostStat st;
    if (!hostStat(r.host, true, &st))
        return failErrno(errno, r.host);
    *security = FileSecurity();
    security->mode = st.mode & 07777;
    security->owner = st.uid;
    security->group = st.gid;
    const QByteArray h = enc(r.host);
    auto read = [&](const char *name, QByteArray *out) {
        // Asks for the length first, then reads. An ACL that is absent or cannot be read leaves
        // the array empty, which setFileSecurity in turn takes as "remove".
        const ssize_t n = ::getxattr(h.constData(), name, nullptr, 0);
        if (n <= 0)
            return;
        out->resize(n);
        const ssize_t m = ::getxattr(h.constData(), name, out->data(), size_t(n));
        out->resize(m < 0 ? 0 : m);
    };
    read("system.posix_acl_access", &security->acl);
    if (S_ISDIR(st.mode))
        read("system.posix_acl_default", &security->defaultAcl);
    return ok();
}

bool setFileSecurity(const QString &path, const FileSecurity &security, quint32 what)
{
    Resolved r;
    if (!resolve(path, &r))
        return false;
    HostStat st;
    if (!hostStat(r.host, true, &st))
        return failErrno(errno, r.host);
    const QByteArray h = enc(r.host);
    // Owner and group go together under SecurityOwner. This comes before the chmod below because a
    // change of owner can clear the set-user-ID and set-group-ID bits, which the chmod then puts
    // back.
    if ((what & SecurityOwner) && (st.uid != security.owner || st.gid != security.group)) {
        if (::chown(h.constData(), security.owner, security.group) != 0)
            return failErrno(errno, r.host);
    }
    if (what & SecurityDacl) {
        if (::chmod(h.constData(), security.mode & 07777) != 0)
            return failErrno(errno, r.host);
        auto write = [&](const char *name, const QByteArray &value) -> bool {
            if (value.isEmpty()) {
                // Having nothing to remove, or a volume without ACLs, counts as done.
                if (::removexattr(h.constData(), name) != 0 && errno != ENODATA && errno != ENOTSUP)
                    return false;
                return true;
            }
            return ::setxattr(h.constData(), name, value.constData(), size_t(value.size()), 0) == 0;
        };
        // Written after the chmod, which on a file with an ACL alters the ACL's mask; in this
        // order the given ACL has the last word.
        if (!write("system.posix_acl_access", security.acl))
            return failErrno(errno, r.host);
        if (S_ISDIR(st.mode) && !write("system.posix_acl_default", security.defaultAcl))
            return failErrno(errno, r.host);
    }
    return ok();
}

namespace detail {
bool setTimesOfHost(const QString &host, int fd, bool followLinks, const quint64 *c, const quint64 *a, const quint64 *w)
{
    return setHostTimes(host, fd, followLinks, c, a, w);
}
bool setTimesOfRecordless(int fd, const QString &host, const quint64 *creation, const quint64 *access,
                          const quint64 *write, DosRecord *stored, bool *didStore, const HostStat *known)
{
    stored->attributes = 0;
    *didStore = false;
    DosRecord rec;
    // A new record's attributes are masked in setHostTimes and so cannot have all bits set. If the
    // mark is still there afterwards, no record was written, as when access and write times alone
    // were given.
    rec.attributes = ~0u; // marks "not stored"
    if (!setHostTimes(host, fd, true, creation, access, write, nullptr, true, &rec, known))
        return false;
    if (rec.attributes != ~0u) {
        *stored = rec;
        *didStore = true;
    }
    return true;
}
// Changes the times alone and neither reads nor writes the record; host is used for reporting an
// error.
bool setTimesOfDescriptor(int fd, const QString &host, const quint64 *access, const quint64 *write)
{
    if ((givenTime(access) || givenTime(write)) && !changeTimes(host, fd, true, access, write))
        return false;
    return ok();
}
bool fillDataOf(const Resolved &r, bool followLinks, FileAttributeData *data, HostStat *st)
{
    return fillData(r, followLinks, data, st);
}
} // namespace detail

} // namespace win
