// The start-up actions that need the program's windows, driven through a recording window layer:
// the plain start with its start question, "edit", "showlog", task files handed over while a run
// is busy, and the power notices of the session.
#include "app/ProgramStart.h"
#include "app/ProgramWindows.h"
#include "foundation/ProgramSettings.h"
#include "foundation/OrvUtils.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "foundation/ProgramContext.h"
#include "support/OwnProgramContext.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives the program's start-up logic with two recording objects: one notes the window calls, the
// other the backup runs, and both answer from fields that a test sets beforehand. A test sends a
// command line through ProcessCommandLine() and RunStartActions(), or a file through
// ReceiveCommandLine(), and compares the noted calls, whose order counts. The fixture connects one
// such program to temporary drives and to a log file for power actions; tests that need a fresh
// program build another beside it. pageName() gives the word under which a page appears in the
// notes.
const char *pageName(TMainPage page)
{
    switch (page) {
    case TMainPage::Backup: return "Backup";
    case TMainPage::Restore: return "Restore";
    case TMainPage::Verify: return "Verify";
    case TMainPage::Cleanup: return "Cleanup";
    }
    return "?";
}

// Records every call in order; answers from its fields.
class RecordingWindows : public TProgramWindows
{
public:
    // An entry is a verb and its argument, such as "edit C:\Tasks\a.buj". An empty argument leaves
    // the space at the end, so "edit " means a new task and "log " a log call without a file name.
    QStringList calls;
    // As the table in PlainStartFollowsTheChoice shows, 1 starts the backup, 6 opens the editor, 7
    // goes to the main window, and 2 ends the program without a run.
    int startAnswer = 2;
    // The answer of OpenToolTask() chooses the main window's page: 1 Restore, 2 Verify, 3 Cleanup.
    // With 4 the program ends without showing the main window.
    int toolPage = 1;
    // The path that the task window hands back. When it is empty, no "current" call follows the
    // edit.
    QString saved;
    bool taskWindowOpen = false;

    void ShowLog(const QString &logFile) override { calls << "log " + logFile; }
    int ShowStartDialog(const QString &taskFile) override
    {
        calls << "question " + taskFile;
        return startAnswer;
    }
    int OpenToolTask(TToolKind kind, const QString &taskFile) override
    {
        // Indexed by the value of the kind, so TToolKind has to count from zero in just this
        // order.
        static const char *const names[] = {"Restore", "Verify", "Cleanup"};
        calls << QStringLiteral("tool %1 %2").arg(QLatin1String(names[int(kind)]), taskFile);
        return toolPage;
    }
    QString EditBackupTask(const QString &taskFile) override
    {
        calls << "edit " + taskFile;
        return saved;
    }
    void SetCurrentTask(const QString &taskFile) override { calls << "current " + taskFile; }
    void SelectTask(const QString &taskFile) override { calls << "select " + taskFile; }
    void ShowMainWindow(TMainPage page) override { calls << QStringLiteral("main ") + QLatin1String(pageName(page)); }
    void BringToFront() override { calls << QStringLiteral("front"); }
    bool TaskWindowOpen() const override { return taskWindowOpen; }
    void ErrorBox(const QString &text) override { calls << "error " + text; }
    void AutoCheckForUpdate() override { calls << QStringLiteral("update"); }
};

class Runs : public TRunService
{
public:
    QStringList files;
    QList<TInteraction> interactions;
    TBuResult answer = TBuResult::OK;
    // Called in the middle of a run, after the request is noted and before the result is returned,
    // so a test can hand over a file while the program is busy. Left empty, it is skipped.
    std::function<void()> during;
    TBuResult DoBackupJob(const TRunRequest &job) override
    {
        files << job.TaskFile;
        interactions << job.Interaction;
        if (during)
            during();
        return answer;
    }
};

