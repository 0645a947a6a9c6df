// The task service wrapper over a store in a temporary folder: connecting, registering,
// replacing, deleting, running, stopping, state, last result and next run time, and the error
// codes of each.
#include "foundation/WinTask.h"

#include "platform/WinAccounts.h"

#include "support/TestSupport.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class TaskStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        win::setTaskStoreFolder(dir.file(QStringLiteral("tasks")));
        ASSERT_EQ(OpenTaskScheduler(scheduler), 0u);
        ASSERT_TRUE(scheduler->TaskFolder());
    }
    void TearDown() override
    {
        scheduler.reset();
        win::setTaskStoreFolder(QString());
        SetOsVersionSource(nullptr);
    }
    TWinTaskFolder *folder() { return scheduler->TaskFolder(); }

    // A definition that runs a shell script of the test folder with the given body.
    std::unique_ptr<TWinTask> ScriptTask(const QString &body, const QString &arguments = QString())
    {
        const QString script = dir.write(QStringLiteral("prog-%1.sh").arg(++scripts),
                                         QByteArray("#!/bin/sh\n") + body.toUtf8() + "\n");
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        auto task = scheduler->NewTask();
        task->SetLogonType(TLogonType::Token);
        TWinTaskAction *a = task->NewAction(TWinTaskActionType::Exec);
        a->SetApplicationPath(script);
        a->SetArguments(arguments);
        a->SetWorkingDirectory(dir.path());
        return task;
    }

    TWinRegisteredTask *Register(const QString &name, TWinTask *task)
    {
        const int index = folder()->RegisterTask(name, task, QString(), QString());
        EXPECT_GE(index, 0) << folder()->ErrorMessage().toStdString();
        return index < 0 ? nullptr : folder()->Tasks(index);
    }

    // Waits until the task no longer runs.
    static void WaitForEnd(TWinRegisteredTask *t)
    {
        orvtest::waitUntil([t] { return t->Status() != TWinTaskStatus::Running; });
    }

    orvtest::TempDir dir;
    std::unique_ptr<TWinTaskScheduler> scheduler;
    int scripts = 0;
};

} // namespace

TEST(TaskSchedulerOpen, ErrorsOfTheConnection)
{
    orvtest::TempDir dir;
    std::unique_ptr<TWinTaskScheduler> s;
    // An older system has no Task Scheduler 2.0.
    SetOsVersionSource([] { return TOsVersion{2, 5, 1}; });
    EXPECT_EQ(OpenTaskScheduler(s), TaskSchedulerNotAvailable);
    EXPECT_FALSE(s);
    SetOsVersionSource(nullptr);
    QString text;
    GetTaskSchedulerErrorText(TaskSchedulerNotAvailable, text);
    EXPECT_EQ(text, QStringLiteral("Windows Task Scheduler 2.0 is not available on Windows XP"));

    // A store that cannot exist: the service does not run.
    win::setTaskStoreFolder(dir.write(QStringLiteral("file"), "x") + QStringLiteral("/tasks"));
    EXPECT_FALSE(TWinTaskScheduler::IsRunning());
    EXPECT_EQ(OpenTaskScheduler(s), SchedServiceNotRunning);
    EXPECT_FALSE(s);
    GetTaskSchedulerErrorText(SchedServiceNotRunning, text);
    EXPECT_EQ(text, QStringLiteral("Error on connecting to Windows Task Scheduler:\r\n"
                                   "The Task Scheduler service is not running. (0x80041315)"));

    // Twice in one process: security set up once counts as success.
    win::setTaskStoreFolder(dir.file(QStringLiteral("tasks")));
    EXPECT_EQ(OpenTaskScheduler(s), 0u);
    std::unique_ptr<TWinTaskScheduler> second;
    EXPECT_EQ(OpenTaskScheduler(second), 0u);
    ASSERT_TRUE(second->TaskFolder());
    EXPECT_EQ(second->TaskFolder()->FolderName(), QString());
    EXPECT_EQ(second->TaskFolder()->FolderPath(), QStringLiteral("\\"));
    EXPECT_EQ(GetServiceState(QString(), QStringLiteral("Schedule")), 4u);
    EXPECT_EQ(GetServiceState(QStringLiteral("OTHERPC"), QStringLiteral("schedule")), 0u);
    win::setTaskStoreFolder(QString());
}

