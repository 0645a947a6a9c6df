/*
 * Collects the body lines of a run's mail, then decides whether a mail is due, builds it and sends
 * it. InitMail starts the body and keeps the mode that the short AddToMail follows. The short
 * SendMail hands that body and a small view of the run's log to the long one, which also takes a
 * caller's own body and log. There a local TzMailer is addressed, given attachments and headers,
 * and sent, in that order. The report itself changes only the body and the mode, and both last
 * until the next InitMail.
 */
#include "MailReport.h"

#include "LogService.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"
#include "foundation/InitProg.h"
#include "foundation/FileUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WinApiUtils.h"
#include "platform/WinPath.h"
#include "tasks/FtpSettings.h"
#include "transfer/ZipWrite.h"
#include "transfer/zMailer.h"
#include "foundation/ProgramContext.h"

#include <QtMath>

namespace {

// The texts are functions, so gtx runs at each use and not while static objects are built.
QString rsStartLabel() { return gtx("Start: "); }
// The placeholders must keep this order and these types, because logPreparing passes mode, server,
// port and security to SafeFormat by position.
QString rsPreparing() { return gtx("Preparing mail delivery (Mode: %u - SMTP: %s:%u - Security: %s)"); }
QString rsWithLog() { return gtx("with attached log"); }
QString rsNoRecipients() { return gtx("No recipients specified to receive a mail after backup without errors"); }
QString rsSendingMail() { return gtx("Sending mail"); }
QString rsZipLogError() { return gtx("Error creating zip compressed log file as mail attachment (%s)"); }
QString rsMailSent() { return gtx("Mail notifications were sent to: %s"); }
QString rsMailError() { return gtx("Error during mail delivery (SMTP: %s:%u)"); }
QString rsNotDelivered() { return gtx("Could not deliver mail to %s!"); }

// The account of "%username%": the one network shares are connected as, else the logged-on user.
QString userName(const TProgramContext &Program)
{
    return Program.CurrentUserName.isEmpty() ? GetCurrentUserName() : Program.CurrentUserName;
}

// Upper and lower case count as the same, so "%UserName%" in a task is replaced too. s is a copy,
// and the caller's text stays as it was.
QString replaceAll(QString s, const QString &tag, const QString &value)
{
    if (s.contains(tag, Qt::CaseInsensitive))
        s.replace(tag, value, Qt::CaseInsensitive);
    return s;
}

// Joins the name, the bitness suffix and the version in brackets. "Orvane" stands in when the
// version info holds no internal name.
QString programLine(const TProgramIdentity &program)
{
    QString name = program.VersionInfo.InternalName;
    if (name.isEmpty())
        name = QStringLiteral("Orvane");
    return name + BitnessSuffix() + QStringLiteral(" (") + GetProgVersion(program, 4, QStringLiteral("0.0.0.0"))
           + QLatin1Char(')');
}

// A line of the run's log, when the run keeps one.
void writeLine(const TMailLog &Log, int Level, const QString &Text)
{
    // Calling an empty std::function throws std::bad_function_call, so a log without a Write
    // target has to be skipped here.
    if (Log.Write)
        Log.Write(Level, Text);
}

} // namespace

// The mode is stored even when it is Off, since the AddToMail without a mode reads it to drop
// later lines. An Off run returns before the clearing and leaves the earlier body in place.
void TMailReport::InitMail(TMailMode Mode, const QString &Kind, TDateTime StartTime, const QString &Title)
{
    m_mode = Mode;
    if (Mode == TMailMode::Off)
        return;
    m_body.clear();
    QString first = programLine(*program().Identity);
    if (!Kind.isEmpty())
        first += QStringLiteral(" - ") + Kind;
    m_body << first;
    m_body << QStringLiteral("  ==> ") + rsStartLabel() + DateTimeToStr(StartTime) + QStringLiteral(" - ") + Title;
}

void TMailReport::AddToMail(TMailMode Mode, const QString &Text)
{
    if (Mode != TMailMode::Off)
        m_body << Text;
}

// The markers are tested before "%username%" is expanded, so an account name that begins with "*"
// or "#" is not taken for a marker. For example "one, *two, # three" gives "one" without errors
// and "one,three" with them. The result is empty when no item is left, and SendMail then sends
// nothing.
QString TMailReport::Recipients(const QString &List, bool HasErrors, const QString &UserName)
{
    QStringList out;
    for (QString item : List.split(QLatin1Char(','))) {
        item = item.trimmed();
        if (item.isEmpty() || item.startsWith(QLatin1Char('*')))
            continue;
        if (item.startsWith(QLatin1Char('#'))) {
            if (!HasErrors)
                continue;
            // Trimmed a second time because blanks may follow the "#". A lone "#" leaves nothing
            // and is dropped, which keeps empty entries out of the joined list.
            item.remove(0, 1);
            item = item.trimmed();
            if (item.isEmpty())
                continue;
        }
        out << replaceAll(item, QStringLiteral("%username%"), UserName);
    }
    return out.join(QLatin1Char(','));
}

