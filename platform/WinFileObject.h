// What a handle of the Windows file layer (WinFile.h) is, and the process's table of open handles
// and of files it created (WinHandleTable.cpp). Not for use outside platform/.
#pragma once

#include "WinFile.h"
#include "WinInternal.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <cerrno>

namespace win {

namespace detail {
// A file (or a named stream of it) as the share modes see it.
struct ShareKey
{
    quint64 dev = 0;
    quint64 ino = 0;
    QString stream;
    bool operator==(const ShareKey &o) const { return dev == o.dev && ino == o.ino && stream == o.stream; }
};
inline size_t qHash(const ShareKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.dev, k.ino, k.stream);
}
} // namespace detail

struct FileObject
{
    enum Kind { File, Folder, Link, Stream } kind = File;
    int fd = -1;
    QString path;               // Windows path as given
    QString host;
    QString hostRoot;           // host folder of its drive or share
    QString stream;             // host name of the stream ("user." + name)
    detail::ShareKey shareKey;
    quint32 access = 0;
    quint32 share = 0;
    bool canRead = false;
    bool canWrite = false;
    bool append = false;
    bool written = false;
    // Created (or emptied) here while the file had no stored attributes, and none stored since by
    // this process: the archive bit is set and nothing needs reading from the file's record.
    std::atomic<bool> recordless = false;
    // The record stored through this handle (its times), with no record stored or removed by this
    // process for the file since: the handle reads it from here.
    std::atomic<bool> recordKnown = false;
    detail::DosRecord knownRecord;
    // Records of its file stored or removed by this process while the handle is open (guarded by
    // g_shareMutex): a store through the handle with no other in between counts exactly one.
    quint64 recordChanges = 0;
    // A file this handle created: its identity and mode as the create left them.
    detail::HostStat created;
    bool createdKnown = false;
    // The open to read looked at the file through its descriptor: statAtOpen holds what it saw.
    bool seenAtOpen = false;
    detail::HostStat statAtOpen;
    bool keepsAccessTime = false; // opened with FlagKeepAccessTime where the system allows it
    bool deleteOnClose = false;
    // Made without a name (O_TMPFILE) for path (FlagUnnamedUntilLinked): no entry of its folder
    // until linkUnnamed gives it one.
    bool unnamed = false;
    bool pathOnly = false;      // the descriptor was opened with O_PATH (no access to the data)
    // Counted among the open handles of its file that keep others from deleting or renaming it.
    bool blocksDelete = false;
    quint64 dev = 0, ino = 0;
    QByteArray data;            // stream content
    qint64 pos = 0;             // stream position
};

namespace detail {

// The table of open handles (WinHandleTable.cpp): an opened handle is entered with the identity
// of its file, so the share modes of the others are checked against it, and taken out on close.
void registerOpen(FileObject *f, const HostStat &st);
void unregisterOpen(FileObject *f);
// Records of the handle's file stored or removed by this process while it is open.
quint64 recordChanges(const FileObject *f);
// The handle stored record; it keeps it when nothing else was stored or removed for its file in
// between (stores of other files, by other threads, do not count).
void rememberRecord(FileObject *f, const DosRecord &record, quint64 changesBefore);

inline bool wantsRead(quint32 a) { return a & (GenericRead | FileReadData); }
inline bool wantsWrite(quint32 a) { return a & (GenericWrite | FileWriteData | FileAppendData); }

// Retries a call interrupted by a signal.
template <typename F>
auto noIntr(F f)
{
    decltype(f()) r;
    do {
        r = f();
    } while (r < 0 && errno == EINTR);
    return r;
}

// Named streams (WinFileStream.cpp): opens the stream the resolved path names into f, or
// InvalidHandle with the last error set (f is left to the caller then).
Handle openStream(FileObject *f, const Resolved &r, Disposition disposition, quint32 flags);
// Stores the stream content of f back in its extended attribute.
bool writeStreamBack(FileObject *f);

} // namespace detail

} // namespace win
