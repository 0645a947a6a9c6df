// Copy speed of the backup worker (TWinCopyThread with attributes and time stamps, as the backup
// engine runs it) against `cp -a` on the same data, small files and one large file apart, each
// also with verification (written, flushed, dropped from the cache and read back).
//
// Each file goes through its own worker as the engine does it: create, start, poll Done while
// processing events, read the code, free. The owner polls as the engine's wait loop does at full
// speed (process events, yield, look at Done); a second figure for small files has the owner
// sleep in its event loop until the worker wakes it, and a third runs each small file in the
// calling thread, as the engine does when no copy time-out is set (verified small files are
// measured both ways). Both sides start from a warm page cache with no dirty pages and write
// into fresh folders of the same file system; every side runs
// ORV_BENCH_ROUNDS times (at least 3), the sides taking turns within each round, and the medians
// count. The first copy of each side is compared with the source (diff -r) outside the timing.
//
// The verified copies are also set against the floor of this disk: per file exactly what a
// verification must do and nothing else, in plain system calls (read the source, create and write
// the copy with its CRC-32, flush it to the disk, drop its pages from the cache, read it back for
// its CRC-32), once with fdatasync and once with fsync as the flush, and once without flush, drop
// and read-back (the same minimal copy unverified). The floor writes and reads a large file the
// way that was fastest here (write-back started at each block and the cache left 16 MiB behind,
// the next blocks asked for ahead of each read), which is also how the verified copy does it.
// For small files, where the flush of each file costs the time, no verified copy can beat it, and
// floor verified / floor unverified is the best verified / unverified ratio the disk allows. For
// one large file take it as a reference: the disk's write speed bounds both sides, and the
// worker has come out below the floor program in runs on a busy machine.
//
// The verified small files are also copied the way the backup engine copies files of one block
// when a copy time-out is set (the default): through the run's worker queue, where verified
// copies are written in batches and flushed and read back behind them (each file's data written
// and on stable storage, by its own flush or by one commit of its batch's file system, dropped
// from the cache and read back before its result). Its lines set it against the same
// road unverified (the verified / unverified ratio for the engine) and against the floor
// above, which flushes file by file.
//
//   copy_bench [small-file-count] [large-file-MiB] [verified-small-file-count]
// A count of 0 leaves that part out.
#include "BenchSupport.h"
#include "foundation/FileUtils.h"
#include "platform/WinAttributes.h"
#include "platform/WinDrives.h"
#include "platform/WinFile.h"
#include "transfer/WinCopyThread.h"
#include "transfer/WorkerQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

struct Tree
{
    QString root;        // host folder
    QStringList files;   // relative names with "/"
    QStringList folders; // relative folder names with "/", parents first
    qint64 bytes = 0;
};

QByteArray randomBlock()
{
    QRandomGenerator g(42);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (char &c : block)
        c = char(g.bounded(256));
    return block;
}

// Files of 1 to 8 KiB in 120 folders.
Tree makeSmallTree(const QString &root, int count)
{
    Tree t;
    t.root = root;
    QRandomGenerator g(7);
    const QByteArray block = randomBlock();
    for (int d = 0; d < 20; ++d) {
        const QString dir = QStringLiteral("d%1").arg(d);
        t.folders << dir;
        for (int s = 0; s < 5; ++s)
            t.folders << dir + QStringLiteral("/s%1").arg(s);
    }
    for (const QString &f : t.folders)
        QDir().mkpath(root + QLatin1Char('/') + f);
    // Files go folder by folder, in the order a walk of the tree meets them.
    for (int i = 0; i < count; ++i) {
        const QString name = t.folders.at(int(qint64(i) * t.folders.size() / count)) + QStringLiteral("/f%1.dat").arg(i);
        const int size = 1024 + int(g.bounded(7 * 1024 + 1));
        QFile f(root + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(block.constData() + g.bounded(block.size() - size), size) != size)
            bench::ProjectFailed(QStringLiteral("cannot write the tree"));
        t.files << name;
        t.bytes += size;
    }
    return t;
}