QString TMailReport::Subject(const TMailRequest &Request, const QString &UserName)
{
    // Title and date are joined without a blank between them, so Title has to bring its own.
    if (Request.Data.Subject.isEmpty())
        return QStringLiteral("Orvane: ") + Request.Title + DateTimeToStr(Request.StartTime);
    // In these patterns "mm" is the month and "nn" the minutes.
    const QString stamp = QStringLiteral("yyyy-mm-dd hh:nn");
    const QString task = DelExt(ExtractFileName(Request.TaskName));
    // An end that is not after the start, such as an EndTime left at 0, counts as a duration of 0
    // and never as a negative one.
    const TDateTime duration = Request.EndTime > Request.StartTime ? Request.EndTime - Request.StartTime : 0;
    QString s = Request.Data.Subject;
    s = replaceAll(s, QStringLiteral("%taskname%"), task);
    s = replaceAll(s, QStringLiteral("%username%"), UserName);
    s = replaceAll(s, QStringLiteral("%computername%"), GetLocalComputerName());
    s = replaceAll(s, QStringLiteral("%start%"), FormatDateTime(stamp, Request.StartTime));
    s = replaceAll(s, QStringLiteral("%end%"), FormatDateTime(stamp, Request.EndTime));
    s = replaceAll(s, QStringLiteral("%duration%"), FormatDateTime(QStringLiteral("h:nn:ss"), duration));
    s = replaceAll(s, QStringLiteral("%status%"), Request.Status);
    // A second, shorter spelling of "%computername%". The closing "%" is part of the tag, so
    // neither spelling matches inside the other and their order does not matter.
    s = replaceAll(s, QStringLiteral("%computer%"), GetLocalComputerName());
    return s;
}

const TProgramContext &TMailReport::program() const
{
    return Program ? *Program : NoProgramContext();
}

bool TMailReport::SendMail(const TMailRequest &Request, TLogService &Log)
{
    // The temporary copy has to be closed before it is attached or zipped below.
    if (Log.TempLog)
        Log.CloseTempLog();
    TMailLog log;
    // The lambda holds Log by reference, which is enough because this TMailLog lives only for the
    // call.
    log.Write = [&Log](int Level, const QString &Text) { Log.WriteToLog(Level, Text); };
    log.Mode = Log.CurrentLogMode();
    log.TempLogName = Log.TempLogName;
    return SendMail(Request, m_body, log);
}

bool TMailReport::SendMail(const TMailRequest &Request, const QStringList &Body, const TMailLog &Log)
{
    const TMailData &d = Request.Data;
    const bool quiet = Request.Interaction == TInteraction::Quiet || Request.Interaction == TInteraction::QuietError;
    // False also means that no mail was wanted, so a caller cannot tell this from a failed
    // delivery by the result alone.
    if (!(Request.Mode == TMailMode::EveryRun || (Request.Mode == TMailMode::OnError && Request.HasErrors)))
        return false;
    // The log has a mode of its own, apart from the mail's. A mail for every run can carry the log
    // only after errors.
    const bool attachLog = (d.LogMode == TMailMode::EveryRun || (d.LogMode == TMailMode::OnError && Request.HasErrors))
                           && !Log.TempLogName.isEmpty();
    if (Log.Mode >= 3)
        logPreparing(Request, attachLog, Log);

    TCertInfos certs;
    InitCertInfos(program(), certs);
    TzMailer mailer(certs.CertDir, certs.RootCertFile, certs.CertFile, certs.KeyFile, QString::fromUtf8(certs.Password));
    mailer.ContentType = TContentType::Utf8;
    // One refused recipient should not keep the mail from the others. sendAndReport still counts
    // the delivery as failed when the error list holds an entry.
    mailer.ContinueOnFailedRecipient = true;
    // The progress callbacks keep a reference to total, so it must stay alive until the sending is
    // over.
    qint64 total = 0;
    reportProgressOf(mailer, total);

    const TProgramContext &prog = program();
    const QString user = userName(prog);
    const QString recipients = Recipients(d.Recipients, Request.HasErrors, user);
    // Checked before the status window opens, since this return would skip the HideStatus call in
    // sendAndReport.
    if (recipients.isEmpty()) {
        writeLine(Log, 1, QStringLiteral("  *** ") + rsNoRecipients());
        return false;
    }
    if (!quiet && Hooks.ShowStatus) {
        Hooks.ShowStatus(rsSendingMail());
        if (Hooks.ProcessMessages)
            Hooks.ProcessMessages();
    }
    const QString fromAddress = addressMail(mailer, Request, Body, user, recipients);
    const QString zipName = attachFiles(mailer, d, attachLog, Log);

    mailer.ClearExtraHeaders();
    mailer.AddExtraHeader(QStringLiteral("User-Agent"), ProgramVersionText(4));
    if (!fromAddress.isEmpty())
        mailer.AddExtraHeader(QStringLiteral("Sender"), fromAddress);
    if (!d.ReplyTo.trimmed().isEmpty())
        mailer.AddExtraHeader(QStringLiteral("Reply-To"), d.ReplyTo.trimmed());

    const bool sent = sendAndReport(mailer, Request, Log, recipients, quiet);
    mailer.SetWriteLogFile(false);
    // The name comes back even when zipping failed, so a partly written archive is removed as
    // well. This must wait until the mail is sent, because the mailer is given only the file's
    // name.
    if (!zipName.isEmpty())
        RemoveFile(zipName, true);
    return sent;
}

