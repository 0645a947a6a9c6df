// FTP transfer workers against a real server: plain, gzip, one-entry zip and encrypted copies
// up and down, verified by outside tools; comparison, cancel and the error codes.
#include "transfer/FtpThreads.h"

#include "foundation/AesLib.h"
#include "transfer/ExtFtp.h"
#include "transfer/FileErrors.h"

#include "support/FtpPeer.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

using orvtest::FtpPeer;

namespace {

// The generator has a fixed seed, so two calls with the same n return the same bytes. The cancel
// test depends on this when it compares a restored file with a fresh sampleData(100000).
QByteArray sampleData(qsizetype n)
{
    // Half text (compressible), half random.
    QByteArray b;
    b.reserve(n);
    QRandomGenerator g(5);
    // The loop appends whole lines, so it can overshoot n / 2. For n = 100 the first line has 54
    // bytes and 46 random bytes follow; for n = 20 the same 54 bytes already exceed n, and the
    // final left(n) cuts them to 20.
    while (b.size() < n / 2)
        b += "line of a backup test file with some repeated words " + QByteArray::number(b.size()) + "\n";
    while (b.size() < n)
        b += char(g.bounded(256));
    return b.left(n);
}

// Returns the tool's exit code, or -1 if it could not start, ran longer than 60 seconds or
// crashed. No caller expects -1, so a missing tool fails the test rather than passing unnoticed.
int runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Runs a worker to its end on behalf of a test and returns its error code, 0 meaning success. The
// calling thread keeps its event loop turning meanwhile, and poll is called on that thread in each
// round with the latest progress count, which lets a test act in the middle of a transfer.
quint32 runWorker(TCopyThread *w, const std::function<void(qint64)> &poll = {})
{
    w->SetTempDir(QStringLiteral("C:\\tmp\\"));
    qint64 last = 0;
    // Only counts above zero are kept, so a report of 0 does not set the value handed to poll back
    // to the start.
    w->SetOnProgress([&](TFileAction, qint64 count, bool) {
        if (count > 0)
            last = count;
    });
    w->Start();
    QElapsedTimer t;
    t.start();
    // The limit of 120 seconds keeps a stuck worker from holding this loop forever.
    while (!w->Done() && t.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (poll)
            poll(last);
    }
    return w->ErrorCode();
}

// Sets up a running server, the mapped drive folders and a client with its parameters filled in,
// but not yet connected: each test calls DoConnect itself. serverArgs go to the server unchanged,
// which is how a test asks for a misbehaving one.
struct Fixture {
    Fixture(const QStringList &serverArgs = {})
    {
        // The server gets this folder as its root, so it is created before Start.
        QDir().mkpath(root());
        // The result is stored because the fatal ASSERT macros cannot be used in a constructor.
        // Each test therefore checks started before it does anything else.
        started = peer.Start(FtpPeer::Mode::Plain, root(), nullptr, serverArgs);
        QDir().mkpath(drives.host(QStringLiteral("C:\\tmp")));
        QDir().mkpath(drives.host(QStringLiteral("C:\\src")));
        QDir().mkpath(drives.host(QStringLiteral("C:\\back")));
        TFtpParams p;
        p.Host = QStringLiteral("127.0.0.1");
        // The port is asked for after Start, when the server is already running.
        p.Port = peer.Port();
        p.Username = peer.User();
        p.ResponseTimeOut = 10000;
        p.ConnTimeout = 5000;
        ftp.SetParams(p);
        ftp.SetTempDir(tmp.path());
        ftp.Password = QString::fromLatin1(peer.Password());
    }
    QString root() const { return base.file(QStringLiteral("root")); }
    // Writes data under C:\src and returns the Windows-style path the workers take. An existing
    // file of that name is replaced; code that needs the real file must pass the result through
    // drives.host().
    QString source(const QByteArray &data, const QString &name = QStringLiteral("data file.txt"))
    {
        const QString w = QStringLiteral("C:\\src\\") + name;
        QFile f(drives.host(w));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(data);
        f.close();
        return w;
    }

    // Members are destroyed in reverse order: the client goes first, then the server, and the
    // folders both were given go last. Keep this order when adding members.
    orvtest::TempDir base, tmp;
    orvtest::TempDrives drives;
    FtpPeer peer;
    bool started = false;
    TExtFtp ftp;
};

// One row per storage form. The name is more than a label: in the first test it chooses the
// outside tool and becomes the file name under C:\back. opBits is the operation part of the code a
// worker should report.
struct Mode {
    const char *name;
    TCopyOptions options;
    int keyMode; // 0: no encryption
    const char *remote;
    quint32 opBits;
};

} // namespace

