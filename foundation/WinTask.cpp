/*
 * Edits a scheduled task held in memory, and turns its stored ISO texts, type numbers and bit
 * masks into values and readable phrases. A TTaskDefinitionObject keeps triggers and actions as
 * shared objects; TWinTask wraps each in a TWinTaskTrigger or TWinTaskAction that writes straight
 * into the same object, so no separate save into the definition is needed. The wrapper lists and
 * the definition's lists run in parallel by index, and Refresh rebuilds the wrappers whenever the
 * definition's lists are replaced. XML goes in through SetXmlText and comes out through XmlText,
 * which flattens the shared objects into a plain definition. The sources of UTC offset and system
 * version can be replaced, and one mutex guards both.
 */
#include "WinTask.h"
#include "WinTaskInternal.h"
#include "Ordinals.h"

#include "ProgramSettings.h"
#include "ExtSysUtils.h"
#include "FormatSettings.h"
#include "StringUtils.h"
#include "WinTaskConsts.h"


#include <QDateTime>
#include <QMutex>

using namespace WinTaskConsts;
using namespace wintask;

namespace {

// Guards both sources below. They are also called while it is held and a QMutex is not recursive
// by default, so a source must not call OsVersion or one of the two setters: that would deadlock.
QMutex g_sourceMutex;
// Gives minutes, positive east of UTC. While it is unset, the offset of the system clock is used.
TUtcOffsetSource g_utcOffset;
TOsVersionSource g_osVersion;

// The offset in force now, in minutes. The inner block ends the lock before the system's clock is
// asked.
int UtcOffsetMinutes()
{
    {
        QMutexLocker lock(&g_sourceMutex);
        if (g_utcOffset)
            return g_utcOffset();
    }
    return QDateTime::currentDateTime().offsetFromUtc() / 60;
}

// Reads a number inside ISO text: skips what is no digit, takes the run of digits and removes
// the text up to its end.
qint64 ReadIsoNumber(QString &text)
{
    // Signs and separators are skipped alike, so a minus never makes the number negative.
    // "2024-03-05" gives 2024 and leaves "-03-05"; the next call gives 3 and leaves "-05".
    int i = 0;
    while (i < text.size() && !text.at(i).isDigit())
        ++i;
    const int start = i;
    while (i < text.size() && text.at(i).isDigit())
        ++i;
    // An empty run of digits, or one too long for 64 bits, fails to convert and counts as 0. The
    // text is still consumed, so callers that loop move on.
    bool ok = false;
    const qint64 v = text.mid(start, i - start).toLongLong(&ok);
    text.remove(0, i);
    return ok ? v : 0;
}

QString Two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

} // namespace

// ---- Conversions --------------------------------------------------------------------------------

TDateTime IsoToDateTime(const QString &text, bool &hasZone)
{
    // Set before the first return, so the caller gets a defined value for empty or unreadable text
    // too.
    hasZone = false;
    if (text.isEmpty())
        return 0;
    QString s = text;
    // Year, month, day, hour, minute and second, in the order of the text. Parts that are absent
    // read as 0, so "2024-03-05" becomes midnight of that day.
    int parts[6];
    for (int &p : parts)
        p = int(ReadIsoNumber(s));
    TDateTime value = 0;
    // An impossible date, such as month 0 from a text without digits, gives 0, the same value as
    // an empty text.
    if (!TryEncodeDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], 0, value))
        return 0;
    // Whatever is left after the sixth number counts as a zone: "2024-03-05T07:08:09Z" leaves "Z".
    // The zone is reported but not applied, so the result is the clock time as written.
    hasZone = !s.isEmpty();
    return value;
}

TDateTime IsoToDateTime(const QString &text)
{
    bool zone = false;
    return IsoToDateTime(text, zone);
}

QString DateTimeToIso(bool withOffset, TDateTime value)
{
    // Values up to 1.0 stand for "not set" and become an empty text, which IsoToDateTime turns
    // back into 0.
    if (value <= 1.0)
        return QString();
    int y, mo, d, h, mi, s, ms;
    if (!DecodeDateTime(value, y, mo, d, h, mi, s, ms))
        return QString();
    // Milliseconds are decoded but not written, so a round trip cuts the time to whole seconds.
    QString r = QString::number(y).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') + Two(mo)
                + QLatin1Char('-') + Two(d) + QLatin1Char('T') + Two(h) + QLatin1Char(':') + Two(mi)
                + QLatin1Char(':') + Two(s);
    if (withOffset) {
        // This is the offset of the present moment, not the one valid on the date in value.
        const int offset = UtcOffsetMinutes();
        // The sign is written apart from the digits, hence qAbs: -90 gives "-01:30" and 330 gives
        // "+05:30". Zero is written as "Z".
        if (offset == 0)
            r += QLatin1Char('Z');
        else
            r += (offset > 0 ? QLatin1Char('+') : QLatin1Char('-')) + Two(qAbs(offset) / 60) + QLatin1Char(':')
                 + Two(qAbs(offset) % 60);
    }
    return r;
}

