// Copy throughput of CopyFileWithAttributes (data, write time and attributes through the Windows
// file layer) against `cp -a` on the same data in the same run: one large file and many small ones.
// Prints MB/s and files/s of both and the ratio program / cp.
#include "foundation/FileUtils.h"
#include "foundation/LongPathUtils.h"
#include "platform/WinDrives.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

namespace {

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
        c = char(x >> 24);
    }
    for (qint64 done = 0; done < size; done += block.size())
        f.write(block.constData(), qMin<qint64>(block.size(), size - done));
}

double runCp(const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess::execute(QStringLiteral("cp"), args);
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main()
{
    QTemporaryDir base(QDir::tempPath() + QStringLiteral("/orvbench-XXXXXX"));
    win::Drive c;
    c.letter = QLatin1Char('C');
    c.root = base.path();
    win::setDriveTable({c});

    // One large file.
    writeFile(base.path() + QStringLiteral("/large.bin"), LargeSize);
    // Warm the cache once for both.
    runCp({QStringLiteral("-a"), base.path() + QStringLiteral("/large.bin"), base.path() + QStringLiteral("/warm.bin")});

    // Dirty pages of the set-up are written out first, so that neither side pays for them.
    ::sync();
    const double cpLarge = runCp({QStringLiteral("-a"), base.path() + QStringLiteral("/large.bin"),
                                  base.path() + QStringLiteral("/large-cp.bin")});
    ::sync();
    QElapsedTimer t;
    t.start();
    XlCopyFileWithAttributes(QStringLiteral("C:\\large.bin"), QStringLiteral("C:\\large-orv.bin"), -1, Buffer);
    const double orvLarge = t.nsecsElapsed() / 1e9;
    const double mb = double(LargeSize) / (1 << 20);
    std::printf("large file %lld MiB: CopyFileWithAttributes %.0f MB/s, cp -a %.0f MB/s, ratio %.2f\n",
                LargeSize >> 20, mb / orvLarge, mb / cpLarge, cpLarge / orvLarge);

    // Many small files.
    QDir().mkpath(base.path() + QStringLiteral("/small"));
    QDir().mkpath(base.path() + QStringLiteral("/small-orv"));
    for (int i = 0; i < SmallCount; ++i)
        writeFile(base.path() + QStringLiteral("/small/f%1.dat").arg(i), SmallSize);
    ::sync();
    t.restart();
    for (int i = 0; i < SmallCount; ++i)
        XlCopyFileWithAttributes(QStringLiteral("C:\\small\\f%1.dat").arg(i),
                                 QStringLiteral("C:\\small-orv\\f%1.dat").arg(i), -1, Buffer);
    const double orvSmall = t.nsecsElapsed() / 1e9;
    ::sync();
    const double cpSmall = runCp({QStringLiteral("-a"), base.path() + QStringLiteral("/small"),
                                  base.path() + QStringLiteral("/small-cp")});
    std::printf("%d files of %d KiB: CopyFileWithAttributes %.0f files/s, cp -a %.0f files/s, ratio %.2f\n",
                SmallCount, SmallSize / 1024, SmallCount / orvSmall, SmallCount / cpSmall, cpSmall / orvSmall);

    // Walking and deleting the tree.
    ::sync();
    t.restart();
    const bool ok = RemoveDirectoryTree(QStringLiteral("C:\\small-orv"), true);
    const double orvDel = t.nsecsElapsed() / 1e9;
    t.restart();
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), base.path() + QStringLiteral("/small-cp")});
    const double rmDel = t.nsecsElapsed() / 1e9;
    std::printf("delete %d files: RemoveDirectoryTree %.0f files/s (%s), rm -rf %.0f files/s, ratio %.2f\n",
                SmallCount, SmallCount / orvDel, ok ? "ok" : "errors", SmallCount / rmDel, rmDel / orvDel);
    win::clearDriveTable();
    return 0;
}
