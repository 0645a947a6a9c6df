/*
 * Converts scheduled-task values between the form the wizard edits and the form a task definition
 * holds, and registers the result. ReadTriggerValues fills the page's values from a trigger and
 * ApplyTriggerValues writes them back; both go through the day-mask converters, because page and
 * service start the week on different days. The trigger handed to ApplyTriggerValues has to be of
 * the type TriggerTypeOfCycle gives for the same values. ApplyDefinitionValues then sets the rest
 * of the definition, and RegisterScheduledTask stores it under its name. The remaining functions
 * split minutes or seconds into a number with a unit and prepare names, queries, file lists and
 * dates.
 */
#include "TaskSchedUtils.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinTask.h"

#include <cmath>

namespace {

// A TDateTime counts days, with the time of day as the fraction, so one minute is 1 / 1440.
constexpr int MinutesPerDay = 1440;

// The date and time rounded to whole minutes.
TDateTime RoundToMinutes(TDateTime value) { return std::round(value * MinutesPerDay) / MinutesPerDay; }

// Text that already starts with a quote stays as it is, so a quoted path is not quoted twice.
// Empty text stays empty.
QString QuotedIfBlank(const QString &s)
{
    return s.contains(QLatin1Char(' ')) && !s.startsWith(QLatin1Char('"')) ? QLatin1Char('"') + s + QLatin1Char('"') : s;
}

QString Unquoted(QString s)
{
    s = s.trimmed();
    // The size test keeps a lone quote character from counting as both the opening and the closing
    // one.
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}

} // namespace

TUnitNumber RepeatMinutesShown(int minutes)
{
    // Hours are used only when nothing is lost: 120 shows as 2 hours, 90 stays 90 minutes.
    if (minutes % 60 != 0)
        return {1, minutes, 1439, 10};
    return {0, minutes / 60, 167, 1};
}

// The start values of a unit; a number entered in another unit is not converted.
TUnitNumber RepeatUnitReset(int unit) { return unit == 0 ? TUnitNumber{0, 1, 167, 1} : TUnitNumber{1, 30, 1439, 10}; }

int RepeatMinutesRead(int unit, int number) { return unit == 0 ? number * 60 : number; }

TUnitNumber LimitMinutesShown(int minutes)
{
    // Whole days, and everything from 10080 minutes (7 days) up, show as days: 4320 gives 3, while
    // 10140 gives 7 and drops the odd hour.
    if (minutes % MinutesPerDay == 0 || minutes >= 10080)
        return {0, minutes / MinutesPerDay, 365, 1};
    // Below one day an uneven number of minutes is kept exactly, so 90 stays 90 minutes. From one
    // day up the hours below take over: 1500 gives 25 hours, and 1530 gives 25 as well.
    if (minutes % 60 != 0 && minutes < MinutesPerDay)
        return {2, minutes, 1439, 10};
    return {1, minutes / 60, 167, 1};
}

TUnitNumber LimitUnitReset(int unit)
{
    switch (unit) {
    case 0: return {0, 3, 3650, 1};
    case 1: return {1, 6, 167, 1};
    default: return {2, 30, 1439, 10};
    }
}

int LimitMinutesRead(int unit, int number)
{
    return unit == 0 ? number * MinutesPerDay : unit == 1 ? number * 60 : number;
}

TUnitNumber DelaySecondsShown(qint64 seconds)
{
    // The tests run from the largest unit down. 7200 shows as 2 hours and 5400 as 90 minutes; from
    // 12 hours up only whole hours remain, so 45000 gives 12. Zero shows as 0 hours.
    if (seconds % 3600 == 0 || seconds >= 12 * 3600)
        return {0, int(seconds / 3600), 24, 1};
    // From 30 minutes up the odd seconds are dropped: 1830 shows as 30 minutes, while 90 seconds
    // stays 90 seconds.
    if (seconds % 60 == 0 || seconds >= 30 * 60)
        return {1, int(seconds / 60), 719, 10};
    return {2, int(seconds), 599, 10};
}

TUnitNumber DelayUnitReset(int unit)
{
    switch (unit) {
    case 0: return {0, 1, 24, 1};
    case 1: return {1, 1, 719, 10};
    default: return {2, 30, 599, 10};
    }
}

qint64 DelaySecondsRead(int unit, int number)
{
    // The number is widened before the multiplication, so the product is formed in 64 bits.
    return unit == 0 ? qint64(number) * 3600 : unit == 1 ? qint64(number) * 60 : number;
}

