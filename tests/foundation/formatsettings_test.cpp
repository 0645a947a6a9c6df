// Dates, times and floats as text through the injectable format settings.
#include "foundation/FormatSettings.h"

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Checks that dates, times and floating-point numbers become text, and are read back, by settings
// handed in as an argument rather than by the machine's locale. One helper supplies the fixed
// settings changed to comma decimals and dotted day-first dates, the other builds date values
// through the encoder. The first test pins that encoder to known day numbers, and the later tests
// lean on it for their expected values. The last test derives settings from a locale instead.
TFormatSettings german()
{
    TFormatSettings fs = TFormatSettings::Fixed();
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    fs.DateSeparator = u'.';
    // The slash stands for DateSeparator, so with the dot set above 28 November 2023 prints as
    // 28.11.2023.
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return fs;
}

TDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    TDateTime v = 0;
    // A refused date is recorded as a failure and the helper still returns. ASSERT_TRUE would not
    // compile here, since it needs a function returning void.
    EXPECT_TRUE(TryEncodeDateTimeParts(y, mo, d, h, mi, s, ms, v));
    return v;
}

} // namespace

TEST(FormatSettings, EncodeMatchesClassicDayNumbers)
{
    EXPECT_EQ(dt(1899, 12, 30), 0.0);
    EXPECT_EQ(dt(1900, 1, 1), 2.0);
    // Before day zero the whole part counts days backwards while the fraction still counts forward
    // from midnight: 29 December is -1 and 06:00 is a quarter day, which gives -1.25 and not
    // -0.75.
    EXPECT_DOUBLE_EQ(dt(1899, 12, 29, 6), -1.25);
    int y, mo, d, h, mi, s, ms;
    ASSERT_TRUE(DecodeDateTimeParts(-1.25, y, mo, d, h, mi, s, ms));
    EXPECT_EQ(QDate(y, mo, d), QDate(1899, 12, 29));
    EXPECT_EQ(h, 6);
    // The last millisecond of a leap day shows that rounding the day fraction does not carry into
    // 1 March.
    ASSERT_TRUE(DecodeDateTimeParts(dt(2024, 2, 29, 23, 59, 59, 999), y, mo, d, h, mi, s, ms));
    EXPECT_EQ(QList<int>({y, mo, d, h, mi, s, ms}), QList<int>({2024, 2, 29, 23, 59, 59, 999}));
}

TEST(FormatSettings, FormatDateTimeTokens)
{
    const TFormatSettings fs = TFormatSettings::Fixed();
    const TDateTime v = dt(2024, 3, 5, 14, 7, 9, 45);
    struct Case {
        const char *fmt;
        const char *expected;
    } cases[] = {
        {"yyyy-mm-dd hh:nn:ss", "2024-03-05 14:07:09"},
        {" yy-mm-dd hh-nn-ss", " 24-03-05 14-07-09"},
        {"d.m.yy", "5.3.24"},
        {"hh:mm", "14:07"},
        {"h:nn am/pm", "2:07 pm"},
        {"hh:nn AMPM", "02:07 PM"},
        {"ddd dddd mmm mmmm", "Tue Tuesday Mar March"},
        {"zzz", "045"},
        {"\"at\" hh 'o''clock'", "at 14 oclock"},
        {"ddddd", "2024-03-05"},
        {"c", "2024-03-05 14:07:09"},
    };
    // "mm" means the month after a year but minutes after an hour, hence "14:07" for "hh:mm". In
    // 'o''clock' two quoted pieces simply join, so no apostrophe is printed.
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.fmt), v, fs), QString::fromUtf8(c.expected)) << c.fmt;
    // A value without a day fraction prints its date alone, with no 00:00:00.
    EXPECT_EQ(DateTimeToStr(dt(2024, 3, 5), fs), QStringLiteral("2024-03-05"));
}

TEST(FormatSettings, DateAndTimeTextsRoundTrip)
{
    for (const TFormatSettings &fs : {TFormatSettings::Fixed(), german()}) {
        const TDateTime v = dt(2023, 11, 28, 8, 30, 15);
        const QString text = DateTimeToStr(v, fs);
        TDateTime back = 0;
        ASSERT_TRUE(TryStrToDateTime(text, back, fs)) << text.toStdString();
        EXPECT_DOUBLE_EQ(back, v) << text.toStdString();
        // The date text drops 08:30:15, so the value read back is the whole day and can be
        // compared exactly.
        ASSERT_TRUE(TryStrToDate(DateToStr(v, fs), back, fs));
        EXPECT_EQ(back, dt(2023, 11, 28));
    }
    EXPECT_EQ(DateToStr(dt(2023, 11, 28), german()), QStringLiteral("28.11.2023"));
}

