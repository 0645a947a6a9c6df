// The program's scheduled tasks as the Task Scheduler page lists them, read from a real task
// store: only tasks that start the program are listed, log-on and wake-up tasks show when they
// run, and a task file finds its scheduled task.
#include "app/SchedTaskList.h"

#include "foundation/WinTask.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Registers three tasks in a store below a temporary folder and checks what the list functions
// make of them. add() builds a task with one program start and one trigger, and fills in the extra
// field that it gives to log-on and event triggers. The store folder is set before the scheduler
// is opened, and the scheduler is dropped before the folder is cleared again. The last checks need
// no store: they hand strings and numbers straight to the text helpers.
void add(TWinTaskScheduler &s, const QString &name, const QString &program, const QString &args,
         TWinTaskTriggerType trigger)
{
    auto task = s.NewTask();
    task->SetLogonType(TLogonType::Token);
    TWinTaskAction *a = task->NewAction(TWinTaskActionType::Exec);
    a->SetApplicationPath(program);
    a->SetArguments(args);
    TWinTaskTrigger *t = task->NewTrigger(trigger);
    if (trigger == TWinTaskTriggerType::Logon)
        t->SetLogonUserId(QStringLiteral("anna"));
    if (trigger == TWinTaskTriggerType::Event)
        t->SetSubscription(QStringLiteral("<QueryList/>"));
    ASSERT_GE(s.TaskFolder()->RegisterTask(name, task.get(), QString(), QString()), 0) << name.toStdString();
}

} // namespace

TEST(SchedTaskList, ListsOnlyTheProgramsTasksWithTheirRunTexts)
{
    orvtest::TempDir dir;
    win::setTaskStoreFolder(dir.file(QStringLiteral("tasks")));
    std::unique_ptr<TWinTaskScheduler> s;
    ASSERT_EQ(OpenTaskScheduler(s), 0u);
    const QString orv = QStringLiteral("C:\\Program Files\\Orvane\\orvane.exe");
    add(*s, QStringLiteral("Backup-a"), orv, QStringLiteral("\"C:\\Tasks\\Daily Backup.buj\" C:\\Tasks\\b.buj /force /hide"),
        TWinTaskTriggerType::Logon);
    add(*s, QStringLiteral("Other"), QStringLiteral("C:\\Tools\\other.exe"), QStringLiteral("C:\\Tasks\\c.buj"), TWinTaskTriggerType::Daily);
    add(*s, QStringLiteral("Wake"), orv, QStringLiteral("C:\\Tasks\\c.buj /force"), TWinTaskTriggerType::Event);

    // The folder holds three tasks and the list two, so a position in the list is not a position
    // in the folder. That is why the lookups below are compared with FolderIndex.
    const QList<TSchedTaskItem> items = ProgramScheduledTasks(*s->TaskFolder(), QStringLiteral("orvane.exe"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].Name, QStringLiteral("Backup-a"));
    EXPECT_EQ(items[0].LastRun, QStringLiteral("Not yet run"));
    EXPECT_EQ(items[0].NextRun, QStringLiteral("on logon"));
    EXPECT_EQ(items[1].Name, QStringLiteral("Wake"));
    EXPECT_EQ(items[1].NextRun, QStringLiteral("on wake up"));

    TWinTaskFolder &f = *s->TaskFolder();
    // The argument is quoted, contains a space and differs in case from the path searched for, and
    // still has to match.
    EXPECT_EQ(SchedIndexOfTaskFile(f, QStringLiteral("orvane.exe"), QStringLiteral("c:\\tasks\\daily backup.buj")),
              items[0].FolderIndex);
    // "Other" names c.buj too, so this holds only if the lookup passes over tasks of other
    // programs.
    EXPECT_EQ(SchedIndexOfTaskFile(f, QStringLiteral("orvane.exe"), QStringLiteral("C:\\Tasks\\c.buj")), items[1].FolderIndex);
    // a task of another program and an option never match
    EXPECT_EQ(SchedIndexOfTaskFile(f, QStringLiteral("orvane.exe"), QStringLiteral("C:\\Tasks\\x.buj")), -1);
    // Both listed tasks carry /force, so comparing options as if they were files would find one
    // here.
    EXPECT_EQ(SchedIndexOfTaskFile(f, QStringLiteral("orvane.exe"), QStringLiteral("/force")), -1);

    // Files in the given folder lose their path, D:\x.buj keeps it, and quotes and options drop
    // out.
    EXPECT_EQ(ActionTaskFiles(QStringLiteral("\"C:\\Tasks\\Daily Backup.buj\" C:\\Tasks\\b.buj D:\\x.buj /force /hide"),
                              QStringLiteral("C:\\Tasks\\")),
              QStringLiteral("Daily Backup.buj,b.buj,D:\\x.buj"));
    EXPECT_EQ(TriggerCountText(QStringLiteral("T"), 0), QStringLiteral("T: No schedule"));
    EXPECT_EQ(TriggerCountText(QStringLiteral("T"), 1), QStringLiteral("T: 1 schedule"));
    EXPECT_EQ(TriggerCountText(QStringLiteral("T"), 3), QStringLiteral("T: 3 schedules"));
    // The index counts from zero, so 1 reads "Schedule 2".
    EXPECT_EQ(TriggerNumberText(1, false), QStringLiteral("Schedule 2: (Disabled)"));
    s.reset();
    win::setTaskStoreFolder(QString());
}
