// Scheduled tasks: the connection to the task service, its task folders and registered tasks,
// and the definitions of tasks (registration, account, settings, actions and triggers) with the
// conversions between the service's ISO 8601 texts and the program's numbers and date-times and
// the one-line description of a trigger.
//
// Both programs use these classes; they need no windows. The service objects are those of
// platform/WinTaskService.h: a definition held here is a live object that a registration hands
// to the service, and a registered task asks the service for its state each time.
//
// Failures: service calls that fail raise EOleSysError with the service's code; folder
// operations catch them and keep them in ErrorCode/ErrorMessage.
#pragma once

#include "DateTimeUtils.h"
#include "Exceptions.h"
#include "ThreadPriority.h"

#include "platform/WinTaskService.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

// A failed call of the task service; Code is its HRESULT.
class EOleSysError : public Exception
{
public:
    EOleSysError(const QString &message, quint32 code) : Exception(message), m_code(code) {}
    quint32 ErrorCode() const { return m_code; }

private:
    quint32 m_code;
};

enum class TWinTaskActionType { Exec, Com, Mail, Message };
enum class TWinTaskTriggerType {
    Event, Time, Daily, Weekly, Monthly, MonthlyDow, Idle, Registration, Boot,
    Logon, SessionStateChange, Custom
};
enum class TLogonType { None, Password, S4U, Token, Group, Service, TokenPassword };
enum class TMultipleInstances { Parallel, Queue, IgnoreNew, StopExisting };
enum class TWinTaskCompatibility { AT, XP, Vista, Win7, Win10 };
enum class TWinTaskStatus { Unknown, Ready, Queued, Running, Disabled };

// Codes of the connection.
constexpr quint32 TaskSchedulerNotAvailable = 0xA0001322u; // no Task Scheduler 2.0 on this system
constexpr quint32 SchedServiceNotRunning = 0x80041315u;

// ---- Conversions (plain logic) ----------------------------------------------------------------

// ISO date-time text to a date-time; HasZone when anything follows the seconds. The offset is
// not applied. Empty or invalid text gives 0.
TDateTime IsoToDateTime(const QString &text, bool &hasZone);
TDateTime IsoToDateTime(const QString &text);
// "yyyy-mm-ddThh:nn:ss", with the local offset ("Z", "+hh:nn", "-hh:nn") when WithOffset; empty
// for values of 1.0 and less.
QString DateTimeToIso(bool withOffset, TDateTime value);
// ISO duration to seconds: hours, minutes and seconds of the time part, or whole days.
qint64 IsoToSeconds(const QString &text);
QString SecondsToIso(qint64 seconds);
// Local date and time text; empty before 2000-01-01.
QString DateToDisplayText(TDateTime value);
TWinTaskCompatibility GetTaskCompatibility();

// The source of the local time zone's current offset from UTC in minutes (east positive), and of
// the system's version (platform id 2 = the NT family, major, minor); tests replace them
// (nullptr restores the system's).
using TUtcOffsetSource = std::function<int()>;
void SetUtcOffsetSource(TUtcOffsetSource source);
struct TOsVersion
{
    int Platform = 2;
    int Major = 10;
    int Minor = 0;
};
using TOsVersionSource = std::function<TOsVersion()>;
void SetOsVersionSource(TOsVersionSource source);
TOsVersion OsVersion();

// Description texts of the masks (", " between the names).
QString DaysOfWeekText(int mask);   // bit 0 Sunday .. bit 6 Saturday, long day names in the program's language
QString WeeksOfMonthText(int mask); // "First" .. "Fourth", "Last"
QString DaysOfMonthText(quint32 mask);
QString MonthsText(int mask);
// The singular text for a count of exactly 1, else the plural format filled with the count.
QString FormatCount(qint64 count, const QString &singular, const QString &pluralFmt);
QString RepeatPhrase(qint64 seconds);

// ---- Definitions ------------------------------------------------------------------------------

// The service's live definition: what a registration hands over, with its triggers and actions
// as shared objects, so that wrapper items refer to them as the service's interfaces do.
struct TTaskDefinitionObject
{
    win::TaskDefinition Base;   // everything but triggers and actions
    QList<std::shared_ptr<win::TaskTrigger>> Triggers;
    QList<std::shared_ptr<win::TaskAction>> Actions;

    static std::shared_ptr<TTaskDefinitionObject> From(const win::TaskDefinition &def);
    win::TaskDefinition ToDefinition() const;
};
using TTaskDefinitionRef = std::shared_ptr<TTaskDefinitionObject>;

class TWinTask;

