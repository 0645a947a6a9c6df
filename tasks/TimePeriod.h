// Time period of a source entry: which file times select a file. A period is held by value in
// each entry, given as a template to new entries, and may be set for a whole run from the
// command line (the modes from TTimeMode::Off on are used only for that).
#pragma once

#include "foundation/DateTimeUtils.h"
#include "foundation/Ordinals.h"

enum class TTimeMode {
    All = 0,      // every file
    Newer = 1,    // written on or after Dat1
    Older = 2,    // written before the day Dat2
    Span = 3,     // from the day Dat1 to the day Dat2, both included
    Today = 4,    // today from DayTime on
    LastDays = 5, // not older than Days days
    PrevDays = 6, // older than Days days
    Update = 7,   // since the last backup
    Off = 8,      // no period given on the command line
    Error = 9,    // the period on the command line could not be read: nothing is selected
    Prompt = 10,   // the period is to be asked for
};

enum class TTimeRef {
    Modify = 0, // last-write time
    Create = 1, // creation time
    Both = 2,   // either of the two
};

struct TTimePeriod
{
    TTimeMode Mode = TTimeMode::All;
    TTimeRef TmRef = TTimeRef::Modify;
    int Days = 1;
    TDateTime DayTime = 0; // time of day (fraction)
    TDateTime Dat1 = 0;    // from date (whole days)
    TDateTime Dat2 = 0;    // to date (whole days)
};

inline bool operator==(const TTimePeriod &a, const TTimePeriod &b)
{
    return a.Mode == b.Mode && a.TmRef == b.TmRef && a.Days == b.Days && a.DayTime == b.DayTime
        && a.Dat1 == b.Dat1 && a.Dat2 == b.Dat2;
}
