/*
 * Converts between TDateTime, FILETIME, DOS and Unix times, mostly through one common form: a
 * linear count of milliseconds since 1899-12-30 00:00. The helpers in the unnamed namespace turn
 * each form into that count, check its range and shift it between UTC and local time; the public
 * functions chain them and choose what to return on failure. The linear count matters because a
 * TDateTime before 1899-12-30 is not linear, its fraction running against its sign. Conversions by
 * zone go through the C library, while plain FILETIME and DOS conversions leave the zone alone.
 */
#include "foundation/DateTimeUtils.h"

#include "foundation/FormatSettings.h"

#include <QDateTime>

#include <cerrno>
#include <cmath>
#include <ctime>

namespace {

// Days from 1601-01-01 (FILETIME epoch) to 1899-12-30 (TDateTime epoch).
constexpr qint64 FileTimeDateDeltaDays = 109205;
// TDateTime range: 0001-01-01 .. 9999-12-31.
constexpr qint64 MinDay = -693593;
// The last valid day, inclusive. Range checks on milliseconds therefore use (MaxDay + 1) *
// MSecsPerDay as an exclusive bound.
constexpr qint64 MaxDay = 2958465;

// 1900 is not a leap year, 2000 is.
bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m indexes the table directly, so callers test for 1..12 first, in the same condition and before
// this call.
int daysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Day number (days since 1899-12-30) of a civil date; the caller checks the ranges.
qint64 dayNumber(int y, int m, int d)
{
    // Howard Hinnant's days-from-civil, shifted from 1970-01-01 to 1899-12-30.
    const qint64 yr = y - (m <= 2 ? 1 : 0);
    // Years start in March here, which puts the leap day at the end. A 400-year era always has
    // 146097 days, and the adjustment makes the division floor for negative years.
    const qint64 era = (yr >= 0 ? yr : yr - 399) / 400;
    const qint64 yoe = yr - era * 400;
    const qint64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count at 1970-01-01 and 25569 that date as TDateTime. For 1970-01-01
    // itself: yr 1969, era 4, yoe 369, doy 306, doe 135080, so 584388 + 135080 - 719468 + 25569 =
    // 25569.
    return era * 146097 + doe - 719468 + 25569;
}

// The inverse of dayNumber, by the same March-based years: 25569 gives era 4, doe 135080, yoe 369,
// doy 306, mp 10 and so 1970-01-01.
void civilFromDayNumber(qint64 dn, int &y, int &m, int &d)
{
    // Howard Hinnant's algorithm on days since 1970-01-01.
    qint64 z = dn - 25569 + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    qint64 yr = yoe + era * 400;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March = 0, so 10 and 11 are January and February, which belong to the next
    // calendar year; the line below adds it.
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yr + (m <= 2 ? 1 : 0));
}

// A TDateTime as a linear count of milliseconds since 1899-12-30 00:00; false outside 1..9999.
bool toLinearMs(TDateTime t, qint64 &ms)
{
    // Must come first: NaN passes the range comparisons below, and casting it to an integer is
    // undefined.
    if (!std::isfinite(t))
        return false;
    const double dayPart = std::trunc(t);
    if (dayPart < double(MinDay) || dayPart > double(MaxDay))
        return false;
    const qint64 day = qint64(dayPart);
    // The fraction runs forwards even for negative values: -1.25 is 06:00 on 1899-12-29, so its
    // size is added to day -1.
    qint64 timeMs = qint64(std::llround(std::fabs(t - dayPart) * double(MSecsPerDay)));
    ms = day * MSecsPerDay + timeMs;
    // Rounding can yield a full 86400000 ms, which carries into the next day. On the last day that
    // leaves the range, hence the second check.
    if (ms < MinDay * MSecsPerDay || ms >= (MaxDay + 1) * MSecsPerDay)
        return false;
    return true;
}