class StartWindows : public ::testing::Test
{
protected:
    StartWindows()
    {
        own.program.TaskFolder = QStringLiteral("C:\\Tasks\\");
        drives.write(QStringLiteral("C:\\Tasks\\a.buj"), "[Global]\r\nDirCount=0\r\n");
        program.Control.SetRunService(&runs);
        program.Windows = &windows;
        // Replaces the real waiting, so that the tests do not pause.
        program.WaitSeconds = [](int) {};
        program.IniDir = QStringLiteral("C:\\Cfg\\");
        // The old value is kept for the destructor, because the environment belongs to the whole
        // test program and not to this fixture.
        const QString saved = qEnvironmentVariable("ORVANE_POWER_LOG");
        m_savedPowerLog = saved.toLocal8Bit();
        qputenv("ORVANE_POWER_LOG", dir.file("power.log").toLocal8Bit());
    }
    ~StartWindows() override
    {
        qputenv("ORVANE_POWER_LOG", m_savedPowerLog);
    }
    // Applies a command line and runs the start-up actions; true when the program ends.
    bool start(const QStringList &args)
    {
        TCmdLineContext c;
        EXPECT_TRUE(ProcessCommandLine(program.Control, args, c));
        // Set by hand between parsing and starting: DownTask is true only if the command line
        // named an end action. A finished run can still turn it on later.
        program.Control.DownTask = program.Control.LogOffMode != TDownMode::None;
        return program.RunStartActions();
    }
    QStringList power() const
    {
        return QString::fromUtf8(orvtest::readFile(dir.file("power.log"))).split(u'\n', Qt::SkipEmptyParts);
    }

    orvtest::TempDrives drives;
    orvtest::TempDir dir;
    orvtest::OwnProgramContext own;
    // Built on own.program, so own has to be declared before it.
    TProgram program{own.program};
    RecordingWindows windows;
    Runs runs;
    QByteArray m_savedPowerLog;
};

TEST_F(StartWindows, PlainStartFollowsTheChoice)
{
    const QString a = QStringLiteral("C:\\Tasks\\a.buj");
    struct Case
    {
        QStringList args;
        int answer;     // of the start question
        int toolPage;   // of the tool window
        QString saved;  // by the task window
        bool ends;
        QStringList calls;
        int runs;
    } cases[] = {
        // nothing named: the main window
        {{}, 2, 1, {}, false, {"update", "main Backup"}, 0},
        // "edit" alone: a new task in the task window, then the program ends
        {{"/edit"}, 2, 1, "C:\\Tasks\\new.buj", true, {"update", "edit ", "current C:\\Tasks\\new.buj"}, 0},
        {{"/edit", "a"}, 2, 1, {}, true, {"update", "edit " + a}, 0},
        // a backup task: the start question decides
        {{"a"}, 1, 1, {}, true, {"question " + a}, 1},
        {{"a"}, 6, 1, {}, false, {"question " + a, "update", "edit " + a, "main Backup"}, 0},
        {{"a"}, 7, 1, {}, false, {"question " + a, "update", "current " + a, "main Backup"}, 0},
        {{"a"}, 2, 1, {}, true, {"question " + a}, 0},
        // a task the question cannot show is a cancel
        {{"gone"}, 1, 1, {}, true, {}, 0},
        // tool tasks open in their window and show its page; a failure ends the program
        {{"x.vfj"}, 2, 2, {}, false, {"tool Verify C:\\Tasks\\x.vfj", "update", "main Verify"}, 0},
        {{"x.cuj"}, 2, 3, {}, false, {"tool Cleanup C:\\Tasks\\x.cuj", "update", "main Cleanup"}, 0},
        {{"x.rsj"}, 2, 4, {}, true, {"tool Restore C:\\Tasks\\x.rsj"}, 0},
    };
    for (const Case &c : cases) {
        // Each case gets a new program and new recorders, so no call or state is carried over;
        // only the settings in own are shared.
        TProgram p(own.program);
        Runs r;
        RecordingWindows w;
        p.Control.SetRunService(&r);
        p.Windows = &w;
        w.startAnswer = c.answer;
        w.toolPage = c.toolPage;
        w.saved = c.saved;
        TCmdLineContext context;
        ASSERT_TRUE(ProcessCommandLine(p.Control, c.args, context));
        const QString what = c.args.join(u' ') + QStringLiteral(" answer %1").arg(c.answer);
        EXPECT_EQ(p.RunStartActions(), c.ends) << qPrintable(what);
        // The lists also fix the place of the update check: after the question or the tool window,
        // but before the editor and the main window. It is missing after a started backup, a
        // cancel and a failed tool window.
        EXPECT_EQ(w.calls, c.calls) << qPrintable(what);
        EXPECT_EQ(r.files.size(), c.runs) << qPrintable(what);
        EXPECT_FALSE(p.Control.BackupIsRunning);
    }
}

