// The stored form of a registered task: one UTF-16LE file with byte-order mark per task, which
// xmllint reads as well-formed XML.
#include "foundation/WinTask.h"

#include "support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

// Builds one task through the scheduler interface, registers it in a temporary store folder and
// lets the separate program xmllint judge the file left there. The description and the arguments
// hold quotes, an ampersand and angle brackets, characters that XML text cannot carry everywhere
// as they stand, so a missing escape shows up as a parse error.
TEST(TaskStoreFile, XmllintAcceptsTheStoredTask)
{
    orvtest::TempDir dir;
    win::setTaskStoreFolder(dir.file(QStringLiteral("tasks")));
    std::unique_ptr<TWinTaskScheduler> scheduler;
    ASSERT_EQ(OpenTaskScheduler(scheduler), 0u);
    auto task = scheduler->NewTask();
    task->SetDescription(QStringLiteral("Quotes \" & <angles> and \xC3\xA4\xE2\x82\xAC"));
    task->SetLogonType(TLogonType::Token);
    TWinTaskAction *a = task->NewAction(TWinTaskActionType::Exec);
    a->SetApplicationPath(QStringLiteral("C:\\Program Files\\Orvane\\orvane.exe"));
    a->SetArguments(QStringLiteral("\"C:\\Tasks\\Daily Backup.buj\" /force /startapp:scheduler"));
    TWinTaskTrigger *t = task->NewTrigger(TWinTaskTriggerType::MonthlyDow);
    t->SetWeeksOfMonth(17);
    t->SetDaysOfWeek(2);
    t->SetMonthsOfYear(4095);
    task->NewTrigger(TWinTaskTriggerType::Logon);
    ASSERT_GE(scheduler->TaskFolder()->RegisterTask(QStringLiteral("Backup-Daily Backup"), task.get(), QString(), QString()), 0);

    const QString file = win::taskStoreFolder() + QStringLiteral("/Backup-Daily Backup.xml");
    const QByteArray bytes = orvtest::readFile(file);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE<\0?\0x\0m\0l\0"));
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
    // The wait also returns false when the program could not be started, so a host without xmllint
    // fails here instead of passing unchecked.
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    scheduler.reset();
    win::setTaskStoreFolder(QString());
}
