// The run-control core: result code and failed task, end actions with the error mask, the
// options handed to children, the task list runs through a fake run service, and the start-up
// actions that run without a window.
#include "app/ProgramStart.h"
#include "app/RunControl.h"
#include "foundation/ProgramSettings.h"
#include "foundation/UnicodeIniFile.h"
#include "platform/WinPath.h"
#include "support/TestSupport.h"
#include "foundation/ProgramContext.h"
#include "support/OwnProgramContext.h"

#include <gtest/gtest.h>

namespace {

// Records every run; answers from a script (TBuResult::OK when it runs out).
class FakeRuns : public TRunService
{
public:
    // Holds just the request fields the tests compare. PendingAction is kept apart in pending, so
    // only the value of the latest run survives.
    struct Call
    {
        int index;
        TInteraction interaction;
        QString file;
        TThreadPriority priority;
    };
    QList<Call> calls;
    // Taken from the front, one per run. It is independent of codes: a run can answer OK and still
    // set a failing code, or the other way round.
    QList<TBuResult> answers;
    QList<int> codes;          // result code each run sets
    TBuStatus status = TBuStatus::OK;
    // Stays -1 until a backup run comes in, which tells "no run" from a run with pending action 0.
    int pending = -1;
    // Not owned. While it is null, the codes are neither used up nor passed on.
    TRunControl *control = nullptr;
    QStringList toolCalls;

