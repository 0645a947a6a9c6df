// Time conversions: FILETIME, DOS date-time, day numbers and Unix seconds, under UTC and under a
// zone with daylight saving on both sides of its switches.
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <ctime>

namespace {

// Sets TZ for the C library for the life of the object.
class ZoneScope
{
public:
    explicit ZoneScope(const char *tz)
        : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

// Central Europe without tzdata: UTC+1, summer UTC+2 from the last Sunday of March 02:00
// to the last Sunday of October 03:00.
const char *const Cet = "CET-1CEST,M3.5.0,M10.5.0/3";

FILETIME ftOf(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return DateTimeToFileTime(EncodeDateTime(y, mo, d, h, mi, s, ms));
}

int dos(int y, int mo, int d, int h, int mi, int s)
{
    return int((quint32(((y - 1980) << 9) | (mo << 5) | d) << 16)
               | quint32((h << 11) | (mi << 5) | (s / 2)));
}

} // namespace

TEST(DateTimeUtils, DayNumbersAndTheirNegativeSide)
{
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1970, 1, 1), 25569.0);
    EXPECT_DOUBLE_EQ(EncodeDate(2500, 1, 1), 219148.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1600, 2, 29), EncodeDate(1600, 3, 1) - 1);
    EXPECT_DOUBLE_EQ(EncodeDate(1900, 2, 29), 0.0); // no such day: 1900 is no leap year
    // Before the epoch the day counts back while the time of day still runs forward.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
    int y, mo, d, h, mi, s, ms;
    ASSERT_TRUE(DecodeDateTime(-1.25, y, mo, d, h, mi, s, ms));
    EXPECT_EQ(QString::asprintf("%04d-%02d-%02d %02d:%02d", y, mo, d, h, mi),
              QStringLiteral("1899-12-29 06:00"));
    ASSERT_TRUE(DecodeDateTime(EncodeDateTime(2024, 2, 29, 23, 59, 59, 999), y, mo, d, h, mi, s, ms));
    EXPECT_EQ(QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms),
              QStringLiteral("2024-02-29 23:59:59.999"));
    EXPECT_FALSE(DecodeDateTime(1e9, y, mo, d, h, mi, s, ms));
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 31)), 1); // a Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 24)), 1);
}

TEST(DateTimeUtils, FileTimeWithoutZone)
{
    ZoneScope zone(Cet); // must not matter here
    // 1601-01-01 is FILETIME 0, 1970-01-01 is the Unix delta.
    EXPECT_EQ(FileTimeToU64(DateTimeToFileTime(EncodeDate(1601, 1, 1))), 0u);
    EXPECT_EQ(FileTimeToU64(DateTimeToFileTime(25569.0)), FileTimeUnixDelta);
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(U64ToFileTime(FileTimeUnixDelta)), 25569.0);
    // Milliseconds survive a round trip, sub-millisecond parts are cut.
    const FILETIME ft = ftOf(2023, 7, 14, 13, 45, 10, 123);
    EXPECT_EQ(FileTimeToU64(DateTimeToFileTime(FileTimeToDateTime(ft))), FileTimeToU64(ft));
    const FILETIME ftSub = U64ToFileTime(FileTimeToU64(ft) + 9999);
    EXPECT_EQ(FileTimeToU64(DateTimeToFileTime(FileTimeToDateTime(ftSub))), FileTimeToU64(ft));
    // Before 1899 the negative encoding is kept.
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(ftOf(1899, 12, 29, 6, 0, 0)), -1.25);
    // Values that do not convert: high bit set, or after the year 9999.
    TDateTime v = 123;
    const TDateTime before = Now();
    EXPECT_FALSE(TryFileTimeToDateTime(U64ToFileTime(0x8000000000000000ULL), v));
    EXPECT_GE(v, before - 1.0 / 86400); // the current local time
    EXPECT_FALSE(TryFileTimeToDateTime(U64ToFileTime(0x7FFFFFFFFFFFFFFFULL), v));
    EXPECT_DOUBLE_EQ(FileTimeToLocalDateTime(U64ToFileTime(0xFFFFFFFFFFFFFFFFULL)),
                     EncodeDate(1980, 1, 1));
    EXPECT_EQ(FileTimeToU64(DateTimeToFileTime(EncodeDate(1600, 12, 31))), 0u);
    FILETIME c = ft;
    ClearFileTime(c);
    EXPECT_EQ(FileTimeToU64(c), 0u);
}

