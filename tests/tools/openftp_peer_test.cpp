// Opening the FTP connection of the restore, verify and clean-up tools against a real server:
// passwords asked for serve the connection only, and the server certificate is checked as the
// task's settings say.
#include "tasks/FtpSettings.h"
#include "tools/FtpConnect.h"
#include "foundation/ProgramContext.h"

#include "support/FtpPeer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using orvtest::FtpPeer;

namespace {

class OpenFtp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(orvtest::MakeTlsFiles(certs.path(), tls, &error)) << error.toStdString();
        // the program's certificate files under their own names
        const QString dir = progDir.path() + QLatin1Char('/');
        ASSERT_TRUE(QFile::copy(tls.dir + QStringLiteral("/root.pem"), dir + QStringLiteral("orvaneroot.pem")));
        ASSERT_TRUE(QFile::copy(tls.dir + QStringLiteral("/client.crt"), dir + QStringLiteral("orvane.crt")));
        ASSERT_TRUE(QFile::copy(tls.dir + QStringLiteral("/client.key"), dir + QStringLiteral("orvane.key")));
        program.ClientCerts->Folder = dir;
        program.ClientCerts->KeyPassphrase = QString::fromLatin1(tls.clientKeyPass);
        hooks.Program = &program;
        QDir().mkpath(root.file(QStringLiteral("sub")));
        hooks.TempDir = work.path();
        hooks.LogName = work.file(QStringLiteral("OrvFtp.log"));
    }
    TFtpParams params(FtpPeer::Mode mode) const
    {
        TFtpParams p;
        InitFtpParams(p);
        p.Host = QStringLiteral("127.0.0.1");
        p.Port = peer.Port();
        p.Username = peer.User();
        p.Directory = QStringLiteral("/sub");
        p.SecureMode = mode == FtpPeer::Mode::Plain ? 0 : 2;
        p.ConnTimeout = 5000;
        p.ResponseTimeOut = 10000;
        return p;
    }

    orvtest::TempDir certs, progDir, root, work;
    orvtest::TlsFiles tls;
    FtpPeer peer;
    TProgramContext program;
    TFtpConnectHooks hooks;
};

} // namespace

TEST_F(OpenFtp, PasswordFromThePromptServesThisConnectionOnly)
{
    ASSERT_TRUE(peer.Start(FtpPeer::Mode::Plain, root.path())) << peer.Errors().toStdString();
    const TFtpParams p = params(FtpPeer::Mode::Plain);
    int asked = 0;
    hooks.AskPassword = [&](const QString &, const QString &, QString &password) {
        ++asked;
        password = QString::fromLatin1(peer.Password());
        return true;
    };
    std::unique_ptr<TExtFtp> ftp;
    ASSERT_TRUE(OpenFtpConnection(p, ftp, hooks));
    ASSERT_NE(ftp, nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ftp->CurrentDir(), QStringLiteral("/sub"));
    EXPECT_TRUE(p.Password.isEmpty());

    // a refused login fails the connection and leaves no client
    TFtpParams wrong = p;
    wrong.Password = "not-the-password";
    EXPECT_FALSE(OpenFtpConnection(wrong, ftp, hooks));
    EXPECT_EQ(ftp, nullptr);
}

TEST_F(OpenFtp, ServerCertificateIsCheckedAsTheTaskSays)
{
    ASSERT_TRUE(peer.Start(FtpPeer::Mode::Required, root.path(), &tls)) << peer.Errors().toStdString();
    TFtpParams p = params(FtpPeer::Mode::Required);
    p.Password = peer.Password();
    std::unique_ptr<TExtFtp> ftp;

    p.CertVerify = 2;
    p.Fingerprint = tls.serverMd5;
    ASSERT_TRUE(OpenFtpConnection(p, ftp, hooks));
    EXPECT_TRUE(ftp->CanUseTls());
    ftp.reset();

    p.Fingerprint = QStringLiteral("00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff");
    // the refusal comes with its reason, for the run's log
    QString reason;
    EXPECT_FALSE(OpenFtpConnection(p, ftp, hooks, &reason));
    EXPECT_FALSE(reason.isEmpty());

    // a certificate that must be confirmed is refused when nobody can confirm it
    p.CertVerify = 1;
    EXPECT_FALSE(OpenFtpConnection(p, ftp, hooks));
    int confirmed = 0;
    hooks.ConfirmCert = [&](const TCerticateInfo &info) {
        ++confirmed;
        return info.Fingerprint.compare(tls.serverMd5, Qt::CaseInsensitive) == 0;
    };
    ASSERT_TRUE(OpenFtpConnection(p, ftp, hooks));
    EXPECT_EQ(confirmed, 1);
}

