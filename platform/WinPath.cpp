#include "WinPath.h"

#include "FoldCase.h"
#include "WinInternal.h"
#include "WinKeptNames.h"
#include "WinMounts.h"
#include "WinSystem.h"
#include "HostFileIo.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringBuilder>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace win {

namespace {

bool isForbidden(char16_t c)
{
    return c < 32 || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>'
           || c == u'|';
}

bool isSep(QChar c, bool extended)
{
    return c == QLatin1Char('\\') || (!extended && c == QLatin1Char('/'));
}

constexpr qsizetype MaxWindowsPath = 32767;

// The volume GUID of the private temporary folder when no drive holds it.
const QString TempVolumeGuid = QStringLiteral("5e1f0a7d-3c2b-4d6e-8f90-7a6b5c4d3e2f");

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// --- listing cache for case-insensitive matching --------------------------------------------

struct Listing
{
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime = {};
    // The names by their folded form; those of a listing read for a folder the program works in
    // wait in unsorted (each with its folded form) until the first look-up in it: the walk of a
    // backup keeps the names of every destination folder it reads, while only the folders it
    // copies into are looked up.
    QHash<QString, QStringList> byFolded;
    QList<std::pair<QString, QString>> unsorted;
    // Read for a folder the program works in (WinKeptNames.h): a name it lacks is taken as missing
    // while the folder's stamp holds, without a look at the name.
    bool kept = false;
    // A kept listing of a folder this process made for work of its own (keepNamesOfOwnFolder):
    // the names it makes, renames and removes there are all the folder holds, so the listing is
    // taken as it is, with no look at the folder and no stamp taken after a change, until
    // releaseKeptFolders.
    bool own = false;
    // The number of the last change to this entry (from g_cacheChanges): put in or names noted.
    quint64 change = 0;
    // The folder the names were read from, open (kept listings read through a descriptor): the
    // look that takes the new stamp after this process changed the folder goes through it, not
    // along the path. Whether the path still names this folder is checked by the look before a
    // change (listedAsAbsent), by path as ever; a folder put in its place under the name then
    // has another identity than this listing's stamp, so the listing reads as stale.
    detail::FolderFd folder;
};

detail::ShortLock g_cacheLock;
QHash<QString, Listing> g_cache;
// Counts the changes to g_cache's entries (guarded by g_cacheLock): a listing read without the
// lock is not put in when another thread changed its folder's entry meanwhile, since it may lack
// a name that thread noted.
quint64 g_cacheChanges = 0;

// The listing's names by their folded form (those waiting in unsorted put in first).
QHash<QString, QStringList> &namesOf(Listing &l)
{
    if (!l.unsorted.isEmpty()) {
        l.byFolded.reserve(l.byFolded.size() + l.unsorted.size());
        for (const auto &n : std::as_const(l.unsorted))
            l.byFolded[n.second].append(n.first);
        l.unsorted.clear();
    }
    return l.byFolded;
}

bool sameStamp(const Listing &l, const struct stat &st)
{
    return l.dev == st.st_dev && l.ino == st.st_ino && l.mtime.tv_sec == st.st_mtim.tv_sec
           && l.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

void setStamp(Listing &l, const struct stat &st)
{
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.mtime = st.st_mtim;
}

// How many listings (other than those of own work) may be kept. Each may hold its folder open:
// they take no more than a share of the descriptors the process may have (the rest are for the
// copies in flight, the folders being read, the logs, sockets and the libraries' own), and at
// least a few, as the folders being worked in need.
qsizetype keptListingLimit(qint64 OpenFiles)
{
    constexpr qint64 Most = 64, Fewest = 8;
    return qsizetype(std::clamp<qint64>(sharedDescriptors(OpenFiles), Fewest, Most));
}

// The listings of folders of the process's own work kept apart from the others: a run's copies
// in flight (verified ones wait in batches) may be spread over more folders than the others'
// limit, and a listing let go of costs each of their files looks at its folder again. Each holds
// its folder open, so only where the process may hold that many open; else they count with the
// others (0).
qsizetype ownListingLimit(qint64 OpenFiles)
{
    return OpenFiles >= 8192 ? 512 : 0;
}

// The names the listings of own work may hold together before the older half of them is let go
// of, whatever their number: a restore or backup into folders of a hundred files each would
// otherwise keep the names of 50,000 files it is done with (some 8 MB); the copies in flight lie
// in a few folders then.
constexpr qsizetype OwnNamesLimit = 8192;

// Lets go of the half of the listings of one kind (own or not) least lately put in or changed
// (into dropped).
template <typename Kind>
void dropOlderHalf(QHash<QString, Listing> &dropped, Kind ofKind)
{
    std::vector<quint64> changes;
    changes.reserve(size_t(g_cache.size()));
    for (const Listing &l : std::as_const(g_cache))
        if (ofKind(l))
            changes.push_back(l.change);
    if (changes.empty())
        return;
    const auto middle = changes.begin() + changes.size() / 2;
    std::nth_element(changes.begin(), middle, changes.end());
    const quint64 keepFrom = *middle;
    for (auto it = g_cache.begin(); it != g_cache.end();) {
        if (ofKind(*it) && it->change < keepFrom) {
            dropped.insert(it.key(), std::move(*it));
            it = g_cache.erase(it);
        } else {
            ++it;
        }
    }
}

// Keeps the cache small (each kept listing may hold its folder open): past its limit, the half of
// the listings least lately put in or changed is let go of (into dropped, to be freed after the
// lock), so the folders being worked in keep theirs. OpenFiles: the process's limit of
// descriptors as it is now (asked before the lock). Under g_cacheLock.
void makeRoom(QHash<QString, Listing> &dropped, qint64 openFiles)
{
    const qsizetype Limit = keptListingLimit(openFiles);
    const qsizetype ownLimit = ownListingLimit(openFiles);
    if (ownLimit == 0) {
        if (g_cache.size() > Limit)
            dropOlderHalf(dropped, [](const Listing &) { return true; });
        return;
    }
    qsizetype own = 0, ownNames = 0;
    for (Listing &l : g_cache)
        if (l.own) {
            ++own;
            ownNames += namesOf(l).size();
        }
    if (g_cache.size() - own > Limit)
        dropOlderHalf(dropped, [](const Listing &l) { return !l.own; });
    if (own > ownLimit || (own > 1 && ownNames > OwnNamesLimit))
        dropOlderHalf(dropped, [](const Listing &l) { return l.own; });
}

bool scan(const QString &hostDir, Listing *l)
{
    DIR *d = ::opendir(detail::enc(hostDir).constData());
    if (!d)
        return false;
    l->byFolded.clear();
    while (struct dirent *e = ::readdir(d)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
            continue;
        const QString name = detail::dec(e->d_name);
        l->byFolded[foldedName(name)].append(name);
    }
    ::closedir(d);
    return true;
}

} // namespace

namespace detail {

// An open descriptor of a listed folder itself, closed with the last listing that holds it.
FolderFd holdFolder(int fd)
{
    if (fd < 0)
        return {};
    return FolderFd(new int(fd), [](const int *p) {
        ::close(*p);
        delete p;
    });
}

QString hostParent(const QString &hostPath)
{
    const qsizetype slash = hostPath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : hostPath.left(slash);
}

QString hostName(const QString &hostPath)
{
    return hostPath.mid(hostPath.lastIndexOf(QLatin1Char('/')) + 1);
}

QString matchName(const QString &hostDir, const QString &name, bool *ambiguous, const struct stat *dirStat)
{
    *ambiguous = false;
    struct stat st;
    if (dirStat)
        st = *dirStat;
    else if (::stat(enc(hostDir).constData(), &st) != 0)
        return {};
    if (!S_ISDIR(st.st_mode))
        return {};
    const QString folded = foldedName(name);
    auto answer = [&](Listing &l) -> QString {
        const QHash<QString, QStringList> &names = namesOf(l);
        const auto m = names.constFind(folded);
        if (m == names.constEnd())
            return {};
        if (m->size() == 1)
            return m->first();
        if (m->contains(name))
            return name;
        *ambiguous = true;
        return {};
    };
    quint64 changeBefore = 0; // of the folder's entry; 0 while it has none
    {
        std::lock_guard lock(g_cacheLock);
        const auto it = g_cache.find(hostDir);
        if (it != g_cache.end() && sameStamp(*it, st))
            return answer(*it);
        if (it != g_cache.end())
            changeBefore = it->change;
    }
    // The folder is read without the lock: the other threads' look-ups need not wait for it.
    Listing l;
    if (!scan(hostDir, &l))
        return {};
    // the folder may have changed while it was read; the next call reads it again then
    setStamp(l, st);
    QHash<QString, Listing> dropped; // let go of after the lock (closes the folders they hold)
    const qint64 openFiles = openFileLimit();
    std::lock_guard lock(g_cacheLock);
    // Another thread noted a change meanwhile: its name may have come after this reading (within
    // one tick of the folder's time stamp), so this reading answers only this look-up.
    auto it = g_cache.find(hostDir);
    if ((it == g_cache.end() ? 0 : it->change) != changeBefore)
        return answer(l);
    l.change = ++g_cacheChanges;
    // A kept listing read again stays kept: it is as current as the first reading.
    l.kept = it != g_cache.end() && it->kept && it->dev == st.st_dev && it->ino == st.st_ino;
    if (l.kept) {
        l.folder = it->folder;
        l.own = it->own;
    }
    it = g_cache.insert(hostDir, std::move(l));
    makeRoom(dropped, openFiles);
    it = g_cache.find(hostDir);
    return answer(*it);
}

bool listedAsAbsent(const QString &hostDir, const QString &name, FolderFd *folder)
{
    const QString folded = foldedName(name);
    {
        std::lock_guard lock(g_cacheLock);
        const auto it = g_cache.find(hostDir);
        if (it == g_cache.end() || !it->kept || namesOf(*it).contains(folded))
            return false;
        // a folder of this process's own work holds what its listing says
        if (it->own) {
            if (folder)
                *folder = it->folder;
            return true;
        }
    }
    // The listing is current while the folder's stamp is the one it was read (or last changed
    // by this process) with: one look at the folder instead of one at the name and one at it.
    struct stat st;
    if (::stat(enc(hostDir).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    std::lock_guard lock(g_cacheLock);
    const auto it = g_cache.find(hostDir);
    if (it == g_cache.end() || !it->kept || !sameStamp(*it, st) || namesOf(*it).contains(folded))
        return false;
    if (folder)
        *folder = it->folder;
    return true;
}

void rememberNames(const QString &hostDir, const HostStat &dirStat, const QList<std::pair<QString, QString>> &names,
                   FolderFd folder, bool own)
{
    Listing l;
    l.folder = std::move(folder);
    l.dev = makedev(quint32(dirStat.dev >> 32), quint32(dirStat.dev & 0xFFFFFFFFu));
    l.ino = ino_t(dirStat.ino);
    l.mtime.tv_sec = time_t(dirStat.mtimeSec);
    l.mtime.tv_nsec = long(dirStat.mtimeNsec);
    l.kept = true;
    l.own = own;
    // (put in by their folded names at the first look-up)
    l.unsorted = names;
    QHash<QString, Listing> dropped; // let go of after the lock (closes the folders they hold)
    const qint64 openFiles = openFileLimit();
    std::lock_guard lock(g_cacheLock);
    l.change = ++g_cacheChanges;
    g_cache.insert(hostDir, std::move(l));
    makeRoom(dropped, openFiles);
}

} // namespace detail

void releaseKeptFolders()
{
    QList<detail::FolderFd> held; // closed after the lock
    std::lock_guard lock(g_cacheLock);
    for (Listing &l : g_cache) {
        // (the folders are the program's own no longer: their stamps are looked at again, and a
        // listing whose stamp was not kept reads as stale)
        l.own = false;
        if (l.folder)
            held.append(std::exchange(l.folder, {}));
    }
}

namespace detail {

namespace {
// The names of a change this process made, put into the listing of their folder.
void applyChange(Listing &l, const QString &name, const QString &key, bool created, const QString &removed,
                 const QString &removedKey)
{
    auto apply = [&](const QString &entry, const QString &entryKey, bool add) {
        QHash<QString, QStringList> &byFolded = namesOf(l);
        QStringList &names = byFolded[entryKey];
        names.removeAll(entry);
        if (add)
            names.append(entry);
        // A name removed for good leaves no empty entry behind (it would read as ambiguous).
        if (names.isEmpty())
            byFolded.remove(entryKey);
    };
    if (!removed.isEmpty())
        apply(removed, removedKey, false);
    apply(name, key, created);
}

void noteChange(const QString &hostPath, bool created, const QString &alsoRemoved = QString())
{
    const QString dir = hostParent(hostPath);
    // The names and their keys are made before the lock.
    const QString name = hostName(hostPath), key = foldedName(name);
    const QString removed = alsoRemoved.isEmpty() ? QString() : hostName(alsoRemoved);
    const QString removedKey = foldedName(removed);
    FolderFd folder;
    {
        std::lock_guard lock(g_cacheLock);
        const auto it = g_cache.find(dir);
        if (it == g_cache.end())
            return;
        // a folder of this process's own work: its names say what it holds, no stamp is kept
        if (it->own) {
            it->change = ++g_cacheChanges;
            applyChange(*it, name, key, created, removed, removedKey);
            return;
        }
        folder = it->folder;
    }
    // The look at the folder goes without the lock: the other threads' lookups and changes in
    // other folders need not wait for it. A folder held open is looked at through its descriptor
    // (removed, it has no links left); else by its path.
    struct stat st;
    const bool seen = folder ? ::fstat(*folder, &st) == 0 && st.st_nlink > 0 : ::stat(enc(dir).constData(), &st) == 0;
    std::lock_guard lock(g_cacheLock);
    auto it = g_cache.find(dir);
    if (it == g_cache.end())
        return;
    it->change = ++g_cacheChanges;
    if (!seen) {
        g_cache.erase(it);
        return;
    }
    applyChange(*it, name, key, created, removed, removedKey);
    // A look older than the one another thread's change put here keeps the newer stamp: that
    // change came after this one, and its names are in.
    const bool older = it->dev == st.st_dev && it->ino == st.st_ino
                       && (st.st_mtim.tv_sec < it->mtime.tv_sec
                           || (st.st_mtim.tv_sec == it->mtime.tv_sec && st.st_mtim.tv_nsec < it->mtime.tv_nsec));
    if (!older)
        setStamp(*it, st);
}
} // namespace

void noteCreated(const QString &hostPath)
{
    noteChange(hostPath, true);
}

void noteRemoved(const QString &hostPath)
{
    noteChange(hostPath, false);
}

void noteMoved(const QString &from, const QString &to)
{
    // one look at the folder when both names are in it
    if (hostParent(from) == hostParent(to)) {
        noteChange(to, true, from);
        return;
    }
    noteChange(from, false);
    noteChange(to, true);
}

QString driveGuid(const Drive &drive)
{
    if (!drive.guid.isEmpty())
        return drive.guid;
    static const QUuid ns(QStringLiteral("{6a0c5b7e-2f41-4c6e-9d2b-0e1f3a5c7d90}"));
    QString g = QUuid::createUuidV5(ns, drive.root + QLatin1Char('|') + drive.label).toString(QUuid::WithoutBraces);
    return g;
}

namespace {
// The folder part of drive paths this thread resolved lately, parsed: the files of one folder
// are looked up one after the other, and their folder's names need no second parse. An entry
// holds while its drive maps to the same host folder.
struct ParsedFolder
{
    bool extended = false;
    QChar letter;
    QString rest;           // the text after "C:" up to the last separator
    QString hostRoot;
    QStringList names;      // its Windows names, checked
    QStringList hostNames;  // the same as host names
    QString hostFolder;     // hostRoot and hostNames joined
    QString volume;         // "C:"
    QString windowsRoot;    // "C:\\"
};
constexpr int ParsedFolders = 4;
thread_local ParsedFolder t_parsed[ParsedFolders];
thread_local int t_nextParsed = 0;

QString joinHost(const QString &root, const QStringList &names, qsizetype count)
{
    QString h = root;
    for (qsizetype i = 0; i < count; ++i) {
        if (!h.endsWith(QLatin1Char('/')))
            h += QLatin1Char('/');
        h += names[i];
    }
    return h;
}
} // namespace

bool resolve(const QString &path, Resolved *out, int flags)
{
    *out = Resolved();
    // NUL, and half a UTF-16 character (which no host name can hold as given), make a bad name
    // (one pass over the path for both)
    if (path.isEmpty())
        return fail(ErrorPathNotFound);
    {
        const char16_t *p = reinterpret_cast<const char16_t *>(path.constData());
        const qsizetype size = path.size();
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = p[i];
            if (c >= 0xD800 && c <= 0xDFFF) {
                // a high half followed by a low one is one character
                if (c <= 0xDBFF && i + 1 < size && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                    ++i;
                    continue;
                }
                return fail(ErrorInvalidName);
            }
            if (c == 0)
                return fail(ErrorInvalidName);
        }
    }
    // Windows takes no path beyond 32,767 characters, "\\?\" or not
    if (path.size() > MaxWindowsPath)
        return fail(ErrorFilenameExcedRange);
    bool extended = false;
    enum { KDrive, KUnc, KVolume } kind;
    // (the path's parts are looked at in place; only the names kept are copied)
    QStringView rest;
    QChar letter;
    if (path.size() >= 4 && isSep(path[0], false) && isSep(path[1], false)
        && (path[2] == QLatin1Char('?') || path[2] == QLatin1Char('.')) && isSep(path[3], false)) {
        extended = true;
        const QStringView t = QStringView(path).sliced(4);
        if (t.startsWith(QLatin1String("UNC\\"), Qt::CaseInsensitive)) {
            kind = KUnc;
            rest = t.sliced(4);
        } else if (t.startsWith(QLatin1String("Volume{"), Qt::CaseInsensitive)) {
            kind = KVolume;
            rest = t;
        } else if (t.size() >= 2 && isAsciiLetter(t[0]) && t[1] == QLatin1Char(':')) {
            kind = KDrive;
            letter = t[0].toUpper();
            rest = t.sliced(2);
        } else {
            return fail(ErrorInvalidName);
        }
    } else if (path.size() >= 2 && isSep(path[0], false) && isSep(path[1], false)) {
        kind = KUnc;
        rest = QStringView(path).sliced(2);
    } else if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == QLatin1Char(':')) {
        kind = KDrive;
        letter = path[0].toUpper();
        rest = QStringView(path).sliced(2);
    } else {
        // relative to the current folder (or to its drive root for "\dir")
        const QString cwd = fromHostPath(QDir::currentPath());
        if (cwd.isEmpty())
            return fail(ErrorPathNotFound);
        if (isSep(path[0], false))
            return resolve(volumeKey(cwd) + path, out, flags);
        return resolve(cwd + (cwd.endsWith(QLatin1Char('\\')) ? QString() : QStringLiteral("\\")) + path, out,
                       flags);
    }
    if (!extended && !(flags & NoLengthLimit) && path.size() >= 260)
        return fail(ErrorFilenameExcedRange);

    // The last name apart from its folder: a folder parsed a moment ago is taken as it was.
    QString lastRaw;
    QStringView folderRest;
    if (kind == KDrive) {
        qsizetype cut = rest.size() - 1;
        while (cut >= 0 && !isSep(rest[cut], extended))
            --cut;
        if (cut >= 0) {
            const QStringView last = rest.sliced(cut + 1);
            if (last != QLatin1String(".") && last != QLatin1String("..")) {
                lastRaw = last.toString();
                folderRest = rest.first(cut);
            }
        }
    }
    const ParsedFolder *parsed = nullptr;
    Drive drive;
    if (!lastRaw.isEmpty()) {
        for (const ParsedFolder &f : t_parsed) {
            if (f.letter == letter && f.extended == extended && f.rest == folderRest) {
                if (findDrive(letter, &drive) && driveVolumePresent(drive) && drive.root == f.hostRoot)
                    parsed = &f;
                break;
            }
        }
    }

    // split into names (those of a parsed folder are its own; only the last is new)
    QStringList names;
    if (!parsed) {
        QString cur;
        auto flush = [&]() -> bool {
            if (cur.isEmpty() || (!extended && cur == QLatin1String("."))) {
                cur.clear();
                return true;
            }
            if (cur == QLatin1String(".") || cur == QLatin1String("..")) {
                if (extended)
                    return false;
                if (!names.isEmpty())
                    names.removeLast();
                cur.clear();
                return true;
            }
            names.append(cur);
            cur.clear();
            return true;
        };
        qsizetype start = 0;
        for (qsizetype i = 0; i <= rest.size(); ++i) {
            if (i < rest.size() && !isSep(rest[i], extended))
                continue;
            cur = rest.sliced(start, i - start).toString();
            start = i + 1;
            if (!flush())
                return fail(ErrorInvalidName);
        }
    }

    QString hostRoot;
    if (parsed) {
        hostRoot = parsed->hostRoot;
        out->volume = parsed->volume;
        out->windowsRoot = parsed->windowsRoot;
    } else if (kind == KDrive) {
        Drive &d = drive;
        if (!findDrive(letter, &d))
            return fail(ErrorPathNotFound);
        if (!driveVolumePresent(d))
            return fail(ErrorNotReady);
        hostRoot = d.root;
        out->volume = QString(letter) + QLatin1Char(':');
        out->windowsRoot = out->volume + QLatin1Char('\\');
    } else if (kind == KUnc) {
        if (names.size() < 2)
            return fail(ErrorBadNetPath);
        Share s;
        bool knownServer = false;
        if (!findShare(names[0], names[1], &s, &knownServer))
            return fail(knownServer ? ErrorBadNetName : ErrorBadNetPath);
        // nothing mounted on the share's folder: the server is out of reach
        if (s.checkMount && !isMountPoint(s.root))
            return fail(ErrorBadNetPath);
        hostRoot = s.root;
        out->volume = QStringLiteral("\\\\") + names[0].toUpper() + QLatin1Char('\\') + names[1].toUpper();
        out->windowsRoot = QStringLiteral("\\\\") + names[0] + QLatin1Char('\\') + names[1] + QLatin1Char('\\');
        names.remove(0, 2);
    } else {
        if (names.isEmpty() || !names[0].endsWith(QLatin1Char('}')))
            return fail(ErrorInvalidName);
        const QString guid = names[0].mid(7, names[0].size() - 8);
        bool found = false;
        if (guid.compare(TempVolumeGuid, Qt::CaseInsensitive) == 0) {
            hostRoot = hostTempFolder();
            if (hostRoot.isEmpty())
                return fail(ErrorPathNotFound);
            out->volume = QStringLiteral("VOLUME{") + TempVolumeGuid.toUpper() + QLatin1Char('}');
            out->windowsRoot = QStringLiteral("\\\\?\\") + names[0] + QLatin1Char('\\');
            found = true;
        }
        for (const Drive &d : drives()) {
            if (found)
                break;
            if (driveGuid(d).compare(guid, Qt::CaseInsensitive) == 0) {
                if (!driveVolumePresent(d))
                    return fail(ErrorNotReady);
                hostRoot = d.root;
                out->volume = QString(d.letter) + QLatin1Char(':');
                out->windowsRoot = QStringLiteral("\\\\?\\") + names[0] + QLatin1Char('\\');
                found = true;
                break;
            }
        }
        if (!found)
            return fail(ErrorPathNotFound);
        names.removeFirst();
    }
    out->hostRoot = hostRoot;

    // the last name may carry a stream
    if ((parsed || !names.isEmpty()) && (flags & AllowStream)) {
        QString &last = parsed ? lastRaw : names.last();
        const qsizetype colon = last.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            QString stream = last.mid(colon + 1);
            last.truncate(colon);
            const qsizetype c2 = stream.indexOf(QLatin1Char(':'));
            if (c2 >= 0) {
                if (stream.mid(c2 + 1).compare(QLatin1String("$DATA"), Qt::CaseInsensitive) != 0)
                    return fail(ErrorInvalidName);
                stream.truncate(c2);
            }
            if (last.isEmpty() || !isValidWindowsName(stream.isEmpty() ? QStringLiteral("x") : stream))
                return fail(ErrorInvalidName);
            out->stream = stream;
        }
    }
    auto hostNameOf = [&](const QString &name, bool last, QString *h) {
        if (!(last && (flags & KeepLast)) && !isValidWindowsName(name))
            return fail(ErrorInvalidName);
        *h = windowsNameToHost(name);
        // (a UTF-16 unit takes at most three bytes)
        if (h->size() > 85 && enc(*h).size() > 255)
            return fail(ErrorFilenameExcedRange);
        return true;
    };
    // With a parsed folder the host names are its own and the last one's; the whole list is
    // made only when the names along the path are matched one by one.
    QStringList hostNames;
    QString lastHost;
    if (parsed) {
        if (!hostNameOf(lastRaw, true, &lastHost))
            return false;
    } else {
        hostNames.reserve(names.size());
        for (qsizetype i = 0; i < names.size(); ++i) {
            QString h;
            if (!hostNameOf(names[i], i == names.size() - 1, &h))
                return false;
            hostNames.append(h);
        }
        if (!hostNames.isEmpty())
            lastHost = hostNames.last();
    }
    auto allHostNames = [&]() -> const QStringList & {
        if (parsed && hostNames.isEmpty()) {
            hostNames = parsed->hostNames;
            hostNames.append(lastHost);
        }
        return hostNames;
    };
    out->lastName = parsed ? lastRaw : names.isEmpty() ? QString() : names.last();
    out->isRoot = !parsed && names.isEmpty();

