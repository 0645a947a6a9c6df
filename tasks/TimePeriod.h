// Time period of a source entry: which file times select a file. A period is held by value in
// each entry, given as a template to new entries, and may be set for a whole run from the
// command line (the modes from tmOff on are used only for that).
#pragma once

#include "foundation/DateTimeUtils.h"

enum TTimeMode {
    tmAll,      // every file
    tmNewer,    // written on or after Dat1
    tmOlder,    // written before the day Dat2
    tmSpan,     // from the day Dat1 to the day Dat2, both included
    tmToday,    // today from DayTime on
    tmLastDays, // not older than Days days
    tmPrevDays, // older than Days days
    tmUpdate,   // since the last backup
    tmOff,      // no period given on the command line
    tmError,    // the period on the command line could not be read: nothing is selected
    tmPrompt,   // the period is to be asked for
};

enum TTimeRef {
    trModify, // last-write time
    trCreate, // creation time
    trBoth,   // either of the two
};

struct TTimePeriod
{
    TTimeMode Mode = tmAll;
    TTimeRef TmRef = trModify;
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