// Length of an ISO duration in seconds. Text that does not start with "P", the empty one included,
// gives 0.
qint64 IsoToSeconds(const QString &text)
{
    if (!text.startsWith(QLatin1Char('P'), Qt::CaseInsensitive))
        return 0;
    QString s = text.mid(1);
    // The time form adds up its parts: "PT1H30M" gives 3600 + 1800 = 5400.
    if (s.startsWith(QLatin1Char('T'), Qt::CaseInsensitive)) {
        qint64 total = 0;
        while (!s.isEmpty()) {
            const qint64 n = ReadIsoNumber(s);
            if (s.startsWith(QLatin1Char('H'), Qt::CaseInsensitive))
                total += n * 3600;
            else if (s.startsWith(QLatin1Char('M'), Qt::CaseInsensitive))
                total += n * 60;
            else if (s.startsWith(QLatin1Char('S'), Qt::CaseInsensitive))
                total += n;
            // Drops the unit letter, known or not. This also guarantees that the loop ends, since
            // each pass shortens the text even when no number was found.
            s.remove(0, 1);
        }
        return total;
    }
    // Without a leading "T" one number is read, and it counts only when "D" follows: "P3D" gives
    // 259200, while "P1M" gives 0.
    const qint64 n = ReadIsoNumber(s);
    return s.startsWith(QLatin1Char('D'), Qt::CaseInsensitive) ? n * 86400 : 0;
}

// Counterpart of IsoToSeconds. Zero and negative lengths give an empty text, which the fields of a
// definition use for "not set"; a caller that needs an explicit zero has to write it itself.
QString SecondsToIso(qint64 seconds)
{
    if (seconds <= 0)
        return QString();
    // From one day on, whole days are written and the remainder is dropped: 172800 gives "P2D",
    // and so does 180000.
    if (seconds >= 86400)
        return QStringLiteral("P%1D").arg(seconds / 86400);
    QString r = QStringLiteral("PT");
    // Parts that are zero are left out: 5400 gives "PT1H30M" and 45 gives "PT45S". As seconds is
    // above 0 here, at least one part follows "PT".
    if (seconds / 3600)
        r += QString::number(seconds / 3600) + QLatin1Char('H');
    if (seconds % 3600 / 60)
        r += QString::number(seconds % 3600 / 60) + QLatin1Char('M');
    if (seconds % 60)
        r += QString::number(seconds % 60) + QLatin1Char('S');
    return r;
}

QString DateToDisplayText(TDateTime value)
{
    // Dates before 2000 are shown as nothing, which covers the 0 of an unset or unreadable date.
    if (value < EncodeDate(2000, 1, 1))
        return QString();
    return DateToStr(value) + QLatin1Char(' ') + TimeToStr(value);
}

// Replaces the source used for texts with an offset; an empty source brings back the system
// clock's offset.
void SetUtcOffsetSource(TUtcOffsetSource source)
{
    QMutexLocker lock(&g_sourceMutex);
    g_utcOffset = std::move(source);
}

void SetOsVersionSource(TOsVersionSource source)
{
    QMutexLocker lock(&g_sourceMutex);
    g_osVersion = std::move(source);
}

TOsVersion OsVersion()
{
    {
        QMutexLocker lock(&g_sourceMutex);
        if (g_osVersion)
            return g_osVersion();
    }
    // The system reports itself as the interface level the platform layer stands in for.
    return TOsVersion{2, 10, 0};
}

// Newest task format the reported system knows. The built-in version 2, 10.0 leads to Win10.
TWinTaskCompatibility GetTaskCompatibility()
{
    const TOsVersion v = OsVersion();
    if (v.Platform != 2)
        return TWinTaskCompatibility::AT;
    // The order of the tests matters: majors 5 and 10 upwards are settled first, so the minor
    // number decides only among the rest, where 6.0 gives Vista and 6.1 or 6.3 gives Win7.
    if (v.Major == 5)
        return TWinTaskCompatibility::XP;
    if (v.Major >= 10)
        return TWinTaskCompatibility::Win10;
    return v.Minor == 0 ? TWinTaskCompatibility::Vista : TWinTaskCompatibility::Win7;
}

QString DaysOfWeekText(int mask)
{
    QStringList items; // bit 0 is Sunday, as the Task Scheduler counts
    // GetLongDayName is asked for Sunday as day 7, while bits 1 to 6 already match its numbers.
    // Mask 65 (bits 0 and 6) lists Sunday first, then Saturday.
    for (int i = 0; i < 7; ++i)
        if (mask & (1 << i))
            items << GetLongDayName(i == 0 ? 7 : i);
    return items.join(QStringLiteral(", "));
}

QString WeeksOfMonthText(int mask)
{
    QStringList items;
    // Five bits, lowest first. Bit 4 (value 16) is the one WeeksOfMonth() also sets for the last
    // week of the month.
    for (int i = 0; i < 5; ++i)
        if (mask & (1 << i))
            items << rsWeekOfMonth(i);
    return items.join(QStringLiteral(", "));
}

QString DaysOfMonthText(quint32 mask)
{
    QStringList items;
    // Bit i is day i + 1, so the 31 days fill bits 0 to 30. The mask is unsigned because bit 31 is
    // in use as well.
    for (int i = 0; i < 31; ++i)
        if (mask & (1u << i))
            items << QString::number(i + 1);
    // The top bit means the last day of the month, whatever its number: 0x80000001 lists day 1 and
    // then the word for "last".
    if (mask & 0x80000000u)
        items << rsLast();
    return items.join(QStringLiteral(", "));
}

QString MonthsText(int mask)
{
    const QStringList &names = FormatSettings().LongMonthNames;
    QStringList items;
    // Bit 0 is the first month. value() gives an empty name instead of failing when the list of
    // names is too short.
    for (int i = 0; i < 12; ++i)
        if (mask & (1 << i))
            items << names.value(i);
    return items.join(QStringLiteral(", "));
}

QString FormatCount(qint64 count, const QString &singular, const QString &pluralFmt)
{
    // Exactly 1 takes the fixed singular text; other counts, 0 included, go through the plural
    // format.
    return count == 1 ? singular : SafeFormat(pluralFmt, count);
}

