/*
 * Turns the numbered age choices of the tools and of the cleanup into a time limit with a
 * descriptive text, and tests file times against it. The two limit functions return a comparison
 * mode and a limit in Unix time, both meant for FileAgeMatches. Tools and cleanup number their
 * choices differently, so a number is valid only with the functions, or the Cleanup flag, of its
 * own numbering. AgeShownOf and AgeModeOf translate between such a number and a choice with a
 * unit, and must change together with the limit functions.
 */
#include "tasks/ToolAges.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"
#include "foundation/StringUtils.h"

#include <QDate>

#include <cmath>

// Unit indexes the arrays unchecked and must be 0 to 3. The arrays hold the untranslated words;
// gtx is applied on each call.
QString AgeUnitText(int Unit, int Count)
{
    static const char *const singular[] = {"day", "week", "month", "year"};
    static const char *const plural[] = {"days", "weeks", "months", "years"};
    return CountWithNoun(gtx(singular[Unit]), gtx(plural[Unit]), Count, true);
}

namespace {

// The limit Count units (0 days .. 3 years) before the day Today.
TDateTime periodBack(TDateTime Today, int Unit, int Count)
{
    // Days and weeks are fixed lengths, months and years follow the calendar. Any unit other than
    // 0, 1 or 2 counts as years.
    switch (Unit) {
    case 0: return Today - Count;
    case 1: return Today - 7.0 * Count;
    case 2: return MonthsBack(Today, Count);
    default: return MonthsBack(Today, 12 * Count);
    }
}

} // namespace

// The time of day is dropped, and a day the target month lacks becomes its last day: 31 March less
// one month gives 28 or 29 February.
TDateTime MonthsBack(TDateTime Today, int Months)
{
    int y, m, d, h, n, s, z;
    DecodeDateTime(Today, y, m, d, h, n, s, z);
    const QDate q = QDate(y, m, d).addMonths(-Months);
    return EncodeDate(q.year(), q.month(), q.day());
}

TAgeLimit ToolAgeLimit(int AgeMode, int Count, TDateTime Date, TDateTime Now)
{
    TAgeLimit a;
    // Periods count from midnight, so on the 10th "older than 1 day" means before the 9th at 0:00,
    // whatever the hour of the run.
    const TDateTime today = std::trunc(Now);
    const QString prefix = gtx("Only files ");
    // Remains in force only for "All files", where FileAgeMatches ignores the limit.
    TDateTime limit = Now + 1;
    switch (AgeMode) {
    case 1:
        a.Mode = 1;
        limit = Date;
        a.Text = prefix + SafeFormat(gtx("older than %s"), DateToStr(Date));
        break;
    case 2:
        a.Mode = 2;
        limit = Date;
        a.Text = prefix + SafeFormat(gtx("since %s"), DateToStr(Date));
        break;
    case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: {
        // The numbers 3 to 10 are pairs, one pair per unit, odd for older and even for not older:
        // 7 gives unit (7 - 3) / 2 = 2, months, older; 8 gives months, not older.
        const int unit = (AgeMode - 3) / 2;
        a.Mode = AgeMode % 2 == 1 ? 1 : 2;
        limit = periodBack(today, unit, Count);
        a.Text = prefix
            + SafeFormat(a.Mode == 1 ? gtx("older than %s") : gtx("not older than %s"), AgeUnitText(unit, Count));
        break;
    }
    case 11:
        a.Mode = 3;
        limit = Date;
        a.Text = prefix + SafeFormat(gtx("only this date %s"), DateToStr(Date));
        break;
    default:
        a.Mode = 0;
        a.Text = gtx("All files");
        break;
    }
    a.Limit = DateTimeToUnixTime(limit);
    return a;
}

