// The rules behind the scheduled-task wizard and its two small dialogs, without widgets: the
// advanced trigger settings and how their numbers show in units, the delay fields, the
// error-action mask, task names, the trigger values of the schedule page and the save of a
// definition with the classification of a failed registration.
#pragma once

#include "foundation/DateTimeUtils.h"
#include "foundation/SchedTaskArgs.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <memory>

enum class TWinTaskTriggerType;

class TWinTask;
class TWinTaskFolder;
class TWinTaskScheduler;
class TWinTaskTrigger;

// The advanced trigger and condition values, with the wizard's defaults.
struct TAdvancedSettings
{
    bool UseEndDate = false;
    bool RepeatTask = false;
    bool StopEndDuration = false;
    bool UseLimit = false;
    bool ReRun = false;
    bool PowerOnly = true;
    bool StopBattery = true;
    bool WakeUp = false;
    bool NetworkOnly = false;
    TDateTime EndDate = 0;
    int MinutesLimit = 4320;
    int MinutesInterval = 60;
    int MinutesDuration = 480;
};

// A number shown in a unit, with the field's maximum and spin step.
struct TUnitNumber
{
    int Unit = 0;
    int Number = 0;
    int Maximum = 0;
    int Step = 1;
};

// Repetition interval and duration: unit 0 "hour(s)", 1 "minute(s)".
TUnitNumber RepeatMinutesShown(int minutes);
TUnitNumber RepeatUnitReset(int unit);
int RepeatMinutesRead(int unit, int number);
// Time limit: unit 0 "day(s)", 1 "hour(s)", 2 "minute(s)".
TUnitNumber LimitMinutesShown(int minutes);
TUnitNumber LimitUnitReset(int unit);
int LimitMinutesRead(int unit, int number);
// Random delay and event delay in seconds: unit 0 "hour(s)", 1 "minute(s)", 2 "seconds(s)".
TUnitNumber DelaySecondsShown(qint64 seconds);
TUnitNumber DelayUnitReset(int unit);
qint64 DelaySecondsRead(int unit, int number);

// The five kinds of failed run of the error-action dialog (bits 1, 2, 4, 8, 16).
constexpr int ErrorActionBits = 31;
inline int ErrorActionMask(int mask) { return mask & ErrorActionBits; }

// Task names: none of the characters 0 to 31, double quote, "*", "/", ":", "<", ">", "?",
// "\", "|".
bool ValidScheduledTaskName(const QString &name);
// The forbidden characters as the error message lists them.
QString InvalidTaskNameChars();

// The kinds of trigger the schedule page offers ("Perform this task:").
enum class TSchedCycle { Daily, Weekly, Monthly, OneTime, Logon, WakeUp };

// The values of the schedule page.
struct TSchedTriggerValues
{
    TSchedCycle Cycle = TSchedCycle::Daily;
    bool Enabled = true;
    TDateTime Start = 0;          // date and time of the pickers
    bool EveryDay = true;
    int DaysInterval = 2;         // "Every" n "days"
    int WeeksInterval = 1;
    int WeekDays = 1;             // Monday-first boxes: bit 0 Monday .. bit 6 Sunday
    bool MonthByDays = true;      // "Days:" else "On:"
    quint32 MonthDays = 1;        // bit 0 day 1 .. bit 30 day 31, bit 31 "Last"
    int MonthWeeks = 1;           // bit 0 "First" .. bit 4 "Last"
    int MonthWeekDays = 1;        // Monday-first list
    int Months = 0xFFF;           // bit 0 January
    bool UseRandomDelay = false;
    qint64 RandomDelay = 30;      // seconds
    bool Activate = true;         // event and logon: start from the pickers
    bool UseDelay = false;
    qint64 Delay = 30;            // seconds
    QString Subscription;         // wake-up query
    QString LogonUser;
};

// The default query of the wake-up trigger.
QString DefaultWakeUpQuery();
// The wake-up query as its editor shows it (a line break between "><" pairs) and the edited
// text as it is stored (every line break removed).
QString WakeUpQueryForEditing(const QString &query);
QString WakeUpQueryFromEditing(const QString &text);

// The task-file picker of the program page: the folder it starts in (that of the first listed
// file when it is absolute, else the task folder) and the field with the chosen files appended,
// each relative to the task folder when it lies there and quoted when it holds a blank or a
// comma, separated by ",".
QString TaskPickerFolder(const QString &field, const QString &taskFolder);
QString AppendPickedTaskFiles(const QString &field, const QStringList &picked, const QString &taskFolder);

// Monday-first day mask to the service's Sunday-first mask and back.
int MondayFirstToService(int mask);
int ServiceToMondayFirst(int mask);

// The trigger type of the page's kind.
TWinTaskTriggerType TriggerTypeOfCycle(const TSchedTriggerValues &values);
// Writes the page's values and the advanced settings to a trigger of the page's type. oldStart
// and oldEnd are the trigger's boundaries before the save (0 for a new trigger).
void ApplyTriggerValues(TWinTaskTrigger &trigger, const TSchedTriggerValues &values, const TAdvancedSettings &adv,
                        TDateTime oldStart, TDateTime oldEnd);
// Reads a trigger into the page's values and the advanced settings; false for a type the page
// cannot edit (idle, registration, boot, session state, custom, logon without a user).
bool ReadTriggerValues(const TWinTaskTrigger &trigger, TDateTime registrationDate, TDateTime now,
                       TSchedTriggerValues &values, TAdvancedSettings &adv);

// What the wizard saves besides the trigger.
struct TSchedSaveValues
{
    TOrvAction Kind = TOrvAction::Backup;
    QString TaskText;             // for the definition data
    QString Description;
    bool LoggedOnUser = true;     // "As logged-on user", else "As any user with password"
    bool HighestPrivileges = false;
    QString UserName;
    QString WorkDir;
    QString ProgramFile;          // the running program's full name
};

// Writes description, definition data, account, settings, the program action (path, working
// folder, saved arguments of the program page) to the definition.
void ApplyDefinitionValues(TWinTask &task, const TSchedSaveValues &save, const TSchedProgramPage &page,
                           const QString &keptArguments, const QString &taskFolder, const TAdvancedSettings &adv);

// Result of a failed registration by the folder's code: 4 (retry) for logon failures
// (low word 1326 to 1332) and invalid parameters (87), else 2.
int RegisterFailureResult(quint32 errorCode);
// Registers under the name with the password (never stored); on success taskNr gets the
// task's position counted from 1 and the result is 1; else 2 or 4 with the error text the
// wizard shows.
int RegisterScheduledTask(TWinTaskFolder &folder, const QString &taskName, TWinTask &task, const QString &userName,
                          const QString &password, int &taskNr, QString &errorText);

// A new definition as the wizard makes it: the program's description, the current user as
// author, the domain user as principal, now as registration date, and one program action that
// starts the program file with the arguments.
std::unique_ptr<TWinTask> NewScheduledTaskDefinition(TWinTaskScheduler &scheduler, const QString &programFile,
                                                     const QString &arguments);

// The pickers' date and time of a date-time, and the date-time of a date and a time of day
// rounded to whole minutes.
QDate PickerDate(TDateTime value);
QTime PickerTime(TDateTime value);
TDateTime PickedDateTime(const QDate &date, const QTime &time);
// The expiry the advanced dialog shows without one: today plus a year, at noon.
TDateTime DefaultExpiry(TDateTime now);
