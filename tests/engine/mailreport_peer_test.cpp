// The mail report of a backup run against a real SMTP server (aiosmtpd): one mail per run with its
// subject, recipients ("#" only after errors, "*" never), body and log attachment (plain, zipped,
// zipped with AES that 7z opens with the key); refused recipients and an unreachable server are
// logged and change nothing else; a program's password appears in no log, mail or saved message.
#include "EngineFixture.h"

#include "engine/MailReport.h"
#include "support/SmtpPeer.h"
#include "support/TestSupport.h"
#include "foundation/ProgramContext.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>

using namespace orvtest;

namespace {

// Runs real backups that mail their report to a local SMTP server, then inspects the mails the
// server received as JSON. SetUp prepares one source file, a task that mails after every run and
// three kinds of recipients; a test adjusts the task settings and calls mailRun. The helpers pick
// recipients, body and attachment out of a received mail. The server is declared after the folder
// holding its mails, so it is destroyed before that folder.
class MailReportTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // The base must come first, as the lines below use its drives and task.
        EngineTest::SetUp();
        ASSERT_TRUE(smtp.Start(dir.file(QStringLiteral("mails")), QStringLiteral("refused")));
        drives.write(QStringLiteral("C:\\src\\a.txt"), "a");
        addSource(QStringLiteral("C:\\src"));
        task.LoadedTaskName = QStringLiteral("C:\\tasks\\Daily.buj");
        TMailData &m = task.Settings.MailData;
        m.SMTP = QStringLiteral("127.0.0.1");
        m.Port = smtp.Port();
        m.Sender = QStringLiteral("backup@example.org");
        m.ReplyTo = QStringLiteral("admin@example.org");
        // The trailing comma adds an empty entry, which must not turn into a recipient.
        m.Recipients = QStringLiteral("a@example.org, #b@example.org, *c@example.org,");
        m.Subject = QStringLiteral("%taskname% %status%");
        task.Settings.MailMode = TMailMode::EveryRun;
    }

    // A run whose log keeps the temporary copy that the mail attaches.
    TBuResult mailRun()
    {
        log.OpenLogFile(task.Settings.TaskLogMode, QStringLiteral("run.log"), true);
        TBackupRun r(ctx);
        // The run lives on this stack frame, so current may point to it only while Execute is
        // working and is cleared before the return.
        current = &r;
        ctx.Options.TaskFile = task.LoadedTaskName;
        ctx.Options.Interaction = TInteraction::Quiet;
        const TBuResult result = r.Execute();
        current = nullptr;
        // Closed only after Execute, because closing deletes the temporary copy that the mail
        // attaches.
        log.CloseLogFile(false);
        return result;
    }

    static QStringList strings(const QJsonValue &v)
    {
        QStringList l;
        for (const QJsonValue &x : v.toArray())
            l << x.toString();
        return l;
    }
    // Takes the first part that has a file name; a mail without attachment gives an empty object,
    // whose values then read as empty strings.
    static QJsonObject attachment(const QJsonObject &mail)
    {
        for (const QJsonValue &p : mail.value(QStringLiteral("parts")).toArray())
            if (!p.toObject().value(QStringLiteral("filename")).toString().isEmpty())
                return p.toObject();
        return {};
    }
    // A plain log is attached as text/plain too, so only the missing file name tells the body from
    // the attachment.
    static QString bodyText(const QJsonObject &mail)
    {
        for (const QJsonValue &p : mail.value(QStringLiteral("parts")).toArray())
            if (p.toObject().value(QStringLiteral("type")).toString() == QLatin1String("text/plain")
                && p.toObject().value(QStringLiteral("filename")).toString().isEmpty())
                return p.toObject().value(QStringLiteral("text")).toString();
        return {};
    }
    bool tempZipsLeft() const
    {
        return !QDir(drives.host(QStringLiteral("C:\\tmp"))).entryList({QStringLiteral("*.zip")}, QDir::Files).isEmpty();
    }

    TempDir dir;
    SmtpPeer smtp;
};

