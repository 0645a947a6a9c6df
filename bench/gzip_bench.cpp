// gzip copies at level 6 against `gzip -6` on the same file, and the unpacking worker against
// `gzip -d`. Prints MB/s of each and the ratios (ours / gzip's); both read and write files in the
// same temporary folder.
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

double timeTool(const QString &program, const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return t.nsecsElapsed() / 1e9;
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
    timeTool(QStringLiteral("cat"), {src});

    const QString ours = dir.filePath(QStringLiteral("ours.gz"));
    QElapsedTimer t;
    t.start();
    TWinCopyThread w(win::fromHostPath(src), win::fromHostPath(ours), nullptr, CopyOptionBit(coCompress), true,
                     1 << 20);
    if (!runWorker(w)) {
        std::printf("gzip copy failed: %08x\n", w.ErrorCode());
        return 1;
    }
    const double oursS = t.nsecsElapsed() / 1e9;
    const double gzS = timeTool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("gzip -6 -c '%1' > '%2'")
                                                                                 .arg(src, dir.filePath(QStringLiteral("ref.gz")))});
    const double zS = zlibSeconds(data);
    std::printf("zlib level 6 in memory, %.0f MB:  %8.1f MB/s (the worker's ceiling)\n", mb, mb / zS);
    std::printf("gzip level 6, %.0f MB: orvane %8.1f MB/s, gzip -6 %8.1f MB/s, ratio %.2f (size %lld vs %lld)\n", mb,
                mb / oursS, mb / gzS, gzS / oursS, QFile(ours).size(),
                QFile(dir.filePath(QStringLiteral("ref.gz"))).size());

    const QString back = dir.filePath(QStringLiteral("back.dat"));
    t.restart();
    TGUnZipThread u(win::fromHostPath(ours), win::fromHostPath(back), nullptr, true, 1 << 20);
    if (!runWorker(u)) {
        std::printf("gunzip failed: %08x\n", u.ErrorCode());
        return 1;
    }
    const double unS = t.nsecsElapsed() / 1e9;
    const double gunS = timeTool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("gzip -d -c '%1' > '%2'")
                                                                                  .arg(dir.filePath(QStringLiteral("ref.gz")), dir.filePath(QStringLiteral("ref.dat")))});
    std::printf("zlib inflate + CRC in memory:     %8.1f MB/s (the worker's ceiling)\n", mb / zlibInflateSeconds(data));
    std::printf("gunzip, %.0f MB:          orvane %8.1f MB/s, gzip -d %8.1f MB/s, ratio %.2f\n", mb, mb / unS,
                mb / gunS, gunS / unS);
    return 0;
}