bool ValidScheduledTaskName(const QString &name)
{
    static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
    // An empty name passes, since there is no character to reject.
    for (QChar c : name)
        if (c.unicode() < 32 || forbidden.contains(c))
            return false;
    return true;
}

QString InvalidTaskNameChars() { return QStringLiteral("* ? < > : \" / \\ |"); }

QString DefaultWakeUpQuery()
{
    // Kept on one line, the form WakeUpQueryFromEditing also produces.
    return QStringLiteral("<QueryList><Query Id=\"0\" Path=\"System\"><Select Path=\"System\">*[System[Provider[@Name="
                          "'Microsoft-Windows-Kernel-Power'] and (EventID=107 or EventID=507)]]</Select></Query>"
                          "</QueryList>");
}

QString WakeUpQueryForEditing(const QString &query)
{
    return QString(query).replace(QStringLiteral("><"), QStringLiteral(">\r\n<"));
}

QString WakeUpQueryFromEditing(const QString &text)
{
    // Line breaks vanish without leaving a blank, so a word split over two lines is joined: "a",
    // break, "b" becomes "ab".
    QString s = text;
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    return s;
}

QString TaskPickerFolder(const QString &field, const QString &taskFolder)
{
    // Works on a copy, because CutNextQuotedItem takes the first item out of the string it gets.
    QString s = field.trimmed();
    const QString first = CutNextQuotedItem(s, QLatin1Char(','), QLatin1Char('"')).trimmed();
    if (!first.isEmpty() && IsAbsolutePath(first))
        return ExtractFilePath(first);
    return taskFolder;
}

QString AppendPickedTaskFiles(const QString &field, const QStringList &picked, const QString &taskFolder)
{
    QString s = field.trimmed();
    for (const QString &file : picked) {
        if (file.isEmpty())
            continue;
        // The comma separates the items of the field, so a name that holds one has to be quoted or
        // it would be read as two files. A file that is already listed is appended again.
        const QString item = QuoteIfContains(MakeRelativePath(taskFolder, file), QStringLiteral(" ,"));
        s = s.isEmpty() ? item : s + QLatin1Char(',') + item;
    }
    return s;
}

// Monday alone (1) becomes 2, Sunday alone (0x40) becomes 1, and both together (0x41) become 3.
// Bits above the seventh are dropped.
int MondayFirstToService(int mask)
{
    // the list's last bit (Sunday) becomes bit 0, the others move up by one
    return ((mask & 0x3F) << 1) | ((mask >> 6) & 1);
}

// The exact inverse for seven-bit masks: 3 gives 0x41 again.
int ServiceToMondayFirst(int mask) { return ((mask >> 1) & 0x3F) | ((mask & 1) << 6); }

TWinTaskTriggerType TriggerTypeOfCycle(const TSchedTriggerValues &values)
{
    switch (values.Cycle) {
    case TSchedCycle::Daily: return TWinTaskTriggerType::Daily;
    case TSchedCycle::Weekly: return TWinTaskTriggerType::Weekly;
    // Monthly is the one cycle with two trigger types, chosen by whether the page names days of
    // the month or weekdays.
    case TSchedCycle::Monthly: return values.MonthByDays ? TWinTaskTriggerType::Monthly : TWinTaskTriggerType::MonthlyDow;
    case TSchedCycle::OneTime: return TWinTaskTriggerType::Time;
    case TSchedCycle::Logon: return TWinTaskTriggerType::Logon;
    case TSchedCycle::WakeUp: return TWinTaskTriggerType::Event;
    }
    return TWinTaskTriggerType::Daily;
}