TEST(DateTimeUtils, UnixSeconds)
{
    EXPECT_EQ(DateTimeToUnixTime(25569.0), 0);
    EXPECT_EQ(DateTimeToUnixTime(25569.5), 43200);
    EXPECT_EQ(DateTimeToUnixTime(25569.0 + 1.4 / 86400), 1);  // nearest second
    EXPECT_EQ(DateTimeToUnixTime(25569.0 + 1.6 / 86400), 2);
    EXPECT_EQ(DateTimeToUnixTime(25568.0), -86400);
    // Unsigned: all bits set is in 2106, not 1969.
    int y, mo, d, h, mi, s, ms;
    ASSERT_TRUE(DecodeDateTime(UnixTimeToDateTime(0xFFFFFFFFu), y, mo, d, h, mi, s, ms));
    EXPECT_EQ(y, 2106);
    EXPECT_EQ(FileTimeToU64(UnixTimeToFileTime(0)), FileTimeUnixDelta);
    EXPECT_EQ(FileTimeToUnixTime(UnixTimeToFileTime(1700000000u)), 1700000000u);
    EXPECT_EQ(FileTimeToUnixTime(UnixTimeToFileTime(0xFFFFFFFFu)), 0xFFFFFFFFu);
}

TEST(DateTimeUtils, DosDateTimeSteps)
{
    ZoneScope zone("UTC");
    struct Case
    {
        FILETIME ft;
        int expected;
    };
    const Case cases[] = {
        {ftOf(1980, 1, 1, 0, 0, 0), dos(1980, 1, 1, 0, 0, 0)},
        {ftOf(2024, 2, 29, 23, 59, 59, 999), dos(2024, 2, 29, 23, 59, 58)}, // odd seconds go down
        {ftOf(2024, 6, 1, 12, 0, 1), dos(2024, 6, 1, 12, 0, 0)},
        {ftOf(2107, 12, 31, 23, 59, 58), dos(2107, 12, 31, 23, 59, 58)},
        {ftOf(1979, 12, 31, 23, 59, 59), 0}, // before the DOS range
        {ftOf(2108, 1, 1, 0, 0, 0), 0},      // after it
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileTimeToDosTime(c.ft), c.expected) << FileTimeToU64(c.ft);
    EXPECT_EQ(FileTimeToLocalDosTime(ftOf(1979, 12, 31, 23, 59, 59)), -1);
    EXPECT_EQ(FileTimeToLocalDosTime(ftOf(2024, 6, 1, 12, 0, 3)), dos(2024, 6, 1, 12, 0, 2));
    // A DOS value from 2044 on has the sign bit set and still converts.
    EXPECT_LT(dos(2050, 1, 2, 3, 4, 6), 0);
    EXPECT_DOUBLE_EQ(SafeFileDateToDateTime(dos(2050, 1, 2, 3, 4, 6)), EncodeDateTime(2050, 1, 2, 3, 4, 6));
    EXPECT_EQ(DateTimeToDosTime(EncodeDateTime(2050, 1, 2, 3, 4, 7)), dos(2050, 1, 2, 3, 4, 6));
    // Invalid DOS values give 0: month 0, day 0, 30 February, hour 24, minute 60, 60 seconds.
    for (int bad : {dos(2020, 0, 1, 0, 0, 0), dos(2020, 1, 0, 0, 0, 0), dos(2021, 2, 29, 0, 0, 0),
                    dos(2020, 1, 1, 24, 0, 0), dos(2020, 1, 1, 0, 60, 0), dos(2020, 1, 1, 0, 0, 60),
                    0, -1}) {
        EXPECT_DOUBLE_EQ(SafeFileDateToDateTime(bad), 0.0) << bad;
        EXPECT_EQ(DosTimeToUnixTime(bad), 0u);
    }
    EXPECT_EQ(DosTimeToUnixTime(dos(1980, 1, 1, 0, 0, 0)), 315532800u);
}

TEST(DateTimeUtils, LocalAndUtcUnderUtc)
{
    ZoneScope zone("UTC");
    const FILETIME ft = ftOf(2024, 7, 1, 10, 0, 0);
    EXPECT_DOUBLE_EQ(FileTimeToLocalDateTime(ft), EncodeDateTime(2024, 7, 1, 10, 0, 0));
    EXPECT_EQ(FileTimeToU64(LocalDateTimeToFileTime(EncodeDateTime(2024, 7, 1, 10, 0, 0))),
              FileTimeToU64(ft));
    EXPECT_DOUBLE_EQ(LocalToUtc(EncodeDateTime(1960, 1, 1, 0, 0, 0)), EncodeDateTime(1960, 1, 1, 0, 0, 0));
    EXPECT_NEAR(Now(), NowUtc(), 2.0 / 86400);
}

