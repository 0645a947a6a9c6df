/*
 * Converts one backup's start settings and alternating-schedule state to ini keys and back, and
 * turns them into texts for display. The constructor takes the task name from the path and calls
 * Reset; LoadFromIni then replaces the defaults, but leaves the path as the constructor set it.
 * SaveToIni rewrites the whole section, while SaveScheduleToIni touches only the keys that a run
 * changes. Both write through the same text helpers, so their output stays in the form LoadFromIni
 * parses: a day number and the milliseconds of that day, each in its own key. The description
 * methods only read the fields.
 */
#include "AutoTask.h"

#include "ProgramSettings.h"
#include "ExtSysUtils.h"
#include "FormatSettings.h"
#include "NumberUtils.h"
#include "OrvConsts.h"
#include "OrvUtils.h"
#include "PathUtils.h"
#include "UnicodeIniFile.h"

#include <cmath>

namespace {

// Day numbers count from 0001-01-01 as day 1; TDateTime 0 is day 693594.
constexpr qint64 DateDelta = 693594;
// A threshold, not a valid minimum: a stored day counts as a date only when it is greater than
// this. The day numbers of TDateTime 0 and 1 (693594 and 693595) and a stored 0 therefore all read
// as "no date".
constexpr qint64 MinStoredDay = 693595; // 1899-12-31
constexpr int MsPerDay = 86400000;

qint64 dayNumber(TDateTime value) { return qint64(std::trunc(value)) + DateDelta; }

// Takes the parts from DecodeDateTime, so the time is rounded to whole milliseconds: 1.0 / 3 gives
// 8 hours, 28800000. A value outside the years 1 to 9999 gives 0.
int msOfDay(TDateTime value)
{
    int y, mo, d, h, mi, s, ms;
    if (!DecodeDateTime(value, y, mo, d, h, mi, s, ms))
        return 0;
    return ((h * 60 + mi) * 60 + s) * 1000 + ms;
}

TDateTime fromDayAndMs(qint64 day, qint64 ms) { return double(day - DateDelta) + double(ms) / MsPerDay; }

// The leading integer of a stored value; the text after ";" is a comment for people.
qint64 leadingInt(const QString &text, qint64 def)
{
    // "28800000 ; 08:00:00" yields 28800000. Text without a semicolon is parsed whole, and text
    // that is no integer yields def.
    const int semi = text.indexOf(QLatin1Char(';'));
    qint64 v = 0;
    return TryStrToInt64((semi < 0 ? text : text.left(semi)).trimmed(), v) ? v : def;
}

QString timeComment(TDateTime value) { return QStringLiteral(" ; ") + FormatDateTime(QStringLiteral("hh:nn:ss"), value); }

QString lastDateText(TDateTime t)
{
    // A LastTime of 0, meaning no run yet, has day number 693594 and is written as 0, which
    // LoadFromIni turns back into 0.
    const qint64 day = dayNumber(t);
    return QString::number(day > MinStoredDay ? day : 0) + DateSuffixText(t);
}

QString lastTimeText(TDateTime t) { return QString::number(msOfDay(t)) + timeComment(t); }

// Unlike lastDateText this keeps small day numbers. LoadFromIni applies the threshold itself and
// puts the time on the current day.
QString backupDateText(TDateTime t) { return QString::number(dayNumber(t)) + DateSuffixText(t); }

QString backupTimeText(TDateTime t)
{
    int ms = msOfDay(t);
    // A start within the first second of the day is stored as exact midnight.
    if (ms < 1000)
        ms = 0;
    return QString::number(ms) + timeComment(t);
}

// Day names by ISO weekday (1 = Monday .. 7 = Sunday; a cycle step past 7 wraps), in the
// program's language.
int wrappedIsoDay(int isoDay) { return ((isoDay - 1) % 7 + 7) % 7 + 1; }
QString longDayName(int isoDay) { return GetLongDayName(wrappedIsoDay(isoDay)); }
QString shortDayName(int isoDay) { return GetShortDayName(wrappedIsoDay(isoDay)); }

// DayOfWeek counts from Sunday = 1, so the shift by 5 moves Monday to the front: Monday 2 gives 7
// % 7 + 1 = 1, Sunday 1 gives 6 + 1 = 7.
int isoWeekday(TDateTime value) { return (DayOfWeek(value) + 5) % 7 + 1; }

QString displayTime(TDateTime value) { return FormatDateTime(DispShortTimeFormat(), value); }

QString dayName(TDateTime value) { return longDayName(isoWeekday(value)); }

} // namespace

TAutoTask::TAutoTask(const QString &AName) : TaskPath(AName)
{
    const QString name = ExtractFileName(AName);
    // Only the last extension is cut. A dot in first position does not count, so a name such as
    // ".daily" stays whole instead of becoming empty.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    TaskName = dot > 0 ? name.left(dot) : name;
    Reset();
}