// The mode, server and security of the mail about to be made.
void TMailReport::logPreparing(const TMailRequest &Request, bool AttachLog, const TMailLog &Log)
{
    const TMailData &d = Request.Data;
    // The number printed as mode carries the error state too: 4 is added when the run had errors,
    // so a mode of value 1 shows as 5.
    QString line = QStringLiteral("  ==> ")
                   + SafeFormat(rsPreparing(), unsigned(Request.Mode) + (Request.HasErrors ? 4u : 0u), d.SMTP,
                                unsigned(d.Port), SecureModeText(d.SecureMode));
    if (AttachLog) {
        line += QLatin1Char(' ') + rsWithLog();
        if (d.ZipMode != TZipMode::No)
            line += QStringLiteral(" (zip)");
    }
    writeLine(Log, 3, line);
}

// The status window follows the sending.
void TMailReport::reportProgressOf(TzMailer &mailer, qint64 &total)
{
    mailer.OnBeginSend = [&total](qint64 size) { total = size; };
    // Until OnBeginSend has set a size, total is 0 and no percentage is shown, which avoids a
    // division by zero. At 512 of 2048 bytes the window gets 25. Messages are processed either
    // way, so the windows stay responsive.
    mailer.OnSending = [this, &total](qint64 position) {
        if (Hooks.StatusProgress && total > 0)
            Hooks.StatusProgress(qRound(100.0 * double(position) / double(total)));
        if (Hooks.ProcessMessages)
            Hooks.ProcessMessages();
    };
    mailer.OnEndSend = [this] {
        if (Hooks.StatusProgress)
            Hooks.StatusProgress(100);
        if (Hooks.ProcessMessages)
            Hooks.ProcessMessages();
    };
}

// Subject, body, recipients, server and sender; the sender's address for the headers.
QString TMailReport::addressMail(TzMailer &mailer, const TMailRequest &Request, const QStringList &Body, const QString &user,
                                 const QString &recipients)
{
    const TMailData &d = Request.Data;
    const TProgramContext &prog = program();
    mailer.Subject = Subject(Request, user);
    // The summary goes into a copy. The caller's list, often m_body, stays unchanged, and a second
    // mail would not carry the summary twice.
    QStringList body = Body;
    // Splitting an empty string gives one empty item, which would add a blank line to the body
    // without this test.
    if (!Request.Summary.isEmpty())
        body += Request.Summary.split(QStringLiteral("\r\n"));
    mailer.Body = body;
    mailer.Recipients.SetEMailAddresses(recipients);
    mailer.Host = d.SMTP;
    mailer.Port = d.Port;
    mailer.UserId = d.Username;
    mailer.Password = d.Password;
    mailer.SetSecureTransfer(d.SecureMode);
    mailer.HeloName = QStringLiteral("Orvane");
    mailer.Priority = Request.HasErrors ? TMailPriority::High : TMailPriority::Normal;
    mailer.SetLogname(win::toHostPath(AddPathDelimiter(GetLogFolder(prog)) + QStringLiteral("OrvSmtp.log")));
    mailer.SetWriteLogFile(prog.Settings.OtherSettings.SMTPLog);
    QString fromAddress;
    // A sender with "@" is an address and is shown under the name "Orvane". Without "@" it is only
    // a display name, and the reply address serves as the sender's address. That one may be empty,
    // and SendMail then leaves out the "Sender" header.
    if (d.Sender.contains(QLatin1Char('@'))) {
        mailer.From = {QStringLiteral("Orvane"), d.Sender.trimmed()};
        fromAddress = d.Sender.trimmed();
    } else {
        mailer.From = {d.Sender, d.ReplyTo.trimmed()};
        fromAddress = d.ReplyTo.trimmed();
    }
    return fromAddress;
}

