// The run-control state of orvane: what the command line asked for, the result code that becomes
// the process exit code, the pending end action, and the one door through which every run is
// started (command line, schedule, main window, parallel children). No widgets: the main window
// owns one controller and binds its controls to it; tests drive it directly.
#pragma once

#include "foundation/ProgramSettings.h"
#include "platform/WinProcess.h"
#include "foundation/DateTimeUtils.h"
#include "tasks/TaskSettings.h"
#include "tasks/TimePeriod.h"
#include "engine/RunRequest.h"
#include "ToolTaskRuns.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TAutoTask;
class TRunTasks;
class TRunControl;
struct TProgramContext;

// The services that carry out runs. The controller calls them with the request it filled; the
// backup engine and the restore, verify and clean-up tools provide them. A service sets the
// program result code with TRunControl::SetExitCode as its run ends.
class TRunService
{
public:
    virtual ~TRunService() = default;

    // One unattended run of the request's backup task file. Result: TBuResult::Error when the task could
    // not be run, TBuResult::Repeat when the run is to be repeated, else TBuResult::OK or the end action the run
    // ended with (TBuResult::Shutdown .. TBuResult::Hibernate; a pending action that was not changed comes back as
    // such).
    virtual TBuResult DoBackupJob(const TRunRequest &request) = 0;
    // How the last run ended (TBuStatus::CancelAll: no further run of this batch).
    virtual TBuStatus RunStatus() const { return TBuStatus::OK; }
    virtual void SetRunStatus(TBuStatus status) { (void)status; }
    // The tool runners: every task file of the comma list runs unattended with the request (its
    // TaskFile set to the file); the result is the end action chosen (TBuResult::OK when none) or
    // TBuResult::Error.
    virtual TBuResult RunToolTasks(TToolKind kind, const QString &tasks, const TRunRequest &request);
    // The windows of the tool runs (null: none, the runs show nothing and ask nothing).
    TToolUi *ToolUi = nullptr;
    // The controller whose result code the tool runs set (SetRunService sets it).
    TRunControl *Control = nullptr;
};

// The actions that only the command line selects.
enum class TStartAction { None, ShowLog, Force, Clean, Verify, Restore, Auto };

class TRunControl
{
public:
    // Program: the program's settings and folders (the owner's context).
    explicit TRunControl(TProgramContext &Program);
    ~TRunControl();
    TRunControl(const TRunControl &) = delete;
    TRunControl &operator=(const TRunControl &) = delete;

    TProgramContext &Program;

    // ---- values of the command line ("Cmd") ---------------------------------------------------
    QString DirName;            // "taskdir" (raw)
    QString AltZip;             // "zipname"
    QString User, Pwd;          // "user"
    QString SubDir;             // "backupdir"
    QString ReplSDrv;           // "repldrive"
    QString SDir;               // "directory"
    QString LDir, TDir;         // "logdir", "tempdir" (raw)
    QString IniOption;          // "ini" value as given (resolved into IniName)
    bool IniGiven = false;      // "ini" or "portable" named the configuration
    bool TaskDirGiven = false;  // "taskdir" given (or set by "portable")
    bool LogDirGiven = false;   // "logdir" given (or set by "portable")
    bool TempDirGiven = false;  // "tempdir" given
    QString CmdTasks;           // comma list of task files; "#" first = no task, end action only
    TThreadPriority BuThPr = TThreadPriority::Normal;
    bool UpdateCheck = true;
    bool LockDown = false;
    bool NoSplash = false;
    bool UseDarkMode = false;
    bool NoScale = false;
    bool NoAutoMenu = false;
    bool DoEdit = false;
    int StartDelay = 0;         // seconds
    int Wt = -1;                // "wait" seconds, -1 none
    int Pm = -1;                // "logmode", -1 none
    int BuM = 0;                // "mode": 1 full, 2 differential, 3 incremental
    TInteraction InterActiveMode = TInteraction::None;
    TTimePeriod tp;             // "timeslot" / "gap"
    bool ResetForm = false;
    bool SoundOn = true;
    bool AllowAction = true;
    bool IsPortable = false;
    bool DelTemp = true;
    quint32 NoActionOnError = 0;
    int OrvInstance = 0;
    bool ShowLogTask = false, ForceTask = false, BuParallel = false, CleanTask = false,
         VerifyTask = false, RestTask = false, StayRun = false, StartTask = false;
    TStatusStyle StatusStyle = TStatusStyle::Default;
    TDownMode LogOffMode = TDownMode::None;
    TSuspendMode SuspendMode = TSuspendMode::None;
    bool IdleOffAsked = false;  // "end" asked for "idleoff"
    int StartAppKind = 0;       // "sched", "startapp"

