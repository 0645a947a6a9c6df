// Copy throughput of CopyFileWithAttributes (data, write time and attributes through the Windows
// file layer) against `cp -a` on the same data in the same run: one large file and many small ones,
// and deleting the small ones against `rm -rf`. Every side runs ORV_BENCH_ROUNDS times (at least
// 3) from a warm cache without dirty pages; medians; ratio = project time / peer time. A peer
// that fails exits with code 2.
#include "BenchSupport.h"
#include "foundation/ExtFileStream.h"
#include "foundation/FileUtils.h"
#include "platform/WinDrives.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

namespace {

// Times copying and deleting inside one temporary folder, which the project side sees as drive C
// and the peer commands see by its host path. Both sides copy one large file, then a folder of
// small ones, clearing earlier output and flushing before the clock starts. Order matters at the
// end: the delete stage takes its first input from the trees that the last small-file copy rounds
// left behind.
constexpr qint64 LargeSize = 256LL << 20;
constexpr int SmallCount = 2000;
constexpr int SmallSize = 16 * 1024;
constexpr int Buffer = 1 << 20;

void writeFile(const QString &path, qint64 size)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint32 x = 777;
    for (char &c : block) {
        x = x * 1103515245u + 12345u;
        // Takes the top byte because the low bits of such a generator repeat after a few steps.
        // The fixed seed gives every file the same block.
        c = char(x >> 24);
    }
    // The last write is cut to the remainder: for 16384 bytes the first pass writes 16384, then
    // done jumps to 1048576 and the loop ends.
    for (qint64 done = 0; done < size; done += block.size())
        f.write(block.constData(), qMin<qint64>(block.size(), size - done));
}

// Flushes pending writes first, so that write-back from earlier steps does not compete with the
// peer for the disk.
double runCp(const QStringList &args)
{
    ::sync();
    return bench::RunPeer(QStringLiteral("cp"), args);
}

// Turns an ECopyError into false so that the timing callbacks can report the round as -1.0; other
// exception types pass through.
bool copyOne(const QString &source, const QString &dest)
{
    try {
        CopyFileWithAttributes(source, dest, -1, Buffer);
        return true;
    } catch (const ECopyError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return false;
    }
}

} // namespace

int main()
{
    QTemporaryDir base(bench::WorkBase() + QStringLiteral("/orvbench-XXXXXX"));
    win::Drive c;
    c.letter = QLatin1Char('C');
    // Makes C:\large.bin mean large.bin in the temporary folder, so the table must be set before
    // the first copyOne call.
    c.root = base.path();
    win::setDriveTable({c});

    const int cores = bench::PinToCores();
    std::printf("CopyFileWithAttributes; medians of %d rounds; ratio = project time / peer time\n", bench::Rounds());
    bench::PrintConditions(cores);
    // One large file.
    writeFile(base.path() + QStringLiteral("/large.bin"), LargeSize);
    // Warm the cache once for both.
    runCp({QStringLiteral("-a"), base.path() + QStringLiteral("/large.bin"), base.path() + QStringLiteral("/warm.bin")});
    const double cpLarge = bench::MedianOf(
        [&](int) {
            QFile::remove(base.path() + QStringLiteral("/large-cp.bin"));
            return runCp({QStringLiteral("-a"), base.path() + QStringLiteral("/large.bin"), base.path() + QStringLiteral("/large-cp.bin")});
        },
        QStringLiteral("cp -a"), true);
    const double orvLarge = bench::MedianOf(
        [&](int) {
            QFile::remove(base.path() + QStringLiteral("/large-orv.bin"));
            ::sync();
            QElapsedTimer t;
            t.start();
            if (!copyOne(QStringLiteral("C:\\large.bin"), QStringLiteral("C:\\large-orv.bin")))
                return -1.0;
            return t.nsecsElapsed() / 1e9;
        },
        QStringLiteral("CopyFileWithAttributes"), false);
    const double mb = double(LargeSize) / (1 << 20);
    std::printf("large file %lld MiB: CopyFileWithAttributes %.0f MB/s, cp -a %.0f MB/s\n", LargeSize >> 20, mb / orvLarge,
                mb / cpLarge);
    bench::PrintRatio("large file", orvLarge, cpLarge, "cp -a");

    // Many small files.
    QDir().mkpath(base.path() + QStringLiteral("/small"));
    for (int i = 0; i < SmallCount; ++i)
        writeFile(base.path() + QStringLiteral("/small/f%1.dat").arg(i), SmallSize);
    const double orvSmall = bench::MedianOf(
        [&](int) {
            // copyOne handles single files, so the empty target folder is prepared here, before
            // the clock starts; cp makes its own within its run.
            QDir(base.path() + QStringLiteral("/small-orv")).removeRecursively();
            QDir().mkpath(base.path() + QStringLiteral("/small-orv"));
            ::sync();
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < SmallCount; ++i)
                if (!copyOne(QStringLiteral("C:\\small\\f%1.dat").arg(i), QStringLiteral("C:\\small-orv\\f%1.dat").arg(i)))
                    return -1.0;
            return t.nsecsElapsed() / 1e9;
        },
        QStringLiteral("CopyFileWithAttributes"), false);
    const double cpSmall = bench::MedianOf(
        [&](int) {
            // The target must be gone: cp -a into an existing folder would put the tree at
            // small-cp/small instead.
            QDir(base.path() + QStringLiteral("/small-cp")).removeRecursively();
            return runCp({QStringLiteral("-a"), base.path() + QStringLiteral("/small"), base.path() + QStringLiteral("/small-cp")});
        },
        QStringLiteral("cp -a"), true);
    std::printf("%d files of %d KiB: CopyFileWithAttributes %.0f files/s, cp -a %.0f files/s\n", SmallCount,
                SmallSize / 1024, SmallCount / orvSmall, SmallCount / cpSmall);
    bench::PrintRatio("small files", orvSmall, cpSmall, "cp -a");

    // Walking and deleting the tree (the copies of the last rounds, made again for each round).
    std::vector<double> delOrv, delRm;
    for (int round = 0; round < bench::Rounds(); ++round) {
        // Round 0 deletes what the copy stages left; later rounds rebuild both trees with cp,
        // because the round before removed them.
        if (round > 0) {
            runCp({QStringLiteral("-a"), base.path() + QStringLiteral("/small"), base.path() + QStringLiteral("/small-orv")});
            runCp({QStringLiteral("-a"), base.path() + QStringLiteral("/small"), base.path() + QStringLiteral("/small-cp")});
        }
        ::sync();
        QElapsedTimer t;
        t.start();
        if (!RemoveDirectoryTree(QStringLiteral("C:\\small-orv"), true))
            bench::ProjectFailed(QStringLiteral("RemoveDirectoryTree"));
        delOrv.push_back(t.nsecsElapsed() / 1e9);
        delRm.push_back(bench::RunPeer(QStringLiteral("rm"), {QStringLiteral("-rf"), base.path() + QStringLiteral("/small-cp")}));
    }
    bench::PrintRatio("delete the small files", bench::Median(delOrv), bench::Median(delRm), "rm -rf");
    // The table still points into the temporary folder, which QTemporaryDir deletes when base goes
    // out of scope on return.
    win::clearDriveTable();
    return 0;
}