// The log (zipped when asked: the zip file's name is returned, to be removed after the mail) and
// the other files.
QString TMailReport::attachFiles(TzMailer &mailer, const TMailData &d, bool attachLog, const TMailLog &Log)
{
    const TProgramContext &prog = program();
    mailer.Attachments.Clear();
    QString zipName;
    if (attachLog && d.ZipMode != TZipMode::No) {
        zipName = NewExt(Log.TempLogName, QStringLiteral("zip"));
        try {
            // The writer lives only inside the try block, so it is destroyed before the archive is
            // looked for and attached. The key is passed on only for the Encrypt mode.
            TZipWrite zip(zipName, ExtractFilePath(Log.TempLogName), d.ZipMode == TZipMode::Encrypt ? d.CryptKey : QString(), 0,
                          65536);
            const QString work = ForceDirectoryOrDefault(prog.Settings.Directories.TempDir, prog.ProgTempDir);
            if (!work.isEmpty())
                zip.SetTempDir(AddPathDelimiter(work));
            zip.AddFile(Log.TempLogName, true);
            // Writes the zip's directory of entries, which readers need to find the file, so it
            // has to follow AddFile.
            zip.WriteDirectory();
        } catch (const EZipError &e) {
            writeLine(Log, 1, QStringLiteral("  *** ") + SafeFormat(rsZipLogError(), e.SysErrorMsg));
        }
        // A zip error is logged but does not stop the mail. The test keeps an archive that was
        // never created off the list.
        if (FileExists(zipName, false))
            mailer.Attachments.AttachedFiles() << zipName + QStringLiteral("|zip");
    } else if (attachLog) {
        mailer.Attachments.AttachedFiles() << Log.TempLogName + QStringLiteral("|text/plain; charset=utf-8");
    }
    for (const QString &item : d.Attachments.split(QLatin1Char(','))) {
        const QString f = item.trimmed();
        // A listed file that does not exist is left out without a log line, and the mail goes out
        // with the rest. The empty item from an empty list is dropped here too.
        if (!f.isEmpty() && FileExists(f, true))
            mailer.Attachments.AttachedFiles() << f;
    }
    return zipName;
}

// Sends the mail and logs how it went; errors are shown when the run asks.
bool TMailReport::sendAndReport(TzMailer &mailer, const TMailRequest &Request, const TMailLog &Log,
                                const QString &recipients, bool quiet)
{
    const TMailData &d = Request.Data;
    if (Hooks.BeforeSend)
        Hooks.BeforeSend(mailer);
    bool sent = false;
    // Whatever Send throws is turned into a failed delivery, so the run goes on and the status
    // window below is still closed.
    try {
        sent = mailer.Send();
    } catch (...) {
        sent = false;
    }
    if (!quiet && Hooks.HideStatus)
        Hooks.HideStatus();
    // Success needs both a true result and an empty error list. With three recipients and one
    // refused, the failure branch runs and the result is false, although two may have the mail.
    if (sent && mailer.ErrorList().isEmpty()) {
        writeLine(Log, 1, QStringLiteral("  ==> ") + SafeFormat(rsMailSent(), recipients));
    } else {
        const QString text = SafeFormat(rsMailError(), d.SMTP, unsigned(d.Port));
        writeLine(Log, 1, QStringLiteral("  *** ") + text);
        if (Log.Mode >= 3)
            for (const TSendError &e : mailer.ErrorList())
                writeLine(Log, 3, QStringLiteral("      - ")
                                      + (e.ErrType == TSendErrorType::FailedRecipient ? SafeFormat(rsNotDelivered(), e.ErrMsg) : e.ErrMsg));
        // The box comes after the log lines and after the status window is hidden. It shows only
        // the general text, while the details stay in a verbose log.
        if ((Request.Interaction == TInteraction::Prompt || Request.Interaction == TInteraction::ErrorPrompt) && Hooks.ErrorBox)
            Hooks.ErrorBox(text);
        sent = false;
    }
    return sent;
}

// The report is created at the first call and lives until the program ends, so its Hooks, Program
// and body carry over from one run to the next.
TMailReport &ProgramMailReport()
{
    static TMailReport report;
    return report;
}