TEST(FtpThreadsPeer, UploadDownloadCompareEveryStorageForm)
{
    Fixture f;
    ASSERT_TRUE(f.started) << f.peer.Errors().toStdString();
    ASSERT_TRUE(f.ftp.DoConnect(1, false));
    ASSERT_TRUE(f.ftp.SetRemoteDir(QStringLiteral("dest")));
    // 3 MiB + 17 is 48 full buffers of 65536 bytes and a rest of 17, so each form has to deal with
    // a last block that is only partly filled.
    const QByteArray data = sampleData(3 * 1024 * 1024 + 17);
    const QString src = f.source(data);
    const quint32 srcTime = quint32(QFileInfo(f.drives.host(src)).lastModified().toSecsSinceEpoch());
    const QByteArray password = "pass word 1";
    const Mode modes[] = {
        {"plain", TCopyOption::Verify, 0, "plain.txt", ceOpCopy},
        {"gzip", TCopyOption::Verify | TCopyOption::Compress, 0, "data.txt.gz", ceOpGzip},
        {"gzip-aes", TCopyOption::Verify | TCopyOption::Compress, 3, "data.txt.gze", ceOpGzip},
        {"zip", TCopyOption::ZipCompress, 0, "data.txt.zip", ceOpZip},
        {"zip-aes128", TCopyOption::ZipCompress, 1, "aes128.zip", ceOpZip},
        {"zip-aes256", TCopyOption::ZipCompress, 3, "aes256.zip", ceOpZip},
        {"enc", TCopyOption::Verify, 2, "data.txt.enc", ceOpEncrypt},
    };
    for (const Mode &m : modes) {
        SCOPED_TRACE(m.name);
        std::unique_ptr<TEncryption> enc;
        if (m.keyMode)
            enc = std::make_unique<TEncryption>(password, m.keyMode, 65536);
        TWriteFtpThread up(&f.ftp, src, QStringLiteral("/dest"), QString::fromLatin1(m.remote), enc.get(), m.options,
                           true, 65536);
        ASSERT_EQ(runWorker(&up), 0u) << up.SysErrorMsg().toStdString() << " " << f.ftp.IndyError().toStdString();
        EXPECT_EQ(up.ErrorType(), m.opBits);
        const QString onServer = f.root() + QStringLiteral("/dest/") + QString::fromLatin1(m.remote);
        ASSERT_TRUE(QFileInfo::exists(onServer));
        // A zip upload reports the unpacked size as its destination size, while the other forms
        // report the size of the file as it lies on the server.
        if (m.options.contains(TCopyOption::ZipCompress))
            EXPECT_EQ(up.DestSize(), data.size());
        else
            EXPECT_EQ(up.DestSize(), QFileInfo(onServer).size());

        // The outside tools read what was uploaded.
        const QString name = QString::fromLatin1(m.name);
        if (name == QLatin1String("plain")) {
            EXPECT_EQ(runTool(QStringLiteral("cmp"), {onServer, f.drives.host(src)}), 0);
        }
        // The comparison is for the exact name, so the gzip-aes copy is not handed to gzip, which
        // could not read it.
        if (name == QLatin1String("gzip")) {
            EXPECT_EQ(runTool(QStringLiteral("gzip"), {QStringLiteral("-t"), onServer}), 0);
        }
        // The prefix matches the unencrypted zip as well as both encrypted ones, so all three are
        // tested with the password argument given.
        if (name.startsWith(QLatin1String("zip"))) {
            EXPECT_EQ(runTool(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-p") + QString::fromLatin1(password), onServer}), 0);
        }

        // Download and unpack, then compare with the source.
        ASSERT_TRUE(f.ftp.ChangeToDir(QStringLiteral("/dest")));
        // The upload has changed the folder since any earlier listing. The listing is marked
        // invalid before GetFileList so that the size read from it below belongs to the new file.
        f.ftp.SetValidDirectoryListing(false);
        ASSERT_TRUE(f.ftp.GetFileList());
        const qint64 listed = f.ftp.GetSize(QString::fromLatin1(m.remote));
        const bool gz = m.options.contains(TCopyOption::Compress), zip = m.options.contains(TCopyOption::ZipCompress);
        std::unique_ptr<TEncryption> dec;
        // The download gets an encryption object of its own, built from the same password and
        // mode, so nothing left in the upload's object can help it to succeed.
        if (m.keyMode)
            dec = std::make_unique<TEncryption>(password, m.keyMode, 65536);
        const QString back = QStringLiteral("C:\\back\\") + name;
        TReadFtpThread down(&f.ftp, QString::fromLatin1(m.remote), back, listed, dec.get(), gz, zip, true, 65536);
        ASSERT_EQ(runWorker(&down), 0u) << down.SysErrorMsg().toStdString() << " " << f.ftp.IndyError().toStdString();
        EXPECT_EQ(orvtest::readFile(f.drives.host(back)), data);
        // The plain form is left out of the time check. For the others 2 seconds of difference are
        // allowed, which is also the step of the DOS time field in a zip entry.
        if (gz || zip || m.keyMode) {
            EXPECT_NEAR(double(down.ModTime()), double(srcTime), 2.0);
        }

        TCompareFtpThread same(&f.ftp, QString::fromLatin1(m.remote), src, listed, dec.get(), gz, zip, true, 65536);
        EXPECT_EQ(runWorker(&same), 0u) << same.SysErrorMsg().toStdString();
    }

    // A changed source is found different.
    QByteArray changed = data;
    // Flipping one bit keeps the length the same, so only a comparison of the contents can find
    // the difference.
    changed[1000] = char(changed[1000] ^ 1);
    const QString other = f.source(changed, QStringLiteral("changed.txt"));
    f.ftp.SetValidDirectoryListing(false);
    // The workers above are gone: an abort they sent while ending must not stop this listing.
    ASSERT_TRUE(f.ftp.GetFileList()) << f.ftp.IndyError().toStdString();
    TCompareFtpThread diff(&f.ftp, QStringLiteral("data.txt.gz"), other, f.ftp.GetSize(QStringLiteral("data.txt.gz")),
                           nullptr, true, false, true, 65536);
    const quint32 code = runWorker(&diff);
    EXPECT_NE(code, 0u);
    // The mask keeps the operation bits and drops the reason, so the test fixes which operation
    // failed but not the exact code. A code such as 0x1101 splits into 0x1000 and 0x101.
    EXPECT_EQ(code & 0xF000, ceOpGunzip);
}

TEST(FtpThreadsPeer, ErrorCodesCancelAndShortDownloads)
{
    Fixture f;
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.ftp.DoConnect(1, false));
    const QString src = f.source(sampleData(100000));

    // No destination name: 0x101 with the operation bits, before the client is used.
    TWriteFtpThread noName(&f.ftp, src, QStringLiteral("/"), QString(), nullptr, TCopyOptions(), true, 65536);
    EXPECT_EQ(runWorker(&noName), 0x1101u);

    // Wrong password on an encrypted copy: 0x10B with the Copy operation bits.
    TEncryption right("right", 3, 65536), wrong("wrong", 3, 65536);
    TWriteFtpThread up(&f.ftp, src, QStringLiteral("/"), QStringLiteral("x.enc"), &right, TCopyOptions(), true, 65536);
    ASSERT_EQ(runWorker(&up), 0u);
    f.ftp.SetValidDirectoryListing(false);
    ASSERT_TRUE(f.ftp.GetFileList());
    const qint64 listed = f.ftp.GetSize(QStringLiteral("x.enc"));
    // A failed download leaves the file it was to replace as it was, and no temporary file.
    const QString oldX = QStringLiteral("C:\\back\\x");
    f.drives.write(oldX, "old x");
    TReadFtpThread bad(&f.ftp, QStringLiteral("x.enc"), QStringLiteral("C:\\back\\x"), listed, &wrong, false, false,
                       true, 65536);
    EXPECT_EQ(runWorker(&bad), 0x110Bu);
    EXPECT_EQ(f.drives.read(oldX), "old x");

    // A listed size that the download does not reach is no success.
    const QString oldY = QStringLiteral("C:\\back\\y");
    f.drives.write(oldY, "old y");
    // The encrypted file is fetched without a key, as raw bytes, so a wrong password cannot be the
    // cause. The 5 bytes added to the listed size are the only reason to fail.
    TReadFtpThread shortRead(&f.ftp, QStringLiteral("x.enc"), QStringLiteral("C:\\back\\y"), listed + 5, nullptr, false,
                             false, true, 65536);
    EXPECT_EQ(runWorker(&shortRead), 0x1115u);
    EXPECT_EQ(f.drives.read(oldY), "old y");
    // Hidden files are listed too, so a leftover temporary file would show up even if its name
    // starts with a dot.
    EXPECT_EQ(QDir(f.drives.host(QStringLiteral("C:\\back"))).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("x"), QStringLiteral("y")}));

    // A successful download replaces it.
    TReadFtpThread good(&f.ftp, QStringLiteral("x.enc"), QStringLiteral("C:\\back\\x"), listed, &right, false, false,
                        true, 65536);
    EXPECT_EQ(runWorker(&good), 0u) << good.SysErrorMsg().toStdString();
    EXPECT_EQ(f.drives.read(oldX), sampleData(100000));

    // Cancel during a gzip upload: 128 with the gzip operation bits.
    const QString big = f.source(sampleData(60 * 1024 * 1024), QStringLiteral("big.bin"));
    TWriteFtpThread cancelled(&f.ftp, big, QStringLiteral("/"), QStringLiteral("big.bin.gz"), nullptr,
                              TCopyOption::Compress, true, 65536);
    // poll runs in every round of the wait loop, so this flag limits the request to a single
    // CancelThread call.
    bool cancelledOnce = false;
    const quint32 code = runWorker(&cancelled, [&](qint64 done) {
        if (!cancelledOnce && done > 2 * 1024 * 1024) {
            cancelledOnce = true;
            cancelled.CancelThread();
        }
    });
    // 0x2080 is 0x2000 for the operation plus 0x80, which is 128.
    EXPECT_EQ(code, 0x2080u);
    // The client serves the next listing after the cancelled upload.
    f.ftp.SetValidDirectoryListing(false);
    EXPECT_TRUE(f.ftp.GetFileList()) << f.ftp.IndyError().toStdString();
}