TAgeLimit CleanupAgeLimit(int AgeMode, int Count, TDateTime Date, TDateTime Now, bool RootDirs)
{
    TAgeLimit a;
    const TDateTime today = std::trunc(Now);
    const QString prefix = RootDirs ? gtx("Only root directories ") : gtx("Only files ");
    TDateTime limit = Now + 1;
    // Most cleanup choices mean "older than"; the "since" and "All files" cases below override
    // this.
    a.Mode = 1;
    switch (AgeMode) {
    case 1: case 2: case 3: case 4:
        // Choices 1 to 4 are the units 0 to 3, so 3 means months.
        limit = periodBack(today, AgeMode - 1, Count);
        a.Text = prefix + SafeFormat(gtx("older than %s"), AgeUnitText(AgeMode - 1, Count));
        break;
    case 5:
        // Cuts off a time of day, so the limit is the start of the chosen day.
        limit = std::trunc(Date);
        a.Text = prefix + SafeFormat(gtx("older than %s"), DateToStr(limit));
        break;
    case 6:
        limit = std::trunc(Date);
        a.Mode = 2;
        a.Text = prefix + SafeFormat(gtx("since %s"), DateToStr(limit));
        break;
    default:
        a.Mode = 0;
        a.Text = gtx("All files");
        break;
    }
    a.Limit = DateTimeToUnixTime(limit);
    return a;
}

// A file exactly at the limit belongs to mode 2, not to mode 1, so the two never overlap. Mode 3
// covers 86400 seconds from the limit, the end excluded. An unknown mode selects nothing.
bool FileAgeMatches(int Mode, qint64 FileTime, qint64 Limit)
{
    switch (Mode) {
    case 0: return true;
    case 1: return FileTime < Limit;
    case 2: return FileTime >= Limit;
    case 3: return Limit <= FileTime && FileTime < Limit + 86400;
    default: return false;
    }
}

// Has to list the same numbers whose cases in ToolAgeLimit use Date.
bool AgeModeUsesDate(int AgeMode)
{
    return AgeMode == 1 || AgeMode == 2 || AgeMode == 11;
}

// The counterpart for the numbering of CleanupAgeLimit.
bool CleanupAgeModeUsesDate(int AgeMode)
{
    return AgeMode == 5 || AgeMode == 6;
}

// A unit of -1 marks a choice that goes by date. Tool number 8 gives Newer with unit 2; numbers
// outside the ranges give the default value.
TAgeShown AgeShownOf(bool Cleanup, int AgeMode)
{
    if (Cleanup) {
        if (AgeMode >= 1 && AgeMode <= 4)
            return {TAgeChoice::Older, AgeMode - 1};
        if (AgeMode == 5)
            return {TAgeChoice::Before, -1};
        if (AgeMode == 6)
            return {TAgeChoice::Since, -1};
        return {};
    }
    if (AgeMode == 1)
        return {TAgeChoice::Before, -1};
    if (AgeMode == 2)
        return {TAgeChoice::Since, -1};
    if (AgeMode >= 3 && AgeMode <= 10)
        return {AgeMode % 2 == 1 ? TAgeChoice::Older : TAgeChoice::Newer, (AgeMode - 3) / 2};
    if (AgeMode == 11)
        return {TAgeChoice::OnDate, -1};
    return {};
}

// The inverse of AgeShownOf. The unit is clamped to 0 to 3, so the -1 of a date choice does no
// harm. Older with unit 2 gives 7 for a tool and 3 for the cleanup, which has no number for Newer
// or OnDate and returns 0, all files.
int AgeModeOf(bool Cleanup, TAgeChoice Choice, int Unit)
{
    const int unit = Unit < 0 ? 0 : Unit > 3 ? 3 : Unit;
    if (Cleanup) {
        switch (Choice) {
        case TAgeChoice::Older: return 1 + unit;
        case TAgeChoice::Before: return 5;
        case TAgeChoice::Since: return 6;
        default: return 0;
        }
    }
    switch (Choice) {
    case TAgeChoice::Before: return 1;
    case TAgeChoice::Since: return 2;
    case TAgeChoice::Older: return 3 + 2 * unit;
    case TAgeChoice::Newer: return 4 + 2 * unit;
    case TAgeChoice::OnDate: return 11;
    default: return 0;
    }
}
