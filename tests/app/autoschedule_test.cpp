// Automatic backup timing on a fake clock: start-up, request, end of session and timer
// occasions, missed runs and catch-up, the alternating cycle and the next start of each entry.
// The fake run records which entry ran, with which interaction and at which step.
#include "app/AutoSchedule.h"
#include "app/MainConfig.h"
#include "app/RunControl.h"
#include "foundation/AutoTask.h"
#include "foundation/ProgramContext.h"
#include "support/OwnProgramContext.h"

#include <gtest/gtest.h>

namespace {

// 2024-05-13 is a Monday.
TDateTime day(int d) { return EncodeDate(2024, 5, d); }
// Builds a time in May 2024 with zero seconds. The third argument is minutes, so at(15, 10, 1) is
// one minute past ten, not one second.
TDateTime at(int d, int h, int m = 0) { return EncodeDateTime(2024, 5, d, h, m, 0); }
// Weekday sets hold one bit per day, from Monday in bit 0 to Sunday in bit 6, so 0x1F is bits 0 to
// 4. In the same way 0x04 is Wednesday and 0x40 is Sunday.
constexpr quint32 MonToFri = 0x1F;

struct RunRec
{
    // Entry number counted from 1: the entry in slot 0 of AutoTasks is recorded as 1. A run that
    // comes from a list of task names carries -1 instead.
    int index;
    TInteraction interaction;
    // Cycle step the entry had while the job ran, or 0 when the request carries no automatic
    // entry.
    int step;
    bool operator==(const RunRec &) const = default;
};

// Lets a failed comparison print the records in readable form. Googletest finds the operator
// through the argument's namespace, so it has to stay beside RunRec.
std::ostream &operator<<(std::ostream &os, const RunRec &r)
{
    return os << "{" << r.index << "," << int(r.interaction) << "," << r.step << "}";
}

// Replaces the real backup run: a job is noted and gets a prepared result. Tests fill the queues
// before they call the scheduler and compare the recorded runs afterwards.
class FakeRuns : public TRunService
{
public:
    QList<RunRec> runs;
    // Results handed out from the front, one per job. Once the list is empty a job returns
    // TBuResult::OK, so a test queues answers just for the outcomes that matter to it.
    QList<TBuResult> answers;
    QList<int> codes;
    TBuStatus status = TBuStatus::OK;
    // Status that each job leaves behind. It is kept apart from the job's result, so a run can
    // return OK and still leave CancelAll for the scheduler to find.
    TBuStatus afterRun = TBuStatus::OK;
    TRunControl *control = nullptr;

    TBuResult DoBackupJob(const TRunRequest &job) override
    {
        // The step is copied here, during the job, because the scheduler changes the entry
        // afterwards. In the two-week test the record shows step 8 while the entry ends with
        // CycleStep 1.
        runs.append({job.AutoIndex, job.Interaction, job.AutoEntry ? job.AutoEntry->SchedProps.CycleStep : 0});
        status = afterRun;
        // The exit code goes through the run control, as a separate path from the returned result;
        // without a queued code the run control is left alone.
        if (control && !codes.isEmpty())
            control->SetExitCode(codes.takeFirst(), 0);
        return answers.isEmpty() ? TBuResult::OK : answers.takeFirst();
    }
    TBuStatus RunStatus() const override { return status; }
    void SetRunStatus(TBuStatus s) override { status = s; }
};

class Schedule : public ::testing::Test
{
protected:
    // The scheduler is built on rc and config, which are declared before it and so already exist.
    // The hooks are set in the body, when the clock and the list of saves have been constructed
    // too.
    Schedule() : scheduler(rc, config)
    {
        rc.SetRunService(&fake);
        fake.control = &rc;
        // The clock is read anew at each call, so a test moves time by assigning to clock between
        // two scheduler calls.
        scheduler.Now = [this] { return clock; };
        // Saves are noted by slot, counted from 0, whereas the run records count entries from 1.
        scheduler.SaveAutoTask = [this](int i) { saved << i; };
        rc.LogonTime = at(15, 8);
    }

