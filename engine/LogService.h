// The log of a run: one log file at a time, chosen and opened when the run starts (rolled over
// when it grew too large, moved to another name when a parallel run holds it), an optional
// temporary copy of the run's lines for the mail report and for printing, the level rule that
// filters every line against the run's log mode, numbered errors with their summary, and the
// error log "OrvErrors.log" of failed backup runs.
//
// Lines are kept in memory and written in blocks; the verbose mode writes every line at once.
// Only the GUI thread logs. Nothing here raises: a line that cannot be written is lost.
#pragma once

#include "foundation/DateTimeUtils.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// What the log needs of the program around it. Every member has a default: the log's program
// (TLogService::Program), the result code its caller gives and, where a window would show, the
// windows the program registered (LogWindows.h).
struct TLogServiceHooks
{
    std::function<int()> ResultCode;          // the program's run result code
    std::function<bool()> IsPortable;         // the program runs in portable mode
    std::function<void()> CountFailedRun;     // one more failed run for the main window
    std::function<TDateTime()> Now;           // the clock of time prefixes and file names
    std::function<void(const QString &Title, const QString &Text)> OpenErrorList;
    std::function<void(const QString &Line)> AddErrorListLine;
    std::function<void()> CloseErrorList;
    std::function<void(const QString &FileName)> PrintFile;
    std::function<void(const QString &Text)> ErrorBox;
    std::function<void(int Milliseconds)> Sleep;
};

// Line levels and mode bits.
enum : int {
    llShort = 1,
    llLong = 2,
    llVerbose = 3,
    llWarning = 6, // a warning or detail line of a long log
    llExtra = 4,   // the bit of warning and detail lines
};

class TLogFileWriter;
struct TProgramContext;

class TLogService
{
public:
    TLogService();
    ~TLogService();
    TLogService(const TLogService &) = delete;
    TLogService &operator=(const TLogService &) = delete;

    TLogServiceHooks Hooks;
    // The program whose settings and folders the log uses (the default log, its size limit, the
    // temporary copy's folder, the event log, the count of failed runs). The program binds its
    // log to its context (TProgram for ProgramLog()), a test its own log to its own. A log that
    // no program bound - the program's log in a test that runs a tool without a program - uses
    // the defaults (NoProgramContext) and counts no failed runs.
    TProgramContext *Program = nullptr;

    // Whether a line of the level goes into a file of the mode.
    static bool LevelAdmits(int Mode, int Level);

    // Opens the log of a run; 0 or the Windows error code of the step that failed (the run then
    // goes on without a log).
    int OpenLogFile(int Mode, const QString &FileName, bool TempCopy);
    // Reports a failed open: an error box when interactive, else an event-log entry.
    void CheckLogError(int ErrorCode, bool Interactive);
    void InitLog(const QString &Title);
    void BeginLog(const QString &Title, TDateTime StartTime);

    void WriteToLog(int Level, const QString &Text);
    void WriteToLog(const QString &Text) { WriteToLog(llShort, Text); }
    // Whether WriteToLog writes a line of the level anywhere (a caller skips making one that
    // would go nowhere).
    bool Takes(int Level) const;
    void WriteToLog() { WriteToLog(llShort, QString()); }

    // An error entry; numbered with the tool letter (Kind) when the summary is on.
    void WriteErrorToLog(int Level, const QString &Kind, const QString &Msg, const QString &Info1 = QString(),
                         const QString &Info2 = QString());
    // The same with "System error: ..." of a Windows error as the detail (none for 0).
    void WriteErrorToLog(int Level, const QString &Kind, const QString &Msg, quint32 ErrorCode);

    void WriteErrorSummary();
    void FlushLogFile(int Level);
    void ReleaseLogFile(int Level);
    void ReopenLogFile(int Level);
    int CurrentLogMode() const { return ActMode & 3; }
    // Status: the text of the run's end for the error log; empty gives the text of the result code.
    // ResultCode: the run's result code (Hooks.ResultCode, when set, gives it instead).
    void CloseLogFile(bool ErrorLog, const QString &Status = QString(), int ResultCode = 0);
    // Closes the temporary copy so that the mail report can attach it (TempLog becomes false;
    // the file is deleted by CloseLogFile).
    void CloseTempLog();

    // Numbered errors of the open run (0 when none or the summary is off).
    int ErrorEntryCount() const { return LogErrorList ? int(LogErrorList->size()) : 0; }
    bool IsOpen() const;

    // Fields read and set by the runs and the viewer.
    QString LastLogFile;
    QString TempLogName;
    QString LogHeader;
    QString LogBegin;
    int ActMode = 0;
    int TempMode = 0;
    bool TempLog = false;
    bool ErrorSummary = false;
    bool LogTime = false;
    bool ShowErrors = false;
    int CmdLogMode = -1;
    int TaskLogMode = 0;
    QString TaskName;          // shown in the status list window of errors
    std::optional<QStringList> LogErrorList;

private:
    const TProgramContext &program() const;
    void writeLine(int Level, const QString &Line);
    TDateTime now() const;

    std::unique_ptr<TLogFileWriter> m_log;
    std::unique_ptr<TLogFileWriter> m_temp;
};

// The log service of the program (the runs and the tools share it).
TLogService &ProgramLog();

// "System error: <text>" of a Windows error code.
QString SystemErrorInfo(quint32 ErrorCode);
