// The age selection of the restore, verify and clean-up tasks in one place: what each stored age
// mode means (its limit and its description), whether a file's time passes it, and which choice
// of the windows' age group shows it.
//
// Restore and verify store 0 all, 1 before a date, 2 since a date, 3..10 older / not older than
// N days, weeks, months, years (odd: older), 11 that date only. Clean-up stores 0 all, 1..4 older
// than N days, weeks, months, years, 5 before a date, 6 since a date.
#pragma once

#include "foundation/ProgramSettings.h"

#include <QString>

// The limit of an age mode: description, comparison kind (0 all, 1 older, 2 since, 3 that day)
// and the limit in seconds since 1970.
struct TAgeLimit
{
    QString Text;
    int Mode = 0;
    qint64 Limit = 0;
};

// The age limit of restore and verify at the time Now.
TAgeLimit ToolAgeLimit(int AgeMode, int Count, TDateTime Date, TDateTime Now);
// The age limit of clean-up at the time Now; RootDirs: the selection takes root folders, not
// files (the description says so).
TAgeLimit CleanupAgeLimit(int AgeMode, int Count, TDateTime Date, TDateTime Now, bool RootDirs);
// Whether a file time (seconds since 1970) passes a limit of comparison kind Mode.
bool FileAgeMatches(int Mode, qint64 FileTime, qint64 Limit);
// The day Months calendar months before Today (the end of a shorter month where the day is not
// there).
TDateTime MonthsBack(TDateTime Today, int Months);
// Count units (0 days, 1 weeks, 2 months, 3 years) with the noun in singular or plural.
QString AgeUnitText(int Unit, int Count);

// Whether an age mode of restore and verify needs the task's date.
bool AgeModeUsesDate(int AgeMode);
// Whether an age mode of clean-up needs the task's date.
bool CleanupAgeModeUsesDate(int AgeMode);

// The choice of the windows' age group that shows a stored mode: one of the buttons and, for a
// period, the unit (0 days, 1 weeks, 2 months, 3 years). Clean-up has no Newer and no OnDate.
enum class TAgeChoice
{
    All,
    Older,
    Newer,
    Before,
    Since,
    OnDate
};
struct TAgeShown
{
    TAgeChoice Choice = TAgeChoice::All;
    int Unit = -1; // -1: the mode names no unit (the group keeps the one it shows)
};
TAgeShown AgeShownOf(bool Cleanup, int AgeMode);
int AgeModeOf(bool Cleanup, TAgeChoice Choice, int Unit);
