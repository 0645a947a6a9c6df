// The one place where the program's time forms meet:
//  - TDateTime: days since 1899-12-30 as a double, the time of day as the fraction
//    (before that day the integral part counts backwards and the fraction still runs forwards);
//  - FILETIME: 100-ns intervals since 1601-01-01, normally UTC;
//  - DOS date-time: 32 bits, date in the high word, time in the low word, 2-second steps, 1980..2107;
//  - Unix seconds since 1970-01-01.
// Local time is the C library's zone (TZ), taken at the date converted, so a summer date and a winter
// date each get their own offset. No function here raises.
#pragma once

#include <QString>
#include <QtGlobal>

using TDateTime = double;

#ifndef ORV_HAVE_FILETIME
#define ORV_HAVE_FILETIME
// A Windows file time: a 64-bit count of 100-ns intervals since 1601-01-01 in two halves.
struct FILETIME
{
    quint32 dwLowDateTime = 0;
    quint32 dwHighDateTime = 0;
};
#endif

inline quint64 FileTimeToU64(const FILETIME &ft)
{
    return (quint64(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
inline FILETIME U64ToFileTime(quint64 v)
{
    FILETIME ft;
    ft.dwLowDateTime = quint32(v & 0xFFFFFFFFu);
    ft.dwHighDateTime = quint32(v >> 32);
    return ft;
}
inline bool operator==(const FILETIME &a, const FILETIME &b)
{
    return FileTimeToU64(a) == FileTimeToU64(b);
}

// ---- TDateTime building blocks ------------------------------------------------------------------

constexpr TDateTime UnixDateDelta = 25569.0;   // 1970-01-01 as TDateTime
constexpr qint64 MSecsPerDay = 86400000;
constexpr quint64 FileTimeUnixDelta = 116444736000000000ULL; // 1970-01-01 as FILETIME

bool TryEncodeDate(int year, int month, int day, TDateTime &date);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &time);
bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec,
                       TDateTime &value);
// 0 when the parts are invalid.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec = 0);
// Splits a value (rounded to whole milliseconds); false outside the years 1..9999.
bool DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &min, int &sec,
                    int &msec);
// Day of the week, 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

// The current local time and today's date at midnight.
TDateTime Now();
TDateTime Today();
// The current time in UTC.
TDateTime NowUtc();

// Zone conversions of TDateTime values by the offset in force at that moment.
bool TryLocalToUtc(TDateTime local, TDateTime &utc);
bool TryUtcToLocal(TDateTime utc, TDateTime &local);
TDateTime LocalToUtc(TDateTime local); // the value unchanged when it cannot be converted
TDateTime UtcToLocal(TDateTime utc);

// ---- FILETIME, DOS and Unix conversions ---------------------------------------------------------

// FILETIME to TDateTime as stored (no zone); on failure false and the current local time.
bool TryFileTimeToDateTime(const FILETIME &ft, TDateTime &value);
TDateTime FileTimeToDateTime(const FILETIME &ft);
// UTC FILETIME to local TDateTime; false on failure.
bool TryFileTimeToLocalDateTime(const FILETIME &ft, TDateTime &value);
// ... 1980-01-01 on failure.
TDateTime FileTimeToLocalDateTime(const FILETIME &ft);
// TDateTime to FILETIME as it stands / local to UTC. Values before 1601 give 0.
FILETIME DateTimeToFileTime(TDateTime value);
FILETIME LocalDateTimeToFileTime(TDateTime value);

// Converts a FILETIME between the local zone and UTC by the offset at that moment (the value
// unchanged when it cannot be converted).
FILETIME LocalFileTimeToFileTime(const FILETIME &local);
FILETIME FileTimeToLocalFileTime(const FILETIME &utc);

// DOS date-time to TDateTime as it stands; 0 when the DOS value is invalid.
TDateTime SafeFileDateToDateTime(int dosTime);
// TDateTime to DOS date-time (seconds cut to the 2-second step); 0 outside 1980..2107.
int DateTimeToDosTime(TDateTime value);
// UTC FILETIME to local DOS date-time; -1 on failure.
int FileTimeToLocalDosTime(const FILETIME &ft);
// FILETIME to DOS date-time without zone conversion; 0 on failure.
int FileTimeToDosTime(const FILETIME &ft);

// (t - 25569) x 86400 rounded to the nearest second.
qint64 DateTimeToUnixTime(TDateTime value);
// Unsigned 32-bit seconds: s / 86400 + 25569.
TDateTime UnixTimeToDateTime(quint32 seconds);
// Through FileTimeToDateTime (so the current time when the FILETIME does not convert).
quint32 FileTimeToUnixTime(const FILETIME &ft);
FILETIME UnixTimeToFileTime(quint32 seconds);
// Local DOS date-time to Unix seconds (UTC); 0 on failure.
quint32 DosTimeToUnixTime(int dosTime);

// ---- comparing file times ------------------------------------------------------------------------
// Backups decide "changed" by the difference of two file times against a tolerance of whole
// seconds. The difference is taken exactly (to the millisecond) and only then compared: rounding
// each time first could add up to a second to the tolerance and keep a change from being seen.

// A - B in milliseconds (FILETIMEs, or TDateTimes of the same zone).
qint64 FileTimeDiffMs(const FILETIME &A, const FILETIME &B);
qint64 DateTimeDiffMs(TDateTime A, TDateTime B);
// -1 when DiffMs lies more than ToleranceSec seconds below zero, 1 when more above, else 0.
int CompareTimeDiff(qint64 DiffMs, int ToleranceSec);

void ClearFileTime(FILETIME &ft);
// Date and time in the user's short date and long time format; "???" when it does not convert.
QString FileTimeToText(const FILETIME &ft);
