// What a run of the restore, verify or clean-up tool needs from around it, as small interfaces:
// the log and mail report of the run, and the windows a user sees (progress window, status
// window of the scans, message boxes, password questions, the confirmation window). The
// defaults work without any window: nothing is shown, a question takes its Cancel answer and a
// final status closes at once. The program's windows implement TToolUi; the engine's log
// service can stand behind TToolLog.
#pragma once

#include "foundation/ProgramSettings.h"
#include "foundation/FileProgress.h"
#include "foundation/FormatSettings.h"
#include "tasks/MailData.h"
#include "transfer/FtpParams.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>

class TFileTransferList;
class TLogService;
struct TProgramContext;

// ---- Log and mail ------------------------------------------------------------------------------

class TToolLog
{
public:
    virtual ~TToolLog() = default;
    // Opens (appends to) the log for one run; 0 or a Windows error code. LogMode bits 0..2 are
    // the level (0 off).
    virtual int OpenLogFile(int LogMode, const QString &FileName, bool TempCopy) = 0;
    // Header line (program, version, title).
    virtual void InitLog(const QString &Title) = 0;
    // "  ==> Start: <date time> - <title>".
    virtual void BeginLog(const QString &Title, TDateTime StartTime) = 0;
    // Writes the line when Level lies within the log mode.
    virtual void WriteToLog(int Level, const QString &Text) = 0;
    // Whether WriteToLog writes a line of the level anywhere (a caller skips making one per file
    // that would go nowhere).
    virtual bool Takes(int Level) const { (void)Level; return true; }
    // "  *** " + message (numbered, with the tool letter), collected for the summary; each detail
    // as a line "      -> " + detail.
    virtual void WriteErrorToLog(int Level, QChar Kind, const QString &Message, const QString &Detail1 = {},
                                 const QString &Detail2 = {}) = 0;
    virtual void WriteErrorSummary() = 0;
    virtual void FlushLogFile() = 0;
    // Closes the log; ResultCode is the run's result code.
    virtual void CloseLogFile(int ResultCode) = 0;
    virtual void InitMail(TMailMode Mode, const QString &Header, const QString &Title, TDateTime StartTime) = 0;
    virtual void AddToMail(const QString &Text) = 0;
    // Sends the report when the mode asks for it (always, or on errors only with ErrorFlag).
    virtual void SendMail(const TMailData &Data, TMailMode Mode, TDateTime StartTime, TDateTime EndTime,
                          const QString &TaskName, const QString &SubjectPrefix, const QString &BodyLine,
                          const QString &StatusLine, bool ErrorFlag, bool Interactive) = 0;
};

// The log as a UTF-8 text file; the mail through the program's mail component.
class TToolFileLog : public TToolLog
{
public:
    // The program whose error log ("OrvErrors.log" in its log folder) a failed run joins (null:
    // the log folder of the settings' defaults).
    const TProgramContext *Program = nullptr;

    int OpenLogFile(int LogMode, const QString &FileName, bool TempCopy) override;
    void InitLog(const QString &Title) override;
    void BeginLog(const QString &Title, TDateTime StartTime) override;
    void WriteToLog(int Level, const QString &Text) override;
    bool Takes(int Level) const override { return m_level > 0 && Level <= m_level; }
    void WriteErrorToLog(int Level, QChar Kind, const QString &Message, const QString &Detail1 = {},
                         const QString &Detail2 = {}) override;
    void WriteErrorSummary() override;
    void FlushLogFile() override;
    void CloseLogFile(int ResultCode) override;
    void InitMail(TMailMode Mode, const QString &Header, const QString &Title, TDateTime StartTime) override;
    void AddToMail(const QString &Text) override;
    void SendMail(const TMailData &Data, TMailMode Mode, TDateTime StartTime, TDateTime EndTime,
                  const QString &TaskName, const QString &SubjectPrefix, const QString &BodyLine,
                  const QString &StatusLine, bool ErrorFlag, bool Interactive) override;

    // What was written and mailed (also when no file is open), for the caller and for tests.
    const QStringList &Lines() const { return m_lines; }
    const QStringList &Errors() const { return m_errors; }
    const QStringList &MailBody() const { return m_mail; }
    int MailsSent() const { return m_mailsSent; }
    QString FileName() const { return m_fileName; }

protected:
    // The closed temporary copy of the run's log that a mail may attach; empty when there is none.
    virtual QString MailLogCopy() { return {}; }

    int m_level = 0; // the log's level (3 verbose): the mail report writes its details by it

private:
    void put(const QString &line);

    QString m_fileName;
    QStringList m_pending;
    QStringList m_lines;
    QStringList m_errors;
    QStringList m_mail;
    bool m_mailOn = false;
    int m_mailsSent = 0;
};