// The client key is opened with the pass phrase of the settings, never with a built-in text: a
// server that demands a client certificate takes the right phrase and refuses a wrong one.
// Without the key file the client still speaks TLS, only without a certificate of its own.
TEST_F(OpenFtp, ClientCertificateUsesThePassPhraseOfTheSettings)
{
    ASSERT_TRUE(peer.Start(FtpPeer::Mode::Required, root.path(), &tls, {QStringLiteral("--client-ca"), tls.clientCert}))
        << peer.Errors().toStdString();
    TFtpParams p = params(FtpPeer::Mode::Required);
    p.Password = peer.Password();
    p.WriteLog = true;
    std::unique_ptr<TExtFtp> ftp;
    ASSERT_TRUE(OpenFtpConnection(p, ftp, hooks));
    EXPECT_TRUE(ftp->UsesClientCertificate());
    EXPECT_TRUE(ftp->ServerName().startsWith(QLatin1String("ftps://")));
    ftp.reset();

    program.ClientCerts->KeyPassphrase = QStringLiteral("not the phrase");
    EXPECT_FALSE(OpenFtpConnection(p, ftp, hooks));
    program.ClientCerts->KeyPassphrase = QString::fromLatin1(tls.clientKeyPass);

    ASSERT_TRUE(QFile::remove(progDir.path() + QStringLiteral("/orvane.key")));
    ASSERT_FALSE(OpenFtpConnection(p, ftp, hooks)); // this server wants a certificate
    FtpPeer open;
    ASSERT_TRUE(open.Start(FtpPeer::Mode::Required, root.path(), &tls)) << open.Errors().toStdString();
    p.Port = open.Port();
    ASSERT_TRUE(OpenFtpConnection(p, ftp, hooks));
    EXPECT_TRUE(ftp->CanUseTls());
    EXPECT_FALSE(ftp->UsesClientCertificate());
    EXPECT_TRUE(ftp->ServerName().startsWith(QLatin1String("ftps://")));
    ftp.reset();

    const QByteArray log = orvtest::readFile(hooks.LogName);
    EXPECT_FALSE(log.isEmpty());
    EXPECT_FALSE(log.contains(tls.clientKeyPass));
    EXPECT_FALSE(log.contains("not the phrase"));
}

// TLS asked for ("when offered" too) against a server that only speaks plain FTP: the tools never
// log in, with or without certificate files on this side, as the backup run does not.
TEST_F(OpenFtp, TlsAskedForNeverEndsInAClearTextLogin)
{
    const QString commands = work.file(QStringLiteral("commands.log"));
    ASSERT_TRUE(peer.Start(FtpPeer::Mode::Plain, root.path(), nullptr,
                           {QStringLiteral("--no-auth"), QStringLiteral("--command-log"), commands}))
        << peer.Errors().toStdString();
    TFtpParams p = params(FtpPeer::Mode::Plain);
    p.Password = peer.Password();
    orvtest::TempDir noCerts;
    for (const QString &certDir : {progDir.path() + QLatin1Char('/'), noCerts.path() + QLatin1Char('/')}) {
        program.ClientCerts->Folder = certDir;
        for (int mode : {1, 2}) {
            SCOPED_TRACE(certDir.toStdString() + " mode " + std::to_string(mode));
            p.SecureMode = mode;
            std::unique_ptr<TExtFtp> ftp;
            EXPECT_FALSE(OpenFtpConnection(p, ftp, hooks));
            EXPECT_EQ(ftp, nullptr);
            const QByteArray seen = orvtest::readFile(commands);
            EXPECT_FALSE(seen.contains("USER")) << seen.toStdString();
            EXPECT_FALSE(seen.contains("PASS")) << seen.toStdString();
        }
    }
    // the same server without TLS asked for takes the login
    p.SecureMode = 0;
    std::unique_ptr<TExtFtp> ftp;
    EXPECT_TRUE(OpenFtpConnection(p, ftp, hooks));
    EXPECT_TRUE(orvtest::readFile(commands).contains("PASS"));
}