    TBuResult DoBackupJob(const TRunRequest &job) override
    {
        calls.append({job.AutoIndex, job.Interaction, job.TaskFile, job.CopyPriority});
        pending = job.PendingAction;
        // The call is already appended here, so calls.size() is the 1-based number of this run and
        // becomes the failed task: 1 for the first run, 2 for the second. With no codes left the
        // controller's code is not touched.
        if (control && !codes.isEmpty())
            control->SetExitCode(codes.takeFirst(), calls.size());
        return answers.isEmpty() ? TBuResult::OK : answers.takeFirst();
    }
    TBuStatus RunStatus() const override { return status; }
    TBuResult RunToolTasks(TToolKind kind, const QString &tasks, const TRunRequest &request) override
    {
        const QString name = kind == TToolKind::Verify ? QStringLiteral("verify")
            : kind == TToolKind::Cleanup               ? QStringLiteral("clean")
                                                       : QStringLiteral("restore");
        // The two-string arg fills %1 and %2 in one pass, so a percent sign in the task list is
        // not taken for a marker. The next two calls fill %3 and %4, giving for example "verify
        // x.vfj 2 1".
        toolCalls << QStringLiteral("%1 %2 %3 %4").arg(name, tasks).arg(request.PendingAction).arg(int(request.Interaction));
        // Only a verify call uses up an answer; the other kinds leave the script for the runs that
        // follow.
        return kind == TToolKind::Verify && !answers.isEmpty() ? answers.takeFirst() : TBuResult::OK;
    }
};

TEST(RunControl, ExitCodeIsTheLastCodeSet)
{
    TProgramContext program;
    TRunControl rc(program);
    rc.SetExitCode(4, 2);
    rc.SetExitCode(0, 0);
    // SetExitCode itself simply overwrites, here 4, then 0, then 5. Keeping the first failure is a
    // matter of the task list, tested further down.
    rc.SetExitCode(5, 3);
    EXPECT_EQ(rc.ResultCode(), 5);
    EXPECT_EQ(rc.FailedTask, 3);
    rc.SetExitCode(0, 0);
}

// The result code belongs to its controller: the tool runs of a command line hand theirs to the
// controller that started them (a missing task file is code 1), and another controller keeps its
// own.
TEST(RunControl, ToolListCodesReachTheirController)
{
    // RunToolTasks is not overridden here, unlike in FakeRuns, so the call below goes through the
    // implementation of TRunService itself.
    struct Service : TRunService
    {
        TBuResult DoBackupJob(const TRunRequest &) override { return TBuResult::OK; }
    } service;
    TProgramContext program;
    TRunControl rc(program), other(program);
    // The service is handed no controller of its own in this test; this registration ties its
    // codes to rc.
    rc.SetRunService(&service);
    other.SetExitCode(4, 2);
    TRunRequest request;
    request.Interaction = TInteraction::Quiet;
    // The missing file does not show in the returned value, which is OK. A caller has to look at
    // the result code to notice it.
    EXPECT_EQ(service.RunToolTasks(TToolKind::Verify, QStringLiteral("C:\\nowhere\\missing.vfj"), request), TBuResult::OK);
    EXPECT_EQ(rc.ResultCode(), 1);
    EXPECT_EQ(other.ResultCode(), 4);
}

TEST(RunControl, EndActionsAndTheErrorMask)
{
    // Each mask bit blocks the end action for one code: 1 for code 1, 2 for code 2, 4 for code 3,
    // 8 for code 6 and 16 for code 4. The bit does not follow from the code by shifting, so mask 8
    // lets code 4 pass. Code 5 passes even with mask 31, and code 0 passes with bit 16 set.
    struct Case
    {
        quint32 mask;
        int code;
        bool allowed;
    } cases[] = {
        {0, 4, true},  {16, 4, false}, {16, 5, true}, {31, 5, true}, {1, 1, false}, {2, 2, false},
        {4, 3, false}, {8, 6, false},  {8, 4, true},  {16, 0, true}, {4, 2, true},
    };
    TProgramContext program;
    for (const Case &c : cases) {
        TRunControl rc(program);
        rc.NoActionOnError = c.mask;
        rc.SetExitCode(c.code, 1);
        EXPECT_EQ(rc.EndActionAllowed(), c.allowed) << c.mask << " " << c.code;
    }

    TRunControl rc(program);
    QList<TSuspendMode> suspended;
    // The hook records the request, so the test can ask for standby without suspending the machine
    // it runs on.
    rc.SuspendSystem = [&](TSuspendMode m) { suspended << m; };
    rc.SetExitCode(0, 0);
    rc.SetEndAction(1);
    EXPECT_EQ(rc.LogOffMode, TDownMode::Shutdown);
    EXPECT_TRUE(rc.DownTask);
    EXPECT_EQ(rc.GetPendingAction(), 1);
    rc.SetEndAction(2);
    EXPECT_EQ(rc.LogOffMode, TDownMode::LogOff);
    EXPECT_EQ(rc.GetPendingAction(), 2);
    // Action 3 takes effect at once through the hook and leaves nothing for the end of the
    // program, hence LogOffMode None.
    rc.SetEndAction(3);
    EXPECT_EQ(rc.LogOffMode, TDownMode::None);
    EXPECT_EQ(suspended, (QList<TSuspendMode>{TSuspendMode::Standby}));
    rc.SetEndAction(0);
    EXPECT_FALSE(rc.DownTask);
    // With this flag set, action 1 ends in IdleOff where it gave Shutdown above.
    rc.IdleOffAsked = true;
    rc.SetEndAction(1);
    EXPECT_EQ(rc.LogOffMode, TDownMode::IdleOff);
    // Code 4 with the mask bit 16 keeps the machine running; code 5 does not.
    rc.NoActionOnError = 16;
    rc.SetExitCode(4, 1);
    rc.SetEndAction(1);
    EXPECT_FALSE(rc.DownTask);
    rc.SetExitCode(5, 1);
    rc.SetEndAction(1);
    EXPECT_TRUE(rc.DownTask);
    // AllowAction overrides the mask: code 5 is still set and was let through just before, yet no
    // end action is pending or accepted now.
    rc.AllowAction = false;
    EXPECT_EQ(rc.GetPendingAction(), 0);
    rc.SetEndAction(1);
    EXPECT_FALSE(rc.DownTask);
    rc.SetExitCode(0, 0);
}

// A run's request takes the wait time of the controller's program, not that of the installed
// context; "wait" of the command line goes before both.
TEST(RunControl, RequestsTakeTheWaitTimeOfTheirProgram)
{
    orvtest::OwnProgramContext installed;
    // 9, 17 and 3 differ so that a wrong result shows which source it came from.
    installed.program.Settings.ViewSettings.AutoWaitTime = 9;
    TProgramContext program;
    program.Settings.ViewSettings.AutoWaitTime = 17;
    TRunControl rc(program);
    EXPECT_EQ(rc.NewRunRequest(QStringLiteral("C:\\a.buj"), 0, TThreadPriority::Normal, TInteraction::Quiet).WaitTime, 17);
    rc.Wt = 3;
    EXPECT_EQ(rc.NewRunRequest(QStringLiteral("C:\\a.buj"), 0, TThreadPriority::Normal, TInteraction::Quiet).WaitTime, 3);
}

TEST(RunControl, OptionsForChildren)
{
    // Defaults add no option at all. Every option that is added brings its own leading space, so
    // the result can be appended directly to a command line.
    EXPECT_EQ(BuildRunOptions(TThreadPriority::Normal, TInteraction::None, 0), QString());
    EXPECT_EQ(BuildRunOptions(TThreadPriority::Higher, TInteraction::Delay, 3), QStringLiteral(" /prompt:delay /speed:fast /startapp:orvstarter"));
    // Lowest and Idle both become "slow", so a child cannot tell these two priorities apart.
    EXPECT_EQ(BuildRunOptions(TThreadPriority::Lowest, TInteraction::QuietError, 1), QStringLiteral(" /prompt:silent /speed:slow /startapp:scheduler"));
    // A starter number without a name, here 9, adds no /startapp option, just like 0 above.
    EXPECT_EQ(BuildRunOptions(TThreadPriority::Idle, TInteraction::Prompt, 9), QStringLiteral(" /prompt:wait /speed:slow"));
}

TEST(RunControl, TaskListRunsInOrderUntilCancelled)
{
    orvtest::TempDir dir;
    orvtest::OwnProgramContext own;
    own.program.TaskFolder = QStringLiteral("D:\\Tasks\\");
    TRunControl rc(own.program);
    FakeRuns runs;
    runs.control = &rc;
    rc.SetRunService(&runs);

    // Repeat runs the same task again, so the first three answers go to "a", Shutdown goes to
    // b.buj and the last OK to "c.old": five runs for three entries.
    runs.answers = {TBuResult::Repeat, TBuResult::Repeat, TBuResult::OK, TBuResult::Shutdown, TBuResult::OK};
    // The quotes keep the entry with a space together. Bare names are completed with the task
    // folder and ".buj", which is appended after ".old" and does not replace it.
    const TBuResult r = rc.RunTaskList(QStringLiteral("a,\"D:\\x y\\b.buj\",c.old"), TThreadPriority::Higher, TInteraction::None);
    ASSERT_EQ(runs.calls.size(), 5);
    EXPECT_EQ(runs.calls[0].file, QStringLiteral("D:\\Tasks\\a.buj"));
    EXPECT_EQ(runs.calls[2].file, QStringLiteral("D:\\Tasks\\a.buj")); // repeated twice
    EXPECT_EQ(runs.calls[3].file, QStringLiteral("D:\\x y\\b.buj"));
    EXPECT_EQ(runs.calls[4].file, QStringLiteral("D:\\Tasks\\c.old.buj"));
    EXPECT_EQ(runs.calls[0].index, -1);           // end actions allowed
    EXPECT_EQ(runs.calls[0].interaction, TInteraction::Delay); // TInteraction::None runs as TInteraction::Delay
    EXPECT_EQ(runs.calls[0].priority, TThreadPriority::Higher);
    // The OK of the last run does not overwrite the Shutdown answered by the run before it.
    EXPECT_EQ(r, TBuResult::Shutdown);

    runs.calls.clear();
    rc.AllowAction = false;
    // The status is read after the first run, so "b" is not started. The list returns OK although
    // that run answered Error.
    runs.status = TBuStatus::CancelAll;
    runs.answers = {TBuResult::Error};
    EXPECT_EQ(rc.RunTaskList(QStringLiteral("a,b"), TThreadPriority::Normal, TInteraction::Quiet), TBuResult::OK);
    ASSERT_EQ(runs.calls.size(), 1);
    // With AllowAction off the index is 0, where the list above passed -1.
    EXPECT_EQ(runs.calls[0].index, 0);
    EXPECT_EQ(runs.calls[0].interaction, TInteraction::Quiet);

    // Without a run service nothing reads as success.
    TRunControl none(own.program);
    EXPECT_EQ(none.RunTaskList(QStringLiteral("a"), TThreadPriority::Normal, TInteraction::Quiet), TBuResult::Error);
    EXPECT_EQ(none.ResultCode(), 5);
    none.SetExitCode(0, 0);
}

// Drives RunStartActions directly with a fake run service. Members are built in the order they are
// declared, so own has to stay before program, which is constructed from its context.
class StartActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program.Control.SetRunService(&runs);
        runs.control = &program.Control;
        own.program.TaskFolder = QStringLiteral("D:\\Tasks\\");
        // Adds up the requested seconds, so that /delay can be checked without sleeping.
        program.WaitSeconds = [this](int s) { waited += s; };
    }
    void parse(const QStringList &args)
    {
        TCmdLineContext c;
        // A fixed date keeps the parsing independent of the day the test runs on.
        c.Today = EncodeDate(2024, 5, 15);
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_TRUE(ProcessCommandLine(program.Control, args, c));
        // RunStartActions is called without TProgram::Run here, so the flag is derived from the
        // parsed end action before the start.
        program.Control.DownTask = program.Control.LogOffMode != TDownMode::None;
    }
    orvtest::OwnProgramContext own;
    TProgram program{own.program};
    FakeRuns runs;
    int waited = 0;
};

