// The connection to the task service: its registered tasks, task folders and the scheduler
// object, the service's state and task XML files read (the definitions the tasks hold are in
// WinTask.cpp).
#include "WinTask.h"
#include "WinTaskInternal.h"
#include "Ordinals.h"

#include "ExtSysUtils.h"
#include "StringUtils.h"
#include "WholeFiles.h"
#include "WinTaskConsts.h"

#include "platform/WinPath.h"
#include "platform/WinSystem.h"

#include <QStringDecoder>

using namespace WinTaskConsts;
using namespace wintask;

// ---- Registered tasks ---------------------------------------------------------------------------

TWinRegisteredTask::TWinRegisteredTask(const QString &folderPath, const win::RegisteredTaskInfo &info)
    : FFolderPath(folderPath), FTaskName(info.Name),
      FTask(std::make_unique<TWinTask>(TTaskDefinitionObject::From(info.Definition)))
{
}

TWinRegisteredTask::~TWinRegisteredTask() = default;

// Asks the service for the task by folder and name on every call and raises EOleSysError if that
// fails. The getters built on it are therefore current without Refresh, but each one costs a
// service call, and two getters in a row may describe different moments.
win::RegisteredTaskInfo TWinRegisteredTask::Info() const
{
    win::RegisteredTaskInfo info;
    Check(win::getRegisteredTask(FFolderPath, FTaskName, info));
    return info;
}

// Renews only the definition held in FTask; state, run times and results come from Info instead.
void TWinRegisteredTask::Refresh() { FTask->Refresh(); }
// Run, Stop and SetEnabled raise EOleSysError on failure, whereas the folder's methods catch it
// and return a failure value.
void TWinRegisteredTask::Run() { Check(win::runTask(FFolderPath, FTaskName, {QStringLiteral("0")})); }
void TWinRegisteredTask::Stop() { Check(win::stopTask(FFolderPath, FTaskName)); }
int TWinRegisteredTask::IndexOfApp(const QString &filter) { return FTask->IndexOfApp(filter); }

QString TWinRegisteredTask::Path() const
{
    QString p = Info().Path;
    // Removes one enclosing pair of quotes. The length test keeps a lone quote from counting as
    // both the opening and the closing one.
    if (p.size() >= 2 && p.startsWith(QLatin1Char('"')) && p.endsWith(QLatin1Char('"')))
        p = p.mid(1, p.size() - 2);
    return p;
}

// Translates the service's state into the program's own enum, whose ordinals rsStatusText expects;
// a state without a case becomes Unknown.
TWinTaskStatus TWinRegisteredTask::Status() const
{
    switch (Info().State) {
    case win::TaskStateDisabled: return TWinTaskStatus::Disabled;
    case win::TaskStateQueued: return TWinTaskStatus::Queued;
    case win::TaskStateReady: return TWinTaskStatus::Ready;
    case win::TaskStateRunning: return TWinTaskStatus::Running;
    default: return TWinTaskStatus::Unknown;
    }
}

QString TWinRegisteredTask::StatusAsString() const { return rsStatusText(Ord(Status())); }
// Read from the service and not from FTask, so a change made by SetEnabled shows without a
// Refresh.
bool TWinRegisteredTask::Enabled() const { return Info().Definition.Settings.Enabled; }
void TWinRegisteredTask::SetEnabled(bool v) { Check(win::setTaskEnabled(FFolderPath, FTaskName, v)); }
TDateTime TWinRegisteredTask::LastRunTime() const { return Info().LastRunTime; }
TDateTime TWinRegisteredTask::NextRunTime() const { return Info().NextRunTime; }
QString TWinRegisteredTask::LastRunTimeAsString() const { return DateToDisplayText(LastRunTime()); }
QString TWinRegisteredTask::NextRunTimeAsString() const { return DateToDisplayText(NextRunTime()); }
// A failure code with the top bit set comes out negative: 0x80070002 becomes -2147024894.
int TWinRegisteredTask::LastResult() const { return int(Info().LastTaskResult); }
int TWinRegisteredTask::NumberOfMissedRuns() const { return Info().MissedRuns; }
QString TWinRegisteredTask::Xml() const { return Info().Xml; }

// ---- Folders ------------------------------------------------------------------------------------

TWinTaskSubFolder::TWinTaskSubFolder(const QString &parentPath, const QString &name)
    : FParent(parentPath), FName(name)
{
}

// The root path already ends in a backslash, so "\" and "Backup" give "\Backup", while "\Backup"
// and "Daily" give "\Backup\Daily".
QString TWinTaskSubFolder::Path() const
{
    return FParent.endsWith(QLatin1Char('\\')) ? FParent + FName : FParent + QLatin1Char('\\') + FName;
}

