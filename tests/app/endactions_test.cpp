// End actions and the end of the session on the recording power backend: which action each
// way of ending takes, a held-back end of session that runs the log-off backups first, and the
// suspend and shutdown requests of runs.
#include "app/EndActions.h"
#include "app/ProgramStart.h"
#include "foundation/AutoTask.h"
#include "support/TestSupport.h"
#include "foundation/ProgramContext.h"
#include "support/OwnProgramContext.h"

#include <gtest/gtest.h>

namespace {

// Takes the place of the real backup runs: it copies nothing, notes which automatic entry each
// request names and reports success, so a test can compare what was started and in which order.
class FakeRuns : public TRunService
{
public:
    QList<int> indexes;
    TBuResult DoBackupJob(const TRunRequest &job) override
    {
        indexes << job.AutoIndex;
        return TBuResult::OK;
    }
};

// Points the power layer at a private log for the life of the object.
class PowerLog
{
public:
    // The initializer list reads the old value of the variable before the body overwrites it, so
    // the destructor has it to put back.
    PowerLog() : m_saved(qgetenv("ORVANE_POWER_LOG")), m_file(m_dir.file("power.log"))
    {
        qputenv("ORVANE_POWER_LOG", m_file.toLocal8Bit());
    }
    ~PowerLog() { qputenv("ORVANE_POWER_LOG", m_saved); }
    // Reads the file anew at each call. The line break after the last entry would leave an empty
    // part, which is skipped, so the list holds just the logged requests.
    QStringList lines() const
    {
        return QString::fromUtf8(orvtest::readFile(m_file)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    // Declared before m_file because members are initialized in this order and the file's path
    // comes from the directory.
    orvtest::TempDir m_dir;
    QByteArray m_saved;
    QString m_file;
};

TEST(EndActions, PowerActionsOfTheEndModes)
{
    // None logs off just as LogOff does, and IdleOff and Hybrid both end in the plain shutdown
    // line.
    struct Case
    {
        TDownMode mode;
        const char *line;
    } cases[] = {
        {TDownMode::None, "logoff force"},     {TDownMode::LogOff, "logoff force"},     {TDownMode::PowerOff, "poweroff force"},
        {TDownMode::Shutdown, "shutdown force"}, {TDownMode::Restart, "reboot force"}, {TDownMode::IdleOff, "shutdown force"},
        {TDownMode::Hybrid, "shutdown force"},
    };
    PowerLog log;
    QStringList expected;
    orvtest::OwnProgramContext own;
    // All cases write to the same log, so the comparison after the loop checks the order too, and
    // that each call adds exactly one line.
    for (const Case &c : cases) {
        TProgram p(own.program);
        p.Control.LogOffMode = c.mode;
        EXPECT_TRUE(p.ShutdownSystem());
        expected << QString::fromLatin1(c.line);
    }
    EXPECT_EQ(log.lines(), expected);

    // A true first argument gives LogOff even though Restart is passed in. A true third argument
    // turns Hybrid into Shutdown; otherwise the given mode comes back unchanged.
    EXPECT_EQ(SessionEndMode(true, TDownMode::Restart, false), TDownMode::LogOff);
    EXPECT_EQ(SessionEndMode(false, TDownMode::Restart, false), TDownMode::Restart);
    EXPECT_EQ(SessionEndMode(false, TDownMode::Hybrid, true), TDownMode::Shutdown);
    EXPECT_EQ(SessionEndMode(false, TDownMode::Hybrid, false), TDownMode::Hybrid);
    EXPECT_EQ(SessionWord(TDownMode::Hybrid), QStringLiteral("shutdown"));
    EXPECT_EQ(SessionWord(TDownMode::Restart), QStringLiteral("restart"));
    EXPECT_EQ(SessionWord(TDownMode::LogOff), QStringLiteral("logoff"));
}

TEST(EndActions, RunResultsAndTheProgramEnd)
{
    PowerLog log;
    orvtest::OwnProgramContext own;
    TProgram p(own.program);
    p.Control.SetEndAction(3); // standby at once
    p.Control.SetEndAction(4);
    // FinishProgram acts on LogOffMode when DownTask is set. The log must end with three lines:
    // one from each SetEndAction call, none from this first finish, and the reboot from the
    // second.
    p.Control.DownTask = false;
    p.FinishProgram(); // nothing pending
    p.Control.LogOffMode = TDownMode::Restart;
    p.Control.DownTask = true;
    p.FinishProgram();
    EXPECT_EQ(log.lines(), (QStringList{"suspend", "hibernate", "reboot force"}));
}

// A program with one log-off entry and one daily entry, whose waiting, quitting and backup runs
// are recorded instead of carried out.
class SessionEnd : public ::testing::Test
{
protected:
    SessionEnd()
    {
        program.Control.SetRunService(&runs);
        // Adds up the seconds instead of sleeping, so the delay can be checked without slowing the
        // test.
        program.WaitSeconds = [this](int s) { waited += s; };
        program.Quit = [this] { ++quits; };
        program.Config.DefTaskDir = QStringLiteral("C:\\Docs\\orvane\\");
        own.program.IniName = dir.file("orvane.ini");
        // Slot 2 reaches the run service as AutoIndex 3, the slot plus one. The daily entry in
        // slot 4 is there to show that it is left out.
        program.Config.AutoTasks[2] = std::make_unique<TAutoTask>(QStringLiteral("D:\\off.buj"));
        program.Config.AutoTasks[2]->BuProcess = TAutoStart::Logoff;
        program.Config.AutoTasks[2]->NextTime = 0; // not before midnight: always due
        program.Config.AutoTasks[4] = std::make_unique<TAutoTask>(QStringLiteral("D:\\daily.buj"));
        program.Config.AutoTasks[4]->BuProcess = TAutoStart::DailyAt;
        program.Scheduler.SaveAutoTask = [](int) {};
        program.Control.LogonTime = Now();
        // Restart differs from LogOff on purpose: the resulting mode shows whether it came from
        // these settings or from the kind of session end.
        own.program.Settings.ShutdownSettings.DownMode = TDownMode::Restart;
        own.program.Settings.ShutdownSettings.ShutdownDelay = 2;
        own.program.Settings.ShutdownSettings.LockComputer = false;
    }

    // The log comes first so that the variable is redirected before the program is built and
    // restored only after it is destroyed; own must precede program, which is constructed from it.
    PowerLog log;
    orvtest::TempDir dir;
    orvtest::OwnProgramContext own;
    TProgram program{own.program};
    FakeRuns runs;
    int waited = 0;
    int quits = 0;
};

TEST_F(SessionEnd, NothingDueLetsTheSessionEnd)
{
    // The log-off entry is still set up here; with this flag off the query passes at once, and the
    // idle step neither runs it nor quits.
    program.Control.LogOffActive = false;
    EXPECT_TRUE(program.QueryEndSession(true));
    program.AppIdle();
    EXPECT_TRUE(runs.indexes.isEmpty());
    EXPECT_EQ(quits, 0);
}

TEST_F(SessionEnd, LogoffIsHeldBackUntilTheBackupsRan)
{
    program.Control.LogOffActive = true;
    // The refused query only prepares the end. AppIdle then runs the backup, waits the 2 seconds
    // of ShutdownDelay, quits and sets CanEndSession, and FinishProgram finally requests the
    // log-off.
    EXPECT_FALSE(program.QueryEndSession(true));
    EXPECT_TRUE(program.Control.IdleBackup);
    EXPECT_TRUE(program.Control.DownTask);
    EXPECT_EQ(program.Control.LogOffMode, TDownMode::LogOff); // whatever the settings say
    program.AppIdle();
    EXPECT_EQ(runs.indexes, (QList<int>{3})); // only the entry marked for log-off
    EXPECT_EQ(waited, 2);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(program.Control.CanEndSession);
    EXPECT_TRUE(program.QueryEndSession(true)); // the next query passes
    program.FinishProgram();
    // The two adjacent literals form one entry, so three lines are expected, with the block lifted
    // before the log-off is requested.
    EXPECT_EQ(log.lines(), (QStringList{"block is interrupting logoff process to perform backups! The logoff will be "
                                        "continued automatically afterwards!",
                                        "unblock", "logoff force"}));
}

TEST_F(SessionEnd, ShutdownFollowsTheSettingsAndLocksFirst)
{
    own.program.Settings.ShutdownSettings.LockComputer = true;
    program.Control.LogOffActive = true;
    // False means the session is not merely logging off, so the mode is the Restart of the
    // settings.
    EXPECT_FALSE(program.QueryEndSession(false));
    EXPECT_EQ(program.Control.LogOffMode, TDownMode::Restart);
    program.AppIdle();
    program.FinishProgram();
    // The lock falls while the session end is still blocked, ahead of the unblock and the reboot.
    EXPECT_EQ(log.lines(), (QStringList{"block is interrupting restart process to perform backups! The restart will be "
                                        "continued automatically afterwards!",
                                        "lock", "unblock", "reboot force"}));
}

} // namespace
