// The single-file storage forms against the real tools: gzip, Info-ZIP unzip/zip and 7z read
// what the workers write, and the workers read what the tools write.
#include "SingleFileSupport.h"

#include "foundation/AesLib.h"
#include "transfer/BackupFileInfo.h"
#include "transfer/CompareThread.h"
#include "transfer/GUnZipThread.h"
#include "transfer/UnZipThread.h"
#include "transfer/WinCopyThread.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <fcntl.h>
#include <unistd.h>

using namespace sft;

namespace {

// The exit code starts at -1, so a tool that never started or never finished counts as failed in
// checks for 0.
struct Result
{
    int exitCode = -1;
    QString output;
};

// Runs an outside tool and returns its exit code with standard output and error merged, so that a
// failed check can print what the tool complained about. An empty workDir keeps the current
// directory.
Result tool(const QString &program, const QStringList &args, const QString &workDir = QString())
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    Result r;
    if (!p.waitForStarted(10000))
        return r;
    // Closing the input gives the tool an end of file, so one that asks for a password or a
    // confirmation does not sit waiting for an answer.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        // The process is killed and waited for, so none is left running when the QProcess object
        // goes away. The result keeps its -1 and an empty output.
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.output = QString::fromLocal8Bit(p.readAll());
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

class Peer : public ::testing::Test
{
protected:
    Dir dir;

    // Makes one copy with the program's own worker and returns its host path for the outside
    // tools. The path comes back even if the copy failed, because the checks here are not fatal.
    QString backup(const QString &src, const QString &name, TCopyOptions options, TEncryption *enc)
    {
        const QString dst = dir.file(name);
        TWinCopyThread w(winName(src), winName(dst), enc, options, true, 65536);
        EXPECT_TRUE(run(w));
        EXPECT_EQ(w.ErrorCode(), 0u) << w.SysErrorMsg().toStdString();
        return dst;
    }
};

// Added to backups so that the copy carries the source's time; the gzip test reads that time back
// after unpacking.
const TCopyOptions kTimes = TCopyOption::TimeStamp | TCopyOption::Attributes;

} // namespace

TEST_F(Peer, GzipReadsGzCopiesAndRefusesGze)
{
    const QByteArray data = textBytes(400000) + randomBytes(100000);
    for (const QString &name : {QStringLiteral("report 2024.txt"), QStringLiteral("caf\u00e9 \u65e5\u672c.txt")}) {
        // Both names are backed up to the same copy.gz, so the copy of the previous round is
        // removed first.
        QFile::remove(dir.file(QStringLiteral("copy.gz")));
        const QString src = dir.write(QStringLiteral("in/") + name, data);
        setMTime(src, 1612345678);
        const QString gz = backup(src, QStringLiteral("copy.gz"), TCopyOption::Compress | kTimes, nullptr);
        const Result t = tool(QStringLiteral("gzip"), {QStringLiteral("-t"), gz});
        EXPECT_EQ(t.exitCode, 0) << t.output.toStdString();

        const QString out = dir.file(QStringLiteral("out"));
        QDir().mkpath(out);
        // gzip -d replaces the .gz file by its unpacked content, so it works on a duplicate in a
        // folder of its own.
        QFile::copy(gz, out + QStringLiteral("/copy.gz"));
        // With -N gzip takes name and time from the header. The result is therefore named after
        // the source and not "copy", which proves that the worker stored both, including a name
        // outside ASCII.
        const Result d = tool(QStringLiteral("gzip"), {QStringLiteral("-dN"), QStringLiteral("copy.gz")}, out);
        EXPECT_EQ(d.exitCode, 0) << d.output.toStdString();
        EXPECT_EQ(orvtest::readFile(out + QLatin1Char('/') + name), data);
        EXPECT_EQ(mtime(out + QLatin1Char('/') + name), 1612345678);
        QDir(out).removeRecursively();
    }
    TEncryption enc("pw", 3, 65536);
    const QString src = dir.write(QStringLiteral("in/secret.txt"), data);
    const QString gze = backup(src, QStringLiteral("copy.gze"), TCopyOption::Compress, &enc);
    const Result t = tool(QStringLiteral("gzip"), {QStringLiteral("-t"), gze});
    // gzip has to refuse the encrypted copy, and its message has to say that the file is
    // encrypted, not just that it is damaged.
    EXPECT_NE(t.exitCode, 0);
    EXPECT_TRUE(t.output.contains(QStringLiteral("encrypted"))) << t.output.toStdString();
}