// The common values are written first, then those of the trigger's own type. A new trigger comes
// with 0 for both old boundaries; since 0 is not above 1.0, it skips the one-minute end and gets
// the chosen expiry.
void ApplyTriggerValues(TWinTaskTrigger &t, const TSchedTriggerValues &v, const TAdvancedSettings &adv,
                        TDateTime oldStart, TDateTime oldEnd)
{
    t.SetEnabled(v.Enabled);
    // The expiry: a trigger that had no sound end gets its old start plus one minute; else the
    // chosen expiry. Without expiry the end is cleared.
    if (!adv.UseEndDate)
        t.SetEndTime(0);
    else if (!(oldStart < oldEnd) && oldStart > 1.0)
        t.SetEndTime(oldStart + 1.0 / MinutesPerDay);
    else
        t.SetEndTime(RoundToMinutes(adv.EndDate));
    t.SetStopAtDurationEnd(adv.StopEndDuration);
    // The settings hold minutes, the trigger seconds. Without repetition both values are cleared,
    // so that an earlier repetition does not stay in an edited trigger.
    if (adv.RepeatTask) {
        t.SetDuration(qint64(adv.MinutesDuration) * 60);
        t.SetInterval(qint64(adv.MinutesInterval) * 60);
    } else {
        t.SetDuration(0);
        t.SetInterval(0);
    }
    // Zero stands for no limit; ReadTriggerValues takes it the same way.
    t.SetExecutionTimeLimit(adv.UseLimit ? qint64(adv.MinutesLimit) * 60 : 0);
    const TDateTime start = RoundToMinutes(v.Start);
    // The choice goes by the type of the trigger, not by v.Cycle, so a trigger of another type
    // would take the wrong set of values.
    switch (t.TriggerType()) {
    case TWinTaskTriggerType::Time:
        t.SetStartTime(start);
        t.SetRandomDelay(v.UseRandomDelay ? v.RandomDelay : 0);
        break;
    case TWinTaskTriggerType::Daily:
        // An interval of 1 is expressed by EveryDay, so the number itself starts at 2.
        t.SetDaysInterval(qint16(v.EveryDay ? 1 : qBound(2, v.DaysInterval, 99)));
        t.SetStartTime(start);
        break;
    case TWinTaskTriggerType::Weekly:
        t.SetWeeksInterval(qBound(1, v.WeeksInterval, 99));
        // With no day ticked Monday is taken (page mask 1, service mask 2), so that the trigger
        // has at least one day.
        t.SetDaysOfWeek(MondayFirstToService((v.WeekDays & 0x7F) ? v.WeekDays : 1));
        t.SetStartTime(start);
        break;
    case TWinTaskTriggerType::Monthly:
        // All 32 bits are passed on, with bit 31 for the last day. An empty mask means day 1.
        t.SetDaysOfMonth(v.MonthDays ? v.MonthDays : 1u);
        // No month ticked means all twelve.
        t.SetMonthsOfYear((v.Months & 0xFFF) ? v.Months & 0xFFF : 0xFFF);
        t.SetStartTime(start);
        break;
    case TWinTaskTriggerType::MonthlyDow:
        t.SetWeeksOfMonth((v.MonthWeeks & 0x1F) ? v.MonthWeeks & 0x1F : 1);
        t.SetDaysOfWeek(MondayFirstToService((v.MonthWeekDays & 0x7F) ? v.MonthWeekDays : 1));
        t.SetMonthsOfYear((v.Months & 0xFFF) ? v.Months & 0xFFF : 0xFFF);
        t.SetStartTime(start);
        break;
    case TWinTaskTriggerType::Event:
    case TWinTaskTriggerType::Logon:
        if (t.TriggerType() == TWinTaskTriggerType::Event)
            t.SetSubscription(v.Subscription.isEmpty() ? DefaultWakeUpQuery() : v.Subscription);
        else
            t.SetLogonUserId(v.LogonUser);
        // A start of 0 records that no activation time was chosen; ReadTriggerValues turns it back
        // into Activate = false.
        t.SetStartTime(v.Activate ? start : 0);
        t.SetDelay(v.UseDelay ? v.Delay : 0);
        break;
    default:
        break;
    }
}

