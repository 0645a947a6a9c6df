// The process's table of open handles, for the share modes between them and the delete they
// block, with the records known through them, and of the files it created (WinFileObject.h).
#include "WinFileObject.h"

#include <QHash>

#include <mutex>
#include <sys/stat.h>

namespace win {

namespace detail {

namespace {

struct OpenRecord
{
    FileObject *object;
    quint32 access;
    quint32 share;
};

ShortLock g_shareMutex;
QMultiHash<ShareKey, OpenRecord> g_open;
// Open handles with data access and without ShareDelete, by file (guarded by g_shareMutex).
QHash<std::pair<quint64, quint64>, int> g_blockingDelete;
// Files this process created, by host path, with the identity they were created with, until this
// process renames or deletes them (guarded by g_shareMutex): a rename of such a file (a copy from
// its temporary name to its own) needs no look at it to know what it is.
QHash<QString, std::pair<quint64, quint64>> g_created;

constexpr quint32 ReadBits = GenericRead | GenericAll | FileReadData;
constexpr quint32 WriteBits = GenericWrite | GenericAll | FileWriteData | FileAppendData;
constexpr quint32 DeleteBits = GenericAll | AccessDelete;

ShareKey shareKeyOf(const HostStat &st, const QString &stream)
{
    return ShareKey{st.dev, st.ino, stream};
}

bool conflicts(quint32 access, quint32 share, const OpenRecord &e)
{
    // opens without data access take no part in sharing
    constexpr quint32 data = ReadBits | WriteBits | DeleteBits;
    if (!(access & data) || !(e.access & data))
        return false;
    if ((access & ReadBits) && !(e.share & ShareRead))
        return true;
    if ((access & WriteBits) && !(e.share & ShareWrite))
        return true;
    if ((access & DeleteBits) && !(e.share & ShareDelete))
        return true;
    if ((e.access & ReadBits) && !(share & ShareRead))
        return true;
    if ((e.access & WriteBits) && !(share & ShareWrite))
        return true;
    if ((e.access & DeleteBits) && !(share & ShareDelete))
        return true;
    return false;
}

} // namespace

bool shareAllows(const HostStat &st, const QString &stream, quint32 access, quint32 share)
{
    const ShareKey key = shareKeyOf(st, stream);
    std::lock_guard lock(g_shareMutex);
    for (auto it = g_open.constFind(key); it != g_open.constEnd() && it.key() == key; ++it) {
        if (conflicts(access, share, *it))
            return false;
    }
    return true;
}

void forgetRecordless(const HostStat &st)
{
    const ShareKey key = shareKeyOf(st, QString());
    std::lock_guard lock(g_shareMutex);
    for (auto it = g_open.constFind(key); it != g_open.constEnd() && it.key() == key; ++it) {
        it->object->recordless = false;
        it->object->recordKnown = false;
        ++it->object->recordChanges;
    }
}

void forgetKnownRecords(const HostStat &st)
{
    const ShareKey key = shareKeyOf(st, QString());
    std::lock_guard lock(g_shareMutex);
    for (auto it = g_open.constFind(key); it != g_open.constEnd() && it.key() == key; ++it) {
        it->object->recordKnown = false;
        ++it->object->recordChanges;
    }
}

quint64 recordChanges(const FileObject *f)
{
    std::lock_guard lock(g_shareMutex);
    return f->recordChanges;
}

void rememberRecord(FileObject *f, const DosRecord &record, quint64 changesBefore)
{
    std::lock_guard lock(g_shareMutex);
    if (f->recordChanges != changesBefore + 1)
        return;
    f->knownRecord = record;
    f->recordKnown = true;
}

bool openWithoutShareDelete(const HostStat &st)
{
    std::lock_guard lock(g_shareMutex);
    return g_blockingDelete.contains({st.dev, st.ino});
}

void rememberCreated(const QString &host, const HostStat &st)
{
    std::lock_guard lock(g_shareMutex);
    if (g_created.size() >= 4096)
        g_created.clear();
    g_created.insert(host, {st.dev, st.ino});
}

void forgetCreated(const QString &host)
{
    std::lock_guard lock(g_shareMutex);
    g_created.remove(host);
}

void forgetCreatedBelow(const QString &hostFolder)
{
    const QString prefix = hostFolder + QLatin1Char('/');
    std::lock_guard lock(g_shareMutex);
    g_created.removeIf([&](const auto &it) { return it.key().startsWith(prefix); });
}

// The identity of a file this process created under the host path, still under it as far as this
// process knows.
bool createdHere(const QString &host, HostStat *st)
{
    std::lock_guard lock(g_shareMutex);
    const auto it = g_created.constFind(host);
    if (it == g_created.constEnd())
        return false;
    *st = HostStat();
    st->dev = it->first;
    st->ino = it->second;
    st->mode = S_IFREG | 0600;
    st->nlink = 1;
    return true;
}


void registerOpen(FileObject *f, const HostStat &st)
{
    f->shareKey = shareKeyOf(st, f->stream);
    f->dev = st.dev;
    f->ino = st.ino;
    f->blocksDelete = !(f->share & ShareDelete) && (f->access & (ReadBits | WriteBits | DeleteBits));
    std::lock_guard lock(g_shareMutex);
    g_open.insert(f->shareKey, OpenRecord{f, f->access, f->share});
    if (f->blocksDelete)
        ++g_blockingDelete[{f->dev, f->ino}];
}

void unregisterOpen(FileObject *f)
{
    std::lock_guard lock(g_shareMutex);
    if (f->blocksDelete) {
        f->blocksDelete = false;
        const auto it = g_blockingDelete.find({f->dev, f->ino});
        if (it != g_blockingDelete.end() && --it.value() <= 0)
            g_blockingDelete.erase(it);
    }
    for (auto it = g_open.find(f->shareKey); it != g_open.end() && it.key() == f->shareKey; ++it) {
        if (it->object == f) {
            g_open.erase(it);
            break;
        }
    }
}

} // namespace detail

} // namespace win
