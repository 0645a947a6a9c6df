// The rules of the time-slot dialog, without widgets: which radio button a period selects, what
// each button shows, how the two dates follow each other and what OK and Cancel leave in the
// period.
#pragma once

#include "tasks/TimePeriod.h"

#include <QString>

// The radio buttons in their order: "All", "All since", "All before", "Time period", "Today from",
// "Not older than", "Older than".
enum class TTimeSlotButton { All, Newer, Older, Span, Today, LastDays, PrevDays };

// The button a mode selects: TTimeMode::Newer .. TTimeMode::PrevDays their own, every other mode "All".
TTimeSlotButton TimeSlotButtonOf(TTimeMode Mode);
// The mode of a selected button ("All" gives TTimeMode::All).
TTimeMode TimeSlotModeOf(TTimeSlotButton Button);

// What the dialog shows beside its radio buttons for the selected one.
struct TTimeSlotView
{
    bool FromDate = false;   // the first picker
    bool FromAsTime = false; // ... showing the time of day instead of the date
    bool ToDate = false;     // the second picker
    bool SpanLabels = false; // "from:" and "to:"
    bool Days = false;       // the number of days with its up-down control and "days"
    // The button whose line the pickers or the days field stand on (the span's pickers stand
    // below the labels).
    TTimeSlotButton Line = TTimeSlotButton::All;
};
TTimeSlotView TimeSlotView(TTimeSlotButton Button);

// Date coupling (whole days): a first date set after the second moves the second to it; a second
// date set before the first moves the first to it.
void CoupleFirstDate(TDateTime &First, TDateTime &Second);
void CoupleSecondDate(TDateTime &First, TDateTime &Second);

// The choice confirmed with OK written into the period: the dates as whole days, the time of day
// as the minute of the day of the first picker / 1440.
void ApplyTimeSlot(TTimePeriod &Period, TTimeSlotButton Button, TDateTime From, TDateTime To, int Days,
                   TTimeRef Ref);
// Cancel: the mode becomes TTimeMode::Off, the other fields stay.
void CancelTimeSlot(TTimePeriod &Period);

// A date or time format of the program's format settings in the syntax of Qt's pickers.
QString PickerFormat(const QString &Format, QChar DateSeparator, QChar TimeSeparator);
