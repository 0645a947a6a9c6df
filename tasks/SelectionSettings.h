// The rules of the Files page of the task window, without widgets: the attribute marks, reading
// the size limits typed by the user, which time controls a period mode shows, the dates of the
// pickers and copying a time period from the entry above.
#pragma once

#include "tasks/ExtensionList.h"

#include <QDate>
#include <QString>
#include <QTime>

class TSourceList;

// "Only" and "Not" of one attribute: TAttrMode::Include when Only is checked, else TAttrMode::Exclude when Not is,
// else TAttrMode::Ignore.
TAttrMode AttrModeOf(bool OnlyChecked, bool NotChecked);

// Results of ReadSizeLimits.
enum : int { slStored = 0, slMinInvalid = 1, slMaxInvalid = 2 };
// Which: 1 the minimum, 2 the maximum, 3 both. The maximum is read first when Which asks for it
// and the mode uses it ("Smaller than", "Between"), and then the reading ends whatever its
// outcome; otherwise the minimum ("Larger than", "Between"). A valid text is stored and rewritten
// in the program's size style; an invalid one leaves the limit as it was.
int ReadSizeLimits(TSizeLimits &Limits, int Which, QString &MinText, QString &MaxText);

// The controls the period mode shows below the mode box.
struct TTimeSlotView
{
    bool FromDate = false;  // the from picker
    bool FromIsTime = false; // ... as a time picker ("HH:mm") for "Today from"
    bool ToDate = false;
    bool FromToLabels = false; // "from" and "to" beside the two pickers ("Time period")
    bool Days = false;      // the number of days with its label
    bool Since = false;     // the time of the last backup
    bool Apply = false;     // "Apply settings"
    bool TimeRef = false;   // the time stamp choice (every mode but "All")
};
TTimeSlotView TimeSlotView(TTimeMode Mode);
// The mode of an item of the mode box: 1..7 as they are, anything else TTimeMode::All.
TTimeMode TimeModeOfItem(int Item);

// Dates of the pickers and the whole days and fractions the entry stores.
QDate DateOfDateTime(TDateTime Value);
TDateTime DateTimeOfDate(const QDate &Date);
QTime TimeOfDayFraction(TDateTime Value);
// Whole minutes of the time as a fraction of a day.
TDateTime DayFractionOfTime(const QTime &Time);

// "Copy settings from previous directory entry" can be used: the entry is not the first and not
// a file entry.
bool CanCopyFromPrevious(const TSourceList &Sources, int Index);
// Copies the whole time period of the entry above; false when it cannot be used.
bool CopyTimePeriodFromPrevious(TSourceList &Sources, int Index);
