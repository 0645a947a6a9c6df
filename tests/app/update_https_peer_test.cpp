// The update check and the download against a real HTTPS server on 127.0.0.1 (Python
// http.server with its own certificate authority): the version file, the location file in both
// forms, the download with its MD5 and SHA-256 checks and every failure text, and a server whose
// certificate the client does not trust, which is refused.
#include "app/UpdateCheck.h"

#include "support/HttpsPeer.h"
#include "support/PeerCerts.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <gtest/gtest.h>

namespace {

const QByteArray Installer = QByteArray("MZ installer of 6.3.40 ") + QByteArray(300000, 'x');

class UpdateHttps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(orvtest::MakeTlsFiles(certs.path(), tls));
        web = root.path() + QStringLiteral("/orvane/download");
        QDir().mkpath(web);
        ASSERT_TRUE(peer.Start(root.path(), tls)) << peer.Errors().toStdString();
        base = peer.BaseUrl() + QStringLiteral("orvane/download/");
        drives.addDrive('D', certs.path());
        ssl.Root = QStringLiteral("D:\\root.pem");
    }
    void put(const QString &name, const QByteArray &data) { root.write(QStringLiteral("orvane/download/") + name, data); }
    TUpdateCheckParams params(const QString &version) const
    {
        TUpdateCheckParams p;
        p.Url = base;
        p.VerName = UpdateVersionFileName();
        p.Version = version;
        p.Ssl = ssl;
        return p;
    }

    orvtest::TempDir certs, root;
    orvtest::TlsFiles tls;
    orvtest::HttpsPeer peer;
    orvtest::TempDrives drives;
    QString web, base;
    THttpSSLParams ssl;
};

TEST_F(UpdateHttps, VersionCheck)
{
    struct Case {
        const char *file;   // content of the version file; nullptr: no file
        const char *own;
        TUpdateCheckResult status;
    } cases[] = {
        {"6.3.40\r\nrelease notes\r\n", "6.3.34", TUpdateCheckResult::Available},
        {"6.3.34\r\n", "6.3.34", TUpdateCheckResult::NotAvailable},
        {"6.3.34.0", "6.3.34", TUpdateCheckResult::NotAvailable},
        {"", "6.3.34", TUpdateCheckResult::NoServer},      // an empty version file
        {nullptr, "6.3.34", TUpdateCheckResult::NoServer}, // none at all: 404
    };
    for (const Case &c : cases) {
        QFile::remove(web + QStringLiteral("/orv-setup-63.ver"));
        if (c.file)
            put(QStringLiteral("orv-setup-63.ver"), c.file);
        TUpdateChecker check(params(QString::fromLatin1(c.own)));
        check.Check();
        EXPECT_EQ(check.Status, c.status) << (c.file ? c.file : "(none)") << " " << check.ErrorMsg.toStdString();
        if (c.status == TUpdateCheckResult::Available) {
            EXPECT_EQ(check.FoundVersion, QStringLiteral("6.3.40"));
        }
        if (!c.file) {
            EXPECT_TRUE(check.ErrorMsg.contains(QStringLiteral("404"))) << check.ErrorMsg.toStdString();
        }
    }
    // an empty address, and a check that was cancelled
    TUpdateCheckParams p = params(QStringLiteral("6.3.34"));
    p.Url.clear();
    TUpdateChecker empty(p);
    empty.Check();
    EXPECT_EQ(empty.Status, TUpdateCheckResult::NoServer);
    EXPECT_EQ(empty.ErrorMsg, QStringLiteral("Invalid IP Address"));
    put(QStringLiteral("orv-setup-63.ver"), "6.3.40");
    TUpdateChecker cancelled(params(QStringLiteral("6.3.34")));
    cancelled.Cancelled = true;
    cancelled.Check();
    EXPECT_EQ(cancelled.Status, TUpdateCheckResult::Cancelled);
}

