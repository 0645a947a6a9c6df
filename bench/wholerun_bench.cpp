// Whole backup runs of the real program against the tools a user would pick instead:
//   - first backup of a tree of small files (1-16 KiB, three folder levels) against cp -a and rsync -a;
//   - a second run with nothing changed against rsync -a with nothing changed;
//   - one large file against cp -a;
//   - the tree into one zip archive against zip -r -6;
//   - the peak memory of the first backup of the tree (from /usr/bin/time -v).
// Settings: ORV_BENCH_FILES (default 100000), ORV_BENCH_BIG_MB (default 2048), ORV_BENCH_DIR
// (default the system's temporary folder), ORV_BENCH_DROP=1 drops the page cache before every
// timed run (root only; every timed run starts after a sync either way), ORV_BENCH_ROUNDS (at
// least 3), ORV_ORVANE (the program; default bin/orvane beside this benchmark's build folder),
// ORV_BENCH_ONLY (a comma list of parts to run: tree, memory, big, zip; default all),
// ORV_BENCH_KEEP=1 keeps the work folder with its tree and task files (for profiling one side).
#include "BenchSupport.h"

#include "tasks/TaskFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>
#include <unistd.h>

namespace {

QString g_root;    // host folder that is drive C:
QString g_orvane;  // the program

void dropCaches()
{
    // Data still being written back from the round before (or from making the tree) must not
    // slow down the next round, whichever side it belongs to.
    ::sync();
    if (qEnvironmentVariableIntValue("ORV_BENCH_DROP") != 1)
        return;
    QFile f(QStringLiteral("/proc/sys/vm/drop_caches"));
    if (f.open(QIODevice::WriteOnly))
        f.write("3\n");
}

QString host(const QString &rel) { return g_root + QLatin1Char('/') + rel; }

bool part(const char *name)
{
    const QString only = qEnvironmentVariable("ORV_BENCH_ONLY");
    return only.isEmpty() || only.split(QLatin1Char(',')).contains(QLatin1String(name));
}

void makeTree(int files)
{
    QRandomGenerator g(42);
    QByteArray text(16 * 1024, Qt::Uninitialized);
    for (char &c : text)
        c = char('a' + g.bounded(26));
    for (int i = 0; i < files; ++i) {
        const QString dir = host(QStringLiteral("tree/d%1/e%2/g%3").arg(i % 10).arg((i / 10) % 10).arg((i / 100) % 10));
        if (i < 1000)
            QDir().mkpath(dir);
        QFile f(dir + QStringLiteral("/f%1.dat").arg(i, 6, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly))
            bench::ProjectFailed(QStringLiteral("cannot write the tree: ") + f.fileName());
        const int size = 1024 + int(g.bounded(15 * 1024));
        // half random, half text: compresses like ordinary documents
        QByteArray d(size, Qt::Uninitialized);
        for (int k = 0; k < size / 2; ++k)
            d[k] = char(g.bounded(256));
        std::memcpy(d.data() + size / 2, text.constData(), size - size / 2);
        f.write(d);
    }
}

void makeBig(qint64 mib)
{
    QDir().mkpath(host(QStringLiteral("big")));
    QFile f(host(QStringLiteral("big/large.bin")));
    if (!f.open(QIODevice::WriteOnly))
        bench::ProjectFailed(QStringLiteral("cannot write the large file"));
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator g(7);
    for (qint64 i = 0; i < mib; ++i) {
        for (int k = 0; k < block.size(); k += 4)
            *reinterpret_cast<quint32 *>(block.data() + k) = g.generate();
        f.write(block);
    }
}

QString saveTask(const QString &name, const QString &source, const QString &dest, int destMode)
{
    TTaskFile task;
    task.ResetTask();
    TTaskSettings &s = task.Settings;
    s.Destination = dest;
    s.DriveId = QStringLiteral("Drive_?");
    s.DestMode = StorageModeFromNumber(destMode);
    s.TaskBufferSize = 4194304;
    s.TaskProtMode = 1;
    s.TaskLogName = QStringLiteral("C:\\logs\\") + name + QStringLiteral(".log");
    s.ZipName = s.UserZipName = QStringLiteral("bench");
    s.Compress = destMode >= 4;
    auto e = std::make_unique<TExtensionList>(TTimePeriod(), sdmNormal);
    e->SPath = e->VPath = source;
    e->Selected = true;
    task.Sources.Add(std::move(e));
    QDir().mkpath(host(QStringLiteral("tasks")));
    const QString path = QStringLiteral("C:\\tasks\\") + name + QStringLiteral(".buj");
    if (!task.SaveTaskFile(path))
        bench::ProjectFailed(QStringLiteral("cannot save the task ") + path);
    return path;
}

QStringList orvaneArgs(const QString &task)
{
    return {QStringLiteral("/force"), QStringLiteral("/hide"), QStringLiteral("/prompt:quiet"),
            QStringLiteral("/ini:") + host(QStringLiteral("cfg/orvane.ini")), task};
}

double runOrvane(const QString &task)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer t;
    t.start();
    p.start(g_orvane, orvaneArgs(task));
    if (!p.waitForStarted(-1))
        bench::ProjectFailed(QStringLiteral("orvane did not start"));
    p.waitForFinished(-1);
    const double s = t.nsecsElapsed() / 1e9;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return s;
}