TEST_F(StartActions, ForceRunsTheTasksAndKeepsTheFirstFailure)
{
    parse({"/force", "/delay:3", "a.buj", "b"});
    runs.codes = {4, 0};
    program.RunStartActions();
    ASSERT_EQ(runs.calls.size(), 2);
    EXPECT_EQ(runs.calls[1].file, QStringLiteral("D:\\Tasks\\b.buj"));
    EXPECT_EQ(runs.calls[0].interaction, TInteraction::Delay);
    // The delay is waited once for the whole start: a wait before each of the two tasks would add
    // up to 6.
    EXPECT_EQ(waited, 3);
    EXPECT_EQ(program.ExitCode(), 4); // the later success does not hide the failure
    EXPECT_EQ(program.Control.FailedTask, 1);
    EXPECT_FALSE(program.Control.BackupIsRunning);
}

TEST(RunControl, TaskListEndsWithTheCodeOfItsFirstFailedRun)
{
    struct Case
    {
        QList<int> codes;
        int code;
        int failedTask;
    } cases[] = {
        {{0, 0, 0}, 0, 0}, {{4, 0}, 4, 1}, {{0, 3}, 3, 2}, {{1, 6, 0}, 1, 1}, {{0, 2, 4}, 2, 2}, {{0, 0, 6}, 6, 3},
    };
    orvtest::OwnProgramContext own;
    own.program.TaskFolder = QStringLiteral("D:\\Tasks\\");
    for (const Case &c : cases) {
        TRunControl rc(own.program);
        FakeRuns runs;
        runs.control = &rc;
        runs.codes = c.codes;
        rc.SetRunService(&runs);
        // Cuts the list to as many names as there are codes: two codes keep 3 characters, "a,b",
        // and three keep all 5.
        rc.RunTaskList(QStringLiteral("a,b,c").left(int(c.codes.size()) * 2 - 1), TThreadPriority::Normal, TInteraction::Quiet);
        // A failure does not stop the list: {1, 6, 0} still makes three runs and ends with code 1
        // from task 1.
        EXPECT_EQ(runs.calls.size(), c.codes.size());
        EXPECT_EQ(rc.ResultCode(), c.code) << c.codes.size();
        if (c.code != 0) {
            EXPECT_EQ(rc.FailedTask, c.failedTask) << c.codes.size();
        }
    }
}

