// The rules of the time-slot dialog: the button a period opens with, what each button shows, the
// coupling of the two dates, and what OK and Cancel leave in the period.
#include "app/TimeSlot.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(TimeSlot, ModesOpenTheirButtonAndOtherModesOpenAll)
{
    const struct
    {
        TTimeMode mode;
        TTimeSlotButton button;
    } cases[] = {{TTimeMode::All, TTimeSlotButton::All},         {TTimeMode::Newer, TTimeSlotButton::Newer},       {TTimeMode::Older, TTimeSlotButton::Older},   {TTimeMode::Span, TTimeSlotButton::Span},
                 {TTimeMode::Today, TTimeSlotButton::Today},     {TTimeMode::LastDays, TTimeSlotButton::LastDays}, {TTimeMode::PrevDays, TTimeSlotButton::PrevDays},
                 {TTimeMode::Update, TTimeSlotButton::All},      {TTimeMode::Off, TTimeSlotButton::All},           {TTimeMode::Error, TTimeSlotButton::All},     {TTimeMode::Prompt, TTimeSlotButton::All}};
    for (const auto &c : cases) {
        EXPECT_EQ(TimeSlotButtonOf(c.mode), c.button) << int(c.mode);
        // confirming without a change: the button's own mode ("All" gives TTimeMode::All)
        const TTimeMode back = TimeSlotModeOf(c.button);
        EXPECT_EQ(back, c.button == TTimeSlotButton::All ? TTimeMode::All : c.mode) << int(c.mode);
    }
}

TEST(TimeSlot, EachButtonShowsItsControls)
{
    const struct
    {
        TTimeSlotButton button;
        bool from, fromTime, to, labels, days;
    } cases[] = {
        {TTimeSlotButton::All, false, false, false, false, false},      {TTimeSlotButton::Newer, true, false, false, false, false},
        {TTimeSlotButton::Older, false, false, true, false, false},     {TTimeSlotButton::Span, true, false, true, true, false},
        {TTimeSlotButton::Today, true, true, false, false, false},      {TTimeSlotButton::LastDays, false, false, false, false, true},
        {TTimeSlotButton::PrevDays, false, false, false, false, true},
    };
    for (const auto &c : cases) {
        const TTimeSlotView v = TimeSlotView(c.button);
        EXPECT_EQ(v.FromDate, c.from) << int(c.button);
        EXPECT_EQ(v.FromAsTime, c.fromTime) << int(c.button);
        EXPECT_EQ(v.ToDate, c.to) << int(c.button);
        EXPECT_EQ(v.SpanLabels, c.labels) << int(c.button);
        EXPECT_EQ(v.Days, c.days) << int(c.button);
        EXPECT_EQ(v.Line, c.button); // on the selected button's line
    }
}

TEST(TimeSlot, DatesFollowEachOther)
{
    const TDateTime may1 = EncodeDate(2024, 5, 1), may5 = EncodeDate(2024, 5, 5), may9 = EncodeDate(2024, 5, 9);
    // the first date moved after the second takes the second along
    TDateTime first = may9, second = may5;
    CoupleFirstDate(first, second);
    EXPECT_EQ(second, may9);
    // ... but not when it stays before it
    first = may1, second = may5;
    CoupleFirstDate(first, second);
    EXPECT_EQ(second, may5);
    // the second moved before the first takes the first along
    first = may5, second = may1;
    CoupleSecondDate(first, second);
    EXPECT_EQ(first, may1);
    first = may1, second = may9;
    CoupleSecondDate(first, second);
    EXPECT_EQ(first, may1);
    // the same day with different times is no change
    first = may5 + 0.75, second = may5 + 0.25;
    CoupleFirstDate(first, second);
    EXPECT_EQ(second, may5 + 0.25);
}

TEST(TimeSlot, OkWritesTheChoiceAndCancelOnlyTheMode)
{
    TTimePeriod p{TTimeMode::Prompt, TTimeRef::Modify, 7, 0.5, EncodeDate(2020, 1, 1), EncodeDate(2020, 2, 2)};
    // "Today from" with the picker at 14:30 gives a time of day of 870 / 1440
    const TDateTime from = EncodeDateTime(2024, 5, 3, 14, 30, 0), to = EncodeDateTime(2024, 5, 9, 8, 0, 0);
    ApplyTimeSlot(p, TTimeSlotButton::Today, from, to, 3, TTimeRef::Both);
    EXPECT_EQ(p.Mode, TTimeMode::Today);
    EXPECT_EQ(p.TmRef, TTimeRef::Both);
    EXPECT_EQ(p.Days, 3);
    EXPECT_DOUBLE_EQ(p.DayTime, 870 / 1440.0);
    EXPECT_EQ(p.Dat1, EncodeDate(2024, 5, 3)); // whole days
    EXPECT_EQ(p.Dat2, EncodeDate(2024, 5, 9));

    const TTimePeriod before = p;
    CancelTimeSlot(p);
    EXPECT_EQ(p.Mode, TTimeMode::Off);
    EXPECT_EQ(p.Days, before.Days);
    EXPECT_EQ(p.Dat1, before.Dat1);
    EXPECT_EQ(p.Dat2, before.Dat2);
    EXPECT_EQ(p.DayTime, before.DayTime);
    EXPECT_EQ(p.TmRef, before.TmRef);
}

TEST(TimeSlot, PickerFormatsFollowTheProgramFormats)
{
    const struct
    {
        const char *format;
        char dateSep, timeSep;
        const char *qt;
    } cases[] = {
        {"yyyy/mm/dd", '-', ':', "yyyy-MM-dd"},
        {"dd/mm/yyyy", '.', ':', "dd.MM.yyyy"},
        {"m/d/yy", '/', ':', "M/d/yy"},
        {"hh:nn", '-', ':', "hh:mm"},
        {"hh:nn", '-', '.', "hh.mm"},
        {"d\"d\"mm", '/', ':', "d'd'MM"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PickerFormat(QLatin1String(c.format), QLatin1Char(c.dateSep), QLatin1Char(c.timeSep)),
                  QLatin1String(c.qt))
            << c.format;
}