TEST_F(Peer, ProgramReadsGzipMadeByGzip)
{
    // Covers an empty file, 1000 random bytes that do not compress, and 3000000 bytes of text that
    // fill many of the 65536-byte buffers.
    for (int size : {0, 1000, 3000000}) {
        const QByteArray data = size > 1000 ? textBytes(size) : randomBytes(size);
        const QString src = dir.write(QStringLiteral("g/plain.bin"), data);
        setMTime(src, 1555555555);
        // -k keeps the source for the comparison below, -f overwrites the .gz of the previous
        // size, and -N stores the name and time that the restore is checked against.
        const Result z = tool(QStringLiteral("gzip"), {QStringLiteral("-kfN6"), src});
        ASSERT_EQ(z.exitCode, 0) << z.output.toStdString();
        const QString out = dir.file(QStringLiteral("g/restored.bin"));
        QFile::remove(out);
        TGUnZipThread u(winName(src + QStringLiteral(".gz")), winName(out), nullptr, true, 65536);
        ASSERT_TRUE(run(u));
        EXPECT_EQ(u.ErrorCode(), 0u) << u.SysErrorMsg().toStdString();
        EXPECT_EQ(orvtest::readFile(out), data);
        EXPECT_EQ(mtime(out), 1555555555);
        TCompareThread c(winName(src + QStringLiteral(".gz")), winName(src), nullptr, true, false, true, 65536);
        ASSERT_TRUE(run(c));
        EXPECT_EQ(c.ErrorCode(), 0u);
    }
}

