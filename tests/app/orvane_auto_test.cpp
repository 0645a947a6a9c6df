// The real orvane started with "auto" on a seeded configuration: due entries run, their state is
// written back, and the program ends, or stays when later starts are due today.
#include "foundation/UnicodeIniFile.h"
#include "platform/WinPath.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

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

} // namespace
