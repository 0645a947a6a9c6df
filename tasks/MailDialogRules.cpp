/*
 * Turns the stored recipient text into entries and back, checks the typed settings, and sets up
 * and reports on a test mail. ParseRecipients and BuildRecipients are a pair and must agree on the
 * prefixes "#" and "*". The test mail travels through the caller's TzMailer: PrepareTestMail fills
 * it, the caller sends it, and TestMailResultText then reads the errors and recipients it holds.
 * Nothing is kept between calls except what lies in that mailer.
 */
#include "tasks/MailDialogRules.h"

#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/InitProg.h"
#include "foundation/ProgramContext.h"
#include "transfer/zMailer.h"

namespace {

QString rsNoServer() { return gtx("Please specify an SMTP server!"); }
QString rsNoUser() { return gtx("Please specify a user name!"); }
QString rsNoRecipient() { return gtx("Please specify at least one recipient!"); }
QString rsNoReply() { return gtx("Please specify a valid reply address!"); }
QString rsTestSubject() { return gtx("Mail delivery test on "); }
QString rsTestBody() { return gtx("This is a test mail from "); }
QString rsDeliveryError() { return gtx("Error during mail delivery (SMTP: %s:%u)"); }
QString rsFailedRecipient() { return gtx("Could not deliver mail to %s!"); }
QString rsMailSent() { return gtx("Mail notifications were sent to: %s"); }

} // namespace

QString MailTestLogName(const TProgramContext &Program)
{
    return AddPathDelimiter(GetLogFolder(Program)) + QStringLiteral("OrvSmtp.log");
}

// Only one prefix character is taken off, and blanks around the entry and after the prefix are
// dropped: " # b@x" gives Greyed with "b@x". An entry that is only a prefix, such as "*", leaves
// no address and is skipped.
QList<TMailRecipient> ParseRecipients(const QString &text)
{
    QList<TMailRecipient> out;
    for (const QString &entry : text.split(QLatin1Char(','))) {
        QString s = entry.trimmed();
        if (s.isEmpty())
            continue;
        TMailRecipient r;
        if (s.startsWith(QLatin1Char('#'))) {
            r.State = TRecipientState::Greyed;
            s.remove(0, 1);
        } else if (s.startsWith(QLatin1Char('*'))) {
            r.State = TRecipientState::Unchecked;
            s.remove(0, 1);
        }
        r.Address = s.trimmed();
        if (!r.Address.isEmpty())
            out << r;
    }
    return out;
}

// Puts the prefix back without a blank, so entries a@x (Checked) and b@x (Greyed) give "a@x,#b@x".
// Addresses are not escaped; one that held a comma would be read back as two entries.
QString BuildRecipients(const QList<TMailRecipient> &list)
{
    QStringList parts;
    for (const TMailRecipient &r : list)
        parts << (r.State == TRecipientState::Greyed ? QStringLiteral("#") : r.State == TRecipientState::Unchecked ? QStringLiteral("*") : QString())
                + r.Address;
    return parts.join(QLatin1Char(','));
}

// The order of the tests decides which message the user sees first when several settings are
// missing.
TMailCheck CheckMailSettings(const QString &server, const QString &user, int recipientCount,
                             const QString &sender, const QString &replyTo)
{
    if (server.trimmed().isEmpty())
        return TMailCheck::NoServer;
    if (user.trimmed().isEmpty())
        return TMailCheck::NoUser;
    if (recipientCount <= 0)
        return TMailCheck::NoRecipient;
    // One address is enough, because PrepareTestMail takes the reply address as the origin when
    // the sender is only a display name.
    if (!sender.contains(QLatin1Char('@')) && !replyTo.contains(QLatin1Char('@')))
        return TMailCheck::NoReplyAddress;
    return TMailCheck::Ok;
}

QString MailCheckText(TMailCheck check)
{
    switch (check) {
    case TMailCheck::NoServer:
        return rsNoServer();
    case TMailCheck::NoUser:
        return rsNoUser();
    case TMailCheck::NoRecipient:
        return rsNoRecipient();
    case TMailCheck::NoReplyAddress:
        return rsNoReply();
    default:
        return QString();
    }
}

// A real change of mode replaces the port even if the user had typed one of their own: 2525
// becomes 465 or 25. Only an unchanged mode keeps it.
int MailPortForSecureMode(TSecTransfer newMode, TSecTransfer oldMode, int port)
{
    if (newMode == oldMode)
        return port;
    return newMode == TSecTransfer::Implicit ? 465 : 25;
}

void PrepareTestMail(TzMailer &mailer, const TTestMail &m, const QString &now)
{
    // The mailer may still hold an earlier message, so bodies and lists are emptied before they
    // are filled; the Add calls would otherwise append to the old content.
    mailer.ClearBody();
    mailer.HTMLBody.clear();
    mailer.CCList.Clear();
    mailer.BCCList.Clear();
    mailer.Subject = QStringLiteral("Orvane: ") + rsTestSubject() + now;
    mailer.AddToBody(rsTestBody() + QStringLiteral("Orvane (") + m.Version + QLatin1Char(')'));
    mailer.Recipients.Clear();
    for (const QString &a : m.Recipients)
        mailer.Recipients.Add({QString(), a});
    mailer.Host = m.Server;
    mailer.Port = m.Port;
    mailer.UserId = m.Username;
    mailer.Password = m.Password;
    mailer.SetSecureTransfer(m.SecureMode);
    mailer.HeloName = QStringLiteral("Orvane");
    mailer.SetLogname(m.LogName);
    mailer.SetWriteLogFile(true);
    QString from;
    // With an "@" the sender is itself the address and gets a fixed display name; without one it
    // becomes the display name of the reply address.
    if (m.Sender.contains(QLatin1Char('@'))) {
        from = m.Sender.trimmed();
        mailer.From = {QStringLiteral("Orvane"), from};
    } else {
        from = m.ReplyTo.trimmed();
        mailer.From = {m.Sender, from};
    }
    mailer.Attachments.Clear();
    mailer.ClearExtraHeaders();
    mailer.AddExtraHeader(QStringLiteral("User-Agent"), ProgramVersionText(4));
    mailer.AddExtraHeader(QStringLiteral("Sender"), from);
    mailer.AddExtraHeader(QStringLiteral("Reply-To"), m.ReplyTo.trimmed());
}

QString TestMailResultText(bool ok, const TzMailer &mailer, const TTestMail &m)
{
    // A Send that returned true can still have left entries in the error list, for instance a
    // refused recipient, and that counts as an error here too.
    if (!ok || !mailer.ErrorList().isEmpty()) {
        QString s = SafeFormat(rsDeliveryError(), m.Server, m.Port);
        for (const TSendError &e : mailer.ErrorList()) {
            s += QStringLiteral("\r\n - ");
            s += e.ErrType == TSendErrorType::FailedRecipient ? SafeFormat(rsFailedRecipient(), e.ErrMsg) : e.ErrMsg;
        }
        return s;
    }
    QString s = SafeFormat(rsMailSent(), mailer.Recipients.EMailAddresses());
    // Puts the address list on a line of its own; it works on the translated text, so it needs a
    // colon and blank there.
    s.replace(QStringLiteral(": "), QStringLiteral(":\r\n"));
    return s;
}
