// The task service: scheduled tasks of the user, kept in a folder of this user, as the Task
// Scheduler 2.0 keeps them.
//
// - Every registered task is one file "<name>.xml" holding its definition in the Task Scheduler
//   2.0 XML schema, UTF-16LE with byte-order mark, as Windows keeps them; its run-time state
//   (last run time, last result, running instances) lies beside it in "<name>.state". Task
//   folders are sub-folders. Task names compare without regard to case.
// - Where the store lives: "<user data folder>/orvane/tasks" (the XDG data folder). The
//   environment variable ORVANE_TASKS names another folder (it passes to child processes);
//   setTaskStoreFolder() does the same for this process only (tests).
// - The service "runs" while its store folder exists or can be created and written.
// - A password given on registration is checked (the logon rules of the process layer) and never
//   written anywhere.
// - Running a task starts its program actions one after the other through the process layer, in
//   a process group of their own; a small fixed bash script waits for them and leaves the exit
//   code of the last one beside the state, where the next reader picks it up. Task data reach
//   the script only as arguments, never as script text. Nothing here starts tasks by itself:
//   triggers only give the next run time.
//
// Results are HRESULTs (0 = success). Date-times are OLE automation dates in local time.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace win {

// HRESULTs of the service.
enum : quint32 {
    SOk = 0,
    SchedSTaskReady = 0x00041300,
    SchedSTaskRunning = 0x00041301,
    SchedSTaskHasNotRun = 0x00041303,
    SchedSTaskTerminated = 0x00041306,
    SchedEServiceNotRunning = 0x80041315,
    SchedEMalformedXml = 0x8004131A,
    SchedETaskDisabled = 0x80041326,
    RpcETooLate = 0x80010119,
    HrFileNotFound = 0x80070002,    // no such task
    HrPathNotFound = 0x80070003,    // no such folder
    HrAccessDenied = 0x80070005,
    HrDirNotEmpty = 0x80070091,
    HrAlreadyExists = 0x800700B7,
    HrInvalidName = 0x8007007B,
    HrInvalidArg = 0x80070057,
    HrPrivilegeNotHeld = 0x80070522,
    HrLogonFailure = 0x8007052E,
    HrNoneMapped = 0x80070534,      // unknown account
};

// A Windows error as HRESULT (0 stays 0).
inline quint32 hresultFromWin32(quint32 error)
{
    return error == 0 || (error & 0x80000000u) ? error : (0x80070000u | (error & 0xFFFF));
}
// The system's text for an HRESULT: for a Windows error its message, for the service's own
// codes theirs; empty for an unknown code.
QString hresultMessage(quint32 hr);

// COM set-up of a process: the first call gives 0, every later call RpcETooLate.
quint32 coInitializeSecurity();

// ---- Definitions ------------------------------------------------------------------------------

enum : int {
    TaskTriggerEvent = 0, TaskTriggerTime = 1, TaskTriggerDaily = 2, TaskTriggerWeekly = 3,
    TaskTriggerMonthly = 4, TaskTriggerMonthlyDow = 5, TaskTriggerIdle = 6,
    TaskTriggerRegistration = 7, TaskTriggerBoot = 8, TaskTriggerLogon = 9,
    TaskTriggerSessionStateChange = 11, TaskTriggerCustom = 12,
};
enum : int { TaskActionExec = 0, TaskActionComHandler = 5, TaskActionSendEmail = 6, TaskActionShowMessage = 7 };
enum : int {
    TaskLogonNone = 0, TaskLogonPassword = 1, TaskLogonS4U = 2, TaskLogonInteractiveToken = 3,
    TaskLogonGroup = 4, TaskLogonServiceAccount = 5, TaskLogonInteractiveTokenOrPassword = 6,
};
enum : int { TaskInstancesParallel = 0, TaskInstancesQueue = 1, TaskInstancesIgnoreNew = 2, TaskInstancesStopExisting = 3 };
enum : int { TaskStateUnknown = 0, TaskStateDisabled = 1, TaskStateQueued = 2, TaskStateReady = 3, TaskStateRunning = 4 };
// Creation flags of registerTask.
enum : int { TaskCreate = 2, TaskUpdate = 4, TaskCreateOrUpdate = 6 };

// Durations and boundaries are kept as the service keeps them: ISO 8601 texts.
struct TaskTrigger
{
    int Type = TaskTriggerTime;
    QString Id;
    bool Enabled = true;
    QString StartBoundary, EndBoundary, ExecutionTimeLimit;
    QString RepetitionInterval, RepetitionDuration;
    bool StopAtDurationEnd = false;
    QString Delay;                  // event, boot, logon, registration
    QString RandomDelay;            // time and calendar triggers
    qint16 DaysInterval = 1;        // daily
    qint16 WeeksInterval = 1;       // weekly
    quint16 DaysOfWeek = 0;         // weekly, monthly by weekday: bit 0 Sunday .. bit 6 Saturday
    quint16 WeeksOfMonth = 0;       // monthly by weekday: bits 0-3 first to fourth week
    bool RunOnLastWeekOfMonth = false;
    quint32 DaysOfMonth = 0;        // monthly: bits 0-30 days 1-31, bit 31 the last day
    bool RunOnLastDayOfMonth = false;
    quint16 MonthsOfYear = 0;       // monthly kinds: bit 0 January .. bit 11 December
    QString UserId;                 // logon, session state change
    QString Subscription;           // event
    int StateChange = 0;            // session state change
};

