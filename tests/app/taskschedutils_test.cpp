// The rules of the scheduled-task wizard and its dialogs: numbers in units, delays, the
// error-action mask, task names, weekday orders and the trigger values written and read back.
#include "app/TaskSchedUtils.h"

#include "foundation/WinTask.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// One row of a unit table: the amount put in, then the unit index and the number expected for it.
// The index counts the units of the list named above each loop, so 0 means days for a limit but
// hours for an interval or a delay.
struct UnitCase
{
    int minutes;
    int unit;
    int number;
};

} // namespace

// The shown number is a whole number of its unit, so a remainder can be lost: 1530 minutes are
// 25.5 hours and show as 25 hours. Small amounts keep the finer unit instead, as 90 minutes do.
TEST(TaskSchedUnits, LimitIntervalAndDelayShowInTheirUnits)
{
    // limit: 0 day(s), 1 hour(s), 2 minute(s)
    for (const UnitCase &c : {UnitCase{1440, 0, 1}, UnitCase{90, 2, 90}, UnitCase{120, 1, 2}, UnitCase{10080, 0, 7},
                              UnitCase{1500, 1, 25}, UnitCase{1530, 1, 25}, UnitCase{4320, 0, 3}}) {
        SCOPED_TRACE(c.minutes);
        const TUnitNumber n = LimitMinutesShown(c.minutes);
        EXPECT_EQ(n.Unit, c.unit);
        EXPECT_EQ(n.Number, c.number);
    }
    // interval and duration: 0 hour(s), 1 minute(s)
    for (const UnitCase &c : {UnitCase{90, 1, 90}, UnitCase{120, 0, 2}, UnitCase{480, 0, 8}}) {
        SCOPED_TRACE(c.minutes);
        const TUnitNumber n = RepeatMinutesShown(c.minutes);
        EXPECT_EQ(n.Unit, c.unit);
        EXPECT_EQ(n.Number, c.number);
        // These rows survive the way back, for example 2 hours give 120 again. The limit row of
        // 1530 could not, because 25 hours are only 1500 minutes.
        EXPECT_EQ(RepeatMinutesRead(n.Unit, n.Number), c.minutes);
    }
    // The unit index picks the factor: 3 days times 1440 are 4320 minutes, and 6 hours times 60
    // below are 360.
    EXPECT_EQ(LimitMinutesRead(0, 3), 4320);
    EXPECT_EQ(LimitMinutesRead(1, 6), 360);
    EXPECT_EQ(LimitUnitReset(0).Number, 3);
    EXPECT_EQ(LimitUnitReset(0).Maximum, 3650);
    EXPECT_EQ(RepeatUnitReset(1).Number, 30);
    // delays in seconds: 0 hour(s), 1 minute(s), 2 seconds(s)
    for (const UnitCase &c : {UnitCase{30, 2, 30}, UnitCase{3600, 0, 1}, UnitCase{120, 1, 2}, UnitCase{1850, 1, 30},
                              UnitCase{12 * 3600 + 60, 0, 12}}) {
        // The field holds seconds in this loop. 1850 seconds are 30 minutes and 50 seconds and
        // show as 30 minutes; 43260 seconds show as 12 hours without the odd minute.
        SCOPED_TRACE(c.minutes);
        const TUnitNumber n = DelaySecondsShown(c.minutes);
        EXPECT_EQ(n.Unit, c.unit);
        EXPECT_EQ(n.Number, c.number);
    }
    EXPECT_EQ(DelaySecondsRead(0, 2), 7200);
}

TEST(TaskSchedRules, MaskNamesAndWeekdayOrder)
{
    // The input is 49 and the result 17, so bits 16 and 1 pass and bit 32 is dropped.
    EXPECT_EQ(ErrorActionMask(32 | 16 | 1), 17);
    EXPECT_TRUE(ValidScheduledTaskName(QStringLiteral("Backup-Daily Backup")));
    for (const char *bad : {"a:b", "a/b", "a\\b", "a*", "a?", "a<", "a>", "a|", "a\"b", "a\tb"})
        EXPECT_FALSE(ValidScheduledTaskName(QString::fromLatin1(bad))) << bad;
    // Monday-first list: Monday bit 0 .. Sunday bit 6; service: Sunday bit 0
    EXPECT_EQ(MondayFirstToService(1), 2);        // Monday
    // Sunday wraps from bit 6 to bit 0 and Monday moves up from bit 0 to bit 1, which gives 1 + 2
    // = 3.
    EXPECT_EQ(MondayFirstToService(64 | 1), 3);   // Sunday and Monday
    // All 128 masks of seven days come back unchanged, the empty one included, so the two
    // conversions must stay exact inverses.
    for (int m = 0; m < 128; ++m)
        EXPECT_EQ(ServiceToMondayFirst(MondayFirstToService(m)), m);
}

