// The real orvane started with "auto" on a seeded configuration: due entries run, their state is
// written back, and the program ends, or stays when later starts are due today.
#include "foundation/UnicodeIniFile.h"
#include "foundation/ProgramContext.h"
#include "platform/WinPath.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "tasks/TaskFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
        ASSERT_TRUE(program.args({"/ini:" + iniName, "/auto", "/hide"}).workDir(dir.path()).start());
    }
    int errorStatus()
    {
        auto ini = TUnicodeIniFile::CreateForRead(iniName);
        return ini->ReadInteger("AutoTask0", "ErrorStatus", -1);
    }

    orvtest::TempDir dir;
    QString iniName = dir.file("orvane.ini");
    orvtest::ProgramRun program;
};

TEST_F(OrvaneAuto, DueEntryRunsAndTheProgramEnds)
{
    seed(1); // at every log-on
    start();
    const orvtest::ProgramResult r = program.finish();
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(r.crashed);
    // The task file does not exist: the run fails, and its code is stored with the entry.
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(errorStatus(), r.exitCode) << r.err.constData();
}

TEST_F(OrvaneAuto, DailyEntryLaterTodayKeepsTheProgramRunning)
{
    seed(3); // daily at a time that lies in the future
    start();
    EXPECT_FALSE(program.waitForFinished(3000));
    EXPECT_TRUE(program.running());
    EXPECT_EQ(errorStatus(), 0); // nothing ran
}

TEST(OrvaneAutoCycle, TheAlternatingScheduleDecidesEachRunsMode)
{
    // An entry that runs at every start with a daily cycle of three steps: a full backup, then
    // differential ones, each into the folder of its step.
    orvtest::TempDrives drives;
    orvtest::TempDir dir;
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha");
    TTaskFile task(ProgramContext());
    task.ResetTask();
    task.Settings.Destination = QStringLiteral("C:\\backup");
    task.Settings.DestMode = StorageModes::OneDir;
    task.Settings.TaskLogMode = 2;
    task.Settings.TaskLogName = QStringLiteral("C:\\logs\\cycle.log");
    auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
    e->SPath = e->VPath = QStringLiteral("C:\\data");
    e->Selected = true;
    task.Sources.Add(std::move(e));
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    ASSERT_TRUE(task.SaveTaskFile(QStringLiteral("C:\\Tasks\\cycle.buj")));

    const QString iniName = QStringLiteral("C:\\cfg\\orvane.ini");
    QDir().mkpath(drives.host(QStringLiteral("C:\\cfg")));
    {
        auto ini = TUnicodeIniFile::CreateForWrite(iniName, true);
        ini->WriteInteger("Config", "Startup", 0);
        ini->WriteInteger("Config", "NotifyFailure", 0);
        ini->WriteInteger("Config", "TaskCount", 1);
        ini->WriteString("AutoTask0", "Name", "C:\\Tasks\\cycle.buj");
        ini->WriteInteger("AutoTask0", "Mode", 1);     // at every start
        ini->WriteInteger("AutoTask0", "StepMode", 1); // one step per day
        ini->WriteInteger("AutoTask0", "Cycles", 3);
        ini->WriteInteger("AutoTask0", "ActCycle", 1);
        ini->WriteInteger("AutoTask0", "SchedMode", 1); // full, then differential
        ini->WriteInteger("AutoTask0", "LastCycle", 1000);
        ini->Free();
    }
    for (int run = 1; run <= 2; ++run) {
        const orvtest::ProgramResult r = orvtest::ProgramRun()
                                             .args({"/ini:" + iniName, "/auto", "/hide"})
                                             .drives(drives)
                                             .workDir(dir.path())
                                             .run();
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    }
    const QString log = QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\cycle.log")));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\backup\\BD01F\\a.txt")), QByteArray("alpha")) << qPrintable(log);
    EXPECT_TRUE(QFileInfo(drives.host(QStringLiteral("C:\\backup\\BD02D"))).isDir()) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral(" (F)"))) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral(" (D)"))) << qPrintable(log);
}

} // namespace
