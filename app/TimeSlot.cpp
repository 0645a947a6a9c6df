/*
 * Turns the state of the time-slot dialog into a period and back, working on plain values. A
 * stored mode selects a button, the button decides which fields are visible, and on OK button and
 * field values go back into the period. Day comparisons use the whole part of a date, its fraction
 * being the time of day.
 */
#include "TimeSlot.h"

#include <cmath>

TTimeSlotButton TimeSlotButtonOf(TTimeMode Mode)
{
    switch (Mode) {
    case TTimeMode::Newer: return TTimeSlotButton::Newer;
    case TTimeMode::Older: return TTimeSlotButton::Older;
    case TTimeMode::Span: return TTimeSlotButton::Span;
    case TTimeMode::Today: return TTimeSlotButton::Today;
    case TTimeMode::LastDays: return TTimeSlotButton::LastDays;
    case TTimeMode::PrevDays: return TTimeSlotButton::PrevDays;
    // Off and other modes without a button land here, so a period that was cancelled opens with
    // "All" again.
    default: return TTimeSlotButton::All;
    }
}

TTimeMode TimeSlotModeOf(TTimeSlotButton Button)
{
    switch (Button) {
    case TTimeSlotButton::Newer: return TTimeMode::Newer;
    case TTimeSlotButton::Older: return TTimeMode::Older;
    case TTimeSlotButton::Span: return TTimeMode::Span;
    case TTimeSlotButton::Today: return TTimeMode::Today;
    case TTimeSlotButton::LastDays: return TTimeMode::LastDays;
    case TTimeSlotButton::PrevDays: return TTimeMode::PrevDays;
    default: return TTimeMode::All;
    }
}

TTimeSlotView TimeSlotView(TTimeSlotButton Button)
{
    TTimeSlotView v;
    // The fields stand on the line of the selected button itself.
    v.Line = Button;
    switch (Button) {
    case TTimeSlotButton::Newer: v.FromDate = true; break;
    case TTimeSlotButton::Older: v.ToDate = true; break;
    case TTimeSlotButton::Span: v.FromDate = v.ToDate = v.SpanLabels = true; break;
    case TTimeSlotButton::Today: v.FromDate = v.FromAsTime = true; break;
    case TTimeSlotButton::LastDays:
    case TTimeSlotButton::PrevDays: v.Days = true; break;
    default: break;
    }
    return v;
}

void CoupleFirstDate(TDateTime &First, TDateTime &Second)
{
    // Only the day moves, the time of day stays: with First on day 45010 and Second at 45005.75,
    // Second becomes 45010.75. Dates on the same day are left alone, whatever their times.
    if (std::floor(First) > std::floor(Second))
        Second = std::floor(First) + (Second - std::floor(Second));
}

void CoupleSecondDate(TDateTime &First, TDateTime &Second)
{
    if (std::floor(Second) < std::floor(First))
        First = std::floor(Second) + (First - std::floor(First));
}

void ApplyTimeSlot(TTimePeriod &Period, TTimeSlotButton Button, TDateTime From, TDateTime To, int Days,
                   TTimeRef Ref)
{
    // The time of day of the first picker is kept apart in DayTime; that of the second is dropped.
    Period.Dat1 = std::floor(From);
    Period.Dat2 = std::floor(To);
    // the minute of the day, rounded so that a picker at 14:30 gives exactly 870 / 1440
    const int minute = int(std::floor((From - std::floor(From)) * 1440.0 + 1e-6));
    Period.DayTime = minute / 1440.0;
    Period.Days = Days;
    Period.Mode = TimeSlotModeOf(Button);
    Period.TmRef = Ref;
}

void CancelTimeSlot(TTimePeriod &Period)
{
    Period.Mode = TTimeMode::Off;
}

QString PickerFormat(const QString &Format, QChar DateSeparator, QChar TimeSeparator)
{
    // classic: d m y h n s, "/" and ":" the separators, quoted literals; Qt: d M y h m s
    QString out;
    for (int i = 0; i < Format.size(); ++i) {
        const QChar c = Format.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Without a closing quote the rest of the format is taken as literal text and the loop
            // ends.
            const int end = Format.indexOf(c, i + 1);
            const QString lit = Format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            out += QLatin1Char('\'') + lit + QLatin1Char('\'');
            i = end < 0 ? int(Format.size()) : end;
            continue;
        }
        // Letter case is ignored. In the classic form m is the month and n the minute, in Qt M and
        // m, so "dd.mm.yyyy" becomes "dd.MM.yyyy" and "hh:nn" becomes "hh:mm".
        switch (c.toLower().unicode()) {
        case 'm': out += QLatin1Char('M'); break;
        case 'n': out += QLatin1Char('m'); break;
        case 'd': out += QLatin1Char('d'); break;
        case 'y': out += QLatin1Char('y'); break;
        case 'h': out += QLatin1Char('h'); break;
        case 's': out += QLatin1Char('s'); break;
        case '/': out += DateSeparator; break;
        case ':': out += TimeSeparator; break;
        // Other characters, such as dots and blanks, pass through unchanged.
        default: out += c; break;
        }
    }
    return out;
}