// Words a repetition by its largest unit that is not zero and leaves the rest out: 900 gives 15
// minutes, and 5400 gives the singular text for one hour.
QString RepeatPhrase(qint64 seconds)
{
    if (seconds >= 86400)
        return FormatCount(seconds / 86400, rsEveryDay(), rsEveryDays());
    if (seconds / 3600)
        return FormatCount(seconds / 3600, rsEveryHour(), rsEveryHours());
    if (seconds % 3600 / 60)
        return FormatCount(seconds % 3600 / 60, rsEveryMinute(), rsEveryMinutes());
    return FormatCount(seconds % 60, rsEverySecond(), rsEverySeconds());
}

namespace {

// A duration with its largest unit ("1 day", "12 hours").
QString DurationPhrase(qint64 seconds)
{
    if (seconds >= 86400)
        return FormatCount(seconds / 86400, rsOneDay(), rsDays());
    if (seconds / 3600)
        return FormatCount(seconds / 3600, rsOneHour(), rsHours());
    if (seconds % 3600 / 60)
        return FormatCount(seconds % 3600 / 60, rsOneMinute(), rsMinutes());
    return FormatCount(seconds % 60, rsOneSecond(), rsSeconds());
}

} // namespace

// ---- The definition object ----------------------------------------------------------------------

std::shared_ptr<TTaskDefinitionObject> TTaskDefinitionObject::From(const win::TaskDefinition &def)
{
    // Each trigger and action gets its own shared copy, so that a wrapper can hold and change it
    // while it stays in the list.
    auto obj = std::make_shared<TTaskDefinitionObject>();
    obj->Base = def;
    // The plain lists in Base are kept empty. Triggers and Actions of the object are the one place
    // where these live, so the two cannot drift apart.
    obj->Base.Triggers.clear();
    obj->Base.Actions.clear();
    for (const win::TaskTrigger &t : def.Triggers)
        obj->Triggers.append(std::make_shared<win::TaskTrigger>(t));
    for (const win::TaskAction &a : def.Actions)
        obj->Actions.append(std::make_shared<win::TaskAction>(a));
    return obj;
}

win::TaskDefinition TTaskDefinitionObject::ToDefinition() const
{
    // Reverse of From: copies the shared objects back into plain lists in their present order. The
    // result is independent of later edits.
    win::TaskDefinition def = Base;
    def.Triggers.clear();
    def.Actions.clear();
    for (const auto &t : Triggers)
        def.Triggers.append(*t);
    for (const auto &a : Actions)
        def.Actions.append(*a);
    return def;
}

// ---- Actions ------------------------------------------------------------------------------------

namespace {

TWinTaskActionType ActionTypeOf(int serviceType)
{
    switch (serviceType) {
    case win::TaskActionComHandler: return TWinTaskActionType::Com;
    case win::TaskActionSendEmail: return TWinTaskActionType::Mail;
    case win::TaskActionShowMessage: return TWinTaskActionType::Message;
    // Unknown service numbers are treated as program actions, so the path, arguments and folder
    // stay reachable for them.
    default: return TWinTaskActionType::Exec;
    }
}

int ServiceActionType(TWinTaskActionType t)
{
    // Indexed by the ordinal of the enum, so the order of the entries must follow the order of
    // TWinTaskActionType.
    static const int map[] = {win::TaskActionExec, win::TaskActionComHandler, win::TaskActionSendEmail,
                              win::TaskActionShowMessage};
    return map[Ord(t)];
}

TWinTaskTriggerType TriggerTypeOf(int serviceType)
{
    // Numbers 0 to 9 are the same on both sides and 11 is mapped by hand. All others, 10 included,
    // become Custom.
    if (serviceType >= 0 && serviceType <= 9)
        return TWinTaskTriggerType(serviceType);
    if (serviceType == 11)
        return TWinTaskTriggerType::SessionStateChange;
    return TWinTaskTriggerType::Custom;
}

int ServiceTriggerType(TWinTaskTriggerType t)
{
    if (t <= TWinTaskTriggerType::Logon)
        return int(t);
    // A new trigger of a kind that is neither up to Logon nor SessionStateChange gets 12. The
    // stored number of an existing trigger is not rewritten by its wrapper.
    return t == TWinTaskTriggerType::SessionStateChange ? 11 : 12;
}

// The program path of a program action without its quotes.
QString DequotedPath(const QString &path)
{
    if (!path.startsWith(QLatin1Char('"')))
        return path;
    QString r = DequotedStr(path);
    // When DequotedStr yields nothing although text stands between the quotes, the inner text is
    // quoted afresh and unquoted once more. The size test leaves a bare pair of quotes as empty.
    if (r.isEmpty() && path.size() > 2 && path.endsWith(QLatin1Char('"')))
        r = DequotedStr(QuotedStr(path.mid(1, path.size() - 2)));
    return r;
}

} // namespace

void TWinTaskAction::SetTaskAction(std::shared_ptr<win::TaskAction> action)
{
    // The action stays shared with the definition, so setters take effect there at once. It must
    // not be null, as its type is read next and kept in FActionType for the checks in the getters
    // and setters.
    pAction = std::move(action);
    FActionType = ActionTypeOf(pAction->Type);
}

QString TWinTaskAction::ActionTypeAsString() const { return rsActionType(Ord(FActionType)); }
QString TWinTaskAction::Id() const { return pAction->Id; }
void TWinTaskAction::SetId(const QString &v) { pAction->Id = v; }

QString TWinTaskAction::ApplicationPath() const
{
    // The path, arguments and folder belong to program actions: for other kinds the getters give
    // an empty text and the setters do nothing.
    return FActionType == TWinTaskActionType::Exec ? DequotedPath(pAction->Path) : QString();
}

