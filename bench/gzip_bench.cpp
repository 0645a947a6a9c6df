// gzip copies at level 6 against `gzip -6` and `pigz -6` on the same large file (also with
// AES, and as one large zip entry), the unpacking worker against `gzip -d`, and gzip copies of
// many small files and their restores against `gzip -6 -r -k` and `gzip -d -r`. Both sides read
// and write files in the same temporary folder from a warm cache and run on the same cores: the
// benchmark pins itself (and so its peers) to the first ORV_BENCH_CORES cores it may use
// (default 4). The sides alternate within each round; ORV_BENCH_ROUNDS rounds (at least 3);
// medians; ratio = project time / peer time, printed beside its goal. ORV_BENCH_GZIP_MB sets the
// size of the large file (default 1024), ORV_BENCH_SMALL_FILES the number of small files
// (default 20000), ORV_BENCH_ONLY a comma list of the parts to run (large: the large file
// against gzip and pigz; aes; zip; gunzip; small: the small files and their restores; default
// all), e.g. to profile one of them. The outputs are checked (gzip -t, unzip -t, cmp) outside
// the timing; a failing peer exits with code 2, a failing project side with 1.
#include "BenchSupport.h"
#include "foundation/AesLib.h"
#include "platform/WinPath.h"
#include "transfer/GUnZipThread.h"
#include "transfer/WinCopyThread.h"
#include "transfer/WorkerQueue.h"
#include "transfer/ZipWrite.h"

#include <QDir>
#include <QFileInfo>
#include <deque>
#include <memory>
#include <sched.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <zlib.h>