TEST_F(TaskStore, RegisterReplaceAndDelete)
{
    auto task = ScriptTask(QStringLiteral("exit 0"));
    task->SetDescription(QStringLiteral("This task was created by Orvane"));
    TWinRegisteredTask *t = Register(QStringLiteral("Backup-Daily"), task.get());
    ASSERT_TRUE(t);
    EXPECT_EQ(folder()->TaskCount(), 1);
    // The interactive token needs no account from the caller: the current user is kept.
    EXPECT_EQ(t->Definition()->UserId(), win::currentUserName());
    EXPECT_EQ(t->Path(), QStringLiteral("\\Backup-Daily"));
    EXPECT_EQ(t->Status(), TWinTaskStatus::Ready);
    EXPECT_EQ(t->StatusAsString(), QStringLiteral("Ready"));
    EXPECT_EQ(t->LastRunTimeAsString(), QString());
    EXPECT_EQ(quint32(t->LastResult()), win::SchedSTaskHasNotRun);
    EXPECT_EQ(folder()->IndexOfTask(QStringLiteral("BACKUP-daily")), 0);

    // The same name in other letters replaces the task.
    auto other = ScriptTask(QStringLiteral("exit 1"));
    other->SetDescription(QStringLiteral("second"));
    Register(QStringLiteral("Backup-A"), other.get());
    other->SetDescription(QStringLiteral("replaced"));
    const int index = folder()->RegisterTask(QStringLiteral("backup-daily"), other.get(), QString(), QString());
    ASSERT_GE(index, 0);
    EXPECT_EQ(folder()->TaskCount(), 2);
    EXPECT_EQ(folder()->Tasks(index)->Definition()->Description(), QStringLiteral("replaced"));
    // A fresh connection sees the same tasks.
    std::unique_ptr<TWinTaskScheduler> again;
    ASSERT_EQ(OpenTaskScheduler(again), 0u);
    EXPECT_EQ(again->TaskFolder()->TaskCount(), 2);

    EXPECT_FALSE(folder()->DeleteTask(QStringLiteral("nope")));
    EXPECT_EQ(folder()->ErrorCode(), win::HrFileNotFound);
    EXPECT_FALSE(folder()->ErrorMessage().isEmpty());
    EXPECT_TRUE(folder()->DeleteTask(QStringLiteral("BACKUP-A")));
    EXPECT_EQ(folder()->ErrorCode(), 0u);
    EXPECT_EQ(folder()->TaskCount(), 1);
    EXPECT_EQ(folder()->IndexOfTask(QStringLiteral("Backup-A")), -1);

    // Names the service refuses, and a definition without action.
    EXPECT_EQ(folder()->RegisterTask(QStringLiteral("a/b"), task.get(), QString(), QString()), -1);
    EXPECT_EQ(folder()->ErrorCode(), win::HrInvalidName);
    auto empty = scheduler->NewTask();
    EXPECT_EQ(folder()->RegisterTask(QStringLiteral("empty"), empty.get(), QString(), QString()), -1);
    EXPECT_NE(folder()->ErrorCode(), 0u);

    // Sub-folders.
    EXPECT_EQ(folder()->CreateFolder(QStringLiteral("Orvane")), 0);
    EXPECT_EQ(folder()->FolderCount(), 1);
    EXPECT_EQ(folder()->Folders(0)->Path(), QStringLiteral("\\Orvane"));
    EXPECT_EQ(folder()->CreateFolder(QStringLiteral("orvane")), -1);
    EXPECT_EQ(folder()->ErrorCode(), win::HrAlreadyExists);
    EXPECT_TRUE(folder()->DeleteFolder(QStringLiteral("ORVANE")));
    EXPECT_EQ(folder()->FolderCount(), 0);
}

TEST_F(TaskStore, AccountsAndPasswords)
{
    auto task = ScriptTask(QStringLiteral("exit 0"));
    // A wrong password is a logon failure, and no password reaches the disk.
    const QString secret = QStringLiteral("Wr0ng-Secret-%1").arg(QDateTime::currentMSecsSinceEpoch());
    task->SetLogonType(TLogonType::Password);
    EXPECT_EQ(folder()->RegisterTask(QStringLiteral("pw"), task.get(), win::currentUserName(), secret), -1);
    // Without root the password of the own account is checked by the system's helper, when it
    // is there.
    const bool canCheck = ::geteuid() == 0 || ::access("/usr/sbin/unix_chkpwd", X_OK) == 0;
    EXPECT_EQ(folder()->ErrorCode(), canCheck ? win::HrLogonFailure : win::HrPrivilegeNotHeld);
    // The password logon of an unknown account fails the same way.
    EXPECT_EQ(folder()->RegisterTask(QStringLiteral("pw"), task.get(), QStringLiteral("no-such-user-xyz"), secret), -1);
    EXPECT_EQ(folder()->ErrorCode(), win::HrLogonFailure);
    // Without password, an unknown account cannot be mapped.
    task->SetLogonType(TLogonType::S4U);
    EXPECT_EQ(folder()->RegisterTask(QStringLiteral("s4u"), task.get(), QStringLiteral("no-such-user-xyz"), secret), -1);
    EXPECT_EQ(folder()->ErrorCode(), win::HrNoneMapped);

    // The interactive token drops the account and the password given; the service account keeps
    // the account and drops the password.
    task->SetLogonType(TLogonType::Token);
    TWinRegisteredTask *t = Register(QStringLiteral("token"), task.get());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Definition()->UserId(), win::currentUserName());
    task->SetLogonType(TLogonType::Service);
    const int i = folder()->RegisterTask(QStringLiteral("service"), task.get(), QStringLiteral("SYSTEM"), secret);
    ASSERT_GE(i, 0);
    EXPECT_EQ(folder()->Tasks(i)->Definition()->UserId(), QStringLiteral("SYSTEM"));
    EXPECT_EQ(folder()->Tasks(i)->Definition()->LogonType(), TLogonType::Service);

    QDirIterator it(win::taskStoreFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.contains(secret.toUtf8())) << f.fileName().toStdString();
        EXPECT_FALSE(bytes.contains(QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2)));
    }
}