    // ---- run state --------------------------------------------------------------------------
    QString IniName;            // full path of the main configuration file
    TIniLoc FIniLoc = TIniLoc::Normal;
    int FailedTask = 0;
    bool BackupIsRunning = false;
    bool TaskActive = false;
    bool DownTask = false;      // a shutdown-type end action is pending
    bool AutoActive = false, WaitActive = false, LogOffActive = false;
    bool IsBatch = false;
    bool IdleBackup = false;    // a held-back end of session waits for the next idle moment
    bool CanEndSession = false; // the end-of-session backups are done
    int LastError = 0;          // entry x 100 + result code of the runs at the last session end
    QString OpenTaskName;       // task handed over while a run was busy
    TDateTime LogonTime = 0;
    // Resolved folders of the command line (with trailing "\"; empty when not given).
    QString CmdLogDir, CmdTaskDir, CmdTempDir;

    // ---- result code --------------------------------------------------------------------------
    // The program result code, the process exit code: 0 success .. 6 invalid configuration.
    int ResultCode() const { return m_resultCode; }
    void SetResultCode(int code) { m_resultCode = code; }
    // ResultCode := code; FailedTask := task.
    void SetExitCode(int code, int task);

    // ---- end actions ------------------------------------------------------------------------
    // 0 none, 1 shut down, 2 log off, 3 standby, 4 hibernate.
    int GetPendingAction() const;
    // False when the "erractions" mask names the result code, or the code of any child that ran
    // a task of this start in parallel (ChildResultCodes).
    bool EndActionAllowed() const;
    QList<int> ChildResultCodes;
    // Takes the end action a run chose (TBuResult TBuResult::OK .. TBuResult::Hibernate as 0 .. 4).
    void SetEndAction(int runResult);
    // Suspends the system now (standby or hibernation through the power layer).
    std::function<void(TSuspendMode)> SuspendSystem;

    // The action option that stays set (the last one given).
    TStartAction StartActionKind() const;
    // Whether the progress window stays above all others: "status" decides when given; else a
    // parallel child ("xinst" above 1) does not, and any other start follows the view setting.
    bool ProgressStaysOnTop(bool statusOnTopSetting) const;

    // ---- runs ---------------------------------------------------------------------------------
    void SetRunService(TRunService *service)
    {
        m_service = service;
        if (service)
            service->Control = this;
    }
    TRunService *RunService() const { return m_service; }
    // The request of one run: the task file, the automatic backup (autoIndex > 0) or a plain run
    // (0; < 0 offers the pending end action), and every value of the command line that a run
    // takes over. Every run the controller starts is asked with such a request.
    TRunRequest NewRunRequest(const QString &taskFile, int autoIndex, TThreadPriority priority,
                              TInteraction interaction) const;
    // Runs backup task files one after another: Tasks is a comma list (items may be quoted).
    // Each item is expanded with the extension "buj" against the task folder and run
    // unattended; a run status other than TBuStatus::OK ends the list. The overall result is the first
    // result other than TBuResult::OK; the result code is that of the first failed run.
    TBuResult RunTaskList(const QString &tasks, TThreadPriority priority, TInteraction interaction);

    // ---- runs as child processes of this program (started from a window) -------------------
    // commandPrefix is a child's command line up to its task files. In parallel, one child per
    // task file runs at once (files already queued are not queued twice); in sequence one child
    // runs all files one after the other. False when nothing could be started.
    bool StartChildRuns(const QString &commandPrefix, const QStringList &files, bool parallel);
    // Looks at the children (starts queued ones, collects ended ones); true while some run.
    bool PollChildRuns();
    bool ChildRunsActive() const;
    // Starts a child process; the process layer unless a test replaces it.
    std::function<win::ProcessHandle(const QString &)> StartChild;
    // A child that could not be started.
    std::function<void(const QString &)> ShowChildError;

private:
    TRunService *m_service = nullptr;
    int m_resultCode = 0;
    std::unique_ptr<TRunTasks> m_parallel;
    QList<win::ProcessHandle> m_sequences;
};

// The result code of a list of runs after one more run: the code of the first failed run
// stays, a later success never hides it.
int ListResultCode(int listCode, int runCode);

// Option text handed to child processes: "prompt", "speed" and "startapp" as switches.
QString BuildRunOptions(TThreadPriority priority, TInteraction interaction, int startAppKind);