TEST_F(StartWindows, StartedBackupAsksAndTakesTheEndActionOfTheRun)
{
    windows.startAnswer = 1;
    runs.answer = TBuResult::Shutdown;
    EXPECT_TRUE(start({"a"}));
    ASSERT_EQ(runs.interactions.size(), 1);
    EXPECT_EQ(runs.interactions[0], TInteraction::Prompt); // a plain start may ask
    // The command line named no end action, so start() had left this false; the Shutdown answer of
    // the run turned it on.
    EXPECT_TRUE(program.Control.DownTask);
    EXPECT_EQ(program.Control.LogOffMode, TDownMode::Shutdown);
    // Carries out the shutdown that the run asked for, which gives the first line of the power log
    // checked at the end.
    program.FinishProgram();

    TProgram second(own.program);
    Runs runs2;
    RecordingWindows windows2;
    second.Control.SetRunService(&runs2);
    second.Windows = &windows2;
    windows2.startAnswer = 1;
    runs2.answer = TBuResult::Standby;
    TCmdLineContext c;
    ASSERT_TRUE(ProcessCommandLine(second.Control, {"a"}, c));
    EXPECT_TRUE(second.RunStartActions());
    // Standby does not become an end action: the suspend is already in the log although
    // FinishProgram() is not called for this program.
    EXPECT_FALSE(second.Control.DownTask);
    EXPECT_EQ(power(), (QStringList{"shutdown force", "suspend"}));
}

TEST_F(StartWindows, ShowLogOpensTheNamedLogOrTheDefault)
{
    EXPECT_TRUE(start({"/showlog", "daily"}));
    // The bare name is completed with the log folder and the extension ".log".
    EXPECT_EQ(windows.calls, QStringList{"log " + GetLogFolder(own.program) + "daily.log"});
    TProgram p(own.program);
    RecordingWindows w;
    p.Windows = &w;
    TCmdLineContext c;
    ASSERT_TRUE(ProcessCommandLine(p.Control, {"/showlog"}, c));
    EXPECT_TRUE(p.RunStartActions());
    EXPECT_EQ(w.calls, QStringList{"log "});
}

TEST_F(StartWindows, TaskHandedOverDuringARunOpensAfterIt)
{
    const QString b = QStringLiteral("C:\\Tasks\\b.buj");
    // Arrives from inside DoBackupJob(), so the program counts as busy and has to keep the file
    // until the run is over.
    runs.during = [&] { program.ReceiveCommandLine(0, b); };
    windows.saved = b;
    // the batch run ends, then the handed-over task opens and the program stays
    EXPECT_FALSE(start({"/force", "/prompt:quiet", "a"}));
    // The file handed over is opened for editing, not run, so only a.buj appears here.
    EXPECT_EQ(runs.files, QStringList{QStringLiteral("C:\\Tasks\\a.buj")});
    EXPECT_EQ(windows.calls, (QStringList{"edit " + b, "current " + b, "main Backup"}));
    // The kept name is used up once the task has been opened; otherwise it would still be pending.
    EXPECT_TRUE(program.Control.OpenTaskName.isEmpty());

    // the same in a tool run: a verify task opens its window after the run
    TProgram p(own.program);
    RecordingWindows w;
    p.Windows = &w;
    w.toolPage = 2;
    // Adds the tool run to the recorder. The function is called without a check, and calling an
    // empty std::function throws, so it must be set before the start.
    class ToolRuns : public Runs
    {
    public:
        std::function<void()> tool;
        TBuResult RunToolTasks(TToolKind, const QString &, const TRunRequest &) override
        {
            tool();
            return TBuResult::OK;
        }
    } toolRuns;
    toolRuns.tool = [&] { p.ReceiveCommandLine(1, QStringLiteral("C:\\Tasks\\v.vfj")); };
    p.Control.SetRunService(&toolRuns);
    TCmdLineContext c;
    ASSERT_TRUE(ProcessCommandLine(p.Control, {"/clean", "/prompt:quiet", "c.cuj"}, c));
    EXPECT_FALSE(p.RunStartActions());
    // The run was a cleanup, but the window follows the type of the file handed over, here a
    // verify task.
    EXPECT_EQ(w.calls, (QStringList{"tool Verify C:\\Tasks\\v.vfj", "main Verify"}));
}