// Each instant is converted with the offset in force at that instant: +1 in winter, +2 in summer,
// on both sides of the spring and the autumn switch.
TEST(DateTimeUtils, LocalAndUtcAcrossDaylightSaving)
{
    ZoneScope zone(Cet);
    struct Case
    {
        FILETIME utc;
        TDateTime local;
    };
    const Case cases[] = {
        // spring 2024: 2024-03-31 01:00 UTC, local 02:00 jumps to 03:00
        {ftOf(2024, 3, 31, 0, 59, 58), EncodeDateTime(2024, 3, 31, 1, 59, 58)},
        {ftOf(2024, 3, 31, 1, 0, 0), EncodeDateTime(2024, 3, 31, 3, 0, 0)},
        // autumn 2024: 2024-10-27 01:00 UTC, local 03:00 falls back to 02:00
        {ftOf(2024, 10, 27, 0, 30, 0), EncodeDateTime(2024, 10, 27, 2, 30, 0)},
        {ftOf(2024, 10, 27, 1, 30, 0), EncodeDateTime(2024, 10, 27, 2, 30, 0)},
        {ftOf(2024, 10, 27, 2, 0, 0), EncodeDateTime(2024, 10, 27, 3, 0, 0)},
        {ftOf(2024, 1, 15, 12, 0, 0), EncodeDateTime(2024, 1, 15, 13, 0, 0)},
        {ftOf(2024, 7, 15, 12, 0, 0), EncodeDateTime(2024, 7, 15, 14, 0, 0)},
    };
    for (const Case &c : cases) {
        TDateTime local;
        ASSERT_TRUE(TryFileTimeToLocalDateTime(c.utc, local));
        EXPECT_DOUBLE_EQ(local, c.local) << FileTimeToU64(c.utc);
        EXPECT_EQ(FileTimeToU64(FileTimeToLocalFileTime(c.utc)),
                  FileTimeToU64(DateTimeToFileTime(c.local)));
    }
    // Local to UTC outside the repeated hour is exact in both seasons.
    for (const Case &c : {cases[0], cases[1], cases[4], cases[5], cases[6]}) {
        EXPECT_EQ(FileTimeToU64(LocalDateTimeToFileTime(c.local)), FileTimeToU64(c.utc));
        EXPECT_EQ(FileTimeToU64(LocalFileTimeToFileTime(DateTimeToFileTime(c.local))),
                  FileTimeToU64(c.utc));
    }
    // The repeated hour maps to one of its two instants.
    const quint64 twice = FileTimeToU64(LocalDateTimeToFileTime(EncodeDateTime(2024, 10, 27, 2, 30, 0)));
    EXPECT_TRUE(twice == FileTimeToU64(cases[2].utc) || twice == FileTimeToU64(cases[3].utc));
    // A local time in the skipped hour still gives an instant next to the switch.
    const quint64 gap = FileTimeToU64(LocalDateTimeToFileTime(EncodeDateTime(2024, 3, 31, 2, 30, 0)));
    EXPECT_GE(gap, FileTimeToU64(ftOf(2024, 3, 31, 0, 30, 0)));
    EXPECT_LE(gap, FileTimeToU64(ftOf(2024, 3, 31, 1, 30, 0)));

    // DOS times are local: the same UTC hour reads an hour apart in winter and summer.
    EXPECT_EQ(FileTimeToLocalDosTime(ftOf(2024, 1, 15, 12, 0, 0)), dos(2024, 1, 15, 13, 0, 0));
    EXPECT_EQ(FileTimeToLocalDosTime(ftOf(2024, 7, 15, 12, 0, 0)), dos(2024, 7, 15, 14, 0, 0));
    EXPECT_EQ(DosTimeToUnixTime(dos(2024, 1, 15, 13, 0, 0)), FileTimeToUnixTime(ftOf(2024, 1, 15, 12, 0, 0)));
    EXPECT_EQ(DosTimeToUnixTime(dos(2024, 7, 15, 14, 0, 0)), FileTimeToUnixTime(ftOf(2024, 7, 15, 12, 0, 0)));
    // Without zone the DOS time is the FILETIME as it stands.
    EXPECT_EQ(FileTimeToDosTime(ftOf(2024, 7, 15, 12, 0, 0)), dos(2024, 7, 15, 12, 0, 0));
    EXPECT_DOUBLE_EQ(UtcToLocal(EncodeDateTime(2024, 7, 15, 12, 0, 0)), EncodeDateTime(2024, 7, 15, 14, 0, 0));
    EXPECT_DOUBLE_EQ(LocalToUtc(EncodeDateTime(2024, 1, 15, 13, 0, 0)), EncodeDateTime(2024, 1, 15, 12, 0, 0));
}

TEST(DateTimeUtils, FileTimeToTextMarksInvalidValues)
{
    EXPECT_EQ(FileTimeToText(U64ToFileTime(0x8000000000000000ULL)), QStringLiteral("???"));
    TFormatSettingsScope fixed(TFormatSettings::Fixed());
    const QString t = FileTimeToText(ftOf(2024, 7, 15, 12, 34, 56));
    EXPECT_EQ(t, DateToStr(EncodeDate(2024, 7, 15)) + QStringLiteral(" 12:34:56"));
}