    // Puts a fresh entry into slot i, counted from 0, and drops what was there. The returned
    // reference points to the entry itself and stays valid until that slot is filled again.
    TAutoTask &add(int i, TAutoStart kind, const QString &file = QString())
    {
        config.AutoTasks[size_t(i)] = std::make_unique<TAutoTask>(file.isEmpty() ? QStringLiteral("D:\\t%1.buj").arg(i) : file);
        TAutoTask &e = *config.AutoTasks[size_t(i)];
        e.BuProcess = kind;
        // The entry's own interaction. It appears in the records when RunBackups is called with
        // TInteraction::None; another value passed by the caller takes its place.
        e.AutoEnd = TInteraction::Quiet;
        return e;
    }
    // Turns on daily steps without touching the current step, so a test that sets no CycleStep
    // begins at step 1.
    void dailySteps(TAutoTask &e, int num, TSchedMode mode)
    {
        e.SchedProps.StepMode = 1;
        e.SchedProps.CycleLength = num;
        e.SchedProps.SchedMode = mode;
    }

    // The order of these members matters: own supplies the program that rc and config are built
    // on, and the scheduler in turn is built on those two. Destruction runs the other way round.
    orvtest::OwnProgramContext own;
    TRunControl rc{own.program};
    TMainConfig config{own.program};
    FakeRuns fake;
    TAutoScheduler scheduler;
    TDateTime clock = at(15, 9);
    QList<int> saved;
};

TEST(ScheduleDates, WeekdaysAndNextRunTimes)
{
    EXPECT_EQ(IsoWeekday(day(13)), 1);
    EXPECT_EQ(IsoWeekday(day(19)), 7);
    // The result is midnight of the Monday in the same week: Sunday the 19th at 23:00 still
    // belongs to the week of the 13th, and the hour is dropped.
    EXPECT_EQ(StartOfTheWeek(at(19, 23)), day(13));
    // An empty set gives 0, which no weekday uses. Otherwise the lowest bit decides: 0x60 holds
    // Saturday and Sunday, and Saturday is 6.
    EXPECT_EQ(FirstWeekdayInSet(0), 0);
    EXPECT_EQ(FirstWeekdayInSet(0x60), 6);
    EXPECT_EQ(FirstWeekdayInSet(0x7F), 1);
    struct Case
    {
        quint32 days;
        // Tells whether the day of the starting time may itself be the answer. The hour of the
        // starting time is kept in either case.
        bool inclusive;
        TDateTime from, expected;
    } cases[] = {
        {MonToFri, true, at(18, 10), at(20, 10)},  // Saturday -> Monday
        {MonToFri, true, at(15, 10), at(15, 10)},  // Wednesday counts itself
        {MonToFri, false, at(15, 10), at(16, 10)}, // or not
        {0x40, false, at(19, 6), at(26, 6)},       // Sunday only, from Sunday: next week
        {0, true, at(15, 7), at(22, 7)},           // no day: seven days on
    };
    // Times of day are fractions of a day, and 10:00 has no exact binary value, so the comparison
    // allows for rounding.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(NextRunTime(c.days, c.inclusive, c.from), c.expected) << c.days << " " << c.inclusive;
}

// Both starts fall on the same Wednesday, and the entry already ran at 08:00 that day. A logon
// entry runs regardless, and each start moves it one step: 2 runs, then 3, which leaves 4 as the
// next step.
TEST_F(Schedule, LogonEntryWithDailyStepsAdvancesAtEveryStart)
{
    TAutoTask &e = add(0, TAutoStart::Logon);
    dailySteps(e, 5, TSchedMode::Normal);
    e.SchedProps.CycleStep = 2;
    e.SchedProps.LastCycleStep = 1;
    e.LastTime = at(15, 8);
    // An empty task list means the entries of the schedule. The result is OK and not Wait, as a
    // logon entry has no later start to stay for.
    EXPECT_EQ(scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None), TBuResult::OK);
    clock = at(15, 12);
    scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None);
    EXPECT_EQ(fake.runs, (QList<RunRec>{{1, TInteraction::Quiet, 2}, {1, TInteraction::Quiet, 3}}));
    EXPECT_EQ(e.SchedProps.CycleStep, 4);
    EXPECT_EQ(e.SchedProps.LastCycleStep, 3);
    EXPECT_DOUBLE_EQ(e.LastTime, at(15, 12));
    EXPECT_EQ(saved, (QList<int>{0, 0}));
}