void removeTree(const QString &rel)
{
    QDir(host(rel)).removeRecursively();
}

void same(const QString &a, const QString &b)
{
    if (!bench::Check(QStringLiteral("diff"), {QStringLiteral("-r"), QStringLiteral("-q"), a, b}))
        bench::ProjectFailed(QStringLiteral("the copy differs: ") + a + QStringLiteral(" / ") + b);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir base(QString::fromLocal8Bit(qgetenv("ORV_BENCH_DIR").isEmpty() ? QDir::tempPath().toLocal8Bit()
                                                                                   : qgetenv("ORV_BENCH_DIR"))
                       + QStringLiteral("/orv-wholerun-XXXXXX"));
    if (!base.isValid())
        bench::ProjectFailed(QStringLiteral("no work folder"));
    g_root = base.path();
    if (qEnvironmentVariableIntValue("ORV_BENCH_KEEP") == 1)
        base.setAutoRemove(false);
    qputenv("ORVANE_DRIVES", ("C:=" + g_root).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    g_orvane = qEnvironmentVariableIsSet("ORV_ORVANE")
        ? qEnvironmentVariable("ORV_ORVANE")
        : QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/orvane");
    if (!QFileInfo(g_orvane).isExecutable())
        bench::ProjectFailed(QStringLiteral("no program at ") + g_orvane);

    const int files = qEnvironmentVariableIsSet("ORV_BENCH_FILES") ? qEnvironmentVariableIntValue("ORV_BENCH_FILES")
                                                                   : 100000;
    const qint64 bigMiB = qEnvironmentVariableIsSet("ORV_BENCH_BIG_MB") ? qEnvironmentVariableIntValue("ORV_BENCH_BIG_MB")
                                                                       : 2048;
    std::printf("whole runs: %d small files, one file of %lld MiB, %d rounds per side, work folder %s\n", files,
                bigMiB, bench::Rounds(), qPrintable(g_root));
    makeTree(files);
    QDir().mkpath(host(QStringLiteral("logs")));
    QDir().mkpath(host(QStringLiteral("cfg")));

    // First backup of the tree (mode 1: the full original structure below the destination).
    if (part("tree")) {
        const QString treeTask = saveTask(QStringLiteral("tree"), QStringLiteral("C:\\tree"), QStringLiteral("C:\\out-orv"), 1);
        const double first = bench::MedianOf(
            [&](int) {
                removeTree(QStringLiteral("out-orv"));
                dropCaches();
                return runOrvane(treeTask);
            },
            QStringLiteral("orvane, first backup of the tree"), false);
        same(host(QStringLiteral("tree")), host(QStringLiteral("out-orv/tree")));
        const double cp = bench::MedianOf(
            [&](int) {
                removeTree(QStringLiteral("out-cp"));
                dropCaches();
                return bench::RunPeer(QStringLiteral("cp"), {QStringLiteral("-a"), host(QStringLiteral("tree")),
                                                             host(QStringLiteral("out-cp"))});
            },
            QStringLiteral("cp -a"), true);
        const double rsync = bench::MedianOf(
            [&](int) {
                removeTree(QStringLiteral("out-rsync"));
                dropCaches();
                return bench::RunPeer(QStringLiteral("rsync"), {QStringLiteral("-a"), host(QStringLiteral("tree/")),
                                                                host(QStringLiteral("out-rsync/"))});
            },
            QStringLiteral("rsync -a"), true);
        bench::PrintRatio("first backup of the tree", first, cp, "cp -a");
        bench::PrintRatio("first backup of the tree", first, rsync, "rsync -a");
        removeTree(QStringLiteral("out-cp"));

        // A second run with nothing changed.
        const double second = bench::MedianOf(
            [&](int) {
                dropCaches();
                return runOrvane(treeTask);
            },
            QStringLiteral("orvane, run with nothing changed"), false);
        const double rsync2 = bench::MedianOf(
            [&](int) {
                dropCaches();
                return bench::RunPeer(QStringLiteral("rsync"), {QStringLiteral("-a"), host(QStringLiteral("tree/")),
                                                                host(QStringLiteral("out-rsync/"))});
            },
            QStringLiteral("rsync -a, nothing changed"), true);
        bench::PrintRatio("run with nothing changed", second, rsync2, "rsync -a");
        removeTree(QStringLiteral("out-rsync"));
    }

    // Peak memory of the first backup of the tree.
    if (part("memory")) {
        const QString treeTask = saveTask(QStringLiteral("tree"), QStringLiteral("C:\\tree"), QStringLiteral("C:\\out-orv"), 1);
        removeTree(QStringLiteral("out-orv"));
        QProcess p;
        p.start(QStringLiteral("/usr/bin/time"), QStringList{QStringLiteral("-v"), g_orvane} + orvaneArgs(treeTask));
        if (!p.waitForStarted(-1))
            bench::PeerFailed(QStringLiteral("/usr/bin/time did not start"));
        p.waitForFinished(-1);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            bench::ProjectFailed(QStringLiteral("orvane under /usr/bin/time"));
        const auto m = QRegularExpression(QStringLiteral("Maximum resident set size \\(kbytes\\): (\\d+)"))
                           .match(QString::fromLocal8Bit(p.readAllStandardError()));
        if (!m.hasMatch())
            bench::PeerFailed(QStringLiteral("/usr/bin/time -v printed no peak memory"));
        std::printf("%-34s %.1f MB (goal: under 200 MB)\n", "peak memory, first backup",
                    m.captured(1).toDouble() * 1024 / 1e6);
        std::fflush(stdout);
        removeTree(QStringLiteral("out-orv"));
    }

    // One large file.
    if (bigMiB > 0 && part("big")) {
        makeBig(bigMiB);
        const QString bigTask = saveTask(QStringLiteral("big"), QStringLiteral("C:\\big"), QStringLiteral("C:\\out-big"), 1);
        const double orv = bench::MedianOf(
            [&](int) {
                removeTree(QStringLiteral("out-big"));
                dropCaches();
                return runOrvane(bigTask);
            },
            QStringLiteral("orvane, one large file"), false);
        same(host(QStringLiteral("big")), host(QStringLiteral("out-big/big")));
        removeTree(QStringLiteral("out-big"));
        const double peer = bench::MedianOf(
            [&](int) {
                removeTree(QStringLiteral("out-bigcp"));
                dropCaches();
                return bench::RunPeer(QStringLiteral("cp"), {QStringLiteral("-a"), host(QStringLiteral("big")),
                                                             host(QStringLiteral("out-bigcp"))});
            },
            QStringLiteral("cp -a, one large file"), true);
        removeTree(QStringLiteral("out-bigcp"));
        removeTree(QStringLiteral("big"));
        bench::PrintRatio("one large file", orv, peer, "cp -a");
    }

    // The tree into one zip archive (mode 4).
    if (!part("zip"))
        return 0;
    const QString zipTask = saveTask(QStringLiteral("zip"), QStringLiteral("C:\\tree"), QStringLiteral("C:\\out-zip"), 4);
    const double zipOrv = bench::MedianOf(
        [&](int) {
            removeTree(QStringLiteral("out-zip"));
            dropCaches();
            return runOrvane(zipTask);
        },
        QStringLiteral("orvane, the tree into one zip archive"), false);
    {
        const QStringList made = QDir(host(QStringLiteral("out-zip"))).entryList({QStringLiteral("*.zip")}, QDir::Files);
        if (made.size() != 1 || !bench::Check(QStringLiteral("unzip"), {QStringLiteral("-tq"), host(QStringLiteral("out-zip/")) + made.first()}))
            bench::ProjectFailed(QStringLiteral("the archive does not test OK"));
    }
    const double zipPeer = bench::MedianOf(
        [&](int) {
            QFile::remove(host(QStringLiteral("peer.zip")));
            dropCaches();
            return bench::RunPeer(QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-6"), QStringLiteral("-q"),
                                                          host(QStringLiteral("peer.zip")), QStringLiteral("tree")},
                                  g_root);
        },
        QStringLiteral("zip -r -6"), true);
    bench::PrintRatio("the tree into one zip archive", zipOrv, zipPeer, "zip -r -6");
    return 0;
}
