// The FTP server goes away in the middle of a restore, a verification and a clean-up: each tool
// reports "FTP connection lost!" and ends with a failure code, never with success.
#include "FtpToolSupport.h"
#include "foundation/PasswordCipher.h"

#include "tools/CleanupTool.h"
#include "tools/RestoreTool.h"
#include "tools/VerifyTool.h"

using namespace tt;

namespace {

class FtpServerGone : public FtpToolFixture
{
protected:
    // Three files of 300 kB each; the server ends while it sends the first of them.
    void makeFiles(qint64 time = 1700000000)
    {
        for (const char *name : {"a.bin", "b.bin", "c.bin"}) {
            const QString n = QString::fromLatin1(name);
            write(QStringLiteral("C:\\Data\\") + n, QByteArray(300000, name[0]), time);
            write(QStringLiteral("F:\\bak\\") + n, QByteArray(300000, name[0]), time);
        }
    }
    void startDying() { startServer(false, {QStringLiteral("--die-download-after"), QStringLiteral("100000")}); }
};

// Stops the server after the first file was deleted.
class KillAfterFirstUi : public FakeUi
{
public:
    orvtest::FtpPeer *peer = nullptr;
    void SetStatusLine(int Line, const QString &Text) override
    {
        if (Line == 1 && Text.contains(QLatin1String("1 file deleted")) && peer)
            peer->Stop();
    }
};

} // namespace

TEST_F(FtpServerGone, RestoreEndsWithTheConnectionLost)
{
    makeFiles();
    startDying();
    TRestoreSettings s;
    InitRestoreSettings(s);
    s.LogMode = 3;
    s.FtpBackup = true;
    s.FtpParams = params();
    s.Source = QStringLiteral("C:\\Last"); // the window keeps its last local location
    s.DestDir = QStringLiteral("C:\\Out");
    s.Overwrite = 0;
    const QString task = QStringLiteral("C:\\Tasks\\r.rsj");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task, s));
    KeptLog log;
    const int code = RunRestoreTaskFile(ToolRequest(task), options(&log)).ExitCode;
    EXPECT_EQ(code, 4) << joined(log).toStdString();
    EXPECT_TRUE(hasLine(log.Errors(), QStringLiteral("FTP connection lost!"))) << joined(log).toStdString();
    // nothing half-read stays under a restored name
    for (const char *name : {"a.bin", "b.bin", "c.bin"}) {
        const QString h = host(QStringLiteral("C:\\Out\\") + QString::fromLatin1(name));
        if (QFile::exists(h)) {
            EXPECT_EQ(QFileInfo(h).size(), 300000);
        }
    }
}

TEST_F(FtpServerGone, VerifyEndsWithTheConnectionLost)
{
    makeFiles();
    startDying();
    TVerifySettings s;
    InitVerifySettings(s);
    s.LogMode = 3;
    s.FtpBackup = true;
    s.FtpParams = params();
    s.Origin = false;
    s.Source = QStringLiteral("C:\\Last"); // the window keeps its last local location
    s.DestDir = QStringLiteral("C:\\Data");
    const QString task = QStringLiteral("C:\\Tasks\\v.vfj");
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), task, s));
    KeptLog log;
    EXPECT_EQ(RunVerifyTaskFile(ToolRequest(task), options(&log)).ExitCode, 4) << joined(log).toStdString();
    EXPECT_TRUE(hasLine(log.Errors(), QStringLiteral("FTP connection lost!"))) << joined(log).toStdString();
}

TEST_F(FtpServerGone, CleanupEndsWithTheConnectionLost)
{
    makeFiles(1400000000);
    startServer(false);
    TCleanupSettings s;
    InitCleanupSettings(s);
    s.LogMode = 3;
    s.FtpBackup = true;
    s.FtpParams = params();
    s.AgeMode = 4;
    s.TimeCount = 1;
    const QString task = QStringLiteral("C:\\Tasks\\c.cuj");
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), task, s));
    KillAfterFirstUi ui;
    ui.peer = &peer;
    KeptLog log;
    EXPECT_EQ(RunCleanupTaskFile(ToolRequest(task), options(&log, &ui)).ExitCode, 4) << joined(log).toStdString();
    EXPECT_TRUE(hasLine(log.Errors(), QStringLiteral("FTP connection lost!"))) << joined(log).toStdString();
}
