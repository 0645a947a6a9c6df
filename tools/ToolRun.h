// The run skeleton the restore, verify and clean-up tools share: keep the computer awake, load
// the task file, open the log, run, report a run that could not start (log line, mail), close
// the log, give back the result and the program's result code. Each tool supplies its run.
#pragma once

#include "foundation/NetShareUtils.h"
#include "foundation/ProgramSettings.h"
#include "engine/RunRequest.h"
#include "tools/ToolServices.h"

#include <QString>

#include <functional>
#include <memory>

class TExtFtp;
struct TFtpParams;
struct TProgramContext;

// What an unattended run of a tool task file works with beside its request.
struct TToolRunOptions
{
    int LogMode = -1;    // -1: the program's log mode for the tool
    TToolLog *Log = nullptr; // default: a log file of its own
    TToolUi *Ui = nullptr;   // default: no windows
    // The program that starts the run: its settings give the log mode and the log and error-log
    // folders, its temporary work folder serves the FTP client (null: a run without a program,
    // with the settings' defaults and the program's temporary folder).
    const TProgramContext *Program = nullptr;
};

// The texts of one tool, translated when asked for.
struct TToolTexts
{
    QString WindowTitle;   // "Restore files from backup"
    QString TaskTitle;     // "Restore task"
    QString SubjectPrefix; // "Restore on "
    QString RunTitle;      // title of a run started without a task file: "Restoring"
    QString FinishTitle;   // title of the final status of the finishing step: "Restore finished"
};

// The opening of a run in the log and the mail.
struct TToolRunStart
{
    TDateTime Start = 0;
    QString Title;
};

// How a run ended, for its closing lines and its mail.
struct TToolRunEnd
{
    QString Status;          // "OK", "Canceled by user", ...: the status line of the mail
    QString StatusLine;      // the status line of the log (with the counts); empty: none
    bool StatusLineInMail = false;
    QString MailLine;        // the body line of the mail
    bool Closed = true;      // the run did its work: error summary, end and status lines
    bool ErrorFlag = true;
    int StatusCode = 0;      // answer of the status window (0x100: the log is flushed)
};

struct TToolRunResult
{
    TBuResult Result = TBuResult::Error;
    // The program result code: 0 done, 1 task file not found, 2 a destination folder could not be
    // made, 3 location not found, 4 errors, 5 cancelled, 6 invalid task configuration.
    int ExitCode = 0;
};

class TToolEngine
{
public:
    // Letter: the tool's letter of the notification icon; LogBit: its bit of the program's log
    // mode; Texts: its texts.
    TToolEngine(QChar Letter, int LogBit, TToolTexts (*Texts)());
    virtual ~TToolEngine();

    // The unattended run of the request's task file: its interaction, the wait time of its final
    // status (WaitTime) and the end action preselected in its progress (PendingAction).
    TToolRunResult RunTaskFile(const TRunRequest &Request, const TToolRunOptions &Options = {});

    // The run of the tool's window (its Start button) over the settings as the window left them:
    // a user answers every question and sees a run that could not start in an error box (no
    // log lines, no mail). TaskFile: the task file loaded or saved in the window (empty: none),
    // named in the log and the mail. WaitTime: the wait of the final status windows.
    TToolRunResult RunInteractive(const QString &TaskFile, int WaitTime, const TToolRunOptions &Options = {});

    int ResultCode() const { return m_resultCode; }
    TToolLog &Log() { return *m_log; }
    TToolUi &Ui() { return *m_ui; }
    TToolTexts Texts() const { return m_texts(); }
    // The network share the run connected with the task's account, cancelled at the run's end.
    TNetShareConnection &NetShares() { return m_netShares; }

protected:
    // Loads the task into the tool's settings; LogMode is the log mode before reading.
    virtual void LoadTask(const QString &PasswordKey, const QString &TaskFile, int LogMode) = 0;
    virtual int TaskLogMode() const = 0;
    virtual QString TaskLogName() const = 0;
    virtual TMailMode TaskMailMode() const = 0;
    virtual const TMailData &TaskMailData() const = 0;
    // The run. A run that could not start returns TBuResult::Error with its message (and sets the result
    // code); Interactive: a user answers; Quiet: nothing is shown.
    virtual TBuResult Run(bool Interactive, bool Quiet, int WaitTime, QString &Message) = 0;
    // The loaded task file was cut short: the run refuses it (code 6).
    virtual bool TaskDamaged() const { return false; }

    void SetResultCode(int Code) { m_resultCode = Code; }
    // The opening of a run: its title and start in the log and the mail.
    TToolRunStart BeginRun();
    // The end of a scan: closes its status window (shown when not Quiet). True, with the result
    // code 5, when the user cancelled the scan.
    bool EndScan(bool Quiet);
    // The finishing step every run ends with: the closing lines of the log and the mail.
    void FinishRun(const TToolRunStart &Start, const TToolRunEnd &End, bool Interactive);
    // The connect block of a run over an FTP location: opens Ftp (a missing password is asked
    // for only when Interactive), runs Body over it and frees the client. A run that ends with
    // TBuResult::Error gives its message: cancelled by the user, or else (code 3) the failed connection.
    TBuResult RunOverFtp(const TFtpParams &Params, bool Interactive, std::unique_ptr<TExtFtp> &Ftp,
                         const std::function<TBuResult()> &Body, QString &Message);
    // The password of an archive with encrypted names: the task's own (TaskPassword) when it has
    // one, else asked for. 1 with Password set; TToolUi::PwdNoAnswer when no one can answer
    // (the caller reports the missing password); else the answer of the question.
    int AskArchivePassword(const QString &ZipName, const QString &TaskPassword, QString &Password);
    // A run that loaded a task file (not one of the window).
    bool m_loadedTask = false;
    // Wait time of final status windows: -WaitTime when quiet, 0 when interactive, else WaitTime.
    static int StatusWait(bool Interactive, bool Quiet, int WaitTime);

    QString m_taskFile;
    int m_action = 0;
    TInteraction m_interaction = TInteraction::Quiet;

private:
    void useServices(const TToolRunOptions &Options);
    const TProgramContext &program() const;

    QChar m_letter;
    int m_logBit = 0;
    TToolTexts (*m_texts)() = nullptr;
    int m_resultCode = 0;
    TToolLog *m_log = nullptr;
    TToolUi *m_ui = nullptr;
    const TProgramContext *m_program = nullptr; // the program of the run (null: none)
    TNetShareConnection m_netShares;
    QString m_workTempDir; // the FTP client's working folder (empty: the default)
    QString m_ftpLogName;  // the FTP client's protocol log (empty: the default)
    std::unique_ptr<TToolLog> m_ownLog;
    std::unique_ptr<TToolUi> m_ownUi;
};

// Keeps the computer and the display awake while it lives.
class TKeepAwake
{
public:
    TKeepAwake();
    ~TKeepAwake();
    TKeepAwake(const TKeepAwake &) = delete;
    TKeepAwake &operator=(const TKeepAwake &) = delete;
};
