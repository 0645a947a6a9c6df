// The run skeleton the restore, verify and clean-up tools share: keep the computer awake, load
// the task file, open the log, run, report a run that could not start (log line, mail), close
// the log, give back the result and the program's result code. Each tool supplies its run.
#pragma once

#include "foundation/BuConsts.h"
#include "engine/RunRequest.h"
#include "tools/ToolServices.h"

#include <QString>

#include <memory>

// What an unattended run of a tool task file works with beside its request.
struct TToolRunOptions
{
    int LogMode = -1;    // -1: the program's log mode for the tool
    TToolLog *Log = nullptr; // default: a log file of its own
    TToolUi *Ui = nullptr;   // default: no windows
};

struct TToolRunResult
{
    TBuResult Result = brError;
    // The program result code: 0 done, 1 task file not found, 2 a destination folder could not be
    // made, 3 location not found, 4 errors, 5 cancelled, 6 invalid task configuration.
    int ExitCode = 0;
};

class TToolEngine
{
public:
    explicit TToolEngine(QChar Letter);
    virtual ~TToolEngine();

    // The unattended run of the request's task file: its interaction, the wait time of its final
    // status (WaitTime) and the end action preselected in its progress (PendingAction).
    TToolRunResult RunTaskFile(const TRunRequest &Request, const TToolRunOptions &Options = {});

    int ResultCode() const { return m_resultCode; }
    TToolLog &Log() { return *m_log; }
    TToolUi &Ui() { return *m_ui; }

protected:
    // Loads the task into the tool's settings; LogMode is the log mode before reading.
    virtual void LoadTask(const QString &TaskFile, int LogMode) = 0;
    virtual int TaskLogMode() const = 0;
    virtual QString TaskLogName() const = 0;
    virtual TMailMode TaskMailMode() const = 0;
    virtual const TMailData &TaskMailData() const = 0;
    // The program's log mode for the tool (LogModeFor with its bit).
    virtual int DefaultLogMode() const = 0;
    virtual QString WindowTitle() const = 0;   // "Restore files from backup"
    virtual QString TaskTitle() const = 0;     // "Restore task"
    virtual QString SubjectPrefix() const = 0; // "Restore on "
    // The run. A run that could not start returns brError with its message (and sets the result
    // code); Interactive: a user answers; Quiet: nothing is shown.
    virtual TBuResult Run(bool Interactive, bool Quiet, int WaitTime, QString &Message) = 0;
    // The loaded task file was cut short: the run refuses it (code 6).
    virtual bool TaskDamaged() const { return false; }

    void SetResultCode(int Code) { m_resultCode = Code; }
    // Wait time of final status windows: -WaitTime when quiet, 0 when interactive, else WaitTime.
    static int StatusWait(bool Interactive, bool Quiet, int WaitTime);

    QString m_taskFile;
    int m_action = 0;
    TInteraction m_interaction = iaQuiet;

private:
    QChar m_letter;
    int m_resultCode = 0;
    TToolLog *m_log = nullptr;
    TToolUi *m_ui = nullptr;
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
