// The real orvane waiting in the background for its automatic backups, fed notices of the session
// manager through its file stand-in: a log-off query is held back while the entries marked for
// log-off run through the engine, then the session ends as recorded; with nothing due at the end
// of the session the query passes at once.
#include "foundation/UnicodeIniFile.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

namespace {

class OrvaneSession : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C")}};
    orvtest::TempDir dir;
    orvtest::ProgramRun program;
    const QString ini = QStringLiteral("C:\\Cfg\\orvane.ini");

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
        program.args({"/ini:" + ini, "/auto", "/stay", "/hide"}).drives(drives).powerLog(dir.file("power.log"));
        program.env(QStringLiteral("ORVANE_SESSION_EVENTS"), dir.file("events")).workDir(dir.path());
        ASSERT_TRUE(program.start());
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
    const orvtest::ProgramResult r = program.finish();
    ASSERT_TRUE(r.finished) << "the session end never came";
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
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
    ASSERT_TRUE(program.finish().finished);
    EXPECT_EQ(power(), heldLogoff) << qPrintable(power().join(u'|'));
    // entry 1, code 3 (source not found): reported at the next start
    EXPECT_EQ(lastError(), 103);
}

TEST_F(OrvaneSession, NothingDueLetsTheSessionEndAndPowerNoticesPass)
{
    seed(3); // daily at a time: nothing runs at the end of the session
    start("suspend\nresume\nquery shutdown\n");
    orvtest::waitUntil([&] { return !power().isEmpty(); });
    EXPECT_EQ(power(), QStringList{"query shutdown allowed"});
    EXPECT_TRUE(program.running()); // it stays for its schedule
}

} // namespace