Tree makeLarge(const QString &root, int mib)
{
    Tree t;
    t.root = root;
    QDir().mkpath(root);
    const QByteArray block = randomBlock();
    QFile big(root + QStringLiteral("/large.bin"));
    if (!big.open(QIODevice::WriteOnly))
        bench::ProjectFailed(QStringLiteral("cannot write the large file"));
    for (int i = 0; i < mib; ++i)
        if (big.write(block) != block.size())
            bench::ProjectFailed(QStringLiteral("cannot write the large file"));
    t.files << QStringLiteral("large.bin");
    t.bytes = qint64(mib) << 20;
    return t;
}

void warm(const QString &root, const Tree &t)
{
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (const QString &name : t.files) {
        QFile f(root + QLatin1Char('/') + name);
        if (f.open(QIODevice::ReadOnly))
            while (f.read(buf.data(), buf.size()) > 0) {
            }
    }
}

QString win(const QString &rel)
{
    QString r = rel;
    r.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("B:\\") + r;
}

// The options of a backup copy: attributes and times, verified on request.
TCopyOptions backupCopyOptions(bool verify)
{
    TCopyOptions options = TCopyOption::Attributes | TCopyOption::TimeStamp | TCopyOption::CheckTime;
    if (verify)
        options |= TCopyOption::Verify;
    return options;
}

enum class Owner { Polls, Sleeps, Inline };