TEST_F(Peer, UnzipAnd7zReadZipCopies)
{
    const QByteArray data = textBytes(200000);
    const QString src = dir.write(QStringLiteral("z/Notes \u00c4\u00df.txt"), data);
    // ZipCompress alone selects the zip container. Compress is added in the second round only, so
    // the tools see s.zip and d.zip made with different options.
    for (bool deflate : {false, true}) {
        const QString zip = backup(src, deflate ? QStringLiteral("d.zip") : QStringLiteral("s.zip"),
                                   TCopyOptions(TCopyOption::ZipCompress) | (deflate ? TCopyOptions(TCopyOption::Compress) : TCopyOptions()) | kTimes,
                                   nullptr);
        const Result t = tool(QStringLiteral("unzip"), {QStringLiteral("-t"), zip});
        EXPECT_EQ(t.exitCode, 0) << t.output.toStdString();
        const Result s = tool(QStringLiteral("7z"), {QStringLiteral("t"), zip});
        EXPECT_EQ(s.exitCode, 0) << s.output.toStdString();
    }
    for (int mode = 1; mode <= 3; ++mode) {
        for (int size : {10, 20, 200000}) {
            // The trace number holds both loop values: 2000020 means mode 2 with 20 bytes.
            SCOPED_TRACE(mode * 1000000 + size);
            const QString small = dir.write(QStringLiteral("z/small.txt"), data.left(size));
            TEncryption enc("s3cret pass", mode, 65536);
            const QString zip = backup(small, QStringLiteral("aes.zip"), TCopyOption::ZipCompress | kTimes, &enc);
            // The password follows -p directly within a single argument, so its space needs no
            // quoting; no shell is involved.
            const Result t = tool(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-ps3cret pass"), zip});
            EXPECT_EQ(t.exitCode, 0) << t.output.toStdString();
            const QString out = dir.file(QStringLiteral("x"));
            const Result x = tool(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-ps3cret pass"),
                                                         QStringLiteral("-o") + out, QStringLiteral("-y"), zip});
            EXPECT_EQ(x.exitCode, 0) << x.output.toStdString();
            EXPECT_EQ(orvtest::readFile(out + QStringLiteral("/small.txt")), data.left(size));
            // An archive that also opens with a wrong password would not be encrypted at all, so
            // this run has to fail.
            const Result w = tool(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-pwrong"), zip});
            EXPECT_NE(w.exitCode, 0);
            // Folder and archive are removed because the next size uses the same names, and old
            // content could hide a failure.
            QDir(out).removeRecursively();
            QFile::remove(zip);
        }
    }
}

TEST_F(Peer, ProgramReadsZipMadeByZipAnd7z)
{
    const QByteArray data = textBytes(150000);
    const QString src = dir.write(QStringLiteral("p/source.txt"), data);
    // An empty password marks an archive without encryption; the loop then passes a null
    // encryption object to the workers.
    struct Maker
    {
        QString program;
        QStringList args;
        const char *password;
    };
    const QString zipPath = dir.file(QStringLiteral("p/made.zip"));
    // -j leaves the folder out of the entry name, and -6 and -0 give one deflated and one stored
    // entry. The last two rows differ only in the AES key length.
    const Maker makers[] = {
        {QStringLiteral("zip"), {QStringLiteral("-j"), QStringLiteral("-6"), zipPath, src}, ""},
        {QStringLiteral("zip"), {QStringLiteral("-j"), QStringLiteral("-0"), zipPath, src}, ""},
        {QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-tzip"), zipPath, src}, ""},
        {QStringLiteral("7z"),
         {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES128"), QStringLiteral("-pzz"), zipPath,
          src},
         "zz"},
        {QStringLiteral("7z"),
         {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES256"), QStringLiteral("-pzz"), zipPath,
          src},
         "zz"},
    };
    int i = 0;
    for (const Maker &m : makers) {
        SCOPED_TRACE(i++);
        // zip and 7z both add to an existing archive, so without this the next maker would update
        // the old file and not create its own.
        QFile::remove(zipPath);
        const Result r = tool(m.program, m.args);
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        std::unique_ptr<TEncryption> enc;
        // The key object is made with mode 1 for the AES128 and the AES256 archive alike, and both
        // have to open. Reading therefore must not depend on the mode given here matching the
        // archive.
        if (*m.password)
            enc = std::make_unique<TEncryption>(m.password, 1, 65536);
        const QString out = dir.file(QStringLiteral("p/out.txt"));
        QFile::remove(out);
        TUnZipThread u(winName(zipPath), winName(out), enc.get(), true, 65536);
        ASSERT_TRUE(run(u));
        EXPECT_EQ(u.ErrorCode(), 0u) << u.SysErrorMsg().toStdString();
        EXPECT_EQ(orvtest::readFile(out), data);
        TCompareThread c(winName(zipPath), winName(src), enc.get(), false, true, true, 65536);
        ASSERT_TRUE(run(c));
        EXPECT_EQ(c.ErrorCode(), 0u);
    }
}

// Sizes around the workers' buffer size (the block in which data is inflated): gzip, unzip and 7z
// accept the copies, and the program's own verification, restore and comparison read every byte
// back with that buffer size.
TEST_F(Peer, CopiesAroundEveryBufferBoundaryReadBackWhole)
{
    // Returns the unpacked bytes alone; tool() would mix error text into them. On failure it
    // returns a short text in parentheses that cannot equal the test data, so the comparison
    // fails.
    auto gunzipToBytes = [](const QString &gz) {
        QProcess p;
        p.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), gz});
        if (!p.waitForStarted(10000))
            return QByteArray("(no gzip)");
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray("(gzip failed)");
    };
    // The same number is the worker's buffer size and the base of the file size. For 65536 the
    // files have 65535, 65536, 65537 and 65540 bytes, so the data ends just before, at and just
    // after a full buffer.
    for (int block : {65536, 1 << 20, 4 << 20}) {
        for (int delta : {-1, 0, 1, 4}) {
            // Zeros shrink to a tiny copy that unpacks into a full buffer from very little input,
            // while text keeps input and output closer together.
            for (bool zeros : {true, false}) {
                const int size = block + delta;
                SCOPED_TRACE(testing::Message() << "buffer " << block << " size " << size << (zeros ? " zeros" : " text"));
                const QByteArray data = zeros ? QByteArray(size, '\0') : textBytes(size);
                const QString src = dir.write(QStringLiteral("b/data.txt"), data);
                for (bool zip : {false, true}) {
                    const QString copy = dir.file(zip ? QStringLiteral("b.zip") : QStringLiteral("b.gz"));
                    QFile::remove(copy);
                    // Verify makes the worker read its own copy back, so an error code of 0
                    // already covers one reading before the tools and the restore follow.
                    TCopyOptions options = TCopyOption::Compress | TCopyOption::Verify | kTimes;
                    if (zip)
                        options |= TCopyOption::ZipCompress;
                    TWinCopyThread w(winName(src), winName(copy), nullptr, options, true, quint32(block));
                    ASSERT_TRUE(run(w));
                    ASSERT_EQ(w.ErrorCode(), 0u) << w.SysErrorMsg().toStdString();
                    if (zip) {
                        const Result u = tool(QStringLiteral("unzip"), {QStringLiteral("-t"), copy});
                        EXPECT_EQ(u.exitCode, 0) << u.output.toStdString();
                        const Result s = tool(QStringLiteral("7z"), {QStringLiteral("t"), copy});
                        EXPECT_EQ(s.exitCode, 0) << s.output.toStdString();
                    } else {
                        const Result t = tool(QStringLiteral("gzip"), {QStringLiteral("-t"), copy});
                        EXPECT_EQ(t.exitCode, 0) << t.output.toStdString();
                        // The comparison sits inside EXPECT_TRUE so that a failure does not print
                        // megabytes of data.
                        EXPECT_TRUE(gunzipToBytes(copy) == data);
                    }
                    const QString out = dir.file(QStringLiteral("b/restored.txt"));
                    QFile::remove(out);
                    // Both restore workers are held through their common base class, so the run
                    // and the checks below are written once for gzip and zip.
                    std::unique_ptr<TCopyThread> restore;
                    if (zip)
                        restore = std::make_unique<TUnZipThread>(winName(copy), winName(out), nullptr, true, quint32(block));
                    else
                        restore = std::make_unique<TGUnZipThread>(winName(copy), winName(out), nullptr, true, quint32(block));
                    ASSERT_TRUE(run(*restore));
                    EXPECT_EQ(restore->ErrorCode(), 0u) << restore->SysErrorMsg().toStdString();
                    const QByteArray back = orvtest::readFile(out);
                    EXPECT_EQ(back.size(), data.size());
                    EXPECT_TRUE(back == data);
                    // The gzip flag stays true for the zip copy as well, and the zip flag decides
                    // the container. The comparison of foreign archives above passes false there,
                    // so both combinations are exercised.
                    TCompareThread c(winName(copy), winName(src), nullptr, true, zip, true, quint32(block));
                    ASSERT_TRUE(run(c));
                    EXPECT_EQ(c.ErrorCode(), 0u) << c.SysErrorMsg().toStdString();
                }
            }
        }
    }
}

