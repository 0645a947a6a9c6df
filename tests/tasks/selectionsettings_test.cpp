// The rules of the Files page without widgets: attribute marks, reading typed size limits, the
// controls of each period mode, picker dates and copying the period of the entry above.
#include "tasks/SelectionSettings.h"

#include "foundation/OrvUtils.h"
#include "tasks/SourceList.h"

#include <gtest/gtest.h>

TEST(SelectionSettings, AttrModeOfTheTwoBoxes)
{
    EXPECT_EQ(AttrModeOf(false, false), TAttrMode::Ignore);
    EXPECT_EQ(AttrModeOf(true, false), TAttrMode::Include);
    EXPECT_EQ(AttrModeOf(false, true), TAttrMode::Exclude);
    // With both boxes ticked, Include wins.
    EXPECT_EQ(AttrModeOf(true, true), TAttrMode::Include);
}

TEST(SelectionSettings, ReadSizeLimits)
{
    struct Case
    {
        TSizeMode Mode;
        int Which;
        // "KiB" counts in 1024s and a bare "k" or "M" in 1000s: "2 KiB" is 2048, "1k" is 1000. In
        // the "Between" rows, Which 3 stores the maximum 10 without reporting the minimum "x",
        // while Which 1 reports "x" and leaves the maximum alone.
        const char *Min, *Max;
        int Result;
        qint64 MinSize, MaxSize;
    } const cases[] = {
        {TSizeMode::Smaller, 2, "junk", "2 KiB", slStored, 0, 2048},
        {TSizeMode::Smaller, 2, "", "1k", slStored, 0, 1000},
        {TSizeMode::Smaller, 2, "", "abc", slMaxInvalid, 0, 77},
        {TSizeMode::Smaller, 1, "5", "abc", slStored, 0, 77}, // the minimum is not used by "Smaller than"
        {TSizeMode::Larger, 1, "3M", "abc", slStored, 3000000, 77},
        {TSizeMode::Larger, 1, "x", "", slMinInvalid, 0, 77},
        // "Between": the maximum first, and an error there ends the reading
        {TSizeMode::Between, 3, "x", "abc", slMaxInvalid, 0, 77},
        {TSizeMode::Between, 3, "x", "10", slStored, 0, 10},
        {TSizeMode::Between, 1, "x", "10", slMinInvalid, 0, 77},
        {TSizeMode::All, 3, "x", "y", slStored, 0, 77},
    };
    for (const Case &c : cases) {
        TSizeLimits l;
        l.Mode = c.Mode;
        // None of the typed texts gives 77, so a 77 in the expected column means that the maximum
        // was left untouched, as it must be after an error.
        l.MaxSize = 77;
        // Named variables rather than temporaries, since the texts can be rewritten.
        QString mn = QLatin1String(c.Min), mx = QLatin1String(c.Max);
        EXPECT_EQ(ReadSizeLimits(l, c.Which, mn, mx), c.Result) << c.Min << " " << c.Max;
        EXPECT_EQ(l.MinSize, c.MinSize) << c.Min;
        EXPECT_EQ(l.MaxSize, c.MaxSize) << c.Max;
        // Once a maximum is stored, its text is replaced by the normal form, so "1k" reads as
        // SizeText(1000) afterwards.
        if (c.Result == slStored && l.MaxSize != 77) {
            EXPECT_EQ(mx, SizeText(l.MaxSize));
        }
    }
}

// The flags say which controls a mode shows. For Span both ends are dates, while for Today the
// "from" control holds a time of day, so FromIsTime tells the two uses apart.
TEST(SelectionSettings, TimeSlotViewPerMode)
{
    EXPECT_FALSE(TimeSlotView(TTimeMode::All).TimeRef);
    EXPECT_FALSE(TimeSlotView(TTimeMode::All).Apply);
    EXPECT_TRUE(TimeSlotView(TTimeMode::Newer).FromDate && !TimeSlotView(TTimeMode::Newer).ToDate);
    EXPECT_TRUE(TimeSlotView(TTimeMode::Older).ToDate && !TimeSlotView(TTimeMode::Older).FromDate);
    const TTimeSlotView span = TimeSlotView(TTimeMode::Span);
    EXPECT_TRUE(span.FromDate && span.ToDate && span.FromToLabels && span.Apply && !span.FromIsTime);
    EXPECT_TRUE(TimeSlotView(TTimeMode::Today).FromIsTime);
    EXPECT_TRUE(TimeSlotView(TTimeMode::LastDays).Days && TimeSlotView(TTimeMode::PrevDays).Days);
    EXPECT_TRUE(TimeSlotView(TTimeMode::Update).Since && !TimeSlotView(TTimeMode::Update).Apply);
    // Item 7 is the last one with a mode of its own. Anything outside the range falls back to All,
    // including -1, which Qt uses for "no current item".
    EXPECT_EQ(TimeModeOfItem(7), TTimeMode::Update);
    EXPECT_EQ(TimeModeOfItem(8), TTimeMode::All);
    EXPECT_EQ(TimeModeOfItem(-1), TTimeMode::All);
}

TEST(SelectionSettings, PickerDatesAndTimes)
{
    // A TDateTime counts days, with the time as the fraction: 0.75 is 18:00 and is dropped here.
    EXPECT_EQ(DateOfDateTime(EncodeDate(2024, 2, 29) + 0.75), QDate(2024, 2, 29));
    EXPECT_EQ(DateTimeOfDate(QDate(2024, 2, 29)), EncodeDate(2024, 2, 29));
    // The 45 seconds are cut off, so 7:30:45 gives 7.5 / 24 = 0.3125.
    EXPECT_DOUBLE_EQ(DayFractionOfTime(QTime(7, 30, 45)), 7.5 / 24); // whole minutes
    // Only the fraction counts; the day in front of it is ignored.
    EXPECT_EQ(TimeOfDayFraction(EncodeDate(2020, 1, 1) + 7.5 / 24), QTime(7, 30));
}

TEST(SelectionSettings, CopyPeriodFromEntryAbove)
{
    TSourceList list;
    TTimePeriod tp;
    list.Add(std::make_unique<TExtensionList>(tp, TSubDirMode::Normal));
    list.Add(std::make_unique<TExtensionList>(tp, TSubDirMode::Normal));
    list.Add(std::make_unique<TExtensionList>(tp, TSubDirMode::Files));
    // Values unlike a new period's, so that the copy into entry 1 can be told from doing nothing.
    list[0].TmPeriod = {TTimeMode::Span, TTimeRef::Both, 3, 0.25, 45000, 45010};
    // The first entry has nothing above it. Entry 2 is refused because it is a Files entry itself,
    // although the one above it is an ordinary one.
    EXPECT_FALSE(CanCopyFromPrevious(list, 0));
    EXPECT_FALSE(CanCopyFromPrevious(list, 2));
    EXPECT_FALSE(CopyTimePeriodFromPrevious(list, 2));
    ASSERT_TRUE(CopyTimePeriodFromPrevious(list, 1));
    EXPECT_EQ(list[1].TmPeriod, list[0].TmPeriod);
}