void TWinTaskAction::SetApplicationPath(const QString &v)
{
    if (FActionType == TWinTaskActionType::Exec)
        pAction->Path = v;
}

QString TWinTaskAction::Arguments() const { return FActionType == TWinTaskActionType::Exec ? pAction->Arguments : QString(); }

void TWinTaskAction::SetArguments(const QString &v)
{
    if (FActionType == TWinTaskActionType::Exec)
        pAction->Arguments = v;
}

QString TWinTaskAction::WorkingDirectory() const
{
    return FActionType == TWinTaskActionType::Exec ? pAction->WorkingDirectory : QString();
}

void TWinTaskAction::SetWorkingDirectory(const QString &v)
{
    if (FActionType == TWinTaskActionType::Exec)
        pAction->WorkingDirectory = v;
}

// ---- Triggers -----------------------------------------------------------------------------------

void TWinTaskTrigger::SetTaskTrigger(std::shared_ptr<win::TaskTrigger> trigger)
{
    // The trigger stays shared with the definition and must not be null.
    pTrigger = std::move(trigger);
    FTriggerType = TriggerTypeOf(pTrigger->Type);
    // Notes whether the start carries a zone, so that times set later are written in the same
    // style. The date itself is not needed here, and an empty start leaves the flag false.
    bool zone = false;
    IsoToDateTime(pTrigger->StartBoundary, zone);
    FTimeZone = zone;
}

void TWinTaskTrigger::SetToDefault(const QString &userId)
{
    // The start is set for every kind of trigger, while the user is ignored by SetLogonUserId
    // unless this is a logon trigger.
    SetStartTime(Now());
    SetLogonUserId(userId);
}

bool TWinTaskTrigger::Is(std::initializer_list<TWinTaskTriggerType> types) const
{
    for (TWinTaskTriggerType t : types)
        if (t == FTriggerType)
            return true;
    return false;
}

QString TWinTaskTrigger::TriggerTypeAsString() const { return rsTriggerType(Ord(FTriggerType)); }
QString TWinTaskTrigger::Id() const { return pTrigger->Id; }
void TWinTaskTrigger::SetId(const QString &v) { pTrigger->Id = v; }
bool TWinTaskTrigger::Enabled() const { return pTrigger->Enabled; }
void TWinTaskTrigger::SetEnabled(bool v) { pTrigger->Enabled = v; }
TDateTime TWinTaskTrigger::StartTime() const { return IsoToDateTime(pTrigger->StartBoundary); }
// A value up to 1.0 clears the start, as DateTimeToIso gives an empty text for it.
void TWinTaskTrigger::SetStartTime(TDateTime v) { pTrigger->StartBoundary = DateTimeToIso(FTimeZone, v); }
TDateTime TWinTaskTrigger::EndTime() const { return IsoToDateTime(pTrigger->EndBoundary); }
// Uses the zone flag taken from the start, so both boundaries are written in one style.
void TWinTaskTrigger::SetEndTime(TDateTime v) { pTrigger->EndBoundary = DateTimeToIso(FTimeZone, v); }
qint64 TWinTaskTrigger::ExecutionTimeLimit() const { return IsoToSeconds(pTrigger->ExecutionTimeLimit); }
// Lengths are in seconds here; 0 or less clears the limit, and the same goes for the interval,
// duration and delays below.
void TWinTaskTrigger::SetExecutionTimeLimit(qint64 s) { pTrigger->ExecutionTimeLimit = SecondsToIso(s); }
qint64 TWinTaskTrigger::Interval() const { return IsoToSeconds(pTrigger->RepetitionInterval); }
void TWinTaskTrigger::SetInterval(qint64 s) { pTrigger->RepetitionInterval = SecondsToIso(s); }
qint64 TWinTaskTrigger::Duration() const { return IsoToSeconds(pTrigger->RepetitionDuration); }
void TWinTaskTrigger::SetDuration(qint64 s) { pTrigger->RepetitionDuration = SecondsToIso(s); }
bool TWinTaskTrigger::StopAtDurationEnd() const { return pTrigger->StopAtDurationEnd; }
void TWinTaskTrigger::SetStopAtDurationEnd(bool v) { pTrigger->StopAtDurationEnd = v; }

qint64 TWinTaskTrigger::Delay() const
{
    // The fixed delay applies to event, boot and logon triggers, the random delay below to time
    // and calendar triggers. For other kinds the getters give 0 and the setters leave the field
    // alone.
    return Is({TWinTaskTriggerType::Event, TWinTaskTriggerType::Boot, TWinTaskTriggerType::Logon}) ? IsoToSeconds(pTrigger->Delay) : 0;
}

void TWinTaskTrigger::SetDelay(qint64 s)
{
    if (Is({TWinTaskTriggerType::Event, TWinTaskTriggerType::Boot, TWinTaskTriggerType::Logon}))
        pTrigger->Delay = SecondsToIso(s);
}

qint64 TWinTaskTrigger::RandomDelay() const
{
    return Is({TWinTaskTriggerType::Time, TWinTaskTriggerType::Daily, TWinTaskTriggerType::Weekly, TWinTaskTriggerType::Monthly, TWinTaskTriggerType::MonthlyDow}) ? IsoToSeconds(pTrigger->RandomDelay) : 0;
}

void TWinTaskTrigger::SetRandomDelay(qint64 s)
{
    if (Is({TWinTaskTriggerType::Time, TWinTaskTriggerType::Daily, TWinTaskTriggerType::Weekly, TWinTaskTriggerType::Monthly, TWinTaskTriggerType::MonthlyDow}))
        pTrigger->RandomDelay = SecondsToIso(s);
}