// Only the fields that belong to the trigger's type are set, the others keep what the caller
// passed in, so pass structures holding the defaults. When the result is false, the common fields
// have already been overwritten.
bool ReadTriggerValues(const TWinTaskTrigger &t, TDateTime registrationDate, TDateTime now, TSchedTriggerValues &v,
                       TAdvancedSettings &adv)
{
    v.Enabled = t.Enabled();
    // A start of 1.0 or less counts as not set, and the page then offers the current minute.
    const TDateTime start = t.StartTime() > 1.0 ? t.StartTime() : RoundToMinutes(now);
    v.Start = start;
    const TDateTime end = t.EndTime();
    // An end that has already passed counts as no expiry, just like an end of 0.
    adv.UseEndDate = end > now;
    // The date shown is set to the last second of its day: an end at noon becomes 23:59:59 that
    // day. Without an expiry a date about a year after the registration is prepared.
    adv.EndDate = adv.UseEndDate ? std::floor(end) + 1.0 - 1.0 / 86400 : registrationDate + 366 - 1.0 / 86400;
    adv.RepeatTask = t.Interval() != 0;
    if (adv.RepeatTask) {
        // Odd seconds are dropped by the division; an interval of 90 seconds reads as 1 minute.
        adv.MinutesInterval = int(t.Interval() / 60);
        adv.MinutesDuration = int(t.Duration() / 60);
    }
    adv.StopEndDuration = t.StopAtDurationEnd();
    adv.UseLimit = t.ExecutionTimeLimit() != 0;
    if (adv.UseLimit)
        adv.MinutesLimit = int(t.ExecutionTimeLimit() / 60);
    auto readDelay = [&] {
        // Asks the trigger itself, because v.Start may already hold the current time in place of a
        // missing start.
        v.Activate = t.StartTime() > 1.0;
        v.UseDelay = t.Delay() > 0;
        if (v.UseDelay)
            v.Delay = t.Delay();
    };
    switch (t.TriggerType()) {
    case TWinTaskTriggerType::Event:
        v.Cycle = TSchedCycle::WakeUp;
        v.Subscription = t.Subscription();
        readDelay();
        return true;
    case TWinTaskTriggerType::Time:
        v.Cycle = TSchedCycle::OneTime;
        v.UseRandomDelay = t.RandomDelay() > 0;
        if (v.UseRandomDelay)
            v.RandomDelay = t.RandomDelay();
        return true;
    case TWinTaskTriggerType::Daily:
        v.Cycle = TSchedCycle::Daily;
        v.EveryDay = t.DaysInterval() <= 1;
        if (!v.EveryDay)
            v.DaysInterval = t.DaysInterval();
        return true;
    case TWinTaskTriggerType::Weekly:
        v.Cycle = TSchedCycle::Weekly;
        v.WeeksInterval = t.WeeksInterval();
        v.WeekDays = ServiceToMondayFirst(t.DaysOfWeek());
        return true;
    case TWinTaskTriggerType::Monthly:
        v.Cycle = TSchedCycle::Monthly;
        v.MonthByDays = true;
        // The trigger keeps the last day as a separate flag; the page expects it as bit 31 of the
        // day mask.
        v.MonthDays = t.DaysOfMonth() | (t.RunOnLastDayOfMonth() ? 0x80000000u : 0u);
        v.Months = t.MonthsOfYear();
        return true;
    case TWinTaskTriggerType::MonthlyDow:
        v.Cycle = TSchedCycle::Monthly;
        v.MonthByDays = false;
        // Here the last week is likewise folded in, as bit 4.
        v.MonthWeeks = t.WeeksOfMonth() | (t.RunOnLastWeekOfMonth() ? 0x10 : 0);
        v.MonthWeekDays = ServiceToMondayFirst(t.DaysOfWeek());
        v.Months = t.MonthsOfYear();
        return true;
    case TWinTaskTriggerType::Logon:
        // The page needs a user name to edit a logon trigger, so one without a user is refused.
        if (t.LogonUserId().isEmpty())
            return false;
        v.Cycle = TSchedCycle::Logon;
        v.LogonUser = t.LogonUserId();
        readDelay();
        return true;
    default:
        return false;
    }
}

void ApplyDefinitionValues(TWinTask &task, const TSchedSaveValues &save, const TSchedProgramPage &page,
                           const QString &keptArguments, const QString &taskFolder, const TAdvancedSettings &adv)
{
    task.SetDescription(save.Description);
    task.SetUserData(OrvUserData(save.Kind, save.TaskText));
    task.SetLogonType(save.LoggedOnUser ? TLogonType::Token : TLogonType::Password);
    task.SetHighestRunLevel(save.HighestPrivileges);
    // An empty name leaves the account of the definition as it is.
    if (!save.UserName.isEmpty())
        task.SetUserId(save.UserName);
    TWinTaskSettings *s = task.Settings();
    s->SetRunIfMissed(adv.ReRun);
    s->SetDisallowOnBatteries(adv.PowerOnly);
    // Stopping on batteries is written only together with the rule not to start on them.
    s->SetStopOnBatteries(adv.PowerOnly && adv.StopBattery);
    s->SetWakeToRun(adv.WakeUp);
    s->SetRunOnlyIfNetwork(adv.NetworkOnly);
    // Only a level below Vista is raised; a higher one that the task already has is kept.
    if (s->Compatibility() < TWinTaskCompatibility::Vista)
        s->SetCompatibility(GetTaskCompatibility());

    // The first program action is reused and a new one is added only when there is none, so other
    // actions of the task stay.
    int index = task.IndexOfNextExecAction(0);
    TWinTaskAction *action = index >= 0 ? task.Actions(index) : task.NewAction(TWinTaskActionType::Exec);
    // A task made by an older copy of the program in another folder runs this copy.
    const QString path = Unquoted(action->ApplicationPath());
    // Must end in a separator, as it is joined directly to a file name below.
    const QString programDir = ExtractFilePath(save.ProgramFile);
    // An action without a path gets the running program. One from another folder keeps its file
    // name and changes only the folder: with the program in C:\New, D:\Old\b.exe becomes
    // C:\New\b.exe. A path in the program's own folder is left untouched.
    if (path.isEmpty())
        action->SetApplicationPath(QuotedIfBlank(save.ProgramFile));
    else if (ExtractFilePath(path).compare(programDir, Qt::CaseInsensitive) != 0)
        action->SetApplicationPath(QuotedIfBlank(programDir + ExtractFileName(path)));
    action->SetWorkingDirectory(QuotedIfBlank(save.WorkDir));
    action->SetArguments(SavedArguments(page, keptArguments, taskFolder));
}

