// Runs of backup groups: the command line of the backup program for a group, starting it under
// the group's account, waiting for it and turning its exit code into a message, the unattended
// run of the groups named on the command line and its run log.
//
// Nothing here shows a window: questions and error boxes go through the callbacks, which the
// window sets; without them an error box is left out and a password question is cancelled.
#pragma once

#include "StarterSettings.h"

#include "platform/WinProcess.h"

#include <QString>
#include <QStringList>

#include <functional>

struct TProgramContext;

// Result codes of one start: -1 still running (poll only), 0 ended with exit code 0, 1 to 255 the
// low byte of another exit code (255 also for an exit code whose low byte is 0), 7 the start
// failed, 8 the exit code could not be read.
enum : int { srRunning = -1, srStartFailed = 7, srNoExitCode = 8, srOtherExitCode = 255 };

// The result and message of a finished wait (the protocol of WaitForProcess).
int StartResultOfWait(quint32 waitResult, QString &message);

class TStarterRun
{
public:
    // Starts a command line under an account; raises EProcessError with the failure text.
    using TStartFunc = std::function<win::ProcessHandle(const QString &user, const QString &domain, const QString &password,
                                                        const QString &cmdLine, const QString &dir)>;
    // Asks for the password of a group (prompt text); false when cancelled.
    using TPasswordFunc = std::function<bool(const QString &prompt, QString &password)>;
    using TMessageFunc = std::function<void(const QString &text)>;
    // The prompt of an unattended run: -1 cancel, else the button (0 only backup .. 5 shutdown)
    // and whether "terminate all programs" is ticked.
    using TPromptFunc = std::function<int(const QString &groups, bool &terminate)>;

    TStarterRun();

    QString OrvPath;            // the backup program
    QString AIniPath;           // settings folder given with "ini", else empty
    QString LogName;            // the run log (empty: none can be written)
    QString SettingsFile;       // the settings file the groups come from (empty: not checked)
    QString SettingsFolder;     // the program's log folder (the mail's communication log)
    TStarterMailData MailData;  // error mail after an unattended run
    // The program's state: the client certificates the error mail presents. None: the files of
    // the program's folder without pass phrase.
    const TProgramContext *Program = nullptr;
    QStringList LogList;        // lines of the current run log
    int ErrCount = 0;
    bool StartFailed = false;   // orvane was not found or could not be started
    bool Cancelled = false;     // an unattended run stopped at a cancelled password question
    TStartFunc StartFunc;       // default: the start with logon of the process layer
    TPasswordFunc AskPassword;
    TMessageFunc ShowError;
    TPromptFunc AskAction;
    std::function<void()> ProcessMessages;
    std::function<QString()> CurrentDirectory; // the starter's current folder (Windows path)

    QString BuildBackupCommandLine(const TTaskProperties &group) const;
    bool StartBackupAsUser(const QString &user, const QString &pwd, win::ProcessHandle &process, QString &msg,
                           const QString &cmdLine);
    int PollBackupProcess(win::ProcessHandle &process, QString &msg);
    int RunBackupAsUserAndWait(const QString &user, const QString &pwd, QString &msg, const QString &cmdLine);
    // False only when the password question was cancelled.
    bool RunGroup(const TTaskProperties &group, bool interactive);
    void LogGroupError(const QString &text, bool interactive);
    // Opens one task file of a group in orvane's editor as the group's user ("Edit backup task").
    QString BuildEditCommandLine(const TTaskProperties &group, const QString &taskFile) const;
    void EditTaskAsUser(const TTaskProperties &group, int index);

    // Starts a program (App: its command line) under an account without waiting; a failure is an
    // error box "Error starting application: ...". False when it could not be started.
    bool StartAppAsUser(const QString &user, const QString &pwd, const QString &app);

    // The unattended run of the groups named on the command line; true when the program ends
    // afterwards (the option "force"), false when the window is to be shown. A backup program
    // that cannot be found or started is logged and leaves StartFailed set. An unattended run
    // that cannot start at all (no backup program, no settings file) says why in its run log,
    // its error mail and on standard error, and performs no end action.
    bool CheckForce(TStarterOptions &options, const TStarterSettings &settings);
    // The run that could not start: the reason logged, mailed and shown.
    void FailUnattended(const TStarterOptions &options, const QString &text);
    // The exit code of the program after an unattended run, for whoever started it (a scheduled
    // task, a script): 0 when every group ran without an error, 1 when the run log holds an error
    // (a failed backup, an unknown group, a missing task file, a start failure) or the run was
    // cancelled at a password question.
    int ExitCode() const { return StartFailed || Cancelled || ErrCount > 0 ? 1 : 0; }
    // Appends the run log to LogName (one retry after 2 s); false when it cannot be written.
    bool WriteRunLog();

    // Mails the run log to the recipients of the mail settings; failures are swallowed (the
    // communication log is their only trace). False when the mail was not sent.
    bool SendErrorMail(const TStarterMailData &mail);
    // The first line of the error mail: the report title with the error count.
    QString ErrorMailTitle() const;
    // Ends the programs of other application windows before a run (exit code 5); a failure is
    // an error box (interactive) or two run-log lines and one more error.
    void TerminatePrograms(bool interactive);
    void LogTerminateError(const QString &text, const QString &detail, bool interactive);
    // The end actions after an unattended run, through the power layer; a failure is an error box.
    bool LogOffOrShutdown(TStarterDownMode mode);
    bool SuspendSystem(TStarterSuspendMode mode);

private:
    void ReportResult(const TTaskProperties &group, int result, const QString &msg, bool interactive);
};

QString GroupLogCaption(const TTaskProperties &group);
// The log file that orvane writes for a task file (empty when there is none): a bare name lies in
// the group's log folder when it exists, else in the settings folder. Program: whose settings
// give the task's defaults.
QString FindTaskLog(const TProgramContext &program, const QString &taskFile, const QString &orvPath,
                    const QString &groupLogDir, const QString &settingsFolder);
// "  ==> " + the text.
QString RunLogLine(const QString &text);
