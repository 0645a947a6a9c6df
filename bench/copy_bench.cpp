// Copy speed of the backup worker (TWinCopyThread with attributes and time stamps, as the backup
// engine runs it) against `cp -a` on the same data, small files and one large file apart, each
// also with verification (written, flushed, dropped from the cache and read back).
//
// Each file goes through its own worker as the engine does it: create, start, poll Done while
// processing events, read the code, free. The owner polls as the engine's wait loop does at full
// speed (process events, yield, look at Done); a second figure for small files has the owner
// sleep in its event loop until the worker wakes it, and a third runs each small file in the
// calling thread, as the engine does when no copy time-out is set. Both sides start from a warm page cache
// with no dirty pages and write into fresh folders of the same file system; every side runs
// ORV_BENCH_ROUNDS times (at least 3) and the medians count. The first copy of each side is
// compared with the source (diff -r) outside the timing.
//
//   copy_bench [small-file-count] [large-file-MiB] [verified-small-file-count]
// A count of 0 leaves that part out.
#include "BenchSupport.h"
#include "platform/WinDrives.h"
#include "platform/WinFile.h"
#include "transfer/WinCopyThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <unistd.h>

namespace {

struct Tree
{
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

enum class Owner { Polls, Sleeps, Inline };

// Copies the tree from B:\<src> to B:\<dest> with one worker per file; seconds, -1 on a failure.
double workerCopy(const Tree &t, const QString &src, const QString &dest, bool verify, Owner owner)
{
    const quint32 bufSize = 4 * 1024 * 1024; // the engine's default buffer
    TCopyOptions options = CopyOptionBit(coAttributes) | CopyOptionBit(coTimeStamp) | CopyOptionBit(coCheckTime);
    if (verify)
        options |= CopyOptionBit(coVerify);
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
};

enum Sides { Plain = 1, Verified = 2, Sleeping = 4, Cp = 8, Inlined = 16 };

Figures measure(const QString &base, const QString &src, const Tree &t, int sides)
{
    Figures f;
    int n = 0;
    auto fresh = [&](const QString &stem) { return stem + QString::number(n++); };
    auto remove = [&](const QString &dir) { QDir(base + QLatin1Char('/') + dir).removeRecursively(); };
    auto side = [&](bool peer, const QString &stem, const std::function<double(const QString &)> &copy) {
        return bench::MedianOf(
            [&](int round) {
                const QString dest = fresh(stem);
                const double s = copy(dest);
                if (s >= 0 && round == 0)
                    checkCopy(base, src, dest);
                remove(dest);
                return s;
            },
            stem, peer);
    };
    if (sides & Cp)
        f.cp = side(true, QStringLiteral("cp"), [&](const QString &d) { return cpCopy(base, src, d); });
    if (sides & Plain)
        f.worker = side(false, QStringLiteral("w"), [&](const QString &d) { return workerCopy(t, src, d, false, Owner::Polls); });
    if (sides & Verified)
        f.verified = side(false, QStringLiteral("v"), [&](const QString &d) { return workerCopy(t, src, d, true, Owner::Polls); });
    if (sides & Inlined)
        f.inlined = side(false, QStringLiteral("i"), [&](const QString &d) { return workerCopy(t, src, d, false, Owner::Inline); });
    if (sides & Sleeping)
        f.sleeping = side(false, QStringLiteral("s"), [&](const QString &d) { return workerCopy(t, src, d, false, Owner::Sleeps); });
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int smallCount = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int largeMiB = argc > 2 ? std::atoi(argv[2]) : 1024;
    // Verification flushes every file to the disk: its small-file figure uses a tree of its own.
    const int verifiedCount = argc > 3 ? std::atoi(argv[3]) : 2000;

    QTemporaryDir base(QDir::currentPath() + QStringLiteral("/copy-bench-XXXXXX"));
    if (!base.isValid())
        return 1;
    win::Drive drive;
    drive.letter = QLatin1Char('B');
    drive.root = base.path();
    win::setDriveTable({drive});

    std::printf("copy: %d files of 1-8 KiB (%d for verification) and one file of %d MiB in %s; medians of %d rounds; "
                "ratio = project time / peer time\n",
                smallCount, verifiedCount, largeMiB, qPrintable(base.path()), bench::Rounds());
    if (smallCount > 0) {
        const Tree small = makeSmallTree(base.path() + QStringLiteral("/small"), smallCount);
        warm(base.path() + QStringLiteral("/small"), small);
        const Figures s = measure(base.path(), QStringLiteral("small"), small, Cp | Plain | Sleeping | Inlined);
        std::printf("small files: worker %.0f files/s, cp -a %.0f files/s\n", small.files.size() / s.worker,
                    small.files.size() / s.cp);
        bench::PrintRatio("small files, plain copy", s.worker, s.cp, "cp -a");
        bench::PrintRatio("small files, owner sleeping", s.sleeping, s.cp, "cp -a");
        bench::PrintRatio("small files, calling thread", s.inlined, s.cp, "cp -a");
    }
    if (verifiedCount > 0) {
        const Tree few = makeSmallTree(base.path() + QStringLiteral("/few"), verifiedCount);
        warm(base.path() + QStringLiteral("/few"), few);
        const Figures v = measure(base.path(), QStringLiteral("few"), few, Cp | Plain | Verified);
        std::printf("%d small files verified: %.0f files/s\n", verifiedCount, few.files.size() / v.verified);
        bench::PrintRatio("small files, plain copy (subset)", v.worker, v.cp, "cp -a");
        bench::PrintRatio("small files, verified", v.verified, v.cp, "cp -a");
        bench::PrintRatio("small files, verified/unverified", v.verified, v.worker, "unverified copy");
    }
    if (largeMiB > 0) {
        const Tree large = makeLarge(base.path() + QStringLiteral("/large"), largeMiB);
        warm(base.path() + QStringLiteral("/large"), large);
        const Figures l = measure(base.path(), QStringLiteral("large"), large, Cp | Plain | Verified);
        const double mib = double(large.bytes) / (1 << 20);
        std::printf("large file: worker %.0f MiB/s, verified %.0f MiB/s, cp -a %.0f MiB/s\n", mib / l.worker,
                    mib / l.verified, mib / l.cp);
        bench::PrintRatio("large file, plain copy", l.worker, l.cp, "cp -a");
        bench::PrintRatio("large file, verified", l.verified, l.cp, "cp -a");
        bench::PrintRatio("large file, verified/unverified", l.verified, l.worker, "unverified copy");
    }
    win::clearDriveTable();
    return 0;
}