qint16 TWinTaskTrigger::DaysInterval() const { return Is({TWinTaskTriggerType::Daily}) ? pTrigger->DaysInterval : 0; }

void TWinTaskTrigger::SetDaysInterval(qint16 v)
{
    // Values below 1 are ignored, not raised to 1, so the former interval stays.
    if (Is({TWinTaskTriggerType::Daily}) && v >= 1)
        pTrigger->DaysInterval = v;
}

int TWinTaskTrigger::WeeksInterval() const { return Is({TWinTaskTriggerType::Weekly}) ? pTrigger->WeeksInterval : 0; }

void TWinTaskTrigger::SetWeeksInterval(int v)
{
    // The field has 16 bits: without the upper limit, 40000 would wrap to a negative interval; it
    // is stored as 32767.
    if (Is({TWinTaskTriggerType::Weekly}) && v >= 1)
        pTrigger->WeeksInterval = qint16(qMin(v, 0x7FFF));
}

int TWinTaskTrigger::DaysOfWeek() const { return Is({TWinTaskTriggerType::Weekly, TWinTaskTriggerType::MonthlyDow}) ? pTrigger->DaysOfWeek : 0; }

void TWinTaskTrigger::SetDaysOfWeek(int v)
{
    // Seven bits, bit 0 for Sunday. An empty choice (0) is refused, so the former days stay.
    if (Is({TWinTaskTriggerType::Weekly, TWinTaskTriggerType::MonthlyDow}) && v >= 1 && v <= 127)
        pTrigger->DaysOfWeek = quint16(v);
}

int TWinTaskTrigger::WeeksOfMonth() const
{
    if (!Is({TWinTaskTriggerType::MonthlyDow}))
        return 0;
    // Joins the mask and the separate last-week flag: mask 3 with the flag set gives 3 | 16 = 19.
    return pTrigger->WeeksOfMonth | (pTrigger->RunOnLastWeekOfMonth ? 16 : 0);
}

void TWinTaskTrigger::SetWeeksOfMonth(int v)
{
    // Writes the mask and leaves the last-week flag as it is. With the flag set, storing 1 still
    // reads back as 17, so taking out the last week also needs SetRunOnLastWeekOfMonth(false).
    if (Is({TWinTaskTriggerType::MonthlyDow}) && v >= 1 && v <= 31)
        pTrigger->WeeksOfMonth = quint16(v);
}

quint32 TWinTaskTrigger::DaysOfMonth() const { return Is({TWinTaskTriggerType::Monthly}) ? pTrigger->DaysOfMonth : 0; }

void TWinTaskTrigger::SetDaysOfMonth(quint32 v)
{
    // Bit i is day i + 1 and bit 31 the last day, as DaysOfMonthText reads them; a mask without
    // days is ignored.
    if (Is({TWinTaskTriggerType::Monthly}) && v != 0)
        pTrigger->DaysOfMonth = v;
}

int TWinTaskTrigger::MonthsOfYear() const { return Is({TWinTaskTriggerType::Monthly, TWinTaskTriggerType::MonthlyDow}) ? pTrigger->MonthsOfYear : 0; }

void TWinTaskTrigger::SetMonthsOfYear(int v)
{
    // Twelve bits, one for each month: 1 is January alone, 4095 the whole year.
    if (Is({TWinTaskTriggerType::Monthly, TWinTaskTriggerType::MonthlyDow}) && v >= 1 && v <= 4095)
        pTrigger->MonthsOfYear = quint16(v);
}

bool TWinTaskTrigger::RunOnLastDayOfMonth() const { return Is({TWinTaskTriggerType::Monthly}) && pTrigger->RunOnLastDayOfMonth; }

void TWinTaskTrigger::SetRunOnLastDayOfMonth(bool v)
{
    if (Is({TWinTaskTriggerType::Monthly}))
        pTrigger->RunOnLastDayOfMonth = v;
}

// Reports the flag alone; bit 16 of the week mask does not show here.
bool TWinTaskTrigger::RunOnLastWeekOfMonth() const { return Is({TWinTaskTriggerType::MonthlyDow}) && pTrigger->RunOnLastWeekOfMonth; }

void TWinTaskTrigger::SetRunOnLastWeekOfMonth(bool v)
{
    if (Is({TWinTaskTriggerType::MonthlyDow}))
        pTrigger->RunOnLastWeekOfMonth = v;
}

// An empty user on a logon trigger means the logon of any user, as TriggerString words it.
QString TWinTaskTrigger::LogonUserId() const { return Is({TWinTaskTriggerType::Logon}) ? pTrigger->UserId : QString(); }

void TWinTaskTrigger::SetLogonUserId(const QString &v)
{
    if (Is({TWinTaskTriggerType::Logon}))
        pTrigger->UserId = v;
}

QString TWinTaskTrigger::Subscription() const { return Is({TWinTaskTriggerType::Event}) ? pTrigger->Subscription : QString(); }

void TWinTaskTrigger::SetSubscription(const QString &v)
{
    if (Is({TWinTaskTriggerType::Event}))
        pTrigger->Subscription = v;
}