TEST_F(StartWindows, HandOverWhenIdle)
{
    const QString b = QStringLiteral("C:\\Tasks\\b.buj");
    // With 1 as the first argument the task is only selected on the Backup page; with 0, as
    // further down, it is to be opened.
    program.ReceiveCommandLine(1, b);
    EXPECT_EQ(windows.calls, (QStringList{"front", "select " + b, "main Backup"}));
    windows.calls.clear();
    program.ReceiveCommandLine(0, QStringLiteral("C:\\Tasks\\c.CUJ"));
    // The upper-case extension still counts as a cleanup task. The page is Restore because the
    // recorder answers 1 by default: the page comes from that answer, not from the kind of task.
    EXPECT_EQ(windows.calls, (QStringList{"front", "tool Cleanup C:\\Tasks\\c.CUJ", "main Restore"}));
    windows.calls.clear();
    // the task window is busy with another task
    windows.taskWindowOpen = true;
    program.ReceiveCommandLine(0, b);
    // The refusal is the only call; the main window is not even brought to the front.
    EXPECT_EQ(windows.calls, QStringList{"error The editor window is already opened for another task!"});
    windows.calls.clear();
    // the backups of an ending session are pending: nothing at all
    program.Control.IdleBackup = true;
    windows.taskWindowOpen = false;
    program.ReceiveCommandLine(0, b);
    EXPECT_TRUE(windows.calls.isEmpty());
    // The file is dropped, not kept for later as it is during a run.
    EXPECT_TRUE(program.Control.OpenTaskName.isEmpty());
}

TEST_F(StartWindows, HeadlessStartEndsWhereAWindowWouldBeNeeded)
{
    // Windows is left unset here. The task "a" would need the start question, so the program ends
    // without running it.
    TProgram p(own.program);
    Runs r;
    p.Control.SetRunService(&r);
    TCmdLineContext c;
    ASSERT_TRUE(ProcessCommandLine(p.Control, {"a"}, c));
    EXPECT_TRUE(p.RunStartActions());
    EXPECT_TRUE(r.files.isEmpty());
    // There is no result to compare; the check is that the call returns without a window layer.
    p.ReceiveCommandLine(0, QStringLiteral("C:\\Tasks\\a.buj")); // nothing to open it in
}

TEST_F(StartWindows, SuspendStopsTheScheduleUntilTheResumeTimer)
{
    own.program.Settings.StartSettings.StartupDelay = 30;
    // Switched on by hand, so that the suspend has a schedule to stop.
    program.Scheduler.ScheduleEnabled = true;
    program.PowerSuspend();
    EXPECT_FALSE(program.Scheduler.ScheduleEnabled);
    program.PowerResume();
    EXPECT_TRUE(program.ResumeTimerEnabled);
    // The delay is given in seconds and the interval in milliseconds: 30 * 1000 = 30000.
    EXPECT_EQ(program.ResumeInterval, 30000);
    EXPECT_FALSE(program.Scheduler.ScheduleEnabled); // not before the timer
    // Called directly, so the test does not wait the 30 seconds.
    program.ResumeTimerFired();
    EXPECT_TRUE(program.Scheduler.ScheduleEnabled);
    EXPECT_FALSE(program.ResumeTimerEnabled);
    // Neither the suspend nor the resume reaches the windows with anything but this one update
    // check.
    EXPECT_EQ(windows.calls, QStringList{"update"});
    own.program.Settings.StartSettings.StartupDelay = 0;
}

} // namespace