// The inverse of toLinearMs. C++ division truncates towards zero, so a negative remainder is moved
// to the day before: -64800000 ms becomes day -1 plus 21600000 ms, returned as -1 - 0.25 = -1.25.
TDateTime fromLinearMs(qint64 ms)
{
    qint64 day = ms / MSecsPerDay;
    qint64 timeMs = ms % MSecsPerDay;
    if (timeMs < 0) {
        timeMs += MSecsPerDay;
        --day;
    }
    const double time = double(timeMs) / double(MSecsPerDay);
    return day >= 0 ? double(day) + time : double(day) - time;
}

bool linearMsInRange(qint64 ms)
{
    return ms >= MinDay * MSecsPerDay && ms < (MaxDay + 1) * MSecsPerDay;
}

// Linear ms <-> FILETIME (100 ns since 1601).
constexpr qint64 FileTimeEpochMs = FileTimeDateDeltaDays * MSecsPerDay;

bool fileTimeToLinearMs(const FILETIME &ft, qint64 &ms)
{
    const quint64 v = FileTimeToU64(ft);
    // Values with the top bit set would be negative as a signed 64-bit file time and are refused.
    if (v >= 0x8000000000000000ULL)
        return false;
    // Division by 10000 drops the ticks below a millisecond. Callers that must keep them add them
    // back.
    ms = qint64(v / 10000) - FileTimeEpochMs;
    return linearMsInRange(ms);
}

FILETIME linearMsToFileTime(qint64 ms)
{
    const qint64 sinceEpoch = ms + FileTimeEpochMs;
    // A FILETIME cannot express moments before 1601; they become 0.
    if (sinceEpoch < 0)
        return FILETIME{};
    return U64ToFileTime(quint64(sinceEpoch) * 10000);
}

// Seconds and milliseconds of a linear ms count relative to the Unix epoch, flooring.
void splitUnix(qint64 ms, qint64 &secs, int &rest)
{
    qint64 u = ms - qint64(25569) * MSecsPerDay;
    secs = u / 1000;
    rest = int(u % 1000);
    // One millisecond before the epoch gives secs 0 and rest -1, corrected to secs -1 and rest
    // 999, so rest is always 0..999.
    if (rest < 0) {
        rest += 1000;
        --secs;
    }
}

// Lets localtime_r apply the offset valid at that moment. It works in whole seconds, so the
// milliseconds are split off first and added back at the end.
bool utcMsToLocalMs(qint64 utcMs, qint64 &localMs)
{
    qint64 secs;
    int rest;
    splitUnix(utcMs, secs, rest);
    const time_t tt = time_t(secs);
    struct tm tmv {};
    if (!localtime_r(&tt, &tmv))
        return false;
    const int year = tmv.tm_year + 1900;
    if (year < 1 || year > 9999)
        return false;
    localMs = dayNumber(year, tmv.tm_mon + 1, tmv.tm_mday) * MSecsPerDay
              + (qint64(tmv.tm_hour) * 3600 + tmv.tm_min * 60 + tmv.tm_sec) * 1000 + rest;
    return linearMsInRange(localMs);
}

// Breaks the local count into calendar fields and lets mktime find the offset. For a local time
// that a clock change skips or repeats, the choice is mktime's.
bool localMsToUtcMs(qint64 localMs, qint64 &utcMs)
{
    qint64 day = localMs / MSecsPerDay;
    qint64 timeMs = localMs % MSecsPerDay;
    if (timeMs < 0) {
        timeMs += MSecsPerDay;
        --day;
    }
    int y, m, d;
    civilFromDayNumber(day, y, m, d);
    struct tm tmv {};
    tmv.tm_year = y - 1900;
    tmv.tm_mon = m - 1;
    tmv.tm_mday = d;
    tmv.tm_hour = int(timeMs / 3600000);
    tmv.tm_min = int(timeMs / 60000 % 60);
    tmv.tm_sec = int(timeMs / 1000 % 60);
    // -1 asks mktime to decide by itself whether summer time applies on that date.
    tmv.tm_isdst = -1;
    errno = 0;
    const time_t tt = mktime(&tmv);
    // -1 is also the valid result for one second before the Unix epoch, so only a set errno marks
    // failure; that is why it is cleared before the call.
    if (tt == time_t(-1) && errno != 0)
        return false;
    utcMs = (qint64(tt) * 1000 + timeMs % 1000) + qint64(25569) * MSecsPerDay;
    return linearMsInRange(utcMs);
}