class TWinTaskAction
{
public:
    void SetTaskAction(std::shared_ptr<win::TaskAction> action);
    TWinTaskActionType ActionType() const { return FActionType; }
    QString ActionTypeAsString() const;
    QString Id() const;
    void SetId(const QString &v);
    // Program actions: the path without surrounding quotes, the arguments, the working folder.
    QString ApplicationPath() const;
    void SetApplicationPath(const QString &v);
    QString Arguments() const;
    void SetArguments(const QString &v);
    QString WorkingDirectory() const;
    void SetWorkingDirectory(const QString &v);
    std::shared_ptr<win::TaskAction> TaskAction() const { return pAction; }

private:
    std::shared_ptr<win::TaskAction> pAction;
    TWinTaskActionType FActionType = TWinTaskActionType::Exec;
};

class TWinTaskTrigger
{
public:
    void SetTaskTrigger(std::shared_ptr<win::TaskTrigger> trigger);
    void SetToDefault(const QString &userId);

    TWinTaskTriggerType TriggerType() const { return FTriggerType; }
    QString TriggerTypeAsString() const;
    QString TriggerString() const;
    QString Id() const;
    void SetId(const QString &v);
    bool Enabled() const;
    void SetEnabled(bool v);
    TDateTime StartTime() const;
    void SetStartTime(TDateTime v);
    TDateTime EndTime() const;
    void SetEndTime(TDateTime v);
    qint64 ExecutionTimeLimit() const;
    void SetExecutionTimeLimit(qint64 seconds);
    qint64 Interval() const;
    void SetInterval(qint64 seconds);
    qint64 Duration() const;
    void SetDuration(qint64 seconds);
    bool StopAtDurationEnd() const;
    void SetStopAtDurationEnd(bool v);
    qint64 Delay() const;
    void SetDelay(qint64 seconds);
    qint64 RandomDelay() const;
    void SetRandomDelay(qint64 seconds);
    qint16 DaysInterval() const;
    void SetDaysInterval(qint16 v);
    int WeeksInterval() const;
    void SetWeeksInterval(int v);
    int DaysOfWeek() const;
    void SetDaysOfWeek(int v);
    int WeeksOfMonth() const;
    void SetWeeksOfMonth(int v);
    quint32 DaysOfMonth() const;
    void SetDaysOfMonth(quint32 v);
    int MonthsOfYear() const;
    void SetMonthsOfYear(int v);
    bool RunOnLastDayOfMonth() const;
    void SetRunOnLastDayOfMonth(bool v);
    bool RunOnLastWeekOfMonth() const;
    void SetRunOnLastWeekOfMonth(bool v);
    QString LogonUserId() const;
    void SetLogonUserId(const QString &v);
    QString Subscription() const;
    void SetSubscription(const QString &v);
    bool UseTimeZone() const { return FTimeZone; }
    void SetUseTimeZone(bool v) { FTimeZone = v; }
    std::shared_ptr<win::TaskTrigger> TaskTrigger() const { return pTrigger; }

private:
    bool Is(std::initializer_list<TWinTaskTriggerType> types) const;
    std::shared_ptr<win::TaskTrigger> pTrigger;
    TWinTaskTriggerType FTriggerType = TWinTaskTriggerType::Time;
    bool FTimeZone = false;
};

class TWinTaskActions
{
public:
    explicit TWinTaskActions(TWinTask *task) : FTask(task) {}
    TWinTaskAction *New(TWinTaskActionType type);
    TWinTaskAction *Add(std::shared_ptr<win::TaskAction> action);
    void ClearAll();
    void Clear() { FItems.clear(); } // the wrappers only
    void Remove(int index);
    int Count() const { return int(FItems.size()); }
    TWinTaskAction *Items(int index) const { return FItems.at(index).get(); }

private:
    TWinTask *FTask;
    std::vector<std::unique_ptr<TWinTaskAction>> FItems;
};

class TWinTaskTriggers
{
public:
    explicit TWinTaskTriggers(TWinTask *task) : FTask(task) {}
    TWinTaskTrigger *New(TWinTaskTriggerType type);
    TWinTaskTrigger *Add(std::shared_ptr<win::TaskTrigger> trigger);
    void ClearAll();
    void Clear() { FItems.clear(); }
    void Remove(int index);
    int Count() const { return int(FItems.size()); }
    TWinTaskTrigger *Items(int index) const { return FItems.at(index).get(); }

private:
    TWinTask *FTask;
    std::vector<std::unique_ptr<TWinTaskTrigger>> FItems;
};

