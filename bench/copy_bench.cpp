// Copy speed of the plain-copy worker against `cp -a` on the same tree, in one run.
//
// The tree: many small files in nested folders and one large file. Each file goes through its own
// worker as the backup engine does it (create, start, poll Done while processing events, read
// the code, free). Both copies start from a warm page cache and write into fresh folders of the
// same file system; the better of two rounds counts.
//
//   copy_bench [small-file-count] [large-file-MiB]
#include "platform/WinDrives.h"
#include "platform/WinFile.h"
#include "transfer/CopyThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Tree
{
    QStringList files;   // relative names with "/"
    QStringList folders; // relative folder names with "/", parents first
    qint64 bytes = 0;
};

Tree makeTree(const QString &root, int smallCount, int largeMiB)
{
    Tree t;
    QRandomGenerator g(42);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (char &c : block)
        c = char(g.bounded(256));
    for (int d = 0; d < 20; ++d) {
        const QString dir = QStringLiteral("d%1").arg(d);
        t.folders << dir;
        for (int s = 0; s < 5; ++s)
            t.folders << dir + QStringLiteral("/s%1").arg(s);
    }
    for (const QString &f : t.folders)
        QDir().mkpath(root + QLatin1Char('/') + f);
    for (int i = 0; i < smallCount; ++i) {
        const QString name = t.folders.at(i % t.folders.size()) + QStringLiteral("/f%1.dat").arg(i);
        const int size = 512 + int(g.bounded(32 * 1024));
        QFile f(root + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        f.write(block.constData() + g.bounded(block.size() - size), size);
        t.files << name;
        t.bytes += size;
    }
    QFile big(root + QStringLiteral("/large.bin"));
    big.open(QIODevice::WriteOnly);
    for (int i = 0; i < largeMiB; ++i)
        big.write(block);
    t.files << QStringLiteral("large.bin");
    t.bytes += qint64(largeMiB) << 20;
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

// Copies the tree from B:\src to B:\<dest> with one worker per file; milliseconds, -1 on a failure.
qint64 workerCopy(const Tree &t, const QString &dest, quint32 bufSize)
{
    QElapsedTimer timer;
    timer.start();
    win::createDirectory(win(dest));
    for (const QString &f : t.folders)
        win::createDirectory(win(dest + QLatin1Char('/') + f));
    for (const QString &name : t.files) {
        TCopyThread w(win(QStringLiteral("src/") + name), win(dest + QLatin1Char('/') + name), true, bufSize);
        w.SetOnProgress([](TFileAction, qint64, bool) {});
        w.Start();
        while (!w.Done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // the worker wakes it when done
        if (w.ErrorCode() != 0) {
            std::fprintf(stderr, "worker failed on %s: %08x %s\n", qPrintable(name), w.ErrorCode(),
                         qPrintable(w.SysErrorMsg()));
            return -1;
        }
    }
    return timer.elapsed();
}

qint64 cpCopy(const QString &base, const QString &dest)
{
    QElapsedTimer timer;
    timer.start();
    const int rc = QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), base + QStringLiteral("/src"), base + QLatin1Char('/') + dest});
    return rc == 0 ? timer.elapsed() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int smallCount = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int largeMiB = argc > 2 ? std::atoi(argv[2]) : 512;
    const quint32 bufSize = 4 * 1024 * 1024; // the engine's default buffer

    QTemporaryDir base(QDir::currentPath() + QStringLiteral("/copy-bench-XXXXXX"));
    if (!base.isValid())
        return 1;
    win::Drive drive;
    drive.letter = QLatin1Char('B');
    drive.root = base.path();
    win::setDriveTable({drive});

    std::printf("tree: %d small files and one of %d MiB in %s\n", smallCount, largeMiB, qPrintable(base.path()));
    const Tree t = makeTree(base.path() + QStringLiteral("/src"), smallCount, largeMiB);
    warm(base.path() + QStringLiteral("/src"), t);

    qint64 bestWorker = -1, bestCp = -1;
    for (int round = 0; round < 2; ++round) {
        const qint64 w = workerCopy(t, QStringLiteral("w%1").arg(round), bufSize);
        const qint64 c = cpCopy(base.path(), QStringLiteral("c%1").arg(round));
        if (w < 0 || c < 0)
            return 1;
        if (bestWorker < 0 || w < bestWorker)
            bestWorker = w;
        if (bestCp < 0 || c < bestCp)
            bestCp = c;
        QDir(base.path() + QStringLiteral("/w%1").arg(round)).removeRecursively();
        QDir(base.path() + QStringLiteral("/c%1").arg(round)).removeRecursively();
    }
    const double mib = double(t.bytes) / (1 << 20);
    std::printf("worker: %lld ms (%.0f MiB/s, %.0f files/s)\n", (long long)bestWorker, mib * 1000.0 / qMax<qint64>(bestWorker, 1),
                t.files.size() * 1000.0 / qMax<qint64>(bestWorker, 1));
    std::printf("cp -a:  %lld ms (%.0f MiB/s)\n", (long long)bestCp, mib * 1000.0 / qMax<qint64>(bestCp, 1));
    std::printf("ratio worker/cp: %.2f (time; below 1 is faster than cp)\n", double(bestWorker) / qMax<qint64>(bestCp, 1));
    win::clearDriveTable();
    return 0;
}
