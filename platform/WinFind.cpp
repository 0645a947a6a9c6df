#include "WinFind.h"
#include "WinKeptNames.h"
#include "FoldCase.h"

#include "WinInternal.h"
#include "WinPath.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/xattr.h>

namespace win {

// (also asked before the read of an entry's attribute record, with entriesRead -2: a record that
// is there but cannot be read fails the listing as a failed look at the entry does, while none
// there, none kept by the file system or no access to it reads as no record, as ever)
int (*findFault)(const QString &hostFolder, const char *name, qsizetype entriesRead) = nullptr;

struct FindObject
{
    QList<FindData> entries;
    qsizetype next = 0;
    QList<FindStreamData> streams;
    bool isStreams = false;
};

namespace {
using namespace detail;

// Windows wildcard match without regard to case: "*" any run, "?" one character.
bool wildMatch(const QString &pattern, const QString &name)
{
    const QString p = pattern.toCaseFolded(), n = name.toCaseFolded();
    qsizetype pi = 0, ni = 0, star = -1, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == QLatin1Char('?') || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == QLatin1Char('*')) {
            star = pi++;
            mark = ni;
        } else if (star >= 0) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == QLatin1Char('*'))
        ++pi;
    return pi == p.size();
}

bool matches(const QString &pattern, const QString &name)
{
    if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
        return true;
    if (wildMatch(pattern, name))
        return true;
    // "name.*" also matches "name" without extension, as on Windows
    if (pattern.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')))
        return wildMatch(pattern.left(pattern.size() - 2), name);
    return false;
}

// hostOf() gives the entry's host path; it is made only where the entry is looked at by its path
// (not through the open folder dirFd by its host name). recordFault() is the test hook's word on
// the read of the entry's attribute record (0: none); nullptr: a record that cannot be read
// reads as none. False with errno set where the entry's facts or its record cannot be read.
template <typename HostOf, typename RecordFault>
bool fillEntry(const HostOf &hostOf, const QString &windowsName, quint64 parentDev, quint32 flags, FindData *d,
               const RecordFault &recordFault, int dirFd = -1, const QByteArray &hostName = {})
{
    QString hostPath;
    auto host = [&]() -> const QString & {
        if (hostPath.isNull())
            hostPath = hostOf();
        return hostPath;
    };
    HostStat st;
    if (!(dirFd >= 0 ? hostStatAt(dirFd, hostName, false, &st) : hostStat(host(), false, &st)))
        return false;
    const bool follow = flags & FindFollowLinks;
    HostStat target;
    const HostStat *tp = nullptr;
    if (S_ISLNK(st.mode) && hostStat(host(), true, &target))
        tp = &target;
    const HostStat &use = (follow && tp) ? *tp : st;
    DosRecord rec;
    bool hasRec = false;
    if (flags & (FindNoAttributes | FindKindsOnly)) {
        d->withoutRecord = true;
    } else {
        // A record that is there but cannot be read fails the entry as its facts do: read
        // without it, a file would show attributes that may be wrong (the archive bit set, a
        // hidden or system file shown as neither).
        constexpr bool strict = !std::is_null_pointer_v<RecordFault>;
        int fault = 0;
        if constexpr (strict)
            fault = S_ISLNK(use.mode) ? 0 : recordFault();
        int failure = fault != 0 && recordReadFails(fault) ? fault : 0;
        int *const failed = strict ? &failure : nullptr;
        // (through the open folder the entry's path is made only where the host needs it)
        if (fault == 0)
            hasRec = dirFd >= 0 && &use == &st ? loadRecordAt(dirFd, hostName, host, use, &rec, failed)
                                               : loadRecord(host(), use, &rec, failed);
        if (failure != 0) {
            errno = failure;
            return false;
        }
    }
    // (the record is loaded or left out above: the path is not asked for here)
    d->attributes =
        attributesOf(QString(), use, follow ? nullptr : tp, parentDev, &d->reparseTag, hasRec ? &rec : nullptr, true);
    if (d->withoutRecord) {
        // (without a record a file or link reads as one with the archive bit: not known here)
        d->attributes &= ~quint32(FileAttributeArchive);
        if (!d->attributes)
            d->attributes = FileAttributeNormal;
    }
    d->creationTime = creationTimeOf(use, hasRec ? &rec : nullptr);
    d->lastAccessTime = fileTimeFromTimespec(use.atimeSec, use.atimeNsec);
    d->lastWriteTime = fileTimeFromTimespec(use.mtimeSec, use.mtimeNsec);
    d->size = S_ISREG(use.mode) ? use.size : 0;
    d->name = windowsName;
    return true;
}

bool isWild(const QString &s)
{
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'));
}

} // namespace

