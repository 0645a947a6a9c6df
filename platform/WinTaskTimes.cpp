// The times of the task service: ISO 8601 durations and boundaries, the local clock, and the
// next run time of a trigger and of a task definition.
#include "WinTaskService.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace win {

// ---- Times --------------------------------------------------------------------------------------

namespace {

// Day zero of OLE dates: a value's whole part counts days from here, its fraction is the time of
// day, so 1.25 is 1899-12-31 06:00.
const QDate OleBase(1899, 12, 30);

// Rounds to the nearest second, because a day fraction such as 08:20 has no exact double and
// truncation could land a second early.
qint64 toSecs(double ole) { return qint64(std::llround(ole * 86400.0)); }
double fromSecs(qint64 s) { return double(s) / 86400.0; }

// Rounds towards minus infinity so that times before the base date still fall on the right day: -1
// second gives day -1, where plain division would give 0.
qint64 floorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

QDate dateOfDay(qint64 day) { return OleBase.addDays(day); }

} // namespace

// Adds up number-and-letter pairs: "P1DT2H30M" gives 86400 + 7200 + 1800 = 95400. A text without
// the leading "P", or with an unknown letter, gives 0 and drops what was summed so far; only an
// empty text gives -1.
qint64 isoDurationSeconds(const QString &text)
{
    const QString s = text.trimmed().toUpper();
    if (s.isEmpty())
        return -1;
    if (!s.startsWith(QLatin1Char('P')))
        return 0;
    qint64 total = 0;
    bool inTime = false;
    QString num;
    for (int i = 1; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isDigit() || c == QLatin1Char('.')) {
            num += c;
            continue;
        }
        const double v = num.toDouble();
        num.clear();
        switch (c.unicode()) {
        case 'T': inTime = true; break;
        case 'Y': total += qint64(v * 365 * 86400); break;
        case 'W': total += qint64(v * 7 * 86400); break;
        case 'D': total += qint64(v * 86400); break;
        case 'H': total += qint64(v * 3600); break;
        // "M" means months before the "T" and minutes after it.
        case 'M': total += qint64(v * (inTime ? 60 : 30 * 86400)); break;
        case 'S': total += qint64(v); break;
        default: return 0;
        }
    }
    return total;
}

// A text without a zone is taken as local time already. Fractions of a second are accepted but
// dropped, and localDate stays untouched when the result is false.
bool isoBoundaryToLocal(const QString &text, double &localDate)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.\\d+)?(Z|[+-]\\d{2}:?\\d{2})?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return false;
    QDate d = date;
    QTime t = time;
    const QString zone = m.captured(7);
    if (!zone.isEmpty()) {
        int offset = 0;
        if (zone != QLatin1String("Z")) {
            QString z = zone.mid(1);
            z.remove(QLatin1Char(':'));
            // In seconds: "+05:30" gives (5 * 60 + 30) * 60 = 19800.
            offset = (z.left(2).toInt() * 60 + z.mid(2, 2).toInt()) * 60;
            if (zone.startsWith(QLatin1Char('-')))
                offset = -offset;
        }
        // The conversion can cross midnight, so date and time are both taken from the result.
        const QDateTime local = QDateTime(date, time, QTimeZone(offset)).toLocalTime();
        d = local.date();
        t = local.time();
    }
    localDate = double(OleBase.daysTo(d)) + double(t.msecsSinceStartOfDay()) / 86400000.0;
    return true;
}

double localNow()
{
    // Date and time come from one reading of the clock, so they cannot disagree around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    return double(OleBase.daysTo(now.date())) + double(now.time().msecsSinceStartOfDay()) / 86400000.0;
}