// Leaves TaskName and TaskPath alone; SaveToIni clears them itself when it wants an empty entry.
void TAutoTask::Reset()
{
    BuProcess = TAutoStart::None;
    ThPr = 3;
    AutoEnd = TInteraction::Delay;
    ErrStatus = 0;
    SchedProps = TSchedule();
    SchedProps.StepMode = 0;
    SchedProps.LastCycleStep = 1000;
    SchedProps.CycleStep = 1;
    SchedProps.CycleWeek = 0;
    SchedProps.CycleLength = 1;
    SchedProps.FullBackupDay = 0;
    SchedProps.SchedMode = TSchedMode::Normal;
    WeekDay = 0x7F;
    RunIfMissed = true;
    LastTime = 0;
    // A third of a day is 08:00 with no date part. Saved and loaded again, this becomes 08:00 of
    // the day of loading.
    NextTime = 1.0 / 3;
}

void TAutoTask::LoadFromIni(const TUnicodeIniFile &IniFile, const QString &Section)
{
    const QString caption = IniFile.ReadString(Section, QStringLiteral("Caption"), TaskName);
    // An empty stored caption keeps the name derived from the path.
    if (!caption.isEmpty())
        TaskName = caption;
    const int mode = IniFile.ReadInteger(Section, QStringLiteral("Mode"), 0);
    BuProcess = FromOrd(mode, TAutoStart::None, TAutoStart::ByRequest, TAutoStart::None);
    const int end = IniFile.ReadInteger(Section, QStringLiteral("AutoEnd"), 1);
    AutoEnd = FromOrd(end, TInteraction::Prompt, TInteraction::None, TInteraction::Delay);
    ThPr = IniFile.ReadInteger(Section, QStringLiteral("Priority"), 3);
    ErrStatus = IniFile.ReadInteger(Section, QStringLiteral("ErrorStatus"), 0);

    // The value packs the day mask in its low byte, RunIfMissed in 0x100 and a marker in 0x200
    // that SaveToIni always sets. All days plus RunIfMissed is 0x7F + 0x100 + 0x200 = 0x37F.
    const int w = IniFile.ReadInteger(Section, QStringLiteral("WeekDay"), 0x7F);
    RunIfMissed = (w & 0x100) != 0;
    // Without the marker bit the day mask of a DailyAt task is ignored and all seven days apply.
    // BuProcess must already be loaded at this point.
    if ((w & 0x200) == 0 && BuProcess == TAutoStart::DailyAt)
        WeekDay = 0x7F;
    else
        WeekDay = quint32(w) & 0xFF;

    const TDateTime today = Today();
    qint64 d = leadingInt(IniFile.ReadString(Section, QStringLiteral("LastDate"), QString()), 0);
    qint64 t = leadingInt(IniFile.ReadString(Section, QStringLiteral("LastTime"), QString()), 0);
    // The time of day is used only together with a real date; otherwise the result is 0, the value
    // for no run yet.
    LastTime = d > MinStoredDay ? fromDayAndMs(d, t) : 0;
    // A last start later than the coming midnight lies in the future, for example after the clock
    // was set back, and is dropped.
    if (LastTime > today + 1)
        LastTime = 0;

    // Missing keys give today at 08:00, since 28800000 ms are 8 hours.
    d = leadingInt(IniFile.ReadString(Section, QStringLiteral("BackupDate"), QString()), dayNumber(today));
    t = leadingInt(IniFile.ReadString(Section, QStringLiteral("BackupTime"), QString()), 28800000);
    NextTime = d > MinStoredDay ? fromDayAndMs(d, t) : today + double(t) / MsPerDay;

    SchedProps.StepMode = IniFile.ReadInteger(Section, QStringLiteral("StepMode"), 0);
    int c = IniFile.ReadInteger(Section, QStringLiteral("Cycles"), 1);
    // Only StepMode 1 keeps the thousands, which carry FullBackupDay; this must come before the
    // split below.
    if (SchedProps.StepMode != 1)
        c %= 1000;
    // In StepMode 1 a stored 3014 splits into FullBackupDay 3 and CycleLength 14. The test is
    // "greater than", so exactly 1000 stays a plain length.
    if (c > 1000) {
        SchedProps.FullBackupDay = c / 1000;
        SchedProps.CycleLength = c % 1000;
    } else {
        SchedProps.FullBackupDay = 0;
        SchedProps.CycleLength = c;
    }
    // Packed like Cycles: 1003 means CycleWeek 1, the second week as weeks count from 0, and
    // CycleStep 3.
    const int a = IniFile.ReadInteger(Section, QStringLiteral("ActCycle"), 1);
    if (a > 1000) {
        SchedProps.CycleWeek = a / 1000;
        SchedProps.CycleStep = a % 1000;
    } else {
        SchedProps.CycleWeek = 0;
        SchedProps.CycleStep = a;
    }
    const int sm = IniFile.ReadInteger(Section, QStringLiteral("SchedMode"), 0);
    SchedProps.SchedMode = FromOrd(sm, TSchedMode::Normal, TSchedMode::Incr2, TSchedMode::Normal);
    SchedProps.LastCycleStep = IniFile.ReadInteger(Section, QStringLiteral("LastCycle"), 1000);
}