// One sentence for the list of triggers. It switches on the stored service number, so kinds
// without a case, such as 11, get the text for unknown triggers.
QString TWinTaskTrigger::TriggerString() const
{
    const TDateTime start = StartTime();
    const QString date = DateToStr(start);
    const QString time = FormatDateTime(QStringLiteral("hh:nn"), start);
    // Start text for boot, logon and event triggers, which may have no start at all; the suffix is
    // then empty.
    const QString suffix = start >= 1.0 ? SafeFormat(rsStartSuffix(), time, date) : QString();
    QString text;
    switch (pTrigger->Type) {
    case win::TaskTriggerTime:
        text = SafeFormat(rsTimeTrigger(), time, date);
        break;
    case win::TaskTriggerDaily:
        if (pTrigger->DaysInterval <= 1)
            text = SafeFormat(rsDailyTrigger(), time);
        else
            text = SafeFormat(rsDailyNTrigger(), time, qint64(pTrigger->DaysInterval));
        break;
    case win::TaskTriggerWeekly:
        if (pTrigger->WeeksInterval <= 1)
            text = SafeFormat(rsWeeklyTrigger(), time, DaysOfWeekText(DaysOfWeek()), date);
        else
            text = SafeFormat(rsWeeklyNTrigger(), time, DaysOfWeekText(DaysOfWeek()), qint64(pTrigger->WeeksInterval), date);
        break;
    case win::TaskTriggerMonthly:
        text = SafeFormat(rsMonthlyTrigger(), time, DaysOfMonthText(DaysOfMonth()), MonthsText(MonthsOfYear()), date);
        break;
    case win::TaskTriggerMonthlyDow:
        text = SafeFormat(rsMonthlyDowTrigger(), WeeksOfMonthText(WeeksOfMonth()), DaysOfWeekText(DaysOfWeek()),
                          MonthsText(MonthsOfYear()), date);
        break;
    case win::TaskTriggerIdle:
        // The cases that return directly skip the repetition text at the end.
        return rsIdleTrigger();
    case win::TaskTriggerRegistration:
        return rsRegistrationTrigger();
    case win::TaskTriggerBoot:
        return rsBootTrigger() + suffix;
    case win::TaskTriggerLogon:
        return (LogonUserId().isEmpty() ? rsLogonAnyTrigger() : SafeFormat(rsLogonUserTrigger(), LogonUserId())) + suffix;
    case win::TaskTriggerEvent:
        return rsEventTrigger() + suffix;
    default:
        return rsUnknownTrigger();
    }
    // The repetition of a time or calendar trigger.
    const qint64 interval = Interval();
    if (interval > 0) {
        // A repetition without a duration goes on without end: interval 900 and duration 0 give
        // the endless phrase with 15 minutes.
        const qint64 duration = Duration();
        text += duration > 0 ? SafeFormat(rsRepeatSuffix(), RepeatPhrase(interval), DurationPhrase(duration))
                             : SafeFormat(rsRepeatEndless(), RepeatPhrase(interval));
    }
    return text;
}

// ---- Collections --------------------------------------------------------------------------------

TWinTaskAction *TWinTaskActions::New(TWinTaskActionType type)
{
    auto a = std::make_shared<win::TaskAction>();
    a->Type = ServiceActionType(type);
    // The same object goes into the definition and into the wrapper, at the end of both lists, so
    // their indexes stay equal.
    FTask->Definition()->Actions.append(a);
    return Add(a);
}

// Wraps an action without adding it to the definition, which must hold it already: New appends it
// first and Refresh takes it from there.
TWinTaskAction *TWinTaskActions::Add(std::shared_ptr<win::TaskAction> action)
{
    auto item = std::make_unique<TWinTaskAction>();
    item->SetTaskAction(std::move(action));
    FItems.push_back(std::move(item));
    // The wrapper is held by its own pointer, so the returned address survives growth of the list.
    // It ends when the item is removed or the list is cleared.
    return FItems.back().get();
}

void TWinTaskActions::ClearAll()
{
    // Empties the definition as well, unlike the Clear that Refresh calls before reading the
    // definition's lists.
    FTask->Definition()->Actions.clear();
    FItems.clear();
}

void TWinTaskActions::Remove(int index)
{
    auto &list = FTask->Definition()->Actions;
    // Takes the same index out of both lists to keep them parallel. Each list is checked against
    // its own size, and an index outside is ignored.
    if (index >= 0 && index < list.size())
        list.removeAt(index);
    if (index >= 0 && index < Count())
        FItems.erase(FItems.begin() + index);
}

TWinTaskTrigger *TWinTaskTriggers::New(TWinTaskTriggerType type)
{
    auto t = std::make_shared<win::TaskTrigger>();
    t->Type = ServiceTriggerType(type);
    FTask->Definition()->Triggers.append(t);
    return Add(t);
}

TWinTaskTrigger *TWinTaskTriggers::Add(std::shared_ptr<win::TaskTrigger> trigger)
{
    auto item = std::make_unique<TWinTaskTrigger>();
    // Reads the type and zone flag from the trigger, so the type has to be set before the trigger
    // is wrapped, as New does.
    item->SetTaskTrigger(std::move(trigger));
    FItems.push_back(std::move(item));
    return FItems.back().get();
}

void TWinTaskTriggers::ClearAll()
{
    FTask->Definition()->Triggers.clear();
    FItems.clear();
}

void TWinTaskTriggers::Remove(int index)
{
    auto &list = FTask->Definition()->Triggers;
    if (index >= 0 && index < list.size())
        list.removeAt(index);
    if (index >= 0 && index < Count())
        FItems.erase(FItems.begin() + index);
}

// ---- Settings -----------------------------------------------------------------------------------

