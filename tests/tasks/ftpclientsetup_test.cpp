// The set-up of an FTP client from the task's settings, shared by the backup run, the tools and
// the removal of an entry's backup: which passwords are asked for and what a missing answer does.
#include "tasks/FtpSettings.h"

#include "foundation/ProgramContext.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class FtpClientSetup : public ::testing::Test
{
protected:
    // no certificate files of the program are needed here
    void SetUp() override { program.ClientCerts->Folder = noCerts.path() + QLatin1Char('/'); }

    TFtpParams params() const
    {
        TFtpParams p;
        // Has to come first: it fills in the defaults, and the assignments below then replace some
        // of them.
        InitFtpParams(p);
        p.Host = QStringLiteral("127.0.0.1");
        p.Port = 2100;
        p.SecureMode = 0;
        return p;
    }

    // Both folders are declared before program and so outlive it; the certificate path set in
    // SetUp points into noCerts.
    orvtest::TempDir noCerts, work;
    TProgramContext program;
};

TEST_F(FtpClientSetup, PasswordsAreAskedForWhereMissingAndServeTheClientOnly)
{
    // One row is one set-up. The flag askWithoutUser allows the question about a proxy password
    // even if no proxy user is given, and answer is what the question returns, with false for a
    // refusal.
    struct Case
    {
        const char *name;
        QString user, proxyUser;
        QByteArray password;
        TIdFtpProxyType proxy;
        bool askWithoutUser, answer;
        TFtpClientSetupResult result;
        QStringList asked; // the beginnings of the questions, in order
    };
    const QString ftpQ = QStringLiteral("Connection to FTP server: 127.0.0.1:2100\r\nfor user: u\r\n");
    // Ends right before the user name, so a row adds pu or, for a proxy without a user, nothing.
    // No row sets the proxy port; 2121 is a default.
    const QString proxyQ = QStringLiteral("Connection to FTP proxy server: proxy:2121\r\nfor user: ");
    const TFtpClientSetupResult ready = TFtpClientSetupResult::Ready, none = TFtpClientSetupResult::NoPassword;
    const QString u = QStringLiteral("u"), pu = QStringLiteral("pu");
    const Case cases[] = {
        {"password asked", u, {}, {}, TIdFtpProxyType::Direct, false, true, ready, {ftpQ}},
        {"password refused", u, {}, {}, TIdFtpProxyType::Direct, false, false, none, {ftpQ}},
        {"stored password", u, {}, "stored", TIdFtpProxyType::Direct, false, true, ready, {}},
        {"anonymous", {}, {}, {}, TIdFtpProxyType::Direct, false, true, ready, {}},
        {"proxy user asked", u, pu, "stored", TIdFtpProxyType::Site, false, true, ready, {proxyQ + pu}},
        {"proxy refused", u, pu, "stored", TIdFtpProxyType::Site, false, false, none, {proxyQ + pu}},
        {"proxy without user", u, {}, "stored", TIdFtpProxyType::Site, false, true, ready, {}},
        {"proxy without user asked", u, {}, "stored", TIdFtpProxyType::Site, true, true, ready, {proxyQ}},
        {"both asked", u, pu, {}, TIdFtpProxyType::Open, false, true, ready, {ftpQ, proxyQ + pu}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFtpParams p = params();
        p.Username = c.user;
        p.Password = c.password;
        p.Proxy.Mode = c.proxy;
        p.Proxy.Server = QStringLiteral("proxy");
        p.Proxy.Username = c.proxyUser;
        // Kept for the comparison after the call: a typed password may go into the client but not
        // into the task's settings.
        const TFtpParams before = p;
        QStringList asked;
        TFtpClientSetup setup;
        setup.TempDir = work.path();
        setup.Program = &program;
        setup.AskProxyPasswordWithoutUser = c.askWithoutUser;
        setup.AskPassword = [&](const QString &text, QString &password) {
            asked << text;
            // Numbers the answers, so a password found in the client can be traced to its
            // question. With both asked, the server gets typed1 and the proxy typed2.
            password = QStringLiteral("typed%1").arg(asked.size());
            return c.answer;
        };
        std::unique_ptr<TExtFtp> ftp;
        EXPECT_EQ(SetUpFtpClient(p, setup, ftp), c.result);
        // Must stop the test on a mismatch, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(asked.size(), c.asked.size()) << asked.join(QLatin1Char('|')).toStdString();
        for (int i = 0; i < asked.size(); ++i)
            EXPECT_TRUE(asked[i].startsWith(c.asked[i])) << asked[i].toStdString();
        EXPECT_TRUE(p == before);
        // A client is handed out even after a refusal, so a caller has to go by the result and not
        // by the pointer.
        ASSERT_NE(ftp, nullptr);
        if (c.result != ready)
            continue;
        EXPECT_EQ(ftp->Username, c.user.isEmpty() ? QStringLiteral("anonymous") : c.user);
        // A typed password is expected only if there is a user and nothing is stored. The
        // anonymous row asks nothing and keeps its empty password.
        EXPECT_EQ(ftp->Password, c.password.isEmpty() && !c.user.isEmpty() ? QStringLiteral("typed1")
                                                                           : QString::fromUtf8(c.password));
        EXPECT_EQ(ftp->ProxySettings.ProxyType, c.proxy);
        if (c.proxy != TIdFtpProxyType::Direct) {
            // The proxy question comes last, so its answer bears the number of questions asked:
            // typed1 with a stored server password, typed2 without one, and empty if nobody was
            // asked.
            EXPECT_EQ(ftp->ProxySettings.Password, asked.isEmpty() ? QString() : QStringLiteral("typed%1").arg(asked.size()));
        }
    }

    // without anybody to ask, a missing password fails at once
    TFtpParams p = params();
    p.Username = u;
    TFtpClientSetup quiet;
    quiet.TempDir = work.path();
    quiet.Program = &program;
    std::unique_ptr<TExtFtp> ftp;
    EXPECT_EQ(SetUpFtpClient(p, quiet, ftp), none);
}

} // namespace