TEST_F(Schedule, WeekAlignedCycleStartsOnTheFullBackupDay)
{
    TAutoTask &e = add(0, TAutoStart::Logon);
    dailySteps(e, 7, TSchedMode::Diff); // full backup on Monday (FullBackupDay 0), never run
    clock = at(14, 9);        // Tuesday
    // Tuesday would be the second day of the cycle, but there is no full backup yet to build on,
    // so the entry waits for Monday.
    scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None);
    EXPECT_TRUE(fake.runs.isEmpty());
    clock = at(20, 9); // Monday
    scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None);
    EXPECT_EQ(fake.runs, (QList<RunRec>{{1, TInteraction::Quiet, 1}}));
    // After a run the seven-day cycle keeps the step just run. The five-step cycles in this file
    // store the following step instead.
    EXPECT_EQ(e.SchedProps.CycleStep, 1);
    EXPECT_EQ(e.SchedProps.CycleWeek, 0);
}

// Sunday was weekday 7 of the first week, so Monday opens the second week and its step is 7 + 1 =
// 8. The entry then stores this as weekday 1 in CycleWeek 1, and LastCycleStep keeps the full
// number 8.
TEST_F(Schedule, TwoWeekCycleMovesToTheSecondWeekOnMonday)
{
    TAutoTask &e = add(0, TAutoStart::Daily);
    dailySteps(e, 14, TSchedMode::Incr);
    e.SchedProps.CycleStep = 7; // stored as the weekday of the last step
    e.SchedProps.LastCycleStep = 7;
    e.SchedProps.CycleWeek = 0;
    e.LastTime = at(19, 9); // Sunday
    clock = at(20, 9);      // Monday
    scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None);
    EXPECT_EQ(fake.runs, (QList<RunRec>{{1, TInteraction::Quiet, 8}}));
    EXPECT_EQ(e.SchedProps.CycleWeek, 1);
    EXPECT_EQ(e.SchedProps.CycleStep, 1);
    EXPECT_EQ(e.SchedProps.LastCycleStep, 8);
    // Already run today: an TAutoStart::Daily start does not run again.
    scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None);
    EXPECT_EQ(fake.runs.size(), 1);
}

TEST_F(Schedule, MissedFullBackupIsCaughtUpFirst)
{
    TAutoTask &e = add(0, TAutoStart::Logon);
    dailySteps(e, 5, TSchedMode::Diff);
    e.SchedProps.CycleStep = 3; // first run of an entry in the middle of its cycle
    e.LastTime = at(10, 9);
    scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None);
    EXPECT_EQ(fake.runs, (QList<RunRec>{{1, TInteraction::Quiet, 1}, {1, TInteraction::Quiet, 3}}));
    // The extra full backup does not count as a move through the cycle: step 3 ran last, so 4 is
    // next.
    EXPECT_EQ(e.SchedProps.CycleStep, 4);
    EXPECT_EQ(e.SchedProps.LastCycleStep, 3);

    // Two full backups per cycle: the catch-up takes the full step of the half cycle.
    TAutoTask &f = add(1, TAutoStart::Logon);
    // Half of the eight steps is four, and the catch-up step 3 lies four before the pending step
    // 7.
    dailySteps(f, 8, TSchedMode::Incr2);
    f.SchedProps.CycleStep = 7;
    fake.runs.clear();
    // The number after # counts from 1, so this asks for slot 1 alone and the first entry stays
    // out of the record.
    scheduler.RunBackups(QStringLiteral("#2"), okRequest, TThreadPriority::Normal, TInteraction::None);
    EXPECT_EQ(fake.runs, (QList<RunRec>{{2, TInteraction::Quiet, 3}, {2, TInteraction::Quiet, 7}}));
}