TEST_F(UpdateHttps, ServerWithAnUntrustedCertificateIsRefused)
{
    put(QStringLiteral("orv-setup-63.ver"), "6.3.40");
    // no root file: the system's store, which does not know the test's authority
    TUpdateCheckParams p = params(QStringLiteral("6.3.34"));
    p.Ssl.Root.clear();
    TUpdateChecker check(p);
    check.Check();
    EXPECT_EQ(check.Status, TUpdateCheckResult::NoServer);
    EXPECT_FALSE(check.ErrorMsg.isEmpty());
    // a root that is another authority
    orvtest::TempDir other;
    orvtest::TlsFiles otherTls;
    ASSERT_TRUE(orvtest::MakeTlsFiles(other.path(), otherTls));
    drives.addDrive('E', other.path());
    p.Ssl.Root = QStringLiteral("E:\\root.pem");
    TUpdateChecker check2(p);
    check2.Check();
    EXPECT_EQ(check2.Status, TUpdateCheckResult::NoServer);
    // the download is refused the same way and writes nothing useful
    QString error;
    const QString dest = QStringLiteral("D:\\refused.exe");
    put(QStringLiteral("orv-setup-6340.exe"), Installer);
    EXPECT_FALSE(DownloadUpdateFile(base + QStringLiteral("orv-setup-6340.exe"), dest, 0, p.Ssl, {}, {}, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(drives.read(dest).isEmpty());
    // an address by name that the certificate does not name
    TUpdateCheckParams q = params(QStringLiteral("6.3.34"));
    q.Url = QStringLiteral("https://localhost:%1/orvane/download/").arg(peer.Port());
    TUpdateChecker byName(q);
    byName.Check();
    EXPECT_EQ(byName.Status, TUpdateCheckResult::NoServer);
}

TEST_F(UpdateHttps, LocationFileForms)
{
    TUpdateChecker check(params(QStringLiteral("6.3.34")));
    QString url, file;
    EXPECT_FALSE(check.GetDownloadInfo(url, file));   // none on the server
    EXPECT_TRUE(check.ErrorMsg.contains(QStringLiteral("404")));
    put(QStringLiteral("orv-setup-63.loc"), "orv-setup-6340.exe\r\n");
    ASSERT_TRUE(check.GetDownloadInfo(url, file));
    EXPECT_EQ(url, base + QStringLiteral("orv-setup-6340.exe"));
    EXPECT_EQ(file, QStringLiteral("orv-setup-6340.exe"));
    const QString mirror = peer.BaseUrl() + QStringLiteral("mirror/");
    put(QStringLiteral("orv-setup-63.loc"), (mirror + QStringLiteral("\r\norv-setup-6341.exe\r\n")).toUtf8());
    ASSERT_TRUE(check.GetDownloadInfo(url, file));
    EXPECT_EQ(url, mirror + QStringLiteral("orv-setup-6341.exe"));
    EXPECT_EQ(file, QStringLiteral("orv-setup-6341.exe"));
    // the two-field form downloads from that base address
    root.write(QStringLiteral("mirror/orv-setup-6341.exe"), Installer);
    QString error;
    ASSERT_TRUE(DownloadUpdateFile(url, QStringLiteral("D:\\") + file, 0, ssl, {}, {}, error)) << error.toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("D:\\orv-setup-6341.exe")), Installer);
}

TEST_F(UpdateHttps, DownloadAndDigestCheck)
{
    put(QStringLiteral("orv-setup-6340.exe"), Installer);
    const QString url = base + QStringLiteral("orv-setup-6340.exe");
    const QByteArray md5 = QCryptographicHash::hash(Installer, QCryptographicHash::Md5).toHex();
    const QByteArray sha = QCryptographicHash::hash(Installer, QCryptographicHash::Sha256).toHex();
    struct Case {
        int mode;
        QByteArray md5File, shaFile;   // empty: no hash file
        bool ok;
        const char *error;
    } cases[] = {
        {0, {}, {}, true, ""},
        {1, md5, {}, true, ""},
        {2, {}, sha.toUpper() + "\r\n", true, ""},           // upper case, trailing line break
        {2, {}, "  " + sha + "  \n", true, ""},
        {2, md5, {}, false, "SHA256 hash file not found!"},
        {1, {}, sha, false, "MD5 hash file not found!"},
        {1, "\r\n", {}, false, "MD5 hash file not found!"},  // empty text
        {2, {}, QByteArray(64, '0'), false, "SHA256 verification failed!"},
        {2, {}, sha + "  orv-setup-6340.exe", false, "SHA256 verification failed!"},  // nothing else may stand there
        {1, md5.left(31) + "0", {}, false, "MD5 verification failed!"},
    };
    int n = 0;
    for (const Case &c : cases) {
        QFile::remove(web + QStringLiteral("/orv-setup-6340.md5"));
        QFile::remove(web + QStringLiteral("/orv-setup-6340.sha256"));
        if (!c.md5File.isEmpty())
            put(QStringLiteral("orv-setup-6340.md5"), c.md5File);
        if (!c.shaFile.isEmpty())
            put(QStringLiteral("orv-setup-6340.sha256"), c.shaFile);
        const QString dest = QStringLiteral("D:\\dl%1.exe").arg(n++);
        qint64 last = -1, total = 0;
        QString error;
        const bool ok = DownloadUpdateFile(url, dest, c.mode, ssl, {},
                                           [&](qint64 got, qint64 all) {
                                               last = got;
                                               total = all;
                                               return true;
                                           },
                                           error);
        EXPECT_EQ(ok, c.ok) << c.mode << " " << error.toStdString();
        EXPECT_EQ(error, QString::fromLatin1(c.error));
        EXPECT_EQ(drives.read(dest), Installer);   // the file stays, checked or not
        EXPECT_EQ(last, Installer.size());
        EXPECT_EQ(total, Installer.size());
    }
    // a failed request: the server's answer in the text
    QString error;
    EXPECT_FALSE(DownloadUpdateFile(base + QStringLiteral("missing.exe"), QStringLiteral("D:\\missing.exe"), 2, ssl, {}, {}, error));
    EXPECT_TRUE(error.contains(QStringLiteral("404"))) << error.toStdString();
    // the progress callback cancels: a failure, never a success
    error.clear();
    EXPECT_FALSE(DownloadUpdateFile(url, QStringLiteral("D:\\cancel.exe"), 0, ssl, {}, [](qint64, qint64) { return false; }, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(UpdateHttps, ThreadWaitsUntilItMayFinish)
{
    put(QStringLiteral("orv-setup-63.ver"), "6.3.40");
    std::atomic<int> asked{0};
    TUpdateThread t(params(QStringLiteral("6.3.34")), [&] { return ++asked >= 3; });
    t.start();
    ASSERT_TRUE(t.wait(60000));
    EXPECT_EQ(asked.load(), 3);
    EXPECT_EQ(t.Checker.Status, TUpdateCheckResult::Available);
}

} // namespace
