// The body of orvane without its windows: the start order (folders, command line, the name of
// the main configuration file, the configuration), the start-up actions that need no window, and
// the exit code. The main window, when it exists, owns one TProgram and adds its windows around
// these steps.
#pragma once

#include "AutoSchedule.h"
#include "CmdLine.h"
#include "MainConfig.h"
#include "RunControl.h"
#include "ToolTaskRuns.h"

#include "foundation/ProgramContext.h"

#include <QString>
#include <QStringList>

#include <functional>

class TProgramWindows;

class TProgram
{
public:
    // Context: the program's state (settings, folders, counters), owned by the program's entry
    // (main) or the main window; tests hand in their own.
    explicit TProgram(TProgramContext &Context);
    ~TProgram();

    TProgramContext &Context;
    TRunControl Control{Context};
    TMainConfig Config{Context};
    TAutoScheduler Scheduler{Control, Config};

    // Base folders (Windows paths with trailing "\").
    QString UserDataDir;   // per-user data folder ("orvane6\" under the application data)
    QString IniDir;    // settings folder
    QString DocsDir;   // the user's documents folder
    QString ProgramName = QStringLiteral("orvane");
    bool CmdLineAllowed = true;
    // An option file named on the command line was not found or could not be read (the start
    // ends with code 1).
    bool OptionFileMissing = false;
    quint8 InstanceFlags = 0;

    // Messages of the start (a missing option file, a configuration that cannot be written).
    // Without a handler they go to standard error.
    std::function<void(const QString &)> ShowError;
    // Information boxes and yes/no questions of the start-up actions. Without a handler an
    // information goes to standard error and a question is answered "No" (nobody can answer).
    std::function<void(const QString &)> ShowInfo;
    std::function<bool(const QString &)> AskYesNo;

    // The start-up actions ended the program (false: it stays for scheduled backups or with
    // its main window).
    bool Ends = true;
    // The program's windows; none for a headless start (the main window sets itself here).
    TProgramWindows *Windows = nullptr;
    bool AppMinimized = false;

    // The whole start without windows, then the start-up actions; returns the exit code.
    int Run(const QStringList &arguments, const TCmdLineContext &context);

    // The single steps, in the order Run calls them.
    void InitFolders(const TCmdLineContext &context);
    void ProcessArguments(const QStringList &arguments, const TCmdLineContext &context);
    void ResolveIniName();
    void InitProgram();
    // The start-up actions of the command line that run without a window; true when the
    // program ends afterwards, false when it stays for scheduled backups.
    bool RunStartActions();
    // The "auto" start: missed and due automatic backups; false when the program stays.
    bool RunAutoStart();
    // The exit code of the process: the result code, 0 .. 6 as the runs set it.
    int ExitCode() const { return Control.ResultCode(); }

    // The splash window of the start (message: "Starting Orvane" or "Starting batch
    // processing"), shown at the end of InitProgram unless "nosplash" or the settings say
    // otherwise, and closed when the start-up actions begin. None without windows.
    std::function<void(const QString &message)> ShowSplash;
    std::function<void()> CloseSplash;

    // Waits the start delay of a command-line run (seconds); tests replace it.
    std::function<void(int)> WaitSeconds;
    // With windows, the start-up actions wait for the start timer (milliseconds, StartTimerInterval),
    // while the splash window shows and the events are processed; none without windows.
    std::function<void(int)> WaitStartTimer;
    // The start timer's first interval: 3000 ms for "auto", else 500 ms without a splash window and
    // 1500 ms with one.
    int StartTimerInterval() const;

    // ---- end of runs, of the program and of the session -----------------------------------
    // The information event of a command-line run.
    void ReportBatchStart();
    // Ends the session in LogOffMode / suspends in SuspendMode through the power layer; a
    // failure is shown (in the interaction modes that show errors) and logged.
    bool ShutdownSystem();
    bool SuspendSystem();
    // The end of the program: the pending shutdown-type action (an "idleoff" only when no
    // other interactive session is left).
    void FinishProgram();
    // Ends the program (the event loop, when one runs, is left through Quit).
    void EndProgram();
    std::function<void()> Quit;
    // The backups due at the end of the session, then LastError is stored.
    TBuResult RunEndSessionBackups(TThreadPriority priority, TInteraction interaction);
    // A query to end the session: true when it may end now; false holds it back until the
    // backups due at its end have run (AppIdle).
    bool QueryEndSession(bool logoff);
    void AppIdle();
    // End actions that a run or a menu asks for.
    void PerformAction(TBuResult action);
    void DoEndProg(TDownMode mode);
    bool BackupAndEnd(TDownMode mode);
    bool BackupAndSuspend(TSuspendMode mode);

    // ---- hand-over and windows ------------------------------------------------------------
    // A task file that another start handed over: kept while work runs (opened when it ends),
    // refused while the task window is open, else mode 1 selects it in the backup list and
    // mode 0 opens it.
    void ReceiveCommandLine(int mode, const QString &file);
    // Opens a task file in the window of its kind and shows the matching page of the main window.
    void OpenTaskFile(const QString &file);

    // ---- power notices ----------------------------------------------------------------------
    // The machine suspends: the schedule timer stops.
    void PowerSuspend();
    // The machine resumed: the resume timer is armed with the start-up delay of the settings.
    void PowerResume();
    // The resume timer: scheduling goes on, then the update check.
    void ResumeTimerFired();
    int ResumeInterval = 0;         // milliseconds
    bool ResumeTimerEnabled = false;

private:
    void report(const QString &text) const;
    static void printError(const QString &text);
    // A notice of the start (a damaged configuration, a log folder that cannot be used): into
    // the program's log, and shown (a message box with a window, standard error without).
    void startNotice(const QString &text);
    void runParallel();
    bool endOrOpenHandedOver();
    bool runPlainStart();
    int plainStartChoice(QString &file, TToolKind &tool, bool &isTool);
    void offerCatchUp(TInteraction interaction);
    void info(const QString &text) const;
    bool ask(const QString &text) const;
};

// The configuration file named by the "ini" option (placeholders expanded): a folder value
// (ending in "\") takes the default name, other values get the extension "ini"; a plain name
// lies in iniDir. currentDir is the folder relative values are taken against.
QString IniNameFromOption(const QString &value, const QString &iniDir, const QString &programName,
                          const QString &currentDir);