class TWinTaskIdleSettings
{
public:
    explicit TWinTaskIdleSettings(TTaskDefinitionRef def) : pDefinition(std::move(def)) {}
    qint64 IdleDuration() const;
    void SetIdleDuration(qint64 seconds);
    qint64 WaitTimeout() const;
    void SetWaitTimeout(qint64 seconds);
    bool StopOnIdleEnd() const;
    void SetStopOnIdleEnd(bool v);
    bool RestartOnIdle() const;
    void SetRestartOnIdle(bool v);

private:
    TTaskDefinitionRef pDefinition;
};

class TWinTaskSettings
{
public:
    explicit TWinTaskSettings(TTaskDefinitionRef def);
    bool AllowDemandStart() const;
    void SetAllowDemandStart(bool v);
    bool AllowHardTerminate() const;
    void SetAllowHardTerminate(bool v);
    bool Hidden() const;
    void SetHidden(bool v);
    bool WakeToRun() const;
    void SetWakeToRun(bool v);
    bool RunOnlyIfIdle() const;
    void SetRunOnlyIfIdle(bool v);
    bool RunIfMissed() const;
    void SetRunIfMissed(bool v);
    bool RunOnlyIfNetwork() const;
    void SetRunOnlyIfNetwork(bool v);
    bool DisallowOnBatteries() const;
    void SetDisallowOnBatteries(bool v);
    bool StopOnBatteries() const;
    void SetStopOnBatteries(bool v);
    TWinTaskCompatibility Compatibility() const;
    void SetCompatibility(TWinTaskCompatibility v);
    TMultipleInstances MultipleInstances() const;
    void SetMultipleInstances(TMultipleInstances v);
    int ExecutionTimeLimit() const;          // hours
    void SetExecutionTimeLimit(int hours);
    int DeleteExpiredTaskAfter() const;      // hours, -1 never
    void SetDeleteExpiredTaskAfter(int hours);
    int RestartInterval() const;             // minutes
    void SetRestartInterval(int minutes);
    int RestartCount() const;
    void SetRestartCount(int v);
    TThreadPriority Priority() const;
    void SetPriority(TThreadPriority v);
    TWinTaskIdleSettings *IdleSettings() { return &FIdleSettings; }

private:
    win::TaskSettings &S() const { return pDefinition->Base.Settings; }
    TTaskDefinitionRef pDefinition;
    TWinTaskIdleSettings FIdleSettings;
};

class TWinTask
{
public:
    explicit TWinTask(TTaskDefinitionRef definition);
    ~TWinTask();
    TWinTask(const TWinTask &) = delete;
    TWinTask &operator=(const TWinTask &) = delete;

    void Refresh();
    TWinTaskAction *NewAction(TWinTaskActionType type);
    TWinTaskTrigger *NewTrigger(TWinTaskTriggerType type);
    bool DeleteAction(int index);
    bool DeleteTrigger(int index);
    int IndexOfApp(const QString &filter);
    int IndexOfNextExecAction(int start);

    QString Author() const { return D().Author; }
    void SetAuthor(const QString &v) { D().Author = v; }
    QString Description() const { return D().Description; }
    void SetDescription(const QString &v) { D().Description = v; }
    QString Documentation() const { return D().Documentation; }
    void SetDocumentation(const QString &v) { D().Documentation = v; }
    TDateTime Date() const;
    void SetDate(TDateTime v);
    QString DateAsString() const;
    QString UserId() const { return D().UserId; }
    void SetUserId(const QString &v) { D().UserId = v; }
    QString GroupId() const { return D().GroupId; }
    void SetGroupId(const QString &v) { D().GroupId = v; }
    QString DisplayName() const { return D().DisplayName; }
    void SetDisplayName(const QString &v) { D().DisplayName = v; }
    QString Id() const { return D().PrincipalId; }
    void SetId(const QString &v) { D().PrincipalId = v; }
    TLogonType LogonType() const;
    void SetLogonType(TLogonType v);
    bool HighestRunLevel() const { return D().RunLevel == 1; }
    void SetHighestRunLevel(bool v) { D().RunLevel = v ? 1 : 0; }
    QString UserData() const { return D().Data; }
    void SetUserData(const QString &v) { D().Data = v; }
    QString XmlText() const;
    // Raises EOleSysError for text that is not a task in the schema.
    void SetXmlText(const QString &xml);
    TWinTaskSettings *Settings() { return &FSettings; }
    QString CompatibilityAsString() const;
    int ActionCount() const { return FActions.Count(); }
    int TriggerCount() const { return FTriggers.Count(); }
    TWinTaskAction *Actions(int index) const { return FActions.Items(index); }
    TWinTaskTrigger *Triggers(int index) const { return FTriggers.Items(index); }
    TWinTaskActions &ActionList() { return FActions; }
    TWinTaskTriggers &TriggerList() { return FTriggers; }
    int SelectedAction() const { return FSelectedAction; }
    TTaskDefinitionRef Definition() const { return pDefinition; }

private:
    win::TaskDefinition &D() const { return pDefinition->Base; }
    TTaskDefinitionRef pDefinition;
    TWinTaskActions FActions;
    int FSelectedAction = -1;
    TWinTaskTriggers FTriggers;
    TWinTaskSettings FSettings;
};

