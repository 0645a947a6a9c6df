// Deflate in blocks on several threads against the real tools: gzip copies, one-entry zip copies
// and zip archives written that way are read by gzip, unzip and 7z and by the program's own
// readers, at the block boundaries (empty, one block, one block and a byte, many blocks); the
// bytes do not depend on the number of threads; the size stays that of one deflate.
#include "SingleFileSupport.h"

#include "foundation/AesLib.h"
#include "transfer/BlockDeflate.h"
#include "transfer/GUnZipThread.h"
#include "transfer/UnZipThread.h"
#include "transfer/WinCopyThread.h"
#include "transfer/ZipWrite.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <zlib.h>

using namespace sft;

namespace {

constexpr qint64 kBlock = TBlockDeflate::BlockSize;

struct Result
{
    int exitCode = -1;
    QByteArray output;
};

Result tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    Result r;
    if (!p.waitForStarted(10000))
        return r;
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.output = p.readAllStandardOutput();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// Text with stretches of random bytes, so that blocks end with bit counts of every kind (the
// block ends with fixed-code fill blocks or with an empty stored block).
QByteArray mixedData(qint64 size, quint32 seed)
{
    QByteArray d;
    d.reserve(size);
    QRandomGenerator g(seed);
    int line = 0;
    while (d.size() < size) {
        if (g.bounded(8) == 0) {
            const int n = int(g.bounded(4000));
            for (int i = 0; i < n; ++i)
                d += char(g.bounded(256));
        }
        d += "entry " + QByteArray::number(line++) + " amount=" + QByteArray::number(g.bounded(100000)) + "\n";
    }
    d.resize(size);
    return d;
}

class BlockDeflatePeer : public ::testing::Test
{
protected:
    Dir dir;

    // A copy made by the worker in blocks (threshold 0) with the given threads.
    QString copy(const QString &src, const QString &name, TCopyOptions options, int threads, TEncryption *enc = nullptr)
    {
        const QString dst = dir.file(name);
        TWinCopyThread w(winName(src), winName(dst), enc, options, true, 65536);
        w.SetTempDir(winName(dir.path()));
        w.SetBlockDeflateFrom(0);
        w.SetDeflateThreads(threads);
        EXPECT_TRUE(run(w, 120000));
        EXPECT_EQ(w.ErrorCode(), 0u) << w.SysErrorMsg().toStdString();
        return dst;
    }

    QByteArray gunzip(const QString &gz, TEncryption *enc = nullptr)
    {
        const QString back = gz + QStringLiteral(".back");
        QFile::remove(back);
        TGUnZipThread u(winName(gz), winName(back), enc, true, 65536);
        u.SetTempDir(winName(dir.path()));
        EXPECT_TRUE(run(u, 120000));
        EXPECT_EQ(u.ErrorCode(), 0u) << u.SysErrorMsg().toStdString();
        return orvtest::readFile(back);
    }
};

TEST_F(BlockDeflatePeer, CopiesAtBlockBoundariesAreReadByEveryReader)
{
    const struct
    {
        const char *name;
        qint64 size;
    } cases[] = {
        {"empty", 0},
        {"one-block", kBlock},
        {"one-block-and-a-byte", kBlock + 1},
        {"many-blocks", 5 * kBlock + 12345},
        {"many-whole-blocks", 4 * kBlock},
    };
    TEncryption enc(QByteArray("block pass"), 3, 65536);
    quint32 seed = 11;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = mixedData(c.size, seed++);
        const QString src = dir.write(QString::fromLatin1(c.name) + QStringLiteral(".dat"), data);

        const QString gz = copy(src, QString::fromLatin1(c.name) + QStringLiteral(".gz"), TCopyOption::Compress, 4);
        EXPECT_EQ(tool(QStringLiteral("gzip"), {QStringLiteral("-t"), gz}).exitCode, 0);
        const Result plain = tool(QStringLiteral("gzip"), {QStringLiteral("-dc"), gz});
        EXPECT_EQ(plain.exitCode, 0);
        EXPECT_TRUE(plain.output == data) << "gzip -dc differs";
        EXPECT_TRUE(gunzip(gz) == data) << "restore differs";

        const QString zip = copy(src, QString::fromLatin1(c.name) + QStringLiteral(".zip"),
                                 TCopyOption::Compress | TCopyOption::ZipCompress, 3);
        const Result ut = tool(QStringLiteral("unzip"), {QStringLiteral("-t"), zip});
        EXPECT_EQ(ut.exitCode, 0) << ut.output.toStdString();
        const Result st = tool(QStringLiteral("7z"), {QStringLiteral("t"), zip});
        EXPECT_EQ(st.exitCode, 0) << st.output.toStdString();
        const Result up = tool(QStringLiteral("unzip"), {QStringLiteral("-p"), zip});
        EXPECT_TRUE(up.output == data) << "unzip -p differs";

        const QString gze = copy(src, QString::fromLatin1(c.name) + QStringLiteral(".gze"), TCopyOption::Compress, 4,
                                 &enc);
        EXPECT_TRUE(gunzip(gze, &enc) == data) << "encrypted restore differs";
    }
}