// Saturday is not in the set, so just the missed Friday time can cause the run. The new time skips
// the weekend and keeps 10:00. The result is Wait although that start is two days away.
TEST_F(Schedule, DailyAtMissedOverTheWeekendRunsAtStartAndMovesToMonday)
{
    TAutoTask &e = add(0, TAutoStart::DailyAt);
    e.WeekDay = MonToFri;
    e.RunIfMissed = true;
    e.NextTime = at(17, 10); // last Friday
    clock = at(18, 9);       // Saturday 09:00
    EXPECT_EQ(scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None), TBuResult::Wait);
    EXPECT_EQ(fake.runs, (QList<RunRec>{{1, TInteraction::Quiet, 1}}));
    EXPECT_DOUBLE_EQ(e.NextTime, at(20, 10));

    // Without catch-up only the time moves.
    TAutoTask &g = add(1, TAutoStart::DailyAt);
    g.WeekDay = MonToFri;
    g.RunIfMissed = false;
    g.NextTime = at(17, 10);
    fake.runs.clear();
    // The first entry is still present, but its time now lies on Monday, so an empty record shows
    // that neither entry ran.
    scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None);
    EXPECT_TRUE(fake.runs.isEmpty());
    EXPECT_DOUBLE_EQ(g.NextTime, at(20, 10));
}

TEST_F(Schedule, StartUpResultAsksToStayForLaterStarts)
{
    // Each case puts one entry into slot 0 and checks what a start-up at 09:00 on Wednesday the
    // 15th returns. Wait tells the caller that a later start is still to come.
    struct Case
    {
        TAutoStart kind;
        TDateTime next;
        TBuResult answer;
        TBuResult expected;
    } cases[] = {
        {TAutoStart::DailyAt, at(15, 20), TBuResult::OK, TBuResult::Wait},
        {TAutoStart::Logoff, at(15, 16), TBuResult::OK, TBuResult::Wait},
        {TAutoStart::WeekDay, at(16, 0), TBuResult::OK, TBuResult::Wait},  // due tomorrow
        {TAutoStart::WeekDay, at(18, 0), TBuResult::OK, TBuResult::OK},    // later
        {TAutoStart::Logon, 0, TBuResult::OK, TBuResult::OK},
        {TAutoStart::Logon, 0, TBuResult::Error, TBuResult::Error},
        {TAutoStart::ByRequest, 0, TBuResult::OK, TBuResult::OK},
    };
    for (const Case &c : cases) {
        config.AutoTasks[0] = std::make_unique<TAutoTask>(QString());
        TAutoTask &e = add(0, c.kind);
        e.NextTime = c.next;
        // The list is replaced and not extended, because an entry that is not due leaves its
        // answer unused. Left-over OK answers would otherwise be taken before the Error meant for
        // a later case.
        fake.answers = {c.answer};
        EXPECT_EQ(scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None), c.expected) << int(c.kind);
    }
    // A run that ends with an end action does not wait.
    config.AutoTasks[0] = std::make_unique<TAutoTask>(QString());
    add(0, TAutoStart::Logon);
    // An entry due at 20:00 gives Wait when it stands alone, as in the first case. Here the
    // Shutdown result of the logon run takes precedence over it.
    TAutoTask &later = add(1, TAutoStart::DailyAt);
    later.NextTime = at(15, 20);
    fake.answers = {TBuResult::Shutdown};
    EXPECT_EQ(scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None), TBuResult::Shutdown);
    rc.WaitActive = true;
    scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None);
    EXPECT_TRUE(scheduler.ScheduleEnabled);
}

TEST_F(Schedule, WeeklyEntries)
{
    TAutoTask &w = add(0, TAutoStart::Weekly);
    w.WeekDay = 0x01; // Monday
    // A tenth of a second after midnight: a day has 86400 seconds and times count in days. The
    // scheduler moves the entry to Monday the 20th with the same small offset.
    w.NextTime = day(13) + 0.1 / 86400;
    w.RunIfMissed = false;
    clock = at(15, 9); // Wednesday: missed, not caught up, not its day
    scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None);
    EXPECT_TRUE(fake.runs.isEmpty());
    w.RunIfMissed = true;
    scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None);
    EXPECT_EQ(fake.runs.size(), 1);
    EXPECT_DOUBLE_EQ(w.NextTime, day(20) + 0.1 / 86400);

    TAutoTask &wd = add(1, TAutoStart::WeekDay);
    wd.WeekDay = 0x04; // Wednesday
    wd.NextTime = day(8);
    wd.RunIfMissed = false;
    fake.runs.clear();
    scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None);
    EXPECT_TRUE(fake.runs.isEmpty());
    EXPECT_DOUBLE_EQ(wd.NextTime, day(15) + 0.1 / 86400); // today counts
    // The start before moved the time to today, so it is set back to make the entry missed again.
    wd.NextTime = day(8);
    wd.RunIfMissed = true;
    scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None);
    EXPECT_EQ(fake.runs, (QList<RunRec>{{2, TInteraction::Quiet, 1}}));
    EXPECT_DOUBLE_EQ(wd.NextTime, day(8)); // runs again at the end of the session
}

