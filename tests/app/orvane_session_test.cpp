// The real orvane waiting in the background for its automatic backups, fed notices of the session
// manager through its file stand-in: a log-off query is held back while the entries marked for
// log-off run through the engine, then the session ends as recorded; with nothing due at the end
// of the session the query passes at once.
#include "foundation/UnicodeIniFile.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class OrvaneSession : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C")}};
    orvtest::TempDir dir;
    QProcess process;
    const QString ini = QStringLiteral("C:\\Cfg\\orvane.ini");

    ~OrvaneSession() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // One automatic backup of the sample task at the end of the session (mode), run quietly.
    void seed(int mode)
    {
        QFile sample(QStringLiteral(ORV_SOURCE_DIR "/examples/backup-folder.buj"));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        drives.write(QStringLiteral("C:\\Tasks\\s.buj"), sample.readAll());
        drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt"), "hello");
        QDir().mkpath(drives.host(QStringLiteral("C:\\Cfg")));
        auto file = TUnicodeIniFile::CreateForWrite(ini, true);
        file->WriteInteger("Config", "Startup", 0);
        file->WriteInteger("Config", "NotifyFailure", 0);
        file->WriteInteger("Config", "ShutdownDelay", 0);
        file->WriteInteger("Config", "TaskCount", 1);
        file->WriteString("AutoTask0", "Name", "C:\\Tasks\\s.buj");
        file->WriteInteger("AutoTask0", "Mode", mode);
        file->WriteInteger("AutoTask0", "AutoEnd", 2); // quiet
        file->WriteString("AutoTask0", "BackupTime", "0");
        file->Free();
    }
    void start(const QByteArray &events)
    {
        dir.write("events", events);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ORVANE_DRIVES"), drives.environmentValue());
        env.insert(QStringLiteral("ORVANE_POWER_LOG"), dir.file("power.log"));
        env.insert(QStringLiteral("ORVANE_SESSION_EVENTS"), dir.file("events"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(ORV_BINARY_DIR "/bin/orvane"), {"/ini:" + ini, "/auto", "/stay", "/hide"});
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    QStringList power() const
    {
        return QString::fromUtf8(orvtest::readFile(dir.file("power.log"))).split(u'\n', Qt::SkipEmptyParts);
    }
    int lastError()
    {
        auto file = TUnicodeIniFile::CreateForRead(ini);
        return file->ReadInteger("Config", "LastError", -1);
    }
};

// the block reason is set while the query is answered, the answer recorded after it
const QStringList heldLogoff = {
    "block is interrupting logoff process to perform backups! The logoff will be continued automatically afterwards!",
    "query logoff held", "unblock", "logoff force"};

TEST_F(OrvaneSession, LogoffRunsTheLogoffBackupsThenLogsOff)
{
    seed(4); // at log-off
    start("query logoff\n");
    ASSERT_TRUE(process.waitForFinished(60000)) << "the session end never came";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    EXPECT_EQ(power(), heldLogoff) << qPrintable(power().join(u'|'));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\tmp\\orvane-example\\backup\\tmp\\orvane-example\\data\\hello.txt")),
              QByteArray("hello"));
    EXPECT_EQ(lastError(), 0);
}

TEST_F(OrvaneSession, FailedLogoffBackupIsRememberedAndTheSessionStillEnds)
{
    seed(4);
    QDir(drives.host(QStringLiteral("C:\\tmp\\orvane-example\\data"))).removeRecursively();
    start("query logoff\n");
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(power(), heldLogoff) << qPrintable(power().join(u'|'));
    // entry 1, code 3 (source not found): reported at the next start
    EXPECT_EQ(lastError(), 103);
}

TEST_F(OrvaneSession, NothingDueLetsTheSessionEndAndPowerNoticesPass)
{
    seed(3); // daily at a time: nothing runs at the end of the session
    start("suspend\nresume\nquery shutdown\n");
    QDeadlineTimer deadline(30000);
    while (power().isEmpty() && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_EQ(power(), QStringList{"query shutdown allowed"});
    EXPECT_EQ(process.state(), QProcess::Running); // it stays for its schedule
}

} // namespace
