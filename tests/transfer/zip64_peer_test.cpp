// A file of 4.3 GB (sparse: zeros with a few marked bytes) through a ZIP64 archive: the writer's
// version 45 and ZIP64 fields, Info-ZIP unzip's test, and the reader's extraction checked byte
// by byte without writing the data out.
#include "ZipSupport.h"

#include <QProcess>
#include <algorithm>
#include <cstring>

using namespace zt;

namespace {

constexpr qint64 kSize = 4300000000LL;
const qint64 kMarks[] = {0, 0xFFFFFFFFLL - 3, 0x100000000LL + 17, kSize - 9};
const char kMark[] = "MARK";

// Checks the unpacked stream against the sparse source: zeros except the marks.
class CheckingSink : public QIODevice
{
public:
    CheckingSink() { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }
    qint64 total = 0;
    bool same = true;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        static const QByteArray zeros(1 << 20, 0);
        QByteArray copy;
        const char *block = data;
        // the marks that fall into this block are checked and blanked, the rest must be zero
        for (qint64 m : kMarks) {
            for (int k = 0; k < 4; ++k) {
                const qint64 at = m + k - total;
                if (at < 0 || at >= len)
                    continue;
                if (copy.isEmpty()) {
                    copy = QByteArray(data, len);
                    block = copy.constData();
                }
                if (copy[at] != kMark[k])
                    same = false;
                copy[at] = 0;
            }
        }
        for (qint64 i = 0; i < len; i += zeros.size()) {
            const qint64 n = qMin<qint64>(zeros.size(), len - i);
            if (std::memcmp(block + i, zeros.constData(), size_t(n)) != 0)
                same = false;
        }
        total += len;
        return len;
    }
};

} // namespace

TEST(Zip64Peer, SparseFileAboveFourGigabytesRoundTrips)
{
    orvtest::TempDrives drives;
    const QString srcHost = drives.write(QStringLiteral("C:\\src\\small.txt"), textBytes(5000));
    const QString bigHost = drives.host(QStringLiteral("C:\\src\\big.bin"));
    {
        QFile f(bigHost);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kSize)); // sparse
        for (qint64 m : kMarks) {
            f.seek(m);
            f.write(kMark, 4);
        }
    }
    QDir().mkpath(drives.host(QStringLiteral("C:\\out")));
    const QString name = QStringLiteral("C:\\out\\big.zip");
    {
        TZipWrite zip(name, QStringLiteral("C:\\src"), QString(), 0, 1 << 20);
        zip.AddFile(QStringLiteral("C:\\src\\big.bin"), true);
        zip.AddFile(QStringLiteral("C:\\src\\small.txt"), true);
        zip.WriteDirectory();
    }
    const QString zipHost = drives.host(name);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("unzip"), {QStringLiteral("-t"), zipHost});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    {
        TZipRead zip(name, QString(), 0, 1 << 20);
        zip.ReadDirectory();
        ASSERT_EQ(zip.Directory().Count(), 2);
        const TPkHeader &h = zip.Directory().Header(0);
        EXPECT_EQ(h.USize, kSize);
        EXPECT_EQ(h.PkVersion, 45);
        EXPECT_TRUE(h.Zip64());
        EXPECT_FALSE(zip.Directory().Header(1).Zip64());
        CheckingSink sink;
        zip.ExtractToStream(0, &sink);
        EXPECT_EQ(sink.total, kSize);
        EXPECT_TRUE(sink.same);
        EXPECT_EQ(extract(zip, QStringLiteral("small.txt")), textBytes(5000));
    }
    QFile::remove(zipHost);
    QFile::remove(bigHost);
    Q_UNUSED(srcHost);
}