// The entry is due at 16:00 each day, whatever date NextTime holds. At 15:00 it does not run if
// the session began that morning, but it does if the session began the day before and so passed
// 16:00 then.
TEST_F(Schedule, EndOfSessionEntries)
{
    TAutoTask &e = add(0, TAutoStart::Logoff);
    e.NextTime = at(1, 16);
    struct Case
    {
        TDateTime now;
        TDateTime logon;
        bool runs;
        TDateTime next;
    } cases[] = {
        {at(15, 15), at(15, 8), false, at(1, 16)},
        {at(15, 17), at(15, 8), true, at(16, 16)},
        {at(16, 15), at(15, 8), true, at(16, 16)}, // the session began yesterday
    };
    for (const Case &c : cases) {
        e.NextTime = at(1, 16);
        clock = c.now;
        rc.LogonTime = c.logon;
        fake.runs.clear();
        scheduler.RunBackups({}, okEndSession, TThreadPriority::Normal, TInteraction::None);
        EXPECT_EQ(fake.runs.size(), c.runs ? 1 : 0);
        EXPECT_DOUBLE_EQ(e.NextTime, c.next);
    }

    // A weekday entry due today runs and moves to its next day; a failure is remembered.
    TAutoTask &w = add(3, TAutoStart::WeekDay);
    w.WeekDay = 0x05; // Monday and Wednesday
    w.NextTime = day(15);
    clock = at(15, 18);
    rc.LogonTime = at(15, 8);
    // Puts the first entry at 23:59, after the clock's 18:00, so that the weekday entry runs
    // alone.
    e.NextTime = at(1, 23, 59);
    fake.runs.clear();
    fake.codes = {4};
    scheduler.RunBackups({}, okEndSession, TThreadPriority::Normal, TInteraction::None);
    EXPECT_EQ(fake.runs, (QList<RunRec>{{4, TInteraction::Quiet, 1}}));
    EXPECT_DOUBLE_EQ(w.NextTime, day(20) + 0.1 / 86400);
    // Entry number 4 and exit code 4 are stored together as 4 * 100 + 4 = 404.
    EXPECT_EQ(rc.LastError, 404);
    EXPECT_FALSE(scheduler.ScheduleEnabled);
}

// A number picks one entry, even one of kind None (#4). A bare # or an unreadable number takes
// those that have a start kind, and #0 narrows this to the request entry set for today's weekday.
// Numbers without an entry run nothing.
TEST_F(Schedule, RequestsByEntryNumber)
{
    add(0, TAutoStart::ByRequest).WeekDay = 0x04;   // Wednesday: today
    add(1, TAutoStart::ByRequest).WeekDay = 0x01;   // Monday
    add(2, TAutoStart::Logon);
    add(3, TAutoStart::None);
    struct Case
    {
        const char *tasks;
        QList<int> indexes;
    } cases[] = {
        {"#0", {1}}, {"#", {1, 2, 3}}, {"#x", {1, 2, 3}}, {"#3", {3}}, {"#17", {}}, {"#4", {4}}, {"#16", {}},
    };
    for (const Case &c : cases) {
        fake.runs.clear();
        // The clock stays the same for all cases, so this also shows that a request runs an entry
        // again on the same day.
        scheduler.RunBackups(QString::fromLatin1(c.tasks), okRequest, TThreadPriority::Normal, TInteraction::Prompt);
        QList<int> got;
        for (const RunRec &r : fake.runs) {
            got << r.index;
            EXPECT_EQ(r.interaction, TInteraction::Prompt);
        }
        EXPECT_EQ(got, c.indexes) << c.tasks;
    }
    // TInteraction::None takes each entry's own interaction.
    fake.runs.clear();
    scheduler.RunBackups(QStringLiteral("#1"), okRequest, TThreadPriority::Normal, TInteraction::None);
    EXPECT_EQ(fake.runs, (QList<RunRec>{{1, TInteraction::Quiet, 1}}));
}