// Copies the tree from B:\<src> to B:\<dest> with one worker per file; seconds, -1 on a failure.
double workerCopy(const Tree &t, const QString &src, const QString &dest, bool verify, Owner owner)
{
    const quint32 bufSize = 4 * 1024 * 1024; // the engine's default buffer
    const TCopyOptions options = backupCopyOptions(verify);
    ::sync();
    QElapsedTimer timer;
    timer.start();
    win::createDirectory(win(dest));
    for (const QString &f : t.folders)
        win::createDirectory(win(dest + QLatin1Char('/') + f));
    for (const QString &name : t.files) {
        TWinCopyThread w(win(src + QLatin1Char('/') + name), win(dest + QLatin1Char('/') + name), nullptr, options, true,
                         bufSize);
        w.SetOnProgress([](TFileAction, qint64, bool) {});
        w.SetRunInCallingThread(owner == Owner::Inline);
        w.Start();
        if (owner == Owner::Polls) {
            while (!w.Done()) {
                QCoreApplication::processEvents();
                QThread::yieldCurrentThread();
            }
        } else {
            while (!w.Done())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // the worker wakes it when done
        }
        if (w.ErrorCode() != 0) {
            std::fprintf(stderr, "worker failed on %s: %08x %s\n", qPrintable(name), w.ErrorCode(),
                         qPrintable(w.SysErrorMsg()));
            return -1;
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

// The same as the backup engine copies files of one block: through the run's queue of workers
// (TWorkerQueue), up to 32 files ahead, without progress handlers, each file with a buffer of its
// size, results taken in order, and all copies of a folder settled before the next folder (as
// the engine does before it sets a folder's times). Verified copies are flushed and read back in
// batches there. Seconds, -1 on a failure.
//
// With asRun the work is split as in a backup run: the source's attributes and times come from
// the walk's look at it (in this thread), the worker gets the times to set through its handle
// and reports the copy's attributes from there, and the attributes (or times) are set by name
// afterwards only where they differ (or could not be set). Without it the worker reads the
// source's facts and sets times and attributes itself.
double queuedCopy(const Tree &t, const QString &src, const QString &dest, bool verify, bool asRun = false)
{
    constexpr size_t maxAhead = 32;
    const TCopyOptions options = asRun ? (verify ? TCopyOptions(TCopyOption::Verify) : TCopyOptions()) : backupCopyOptions(verify);
    ::sync();
    QElapsedTimer timer;
    timer.start();
    TWorkerQueue queue;
    struct Pending
    {
        std::unique_ptr<TWinCopyThread> worker;
        win::FileAttributeData source;
    };
    std::deque<Pending> pending;
    bool failed = false;
    auto settle = [&](size_t keep) {
        while (!pending.empty() && (pending.size() > keep || pending.front().worker->HasReturned())) {
            TWinCopyThread *w = pending.front().worker.get();
            while (!queue.WaitFor(w, 10)) {
            }
            if (w->ErrorCode() != 0 && !failed) {
                std::fprintf(stderr, "worker failed on %s: %08x %s\n", qPrintable(w->SourceName), w->ErrorCode(),
                             qPrintable(w->SysErrorMsg()));
                failed = true;
            }
            if (asRun && w->ErrorCode() == 0) {
                const win::FileAttributeData &a = pending.front().source;
                if (w->OwnerTimeResult() != 0
                    && !win::setFileTimes(w->DestName, &a.creationTime, &a.lastAccessTime, &a.lastWriteTime))
                    failed = true;
                const quint32 wanted = a.attributes & faSettable;
                if (wanted != w->AttributesAtClose() && !win::setFileAttributes(w->DestName, wanted))
                    failed = true;
            }
            pending.pop_front();
        }
    };
    win::createDirectory(win(dest));
    for (const QString &f : t.folders)
        win::createDirectory(win(dest + QLatin1Char('/') + f));
    QString folder;
    for (const QString &name : t.files) {
        const QString here = name.left(name.lastIndexOf(QLatin1Char('/')));
        if (here != folder)
            settle(0);
        folder = here;
        settle(maxAhead - 1);
        Pending p;
        if (asRun) {
            if (!win::getFileAttributesEx(win(src + QLatin1Char('/') + name), &p.source))
                return -1;
        } else {
            p.source.size = QFileInfo(t.root + QLatin1Char('/') + name).size();
        }
        const quint32 bufSize = qMax<quint32>(65536, qNextPowerOfTwo(quint32(p.source.size)));
        p.worker = std::make_unique<TWinCopyThread>(win(src + QLatin1Char('/') + name),
                                                    win(dest + QLatin1Char('/') + name), nullptr, options, true,
                                                    bufSize);
        if (asRun)
            p.worker->SetOwnerTimes(p.source.creationTime, p.source.lastAccessTime, p.source.lastWriteTime, true);
        p.worker->SetQueue(&queue);
        p.worker->Start();
        pending.push_back(std::move(p));
    }
    settle(0);
    return failed ? -1 : timer.nsecsElapsed() / 1e9;
}

enum class Floor { Unverified, DataSync, FullSync };

// The floor described at the top, on the host paths below base; seconds, -1 on a failure.
double floorCopy(const QString &base, const Tree &t, const QString &src, const QString &dest, Floor floor)
{
    const size_t bufSize = 4 * 1024 * 1024;
    std::unique_ptr<char[]> buffer(new char[bufSize]);
    char *buf = buffer.get();
    const QByteArray from = QFile::encodeName(base + QLatin1Char('/') + src + QLatin1Char('/'));
    const QByteArray to = QFile::encodeName(base + QLatin1Char('/') + dest + QLatin1Char('/'));
    ::sync();
    QElapsedTimer timer;
    timer.start();
    ::mkdir(to.constData(), 0755);
    for (const QString &f : t.folders)
        ::mkdir((to + QFile::encodeName(f)).constData(), 0755);
    for (const QString &name : t.files) {
        const QByteArray rel = QFile::encodeName(name);
        const int in = ::open((from + rel).constData(), O_RDONLY | O_CLOEXEC);
        const int out = ::open((to + rel).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (in < 0 || out < 0)
            return -1;
        ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL); // as cp and the worker read a source
        uLong crc = crc32(0, nullptr, 0);
        off_t at = 0, dropped = 0;
        for (;;) {
            const ssize_t got = ::read(in, buf, bufSize);
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            crc = crc32_z(crc, reinterpret_cast<const Bytef *>(buf), size_t(got));
            if (::write(out, buf, size_t(got)) != got)
                return -1;
            // A large file goes to the disk while it is written, and what lies 16 MiB behind
            // leaves the cache (else a large copy fills the cache and the writer is throttled),
            // as the verified copy does it.
            if (floor != Floor::Unverified) {
                ::sync_file_range(out, at, got, SYNC_FILE_RANGE_WRITE);
                const off_t lag = 16 * 1024 * 1024;
                if (at + got - lag > dropped) {
                    ::sync_file_range(out, dropped, at + got - lag - dropped,
                                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
                    ::posix_fadvise(out, dropped, at + got - lag - dropped, POSIX_FADV_DONTNEED);
                    dropped = at + got - lag;
                }
            }
            at += got;
            if (size_t(got) < bufSize)
                break;
        }
        ::close(in);
        if (floor != Floor::Unverified) {
            if ((floor == Floor::DataSync ? ::fdatasync(out) : ::fsync(out)) != 0)
                return -1;
            ::posix_fadvise(out, 0, 0, POSIX_FADV_DONTNEED);
            ::posix_fadvise(out, 0, 0, POSIX_FADV_SEQUENTIAL);
            uLong back = crc32(0, nullptr, 0);
            off_t asked = 0;
            for (off_t pos = 0;;) {
                // the disk reads ahead of the checksum (the system's own read-ahead gives up
                // easily here when memory is short): as the verification does it
                const off_t ahead = 8 * 1024 * 1024;
                if (pos > 0 && pos + off_t(bufSize) + ahead / 2 > asked) {
                    const off_t upTo = pos + off_t(bufSize) + ahead;
                    ::posix_fadvise(out, std::max(asked, pos), upTo - std::max(asked, pos), POSIX_FADV_WILLNEED);
                    asked = upTo;
                }
                const ssize_t got = ::pread(out, buf, bufSize, pos);
                if (got < 0)
                    return -1;
                back = crc32_z(back, reinterpret_cast<const Bytef *>(buf), size_t(got));
                pos += got;
                if (size_t(got) < bufSize)
                    break;
            }
            if (back != crc)
                return -1;
        }
        ::close(out);
    }
    return timer.nsecsElapsed() / 1e9;
}

double cpCopy(const QString &base, const QString &src, const QString &dest)
{
    ::sync();
    return bench::RunPeer(QStringLiteral("cp"), {QStringLiteral("-a"), base + QLatin1Char('/') + src, base + QLatin1Char('/') + dest});
}

void checkCopy(const QString &base, const QString &src, const QString &dest)
{
    if (!bench::Check(QStringLiteral("diff"), {QStringLiteral("-r"), QStringLiteral("-q"), base + QLatin1Char('/') + src,
                                               base + QLatin1Char('/') + dest}))
        bench::ProjectFailed(dest + QStringLiteral(" differs from ") + src);
}

struct Figures
{
    double worker = 0, verified = 0, cp = 0, sleeping = 0, inlined = 0;
    double floorPlain = 0, floorData = 0, floorFull = 0, verifiedInline = 0;
    double queued = 0, queuedVerified = 0, queuedRun = 0;
};

enum Sides {
    Plain = 1,
    Verified = 2,
    Sleeping = 4,
    Cp = 8,
    Inlined = 16,
    FloorPlain = 32,
    FloorData = 64,
    FloorFull = 128,
    VerifiedInline = 256,
    Queued = 512,
    QueuedVerified = 1024,
    QueuedRun = 2048,
    Floors = FloorPlain | FloorData | FloorFull
};

// Every round runs each chosen side once, in turn, so that a change of the machine's load
// during the run weighs on all sides alike; the medians over the rounds count.
Figures measure(const QString &base, const QString &src, const Tree &t, int sides)
{
    struct Side
    {
        int bit;
        bool peer;
        QString stem;
        std::function<double(const QString &)> copy;
        double *figure;
        std::vector<double> times;
    };
    Figures f;
    std::vector<Side> all = {
        {Cp, true, QStringLiteral("cp"), [&](const QString &d) { return cpCopy(base, src, d); }, &f.cp, {}},
        {Plain, false, QStringLiteral("w"), [&](const QString &d) { return workerCopy(t, src, d, false, Owner::Polls); },
         &f.worker, {}},
        {Verified, false, QStringLiteral("v"), [&](const QString &d) { return workerCopy(t, src, d, true, qEnvironmentVariableIsSet("VINL") ? Owner::Inline : Owner::Polls); },
         &f.verified, {}},
        {Inlined, false, QStringLiteral("i"), [&](const QString &d) { return workerCopy(t, src, d, false, Owner::Inline); },
         &f.inlined, {}},
        {VerifiedInline, false, QStringLiteral("vi"),
         [&](const QString &d) { return workerCopy(t, src, d, true, Owner::Inline); }, &f.verifiedInline, {}},
        {FloorPlain, true, QStringLiteral("fu"), [&](const QString &d) { return floorCopy(base, t, src, d, Floor::Unverified); },
         &f.floorPlain, {}},
        {FloorData, true, QStringLiteral("fd"), [&](const QString &d) { return floorCopy(base, t, src, d, Floor::DataSync); },
         &f.floorData, {}},
        {FloorFull, true, QStringLiteral("ff"), [&](const QString &d) { return floorCopy(base, t, src, d, Floor::FullSync); },
         &f.floorFull, {}},
        {Queued, false, QStringLiteral("q"), [&](const QString &d) { return queuedCopy(t, src, d, false); }, &f.queued, {}},
        {QueuedVerified, false, QStringLiteral("qv"), [&](const QString &d) { return queuedCopy(t, src, d, true); },
         &f.queuedVerified, {}},
        {QueuedRun, false, QStringLiteral("r"), [&](const QString &d) { return queuedCopy(t, src, d, false, true); },
         &f.queuedRun, {}},
        {Sleeping, false, QStringLiteral("s"), [&](const QString &d) { return workerCopy(t, src, d, false, Owner::Sleeps); },
         &f.sleeping, {}},
    };
    // For profiling one side alone: ORV_BENCH_SIDES holds the bits of the sides to run.
    if (qEnvironmentVariableIsSet("ORV_BENCH_SIDES"))
        sides &= qEnvironmentVariableIntValue("ORV_BENCH_SIDES");
    int n = 0;
    for (int round = 0; round < bench::Rounds(); ++round) {
        for (Side &side : all) {
            if (!(sides & side.bit))
                continue;
            const QString dest = side.stem + QString::number(n++);
            const double s = side.copy(dest);
            if (s < 0)
                side.peer ? bench::PeerFailed(side.stem) : bench::ProjectFailed(side.stem);
            if (round == 0)
                checkCopy(base, src, dest);
            QDir(base + QLatin1Char('/') + dest).removeRecursively();
            side.times.push_back(s);
        }
    }
    for (Side &side : all)
        *side.figure = bench::Median(side.times);
    return f;
}

void printFloor(const char *what, const Figures &f)
{
    const QByteArray w(what);
    bench::PrintRatio((w + ", verified/floor").constData(), f.verified, f.floorData, "floor (fdatasync)");
    bench::PrintRatio((w + ", verified/floor fsync").constData(), f.verified, f.floorFull, "floor (fsync)");
    bench::PrintRatio((w + ", floor verif./unverif.").constData(), f.floorData, f.floorPlain, "floor unverified");
    bench::PrintRatio((w + ", floor/our unverified").constData(), f.floorData, f.worker, "unverified copy");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int smallCount = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int largeMiB = argc > 2 ? std::atoi(argv[2]) : 1024;
    // Verification flushes every file to the disk: its small-file figure uses a tree of its own.
    const int verifiedCount = argc > 3 ? std::atoi(argv[3]) : 2000;

    QTemporaryDir base(bench::WorkBase() + QStringLiteral("/copy-bench-XXXXXX"));
    if (!base.isValid())
        return 1;
    win::Drive drive;
    drive.letter = QLatin1Char('B');
    drive.root = base.path();
    win::setDriveTable({drive});

    const int cores = bench::PinToCores();
    std::printf("copy: %d files of 1-8 KiB (%d for verification) and one file of %d MiB in %s; medians of %d rounds; "
                "ratio = project time / peer time\n",
                smallCount, verifiedCount, largeMiB, qPrintable(base.path()), bench::Rounds());
    bench::PrintConditions(cores);
    if (smallCount > 0) {
        const Tree small = makeSmallTree(base.path() + QStringLiteral("/small"), smallCount);
        warm(base.path() + QStringLiteral("/small"), small);
        const Figures s =
            measure(base.path(), QStringLiteral("small"), small, Cp | Plain | Sleeping | Inlined | Queued | QueuedRun);
        std::printf("small files: worker %.0f files/s, cp -a %.0f files/s\n", small.files.size() / s.worker,
                    small.files.size() / s.cp);
        bench::PrintRatio("small files, plain copy", s.worker, s.cp, "cp -a");
        bench::PrintRatio("small files, owner sleeping", s.sleeping, s.cp, "cp -a");
        bench::PrintRatio("small files, calling thread", s.inlined, s.cp, "cp -a");
        bench::PrintRatio("small files, queued", s.queued, s.cp, "cp -a");
        bench::PrintRatio("small files, queued as a backup run", s.queuedRun, s.cp, "cp -a");
    }
    if (verifiedCount > 0) {
        const Tree few = makeSmallTree(base.path() + QStringLiteral("/few"), verifiedCount);
        warm(base.path() + QStringLiteral("/few"), few);
        const Figures v = measure(base.path(), QStringLiteral("few"), few,
                                  Cp | Plain | Verified | VerifiedInline | Floors | Queued | QueuedVerified);
        std::printf("%d small files verified: %.0f files/s\n", verifiedCount, few.files.size() / v.verified);
        bench::PrintRatio("small files, plain copy (subset)", v.worker, v.cp, "cp -a");
        bench::PrintRatio("small files, verified", v.verified, v.cp, "cp -a");
        bench::PrintRatio("small files, verified/unverified", v.verified, v.worker, "unverified copy");
        printFloor("small files", v);
        bench::PrintRatio("small files, verified, calling thr.", v.verifiedInline, v.floorData, "floor (fdatasync)");
        // The engine's road (a time-out set): the run's queue, verified copies flushed in batches.
        bench::PrintRatio("small files, queued, plain copy", v.queued, v.cp, "cp -a");
        bench::PrintRatio("small files, queued verified/unverif.", v.queuedVerified, v.queued, "queued unverified");
        bench::PrintRatio("small files, queued verified/worker", v.queuedVerified, v.worker, "unverified copy");
        bench::PrintRatio("small files, queued verified/floor", v.queuedVerified, v.floorData, "per-file floor");
    }
    if (largeMiB > 0) {
        const Tree large = makeLarge(base.path() + QStringLiteral("/large"), largeMiB);
        warm(base.path() + QStringLiteral("/large"), large);
        const Figures l = measure(base.path(), QStringLiteral("large"), large, Cp | Plain | Verified | Floors);
        const double mib = double(large.bytes) / (1 << 20);
        std::printf("large file: worker %.0f MiB/s, verified %.0f MiB/s, cp -a %.0f MiB/s\n", mib / l.worker,
                    mib / l.verified, mib / l.cp);
        bench::PrintRatio("large file, plain copy", l.worker, l.cp, "cp -a");
        bench::PrintRatio("large file, verified", l.verified, l.cp, "cp -a");
        bench::PrintRatio("large file, verified/unverified", l.verified, l.worker, "unverified copy");
        printFloor("large file", l);
    }
    win::clearDriveTable();
    return 0;
}
