// The mail of a restore, verify or clean-up run goes through the engine's mail report: the body
// the tool collected, its status in the subject, "#" recipients only after errors, and the
// outcome in the tool's log (aiosmtpd as the server).
#include "support/SmtpPeer.h"
#include "support/TestSupport.h"
#include "tools/ToolServices.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace orvtest;

TEST(ToolMail, ReportThroughTheEngineMailReport)
{
    TempDir dir;
    SmtpPeer smtp;
    ASSERT_TRUE(smtp.Start(dir.file(QStringLiteral("mails"))));
    TMailData data;
    InitMailData(data);
    data.SMTP = QStringLiteral("127.0.0.1");
    data.Port = smtp.Port();
    data.Sender = QStringLiteral("tools@example.org");
    data.Recipients = QStringLiteral("a@example.org,#b@example.org");
    data.Subject = QStringLiteral("%taskname%:%status%");

    TToolFileLog log;
    log.OpenLogFile(3, QString(), false);
    log.InitMail(TMailMode::EveryRun, QStringLiteral("Verify"), QStringLiteral("Verify task: v"), 0);
    log.AddToMail(QStringLiteral("  Directory: C:\\data"));
    log.SendMail(data, TMailMode::EveryRun, 0, 0, QStringLiteral("C:\\Tasks\\v.vfj"), QStringLiteral("Verify on "),
                 QStringLiteral("    => 3 files verified"), QStringLiteral("  Status: OK"), false, false);
    ASSERT_EQ(smtp.Count(), 1);
    const QJsonObject mail = smtp.Message(1);
    EXPECT_EQ(mail.value(QStringLiteral("subject")).toString(), QStringLiteral("v:  Status: OK"));
    EXPECT_EQ(mail.value(QStringLiteral("rcpt_tos")).toArray().size(), 1);
    const QString body = mail.value(QStringLiteral("parts")).toArray().at(0).toObject().value(QStringLiteral("text")).toString();
    EXPECT_TRUE(body.contains(QStringLiteral("  Directory: C:\\data\r\n    => 3 files verified"))) << body.toStdString();
    EXPECT_EQ(log.MailsSent(), 1);
    EXPECT_TRUE(log.Lines().contains(QStringLiteral("  ==> Mail notifications were sent to: a@example.org")));

    // with errors the "#" recipient gets it too
    log.SendMail(data, TMailMode::OnError, 0, 0, QStringLiteral("C:\\Tasks\\v.vfj"), QStringLiteral("Verify on "), QString(),
                 QStringLiteral("  Status: 1 error"), true, false);
    ASSERT_EQ(smtp.Count(), 2);
    EXPECT_EQ(smtp.Message(2).value(QStringLiteral("rcpt_tos")).toArray().size(), 2);
}