TEST(FtpThreadsPeer, BrokenTransfersNeverPassForGood)
{
    // A server that goes away in the middle of a download.
    {
        // The server is told to stop after 300000 bytes while the file has 2097152, so the break
        // falls well inside the transfer.
        Fixture f({QStringLiteral("--die-download-after"), QStringLiteral("300000")});
        ASSERT_TRUE(f.started) << f.peer.Errors().toStdString();
        ASSERT_TRUE(f.ftp.DoConnect(1, false));
        const QByteArray data = sampleData(2 * 1024 * 1024);
        QDir().mkpath(f.root());
        QFile remote(f.root() + QStringLiteral("/big.bin"));
        ASSERT_TRUE(remote.open(QIODevice::WriteOnly));
        remote.write(data);
        remote.close();
        const QString dest = QStringLiteral("C:\\back\\big.bin");
        f.drives.write(dest, "the old copy");
        // The true size is passed as the listed size, so the worker has the right figure to
        // measure the broken transfer against.
        TReadFtpThread down(&f.ftp, QStringLiteral("big.bin"), dest, data.size(), nullptr, false, false, true, 65536);
        EXPECT_NE(runWorker(&down), 0u);
        EXPECT_EQ(f.drives.read(dest), "the old copy");
        EXPECT_EQ(QDir(f.drives.host(QStringLiteral("C:\\back"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("big.bin")});
    }
    // A server that keeps only part of what it received and still says it stored it: every
    // verified upload, the zip copy too, finds out.
    Fixture f({QStringLiteral("--keep-upload"), QStringLiteral("100000")});
    ASSERT_TRUE(f.started) << f.peer.Errors().toStdString();
    ASSERT_TRUE(f.ftp.DoConnect(1, false));
    // Half of this 1 MiB is random and hardly shrinks, so the compressed copies also stay far
    // above the 100000 bytes that the server keeps, and each form really is cut short.
    const QString src = f.source(sampleData(1024 * 1024));
    // Unlike in the first test, the zip rows ask for Verify too, since it is the verification that
    // has to notice the loss.
    const Mode modes[] = {
        {"plain", TCopyOption::Verify, 0, "plain.txt", ceOpCopy},
        {"gzip", TCopyOption::Verify | TCopyOption::Compress, 0, "data.txt.gz", ceOpGzip},
        {"zip", TCopyOption::Verify | TCopyOption::ZipCompress, 0, "data.txt.zip", ceOpZip},
        {"zip-aes", TCopyOption::Verify | TCopyOption::ZipCompress, 3, "aes.zip", ceOpZip},
    };
    for (const Mode &m : modes) {
        SCOPED_TRACE(m.name);
        std::unique_ptr<TEncryption> enc;
        if (m.keyMode)
            enc = std::make_unique<TEncryption>("pw", m.keyMode, 65536);
        TWriteFtpThread up(&f.ftp, src, QStringLiteral("/"), QString::fromLatin1(m.remote), enc.get(), m.options, true,
                           65536);
        // The expected code joins three parts: the operation of the row, the severity and the size
        // reason. For the plain row that is ceOpCopy | ceSevError | ceSize.
        EXPECT_EQ(runWorker(&up), m.opBits | ceSevError | ceSize) << up.SysErrorMsg().toStdString();
    }
}
