// The real orvane mailing its reports to a real SMTP server (aiosmtpd): tasks run side by side,
// each with its own mail and the log of its own run attached.
#include "support/ProgramRun.h"
#include "support/SmtpPeer.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>
#include "foundation/ProgramContext.h"

namespace {

// The tests here start the SMTP peer first, because the saved tasks store its port, then run the
// program to its end and read the received mails by number, counting from 1. attachedText supplies
// the log they check: it goes through the parts of the peer's JSON record of a mail, takes the
// first one with a file name and decodes its base64 data as UTF-8. A mail without an attachment
// gives an empty text, so a check for expected log lines then fails.
QString attachedText(const QJsonObject &mail)
{
    for (const QJsonValue &p : mail.value(QStringLiteral("parts")).toArray())
        if (!p.toObject().value(QStringLiteral("filename")).toString().isEmpty())
            return QString::fromUtf8(QByteArray::fromBase64(p.toObject().value(QStringLiteral("data")).toString().toLatin1()));
    return {};
}

// Four tasks go into one call of the program. Each task's name appears in its destination, log
// file, recipient and task file, so a mail can be matched to its task and foreign log text
// recognised.
TEST(OrvaneMail, ParallelRunsEachMailTheirOwnLog)
{
    orvtest::TempDir dir;
    orvtest::TempDrives drives;
    orvtest::SmtpPeer smtp;
    ASSERT_TRUE(smtp.Start(dir.file(QStringLiteral("mails"))));
    const QStringList names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    QStringList tasks;
    // All four tasks back up this one file; only their destinations and logs differ.
    drives.write(QStringLiteral("C:\\data\\f.txt"), "data");
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    for (const QString &name : names) {
        TTaskFile task(ProgramContext());
        task.ResetTask();
        task.Settings.Destination = QStringLiteral("C:\\backup\\") + name;
        task.Settings.DestMode = StorageModes::OneDir;
        task.Settings.TaskLogName = QStringLiteral("C:\\logs\\") + name + QStringLiteral(".log");
        task.Settings.MailMode = TMailMode::EveryRun;
        task.Settings.MailData.SMTP = QStringLiteral("127.0.0.1");
        task.Settings.MailData.Port = smtp.Port();
        task.Settings.MailData.Sender = QStringLiteral("orvane@example.org");
        task.Settings.MailData.Recipients = name + QStringLiteral("@example.org");
        task.Settings.MailData.LogMode = TMailMode::EveryRun;
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\data");
        e->Selected = true;
        task.Sources.Add(std::move(e));
        tasks << QStringLiteral("C:\\Tasks\\") + name + QStringLiteral(".buj");
        ASSERT_TRUE(task.SaveTaskFile(tasks.last()));
    }
    const auto r = orvtest::ProgramRun()
                       .args(QStringList{QStringLiteral("/force"), QStringLiteral("/parallel")}
                             + orvtest::headlessOptions(QStringLiteral("C:\\cfg\\orvane.ini")) + tasks)
                       .drives(drives)
                       .workDir(dir.path())
                       .run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    // Must hold before the loop, which fetches the mails by number and expects one for each task.
    ASSERT_EQ(smtp.Count(), names.size());
    QStringList seen;
    for (int n = 1; n <= smtp.Count(); ++n) {
        const QJsonObject mail = smtp.Message(n);
        const QString to = mail.value(QStringLiteral("rcpt_tos")).toArray().at(0).toString();
        const QString name = to.section(QLatin1Char('@'), 0, 0);
        seen << name;
        const QString log = attachedText(mail);
        // the whole log of its own run, and nothing of the others'
        EXPECT_TRUE(log.contains(QStringLiteral("Backup task: C:\\Tasks\\") + name + QStringLiteral(".buj"))) << qPrintable(log);
        EXPECT_TRUE(log.contains(QStringLiteral("Status: OK"))) << qPrintable(log);
        for (const QString &other : names)
            if (other != name) {
                // Destinations are unique to a task, so "C:\backup\b" in the log mailed for a
                // would mean that two runs were mixed. The shared source folder could not show
                // this.
                EXPECT_FALSE(log.contains(QStringLiteral("C:\\backup\\") + other)) << qPrintable(name + QStringLiteral(": ") + log);
            }
    }
    // Sorting removes the order of arrival. As `names` is already sorted, equality means one mail
    // for each task: a, a, b, c would have the right count and still fail.
    seen.sort();
    EXPECT_EQ(seen, names);
}

// The restore and verify tools attach the log of their run as the backup does.
TEST(OrvaneMail, ToolRunsAttachTheirLog)
{
    // Runs a saved verify and a saved restore one after the other against the same peer, with the
    // same mail settings.
    orvtest::TempDir dir;
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    orvtest::SmtpPeer smtp;
    ASSERT_TRUE(smtp.Start(dir.file(QStringLiteral("mails"))));
    drives.write(QStringLiteral("E:\\Bak\\a.txt"), "alpha");
    // The same content as the copy on E:, so the verify finds no difference and can end with code
    // 0.
    drives.write(QStringLiteral("C:\\Data\\a.txt"), "alpha");
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    // Filled once and copied into both settings; the port is valid because the peer is already
    // running.
    TMailData mail;
    InitMailData(mail);
    mail.SMTP = QStringLiteral("127.0.0.1");
    mail.Port = smtp.Port();
    mail.Sender = QStringLiteral("orvane@example.org");
    mail.Recipients = QStringLiteral("tools@example.org");
    mail.LogMode = TMailMode::EveryRun;

    TVerifySettings v;
    InitVerifySettings(v);
    v.Source = QStringLiteral("E:\\Bak");
    v.Origin = false;
    v.DestDir = QStringLiteral("C:\\Data");
    v.LogMode = 2;
    v.MailMode = TMailMode::EveryRun;
    v.MailData = mail;
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\v.vfj"), v));
    TRestoreSettings r;
    InitRestoreSettings(r);
    r.Source = QStringLiteral("E:\\Bak");
    // A folder of its own, so the restore does not touch the files the verify compares.
    r.DestDir = QStringLiteral("C:\\Out");
    r.LogMode = 2;
    r.MailMode = TMailMode::EveryRun;
    r.MailData = mail;
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));

    // Number of mails expected so far. The peer keeps earlier mails, so the verify's mail is
    // number 1 and the restore's is number 2.
    int n = 0;
    for (const auto &[action, task] : {std::pair{"/verify", "C:\\Tasks\\v.vfj"}, std::pair{"/restore", "C:\\Tasks\\r.rsj"}}) {
        // Names the action in each failure message, as both runs pass through the same checks.
        SCOPED_TRACE(action);
        const auto res = orvtest::ProgramRun()
                             .args(QStringList{QLatin1String(action)} + orvtest::headlessOptions(QStringLiteral("C:\\cfg\\orvane.ini"))
                                   + QStringList{QLatin1String(task)})
                             .drives(drives)
                             .workDir(dir.path())
                             .run();
        ASSERT_TRUE(res.finished);
        EXPECT_EQ(res.exitCode, 0) << qPrintable(res.errText());
        // Raises `n` and checks it in one step: exactly one new mail for this run. The line after
        // it then fetches that mail by its number.
        ASSERT_EQ(smtp.Count(), ++n);
        const QString log = attachedText(smtp.Message(n));
        // the whole log of the run: its task, the file it handled and how it ended
        EXPECT_TRUE(log.contains(QStringLiteral("task: ") + QString::fromLatin1(task).section(u'\\', -1))) << qPrintable(log);
        EXPECT_TRUE(log.contains(QStringLiteral("a.txt"))) << qPrintable(log);
        EXPECT_TRUE(log.contains(QStringLiteral("Status: OK"))) << qPrintable(log);
    }
    // The log only claims success; this reads the restored file itself.
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\a.txt")), QByteArray("alpha"));
}

} // namespace