TEST(TaskSchedRules, TriggerValuesAreWrittenAndReadBack)
{
    orvtest::TempDir dir;
    win::setTaskStoreFolder(dir.file(QStringLiteral("tasks")));
    std::unique_ptr<TWinTaskScheduler> scheduler;
    ASSERT_EQ(OpenTaskScheduler(scheduler), 0u);
    auto task = scheduler->NewTask();
    const TDateTime start = EncodeDateTime(2027, 3, 1, 22, 15, 40);

    TSchedTriggerValues v;
    v.Start = start;
    TAdvancedSettings adv;
    adv.RepeatTask = true;
    adv.MinutesInterval = 90;
    adv.MinutesDuration = 600;
    adv.UseLimit = true;
    adv.MinutesLimit = 120;

    // monthly by weekday with Sunday and Tuesday, no week chosen (first week)
    v.Cycle = TSchedCycle::Monthly;
    v.MonthByDays = false;
    v.MonthWeeks = 0;
    v.MonthWeekDays = 64 | 2;
    v.Months = 0;
    // The monthly cycle has two trigger types; with MonthByDays false it becomes the weekday one.
    TWinTaskTrigger *t = task->NewTrigger(TriggerTypeOfCycle(v));
    ASSERT_EQ(t->TriggerType(), TWinTaskTriggerType::MonthlyDow);
    ApplyTriggerValues(*t, v, adv, 0, 0);
    // Sunday goes from 64 to 1 and Tuesday from 2 to 4, in the service's order.
    EXPECT_EQ(t->DaysOfWeek(), 1 | 4);
    // An empty week choice becomes bit 0, the first week, while an empty month choice below
    // becomes all twelve bits.
    EXPECT_EQ(t->WeeksOfMonth(), 1);
    EXPECT_EQ(t->MonthsOfYear(), 0xFFF);
    // The settings hold minutes and the trigger holds seconds, so 90 becomes 5400.
    EXPECT_EQ(t->Interval(), 90 * 60);
    EXPECT_EQ(t->Duration(), 600 * 60);
    EXPECT_EQ(t->ExecutionTimeLimit(), 120 * 60);
    // The start of 22:15:40 is written as a full minute, here 22:16:00.
    EXPECT_DOUBLE_EQ(t->StartTime(), EncodeDateTime(2027, 3, 1, 22, 16, 0));
    EXPECT_EQ(t->EndTime(), 0);

    TSchedTriggerValues back;
    TAdvancedSettings backAdv;
    ASSERT_TRUE(ReadTriggerValues(*t, start, start, back, backAdv));
    EXPECT_EQ(back.Cycle, TSchedCycle::Monthly);
    EXPECT_FALSE(back.MonthByDays);
    // Reading turns the service's 1 | 4 back into the Monday-first mask.
    EXPECT_EQ(back.MonthWeekDays, 64 | 2);
    EXPECT_TRUE(backAdv.RepeatTask);
    EXPECT_EQ(backAdv.MinutesInterval, 90);
    EXPECT_EQ(backAdv.MinutesLimit, 120);

    // weekly without a day runs on Monday; monthly without a day on day 1
    TSchedTriggerValues w;
    w.Cycle = TSchedCycle::Weekly;
    w.WeekDays = 0;
    w.Start = start;
    TWinTaskTrigger *wt = task->NewTrigger(TWinTaskTriggerType::Weekly);
    ApplyTriggerValues(*wt, w, TAdvancedSettings(), 0, 0);
    // 2 is Monday in the service's order; in the Monday-first order of WeekDays it would be
    // Tuesday.
    EXPECT_EQ(wt->DaysOfWeek(), 2);
    EXPECT_EQ(wt->Interval(), 0);
    TSchedTriggerValues m;
    m.Cycle = TSchedCycle::Monthly;
    m.MonthDays = 0;
    m.Start = start;
    TWinTaskTrigger *mt = task->NewTrigger(TWinTaskTriggerType::Monthly);
    ApplyTriggerValues(*mt, m, TAdvancedSettings(), 0, 0);
    // Day 1 is bit 0 of the month mask.
    EXPECT_EQ(mt->DaysOfMonth(), 1u);

    // wake-up: the default query, no start unless activated
    TSchedTriggerValues e;
    e.Cycle = TSchedCycle::WakeUp;
    e.Activate = false;
    e.UseDelay = true;
    e.Delay = 120;
    TWinTaskTrigger *et = task->NewTrigger(TWinTaskTriggerType::Event);
    ApplyTriggerValues(*et, e, TAdvancedSettings(), 0, 0);
    EXPECT_EQ(et->Subscription(), DefaultWakeUpQuery());
    // Unlike the repeat and limit values, the delay is in seconds on both sides and is not
    // multiplied.
    EXPECT_EQ(et->Delay(), 120);
    EXPECT_LE(et->StartTime(), 1.0);

    // a boot trigger cannot be edited
    TWinTaskTrigger *bt = task->NewTrigger(TWinTaskTriggerType::Boot);
    TSchedTriggerValues dummy;
    TAdvancedSettings dummyAdv;
    EXPECT_FALSE(ReadTriggerValues(*bt, start, start, dummy, dummyAdv));
    scheduler.reset();
    win::setTaskStoreFolder(QString());
}

// The low 16 bits of these codes are the Win32 error: 0x052E is 1326. Account and parameter errors
// give 4, while the full disk and the denied access (5) give 2.
TEST(TaskSchedRules, FailedRegistrationsAreClassified)
{
    EXPECT_EQ(RegisterFailureResult(0x8007052Eu), 4); // logon failure 1326
    EXPECT_EQ(RegisterFailureResult(0x80070534u), 4); // 1332
    EXPECT_EQ(RegisterFailureResult(0x80070057u), 4); // invalid parameter
    EXPECT_EQ(RegisterFailureResult(0x80070070u), 2); // full disk
    EXPECT_EQ(RegisterFailureResult(0x80070005u), 2);
}
