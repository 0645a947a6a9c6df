// Zipping a tree of many small files against `zip -6 -r` and `7z a -tzip -mx=5` on the same tree.
//
// The writer runs three ways: one AddFile after the other (one worker per entry, as the engine
// adds files one by one), queued with one worker (single thread against zip, which has one), and
// queued with four workers against 7z on four threads. The queued archives must be byte for
// byte the archive of the AddFile road. Encrypted: the writer with AES-256 against 7z with
// AES-256 (-mem=AES256), one by one against 7z on one thread and queued with four workers
// against 7z on four threads.
// Every side runs ORV_BENCH_ROUNDS times (at least 3), the sides taking turns within each round
// and pinned to the same cores (ORV_BENCH_CORES, default 4); medians; ratio = project time / peer
// time. Archives are tested with `unzip -t` (and `7z t` for AES) outside the timing; a peer that
// fails ends the program with exit code 2.
//
//   zip_bench [file-count]
#include "BenchSupport.h"
#include "platform/WinPath.h"
#include "transfer/ZipWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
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

enum class Road { AddFile, Queued };

double zipOurs(const QStringList &files, const QString &treeHost, const QString &zipHost, const QString &password,
               Road road, int workers)
{
    QFile::remove(zipHost);
    const QString base = win::fromHostPath(treeHost);
    QElapsedTimer t;
    t.start();
    try {
        TZipWrite zip(win::fromHostPath(zipHost), base, password, password.isEmpty() ? 0 : 3, 0);
        zip.SetMaxWorkers(workers);
        bool failed = false;
        for (const QString &f : files) {
            const QString source = win::fromHostPath(f);
            if (road == Road::AddFile)
                zip.AddFile(source, true);
            else
                zip.QueueFile(source, source.mid(base.size() + 1), true,
                              [&failed](const QString &, int, const EZipError *e) { failed = failed || e; });
        }
        zip.WriteDirectory();
        if (failed)
            return -1;
    } catch (const EZipError &e) {
        std::fprintf(stderr, "%s %s\n", qPrintable(e.Message()), qPrintable(e.SysErrorMsg));
        return -1;
    }
    return t.nsecsElapsed() / 1e9;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(bench::WorkBase() + QStringLiteral("/zip-bench-XXXXXX"));
    if (!dir.isValid())
        bench::ProjectFailed(QStringLiteral("no work folder below ") + bench::WorkBase());
    const QString tree = dir.filePath(QStringLiteral("tree"));
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
    qint64 bytes = 0;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString folder = tree + QStringLiteral("/d%1").arg(i / 100);
        QDir().mkpath(folder);
        const QString name = folder + QStringLiteral("/file%1.txt").arg(i);
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        const QByteArray d = sample(500 + int((i * 7919u) % 15000), quint32(i));
        f.write(d);
        bytes += d.size();
        files << name;
    }
    const int cores = bench::PinToCores();
    std::printf("zip: %d files, %.1f MB; ratio = project time / peer time\n", count, bytes / 1e6);
    bench::PrintConditions(cores);
    auto path = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    auto tool = [&](const char *zipName, const QStringList &args) {
        return bench::Side{args.join(QLatin1Char(' ')), true, [=, &path, &tree] {
                               QFile::remove(path(zipName));
                               return bench::RunPeer(args.first(), args.mid(1) + QStringList{path(zipName), QStringLiteral(".")}, tree);
                           }};
    };
    auto ours = [&](const char *zipName, const QString &password, Road road, int workers) {
        return bench::Side{QStringLiteral("TZipWrite ") + QString::fromLatin1(zipName), false, [=, &files, &tree, &path] {
                               return zipOurs(files, tree, path(zipName), password, road, workers);
                           }};
    };

    const std::vector<double> plain = bench::Alternate({
        tool("zip6.zip", {QStringLiteral("zip"), QStringLiteral("-6"), QStringLiteral("-r"), QStringLiteral("-q")}),
        tool("7z4.zip", {QStringLiteral("7z"), QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mx=5"),
                         QStringLiteral("-mmt=4"), QStringLiteral("-bd")}),
        ours("add.zip", QString(), Road::AddFile, 1),
        ours("queued1.zip", QString(), Road::Queued, 1),
        ours("queued4.zip", QString(), Road::Queued, 4),
    });
    const double zip6 = plain[0], sevenZip4 = plain[1], addFile = plain[2], queued1 = plain[3], queued4 = plain[4];

    for (const char *z : {"zip6.zip", "7z4.zip", "add.zip", "queued1.zip", "queued4.zip"})
        if (!bench::Check(QStringLiteral("unzip"), {QStringLiteral("-tqq"), path(z)}))
            QString::fromLatin1(z).startsWith(QLatin1String("zip")) || QString::fromLatin1(z).startsWith(QLatin1String("7z"))
                ? bench::PeerFailed(QStringLiteral("unzip -t ") + QString::fromLatin1(z))
                : bench::ProjectFailed(QStringLiteral("unzip -t ") + QString::fromLatin1(z));
    const QByteArray reference = readAll(path("add.zip"));
    if (reference.isEmpty() || readAll(path("queued1.zip")) != reference || readAll(path("queued4.zip")) != reference)
        bench::ProjectFailed(QStringLiteral("the queued archives differ from the AddFile archive"));
    std::printf("archive sizes: ours %lld, zip -6 %lld, 7z %lld bytes; queued archives identical to AddFile's\n",
                static_cast<long long>(reference.size()), static_cast<long long>(QFileInfo(path("zip6.zip")).size()),
                static_cast<long long>(QFileInfo(path("7z4.zip")).size()));
    bench::PrintRatio("AddFile one by one", addFile, zip6, "zip -6 -r");
    bench::PrintRatio("queued, 1 worker", queued1, zip6, "zip -6 -r");
    bench::PrintRatio("queued, 4 workers", queued4, sevenZip4, "7z -mx=5 -mmt=4");

    const QStringList aesArgs{QStringLiteral("7z"), QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mx=5"),
                              QStringLiteral("-mem=AES256"), QStringLiteral("-pbench"), QStringLiteral("-bd")};
    const std::vector<double> enc = bench::Alternate({
        tool("7zaes1.zip", aesArgs + QStringList{QStringLiteral("-mmt=1")}),
        tool("7zaes4.zip", aesArgs + QStringList{QStringLiteral("-mmt=4")}),
        ours("aes.zip", QStringLiteral("bench"), Road::AddFile, 1),
        ours("aes1.zip", QStringLiteral("bench"), Road::Queued, 1),
        ours("aes4.zip", QStringLiteral("bench"), Road::Queued, 4),
    });
    const double sevenAes1 = enc[0], sevenAes4 = enc[1], aes = enc[2], aes1 = enc[3], aes4 = enc[4];
    for (const char *z : {"7zaes1.zip", "7zaes4.zip", "aes.zip", "aes1.zip", "aes4.zip"})
        if (!bench::Check(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-pbench"), QStringLiteral("-bd"), path(z)}))
            QString::fromLatin1(z).startsWith(QLatin1String("7z")) ? bench::PeerFailed(QStringLiteral("7z t ") + QString::fromLatin1(z))
                                                                   : bench::ProjectFailed(QStringLiteral("7z t ") + QString::fromLatin1(z));
    bench::PrintGoal("AES-256, AddFile one by one", aes, sevenAes1, "7z AES-256 -mmt=1", 1.1, "(issue 56)");
    bench::PrintGoal("AES-256, queued, 1 worker", aes1, sevenAes1, "7z AES-256 -mmt=1", 1.1, "(issue 56)");
    bench::PrintGoal("AES-256, queued, 4 workers", aes4, sevenAes4, "7z AES-256 -mmt=4", 1.1, "(issue 56)");
    return 0;
}