// pRootFolder holds the path of whichever folder this object lists, which need not be the root.
TWinTaskFolder::TWinTaskFolder(const QString &folderPath) : pRootFolder(folderPath) {}

TWinTaskFolder::~TWinTaskFolder() = default;

// Called at the start of each operation, so that the stored error belongs to the latest one.
void TWinTaskFolder::ClearError()
{
    FErrMsg.clear();
    FErrorCode = 0;
}

void TWinTaskFolder::SetError(const EOleSysError &e)
{
    FErrMsg = e.Message();
    FErrorCode = e.ErrorCode();
}

// The root has no name and gives an empty string; "\Backup\Daily" gives "Daily".
QString TWinTaskFolder::FolderName() const
{
    if (pRootFolder == QLatin1String("\\"))
        return QString();
    return pRootFolder.section(QLatin1Char('\\'), -1);
}

// Reads tasks and subfolders anew and returns 0 or the error code, which is also stored with its
// message. Task and subfolder objects obtained earlier are destroyed, so callers must not keep
// pointers to them across a refresh.
quint32 TWinTaskFolder::Refresh()
{
    ClearError();
    try {
        QList<win::RegisteredTaskInfo> tasks;
        // Fetched into a local list before FTasks is cleared, so a failed call leaves the former
        // tasks in place.
        Check(win::taskFolderTasks(pRootFolder, false, tasks));
        FNumTasks = int(tasks.size());
        FTasks.clear();
        for (const win::RegisteredTaskInfo &info : tasks) {
            auto t = std::make_unique<TWinRegisteredTask>(pRootFolder, info);
            t->Refresh();
            FTasks.push_back(std::move(t));
            // The index is the position in FTasks, counted from 0, and is set once the task has
            // been added.
            FTasks.back()->SetTaskIndex(int(FTasks.size()) - 1);
        }
        QStringList folders;
        Check(win::taskFolderSubFolders(pRootFolder, folders));
        FNumFolders = int(folders.size());
        FFolders.clear();
        for (const QString &f : folders)
            FFolders.push_back(std::make_unique<TWinTaskSubFolder>(pRootFolder, f));
        FErrorCode = 0;
        return 0;
    } catch (const EOleSysError &e) {
        SetError(e);
        return e.ErrorCode();
    }
}

