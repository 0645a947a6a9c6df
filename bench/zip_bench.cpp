// Zipping a tree of many small files against `zip -6 -r` on the same tree: the writer adds every
// file (compressed, one worker per entry) and writes the directory. Prints the seconds of each,
// files per second and the ratio (ours / zip's); a second run adds AES-256 encryption.
#include "platform/WinPath.h"
#include "transfer/ZipWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QByteArray sample(int size, quint32 seed)
{
    QByteArray d;
    d.reserve(size);
    quint32 x = 2463534242u ^ seed;
    int line = 0;
    while (d.size() < size) {
        d += "record " + QByteArray::number(line++) + ";value=" + QByteArray::number(x % 100000) + ";";
        for (int i = 0; i < 16; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            d += char('a' + x % 26);
        }
        d += '\n';
    }
    d.resize(size);
    return d;
}

double zipOurs(const QString &treeHost, const QString &zipHost, const QString &password, int *files)
{
    const QString base = win::fromHostPath(treeHost);
    QElapsedTimer t;
    t.start();
    TZipWrite zip(win::fromHostPath(zipHost), base, password, password.isEmpty() ? 0 : 3, 0);
    QDirIterator it(treeHost, QDir::Files, QDirIterator::Subdirectories);
    *files = 0;
    while (it.hasNext()) {
        zip.AddFile(win::fromHostPath(it.next()), true);
        ++*files;
    }
    zip.WriteDirectory();
    return t.nsecsElapsed() / 1e9;
}

double zipTool(const QString &treeHost, const QString &zipHost, const QStringList &extra)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setWorkingDirectory(treeHost);
    p.start(QStringLiteral("zip"), QStringList{QStringLiteral("-6"), QStringLiteral("-r"), QStringLiteral("-q")}
                                       + extra + QStringList{zipHost, QStringLiteral(".")});
    p.waitForFinished(-1);
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString tree = dir.filePath(QStringLiteral("tree"));
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        const QString folder = tree + QStringLiteral("/d%1").arg(i / 100);
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/file%1.txt").arg(i));
        f.open(QIODevice::WriteOnly);
        const QByteArray d = sample(500 + int((i * 7919u) % 15000), quint32(i));
        f.write(d);
        bytes += d.size();
    }
    std::printf("tree: %d files, %.1f MB\n", count, bytes / 1e6);
    int files = 0;
    const double zip6 = zipTool(tree, dir.filePath(QStringLiteral("tool.zip")), {});
    const double ours = zipOurs(tree, dir.filePath(QStringLiteral("ours.zip")), QString(), &files);
    std::printf("zip -6 -r        %8.3f s  %8.0f files/s\n", zip6, count / zip6);
    std::printf("TZipWrite        %8.3f s  %8.0f files/s  ratio %.2f\n", ours, files / ours, ours / zip6);
    std::printf("archive sizes: ours %lld, zip %lld bytes\n",
                static_cast<long long>(QFileInfo(dir.filePath(QStringLiteral("ours.zip"))).size()),
                static_cast<long long>(QFileInfo(dir.filePath(QStringLiteral("tool.zip"))).size()));
    const double zipE = zipTool(tree, dir.filePath(QStringLiteral("toolE.zip")), {QStringLiteral("-P"), QStringLiteral("bench")});
    const double oursE = zipOurs(tree, dir.filePath(QStringLiteral("oursE.zip")), QStringLiteral("bench"), &files);
    std::printf("zip -6 -r -P (ZipCrypto) %8.3f s\n", zipE);
    std::printf("TZipWrite AES-256        %8.3f s  ratio %.2f\n", oursE, oursE / zipE);
    return 0;
}
