// A backup to an FTP server over TLS whose certificate the task leaves to the user, run by the
// real orvane with a window on a real X server: the program shows the certificate and asks; Yes
// lets the backup run, No ends the run with exit code 2 and nothing sent.
#include "support/FtpPeer.h"
#include "support/PeerCerts.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"
#include "support/XSession.h"

#include "PeerFtpTask.h"
#include "foundation/ProgramContext.h"
#include "tasks/TaskFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using orvtest::XServer;

namespace {

class OrvaneFtpConfirmX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!XServer::available())
            GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup.sh";
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(orvtest::MakeTlsFiles(certs.path(), tls));
        ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Required, server.path(), &tls)) << peer.Errors().toStdString();
        drives.write(QStringLiteral("C:\\data\\hello.txt"), "hello");
    }

    QString task()
    {
        TTaskFile file(ProgramContext());
        TTaskSettings &s = file.Settings;
        orvtest::SetPeerDestination(s, peer, QStringLiteral("/nightly"));
        s.FtpPar.SecureMode = 2;
        s.FtpPar.CertVerify = 1; // confirmed by the user
        s.DestMode = StorageModes::Origin;
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = QStringLiteral("C:\\data");
        e->VPath = e->SPath;
        e->Selected = true;
        file.Sources.Add(std::move(e));
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        EXPECT_TRUE(file.SaveTaskFile(QStringLiteral("C:\\Tasks\\ftp.buj")));
        return QStringLiteral("C:\\Tasks\\ftp.buj");
    }

    // Starts the backup with a window, answers the certificate question with the key, and
    // returns the exit code; the end screen of the run is closed with Enter.
    int run(const QString &answer)
    {
        orvtest::ProgramRun r;
        r.args({QStringLiteral("/force"), QStringLiteral("/ini:") + dir.file(QStringLiteral("cfg/orvane.ini")),
                QStringLiteral("/tempdir:C:\\Work"), QStringLiteral("/logdir:C:\\Logs"), task()})
            .drives(drives)
            .workDir(dir.path())
            .homeBelow(drives.root('C'))
            .env(QStringLiteral("DISPLAY"), x.display())
            .env(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"))
            .timeout(180000);
        EXPECT_TRUE(r.start());
        const QString question = x.waitForWindow(QStringLiteral("Accept server certificate"), 60000);
        EXPECT_FALSE(question.isEmpty()) << "no certificate question: " << x.titles().join(QLatin1Char('|')).toStdString();
        if (question.isEmpty())
            return -1;
        x.focus(question);
        x.keys({answer});
        EXPECT_TRUE(x.waitForNoWindow(QStringLiteral("Accept server certificate"), 20000));
        // a run with a window may wait on its end screen
        bool ended = false;
        orvtest::waitUntil([&] {
            if (r.waitForFinished(500)) {
                ended = true;
                return true;
            }
            if (const QString w = x.window(QStringLiteral(" => ")); !w.isEmpty()) {
                x.focus(w);
                x.keys({QStringLiteral("Return")});
            }
            return false;
        }, 120000);
        EXPECT_TRUE(ended) << x.titles().join(QLatin1Char('|')).toStdString();
        return r.finish().exitCode;
    }

    XServer x;
    orvtest::TempDrives drives{{QStringLiteral("C")}};
    orvtest::TempDir dir, server, certs;
    orvtest::TlsFiles tls;
    orvtest::FtpPeer peer;
};

} // namespace

TEST_F(OrvaneFtpConfirmX11, ConfirmedCertificateLetsTheBackupRunRefusedEndsItWithNothingSent)
{
    EXPECT_EQ(run(QStringLiteral("Escape")), 2);
    EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("nightly/data/hello.txt"))));

    EXPECT_EQ(run(QStringLiteral("Return")), 0);
    EXPECT_EQ(orvtest::readFile(server.file(QStringLiteral("nightly/data/hello.txt"))), QByteArray("hello"));
}