TEST_F(StartActions, EndWithoutTaskOnlyKeepsTheEndAction)
{
    parse({"/end:shutdown"});
    program.RunStartActions();
    EXPECT_TRUE(runs.calls.isEmpty());
    // Without a task on the command line CmdTasks becomes "#", and no run is started for it.
    EXPECT_EQ(program.Control.CmdTasks, QStringLiteral("#"));
    EXPECT_TRUE(program.Control.DownTask);
    EXPECT_EQ(program.Control.LogOffMode, TDownMode::Shutdown);
}

TEST_F(StartActions, EndActionAfterTheRunFollowsTheErrorMask)
{
    parse({"/force", "/end:shutdown", "/erractions:16", "a"});
    runs.codes = {4};
    runs.answers = {TBuResult::Shutdown};
    program.RunStartActions();
    // The request still carries the shutdown, as the code that blocks it is set only during the
    // run. DownTask, true after parse, is withdrawn afterwards.
    EXPECT_EQ(runs.pending, 1);
    EXPECT_FALSE(program.Control.DownTask);

    // Shares the context but has a controller of its own, so code 4 of the first program does not
    // carry over.
    TProgram second{own.program};
    FakeRuns runs2;
    runs2.control = &second.Control;
    second.Control.SetRunService(&runs2);
    TCmdLineContext c;
    ProcessCommandLine(second.Control, {"/force", "/end:shutdown", "/erractions:16", "a"}, c);
    // Does by hand what parse does in the fixture. Code 5 has no mask bit, so the flag must
    // survive the run.
    second.Control.DownTask = true;
    runs2.codes = {5};
    runs2.answers = {TBuResult::Shutdown};
    second.RunStartActions();
    EXPECT_TRUE(second.Control.DownTask);
    EXPECT_EQ(second.ExitCode(), 5);
}

