// The real orvane mailing its reports to a real SMTP server (aiosmtpd): tasks run side by side,
// each with its own mail and the log of its own run attached.
#include "support/ProgramRun.h"
#include "support/SmtpPeer.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "tasks/TaskFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>
#include "foundation/ProgramContext.h"

namespace {

QString attachedText(const QJsonObject &mail)
{
    for (const QJsonValue &p : mail.value(QStringLiteral("parts")).toArray())
        if (!p.toObject().value(QStringLiteral("filename")).toString().isEmpty())
            return QString::fromUtf8(QByteArray::fromBase64(p.toObject().value(QStringLiteral("data")).toString().toLatin1()));
    return {};
}

TEST(OrvaneMail, ParallelRunsEachMailTheirOwnLog)
{
    orvtest::TempDir dir;
    orvtest::TempDrives drives;
    orvtest::SmtpPeer smtp;
    ASSERT_TRUE(smtp.Start(dir.file(QStringLiteral("mails"))));
    const QStringList names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    QStringList tasks;
    drives.write(QStringLiteral("C:\\data\\f.txt"), "data");
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    for (const QString &name : names) {
        TTaskFile task(ProgramContext());
        task.ResetTask();
        task.Settings.Destination = QStringLiteral("C:\\backup\\") + name;
        task.Settings.DestMode = StorageModes::OneDir;
        task.Settings.TaskLogName = QStringLiteral("C:\\logs\\") + name + QStringLiteral(".log");
        task.Settings.MailMode = mmAlways;
        task.Settings.MailData.SMTP = QStringLiteral("127.0.0.1");
        task.Settings.MailData.Port = smtp.Port();
        task.Settings.MailData.Sender = QStringLiteral("orvane@example.org");
        task.Settings.MailData.Recipients = name + QStringLiteral("@example.org");
        task.Settings.MailData.LogMode = mmAlways;
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), sdmNormal);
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
            if (other != name)
                EXPECT_FALSE(log.contains(QStringLiteral("C:\\backup\\") + other)) << qPrintable(name + QStringLiteral(": ") + log);
    }
    seen.sort();
    EXPECT_EQ(seen, names);
}

} // namespace
