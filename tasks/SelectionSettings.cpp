/*
 * Converts between what the Files page shows and what a source entry stores. Typed sizes are
 * parsed and written back in the program's style, period modes are mapped to sets of visible
 * controls, and picker dates and times become day numbers with fractions. CanCopyFromPrevious
 * holds the condition that CopyTimePeriodFromPrevious checks again before it writes. Nothing is
 * kept between calls.
 */
#include "tasks/SelectionSettings.h"

#include "foundation/NumberUtils.h"
#include "foundation/OrvUtils.h"
#include "tasks/SourceList.h"

#include <cmath>

TAttrMode AttrModeOf(bool OnlyChecked, bool NotChecked)
{
    if (OnlyChecked)
        return TAttrMode::Include;
    return NotChecked ? TAttrMode::Exclude : TAttrMode::Ignore;
}

namespace {

// Text and NewText may be the same string, as they are in ReadSizeLimits, so Text must be parsed
// before NewText is assigned. On failure neither output is touched.
bool readSize(const QString &Text, qint64 &Value, QString &NewText)
{
    quint64 v = 0;
    // The parser yields an unsigned value; one above the qint64 maximum would turn negative in the
    // cast below.
    if (!TryParseSizeText(Text.trimmed(), v) || v > quint64(std::numeric_limits<qint64>::max()))
        return false;
    Value = qint64(v);
    NewText = SizeText(Value);
    return true;
}

} // namespace

int ReadSizeLimits(TSizeLimits &Limits, int Which, QString &MinText, QString &MaxText)
{
    if ((Which & 2) && (Limits.Mode == TSizeMode::Smaller || Limits.Mode == TSizeMode::Between))
        return readSize(MaxText, Limits.MaxSize, MaxText) ? slStored : slMaxInvalid;
    if ((Which & 1) && (Limits.Mode == TSizeMode::Larger || Limits.Mode == TSizeMode::Between))
        return readSize(MinText, Limits.MinSize, MinText) ? slStored : slMinInvalid;
    return slStored;
}

TTimeSlotView TimeSlotView(TTimeMode Mode)
{
    TTimeSlotView v;
    v.TimeRef = Mode != TTimeMode::All;
    switch (Mode) {
    case TTimeMode::Newer:
        v.FromDate = v.Apply = true;
        break;
    case TTimeMode::Older:
        v.ToDate = v.Apply = true;
        break;
    case TTimeMode::Span:
        v.FromDate = v.ToDate = v.FromToLabels = v.Apply = true;
        break;
    case TTimeMode::Today:
        v.FromDate = v.FromIsTime = v.Apply = true;
        break;
    case TTimeMode::LastDays:
    case TTimeMode::PrevDays:
        v.Days = v.Apply = true;
        break;
    case TTimeMode::Update:
        v.Since = true;
        break;
    default:
        break;
    }
    return v;
}

TTimeMode TimeModeOfItem(int Item) { return Item >= 1 && Item <= 7 ? TTimeMode(Item) : TTimeMode::All; }

// Day 0 of TDateTime, so 1 stands for 1899-12-31.
static const QDate kDateBase(1899, 12, 30);

QDate DateOfDateTime(TDateTime Value) { return kDateBase.addDays(qint64(std::floor(Value))); }

TDateTime DateTimeOfDate(const QDate &Date) { return TDateTime(kDateBase.daysTo(Date)); }

QTime TimeOfDayFraction(TDateTime Value)
{
    const double frac = Value - std::floor(Value);
    // Rounding can reach 1440 in the last half minute of a day; the remainder turns 23:59:40 into
    // 00:00 instead of the invalid hour 24.
    const int minutes = int(std::lround(frac * 1440)) % 1440;
    return QTime(minutes / 60, minutes % 60);
}

TDateTime DayFractionOfTime(const QTime &Time) { return (Time.hour() * 60 + Time.minute()) / 1440.0; }

bool CanCopyFromPrevious(const TSourceList &Sources, int Index)
{
    return Index > 0 && Index < Sources.Count() && Sources[Index].SubDirMode != TSubDirMode::Files;
}

bool CopyTimePeriodFromPrevious(TSourceList &Sources, int Index)
{
    if (!CanCopyFromPrevious(Sources, Index))
        return false;
    Sources[Index].TmPeriod = Sources[Index - 1].TmPeriod;
    return true;
}