qint64 TWinTaskIdleSettings::IdleDuration() const { return IsoToSeconds(pDefinition->Base.Settings.IdleDuration); }
// 0 or less clears the duration, as with the wait timeout.
void TWinTaskIdleSettings::SetIdleDuration(qint64 s) { pDefinition->Base.Settings.IdleDuration = SecondsToIso(s); }
qint64 TWinTaskIdleSettings::WaitTimeout() const { return IsoToSeconds(pDefinition->Base.Settings.IdleWaitTimeout); }
void TWinTaskIdleSettings::SetWaitTimeout(qint64 s) { pDefinition->Base.Settings.IdleWaitTimeout = SecondsToIso(s); }
bool TWinTaskIdleSettings::StopOnIdleEnd() const { return pDefinition->Base.Settings.StopOnIdleEnd; }
void TWinTaskIdleSettings::SetStopOnIdleEnd(bool v) { pDefinition->Base.Settings.StopOnIdleEnd = v; }
bool TWinTaskIdleSettings::RestartOnIdle() const { return pDefinition->Base.Settings.RestartOnIdle; }
void TWinTaskIdleSettings::SetRestartOnIdle(bool v) { pDefinition->Base.Settings.RestartOnIdle = v; }

// The idle settings get the same definition reference, so both parts edit one settings record.
TWinTaskSettings::TWinTaskSettings(TTaskDefinitionRef def) : pDefinition(def), FIdleSettings(def) {}

bool TWinTaskSettings::AllowDemandStart() const { return S().AllowDemandStart; }
void TWinTaskSettings::SetAllowDemandStart(bool v) { S().AllowDemandStart = v; }
bool TWinTaskSettings::AllowHardTerminate() const { return S().AllowHardTerminate; }
void TWinTaskSettings::SetAllowHardTerminate(bool v) { S().AllowHardTerminate = v; }
bool TWinTaskSettings::Hidden() const { return S().Hidden; }
void TWinTaskSettings::SetHidden(bool v) { S().Hidden = v; }
bool TWinTaskSettings::WakeToRun() const { return S().WakeToRun; }
void TWinTaskSettings::SetWakeToRun(bool v) { S().WakeToRun = v; }
bool TWinTaskSettings::RunOnlyIfIdle() const { return S().RunOnlyIfIdle; }
void TWinTaskSettings::SetRunOnlyIfIdle(bool v) { S().RunOnlyIfIdle = v; }
bool TWinTaskSettings::RunIfMissed() const { return S().StartWhenAvailable; }
void TWinTaskSettings::SetRunIfMissed(bool v) { S().StartWhenAvailable = v; }
bool TWinTaskSettings::RunOnlyIfNetwork() const { return S().RunOnlyIfNetworkAvailable; }
void TWinTaskSettings::SetRunOnlyIfNetwork(bool v) { S().RunOnlyIfNetworkAvailable = v; }
bool TWinTaskSettings::DisallowOnBatteries() const { return S().DisallowStartIfOnBatteries; }
void TWinTaskSettings::SetDisallowOnBatteries(bool v) { S().DisallowStartIfOnBatteries = v; }
bool TWinTaskSettings::StopOnBatteries() const { return S().StopIfGoingOnBatteries; }
void TWinTaskSettings::SetStopOnBatteries(bool v) { S().StopIfGoingOnBatteries = v; }

TWinTaskCompatibility TWinTaskSettings::Compatibility() const
{
    const int c = S().Compatibility;
    // Stored levels outside the enum are drawn to its ends: -1 gives AT and 6 gives Win10.
    return c <= 0 ? TWinTaskCompatibility::AT : c >= 4 ? TWinTaskCompatibility::Win10 : TWinTaskCompatibility(c);
}

void TWinTaskSettings::SetCompatibility(TWinTaskCompatibility v) { S().Compatibility = int(v); }

TMultipleInstances TWinTaskSettings::MultipleInstances() const
{
    const int m = S().MultipleInstances;
    // Numbers outside 1 to 3 are read as Parallel; the stored number stays until the setter is
    // used.
    return m >= 1 && m <= 3 ? TMultipleInstances(m) : TMultipleInstances::Parallel;
}

void TWinTaskSettings::SetMultipleInstances(TMultipleInstances v) { S().MultipleInstances = int(v); }
// Whole hours, rounded down: "PT90M" is 5400 seconds and gives 1.
int TWinTaskSettings::ExecutionTimeLimit() const { return int(IsoToSeconds(S().ExecutionTimeLimit) / 3600); }
// 72 hours are stored as "P3D", and 0 clears the limit. The widening to 64 bits comes before the
// multiplication, so many hours cannot overflow an int.
void TWinTaskSettings::SetExecutionTimeLimit(int hours) { S().ExecutionTimeLimit = SecondsToIso(qint64(hours) * 3600); }

int TWinTaskSettings::DeleteExpiredTaskAfter() const
{
    // An empty text means that no deletion is set and is told apart from "delete at once", which
    // is 0.
    if (S().DeleteExpiredTaskAfter.isEmpty())
        return -1;
    return int(IsoToSeconds(S().DeleteExpiredTaskAfter) / 3600);
}

void TWinTaskSettings::SetDeleteExpiredTaskAfter(int hours)
{
    if (hours < 0)
        S().DeleteExpiredTaskAfter.clear();
    else if (hours == 0)
        S().DeleteExpiredTaskAfter = QStringLiteral("PT0S");
    else
        S().DeleteExpiredTaskAfter = SecondsToIso(qint64(hours) * 3600);
}

// Minutes, not hours as above: 15 is stored as "PT15M".
int TWinTaskSettings::RestartInterval() const { return int(IsoToSeconds(S().RestartInterval) / 60); }
void TWinTaskSettings::SetRestartInterval(int minutes) { S().RestartInterval = SecondsToIso(qint64(minutes) * 60); }
int TWinTaskSettings::RestartCount() const { return S().RestartCount; }
void TWinTaskSettings::SetRestartCount(int v) { S().RestartCount = v; }

