// gzip copies at level 6 against `gzip -6` on the same file, and the unpacking worker against
// `gzip -d`. Both read and write files in the same temporary folder from a warm cache; every side
// runs ORV_BENCH_ROUNDS times (at least 3); medians; ratio = project time / peer time. The
// outputs are checked (gzip -t, cmp) outside the timing; a failing peer exits with code 2.
#include "BenchSupport.h"
#include "platform/WinPath.h"
#include "transfer/GUnZipThread.h"
#include "transfer/WinCopyThread.h"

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const qint64 size = 256LL << 20;
    const QString src = dir.filePath(QStringLiteral("sample.dat"));
    const QByteArray data = sample(size);
    {
        QFile f(src);
        f.open(QIODevice::WriteOnly);
        f.write(data);
    }
    const double mb = size / 1e6;

    // Warm the page cache once.
    bench::RunPeer(QStringLiteral("cat"), {src});
    std::printf("gzip: %.0f MB of text-like data; medians of %d rounds; ratio = project time / peer time\n", mb,
                bench::Rounds());

    const QString ours = dir.filePath(QStringLiteral("ours.gz"));
    const QString ref = dir.filePath(QStringLiteral("ref.gz"));
    const double oursS = bench::MedianOf(
        [&](int) {
            QFile::remove(ours);
            QElapsedTimer t;
            t.start();
            TWinCopyThread w(win::fromHostPath(src), win::fromHostPath(ours), nullptr, CopyOptionBit(coCompress), true,
                             1 << 20);
            if (!runWorker(w)) {
                std::fprintf(stderr, "gzip copy failed: %08x\n", w.ErrorCode());
                return -1.0;
            }
            return t.nsecsElapsed() / 1e9;
        },
        QStringLiteral("gzip copy"), false);
    const double gzS = bench::MedianOf(
        [&](int) {
            return bench::RunPeer(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("gzip -6 -c '%1' > '%2'").arg(src, ref)});
        },
        QStringLiteral("gzip -6"), true);
    if (!bench::Check(QStringLiteral("gzip"), {QStringLiteral("-t"), ours}))
        bench::ProjectFailed(QStringLiteral("gzip -t on our copy"));
    const double zS = zlibSeconds(data);
    std::printf("zlib level 6 in memory: %.1f MB/s (the worker's ceiling); ours %.1f MB/s, gzip -6 %.1f MB/s; sizes %lld / %lld\n",
                mb / zS, mb / oursS, mb / gzS, QFile(ours).size(), QFile(ref).size());
    bench::PrintRatio("gzip copy, level 6", oursS, gzS, "gzip -6");

    const QString back = dir.filePath(QStringLiteral("back.dat"));
    const QString refBack = dir.filePath(QStringLiteral("ref.dat"));
    const double unS = bench::MedianOf(
        [&](int) {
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
        QStringLiteral("gunzip"), false);
    const double gunS = bench::MedianOf(
        [&](int) {
            return bench::RunPeer(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("gzip -d -c '%1' > '%2'").arg(ref, refBack)});
        },
        QStringLiteral("gzip -d"), true);
    if (!bench::Check(QStringLiteral("cmp"), {src, back}))
        bench::ProjectFailed(QStringLiteral("the unpacked copy differs"));
    std::printf("zlib inflate + CRC in memory: %.1f MB/s (the worker's ceiling); ours %.1f MB/s, gzip -d %.1f MB/s\n",
                mb / zlibInflateSeconds(data), mb / unS, mb / gunS);
    bench::PrintRatio("gunzip", unS, gunS, "gzip -d");
    return 0;
}