namespace {
constexpr quint32 FindKeepNames = 0x10000; // (internal)
}

FindHandle findFirstFileKeepingNames(const QString &pattern, FindData *data, quint32 flags)
{
    return findFirstFile(pattern, data, flags | FindKeepNames);
}

namespace {
bool keepNamesOfFolderMadeHere(const QString &folder, bool own)
{
    // The folder as the listing of its names would take it (as spelt, not matched without case).
    Resolved r;
    if (!resolve(folder + QStringLiteral("\\*"), &r, KeepLast | AsSpelt) || r.isRoot)
        return false;
    const QString host = hostParent(r.host);
    const int fd = ::open(enc(host).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Stamped before the look at its entries, as a listing read is: a name put in after the look
    // moves the stamp. The look only makes sure that nothing but "." and ".." is there.
    HostStat st;
    bool empty = descriptorStat(fd, &st) && S_ISDIR(st.mode);
    alignas(struct dirent64) char buf[1024];
    while (empty) {
        const ssize_t got = ::getdents64(fd, buf, sizeof buf);
        if (got <= 0) {
            empty = got == 0;
            break;
        }
        for (ssize_t at = 0; at < got && empty;) {
            const auto *e = reinterpret_cast<const struct dirent64 *>(buf + at);
            at += e->d_reclen;
            empty = std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0;
        }
    }
    // (the kept listing holds the folder open through this descriptor)
    if (empty)
        rememberNames(host, st, {}, holdFolder(fd), own);
    else
        ::close(fd);
    return empty;
}
} // namespace

bool keepNamesOfNewFolder(const QString &folder)
{
    return keepNamesOfFolderMadeHere(folder, false);
}

bool keepNamesOfOwnFolder(const QString &folder)
{
    return keepNamesOfFolderMadeHere(folder, true);
}

FindHandle findFirstFile(const QString &pattern, FindData *data, quint32 flags)
{
    *data = FindData();
    Resolved r;
    // A listing opens its folder as spelt first; only when that is not there are the names
    // along the path matched without case (and the folder opened under the names found).
    bool asSpelt = true;
    if (!resolve(pattern, &r, KeepLast | AsSpelt))
        return InvalidFindHandle;
    if (!isWild(r.lastName) || r.isRoot) {
        if (flags & FindAsSpelt) {
            setLastError(ErrorPathNotFound);
            return InvalidFindHandle;
        }
        asSpelt = false;
        if (!resolve(pattern, &r, KeepLast))
            return InvalidFindHandle;
    }
    if (r.isRoot) {
        setLastError(ErrorFileNotFound);
        return InvalidFindHandle;
    }
    QString folder = hostParent(r.host);
    const QString mask = r.lastName;
    HostStat dirSt;
    auto noFolder = [&](int e) {
        setLastError(e == ENOENT || e == ENOTDIR ? ErrorPathNotFound : errorFromErrno(e));
        return InvalidFindHandle;
    };
    if (!isWild(mask)) {
        if (!hostStat(folder, true, &dirSt))
            return noFolder(errno);
        if (!S_ISDIR(dirSt.mode))
            return noFolder(ENOTDIR);
    }
    auto *f = new FindObject;
    if (!isWild(mask)) {
        // one name: the exact spelling first, else the one name that matches without case
        if (!isValidWindowsName(mask)) {
            delete f;
            setLastError(ErrorInvalidName);
            return InvalidFindHandle;
        }
        Resolved exact;
        if (!resolve(pattern, &exact)) {
            delete f;
            return InvalidFindHandle;
        }
        FindData d;
        const QString name = hostName(exact.host);
        const int fault = findFault ? findFault(folder, enc(name).constData(), -1) : 0;
        if (fault != 0)
            errno = fault;
        // (a record that cannot be read reads as none here, as the host's facts tell enough)
        if (fault == 0 && fillEntry([&] { return exact.host; }, hostNameToWindows(name), dirSt.dev, flags, &d, nullptr)) {
            f->entries.append(d);
        } else if (errno != ENOENT && errno != ENOTDIR) {
            // A name that is there but cannot be looked at (an I/O error, no access, no memory)
            // fails with the host's error: "no match" would have the caller take it for a name
            // that is not there.
            const int e = errno;
            delete f;
            setLastError(errorFromErrno(e));
            return InvalidFindHandle;
        }
    } else {
        // The folder is looked at through the open listing, not by its path a second time.
        auto openFolder = [&] { return ::open(enc(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); };
        int dfd = openFolder();
        if (dfd < 0 && asSpelt && (errno == ENOENT || errno == ENOTDIR) && !(flags & FindAsSpelt)) {
            if (!resolve(pattern, &r, KeepLast)) {
                delete f;
                return InvalidFindHandle;
            }
            folder = hostParent(r.host);
            dfd = openFolder();
        }
        if (dfd < 0 || !descriptorStat(dfd, &dirSt)) {
            const int e = errno;
            if (dfd >= 0)
                ::close(dfd);
            delete f;
            return noFolder(e);
        }
        struct Name
        {
            qsizetype raw;      // its place in rawAt
            QString name;
            QString folded;
            int rank;           // "." 0, ".." 1, others 2
            unsigned char type; // its kind as the listing gives it (DT_UNKNOWN where it does not)
        };
        QList<Name> names;
        FolderFd held; // dfd, once the kept listing holds it
        // The host names, each ending in NUL, in one buffer (the entries' raw names point into it).
        QByteArray arena;
        QList<std::pair<qsizetype, qsizetype>> rawAt;
        {
            // The entries straight from the descriptor (a directory stream would look at the
            // folder once more).
            alignas(struct dirent64) char buf[32768];
            for (;;) {
                const int fault = findFault ? findFault(folder, nullptr, names.size()) : 0;
                if (fault != 0)
                    errno = fault;
                const ssize_t got = fault != 0 ? -1 : ::getdents64(dfd, buf, sizeof buf);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0) {
                    // A reading that fails before the end is no listing of the folder (the
                    // entries not read yet would read as not there); removed meanwhile, the
                    // folder reads as missing.
                    const int e = errno;
                    ::close(dfd);
                    delete f;
                    return noFolder(e);
                }
                if (got == 0)
                    break;
                // (room for the entries of this read at once, grown by half at the least: an
                // entry takes 24 bytes at the least, its name fewer bytes than the entry)
                const auto roomFor = [](auto &list, qsizetype more) {
                    if (list.capacity() < list.size() + more)
                        list.reserve(qMax(list.size() + more, list.capacity() * 3 / 2));
                };
                roomFor(names, got / 24);
                roomFor(rawAt, got / 24);
                roomFor(arena, qsizetype(got));
                for (ssize_t at = 0; at < got;) {
                    const auto *e = reinterpret_cast<const struct dirent64 *>(buf + at);
                    at += e->d_reclen;
                    Name n;
                    const qsizetype len = qsizetype(std::strlen(e->d_name));
                    rawAt.append({arena.size(), len});
                    arena.append(e->d_name, len + 1);
                    // (a name of ASCII characters only is taken as it is, without a decoder)
                    n.name = std::all_of(e->d_name, e->d_name + len, [](char c) { return uchar(c) < 0x80; })
                        ? QString::fromLatin1(e->d_name, len)
                        : dec(e->d_name);
                    n.rank = len == 1 && e->d_name[0] == '.' ? 0 : len == 2 && e->d_name[0] == '.' && e->d_name[1] == '.' ? 1 : 2;
                    n.raw = rawAt.size() - 1;
                    n.type = e->d_type;
                    if (n.rank == 2)
                        n.folded = foldedName(n.name);
                    names.append(std::move(n));
                }
            }
        }
        // the order of names without case; within one folded name the exact order (both by
        // UTF-16 code units, as QString compares them, here without a call into the library for
        // every comparison of the sort). What is sorted is a small key of each name: its rank and
        // its first eight folded units, packed in two numbers (a name has no NUL, so a shorter
        // one packs smaller than a longer one it begins); only names alike in those are compared
        // on by their units.
        const auto units = [](const QString &s) {
            return std::u16string_view(reinterpret_cast<const char16_t *>(s.constData()), size_t(s.size()));
        };
        struct Order
        {
            quint64 head, next; // folded units 0-3 and 4-7, the first in the highest bits
            int rank;
            qsizetype at;       // its place in names
        };
        std::vector<Order> order(size_t(names.size()));
        for (qsizetype i = 0; i < names.size(); ++i) {
            const Name &n = names[i];
            const std::u16string_view f = units(n.folded);
            quint64 packed[2] = {0, 0};
            for (size_t k = 0; k < 8 && k < f.size(); ++k)
                packed[k / 4] |= quint64(f[k]) << (48 - 16 * (k % 4));
            order[size_t(i)] = Order{packed[0], packed[1], n.rank, i};
        }
        std::sort(order.begin(), order.end(), [&](const Order &x, const Order &y) {
            if (x.rank != y.rank)
                return x.rank < y.rank;
            if (x.head != y.head)
                return x.head < y.head;
            if (x.next != y.next)
                return x.next < y.next;
            // (alike in their first eight folded units: the rest of them, then the exact names)
            const Name &a = names[x.at], &b = names[y.at];
            const std::u16string_view fa = units(a.folded), fb = units(b.folded);
            const int c = fa.substr(std::min<size_t>(8, fa.size())).compare(fb.substr(std::min<size_t>(8, fb.size())));
            return c != 0 ? c < 0 : units(a.name) < units(b.name);
        });
        const auto sorted = [&](size_t i) -> const Name & { return names[order[i].at]; };
        if (flags & FindKeepNames) {
            QList<std::pair<QString, QString>> kept;
            kept.reserve(names.size());
            for (size_t i = 0; i < order.size(); ++i) {
                const Name &n = sorted(i);
                if (n.rank == 2)
                    kept.append({n.name, n.folded});
            }
            // (the kept listing holds the folder open through this descriptor, which reads
            // the entries below and is closed with the listing)
            held = holdFolder(dfd);
            rememberNames(folder, dirSt, kept, held);
        }
        f->entries.reserve(names.size());
        const bool atRoot = folder == r.hostRoot;
        const bool all = mask == QLatin1String("*") || mask == QLatin1String("*.*");
        const QString sep = folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
        const QString *previous = nullptr;
        const bool noDots = atRoot || (flags & FindNoDots);
        for (size_t i = 0; i < order.size(); ++i) {
            const Name &n = sorted(i);
            const bool dots = n.rank < 2;
            if (dots && noDots)
                continue;
            const QString wn = dots ? n.name : hostNameToWindows(n.name);
            const bool clash = !dots && previous && *previous == n.folded;
            if (!dots)
                previous = &n.folded;
            if (!all && !matches(mask, wn))
                continue;
            FindData d;
            if (!dots && (flags & FindKindsOnly) && n.type == DT_REG) {
                // a plain file by the listing's word: not looked at
                d.name = wn;
                d.attributes = FileAttributeNormal;
                d.withoutRecord = true;
            } else {
                const auto hostOf = [&] {
                    return n.rank == 0 ? folder : n.rank == 1 ? hostParent(folder) : folder + sep + n.name;
                };
                // copied out of the pair: clang 14 does not let a lambda capture a structured binding
                const auto rawStart = rawAt[n.raw].first;
                const auto rawLen = rawAt[n.raw].second;
                const int fault = findFault && !dots ? findFault(folder, arena.constData() + rawStart, -1) : 0;
                if (fault != 0)
                    errno = fault;
                const auto recordFault = [&] {
                    return findFault && !dots ? findFault(folder, arena.constData() + rawStart, -2) : 0;
                };
                if (fault != 0
                    || !fillEntry(hostOf, wn, dots ? 0 : dirSt.dev, flags, &d, recordFault, dots ? -1 : dfd,
                                  QByteArray::fromRawData(arena.constData() + rawStart, rawLen))) {
                    // Removed since the folder was read: not there. An entry that is there but
                    // cannot be looked at (its facts or its attribute record) fails the listing:
                    // left out, it would read as not there (the caller would copy it again, or
                    // leave it out of a backup).
                    const int e = errno;
                    if (dots || e == ENOENT)
                        continue;
                    if (!held)
                        ::close(dfd);
                    delete f;
                    setLastError(errorFromErrno(e));
                    return InvalidFindHandle;
                }
            }
            if (clash)
                d.error = ErrorCaseDifferingNames;
            f->entries.append(std::move(d));
        }
        if (!held)
            ::close(dfd);
    }
    if (f->entries.isEmpty()) {
        delete f;
        setLastError(ErrorFileNotFound);
        return InvalidFindHandle;
    }
    *data = std::move(f->entries[0]);
    f->next = 1;
    setLastError(ErrorSuccess);
    return f;
}

bool findNextFile(FindHandle f, FindData *data)
{
    if (!f || f->isStreams)
        return fail(ErrorInvalidHandle);
    if (f->next >= f->entries.size())
        return fail(ErrorNoMoreFiles);
    // (an entry is handed out once: the listing keeps no copy of it)
    *data = std::move(f->entries[f->next++]);
    return ok();
}

qsizetype findRemaining(FindHandle f)
{
    return f && !f->isStreams ? f->entries.size() - f->next : 0;
}

bool findClose(FindHandle f)
{
    if (!f)
        return fail(ErrorInvalidHandle);
    delete f;
    return ok();
}

FindHandle findFirstStream(const QString &path, FindStreamData *data)
{
    *data = FindStreamData();
    Resolved r;
    if (!resolve(path, &r))
        return InvalidFindHandle;
    HostStat st;
    if (!resolvedStat(r, true, &st)) {
        failErrno(errno, r.host);
        return InvalidFindHandle;
    }
    auto *f = new FindObject;
    f->isStreams = true;
    if (S_ISREG(st.mode))
        f->streams.append(FindStreamData{st.size, QStringLiteral("::$DATA")});
    const QByteArray h = enc(r.host);
    const ssize_t n = ::listxattr(h.constData(), nullptr, 0);
    if (n > 0) {
        QByteArray names(n, Qt::Uninitialized);
        const ssize_t m = ::listxattr(h.constData(), names.data(), size_t(n));
        QList<FindStreamData> named;
        for (const QByteArray &nm : names.left(m < 0 ? 0 : m).split('\0')) {
            if (!nm.startsWith("user.") || nm == "user.DOSATTRIB" || nm.size() <= 5)
                continue;
            const ssize_t size = ::getxattr(h.constData(), nm.constData(), nullptr, 0);
            named.append(FindStreamData{qMax<qint64>(0, size),
                                        QLatin1Char(':') + hostNameToWindows(dec(nm.constData() + 5)) + QStringLiteral(":$DATA")});
        }
        std::sort(named.begin(), named.end(), [](const FindStreamData &a, const FindStreamData &b) {
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        });
        f->streams += named;
    }
    if (f->streams.isEmpty()) {
        delete f;
        setLastError(ErrorHandleEof);
        return InvalidFindHandle;
    }
    *data = f->streams[0];
    f->next = 1;
    setLastError(ErrorSuccess);
    return f;
}

bool findNextStream(FindHandle f, FindStreamData *data)
{
    if (!f || !f->isStreams)
        return fail(ErrorInvalidHandle);
    if (f->next >= f->streams.size())
        return fail(ErrorHandleEof);
    *data = f->streams[f->next++];
    return ok();
}

} // namespace win