    const qsizetype n = parsed ? parsed->hostNames.size() + 1 : hostNames.size();
    // The folder of the last name, joined once.
    QString hostFolder;
    if (parsed) {
        hostFolder = parsed->hostFolder;
    } else if (n >= 1) {
        hostFolder = joinHost(hostRoot, hostNames, n - 1);
        // Kept for the next path in this folder (its names passed the checks above).
        if (!lastRaw.isEmpty() && names.last() == lastRaw && names.size() == n) {
            ParsedFolder &f = t_parsed[t_nextParsed];
            t_nextParsed = (t_nextParsed + 1) % ParsedFolders;
            f.extended = extended;
            f.letter = letter;
            f.rest = folderRest.toString();
            f.hostRoot = hostRoot;
            f.names = names.mid(0, n - 1);
            f.hostNames = hostNames.mid(0, n - 1);
            f.hostFolder = hostFolder;
            f.volume = out->volume;
            f.windowsRoot = out->windowsRoot;
        }
    }
    auto join = [&](qsizetype count) {
        if (count == n - 1 && n >= 1)
            return hostFolder;
        if (count == n && n >= 1) {
            // (made in one piece: the path of every file looked up)
            if (hostFolder.endsWith(QLatin1Char('/')))
                return hostFolder + lastHost;
            return QString(hostFolder % QLatin1Char('/') % lastHost);
        }
        return joinHost(hostRoot, allHostNames(), count);
    };
    out->host = join(n);
    if (n == 0)
        return ok();
    // A host path the host cannot take: no name along it is looked up, one by one or at all.
    if (out->host.size() * 3 >= PATH_MAX && enc(out->host).size() >= PATH_MAX)
        return fail(ErrorFilenameExcedRange);
    if (flags & AsSpelt)
        return ok();