TEST_F(MailReportTest, OneMailWithSubjectRecipientsBodyAndPlainLog)
{
    // LogMode decides when the log is attached, separately from MailMode, which decides when a
    // mail is sent.
    task.Settings.MailData.LogMode = TMailMode::EveryRun;
    EXPECT_EQ(mailRun(), TBuResult::OK);
    EXPECT_EQ(host.Exit, 0);
    ASSERT_EQ(smtp.Count(), 1);
    const QJsonObject mail = smtp.Message(1);
    // Of the three entries only the unmarked one is left: "#b" waits for errors and "*c" is never
    // used.
    EXPECT_EQ(strings(mail.value(QStringLiteral("rcpt_tos"))), QStringList{QStringLiteral("a@example.org")});
    // The status text brings its own leading blanks, hence three spaces between name and status
    // where the pattern has one.
    EXPECT_EQ(mail.value(QStringLiteral("subject")).toString(), QStringLiteral("Daily   Status: OK"));
    // The envelope sender is the bare address, while the From header checked next adds the
    // program's name.
    EXPECT_EQ(mail.value(QStringLiteral("mail_from")).toString(), QStringLiteral("backup@example.org"));
    EXPECT_EQ(mail.value(QStringLiteral("from")).toString(), QStringLiteral("Orvane <backup@example.org>"));
    const QJsonObject headers = mail.value(QStringLiteral("headers")).toObject();
    EXPECT_EQ(headers.value(QStringLiteral("Reply-To")).toString(), QStringLiteral("admin@example.org"));
    EXPECT_TRUE(headers.value(QStringLiteral("User-Agent")).toString().contains(QStringLiteral("(")));
    EXPECT_FALSE(headers.contains(QStringLiteral("X-Priority")));

    const QString body = bodyText(mail);
    EXPECT_TRUE(body.contains(QStringLiteral(" - Data backup\r\n  ==> Start: "))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("  Source: C:\\src")));
    EXPECT_TRUE(body.contains(QStringLiteral("  Status: OK - Elapsed time: ")));
    EXPECT_TRUE(body.contains(QStringLiteral("Backup: 1 of 1 files copied")));

    const QJsonObject log = attachment(mail);
    EXPECT_EQ(log.value(QStringLiteral("type")).toString(), QStringLiteral("text/plain"));
    EXPECT_TRUE(log.value(QStringLiteral("text")).toString().contains(QStringLiteral("  ==> Start: ")));
    EXPECT_TRUE(logText().contains(QStringLiteral("  ==> Mail notifications were sent to: a@example.org")));
}

TEST_F(MailReportTest, RunWithErrorsReachesHashRecipientsWithEncryptedZippedLog)
{
    // A missing folder as the only source makes the run fail in a predictable way, with exit code
    // 3.
    task.Sources.Clear();
    addSource(QStringLiteral("C:\\missing"));
    task.Settings.MailData.LogMode = TMailMode::OnError;
    task.Settings.MailData.ZipMode = TZipMode::Encrypt;
    task.Settings.MailData.CryptKey = QStringLiteral("Zip-Key-42");
    // An empty subject selects the built-in one, which begins with "Orvane: Backup on ".
    task.Settings.MailData.Subject.clear();
    mailRun();
    EXPECT_EQ(host.Exit, 3);
    ASSERT_EQ(smtp.Count(), 1);
    const QJsonObject mail = smtp.Message(1);
    // The errors bring in the "#" recipient, without its mark; the "*" one stays out even now.
    EXPECT_EQ(strings(mail.value(QStringLiteral("rcpt_tos"))),
              (QStringList{QStringLiteral("a@example.org"), QStringLiteral("b@example.org")}));
    EXPECT_TRUE(mail.value(QStringLiteral("subject")).toString().startsWith(QStringLiteral("Orvane: Backup on ")));
    EXPECT_TRUE(mail.value(QStringLiteral("headers")).toObject().contains(QStringLiteral("X-Priority")));
    EXPECT_TRUE(bodyText(mail).contains(QStringLiteral("Directory \"C:\\missing\" not found!")));

    const QJsonObject zip = attachment(mail);
    EXPECT_EQ(zip.value(QStringLiteral("type")).toString(), QStringLiteral("application/zip"));
    // The attachment arrives as base64 and has to be decoded to a file before 7z can open it.
    const QString zipFile = dir.write(QStringLiteral("log.zip"),
                                      QByteArray::fromBase64(zip.value(QStringLiteral("data")).toString().toLatin1()));
    const QString out = dir.file(QStringLiteral("unzipped"));
    QProcess z;
    // The folder is joined to -o without a space, as 7z expects, and -y answers prompts that would
    // otherwise block the process.
    z.start(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-pZip-Key-42"),
                                   QStringLiteral("-o") + out, zipFile});
    ASSERT_TRUE(z.waitForFinished(60000));
    EXPECT_EQ(z.exitCode(), 0) << z.readAllStandardOutput().toStdString();
    const QStringList files = QDir(out).entryList(QDir::Files);
    // Fatal, because files.first() below needs an entry.
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(readFile(out + QLatin1Char('/') + files.first()).contains("not found!"));
    // without the key the entry stays closed
    QProcess bad;
    // Only tests the archive, with a wrong key. Together with the successful extraction above, the
    // nonzero exit code shows that the key is what opens it.
    bad.start(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-pwrong"), zipFile});
    ASSERT_TRUE(bad.waitForFinished(60000));
    EXPECT_NE(bad.exitCode(), 0);
    // the archive made for the mail is gone
    EXPECT_FALSE(tempZipsLeft());
}

