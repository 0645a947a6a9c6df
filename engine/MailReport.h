// The mail report of a run: the body lines a run collects (InitMail, AddToMail), and SendMail,
// which decides whether a mail goes out, picks the recipients ("*" switched off, "#" only after
// errors), expands the subject's placeholders, attaches the run's log (plain, zipped or zipped
// and encrypted) and further files, sends it through the mail component and logs the outcome.
// A failed delivery is logged (and shown in interactive runs); it never changes the run's result.
// One report serves the whole program (ProgramMailReport), so every run shares one body.
// GUI thread only.
#pragma once

#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "tasks/MailData.h"

#include <QString>
#include <QStringList>

#include <functional>

class TLogService;
class TzMailer;
struct TProgramContext;

// What SendMail is asked to send.
struct TMailRequest
{
    TMailMode Mode = TMailMode::Off;
    TMailData Data;
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;
    QString TaskName;   // the task file
    QString Title;      // the subject's beginning when the task sets none ("Backup on ")
    QString Summary;    // lines added to the body (CR LF separated)
    QString Status;     // the status line ("%status%")
    bool HasErrors = false;
    TInteraction Interaction = TInteraction::Quiet;
};

// The log a report writes its lines into (the run's log service, or a tool's log).
struct TMailLog
{
    std::function<void(int Level, const QString &Text)> Write;
    int Mode = 0;          // the log's level (3 verbose)
    QString TempLogName;   // the closed temporary copy of the run's log; empty when there is none
};

// What the report shows while it sends; every member may be empty (nothing is shown).
struct TMailReportHooks
{
    std::function<void(const QString &Text)> ShowStatus;   // the status window "Sending mail"
    std::function<void(int Percent)> StatusProgress;
    std::function<void()> HideStatus;
    std::function<void(const QString &Text)> ErrorBox;
    std::function<void()> ProcessMessages;
    // Called with the prepared mail component just before it sends (tests look at it).
    std::function<void(TzMailer &Mailer)> BeforeSend;
};

class TMailReport
{
public:
    TMailReportHooks Hooks;
    // The program whose account ("%username%"), mail log setting and temporary folder the mail
    // uses. The program binds its report to its context (TProgram for ProgramMailReport()); a
    // report that no program bound (a test without a program) uses the defaults (NoProgramContext).
    TProgramContext *Program = nullptr;

    // Starts a new body: the program line and "  ==> Start: <date time> - <title>".
    void InitMail(TMailMode Mode, const QString &Kind, TDateTime StartTime, const QString &Title);
    void AddToMail(TMailMode Mode, const QString &Text);
    // With the mode of the last InitMail.
    void AddToMail(const QString &Text) { AddToMail(m_mode, Text); }
    const QStringList &Body() const { return m_body; }

    // Sends the mail when the request's mode asks for it and logs the outcome. True when a mail
    // was delivered to every recipient.
    bool SendMail(const TMailRequest &Request, TLogService &Log);
    // The same with another body and log (the restore, verify and clean-up tools).
    bool SendMail(const TMailRequest &Request, const QStringList &Body, const TMailLog &Log);

    // The recipient list of a run ("*" items never, "#" items only with errors, "%username%"
    // replaced with UserName), joined with ",".
    static QString Recipients(const QString &List, bool HasErrors, const QString &UserName);
    // The subject: the task's subject with its placeholders ("%username%": UserName), else
    // "Orvane: " + Title + start.
    static QString Subject(const TMailRequest &Request, const QString &UserName);

private:
    const TProgramContext &program() const;
    // SendMail's steps.
    void logPreparing(const TMailRequest &Request, bool AttachLog, const TMailLog &Log);
    void reportProgressOf(TzMailer &mailer, qint64 &total);
    QString addressMail(TzMailer &mailer, const TMailRequest &Request, const QStringList &Body, const QString &user,
                        const QString &recipients);
    QString attachFiles(TzMailer &mailer, const TMailData &d, bool attachLog, const TMailLog &Log);
    bool sendAndReport(TzMailer &mailer, const TMailRequest &Request, const TMailLog &Log, const QString &recipients,
                       bool quiet);

    QStringList m_body;
    TMailMode m_mode = TMailMode::Off;
};

TMailReport &ProgramMailReport();