// DOS date-time <-> linear ms (no zone).
bool dosToLinearMs(int dosTime, qint64 &ms)
{
    // From 2044 on the year sets the top bit and dosTime is negative; shifting it unsigned keeps
    // the sign out of the fields.
    const quint32 v = quint32(dosTime);
    const int date = int(v >> 16);
    const int time = int(v & 0xFFFF);
    const int year = (date >> 9) + 1980;
    const int month = (date >> 5) & 15;
    const int day = date & 31;
    const int hour = time >> 11;
    const int min = (time >> 5) & 63;
    const int sec = (time & 31) * 2;
    // The bit fields can hold impossible values such as month 15 or second 62. A dosTime of 0 has
    // month 0 and fails here too.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23
        || min > 59 || sec > 59)
        return false;
    ms = dayNumber(year, month, day) * MSecsPerDay + (qint64(hour) * 3600 + min * 60 + sec) * 1000;
    return true;
}

bool linearMsToDos(qint64 ms, int &dosTime)
{
    qint64 day = ms / MSecsPerDay;
    qint64 timeMs = ms % MSecsPerDay;
    if (timeMs < 0) {
        timeMs += MSecsPerDay;
        --day;
    }
    int y, m, d;
    civilFromDayNumber(day, y, m, d);
    // The year field has 7 bits counted from 1980, so 2107 is the last year that fits.
    if (y < 1980 || y > 2107)
        return false;
    const int secs = int(timeMs / 1000);
    const int hour = secs / 3600, min = secs / 60 % 60, sec = secs % 60;
    const quint32 date = quint32(((y - 1980) << 9) | (m << 5) | d);
    // Seconds are stored in steps of two, so 59 is stored as 29 and reads back as 58.
    const quint32 time = quint32((hour << 11) | (min << 5) | (sec / 2));
    dosTime = int((date << 16) | time);
    return true;
}

} // namespace

// ---- TDateTime building blocks ------------------------------------------------------------------

bool TryEncodeDate(int year, int month, int day, TDateTime &date)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1
        || day > daysInMonth(year, month))
        return false;
    date = double(dayNumber(year, month, day));
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &time)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0
        || msec > 999)
        return false;
    time = double((qint64(hour) * 3600 + min * 60 + sec) * 1000 + msec) / double(MSecsPerDay);
    return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec,
                       TDateTime &value)
{
    TDateTime d, t;
    if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, min, sec, msec, t))
        return false;
    // Before 1899-12-30 the time is subtracted to move away from zero: 1899-12-29 06:00 is -1 -
    // 0.25 = -1.25.
    value = d >= 0 ? d + t : d - t;
    return true;
}

// The failure value 0 is also the valid date 1899-12-30; use TryEncodeDate where the two must be
// told apart.
TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime d = 0;
    return TryEncodeDate(year, month, day, d) ? d : 0;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    TDateTime v = 0;
    return TryEncodeDateTime(year, month, day, hour, min, sec, msec, v) ? v : 0;
}

// Leaves the output arguments untouched on failure. Because of the rounding in toLinearMs, a value
// less than half a millisecond before midnight decodes as 00:00 of the next day.
bool DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &min, int &sec,
                    int &msec)
{
    qint64 ms;
    if (!toLinearMs(value, ms))
        return false;
    qint64 dn = ms / MSecsPerDay;
    qint64 timeMs = ms % MSecsPerDay;
    if (timeMs < 0) {
        timeMs += MSecsPerDay;
        --dn;
    }
    civilFromDayNumber(dn, year, month, day);
    hour = int(timeMs / 3600000);
    min = int(timeMs / 60000 % 60);
    sec = int(timeMs / 1000 % 60);
    msec = int(timeMs % 1000);
    return true;
}

int DayOfWeek(TDateTime value)
{
    const qint64 dn = qint64(std::trunc(value));
    // 1899-12-30 was a Saturday (7).
    qint64 r = (dn + 6) % 7;
    // The remainder of a negative number is negative in C++. Day -7 gives -1, corrected to 6, and
    // so 7, a Saturday like day 0.
    if (r < 0)
        r += 7;
    return int(r) + 1;
}