void TAutoTask::SaveToIni(TUnicodeIniFile &IniFile, const QString &Section)
{
    // An entry without a path is written as an empty one with default settings. This changes the
    // object too, not just the file.
    if (TaskPath.isEmpty()) {
        Reset();
        TaskName.clear();
        TaskPath.clear();
    }
    // Everything is written anew below, so keys left over from earlier contents cannot survive.
    // SaveScheduleToIni does not erase, because it writes only some of the keys.
    IniFile.EraseSectionValues(Section);
    IniFile.WriteString(Section, QStringLiteral("Name"), TaskPath);
    IniFile.WriteString(Section, QStringLiteral("Caption"), TaskName);
    IniFile.WriteInteger(Section, QStringLiteral("Mode"), int(BuProcess));
    IniFile.WriteInteger(Section, QStringLiteral("AutoEnd"), int(AutoEnd));
    IniFile.WriteInteger(Section, QStringLiteral("Priority"), ThPr);
    IniFile.WriteInteger(Section, QStringLiteral("ErrorStatus"), ErrStatus);
    IniFile.WriteInteger(Section, QStringLiteral("StepMode"), SchedProps.StepMode);
    // The remainder by 1000 recovers CycleLength on loading, so the length has to stay below 1000
    // whenever FullBackupDay is not 0. The same holds for CycleStep and CycleWeek in the next key.
    IniFile.WriteInteger(Section, QStringLiteral("Cycles"), SchedProps.FullBackupDay * 1000 + SchedProps.CycleLength);
    IniFile.WriteInteger(Section, QStringLiteral("ActCycle"), SchedProps.CycleWeek * 1000 + SchedProps.CycleStep);
    IniFile.WriteInteger(Section, QStringLiteral("SchedMode"), int(SchedProps.SchedMode));
    IniFile.WriteInteger(Section, QStringLiteral("LastCycle"), SchedProps.LastCycleStep);
    IniFile.WriteInteger(Section, QStringLiteral("WeekDay"), int(WeekDay) + (RunIfMissed ? 0x100 : 0) + 0x200);
    IniFile.WriteString(Section, QStringLiteral("LastDate"), lastDateText(LastTime));
    IniFile.WriteString(Section, QStringLiteral("LastTime"), lastTimeText(LastTime));
    IniFile.WriteString(Section, QStringLiteral("BackupDate"), backupDateText(NextTime));
    IniFile.WriteString(Section, QStringLiteral("BackupTime"), backupTimeText(NextTime));
}

void TAutoTask::SaveScheduleToIni(TUnicodeIniFile &IniFile, const QString &Section, int ExitCode, bool BuSucceeded)
{
    ErrStatus = ExitCode;
    IniFile.WriteInteger(Section, QStringLiteral("ErrorStatus"), ErrStatus);
    // After a failed run the file keeps its previous cycle position and times; the fields of this
    // object are not rolled back.
    if (!BuSucceeded)
        return;
    IniFile.WriteInteger(Section, QStringLiteral("ActCycle"), SchedProps.CycleWeek * 1000 + SchedProps.CycleStep);
    IniFile.WriteInteger(Section, QStringLiteral("LastCycle"), SchedProps.LastCycleStep);
    IniFile.WriteString(Section, QStringLiteral("LastDate"), lastDateText(LastTime));
    IniFile.WriteString(Section, QStringLiteral("LastTime"), lastTimeText(LastTime));
    IniFile.WriteString(Section, QStringLiteral("BackupDate"), backupDateText(NextTime));
    IniFile.WriteString(Section, QStringLiteral("BackupTime"), backupTimeText(NextTime));
}

bool TAutoTask::WeekdayInSchedule(TDateTime dt) const
{
    // Monday is bit 0, so a Wednesday (3) tests 1 << 2 = 4. The time of day in dt plays no part.
    return (WeekDay & (1u << (isoWeekday(dt) - 1))) != 0;
}