// ---- The service ------------------------------------------------------------------------------

class TWinRegisteredTask
{
public:
    TWinRegisteredTask(const QString &folderPath, const win::RegisteredTaskInfo &info);
    ~TWinRegisteredTask();
    void Refresh();
    void Run();
    void Stop();
    int IndexOfApp(const QString &filter);

    QString TaskName() const { return FTaskName; }
    int TaskIndex() const { return FIndex; }
    void SetTaskIndex(int v) { FIndex = v; }
    TWinTask *Definition() const { return FTask.get(); }
    // Asked from the service at each read; raise EOleSysError when it fails.
    QString Path() const;
    TWinTaskStatus Status() const;
    QString StatusAsString() const;
    bool Enabled() const;
    void SetEnabled(bool v);
    TDateTime LastRunTime() const;
    TDateTime NextRunTime() const;
    QString LastRunTimeAsString() const;
    QString NextRunTimeAsString() const;
    int LastResult() const;
    int NumberOfMissedRuns() const;
    QString Xml() const;

private:
    win::RegisteredTaskInfo Info() const;
    QString FFolderPath;
    QString FTaskName;
    int FIndex = -1;
    std::unique_ptr<TWinTask> FTask;
};

class TWinTaskSubFolder
{
public:
    TWinTaskSubFolder(const QString &parentPath, const QString &name);
    QString Name() const { return FName; }
    QString Path() const;

private:
    QString FParent;
    QString FName;
};

class TWinTaskFolder
{
public:
    explicit TWinTaskFolder(const QString &folderPath);
    ~TWinTaskFolder();
    quint32 Refresh();
    int IndexOfTask(const QString &name) const;
    int IndexOfFolder(const QString &name) const;
    int RegisterTask(const QString &taskName, TWinTask *definition, const QString &userName, const QString &password);
    bool DeleteTask(const QString &taskName);
    int CreateFolder(const QString &name);
    bool DeleteFolder(const QString &name);

    int TaskCount() const { return FNumTasks; }
    int NumberOfTasks() const { return FNumTasks; }
    int FolderCount() const { return FNumFolders; }
    TWinRegisteredTask *Tasks(int index) const { return FTasks.at(index).get(); }
    TWinTaskSubFolder *Folders(int index) const { return FFolders.at(index).get(); }
    QString ErrorMessage() const { return FErrMsg; }
    quint32 ErrorCode() const { return FErrorCode; }
    QString FolderName() const;
    QString FolderPath() const { return pRootFolder; }

private:
    void ClearError();
    void SetError(const EOleSysError &e);
    QString pRootFolder;
    int FNumTasks = 0;
    int FNumFolders = 0;
    std::vector<std::unique_ptr<TWinRegisteredTask>> FTasks;
    std::vector<std::unique_ptr<TWinTaskSubFolder>> FFolders;
    QString FErrMsg;
    quint32 FErrorCode = 0;
};

class TWinTaskScheduler
{
public:
    TWinTaskScheduler();
    ~TWinTaskScheduler();
    TWinTaskScheduler(const TWinTaskScheduler &) = delete;
    TWinTaskScheduler &operator=(const TWinTaskScheduler &) = delete;

    // Connects and opens the folder; raises EOleSysError when connecting fails.
    quint32 Init();
    quint32 Refresh();
    // A new empty definition for the running system's compatibility level.
    std::unique_ptr<TWinTask> NewTask();
    static bool IsRunning();

    QString Path() const { return FFolder; }
    void SetPath(const QString &path);
    TWinTaskFolder *TaskFolder() const { return FTaskFolder.get(); }

private:
    bool pService = false;
    bool FConnected = false;
    QString FFolder;
    std::unique_ptr<TWinTaskFolder> FTaskFolder;
    quint32 FResult = 0;
};

// The one entry point: 0 (or another non-negative code) with Scheduler set, else the failure.
// Raises EOleSysError when the connection fails after the scheduler was created.
quint32 OpenTaskScheduler(std::unique_ptr<TWinTaskScheduler> &scheduler);
void GetTaskSchedulerErrorText(quint32 code, QString &text);
// 4 when the service of that name on that computer ("" the local one) runs, 0 when it cannot be read.
quint32 GetServiceState(const QString &computer, const QString &service);
// The text of an XML file in any of the encodings the service and editors write.
bool ReadTaskXmlFile(const QString &fileName, QString &xml);
