// The tools' FTP connect routine without a server: it fails cleanly and asks only where it may.
#include "tasks/FtpSettings.h"
#include "tools/FtpConnect.h"

#include <gtest/gtest.h>

namespace {

TEST(FtpSettings, ConnectionFailsCleanlyWithoutHostUserOrPassword)
{
    TFtpParams p;
    InitFtpParams(p);
    std::unique_ptr<TExtFtp> ftp;
    EXPECT_FALSE(OpenFtpConnection(p, ftp));
    EXPECT_EQ(ftp, nullptr);

    p.Host = QStringLiteral("127.0.0.1");
    p.Username = QStringLiteral("u");
    int asked = 0;
    TFtpConnectHooks hooks;
    hooks.AskPassword = [&](const QString &caption, const QString &text, QString &) {
        ++asked;
        EXPECT_EQ(caption, QStringLiteral("FTP connection"));
        EXPECT_EQ(text, QStringLiteral("Connection to FTP server: 127.0.0.1:21\r\nfor user: u\r\nrequires a password!"));
        return false;
    };
    EXPECT_FALSE(OpenFtpConnection(p, ftp, hooks));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ftp, nullptr);
    // without a prompter nobody is asked and nothing waits
    EXPECT_FALSE(OpenFtpConnection(p, ftp));
}

} // namespace