TThreadPriority TWinTaskSettings::Priority() const
{
    // Eleven stored levels, 0 the most urgent, fall onto seven priorities. Levels 4 to 6 and
    // numbers out of range give Normal.
    switch (S().Priority) {
    case 0: return TThreadPriority::TimeCritical;
    case 1: return TThreadPriority::Highest;
    case 2: case 3: return TThreadPriority::Higher;
    case 7: case 8: return TThreadPriority::Lower;
    case 9: return TThreadPriority::Lowest;
    case 10: return TThreadPriority::Idle;
    default: return TThreadPriority::Normal;
    }
}

void TWinTaskSettings::SetPriority(TThreadPriority v)
{
    // Indexed by the priority from Idle up to TimeCritical, so the order must follow the enum.
    // Each entry reads back as the same priority, but a stored 2 or 8 becomes 3 or 7 once it is
    // read and set again.
    static const int map[] = {10, 9, 7, 5, 3, 1, 0};
    S().Priority = map[qBound(0, int(v), 6)];
}

// ---- The definition -----------------------------------------------------------------------------

TWinTask::TWinTask(TTaskDefinitionRef definition)
    : pDefinition(std::move(definition)), FActions(this), FTriggers(this), FSettings(pDefinition)
{
}

TWinTask::~TWinTask() = default;

// Builds the wrappers anew from the definition, in its order. Pointers to earlier wrappers must
// not be used afterwards, and FSelectedAction keeps its value.
void TWinTask::Refresh()
{
    FTriggers.Clear();
    FActions.Clear();
    for (const auto &t : pDefinition->Triggers)
        FTriggers.Add(t);
    for (const auto &a : pDefinition->Actions)
        FActions.Add(a);
}

TWinTaskAction *TWinTask::NewAction(TWinTaskActionType type)
{
    TWinTaskAction *a = FActions.New(type);
    // The new action becomes the selected one; it is the last because New appends.
    FSelectedAction = FActions.Count() - 1;
    return a;
}

TWinTaskTrigger *TWinTask::NewTrigger(TWinTaskTriggerType type)
{
    TWinTaskTrigger *t = FTriggers.New(type);
    // Starts now, and for a logon trigger is bound to the task's user. The selection is about
    // actions and does not change.
    t->SetToDefault(UserId());
    return t;
}

bool TWinTask::DeleteAction(int index)
{
    // An index outside the list removes nothing and still counts as success.
    if (index < 0 || index >= FActions.Count())
        return true;
    FActions.Remove(index);
    return true;
}

bool TWinTask::DeleteTrigger(int index)
{
    if (index < 0 || index >= FTriggers.Count())
        return true;
    FTriggers.Remove(index);
    return true;
}

// Finds the first program action whose path ends with filter, in any case: "app.exe" finds
// "C:\Tools\App.exe". The result is also kept as the selected action, -1 when none fits.
int TWinTask::IndexOfApp(const QString &filter)
{
    FSelectedAction = -1;
    for (int i = 0; i < FActions.Count(); ++i) {
        TWinTaskAction *a = FActions.Items(i);
        // ApplicationPath() has the quotes removed, so a quoted path can match by its end too.
        if (a->ActionType() == TWinTaskActionType::Exec && a->ApplicationPath().endsWith(filter, Qt::CaseInsensitive)) {
            FSelectedAction = i;
            break;
        }
    }
    return FSelectedAction;
}

int TWinTask::IndexOfNextExecAction(int start)
{
    FSelectedAction = -1;
    // The search includes start itself, so to go on from a hit the caller passes its index + 1. A
    // negative start begins at 0, and a search without a hit clears the selection to -1.
    for (int i = qMax(0, start); i < FActions.Count(); ++i)
        if (FActions.Items(i)->ActionType() == TWinTaskActionType::Exec) {
            FSelectedAction = i;
            break;
        }
    return FSelectedAction;
}

TDateTime TWinTask::Date() const { return IsoToDateTime(D().Date); }
// Written without a zone, unlike trigger times, which follow the style of their start.
void TWinTask::SetDate(TDateTime v) { D().Date = DateTimeToIso(false, v); }
QString TWinTask::DateAsString() const { return DateToDisplayText(Date()); }

TLogonType TWinTask::LogonType() const
{
    const int t = D().LogonType;
    // Stored numbers outside 0 to 6 are read as None.
    return t >= 0 && t <= 6 ? TLogonType(t) : TLogonType::None;
}

void TWinTask::SetLogonType(TLogonType v) { D().LogonType = int(v); }

QString TWinTask::XmlText() const { return win::taskDefinitionToXml(pDefinition->ToDefinition()); }

void TWinTask::SetXmlText(const QString &xml)
{
    // Parsed into a local definition, and the result goes to Check before the present task is
    // touched.
    win::TaskDefinition def;
    Check(win::taskDefinitionFromXml(xml, def));
    const auto obj = TTaskDefinitionObject::From(def);
    // The contents are exchanged, not the object: the settings hold a reference to this same
    // definition and would otherwise go on editing the old one.
    pDefinition->Base = obj->Base;
    pDefinition->Triggers = obj->Triggers;
    pDefinition->Actions = obj->Actions;
    // Needed because the wrappers still point to the former triggers and actions.
    Refresh();
}

QString TWinTask::CompatibilityAsString() const
{
    // Uses the level after Compatibility() has limited it, so the text index stays within the enum
    // even for odd stored numbers.
    return rsCompatibility(Ord(const_cast<TWinTask *>(this)->FSettings.Compatibility()));
}