QString TAutoTask::GetScheduleDesc() const
{
    if (TaskPath.isEmpty())
        return {};
    // Compares weekdays and not dates, which tells today apart only while the next start is less
    // than seven days away.
    const bool today = isoWeekday(NextTime) == isoWeekday(Today());
    switch (BuProcess) {
    case TAutoStart::Logon:
        return OrvConsts::rsOnNextLogon();
    case TAutoStart::Daily:
        return OrvConsts::rsTomorrowOnLogon();
    case TAutoStart::DailyAt:
        if (today)
            return OrvConsts::rsTodayAt() + displayTime(NextTime);
        return SafeFormat(OrvConsts::rsNextDayAt(), dayName(NextTime), displayTime(NextTime));
    case TAutoStart::Logoff:
        return SafeFormat(OrvConsts::rsOnLogoffNotBefore(), displayTime(NextTime));
    case TAutoStart::Weekly:
        return OrvConsts::rsFirstLogonOn() + dayName(NextTime);
    case TAutoStart::WeekDay:
        return today ? OrvConsts::rsTodayNextLogoff() : OrvConsts::rsFirstLogoffOn() + dayName(NextTime);
    case TAutoStart::ByRequest:
        return OrvConsts::rsByRequest();
    default:
        return OrvConsts::rsDeactivated();
    }
}

QString TAutoTask::GetAltSchedDesc() const
{
    const TSchedule &s = SchedProps;
    if (s.StepMode < 1)
        return {};
    QString text = s.StepMode == 1 ? QStringLiteral("D") : s.StepMode == 2 ? QStringLiteral("DW") : QStringLiteral("W");
    text += QString::number(s.CycleLength);
    // Indexed by the ordinal of TSchedMode, so the order must follow that enumeration. With
    // StepMode 1, CycleLength 14 and ordinal 3 the text is "D14-D2".
    static const char *const modes[] = {"", "D", "I", "D2", "I2"};
    if (s.SchedMode != TSchedMode::Normal && Ord(s.SchedMode) < 5)
        text += QLatin1Char('-') + QLatin1String(modes[Ord(s.SchedMode)]);
    return text;
}

QString TAutoTask::GetScheduleInfo() const
{
    const TSchedule &s = SchedProps;
    if (s.StepMode == 0)
        return OrvConsts::rsNoSchedule();
    // In these two modes the cycle consists of two halves, so lengths are shown halved below.
    const bool twice = s.SchedMode == TSchedMode::Diff2 || s.SchedMode == TSchedMode::Incr2;
    QString mode;
    switch (s.SchedMode) {
    case TSchedMode::Normal: mode = OrvConsts::rsAsInTask(); break;
    case TSchedMode::Diff:
    case TSchedMode::Diff2: mode = OrvConsts::rsAsInTaskDiff(); break;
    default: mode = OrvConsts::rsAsInTaskIncr(); break;
    }
    const QString crlf = QStringLiteral("\r\n");
    QString result = OrvConsts::rsScheduleMode() + mode + crlf;
    // A daily cycle of whole weeks with its own backup mode is described by weekdays; every other
    // schedule falls through to plain step counts.
    if (s.StepMode == 1 && s.SchedMode != TSchedMode::Normal && s.CycleLength % 7 == 0) {
        // The interval between full backups in weeks. A length of 28 gives 4, or 2 in a doubled
        // mode, while the cycle itself is still reported as 4 weeks. At 1 or less the ordinal is
        // left out.
        int w = s.CycleLength / 7;
        if (twice)
            w /= 2;
        // FullBackupDay counts from 0 = Monday, hence the + 1 for the ISO day name: 3 gives
        // Thursday.
        const QString full = OrvConsts::rsEach() + QLatin1Char(' ') + (w > 1 ? OrdinalText(w) : QString())
                             + longDayName(s.FullBackupDay + 1);
        result += SafeFormat(OrvConsts::rsWeekCycle(), s.CycleLength / 7, full) + crlf
                  + SafeFormat(OrvConsts::rsCurrentStep(), shortDayName(s.CycleStep));
        if (s.CycleLength > 7)
            result += QStringLiteral(", ") + OrdinalText(s.CycleWeek + 1) + OrvConsts::rsWeek();
        return result;
    }
    // A doubled mode with length 14 is shown as "2x7".
    const QString count = twice ? QStringLiteral("2x") + QString::number(s.CycleLength / 2) : QString::number(s.CycleLength);
    const QString step = SafeFormat(OrvConsts::rsCurrentStep(), OrdinalText(s.CycleStep));
    if (s.StepMode == 2)
        result += SafeFormat(OrvConsts::rsDailyWeeklyChange(), count) + crlf + step + QLatin1Char(' ') + OrvConsts::rsWeek();
    else if (s.StepMode == 3)
        result += SafeFormat(OrvConsts::rsWeeklyChange(), count) + crlf + step + OrvConsts::rsWeek();
    else
        result += SafeFormat(OrvConsts::rsDailyChange(), count) + crlf + step + OrvConsts::rsDay();
    return result;
}