TEST_F(Schedule, RepeatErrorAndCancelAll)
{
    TAutoTask &a = add(0, TAutoStart::Logon);
    dailySteps(a, 3, TSchedMode::Normal);
    TAutoTask &b = add(1, TAutoStart::Logon);
    dailySteps(b, 3, TSchedMode::Normal);
    // Each entry is run three times before it gets OK, which makes six jobs. The cycle moves when
    // the entry is done, not once per job.
    fake.answers = {TBuResult::Repeat, TBuResult::Repeat, TBuResult::OK, TBuResult::Repeat, TBuResult::Repeat, TBuResult::OK};
    scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None);
    EXPECT_EQ(fake.runs.size(), 6);
    EXPECT_EQ(a.SchedProps.CycleStep, 2); // advanced once
    EXPECT_EQ(b.SchedProps.CycleStep, 2);

    // TBuResult::Error: cycle and time stay, the state is saved, the result is TBuResult::Error.
    fake.runs.clear();
    saved.clear();
    fake.answers = {TBuResult::Error, TBuResult::OK};
    // Zero marks the time as untouched, so the check below can tell that the failed run did not
    // set it.
    a.LastTime = b.LastTime = 0;
    // The second entry still runs and succeeds, yet the error of the first one decides the result.
    EXPECT_EQ(scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None), TBuResult::Error);
    EXPECT_EQ(a.SchedProps.CycleStep, 2);
    EXPECT_DOUBLE_EQ(a.LastTime, 0);
    EXPECT_EQ(b.SchedProps.CycleStep, 3);
    EXPECT_EQ(saved, (QList<int>{0, 1}));

    // Cancel all: no further entry.
    fake.runs.clear();
    // Both answers are OK by now, so it is the status left after the first job that stops the
    // second entry.
    fake.afterRun = TBuStatus::CancelAll;
    scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None);
    EXPECT_EQ(fake.runs.size(), 1);
}

TEST_F(Schedule, TimerStartsDailyEntries)
{
    TAutoTask &e = add(0, TAutoStart::DailyAt);
    e.WeekDay = MonToFri;
    e.NextTime = at(15, 10);
    clock = at(15, 10, 1);
    scheduler.ScheduleTimerTick(); // not waiting in the background: nothing
    EXPECT_TRUE(fake.runs.isEmpty());

    rc.WaitActive = true;
    // The run itself is Quiet. The checks below expect this mode to be back afterwards and
    // TaskActive to be cleared, so that the control is ready for the next tick.
    rc.InterActiveMode = TInteraction::None;
    scheduler.ScheduleTimerTick();
    EXPECT_EQ(fake.runs, (QList<RunRec>{{1, TInteraction::Quiet, 1}}));
    EXPECT_DOUBLE_EQ(e.NextTime, at(16, 10));
    EXPECT_TRUE(scheduler.ScheduleEnabled);
    EXPECT_FALSE(rc.TaskActive);
    EXPECT_EQ(rc.InterActiveMode, TInteraction::None);

    // Friday's run moves to Monday.
    e.NextTime = at(17, 10);
    clock = at(17, 10, 5);
    scheduler.ScheduleTimerTick();
    EXPECT_DOUBLE_EQ(e.NextTime, at(20, 10));

    // A time from an earlier day whose hour has not come yet today moves to today.
    e.NextTime = at(14, 18);
    clock = at(15, 9);
    fake.runs.clear();
    scheduler.ScheduleTimerTick();
    EXPECT_TRUE(fake.runs.isEmpty());
    EXPECT_DOUBLE_EQ(e.NextTime, at(15, 18));
}