TDateTime NowUtc()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    return fromLinearMs(ms + qint64(25569) * MSecsPerDay);
}

TDateTime Now()
{
    const qint64 utc = QDateTime::currentMSecsSinceEpoch() + qint64(25569) * MSecsPerDay;
    qint64 local;
    // When the zone conversion fails, the UTC time is returned instead.
    return fromLinearMs(utcMsToLocalMs(utc, local) ? local : utc);
}

TDateTime Today()
{
    return std::trunc(Now());
}

bool TryLocalToUtc(TDateTime local, TDateTime &utc)
{
    qint64 l, u;
    if (!toLinearMs(local, l) || !localMsToUtcMs(l, u))
        return false;
    utc = fromLinearMs(u);
    return true;
}

bool TryUtcToLocal(TDateTime utc, TDateTime &local)
{
    qint64 u, l;
    if (!toLinearMs(utc, u) || !utcMsToLocalMs(u, l))
        return false;
    local = fromLinearMs(l);
    return true;
}

TDateTime LocalToUtc(TDateTime local)
{
    // Preset because TryLocalToUtc writes its output only on success; UtcToLocal relies on the
    // same rule.
    TDateTime r = local;
    TryLocalToUtc(local, r);
    return r;
}

TDateTime UtcToLocal(TDateTime utc)
{
    TDateTime r = utc;
    TryUtcToLocal(utc, r);
    return r;
}

// ---- FILETIME, DOS and Unix conversions ---------------------------------------------------------

bool TryFileTimeToDateTime(const FILETIME &ft, TDateTime &value)
{
    qint64 ms;
    if (!fileTimeToLinearMs(ft, ms)) {
        // The output is set on failure as well, and FileTimeToDateTime depends on that, as it
        // ignores the result.
        value = Now();
        return false;
    }
    value = fromLinearMs(ms);
    return true;
}

TDateTime FileTimeToDateTime(const FILETIME &ft)
{
    TDateTime v;
    TryFileTimeToDateTime(ft, v);
    return v;
}

bool TryFileTimeToLocalDateTime(const FILETIME &ft, TDateTime &value)
{
    qint64 u, l;
    if (!fileTimeToLinearMs(ft, u) || !utcMsToLocalMs(u, l))
        return false;
    value = fromLinearMs(l);
    return true;
}

TDateTime FileTimeToLocalDateTime(const FILETIME &ft)
{
    TDateTime v;
    if (!TryFileTimeToLocalDateTime(ft, v))
        v = EncodeDate(1980, 1, 1);
    return v;
}

FILETIME DateTimeToFileTime(TDateTime value)
{
    qint64 ms;
    if (!toLinearMs(value, ms))
        return FILETIME{};
    return linearMsToFileTime(ms);
}

FILETIME LocalDateTimeToFileTime(TDateTime value)
{
    qint64 l, u;
    if (!toLinearMs(value, l))
        return FILETIME{};
    if (!localMsToUtcMs(l, u))
        u = l;
    return linearMsToFileTime(u);
}

FILETIME LocalFileTimeToFileTime(const FILETIME &local)
{
    qint64 l, u;
    if (!fileTimeToLinearMs(local, l) || !localMsToUtcMs(l, u))
        return local;
    // Keep the sub-millisecond part of the input.
    const quint64 sub = FileTimeToU64(local) % 10000;
    // The milliseconds are converted and the remaining ticks (0..9999) added afterwards, so the
    // 100-ns precision of the input survives.
    return U64ToFileTime(FileTimeToU64(linearMsToFileTime(u)) + sub);
}

FILETIME FileTimeToLocalFileTime(const FILETIME &utc)
{
    qint64 u, l;
    if (!fileTimeToLinearMs(utc, u) || !utcMsToLocalMs(u, l))
        return utc;
    const quint64 sub = FileTimeToU64(utc) % 10000;
    return U64ToFileTime(FileTimeToU64(linearMsToFileTime(l)) + sub);
}