// Ignores case, so "backup" finds "Backup"; -1 means no match.
int TWinTaskFolder::IndexOfTask(const QString &name) const
{
    for (int i = 0; i < int(FTasks.size()); ++i)
        if (FTasks[i]->TaskName().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TWinTaskFolder::IndexOfFolder(const QString &name) const
{
    for (int i = 0; i < int(FFolders.size()); ++i)
        if (FFolders[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Registers the definition under the given name and returns its index in the refreshed list, or -1
// with the error stored. The definition must not be null. Indexes obtained before the call may no
// longer fit, because the list is rebuilt.
int TWinTaskFolder::RegisterTask(const QString &taskName, TWinTask *definition, const QString &userName,
                                 const QString &password)
{
    ClearError();
    QString user = userName;
    QString pwd = password;
    const TLogonType lt = definition->LogonType();
    // A token logon uses the session of a logged-on user and takes no credentials; a service
    // account keeps its name but has no password.
    if (lt == TLogonType::Token) {
        user.clear();
        pwd.clear();
    } else if (lt == TLogonType::Service) {
        pwd.clear();
    }
    try {
        // Create-or-update means that an existing task of the same name is replaced.
        Check(win::registerTask(pRootFolder, taskName, definition->Definition()->ToDefinition(), win::TaskCreateOrUpdate,
                                user, pwd, int(lt)));
    } catch (const EOleSysError &e) {
        SetError(e);
        return -1;
    }
    // The task is already registered here, so -1 from this point means only that reading the
    // folder again failed.
    if (Refresh() != 0)
        return -1;
    return IndexOfTask(taskName);
}

// False can also mean that the task was deleted but the folder could not be read again; the stored
// error tells which call failed last.
bool TWinTaskFolder::DeleteTask(const QString &taskName)
{
    ClearError();
    try {
        Check(win::deleteTask(pRootFolder, taskName));
    } catch (const EOleSysError &e) {
        SetError(e);
        return false;
    }
    return Refresh() == 0;
}

// Returns the index of the new folder after a refresh, or -1 if creating it or reading the list
// again fails.
int TWinTaskFolder::CreateFolder(const QString &name)
{
    ClearError();
    try {
        Check(win::createTaskFolder(pRootFolder, name));
    } catch (const EOleSysError &e) {
        SetError(e);
        return -1;
    }
    return Refresh() == 0 ? IndexOfFolder(name) : -1;
}

bool TWinTaskFolder::DeleteFolder(const QString &name)
{
    ClearError();
    try {
        Check(win::deleteTaskFolder(pRootFolder, name));
    } catch (const EOleSysError &e) {
        SetError(e);
        return false;
    }
    return Refresh() == 0;
}

// ---- The scheduler ------------------------------------------------------------------------------

TWinTaskScheduler::TWinTaskScheduler()
{
    FResult = win::coInitializeSecurity();
    // Security can be set only once per process, so "too late" means it is already in place and
    // counts as success. OpenTaskScheduler makes the same call just before constructing this
    // object.
    if (FResult == 0 || FResult == win::RpcETooLate) {
        pService = true;
        FResult = 0;
    }
    FFolder = QStringLiteral("\\");
}

TWinTaskScheduler::~TWinTaskScheduler() = default;

// A failed security setup is returned as a code, but a service that is not running raises
// EOleSysError. FConnected is set before the folder is read, so it stays true even if Refresh
// returns an error.
quint32 TWinTaskScheduler::Init()
{
    if (FResult & 0x80000000u)
        return FResult;
    // Connecting to the local service as the current user.
    if (!pService || win::taskServiceState() != 4)
        RaiseOle(SchedServiceNotRunning);
    FConnected = true;
    return Refresh();
}

// The old folder object is dropped first, so FTaskFolder is null when the path does not exist. Any
// pointer to the former folder or its tasks is invalid afterwards.
quint32 TWinTaskScheduler::Refresh()
{
    FTaskFolder.reset();
    const quint32 e = win::taskFolderExists(FFolder);
    if (e & 0x80000000u)
        return e;
    FTaskFolder = std::make_unique<TWinTaskFolder>(FFolder);
    return FTaskFolder->Refresh();
}

// The path is kept even if no such folder exists; FTaskFolder is then null.
void TWinTaskScheduler::SetPath(const QString &path)
{
    FFolder = path;
    Refresh();
}

// The caller owns the new task, which the service does not know until it is passed to
// RegisterTask.
std::unique_ptr<TWinTask> TWinTaskScheduler::NewTask()
{
    auto task = std::make_unique<TWinTask>(TTaskDefinitionObject::From(win::TaskDefinition()));
    task->Settings()->SetCompatibility(GetTaskCompatibility());
    return task;
}

bool TWinTaskScheduler::IsRunning() { return GetServiceState(QString(), QStringLiteral("schedule")) == 4; }

// Checks run from the Windows version (6 is Vista) to the service and then COM security, each
// returning its own code. The scheduler is assigned only after these pass, but it stays assigned
// if Init then returns an error.
quint32 OpenTaskScheduler(std::unique_ptr<TWinTaskScheduler> &scheduler)
{
    if (OsVersion().Major < 6)
        return TaskSchedulerNotAvailable;
    if (!TWinTaskScheduler::IsRunning())
        return SchedServiceNotRunning;
    const quint32 hr = win::coInitializeSecurity();
    if ((hr & 0x80000000u) && hr != win::RpcETooLate)
        return hr;
    scheduler = std::make_unique<TWinTaskScheduler>();
    return scheduler->Init();
}

// The missing-scheduler code gets its own text; other codes are put into the connection message
// through SystemErrorText.
void GetTaskSchedulerErrorText(quint32 code, QString &text)
{
    if (code == TaskSchedulerNotAvailable)
        text = rsNoTaskScheduler();
    else
        text = SafeFormat(rsConnectError(), SystemErrorText(code));
}

// Answers only for the "schedule" service on this computer, given as an empty name, "." or its own
// name in any case. Anything else yields 0, which is not a Windows service state.
quint32 GetServiceState(const QString &computer, const QString &service)
{
    if (!computer.isEmpty() && computer.compare(win::computerName(), Qt::CaseInsensitive) != 0
        && computer != QLatin1String("."))
        return 0;
    if (service.compare(QLatin1String("schedule"), Qt::CaseInsensitive) != 0)
        return 0;
    return win::taskServiceState();
}

bool ReadTaskXmlFile(const QString &fileName, QString &xml)
{
    // a file chosen by a person may still come as a host path
    QByteArray bytes;
    // On failure xml is left untouched; an empty file counts as read and gives an empty text.
    if (fileName.isEmpty() || ReadWholeFile(win::userPathToWindows(fileName), bytes) != 0)
        return false;
    // A byte order mark decides the encoding and is cut off. Without one, a nonzero byte followed
    // by a zero, such as 3C 00 for "<", indicates little-endian UTF-16; anything else is read as
    // UTF-8.
    if (bytes.startsWith("\xFF\xFE"))
        xml = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    else if (bytes.startsWith("\xFE\xFF"))
        xml = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        xml = QString::fromUtf8(bytes.mid(3));
    else if (bytes.size() >= 2 && bytes.at(0) != 0 && bytes.at(1) == 0)
        xml = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
    else
        xml = QString::fromUtf8(bytes);
    return true;
}