struct TaskAction
{
    int Type = TaskActionExec;
    QString Id;
    QString Path, Arguments, WorkingDirectory;  // program
    QString ClassId, Data;                      // handler
    QString Server, Subject, To, Cc, Bcc, ReplyTo, From, Body;  // mail
    QString Title, MessageBody;                 // message
};

struct TaskSettings
{
    bool AllowDemandStart = true, AllowHardTerminate = true, Enabled = true, Hidden = false;
    bool WakeToRun = false, RunOnlyIfIdle = false, StartWhenAvailable = false;
    bool RunOnlyIfNetworkAvailable = false, DisallowStartIfOnBatteries = true, StopIfGoingOnBatteries = true;
    int Compatibility = 2;          // 0 AT .. 4 and above: the "version" of the XML (1.x)
    int MultipleInstances = TaskInstancesIgnoreNew;
    QString ExecutionTimeLimit = QStringLiteral("PT72H");
    QString DeleteExpiredTaskAfter;
    QString RestartInterval;
    int RestartCount = 0;
    int Priority = 7;               // 0 highest .. 10 lowest
    QString IdleDuration = QStringLiteral("PT10M"), IdleWaitTimeout = QStringLiteral("PT1H");
    bool StopOnIdleEnd = true, RestartOnIdle = false;
};

struct TaskDefinition
{
    // Registration information.
    QString Author, Description, Documentation, Date, URI, Version, Source;
    // Principal.
    QString PrincipalId = QStringLiteral("Author");
    QString UserId, GroupId, DisplayName;
    int LogonType = TaskLogonNone;
    int RunLevel = 0;               // 0 least privilege, 1 highest
    TaskSettings Settings;
    QList<TaskTrigger> Triggers;
    QList<TaskAction> Actions;
    QString Data;
};

// The definition as Task Scheduler 2.0 XML (declared as UTF-16).
QString taskDefinitionToXml(const TaskDefinition &def);
// Reads XML of the schema; SchedEMalformedXml for text that is no XML or has no "Task" root.
quint32 taskDefinitionFromXml(const QString &xml, TaskDefinition &def);

// ---- Times --------------------------------------------------------------------------------------

// An ISO 8601 duration in seconds ("P1DT2H30M", "PT45S"; years and months count 365 and 30
// days); -1 for an empty text (no limit).
qint64 isoDurationSeconds(const QString &text);
// An ISO date-time as a local OLE date; an offset or "Z" is applied. False for an empty or bad text.
bool isoBoundaryToLocal(const QString &text, double &localDate);
// The next time after "now" (a local OLE date) at which one trigger fires; 0 when it never does
// again or it is no time-based trigger.
double nextTriggerTime(const TaskTrigger &trigger, double now);
// The earliest of the enabled triggers of an enabled task; 0 when none.
double nextRunTime(const TaskDefinition &def, double now);
// The current local time as an OLE date.
double localNow();

// ---- The store ----------------------------------------------------------------------------------

void setTaskStoreFolder(const QString &hostFolder);
QString taskStoreFolder();
// 4 (running) when the store can be used, else 1 (stopped).
quint32 taskServiceState();

struct RegisteredTaskInfo
{
    QString Name;
    QString Path;                   // "\" + folders + name
    TaskDefinition Definition;
    int State = TaskStateUnknown;
    double LastRunTime = 0;
    double NextRunTime = 0;
    quint32 LastTaskResult = SchedSTaskHasNotRun;
    int MissedRuns = 0;
    QString Xml;
};

// Folder paths start with "\" ("\" is the root folder).
quint32 taskFolderExists(const QString &folderPath);
// Tasks of a folder in name order; hidden tasks only with includeHidden.
quint32 taskFolderTasks(const QString &folderPath, bool includeHidden, QList<RegisteredTaskInfo> &tasks);
quint32 taskFolderSubFolders(const QString &folderPath, QStringList &names);
quint32 createTaskFolder(const QString &folderPath, const QString &name);
quint32 deleteTaskFolder(const QString &folderPath, const QString &name);
// One task by folder and name (any letter case).
quint32 getRegisteredTask(const QString &folderPath, const QString &name, RegisteredTaskInfo &task);
// Registers a definition under a name. The account: userId (or the definition's, else the current
// user) for the logon types that name one; a password is checked for the password logon types
// and never stored. The stored definition's principal carries the account and logon type used.
quint32 registerTask(const QString &folderPath, const QString &name, const TaskDefinition &def, int flags,
                     const QString &userId, const QString &password, int logonType);
quint32 deleteTask(const QString &folderPath, const QString &name);
quint32 setTaskEnabled(const QString &folderPath, const QString &name, bool enabled);
// Starts the task now; "$(Arg0)".. in the arguments of its actions become the parameters.
quint32 runTask(const QString &folderPath, const QString &name, const QStringList &parameters);
// Ends every running instance.
quint32 stopTask(const QString &folderPath, const QString &name);

} // namespace win