TDateTime SafeFileDateToDateTime(int dosTime)
{
    qint64 ms;
    if (!dosToLinearMs(dosTime, ms))
        return 0;
    return fromLinearMs(ms);
}

int DateTimeToDosTime(TDateTime value)
{
    qint64 ms;
    int dos = 0;
    if (!toLinearMs(value, ms) || !linearMsToDos(ms, dos))
        return 0;
    return dos;
}

int FileTimeToLocalDosTime(const FILETIME &ft)
{
    qint64 u, l;
    int dos;
    // Each step runs only if the one before succeeded. The failure value -1 has month 15 and can
    // never be a valid DOS time.
    if (!fileTimeToLinearMs(ft, u) || !utcMsToLocalMs(u, l) || !linearMsToDos(l, dos))
        return -1;
    return dos;
}

int FileTimeToDosTime(const FILETIME &ft)
{
    qint64 ms;
    int dos;
    if (!fileTimeToLinearMs(ft, ms) || !linearMsToDos(ms, dos))
        return 0;
    return dos;
}

qint64 DateTimeToUnixTime(TDateTime value)
{
    // Treats the value as linear, which holds from 1899-12-30 onwards.
    return qint64(std::llround((value - UnixDateDelta) * 86400.0));
}

TDateTime UnixTimeToDateTime(quint32 seconds)
{
    return double(seconds) / 86400.0 + UnixDateDelta;
}

quint32 FileTimeToUnixTime(const FILETIME &ft)
{
    return quint32(DateTimeToUnixTime(FileTimeToDateTime(ft)));
}

qint64 FileTimeDiffMs(const FILETIME &A, const FILETIME &B)
{
    const quint64 a = FileTimeToU64(A), b = FileTimeToU64(B);
    // 100-ns ticks; rounded to the nearest millisecond, away from zero at the half
    const qint64 ticks = a >= b ? qint64(a - b) : -qint64(b - a);
    // Adding half a millisecond before the division rounds: 4999 ticks give 0, 5000 give 1 and
    // -5000 give -1.
    return ticks >= 0 ? (ticks + 5000) / 10000 : -((-ticks + 5000) / 10000);
}

qint64 DateTimeDiffMs(TDateTime A, TDateTime B)
{
    return qint64(std::llround((A - B) * 86400000.0));
}

int CompareTimeDiff(qint64 DiffMs, int ToleranceSec)
{
    // Widened before multiplying so that a large tolerance cannot overflow an int. The limit
    // itself counts as equal: at 2 seconds, 2000 ms gives 0 and 2001 ms gives 1.
    const qint64 tolerance = qint64(ToleranceSec) * 1000;
    if (DiffMs < -tolerance)
        return -1;
    if (DiffMs > tolerance)
        return 1;
    return 0;
}

FILETIME UnixTimeToFileTime(quint32 seconds)
{
    return U64ToFileTime(quint64(seconds) * 10000000ULL + FileTimeUnixDelta);
}

quint32 DosTimeToUnixTime(int dosTime)
{
    qint64 l, u;
    if (!dosToLinearMs(dosTime, l) || !localMsToUtcMs(l, u))
        return 0;
    const qint64 secs = (u - qint64(25569) * MSecsPerDay) / 1000;
    // DOS dates run to 2107, but unsigned 32-bit seconds end in 2106, so the latest ones yield 0.
    if (secs < 0 || secs > qint64(0xFFFFFFFFu))
        return 0;
    return quint32(secs);
}

void ClearFileTime(FILETIME &ft)
{
    ft = FILETIME{};
}

QString FileTimeToText(const FILETIME &ft)
{
    qint64 ms;
    if (!fileTimeToLinearMs(ft, ms))
        return QStringLiteral("???");
    const TFormatSettings &fs = FormatSettings();
    // Formats the time as stored, without a zone conversion; for local time the caller converts
    // first.
    return FormatDateTime(fs.ShortDateFormat + QLatin1Char(' ') + fs.LongTimeFormat, fromLinearMs(ms), fs);
}