// Works in whole seconds of local wall-clock time. Walks the days on which the trigger may fire,
// turns each matching day into a base occurrence at the start boundary's time of day, and lets
// consider() keep the earliest run after now.
double nextTriggerTime(const TaskTrigger &t, double now)
{
    if (!t.Enabled)
        return 0;
    if (t.Type != TaskTriggerTime && t.Type != TaskTriggerDaily && t.Type != TaskTriggerWeekly
        && t.Type != TaskTriggerMonthly && t.Type != TaskTriggerMonthlyDow)
        return 0;
    double startDate = 0, endDate = 0;
    if (!isoBoundaryToLocal(t.StartBoundary, startDate))
        return 0;
    const bool hasEnd = isoBoundaryToLocal(t.EndBoundary, endDate);
    const qint64 startS = toSecs(startDate);
    const qint64 endS = hasEnd ? toSecs(endDate) : std::numeric_limits<qint64>::max();
    const qint64 nowS = toSecs(now);
    // An empty interval comes back as -1 and becomes 0, meaning no repetition.
    const qint64 interval = qMax<qint64>(0, isoDurationSeconds(t.RepetitionInterval));
    const qint64 duration = interval > 0 ? isoDurationSeconds(t.RepetitionDuration) : 0; // -1: no end
    const qint64 startDay = floorDiv(startS, 86400);
    const qint64 timeOfDay = startS - startDay * 86400;
    const qint64 nowDay = floorDiv(nowS, 86400);

    qint64 best = std::numeric_limits<qint64>::max();
    // The first run of one base occurrence after now.
    auto consider = [&](qint64 base) {
        if (base < startS || base > endS)
            return;
        qint64 next = base;
        if (base <= nowS) {
            if (interval <= 0)
                return;
            // The first repetition strictly after now: base 08:00, interval 900 s, now 08:20 gives
            // 1200 / 900 + 1 = 2, so 08:30. The duration is exclusive: with one hour, k = 4 is
            // already too late.
            const qint64 k = (nowS - base) / interval + 1;
            if (duration >= 0 && k * interval >= duration)
                return;
            next = base + k * interval;
        }
        if (next <= endS && next < best)
            best = next;
    };

    if (t.Type == TaskTriggerTime) {
        consider(startS);
        return best == std::numeric_limits<qint64>::max() ? 0 : fromSecs(best);
    }

    // Base days from where an earlier occurrence may still repeat into the future.
    qint64 firstDay = startDay;
    // One extra day covers the time of day: a base late on an early day can still be repeating
    // now. Without an end, the look-back is capped at 3660 days to bound the loop.
    if (duration >= 0)
        firstDay = qMax(startDay, nowDay - duration / 86400 - 1);
    else
        firstDay = qMax(startDay, nowDay - 3660);
    // Nine years ahead spans the longest gap between two 29 Februaries, eight years around a year
    // like 2100.
    const qint64 lastDay = qMax(nowDay, startDay) + 366 * 9;
    // Qt numbers Sunday as 7, so % 7 makes it 0. Weeks are counted from the Sunday on or before
    // the start day.
    const qint64 startSunday = startDay - dateOfDay(startDay).dayOfWeek() % 7;
    for (qint64 day = firstDay; day <= lastDay; ++day) {
        const qint64 base = day * 86400 + timeOfDay;
        if (base > endS)
            break;
        const QDate date = dateOfDay(day);
        const int dow = date.dayOfWeek() % 7; // 0 Sunday
        bool fires = false;
        switch (t.Type) {
        case TaskTriggerDaily:
            fires = (day - startDay) % qMax<qint64>(1, t.DaysInterval) == 0;
            break;
        case TaskTriggerWeekly: {
            // Both operands are Sundays, so the division is exact. With an interval of 2 and a
            // start on Wednesday, that Friday is in week 0 and fires; the following Sunday opens
            // week 1 and is skipped.
            const qint64 week = (day - dow - startSunday) / 7;
            fires = (t.DaysOfWeek & (1u << dow)) && week % qMax<qint64>(1, t.WeeksInterval) == 0;
            break;
        }
        case TaskTriggerMonthly: {
            if (!(t.MonthsOfYear & (1u << (date.month() - 1))))
                break;
            const bool last = date.day() == date.daysInMonth();
            // Day 31 uses bit 30, so a day number never collides with bit 31, the last-day flag.
            fires = (t.DaysOfMonth & (1u << (date.day() - 1)))
                    || (last && ((t.DaysOfMonth & 0x80000000u) || t.RunOnLastDayOfMonth));
            break;
        }
        case TaskTriggerMonthlyDow: {
            if (!(t.MonthsOfYear & (1u << (date.month() - 1))) || !(t.DaysOfWeek & (1u << dow)))
                break;
            const int week = (date.day() - 1) / 7;
            // True for the final seven days, 24 to 30 in a 30-day month. Such a day can also be in
            // the fourth week, so either setting may select it.
            const bool lastWeek = date.day() + 7 > date.daysInMonth();
            fires = (week < 4 && (t.WeeksOfMonth & (1u << week)))
                    || (lastWeek && (t.RunOnLastWeekOfMonth || (t.WeeksOfMonth & 0x10)));
            break;
        }
        default:
            break;
        }
        if (!fires)
            continue;
        consider(base);
        if (base > nowS)
            break; // later bases only give later runs
    }
    return best == std::numeric_limits<qint64>::max() ? 0 : fromSecs(best);
}

double nextRunTime(const TaskDefinition &def, double now)
{
    if (!def.Settings.Enabled)
        return 0;
    double best = 0;
    for (const TaskTrigger &t : def.Triggers) {
        const double n = nextTriggerTime(t, now);
        // 0 means the trigger has no further run, so it must not win as the smallest value.
        if (n > 0 && (best == 0 || n < best))
            best = n;
    }
    return best;
}

} // namespace win
