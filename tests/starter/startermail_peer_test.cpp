// The error mail of an unattended run: a group that fails makes the starter mail its run log to
// a real SMTP server (aiosmtpd); without errors or with mail off nothing is sent.
#include "StarterProgram.h"

#include "support/SmtpPeer.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace starter_test;

namespace {

// Runs the starter program against a local SMTP server and checks which mail arrives and what it
// says. SetUp leaves mail switched on with two recipients, so a test only changes the mail fields
// or groups it is about, then calls RunStarter and reads the outcome from smtp. Every expected
// mail comes from a run with errors, made on purpose with an unknown account or an unknown group
// name.
class StarterMail : public StarterProgram
{
protected:
    void SetUp() override
    {
        StarterProgram::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test counts mails of
        // a server that did not start.
        ASSERT_TRUE(smtp.Start(dir.file(QStringLiteral("mails"))));
        TStarterMailData &m = settings.Mail;
        m.SMTP = QStringLiteral("127.0.0.1");
        // Read after Start has succeeded, so that the settings name the port of the running
        // server.
        m.Port = smtp.Port();
        m.Recipients = QStringLiteral("ops@example.org,b@example.org");
        m.Enabled = true;
    }
    // Gives the text of the first text/plain part. A mail without such a part, or without "parts"
    // at all, gives an empty string, which then fails the checks of the caller.
    static QString Body(const QJsonObject &mail)
    {
        for (const QJsonValue &p : mail.value(QStringLiteral("parts")).toArray())
            if (p.toObject().value(QStringLiteral("type")).toString() == QLatin1String("text/plain"))
                return p.toObject().value(QStringLiteral("text")).toString();
        return {};
    }
    orvtest::SmtpPeer smtp;
};

} // namespace

TEST_F(StarterMail, FailingGroupSendsTheRunLog)
{
    settings.Mail.Sender = QStringLiteral("Night run");          // a name: the reply address sends
    settings.Mail.ReplyTo = QStringLiteral("admin@example.org");
    settings.Mail.Subject = QStringLiteral("Starter: errors");
    Group(QStringLiteral("Night"), QStringLiteral("no-such-user-xyz"), QStringLiteral("pw"))->AddTask(Task(QStringLiteral("a.buj")), true);
    // Both names are errors: Night cannot start under its unknown account, and Missing is not in
    // the settings. This makes the "2 errors" of the first body line.
    EXPECT_EQ(RunStarter({QStringLiteral("Night"), QStringLiteral("Missing")}), 1);

    ASSERT_EQ(smtp.Count(), 1);
    const QJsonObject mail = smtp.Message(1);
    QStringList to;
    for (const QJsonValue &v : mail.value(QStringLiteral("rcpt_tos")).toArray())
        to << v.toString();
    EXPECT_EQ(to, (QStringList{QStringLiteral("ops@example.org"), QStringLiteral("b@example.org")}));
    EXPECT_EQ(mail.value(QStringLiteral("subject")).toString(), QStringLiteral("Starter: errors"));
    EXPECT_EQ(mail.value(QStringLiteral("from")).toString(), QStringLiteral("Night run <admin@example.org>"));
    const QJsonObject headers = mail.value(QStringLiteral("headers")).toObject();
    EXPECT_EQ(headers.value(QStringLiteral("Reply-To")).toString(), QStringLiteral("admin@example.org"));
    EXPECT_EQ(headers.value(QStringLiteral("Sender")).toString(), QStringLiteral("admin@example.org"));

    // The count line, an empty line, then the run log as written.
    const QStringList body = Body(mail).split(QStringLiteral("\r\n"));
    // Guards the fixed indexes below.
    ASSERT_GE(body.size(), 4) << Body(mail).toStdString();
    EXPECT_EQ(body[0], QStringLiteral("OrvStarter error report - 2 errors:"));
    EXPECT_EQ(body[1], QString());
    const QStringList log = RunLog();
    // Compares up to the first empty line of the log. Without one, indexOf gives -1 and mid(0, -1)
    // takes the whole log.
    for (const QString &line : log.mid(0, log.indexOf(QString())))
        EXPECT_TRUE(body.contains(line)) << line.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("  *** Unknown group: Missing")));
}

TEST_F(StarterMail, AddressAsSenderAndDefaultSubject)
{
    // An address as sender goes between the angle brackets itself, and the shown name falls back
    // to OrvStarter.
    settings.Mail.Sender = QStringLiteral("backup@example.org");
    settings.Mail.Subject.clear();
    // an unknown group is an error of the run
    EXPECT_EQ(RunStarter({QStringLiteral("Missing")}), 1);
    ASSERT_EQ(smtp.Count(), 1);
    const QJsonObject mail = smtp.Message(1);
    EXPECT_EQ(mail.value(QStringLiteral("subject")).toString(), QStringLiteral("OrvStarter error report"));
    EXPECT_EQ(mail.value(QStringLiteral("from")).toString(), QStringLiteral("OrvStarter <backup@example.org>"));
    EXPECT_TRUE(Body(mail).startsWith(QStringLiteral("OrvStarter error report - 1 error:\r\n\r\n")));
}

TEST_F(StarterMail, NoMailWhenOffOrWithoutRecipients)
{
    settings.Mail.Enabled = false;
    // The same unknown group does cause a mail in the test before, so only the mail settings can
    // hold it back here.
    RunStarter({QStringLiteral("Missing")});
    // "Enabled" without recipients is read as off
    settings.Mail.Enabled = true;
    settings.Mail.Recipients.clear();
    RunStarter({QStringLiteral("Missing")});
    // One count covers both runs, so a failure does not tell which of them sent.
    EXPECT_EQ(smtp.Count(), 0);
}