// The log through the log service the backup runs write with (file choice, roll-over, levels,
// numbered errors and their summary, the error log of failed runs); the mail report as in
// TToolFileLog.
class TToolServiceLog : public TToolFileLog
{
public:
    explicit TToolServiceLog(TLogService &Service);
    int OpenLogFile(int LogMode, const QString &FileName, bool TempCopy) override;
    void InitLog(const QString &Title) override;
    void BeginLog(const QString &Title, TDateTime StartTime) override;
    void WriteToLog(int Level, const QString &Text) override;
    bool Takes(int Level) const override;
    void WriteErrorToLog(int Level, QChar Kind, const QString &Message, const QString &Detail1 = {},
                         const QString &Detail2 = {}) override;
    void WriteErrorSummary() override;
    void FlushLogFile() override;
    void CloseLogFile(int ResultCode) override;

protected:
    QString MailLogCopy() override;

private:
    TLogService &m_service;
    QString m_status; // how the run ended, for the error log
};

// ---- Windows ---------------------------------------------------------------------------------

// How a run ended, as the final status shows it (the progress window's TResultStatus).
enum class TToolStatusKind { OK, Cancel, Error, Warning };

// What is confirmed: files to restore (from a folder or a zip archive), files or directories to
// delete.
enum class TConfMode { Restore, RestoreZip, CleanupFiles, CleanupDirs };

// What the confirmation window shows (restore and clean-up).
struct TConfirmRequest
{
    TConfMode Mode = TConfMode::Restore;
    QString TaskName;
    QString Source;
    QString Dest;
    QStringList Lines;   // age, types, filter
    QString ZipPassword;
    int KeyMode = 0;
    bool ShowEmpty = false;
    int Count = 0;
    // The commands of the file list's context menu: 0 none, 1 "Show file", 2 also "Compare file".
    int ContextMode = 0;
};

class TToolUi
{
public:
    virtual ~TToolUi() = default;

    // Status window of the scans.
    virtual void ShowScanStatus(const QString &Title) { (void)Title; }
    virtual void SetScanStatus(const QString &Line1, const QString &Line2) { (void)Line1, (void)Line2; }
    virtual bool ScanCancelled() { return false; }
    virtual void CloseScanStatus() {}

    // Progress window of the run.
    virtual void ShowProgress(const QString &Title, const QString &DestCaption, const QString &Dest, int Wait)
    {
        (void)Title, (void)DestCaption, (void)Dest, (void)Wait;
    }
    virtual void SetPrompt(const QString &Text) { (void)Text; }
    virtual void SetStatusLine(int Line, const QString &Text) { (void)Line, (void)Text; }
    virtual void SetProgress(int FilePercent, int TotalPercent) { (void)FilePercent, (void)TotalPercent; }
    // The file in progress: a new file with its action (its bar at 0), its bar, the copy speed.
    virtual void StartFileProgress(TFileAction Action) { (void)Action; }
    virtual void SetFileProgress(int Percent) { (void)Percent; }
    virtual void SetSpeed(const QString &Text) { (void)Text; }
    // The cancel flag of the progress window.
    virtual bool Stopped() { return m_stopped; }
    virtual void Stop() { m_stopped = true; }
    virtual void ResetStop() { m_stopped = false; }
    // 0 skip, 1 OK (Password set), 2 cancel, PwdNoAnswer: nobody is there to answer (an
    // unattended run), so the password is missing; that is an error, not a cancel by the user.
    virtual int GetPassword(const QString &Text, const QString &Caption, bool AllowSkip, QString &Password)
    {
        (void)Text, (void)Caption, (void)AllowSkip, (void)Password;
        return PwdNoAnswer;
    }
    static constexpr int PwdNoAnswer = 3;
    // Final status; the progress window's result code (bit 0x100: show the log).
    virtual int ShowStatus(TToolStatusKind Kind, const QString &Title, const QString &Line1, const QString &Line2,
                           quint32 Colour, int Wait)
    {
        (void)Kind, (void)Title, (void)Line1, (void)Line2, (void)Colour, (void)Wait;
        return 0;
    }
    virtual void CloseProgress() {}

    // Message boxes.
    virtual void InfoBox(const QString &Text) { (void)Text; }
    virtual void ErrorBox(const QString &Text) { (void)Text; }
    // Confirmation window: true when the user confirmed the (possibly changed) selection.
    virtual bool ConfirmFiles(const TConfirmRequest &Request, TFileTransferList &List)
    {
        (void)Request, (void)List;
        return false;
    }
    // A server certificate that needs the user's word (its fingerprint is shown): true accepts
    // it for this connection. Asked only in interactive runs.
    virtual bool ConfirmCertificate(const TCerticateInfo &Info)
    {
        (void)Info;
        return false;
    }
    // The notification icon's animation with the tool letter.
    virtual void IconAnimate(QChar Letter, bool On) { (void)Letter, (void)On; }
    // Keeps the events of the program turning while a worker runs. The runs ask once per file or
    // folder; the events are served at most every EventInterval ms (a look for events costs as
    // much as the restore of a small file), the first time at once.
    virtual void ProcessEvents();
    static constexpr qint64 EventInterval = 5;

private:
    bool m_stopped = false;
    QElapsedTimer m_served; // the events were last served
};

// The error text of an encrypted file or archive that nobody could give the password for.
QString MissingPasswordText();

// The progress window's result codes to the end of a run.
TBuResult ToolResultOf(int StatusCode);