    // match existing names without regard to case
    const qsizetype matchCount = (flags & KeepLast) ? n - 1 : n;
    QString absent;   // a host path just seen not to exist
    if (matchCount == n && listedAsAbsent(hostFolder, lastHost, &out->folder)) {
        // the current listing of its folder holds the name in no spelling
        out->known = -1;
        return ok();
    }
    if (matchCount == n) {
        if (hostStat(out->host, false, &out->st)) {
            out->known = 1;
            return ok();
        }
        // A file in the middle of the path: nothing below it can be matched.
        if (errno == ENOTDIR)
            return ok();
        if (errno == ENOENT)
            absent = out->host;
    }
    allHostNames();
    qsizetype start = 0;
    QString cur = hostRoot;
    struct stat parentSt;
    if (n >= 2) {
        const QString parent = join(n - 1);
        if (::stat(enc(parent).constData(), &parentSt) == 0 && S_ISDIR(parentSt.st_mode)) {
            start = n - 1;
            cur = parent;
        }
    }
    struct stat st;
    for (qsizetype i = start; i < n; ++i) {
        const QString candidate = cur + (cur.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + hostNames[i];
        if (i >= matchCount) {
            cur = candidate;
            continue;
        }
        if (candidate != absent) {
            if (::lstat(enc(candidate).constData(), &st) == 0) {
                cur = candidate;
                continue;
            }
            if (errno != ENOENT) {
                cur = candidate;
                continue;
            }
        }
        bool ambiguous = false;
        // the parent's stat made above still describes it
        const QString match = matchName(cur, hostNames[i], &ambiguous, i == start && start > 0 ? &parentSt : nullptr);
        if (ambiguous)
            return fail(ErrorCaseDifferingNames);
        if (match.isEmpty()) {
            cur = candidate;
            for (qsizetype j = i + 1; j < n; ++j)
                cur += QLatin1Char('/') + hostNames[j];
            break;
        }
        cur = cur + (cur.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + match;
    }
    if (!absent.isEmpty() && cur == absent)
        out->known = -1;
    out->host = cur;
    return ok();
}

} // namespace detail

QString toHostPath(const QString &windowsPath)
{
    detail::Resolved r;
    if (!detail::resolve(windowsPath, &r))
        return {};
    return r.host;
}

QString realHostPath(const QString &windowsPath)
{
    const QString host = toHostPath(windowsPath);
    if (host.isEmpty())
        return {};
    char *real = ::realpath(QFile::encodeName(host).constData(), nullptr);
    if (!real)
        return {};
    const QString r = QFile::decodeName(real);
    ::free(real);
    return r;
}

QString fromHostPath(const QString &hostPath)
{
    QString h = hostPath;
    if (!h.startsWith(QLatin1Char('/')))
        h = QDir::currentPath() + QLatin1Char('/') + h;
    h = QDir::cleanPath(h);
    auto under = [&](const QString &root) -> qsizetype {
        if (root == QLatin1String("/"))
            return 1;
        if (h == root || h.startsWith(root + QLatin1Char('/')))
            return root.size() + 1;
        return -1;
    };
    qsizetype best = -1;
    QString prefix, root;
    for (const Drive &d : drives()) {
        const qsizetype len = under(d.root);
        if (len > best) {
            best = len;
            prefix = QString(d.letter) + QStringLiteral(":\\");
            root = d.root;
        }
    }
    for (const Share &s : shares()) {
        const qsizetype len = under(s.root);
        if (len > best) {
            best = len;
            prefix = QStringLiteral("\\\\") + s.server + QLatin1Char('\\') + s.share + QLatin1Char('\\');
            root = s.root;
        }
    }
    if (best < 0) {
        // the private temporary folder needs no drive
        const QString temp = hostTempFolder();
        if (!temp.isEmpty() && (h == temp || h.startsWith(temp + QLatin1Char('/')))) {
            best = temp.size() + 1;
            prefix = tempVolumeRoot();
            root = temp;
        }
    }
    if (best < 0) {
        setLastError(ErrorPathNotFound);
        return {};
    }
    const QString rest = root == QLatin1String("/") ? h.mid(1) : h.mid(root.size() + 1);
    QStringList parts;
    for (const QString &p : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(hostNameToWindows(p));
    setLastError(ErrorSuccess);
    return prefix + parts.join(QLatin1Char('\\'));
}

QString tempVolumeRoot()
{
    return QStringLiteral("\\\\?\\Volume{") + TempVolumeGuid + QStringLiteral("}\\");
}

QString hostNameToWindows(const QString &hostName)
{
    qsizetype i = 0;
    while (i < hostName.size() && !isForbidden(hostName[i].unicode()))
        ++i;
    if (i == hostName.size())
        return hostName; // nothing to map: no copy
    QString out = hostName;
    for (; i < out.size(); ++i) {
        if (isForbidden(out[i].unicode()))
            out[i] = QChar(char16_t(0xF000 + out[i].unicode()));
    }
    return out;
}

QString windowsNameToHost(const QString &windowsName)
{
    auto mapped = [](char16_t u) { return u > 0xF000 && u < 0xF080 && isForbidden(char16_t(u - 0xF000)); };
    qsizetype i = 0;
    while (i < windowsName.size() && !mapped(windowsName[i].unicode()))
        ++i;
    if (i == windowsName.size())
        return windowsName; // nothing to map: no copy
    QString out = windowsName;
    for (; i < out.size(); ++i) {
        const char16_t u = out[i].unicode();
        if (mapped(u))
            out[i] = QChar(char16_t(u - 0xF000));
    }
    return out;
}

bool isValidWindowsName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        if (isForbidden(c.unicode()) || c == QLatin1Char('/'))
            return false;
    }
    return true;
}

bool isHostPathArgument(const QString &argument)
{
    const qsizetype colon = argument.indexOf(QLatin1Char(':'));
    const QString before = colon < 0 ? argument : argument.left(colon);
    return before.indexOf(QLatin1Char('/'), 1) >= 1;
}

QString userPathToWindows(const QString &text)
{
    if (text.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        const QString local = QUrl(text).toLocalFile();
        return local.isEmpty() ? text : fromHostPath(local);
    }
    if (text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1String("//")))
        return fromHostPath(text);
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        return fromHostPath(QDir::homePath() + text.mid(1));
    if (text.size() >= 2 && isAsciiLetter(text[0]) && text[1] == QLatin1Char(':'))
        return text;
    if (text.startsWith(QLatin1String("\\\\")) || text.startsWith(QLatin1String("//")))
        return text;
    if (text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('\\')))
        return fromHostPath(text);
    return text;
}