TEST(FormatSettings, ReadingDatesAndTimes)
{
    const TFormatSettings de = german();
    TDateTime v = 0;
    EXPECT_TRUE(TryStrToDate(QStringLiteral("1.2.2024"), v, de));
    EXPECT_EQ(v, dt(2024, 2, 1));
    EXPECT_TRUE(TryStrToDate(QStringLiteral("1.2.24"), v, de));
    EXPECT_EQ(v, dt(2024, 2, 1));
    EXPECT_FALSE(TryStrToDate(QStringLiteral("31.2.2024"), v, de));
    EXPECT_FALSE(TryStrToDate(QStringLiteral("abc"), v, de));
    EXPECT_FALSE(TryStrToDate(QStringLiteral("1.2.2024x"), v, de));
    EXPECT_TRUE(TryStrToTime(QStringLiteral("2:05 PM"), v, de));
    // 2:05 PM is 845 minutes into a day of 1440.
    EXPECT_DOUBLE_EQ(v, (14 * 60 + 5) / 1440.0);
    // 12 AM is hour 0, so the fraction is zero and not one half.
    EXPECT_TRUE(TryStrToTime(QStringLiteral("12:00 AM"), v, de));
    EXPECT_EQ(v, 0.0);
    EXPECT_FALSE(TryStrToTime(QStringLiteral("24:00"), v, de));
    // Text with a time alone is accepted and leaves the day part at zero.
    EXPECT_TRUE(TryStrToDateTime(QStringLiteral("10:30"), v, de));
    EXPECT_DOUBLE_EQ(v, 10.5 / 24);
}

TEST(FormatSettings, FloatTexts)
{
    const TFormatSettings fs = TFormatSettings::Fixed();
    struct Case {
        double v;
        TFloatFormat f;
        int p, d;
        const char *expected;
    } cases[] = {
        {0.125, TFloatFormat::Fixed, 18, 2, "0.13"},      // half away from zero
        {-0.125, TFloatFormat::Fixed, 18, 2, "-0.13"},
        {2.675, TFloatFormat::Fixed, 18, 2, "2.67"},      // the binary value lies below the half
        {999.996, TFloatFormat::Fixed, 18, 2, "1000.00"},
        {1234567.891, TFloatFormat::Number, 18, 1, "1,234,567.9"},
        {0.1 + 0.2, TFloatFormat::General, 15, 0, "0.3"},
        {1e-5, TFloatFormat::General, 15, 0, "1E-5"},
        {0.0001, TFloatFormat::General, 15, 0, "0.0001"},
        {1e15, TFloatFormat::General, 15, 0, "1E15"},
        {123456789012345.0, TFloatFormat::General, 15, 0, "123456789012345"},
        {-2.5, TFloatFormat::General, 15, 0, "-2.5"},
        {0.0, TFloatFormat::Exponent, 4, 2, "0.000E+00"},
    };
    // General keeps at most p significant digits: 15 turn 0.1 + 0.2 into 0.3, while 1e15 needs 16
    // and switches to an exponent.
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStrF(c.v, c.f, c.p, c.d, fs), QString::fromUtf8(c.expected)) << c.expected;

    double v = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral(" -1.5e3 "), v));
    EXPECT_EQ(v, -1500.0);
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1,5"), v, u','));
    EXPECT_EQ(v, 1.5);
    // With a comma as decimal separator a dot is refused, also as a thousands mark. Both the
    // mantissa and a started exponent need at least one digit.
    for (const char *bad : {"", "1.5", "1,000.5", ".", "1e", "e5", "1.5x"}) {
        EXPECT_FALSE(TryStrToFloat(QString::fromUtf8(bad), v, u',')) << bad;
    }
}

TEST(FormatSettings, FromLocaleAndFallback)
{
    const TFormatSettings c = TFormatSettings::FromLocale(QLocale::c());
    EXPECT_EQ(c.ShortDateFormat, TFormatSettings::Fixed().ShortDateFormat);
    const TFormatSettings de = TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.DecimalSeparator, QChar(u','));
    EXPECT_EQ(de.DateSeparator, QChar(u'.'));
    EXPECT_EQ(de.DateOrder, 1);
    EXPECT_EQ(de.TimeFlag, 1);
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), dt(2024, 3, 5), de), QStringLiteral("05.03.2024"));
    const TFormatSettings us = TFormatSettings::FromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.DateOrder, 0);
    EXPECT_EQ(us.TimeFlag, 0);
    // Index 0 is Sunday, whereas QLocale numbers the days from Monday as 1 to Sunday as 7.
    EXPECT_EQ(us.LongDayNames[0], QStringLiteral("Sunday"));
}
