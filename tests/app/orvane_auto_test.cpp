// The real orvane started with "auto" on a seeded configuration: due entries run, their state is
// written back, and the program ends, or stays when later starts are due today.
#include "foundation/UnicodeIniFile.h"
#include "platform/WinPath.h"
#include "support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

class OrvaneAuto : public ::testing::Test
{
protected:
    void seed(int mode)
    {
        auto ini = TUnicodeIniFile::CreateForWrite(iniName, true);
        ini->WriteInteger("Config", "Startup", 0);
        ini->WriteInteger("Config", "NotifyFailure", 0);
        ini->WriteInteger("Config", "TaskCount", 2);
        ini->WriteString("AutoTask0", "Name", win::fromHostPath(dir.file("job.buj")));
        ini->WriteInteger("AutoTask0", "Mode", mode);
        ini->WriteString("AutoTask0", "BackupDate", "800000");
        ini->WriteString("AutoTask0", "BackupTime", "36000000");
        ini->WriteInteger("AutoTask0", "ErrorStatus", 0);
        ini->Free();
    }
    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(ORV_BINARY_DIR "/bin/orvane"), {"/ini:" + iniName, "/auto", "/hide"});
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    ~OrvaneAuto() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    int errorStatus()
    {
        auto ini = TUnicodeIniFile::CreateForRead(iniName);
        return ini->ReadInteger("AutoTask0", "ErrorStatus", -1);
    }

    orvtest::TempDir dir;
    QString iniName = dir.file("orvane.ini");
    QProcess process;
};

TEST_F(OrvaneAuto, DueEntryRunsAndTheProgramEnds)
{
    seed(1); // at every log-on
    start();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // The task file does not exist: the run fails, and its code is stored with the entry.
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_EQ(errorStatus(), process.exitCode()) << process.readAllStandardError().constData();
}

TEST_F(OrvaneAuto, DailyEntryLaterTodayKeepsTheProgramRunning)
{
    seed(3); // daily at a time that lies in the future
    start();
    EXPECT_FALSE(process.waitForFinished(3000));
    EXPECT_EQ(process.state(), QProcess::Running);
    EXPECT_EQ(errorStatus(), 0); // nothing ran
}

} // namespace