TEST_F(TaskStore, RunRecordsTheExitCode)
{
    auto task = ScriptTask(QStringLiteral("printf '%s|' \"$@\" > args.txt; exit 3"),
                           QStringLiteral("\"a b\" $(Arg0) c"));
    TWinRegisteredTask *t = Register(QStringLiteral("Run-Me"), task.get());
    ASSERT_TRUE(t);
    const TDateTime before = Now();
    t->Run();
    WaitForEnd(t);
    EXPECT_EQ(t->Status(), TWinTaskStatus::Ready);
    EXPECT_EQ(t->LastResult(), 3);
    EXPECT_GE(t->LastRunTime(), before - 1.0 / 86400);
    EXPECT_FALSE(t->LastRunTimeAsString().isEmpty());
    EXPECT_EQ(orvtest::readFile(dir.file(QStringLiteral("args.txt"))), QByteArray("a b|0|c|"));

    // Disabled: the state says so and a run is refused.
    t->SetEnabled(false);
    EXPECT_FALSE(t->Enabled());
    EXPECT_EQ(t->Status(), TWinTaskStatus::Disabled);
    try {
        t->Run();
        FAIL() << "a disabled task ran";
    } catch (const EOleSysError &e) {
        EXPECT_EQ(e.ErrorCode(), win::SchedETaskDisabled);
    }
    t->SetEnabled(true);
    EXPECT_EQ(t->Status(), TWinTaskStatus::Ready);

    // A program that is not there: the run fails and the result says why.
    auto missing = scheduler->NewTask();
    missing->NewAction(TWinTaskActionType::Exec)->SetApplicationPath(dir.file(QStringLiteral("missing-program")));
    TWinRegisteredTask *m = Register(QStringLiteral("Missing"), missing.get());
    ASSERT_TRUE(m);
    EXPECT_THROW(m->Run(), EOleSysError);
    EXPECT_EQ(quint32(m->LastResult()), win::HrFileNotFound);

    // A task deleted meanwhile: reading its state raises.
    TWinRegisteredTask *gone = folder()->Tasks(folder()->IndexOfTask(QStringLiteral("Run-Me")));
    ASSERT_EQ(win::deleteTask(QStringLiteral("\\"), QStringLiteral("run-me")), 0u);
    EXPECT_THROW(gone->Status(), EOleSysError);
}

TEST_F(TaskStore, StopEndsTheRunningInstance)
{
    auto task = ScriptTask(QStringLiteral("echo $$ > pid.txt; exec sleep 30"));
    TWinRegisteredTask *t = Register(QStringLiteral("Long"), task.get());
    ASSERT_TRUE(t);
    t->Run();
    EXPECT_EQ(t->Status(), TWinTaskStatus::Running);
    EXPECT_EQ(quint32(t->LastResult()), win::SchedSTaskRunning);
    // A second start while one runs is dropped (one instance at a time by default).
    t->Run();
    // The shell makes the file before it writes the number: wait for the number.
    qint64 pid = 0;
    orvtest::waitUntil([&] {
        pid = orvtest::readFile(dir.file(QStringLiteral("pid.txt"))).trimmed().toLongLong();
        return pid > 0;
    });
    ASSERT_GT(pid, 0);
    t->Stop();
    EXPECT_EQ(t->Status(), TWinTaskStatus::Ready);
    EXPECT_EQ(quint32(t->LastResult()), win::SchedSTaskTerminated);
    EXPECT_TRUE(orvtest::waitUntil([pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
    }));
    // Stopping a task that does not run changes nothing.
    t->Stop();
    EXPECT_EQ(quint32(t->LastResult()), win::SchedSTaskTerminated);
}

TEST_F(TaskStore, NextRunTimeOfTheTriggers)
{
    auto task = ScriptTask(QStringLiteral("exit 0"));
    TWinTaskTrigger *once = task->NewTrigger(TWinTaskTriggerType::Time);
    const TDateTime when = Today() + 400 + EncodeDateTime(1899, 12, 30, 10, 30, 0);
    once->SetStartTime(when);
    TWinRegisteredTask *t = Register(QStringLiteral("Once"), task.get());
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->NextRunTime(), when, 1.0 / 86400);
    EXPECT_FALSE(t->NextRunTimeAsString().isEmpty());

    auto logon = ScriptTask(QStringLiteral("exit 0"));
    logon->NewTrigger(TWinTaskTriggerType::Logon);
    TWinRegisteredTask *l = Register(QStringLiteral("Logon"), logon.get());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->NextRunTime(), 0.0);
    EXPECT_EQ(l->NextRunTimeAsString(), QString());

    // A disabled task has no next run.
    t = folder()->Tasks(folder()->IndexOfTask(QStringLiteral("Once")));
    t->SetEnabled(false);
    EXPECT_EQ(t->NextRunTime(), 0.0);
}