TEST_F(Schedule, TaskListsAndTheScheduleCheck)
{
    own.program.TaskFolder = QStringLiteral("D:\\Tasks\\");
    fake.answers = {TBuResult::OK, TBuResult::OK};
    EXPECT_EQ(scheduler.RunBackups(QStringLiteral("a,b"), okRequest, TThreadPriority::Higher, TInteraction::None), TBuResult::OK);
    // Named tasks have no schedule entry behind them, hence -1 and step 0. With no interaction
    // asked for they run with Delay, while schedule entries use their own.
    EXPECT_EQ(fake.runs, (QList<RunRec>{{-1, TInteraction::Delay, 0}, {-1, TInteraction::Delay, 0}}));
    TAutoTask &e = add(5, TAutoStart::Weekly, QStringLiteral("D:\\Tasks\\x.buj"));
    EXPECT_FALSE(scheduler.CheckSchedule(QStringLiteral("d:\\tasks\\X.BUJ")));
    // The same spelling was refused two lines earlier, so the step mode makes the difference. The
    // changed upper and lower case shows that file names are compared without regard to it.
    e.SchedProps.StepMode = 2;
    EXPECT_TRUE(scheduler.CheckSchedule(QStringLiteral("d:\\tasks\\X.BUJ")));
    e.BuProcess = TAutoStart::None;
    EXPECT_FALSE(scheduler.CheckSchedule(QStringLiteral("D:\\Tasks\\x.buj")));
    QStringList edited;
    scheduler.EditBackupTask = [&](const QString &f) { edited << f; };
    // Editing goes through the hook, with the bare name completed by the task folder and the .buj
    // extension.
    scheduler.RunBackups(QStringLiteral("y"), okEdit, TThreadPriority::Normal, TInteraction::None);
    EXPECT_EQ(edited, (QStringList{QStringLiteral("D:\\Tasks\\y.buj")}));
}

TEST_F(Schedule, WeeklyStepsAndOnePerWeek)
{
    TAutoTask &e = add(0, TAutoStart::Logon);
    e.SchedProps.StepMode = 2;
    e.SchedProps.CycleLength = 4;
    e.SchedProps.CycleStep = 2;
    e.SchedProps.LastCycleStep = 2;
    e.LastTime = at(14, 9); // this week: the same step again
    // The result is 4096 plus the step to run, or -1 when nothing is to run. Asking does not move
    // the entry: the next line still counts from step 2 and gets 4096 + 3.
    EXPECT_EQ(scheduler.GetCycleMode(0, TAutoStart::Logon, day(16)), 4096 + 2);
    EXPECT_EQ(scheduler.GetCycleMode(0, TAutoStart::Logon, day(20)), 4097 + 2); // next week
    e.SchedProps.CycleStep = 4;
    EXPECT_EQ(scheduler.GetCycleMode(0, TAutoStart::Logon, day(20)), 4097); // wraps to step 1

    // With one run per week the 14th has used up the week of the 13th for a logon entry. From the
    // 20th the next step is due: 1 + 1 = 2, so 4098.
    e.SchedProps.StepMode = 3;
    e.BuProcess = TAutoStart::ByRequest;
    e.WeekDay = 0x02; // Tuesday
    e.SchedProps.CycleStep = 1;
    EXPECT_EQ(scheduler.GetCycleMode(0, TAutoStart::ByRequest, day(14)), 4098); // Tuesday
    EXPECT_EQ(scheduler.GetCycleMode(0, TAutoStart::ByRequest, day(15)), -1);   // later than Tuesday
    e.BuProcess = TAutoStart::Logon;
    EXPECT_EQ(scheduler.GetCycleMode(0, TAutoStart::Logon, day(15)), -1); // ran this week
    EXPECT_EQ(scheduler.GetCycleMode(0, TAutoStart::Logon, day(20)), 4098);

    // Weekly steps keep the step that was run.
    EXPECT_EQ(scheduler.GetCycleStep(0, 4098), 4098);
    EXPECT_EQ(e.SchedProps.CycleStep, 2);
    scheduler.AdvanceCycle(0, 4098);
    EXPECT_EQ(e.SchedProps.CycleStep, 2);
}

} // namespace
