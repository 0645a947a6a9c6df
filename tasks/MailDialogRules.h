// What the mail settings dialog does without widgets: the recipient list with its three states,
// the checks before OK and before a test mail, the port that follows a change of the TLS mode,
// and the test mail (its preparation on the mail component and the text of its result).
#pragma once

#include "tasks/MailData.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TProgramContext;

class TzMailer;

// A recipient's state: checked gets every mail, greyed ("#") only mails about errors, unchecked
// ("*") none.
enum class TRecipientState { Checked, Greyed, Unchecked };

struct TMailRecipient
{
    QString Address;
    TRecipientState State = TRecipientState::Checked;
    bool operator==(const TMailRecipient &o) const { return Address == o.Address && State == o.State; }
};

// The stored list ("a@x,#b@x,*c@x") as entries; empty entries are skipped.
QList<TMailRecipient> ParseRecipients(const QString &text);
// The stored list of the entries, in order.
QString BuildRecipients(const QList<TMailRecipient> &list);

// The first failing check before OK or a test mail.
enum class TMailCheck { Ok, NoServer, NoUser, NoRecipient, NoReplyAddress };
TMailCheck CheckMailSettings(const QString &server, const QString &user, int recipientCount,
                             const QString &sender, const QString &replyTo);
// The error text of a failed check (empty for TMailCheck::Ok).
QString MailCheckText(TMailCheck check);

// The port after the TLS mode changed: "Always (implicit)" 465, every other mode 25; an
// unchanged mode keeps it.
int MailPortForSecureMode(TSecTransfer newMode, TSecTransfer oldMode, int port);

// The test mail: what the dialog shows as it stands.
struct TTestMail
{
    QString Server;
    int Port = 25;
    QString Username;
    QString Password;
    TSecTransfer SecureMode = TSecTransfer::Plain;
    QString Sender;
    QString ReplyTo;
    QStringList Recipients; // every address of the list, whatever its state
    QString LogName;        // host path of the protocol log
    QString Version;        // the program's version text, for the body
};

// The SMTP protocol log of the test mail: the log folder + "OrvSmtp.log".
QString MailTestLogName(const TProgramContext &Program);

// Sets the mailer up for the test mail; now gives the date and time of the subject.
void PrepareTestMail(TzMailer &mailer, const TTestMail &mail, const QString &now);
// The text of the delivery status after Send; ok is Send's result.
QString TestMailResultText(bool ok, const TzMailer &mailer, const TTestMail &mail);