int RegisterFailureResult(quint32 errorCode)
{
    // The low word of a Windows result code holds the system error: 0x8007052E gives 1326 and so
    // 4, 0x80070005 gives 5 and so 2.
    const quint32 low = errorCode & 0xFFFFu;
    return (low >= 1326 && low <= 1332) || low == 87 ? 4 : 2;
}

int RegisterScheduledTask(TWinTaskFolder &folder, const QString &taskName, TWinTask &task, const QString &userName,
                          const QString &password, int &taskNr, QString &errorText)
{
    errorText.clear();
    // The index counts from 0 and is negative on failure; taskNr then keeps its old value.
    const int index = folder.RegisterTask(taskName, &task, userName, password);
    if (index >= 0) {
        taskNr = index + 1;
        return 1;
    }
    // Code and message are taken before the refresh below, so that they describe this failure.
    const quint32 code = folder.ErrorCode();
    errorText = gtx("Could not create or modify scheduled task!") + QLatin1Char('\n') + SystemErrorText(code)
                + QStringLiteral(" - ") + folder.ErrorMessage();
    // The folder's definitions show the store again, not the edit that failed.
    folder.Refresh();
    return RegisterFailureResult(code);
}

// The caller owns the definition. It exists only in memory until RegisterScheduledTask is called
// with it.
std::unique_ptr<TWinTask> NewScheduledTaskDefinition(TWinTaskScheduler &scheduler, const QString &programFile,
                                                     const QString &arguments)
{
    std::unique_ptr<TWinTask> task = scheduler.NewTask();
    task->SetDescription(QStringLiteral("This task was created by Orvane"));
    task->SetAuthor(GetCurrentUserName());
    task->SetUserId(GetDomainUserName());
    task->SetDate(Now());
    task->SetLogonType(TLogonType::Token);
    TWinTaskAction *action = task->NewAction(TWinTaskActionType::Exec);
    action->SetApplicationPath(QuotedIfBlank(programFile));
    action->SetWorkingDirectory(QString());
    action->SetArguments(arguments);
    return task;
}

QDate PickerDate(TDateTime value)
{
    int y, m, d, h, mi, s, ms;
    // A value that cannot be decoded gives today's date.
    if (!DecodeDateTime(value, y, m, d, h, mi, s, ms))
        return QDate::currentDate();
    return QDate(y, m, d);
}

QTime PickerTime(TDateTime value)
{
    int y, m, d, h, mi, s, ms;
    // Rounding comes before decoding, because a fraction slightly too small would otherwise show
    // the minute before: 14:29:59.999 has to give 14:30.
    if (!DecodeDateTime(RoundToMinutes(value), y, m, d, h, mi, s, ms))
        return QTime(12, 0);
    return QTime(h, mi);
}

TDateTime PickedDateTime(const QDate &date, const QTime &time)
{
    return RoundToMinutes(EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()));
}

TDateTime DefaultExpiry(TDateTime now)
{
    const QDate today = PickerDate(now);
    // The length follows today's year alone: 10 January 2024 plus 366 days is 10 January 2025.
    const int days = QDate::isLeapYear(today.year()) ? 366 : 365;
    return PickedDateTime(today.addDays(days), QTime(12, 0));
}