TEST_F(MailReportTest, DeliveryFailuresAreLoggedAndChangeNothingElse)
{
    // a refused recipient: the others still get the mail; the failure and the address are logged
    task.Settings.MailData.Recipients = QStringLiteral("a@example.org,refused@example.org");
    task.Settings.MailData.LogMode = TMailMode::EveryRun;
    task.Settings.MailData.ZipMode = TZipMode::Yes;
    EXPECT_EQ(mailRun(), TBuResult::OK);
    EXPECT_EQ(host.Exit, 0);
    ASSERT_EQ(smtp.Count(), 1);
    // The refused address is missing from the delivered mail, yet the run still ends with OK and
    // exit code 0.
    EXPECT_EQ(strings(smtp.Message(1).value(QStringLiteral("rcpt_tos"))), QStringList{QStringLiteral("a@example.org")});
    QString text = logText();
    EXPECT_TRUE(text.contains(QStringLiteral("  *** Error during mail delivery (SMTP: 127.0.0.1:%1)").arg(smtp.Port())));
    EXPECT_TRUE(text.contains(QStringLiteral("      - Could not deliver mail to refused@example.org!")));
    EXPECT_TRUE(text.contains(QStringLiteral("Preparing mail delivery (Mode: 1 - SMTP: 127.0.0.1:%1 - Security: No) "
                                             "with attached log (zip)")
                                  .arg(smtp.Port())));
    EXPECT_FALSE(tempZipsLeft()); // deleted also after a failed delivery

    // no server at all
    clearLog();
    // The server is stopped and the port moved to a free one, so the connection itself fails
    // rather than a single recipient.
    smtp.Stop();
    task.Settings.MailData.Port = freePort();
    EXPECT_EQ(mailRun(), TBuResult::OK);
    EXPECT_EQ(host.Exit, 0);
    EXPECT_TRUE(logText().contains(
        QStringLiteral("  *** Error during mail delivery (SMTP: 127.0.0.1:%1)").arg(task.Settings.MailData.Port)));

    // mails on errors only, a run without errors: nothing sent, nothing logged
    clearLog();
    // The server is still down, so an attempted delivery would leave an error line; a log without
    // one shows that none was tried.
    task.Settings.MailMode = TMailMode::OnError;
    EXPECT_EQ(mailRun(), TBuResult::OK);
    text = logText();
    EXPECT_FALSE(text.contains(QStringLiteral("Preparing mail delivery")));
    EXPECT_FALSE(text.contains(QStringLiteral("Mail notifications")));
    EXPECT_FALSE(text.contains(QStringLiteral("Error during mail delivery")));

    // nobody left to receive a mail of a run without errors
    clearLog();
    task.Settings.MailMode = TMailMode::EveryRun;
    // Both entries drop out of a run without errors, which leaves an empty list; that is reported
    // in the log.
    task.Settings.MailData.Recipients = QStringLiteral("#b@example.org,*c@example.org");
    mailRun();
    EXPECT_TRUE(logText().contains(
        QStringLiteral("  *** No recipients specified to receive a mail after backup without errors")));
}

TEST_F(MailReportTest, ProgramPasswordAppearsNowhere)
{
    const QString h = drives.write(QStringLiteral("C:\\tasks\\pre.sh"), "#!/bin/sh\nexit 0\n");
    // Adds the execute right to the existing ones, since the script has to be started as a
    // program.
    QFile::setPermissions(h, QFile::permissions(h) | QFile::ExeOwner | QFile::ExeUser);
    program.TaskFolder = QStringLiteral("C:\\tasks\\");
    // %password% is replaced by the host's ProgramPassword when the command is run, while texts
    // meant for people show "<password prompt>" in its place.
    task.Settings.BuPreCmd = {QStringLiteral("C:\\tasks\\pre.sh --password=%password%"), 1, epEnabled};
    host.ProgramPassword = QStringLiteral("Very-Secret-77");
    task.Settings.MailData.LogMode = TMailMode::EveryRun;
    EXPECT_EQ(mailRun(), TBuResult::OK);
    ASSERT_EQ(smtp.Count(), 1);
    EXPECT_FALSE(smtp.Raw(1).contains("Very-Secret-77"));
    // The attached log travels encoded as base64, where a search of the raw mail could miss the
    // password, so it is decoded and searched as well.
    EXPECT_FALSE(QByteArray::fromBase64(attachment(smtp.Message(1)).value(QStringLiteral("data")).toString().toLatin1())
                     .contains("Very-Secret-77"));
    EXPECT_FALSE(logText().contains(QStringLiteral("Very-Secret-77")));
    EXPECT_FALSE(host.Mail.join(QLatin1Char('\n')).contains(QStringLiteral("Very-Secret-77")));
    // Proves that the command really ran and was reported; without this the checks above would
    // also pass if it had been skipped.
    EXPECT_TRUE(host.Mail.contains(QStringLiteral("  ### External program was successful: C:\\tasks\\pre.sh "
                                                  "--password=<password prompt>")));
}

} // namespace