TEST_F(StartActions, RestartIsLeftToTheEndOfTheProgram)
{
    parse({"/force", "/end:restart", "a"});
    program.RunStartActions();
    EXPECT_FALSE(program.Control.AllowAction);
    EXPECT_EQ(runs.calls[0].index, 0);
    EXPECT_TRUE(program.Control.DownTask);
    EXPECT_EQ(program.Control.LogOffMode, TDownMode::Restart);
}

TEST_F(StartActions, ToolTasksGoToTheirRunner)
{
    parse({"/clean", "/verify", "x.vfj", "/end:logoff"});
    program.RunStartActions();
    // The last two numbers are the pending action, 2 for log off, and the numeric value of the
    // interaction. /clean has no task after it and leaves no call.
    EXPECT_EQ(runs.toolCalls, (QStringList{QStringLiteral("verify x.vfj 2 1")}));
    EXPECT_TRUE(runs.calls.isEmpty());
}

// "wait" replaces the wait time of the settings for the runs of this start; the configuration
// keeps its own value.
TEST(ProgramStart, WaitTimeHoldsForThisStartOnly)
{
    orvtest::TempDir dir;
    const QString ini = dir.file(QStringLiteral("orvane.ini"));
    orvtest::OwnProgramContext own;
    TProgram program(own.program);
    FakeRuns runs;
    runs.control = &program.Control;
    program.Control.SetRunService(&runs);
    program.Run({QStringLiteral("/ini:") + ini, QStringLiteral("/hide"), QStringLiteral("/prompt:quiet"),
                 QStringLiteral("/wait:17"), QStringLiteral("/force"), QStringLiteral("a")},
                TCmdLineContext());
    EXPECT_EQ(runs.calls.size(), 1);
    // The running settings do hold 17 now, so saving must not simply write this field to the file.
    EXPECT_EQ(own.program.Settings.ViewSettings.AutoWaitTime, 17);
    QString error;
    ASSERT_TRUE(program.Config.SaveToIni(program.Control, error)) << qPrintable(error);
    auto file = TUnicodeIniFile::CreateForRead(win::fromHostPath(ini));
    // The default -1 would show a missing key, so 5 proves that a value was really written, and
    // that it is not the 17 of this start.
    EXPECT_EQ(file->ReadInteger(QStringLiteral("Config"), QStringLiteral("WaitTime"), -1), 5);
}

} // namespace