QString volumeKey(const QString &windowsPath)
{
    QString t = windowsPath;
    bool extended = false;
    if (t.size() >= 4 && isSep(t[0], false) && isSep(t[1], false)
        && (t[2] == QLatin1Char('?') || t[2] == QLatin1Char('.')) && isSep(t[3], false)) {
        extended = true;
        t = t.mid(4);
        if (t.startsWith(QLatin1String("UNC\\"), Qt::CaseInsensitive)) {
            t = QStringLiteral("\\\\") + t.mid(4);
        } else if (t.startsWith(QLatin1String("Volume{"), Qt::CaseInsensitive)) {
            const qsizetype end = t.indexOf(QLatin1Char('}'));
            const QString guid = t.mid(7, end - 7);
            for (const Drive &d : drives()) {
                if (end > 7 && detail::driveGuid(d).compare(guid, Qt::CaseInsensitive) == 0)
                    return QString(d.letter) + QLatin1Char(':');
            }
            return t.left(end + 1).toUpper();
        }
    }
    if (t.size() >= 2 && isSep(t[0], false) && isSep(t[1], false)) {
        QStringList parts;
        QString cur;
        for (qsizetype i = 2; i < t.size() && parts.size() < 2; ++i) {
            if (isSep(t[i], extended)) {
                if (!cur.isEmpty())
                    parts.append(cur);
                cur.clear();
            } else {
                cur.append(t[i]);
            }
        }
        if (!cur.isEmpty() && parts.size() < 2)
            parts.append(cur);
        return QStringLiteral("\\\\") + parts.join(QLatin1Char('\\')).toUpper();
    }
    if (t.size() >= 2 && isAsciiLetter(t[0]) && t[1] == QLatin1Char(':'))
        return t.left(2).toUpper();
    const QString cwd = fromHostPath(QDir::currentPath());
    return cwd.isEmpty() ? QString() : volumeKey(cwd);
}

} // namespace win