TEST_F(BlockDeflatePeer, BytesDoNotDependOnTheThreads)
{
    const QByteArray data = mixedData(7 * kBlock + 999, 5);
    const QString src = dir.write(QStringLiteral("same.dat"), data);
    const QByteArray one = orvtest::readFile(copy(src, QStringLiteral("t1.gz"), TCopyOption::Compress, 1));
    ASSERT_FALSE(one.isEmpty());
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(threads);
        const QString name = QStringLiteral("t%1.gz").arg(threads);
        EXPECT_TRUE(orvtest::readFile(copy(src, name, TCopyOption::Compress, threads)) == one);
    }
    // and a second run with the same threads
    EXPECT_TRUE(orvtest::readFile(copy(src, QStringLiteral("t1again.gz"), TCopyOption::Compress, 1)) == one);
}

TEST_F(BlockDeflatePeer, BlocksSeeTheDataOfTheBlockBefore)
{
    // A random stretch of 20 KB repeated all along: one deflate stores it once, blocks that did
    // not see the end of the block before would store it again for every block.
    const QByteArray piece = randomBytes(20000, 3);
    QByteArray data;
    while (data.size() < 6 * kBlock)
        data += piece;
    const QString src = dir.write(QStringLiteral("repeat.dat"), data);
    const QString blocks = copy(src, QStringLiteral("blocks.gz"), TCopyOption::Compress, 4);
    const QString whole = dir.file(QStringLiteral("whole.gz"));
    {
        TWinCopyThread w(winName(src), winName(whole), nullptr, TCopyOption::Compress, true, 65536);
        ASSERT_TRUE(run(w, 120000));
        ASSERT_EQ(w.ErrorCode(), 0u);
    }
    const qint64 b = QFile(blocks).size();
    const qint64 s = QFile(whole).size();
    EXPECT_LE(b, s + s / 100 + 64) << "blocks " << b << " one deflate " << s;
    EXPECT_TRUE(gunzip(blocks) == data);
}

TEST_F(BlockDeflatePeer, LargeZipEntryIsReadByUnzipAnd7z)
{
    // Above the default threshold: the archive writer takes the block road by itself.
    const QByteArray data = mixedData(TBlockDeflate::DefaultFrom + 77, 9);
    const QString src = dir.write(QStringLiteral("big.dat"), data);
    const QString zipName = dir.file(QStringLiteral("big.zip"));
    {
        TZipWrite z(winName(zipName), winName(dir.path()), QString(), 0, 1 << 20);
        z.AddFile(winName(src), true);
        z.WriteDirectory();
    }
    const Result ut = tool(QStringLiteral("unzip"), {QStringLiteral("-t"), zipName});
    EXPECT_EQ(ut.exitCode, 0) << ut.output.toStdString();
    const Result st = tool(QStringLiteral("7z"), {QStringLiteral("t"), zipName});
    EXPECT_EQ(st.exitCode, 0) << st.output.toStdString();
    const Result up = tool(QStringLiteral("unzip"), {QStringLiteral("-p"), zipName});
    EXPECT_TRUE(up.output == data) << "unzip -p differs";
    // and the one deflate of a smaller source still gives the bytes of zlib over the whole
    const QByteArray small = data.left(1 << 20);
    const QString smallSrc = dir.write(QStringLiteral("small.dat"), small);
    const QString gz = dir.file(QStringLiteral("small.gz"));
    TWinCopyThread w(winName(smallSrc), winName(gz), nullptr, TCopyOption::Compress, true, 65536);
    ASSERT_TRUE(run(w));
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray packed(int(deflateBound(&z, uLong(small.size()))), 0);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(small.constData()));
    z.avail_in = uInt(small.size());
    z.next_out = reinterpret_cast<Bytef *>(packed.data());
    z.avail_out = uInt(packed.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    packed.resize(int(z.total_out));
    deflateEnd(&z);
    const QByteArray file = orvtest::readFile(gz);
    EXPECT_GE(file.size(), packed.size() + 8);
    EXPECT_TRUE(file.indexOf(packed) > 0) << "the small copy is not one deflate";
}

} // namespace