namespace {

QByteArray sample(qint64 size)
{
    // Text-like data with a share of random bytes: compresses to roughly a third.
    QByteArray d;
    d.reserve(size);
    quint32 x = 2463534242u;
    int line = 0;
    while (d.size() < size) {
        d += "record " + QByteArray::number(line++) + ";customer=" + QByteArray::number(x % 100000)
            + ";amount=" + QByteArray::number((x >> 7) % 9999) + ";";
        for (int i = 0; i < 24; ++i) {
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

// No progress handler is set, so the worker never waits for this thread: wait for its end.
bool runWorker(TCopyThread &w)
{
    w.Start();
    w.WaitFor();
    QCoreApplication::processEvents();
    return w.Done() && w.ErrorCode() == 0;
}

// zlib's raw deflate at level 6 in this process, memory to memory: what the worker builds on.
double zlibSeconds(const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(1 << 20, Qt::Uninitialized);
    QElapsedTimer t;
    t.start();
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    int r;
    do {
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        r = deflate(&z, Z_FINISH);
    } while (r == Z_OK);
    deflateEnd(&z);
    return t.nsecsElapsed() / 1e9;
}

// zlib's raw inflate of the same data in this process, memory to memory.
double zlibInflateSeconds(const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray packed(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(packed.data());
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    z_stream u{};
    inflateInit2(&u, -15);
    QByteArray out(1 << 20, Qt::Uninitialized);
    QElapsedTimer t;
    t.start();
    u.next_in = reinterpret_cast<Bytef *>(packed.data());
    u.avail_in = uInt(packed.size());
    uLong crc = crc32(0, nullptr, 0);
    int r;
    do {
        u.next_out = reinterpret_cast<Bytef *>(out.data());
        u.avail_out = uInt(out.size());
        r = inflate(&u, Z_NO_FLUSH);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(out.constData()), uInt(out.size()) - u.avail_out);
    } while (r == Z_OK);
    inflateEnd(&u);
    return t.nsecsElapsed() / 1e9;
}

// Medians of both sides, alternating which goes first from round to round.
struct Pair
{
    double project = 0;
    double peer = 0;
};

Pair alternate(const std::function<double()> &project, const QString &projectWhat,
               const std::function<double()> &peer, const QString &peerWhat)
{
    const std::vector<double> m = bench::Alternate({{projectWhat, false, project}, {peerWhat, true, peer}});
    return {m[0], m[1]};
}

void printGoal(const char *label, double project, double peer, const char *peerName, double goal,
               const char *source = nullptr)
{
    bench::PrintGoal(label, project, peer, peerName, goal, source);
}

double peerShell(const QString &command)
{
    return bench::RunPeer(QStringLiteral("sh"), {QStringLiteral("-c"), command});
}

// The small files: text of 1 to 12 KB each, in folders of 500.
QStringList writeSmallTree(const QString &root, int count)
{
    QStringList files;
    quint32 x = 88172645u;
    for (int i = 0; i < count; ++i) {
        const QString folder = root + QStringLiteral("/d%1").arg(i / 500);
        if (i % 500 == 0)
            QDir().mkpath(folder);
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const QByteArray d = sample(1000 + x % 11000 + i % 7);
        const QString name = folder + QStringLiteral("/f%1.txt").arg(i);
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        f.write(d);
        files << name;
    }
    return files;
}

// Runs one worker per file through a worker queue, as the backup engine runs small copies:
// up to 32 ahead, each freed once it is done. True when all succeeded.
bool runQueued(int count, const std::function<TCopyThread *(int)> &make)
{
    TWorkerQueue queue;
    std::deque<std::unique_ptr<TCopyThread>> running;
    bool ok = true;
    auto finishFront = [&] {
        TCopyThread *w = running.front().get();
        while (!w->HasReturned())
            queue.WaitFor(w, 1000);
        if (!w->HasReturned() || w->ErrorCode() != 0) {
            if (ok)
                std::fprintf(stderr, "%s: %08x %s\n", qPrintable(w->SourceName), w->ErrorCode(),
                             qPrintable(w->SysErrorMsg()));
            ok = false;
        }
        running.pop_front();
    };
    for (int i = 0; i < count; ++i) {
        if (running.size() >= 32)
            finishFront();
        running.emplace_back(make(i));
        running.back()->SetQueue(&queue);
        running.back()->Start();
    }
    while (!running.empty())
        finishFront();
    return ok;
}

bool part(const char *name)
{
    const QString only = qEnvironmentVariable("ORV_BENCH_ONLY");
    return only.isEmpty() || only.split(QLatin1Char(',')).contains(QLatin1String(name));
}

quint32 copyBufferFor(qint64 size)
{
    // as the engine sizes the buffer of a file of one block
    const quint32 task = 4194304;
    return size < qint64(task) ? qMin(task, qMax<quint32>(65536, qNextPowerOfTwo(quint32(size)))) : task;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int cores = bench::PinToCores();
    const int mbs = qEnvironmentVariableIsSet("ORV_BENCH_GZIP_MB") ? qEnvironmentVariableIntValue("ORV_BENCH_GZIP_MB") : 1024;
    const int smallCount = qEnvironmentVariableIsSet("ORV_BENCH_SMALL_FILES")
        ? qEnvironmentVariableIntValue("ORV_BENCH_SMALL_FILES") : 20000;
    QTemporaryDir dir(bench::WorkBase() + QStringLiteral("/gzip-bench-XXXXXX"));
    const qint64 size = qint64(qMax(1, mbs)) << 20;
    const QString src = dir.filePath(QStringLiteral("sample.dat"));
    {
        const QByteArray data = sample(size);
        QFile f(src);
        f.open(QIODevice::WriteOnly);
        f.write(data);
    }
    const double mb = size / 1e6;
    const QString pc = QString::number(qMax(1, cores));

    // Warm the page cache once.
    bench::RunPeer(QStringLiteral("cat"), {src});
    std::printf("gzip: %.0f MB of text-like data; ratio = project time / peer time\n", mb);
    bench::PrintConditions(cores);

    const QString ours = dir.filePath(QStringLiteral("ours.gz"));
    const QString ref = dir.filePath(QStringLiteral("ref.gz"));
    const QString pref = dir.filePath(QStringLiteral("pref.gz"));
    TEncryption enc(QByteArray("benchmark password"), 3, 1 << 20);
    auto gzipCopy = [&](const QString &to, TEncryption *e) {
        QFile::remove(to);
        QElapsedTimer t;
        t.start();
        TWinCopyThread w(win::fromHostPath(src), win::fromHostPath(to), e, TCopyOption::Compress, true, 1 << 20);
        if (!runWorker(w)) {
            std::fprintf(stderr, "gzip copy failed: %08x %s\n", w.ErrorCode(), qPrintable(w.SysErrorMsg()));
            return -1.0;
        }
        return t.nsecsElapsed() / 1e9;
    };
    if (part("large")) {
        const Pair vsGzip = alternate([&] { return gzipCopy(ours, nullptr); }, QStringLiteral("gzip copy"),
                                      [&] { return peerShell(QStringLiteral("gzip -6 -c '%1' > '%2'").arg(src, ref)); },
                                      QStringLiteral("gzip -6"));
        const Pair vsPigz = alternate(
            [&] { return gzipCopy(ours, nullptr); }, QStringLiteral("gzip copy"),
            [&] { return peerShell(QStringLiteral("pigz -6 -p %3 -c '%1' > '%2'").arg(src, pref, pc)); },
            QStringLiteral("pigz -6"));
        if (!bench::Check(QStringLiteral("gzip"), {QStringLiteral("-t"), ours}))
            bench::ProjectFailed(QStringLiteral("gzip -t on our copy"));
        const double zS = zlibSeconds(sample(qMin<qint64>(size, 256 << 20)));
        std::printf("zlib level 6 in memory, one core: %.1f MB/s; ours %.1f MB/s, gzip -6 %.1f MB/s, pigz -6 %.1f MB/s\n",
                    qMin<qint64>(size, 256 << 20) / 1e6 / zS, mb / vsGzip.project, mb / vsGzip.peer, mb / vsPigz.peer);
        const qint64 oursSize = QFile(ours).size(), gzSize = QFile(ref).size();
        std::printf("%-34s ours %lld  gzip -6 %lld  pigz -6 %lld  ratio %.4f  goal <= 1.01: %s\n", "size of the copy",
                    oursSize, gzSize, QFile(pref).size(), double(oursSize) / double(gzSize),
                    oursSize <= gzSize + gzSize / 100 ? "met" : "MISSED");
        printGoal("gzip copy, level 6", vsGzip.project, vsGzip.peer, "gzip -6", 0.35);
        printGoal("gzip copy, level 6", vsPigz.project, vsPigz.peer, "pigz -6 -p N", 1.2);
    }

    const QString oursE = dir.filePath(QStringLiteral("ours.gze"));
    if (part("aes")) {
        const Pair aes = alternate([&] { return gzipCopy(oursE, &enc); }, QStringLiteral("gzip + AES copy"),
                                   [&] { return gzipCopy(ours, nullptr); }, QStringLiteral("gzip copy"));
        printGoal("gzip + AES-256 copy", aes.project, aes.peer, "our gzip copy", 1.3);
    }

    const QString zipName = dir.filePath(QStringLiteral("ours.zip"));
    if (part("zip")) {
        const Pair zip = alternate(
            [&] {
                QFile::remove(zipName);
                QElapsedTimer t;
                t.start();
                try {
                    TZipWrite z(win::fromHostPath(zipName), win::fromHostPath(dir.path()), QString(), 0, 1 << 20);
                    z.AddFile(win::fromHostPath(src), true);
                    z.WriteDirectory();
                } catch (const std::exception &e) {
                    std::fprintf(stderr, "zip failed: %s\n", e.what());
                    return -1.0;
                }
                return t.nsecsElapsed() / 1e9;
            },
            QStringLiteral("zip entry"),
            [&] { return peerShell(QStringLiteral("pigz -6 -p %3 -c '%1' > '%2'").arg(src, pref, pc)); },
            QStringLiteral("pigz -6"));
        if (!bench::Check(QStringLiteral("unzip"), {QStringLiteral("-tq"), zipName}))
            bench::ProjectFailed(QStringLiteral("unzip -t on our archive"));
        printGoal("one zip entry, level 6", zip.project, zip.peer, "pigz -6 -p N", 1.2);
    }

    const QString back = dir.filePath(QStringLiteral("back.dat"));
    const QString refBack = dir.filePath(QStringLiteral("ref.dat"));
    if (part("gunzip")) {
        if (!QFile::exists(ours) && gzipCopy(ours, nullptr) < 0)
            bench::ProjectFailed(QStringLiteral("gzip copy"));
        if (!QFile::exists(ref))
            peerShell(QStringLiteral("gzip -6 -c '%1' > '%2'").arg(src, ref));
        const Pair un = alternate(
            [&] {
                QFile::remove(back);
                QElapsedTimer t;
                t.start();
                TGUnZipThread u(win::fromHostPath(ours), win::fromHostPath(back), nullptr, true, 1 << 20);
                if (!runWorker(u)) {
                    std::fprintf(stderr, "gunzip failed: %08x\n", u.ErrorCode());
                    return -1.0;
                }
                return t.nsecsElapsed() / 1e9;
            },
            QStringLiteral("gunzip"),
            [&] { return peerShell(QStringLiteral("gzip -d -c '%1' > '%2'").arg(ref, refBack)); }, QStringLiteral("gzip -d"));
        if (!bench::Check(QStringLiteral("cmp"), {src, back}))
            bench::ProjectFailed(QStringLiteral("the unpacked copy differs"));
        bench::PrintRatio("gunzip", un.project, un.peer, "gzip -d");
    }
    for (const QString &f : {ours, oursE, ref, pref, zipName, back, refBack})
        QFile::remove(f);
    QFile::remove(src);

    // Many small files: one gzip copy each, and their restores.
    if (!part("small"))
        return 0;
    const QString tree = dir.filePath(QStringLiteral("small"));
    const QStringList files = writeSmallTree(tree, smallCount);
    const QString gzTree = dir.filePath(QStringLiteral("small-gz"));
    const QString peerTree = dir.filePath(QStringLiteral("small-peer"));
    const QString restored = dir.filePath(QStringLiteral("small-back"));
    bench::RunPeer(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cat -- $(find '%1' -type f) > /dev/null").arg(tree)});
    QStringList gzNames, backNames;
    std::vector<qint64> sizes;
    for (const QString &f : files) {
        sizes.push_back(QFileInfo(f).size());
        const QString rel = f.mid(tree.size());
        gzNames << gzTree + rel + QStringLiteral(".gz");
        backNames << restored + rel;
    }
    auto makeFolders = [&](const QString &root) {
        for (int i = 0; i < (smallCount + 499) / 500; ++i)
            QDir().mkpath(root + QStringLiteral("/d%1").arg(i));
    };
    std::printf("gzip, small files: %d text files of 1 to 12 KB\n", smallCount);
    const Pair small = alternate(
        [&] {
            QDir(gzTree).removeRecursively();
            makeFolders(gzTree);
            QElapsedTimer t;
            t.start();
            const bool ok = runQueued(int(files.size()), [&](int i) {
                return new TWinCopyThread(win::fromHostPath(files[i]), win::fromHostPath(gzNames[i]), nullptr,
                                          TCopyOption::Compress | TCopyOption::TimeStamp
                                              | TCopyOption::Attributes,
                                          true, copyBufferFor(sizes[size_t(i)]));
            });
            return ok ? t.nsecsElapsed() / 1e9 : -1.0;
        },
        QStringLiteral("gzip copies of small files"),
        [&] {
            bench::RunPeer(QStringLiteral("rm"), {QStringLiteral("-rf"), peerTree});
            bench::RunPeer(QStringLiteral("cp"), {QStringLiteral("-a"), tree, peerTree});
            return bench::RunPeer(QStringLiteral("gzip"), {QStringLiteral("-6"), QStringLiteral("-r"), QStringLiteral("-k"), peerTree});
        },
        QStringLiteral("gzip -6 -r -k"));
    if (!bench::Check(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("find '%1' -name '*.gz' | head -200 | xargs gzip -t").arg(gzTree)}))
        bench::ProjectFailed(QStringLiteral("gzip -t on our small copies"));
    printGoal("gzip copies, small files", small.project, small.peer, "gzip -6 -r -k", 1.2, "(issue 56)");

    const QString peerGz = dir.filePath(QStringLiteral("small-peer-gz"));
    const Pair smallBack = alternate(
        [&] {
            QDir(restored).removeRecursively();
            makeFolders(restored);
            QElapsedTimer t;
            t.start();
            const bool ok = runQueued(int(files.size()), [&](int i) {
                return new TGUnZipThread(win::fromHostPath(gzNames[i]), win::fromHostPath(backNames[i]), nullptr, true,
                                         copyBufferFor(sizes[size_t(i)]));
            });
            return ok ? t.nsecsElapsed() / 1e9 : -1.0;
        },
        QStringLiteral("restores of small gzip copies"),
        [&] {
            // gzip -d replaces the .gz files: a fresh set of them for every round
            bench::RunPeer(QStringLiteral("rm"), {QStringLiteral("-rf"), peerGz});
            bench::RunPeer(QStringLiteral("cp"), {QStringLiteral("-a"), gzTree, peerGz});
            return bench::RunPeer(QStringLiteral("gzip"), {QStringLiteral("-d"), QStringLiteral("-r"), peerGz});
        },
        QStringLiteral("gzip -d -r"));
    if (!bench::Check(QStringLiteral("diff"), {QStringLiteral("-r"), tree, restored}))
        bench::ProjectFailed(QStringLiteral("the restored small files differ"));
    printGoal("restores, small files", smallBack.project, smallBack.peer, "gzip -d -r", 1.2, "(issue 56)");
    return 0;
}