// gzip files of other programs carry names in the bytes of their system, whatever the OS byte
// says: GNU gzip with OS 3 and Python's gzip with OS 255 store Latin-1. A name that is not valid
// UTF-8 reads as Latin-1; a valid UTF-8 name stays UTF-8.
TEST_F(Peer, GzipNamesOfOtherProgramsInLatin1ReadAsLatin1)
{
    const QByteArray data = textBytes(5000);
    auto gnuGzip = [&](const QByteArray &rawName) {
        // the source file under the raw bytes of its name, as another system would have it,
        // alone in its folder so that the shell names it by its bytes
        const QString folder = dir.file(QStringLiteral("gnu"));
        QDir().mkpath(folder);
        const QByteArray path = QFile::encodeName(folder) + "/" + rawName;
        // The file is created through the system call because a name that is not valid UTF-8 may
        // not survive a trip through QString.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
        ::close(fd);
        QProcess p;
        p.setWorkingDirectory(folder);
        // The shell expands * to the raw bytes of the name. -c sends the result to standard
        // output, so no .gz file stays in the folder, and once the source is unlinked the next
        // call finds the folder empty.
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("gzip -c *")});
        p.waitForFinished(60000);
        ::unlink(path.constData());
        return p.readAllStandardOutput();
    };
    // The name goes in as an argument and the data through standard input; closing the channel
    // ends the script's read(). The fixed mtime keeps the header independent of the time of the
    // run.
    auto pythonGzip = [&](const QString &name) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import gzip, io, sys\n"
                                "b = io.BytesIO()\n"
                                "with gzip.GzipFile(filename=sys.argv[1], mode='wb', fileobj=b, mtime=1) as z:\n"
                                "    z.write(sys.stdin.buffer.read())\n"
                                "sys.stdout.buffer.write(b.getvalue())\n"),
                 name});
        p.waitForStarted(10000);
        p.write(data);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return p.readAllStandardOutput();
    };
    struct Case
    {
        const char *label;
        QByteArray gz;
        quint8 os;
        QString name;
    };
    const QString resume = QStringLiteral("R\u00e9sum\u00e9.txt");
    // In the first name 0xE9 would open a three-byte UTF-8 sequence, but the "s" after it cannot
    // continue one, so the name is read as Latin-1. In the second, C3 A9 and E6 97 A5 are complete
    // sequences and stay UTF-8.
    const Case cases[] = {
        {"GNU gzip, Latin-1", gnuGzip("R\xe9sum\xe9.txt"), 3, resume},
        {"GNU gzip, UTF-8", gnuGzip("R\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5.txt"), 3, QStringLiteral("R\u00e9sum\u00e9 \u65e5.txt")},
        {"Python gzip, OS 255", pythonGzip(resume), 255, resume},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A gzip header has 10 bytes. The check stops the test if a tool produced nothing and
        // makes the access to byte 9, the OS byte, valid.
        ASSERT_GT(c.gz.size(), 10);
        EXPECT_EQ(quint8(c.gz[9]), c.os);
        const QString gz = dir.write(QStringLiteral("names/copy.gz"), c.gz);
        TGzFileInfo info;
        ASSERT_TRUE(GetGzFileInfo(winName(gz), info));
        EXPECT_EQ(info.Filename, c.name);
        const QString out = dir.file(QStringLiteral("names/out.txt"));
        QFile::remove(out);
        TGUnZipThread u(winName(gz), winName(out), nullptr, true, 65536);
        ASSERT_TRUE(run(u));
        EXPECT_EQ(u.ErrorCode(), 0u) << u.SysErrorMsg().toStdString();
        EXPECT_EQ(orvtest::readFile(out), data);
    }
}
