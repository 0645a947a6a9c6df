// The age selection of restore, verify and clean-up: the limit each stored mode gives on a fixed
// clock, and the window's age group showing every mode as the mode it stores again.
#include "tasks/ToolAges.h"

#include "foundation/DateTimeUtils.h"

#include <gtest/gtest.h>

namespace {

qint64 unixOf(TDateTime t)
{
    return DateTimeToUnixTime(t);
}

TEST(ToolAges, LimitsOfEveryModeOnAFixedClock)
{
    const TDateTime now = EncodeDateTime(2024, 3, 31, 15, 0, 0);
    const TDateTime date = EncodeDate(2024, 1, 2) + 0.75;
    const struct
    {
        bool cleanup;
        int mode;
        int cmp;
        TDateTime limit;
    } cases[] = {
        // restore and verify
        {false, 0, 0, now + 1},
        {false, 1, 1, date},
        {false, 2, 2, date},
        {false, 3, 1, EncodeDate(2024, 3, 29)},  // older than 2 days
        {false, 4, 2, EncodeDate(2024, 3, 29)},  // not older than 2 days
        {false, 5, 1, EncodeDate(2024, 3, 17)},  // 2 weeks
        {false, 7, 1, EncodeDate(2024, 1, 31)},  // 2 months
        {false, 8, 2, EncodeDate(2024, 1, 31)},
        {false, 9, 1, EncodeDate(2022, 3, 31)},  // 2 years
        {false, 11, 3, date},
        // clean-up (the date counts from its day)
        {true, 0, 0, now + 1},
        {true, 1, 1, EncodeDate(2024, 3, 29)},
        {true, 2, 1, EncodeDate(2024, 3, 17)},
        {true, 3, 1, EncodeDate(2024, 1, 31)},
        {true, 4, 1, EncodeDate(2022, 3, 31)},
        {true, 5, 1, EncodeDate(2024, 1, 2)},
        {true, 6, 2, EncodeDate(2024, 1, 2)},
    };
    for (const auto &c : cases) {
        const TAgeLimit a = c.cleanup ? CleanupAgeLimit(c.mode, 2, date, now, false) : ToolAgeLimit(c.mode, 2, date, now);
        EXPECT_EQ(a.Mode, c.cmp) << c.cleanup << ' ' << c.mode;
        EXPECT_EQ(a.Limit, unixOf(c.limit)) << c.cleanup << ' ' << c.mode;
        EXPECT_FALSE(a.Text.isEmpty());
    }
    EXPECT_EQ(ToolAgeLimit(0, 1, 0, now).Text, QStringLiteral("All files"));
    EXPECT_EQ(ToolAgeLimit(5, 1, 0, now).Text, QStringLiteral("Only files older than 1 week"));
    EXPECT_EQ(ToolAgeLimit(10, 3, 0, now).Text, QStringLiteral("Only files not older than 3 years"));
    EXPECT_EQ(CleanupAgeLimit(3, 1, 0, now, true).Text, QStringLiteral("Only root directories older than 1 month"));
    // a month back from the 31st lands on the last day of a shorter month
    EXPECT_EQ(MonthsBack(EncodeDate(2024, 3, 31), 1), EncodeDate(2024, 2, 29));
}

TEST(ToolAges, FileTimesAgainstEachComparison)
{
    const qint64 limit = 1700000000;
    const struct
    {
        int cmp;
        qint64 time;
        bool passes;
    } cases[] = {{0, 0, true},           {1, limit - 1, true},  {1, limit, false},
                 {2, limit, true},       {2, limit - 1, false}, {3, limit + 86399, true},
                 {3, limit + 86400, false}, {3, limit - 1, false}, {4, limit, false}};
    for (const auto &c : cases)
        EXPECT_EQ(FileAgeMatches(c.cmp, c.time, limit), c.passes) << c.cmp << ' ' << c.time;
}

TEST(ToolAges, TheAgeGroupShowsEveryStoredModeAsItself)
{
    for (const bool cleanup : {false, true}) {
        const int last = cleanup ? 6 : 11;
        for (int mode = 0; mode <= last; ++mode) {
            const TAgeShown shown = AgeShownOf(cleanup, mode);
            EXPECT_EQ(AgeModeOf(cleanup, shown.Choice, shown.Unit), mode) << cleanup << ' ' << mode;
            const TAgeLimit a = cleanup ? CleanupAgeLimit(mode, 1, 45000, 45500, false) : ToolAgeLimit(mode, 1, 45000, 45500);
            // a mode the group shows by a date is one whose limit the task's date sets
            const bool byDate = shown.Choice == TAgeChoice::Before || shown.Choice == TAgeChoice::Since
                || shown.Choice == TAgeChoice::OnDate;
            EXPECT_EQ(byDate, cleanup ? CleanupAgeModeUsesDate(mode) : AgeModeUsesDate(mode)) << cleanup << ' ' << mode;
            EXPECT_EQ(a.Mode == 0, shown.Choice == TAgeChoice::All) << cleanup << ' ' << mode;
        }
        // a mode out of the range shows "All"
        EXPECT_EQ(AgeShownOf(cleanup, 99).Choice, TAgeChoice::All);
    }
    // clean-up's group has no "newer than" and no single date
    EXPECT_EQ(AgeModeOf(true, TAgeChoice::Newer, 1), 0);
    EXPECT_EQ(AgeModeOf(true, TAgeChoice::OnDate, 0), 0);
}

} // namespace
