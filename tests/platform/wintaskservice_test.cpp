// The task service's next run times: the kinds of calendar triggers with their intervals,
// boundaries and repetition; and what the XML reader refuses.
#include "platform/WinTaskService.h"

#include <QDate>
#include <QTime>

#include <gtest/gtest.h>

namespace {

// Builds triggers, asks for their next run after a given moment and compares the result with a
// date worked out by hand. Times are days since 30 December 1899 with the time of day as a
// fraction, so At(2024, 3, 5, 6) is 45356.25. A result of 0 means that no run is to come.
// Comparisons of run times allow 1e-6 of a day, under a tenth of a second, for rounding. The last
// test checks that refused XML leaves the caller's definition untouched, and how durations become
// seconds.
double At(int y, int mo, int d, int h = 0, int mi = 0)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(y, mo, d))) + (h * 60 + mi) / 1440.0;
}

// Other fields keep their defaults; the tests count on a new trigger being enabled and on a daily
// one running every day.
win::TaskTrigger Trigger(int type, const char *start)
{
    win::TaskTrigger t;
    t.Type = type;
    t.StartBoundary = QString::fromLatin1(start);
    return t;
}

} // namespace

TEST(TaskServiceNextRun, CalendarTriggers)
{
    using namespace win;
    TaskTrigger daily = Trigger(TaskTriggerDaily, "2024-03-05T06:00:00");
    TaskTrigger every3 = daily;
    every3.DaysInterval = 3;
    // Monday and Friday of every second week, counted from the week of the start (a Tuesday).
    TaskTrigger weekly = Trigger(TaskTriggerWeekly, "2024-03-05T06:00:00");
    // One bit per day from Sunday = 1, so Monday is 2 and Friday 32.
    weekly.DaysOfWeek = 2 | 32;
    weekly.WeeksInterval = 2;
    TaskTrigger day31 = Trigger(TaskTriggerMonthly, "2024-01-01T12:00:00");
    // Bit 0 is the 1st, so bit 30 is the 31st; months without that day have no run.
    day31.DaysOfMonth = 1u << 30;
    day31.MonthsOfYear = 0xFFF;
    TaskTrigger lastDay = Trigger(TaskTriggerMonthly, "2024-01-01T12:00:00");
    // The top bit stands for the last day of the month, whatever its number.
    lastDay.DaysOfMonth = 0x80000000u;
    lastDay.MonthsOfYear = 2; // February
    TaskTrigger lastFriday = Trigger(TaskTriggerMonthlyDow, "2024-01-01T18:00:00");
    lastFriday.RunOnLastWeekOfMonth = true;
    lastFriday.DaysOfWeek = 32;
    lastFriday.MonthsOfYear = 0xFFF;
    TaskTrigger secondSunday = lastFriday;
    // The copy still has the last-week flag, which must go before a numbered week is chosen.
    secondSunday.RunOnLastWeekOfMonth = false;
    secondSunday.WeeksOfMonth = 2;
    secondSunday.DaysOfWeek = 1;
    TaskTrigger ended = daily;
    ended.EndBoundary = QStringLiteral("2024-03-07T00:00:00");
    TaskTrigger off = daily;
    off.Enabled = false;
    TaskTrigger once = Trigger(TaskTriggerTime, "2024-03-05T06:00:00");

    // For the weekly rows, Monday 4 March lies before the start, so Friday 8 March is the first
    // run. The week of 11 March is left out, and Monday 18 March follows.
    const struct {
        const char *name;
        TaskTrigger t;
        double now;
        double next;
    } cases[] = {
        {"daily, today's run passed", daily, At(2024, 3, 10, 7), At(2024, 3, 11, 6)},
        {"daily, before the start", daily, At(2024, 1, 1), At(2024, 3, 5, 6)},
        {"every third day", every3, At(2024, 3, 6), At(2024, 3, 8, 6)},
        {"weekly, first week", weekly, At(2024, 3, 5, 7), At(2024, 3, 8, 6)},
        {"weekly, skipped week", weekly, At(2024, 3, 9), At(2024, 3, 18, 6)},
        {"monthly 31st skips April", day31, At(2024, 4, 1), At(2024, 5, 31, 12)},
        {"last day of February in a leap year", lastDay, At(2024, 2, 10), At(2024, 2, 29, 12)},
        {"last day of February next year", lastDay, At(2024, 3, 1), At(2025, 2, 28, 12)},
        {"last Friday", lastFriday, At(2024, 3, 1), At(2024, 3, 29, 18)},
        {"second Sunday", secondSunday, At(2024, 3, 1), At(2024, 3, 10, 18)},
        {"after the end boundary", ended, At(2024, 3, 8), 0},
        {"disabled", off, At(2024, 3, 1), 0},
        {"one time, to come", once, At(2024, 3, 1), At(2024, 3, 5, 6)},
        {"one time, passed", once, At(2024, 3, 6), 0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(nextTriggerTime(c.t, c.now), c.next, 1e-6) << c.name;
}

TEST(TaskServiceNextRun, Repetition)
{
    using namespace win;
    TaskTrigger daily = Trigger(TaskTriggerDaily, "2024-03-05T06:00:00");
    daily.RepetitionInterval = QStringLiteral("PT1H");
    // Runs fall at 06:00, 07:00 and 08:00; the end of the three hours is no longer part of the
    // pattern.
    daily.RepetitionDuration = QStringLiteral("PT3H");
    EXPECT_NEAR(nextTriggerTime(daily, At(2024, 3, 6, 7, 30)), At(2024, 3, 6, 8), 1e-6);
    EXPECT_NEAR(nextTriggerTime(daily, At(2024, 3, 6, 8, 30)), At(2024, 3, 7, 6), 1e-6); // 09:00 lies outside
    // Without a duration the pattern never ends.
    TaskTrigger once = Trigger(TaskTriggerTime, "2024-03-05T06:00:00");
    once.RepetitionInterval = QStringLiteral("PT15M");
    // The quarters count on from 06:00 on 5 March, two days earlier.
    EXPECT_NEAR(nextTriggerTime(once, At(2024, 3, 7, 10, 7)), At(2024, 3, 7, 10, 15), 1e-6);
    // Repetition spanning midnight of a weekly trigger.
    TaskTrigger late = Trigger(TaskTriggerWeekly, "2024-03-04T23:00:00");
    late.DaysOfWeek = 2; // Monday
    late.RepetitionInterval = QStringLiteral("PT2H");
    // Monday's start gives runs at 23:00, 01:00 and 03:00. At 00:30 on Tuesday the search must
    // therefore look back to the day before; at 04:00 the pattern is over and next Monday is due.
    late.RepetitionDuration = QStringLiteral("PT6H");
    EXPECT_NEAR(nextTriggerTime(late, At(2024, 3, 5, 0, 30)), At(2024, 3, 5, 1), 1e-6);
    EXPECT_NEAR(nextTriggerTime(late, At(2024, 3, 5, 4)), At(2024, 3, 11, 23), 1e-6);

    // Log-on, boot and event triggers have no run time; the task takes its earliest trigger.
    TaskDefinition def;
    def.Triggers << Trigger(TaskTriggerLogon, "2024-03-05T06:00:00") << Trigger(TaskTriggerBoot, "")
                 << daily << once;
    // The daily trigger would run on 8 March at 06:00, so the 10:15 repetition wins. The two
    // triggers without a time must not pull the result down to 0.
    EXPECT_NEAR(nextRunTime(def, At(2024, 3, 7, 10, 7)), At(2024, 3, 7, 10, 15), 1e-6);
    // The task's own switch overrules its triggers, which are all still enabled.
    def.Settings.Enabled = false;
    EXPECT_EQ(nextRunTime(def, At(2024, 3, 7, 10, 7)), 0.0);
}

TEST(TaskServiceXml, ReaderRefusesWhatIsNoTask)
{
    win::TaskDefinition def;
    def.Description = QStringLiteral("kept");
    // Covers empty and plain text, an unclosed element, well-formed XML with the wrong root and a
    // mismatched end tag.
    for (const char *xml : {"", "not xml", "<Task><Actions>", "<Other/>", "<Task></Other>"}) {
        EXPECT_EQ(win::taskDefinitionFromXml(QString::fromLatin1(xml), def), win::SchedEMalformedXml) << xml;
        EXPECT_EQ(def.Description, QStringLiteral("kept"));
    }
    // The text is already decoded, so the declared encoding must not matter; a task without any
    // content is accepted.
    EXPECT_EQ(win::taskDefinitionFromXml(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Task/>"), def), 0u);
    // -1 keeps an absent duration apart from one of zero seconds.
    EXPECT_EQ(win::isoDurationSeconds(QString()), -1);
    // 86400 + 7200 + 1800 seconds.
    EXPECT_EQ(win::isoDurationSeconds(QStringLiteral("P1DT2H30M")), 95400);
}
