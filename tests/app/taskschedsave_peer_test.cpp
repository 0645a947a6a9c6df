// The wizard's save against the real task store: a new task for two backup task files of the
// task folder registers their full paths and the scheduled-start options, the stored XML is
// accepted by xmllint, an edit writes the trigger back, and a logon failure asks for a retry
// without the password reaching the disk.
#include "app/TaskSchedUtils.h"

#include "foundation/WinTask.h"

#include "support/TestSupport.h"

#include <QDirIterator>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Ends with a backslash, so that a file name can be appended directly.
const QString Folder = QStringLiteral("C:\\Users\\anna\\Documents\\orvane\\");
const QString Program = QStringLiteral("C:\\Program Files\\Orvane\\orvane.exe");

// Exercises the functions behind the wizard's save without a dialog; each test gets an empty store
// of its own.
class WizardSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the scheduler is opened, so that it works on the temporary store.
        win::setTaskStoreFolder(dir.file(QStringLiteral("tasks")));
        ASSERT_EQ(OpenTaskScheduler(scheduler), 0u);
    }
    void TearDown() override
    {
        scheduler.reset();
        win::setTaskStoreFolder(QString());
    }
    // Checks the store including its subfolders, and counts the files so that an empty store fails
    // instead of passing unnoticed. The error output of xmllint goes into the failure message.
    void ExpectXmllintAccepts()
    {
        QDirIterator it(win::taskStoreFolder(), {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
        int n = 0;
        while (it.hasNext()) {
            const QString file = it.next();
            ++n;
            QProcess lint;
            lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
            ASSERT_TRUE(lint.waitForFinished(30000));
            EXPECT_EQ(lint.exitCode(), 0) << file.toStdString() << lint.readAllStandardError().toStdString();
        }
        EXPECT_GT(n, 0);
    }
    orvtest::TempDir dir;
    std::unique_ptr<TWinTaskScheduler> scheduler;
};

} // namespace

// Follows the order of a save: build the argument string, parse it into the page, write the page
// into the definition, add a trigger, register. The second half repeats this on the stored task.
TEST_F(WizardSave, NewBackupTaskRegistersFullPathsAndOptions)
{
    QString name, first;
    // Fills two results: the task name made from the first file, and the argument string the new
    // definition starts with.
    NewTaskNameAndArguments(TOrvAction::Backup, QStringLiteral("\"") + Folder + QStringLiteral("Daily Backup.buj\",") + Folder
                                          + QStringLiteral("b.buj"),
                            QString(), Folder, name, first);
    EXPECT_EQ(name, QStringLiteral("Backup-Daily Backup"));
    auto task = NewScheduledTaskDefinition(*scheduler, Program, first);

    TSchedProgramPage page;  // the wizard's defaults
    // Splits the argument string into the fields of the page and drops the folder from files that
    // lie in it. ApplyDefinitionValues later puts the folder back.
    SetArguments(page, first, Folder);
    EXPECT_EQ(page.Tasks, QStringLiteral("\"Daily Backup.buj\",b.buj"));
    TSchedSaveValues save;
    save.Kind = TOrvAction::Backup;
    // Taken from the new definition, so the default description passes through the save unchanged
    // and is found in the stored task.
    save.Description = task->Description();
    save.ProgramFile = Program;
    TAdvancedSettings adv;
    ApplyDefinitionValues(*task, save, page, first, Folder, adv);
    TSchedTriggerValues v;
    v.Start = EncodeDateTime(2027, 1, 4, 20, 30, 0);
    ApplyTriggerValues(*task->NewTrigger(TWinTaskTriggerType::Daily), v, adv, 0, 0);

    int nr = 0;
    QString error;
    // A result of 1 means registered. Only then does nr hold the number of the task, counted from
    // one.
    ASSERT_EQ(RegisterScheduledTask(*scheduler->TaskFolder(), name, *task, QString(), QString(), nr, error), 1)
        << error.toStdString();
    ASSERT_GE(nr, 1);
    TWinTask *stored = scheduler->TaskFolder()->Tasks(nr - 1)->Definition();
    ASSERT_EQ(stored->ActionCount(), 1);
    EXPECT_EQ(stored->Actions(0)->Arguments(),
              QStringLiteral("\"C:\\Users\\anna\\Documents\\orvane\\Daily Backup.buj\" "
                             "C:\\Users\\anna\\Documents\\orvane\\b.buj  /force /startapp:scheduler /hide "
                             "/prompt:delay /wait:3"));
    EXPECT_EQ(stored->Actions(0)->ApplicationPath(), Program);
    EXPECT_EQ(stored->Description(), QStringLiteral("This task was created by Orvane"));
    EXPECT_EQ(stored->UserData(), QStringLiteral("Backup"));
    EXPECT_TRUE(stored->Settings()->DisallowOnBatteries());
    ASSERT_EQ(stored->TriggerCount(), 1);
    EXPECT_EQ(stored->Triggers(0)->TriggerType(), TWinTaskTriggerType::Daily);
    EXPECT_DOUBLE_EQ(stored->Triggers(0)->StartTime(), v.Start);
    ExpectXmllintAccepts();

    // Editing: an unknown option stays, the trigger turns weekly on Sunday with an expiry.
    TWinTask *edit = scheduler->TaskFolder()->Tasks(nr - 1)->Definition();
    edit->Actions(0)->SetArguments(edit->Actions(0)->Arguments() + QStringLiteral(" /xyz"));
    // A fresh page, so that nothing from the first parse can pass for a value read from the stored
    // arguments.
    TSchedProgramPage again;
    SetArguments(again, edit->Actions(0)->Arguments(), Folder);
    EXPECT_EQ(again.UserOptions, QStringLiteral("/xyz"));
    ApplyDefinitionValues(*edit, save, again, edit->Actions(0)->Arguments(), Folder, adv);
    // The old trigger has to go before the new one is added; otherwise the task would end up with
    // two.
    ASSERT_TRUE(edit->DeleteTrigger(0));
    TSchedTriggerValues w;
    w.Cycle = TSchedCycle::Weekly;
    // Here Monday is the lowest bit, so Sunday is 1 << 6 = 64. The stored trigger counts from
    // Sunday and must come out as 1.
    w.WeekDays = 64;
    w.Start = v.Start;
    TAdvancedSettings expire;
    expire.UseEndDate = true;
    expire.EndDate = EncodeDateTime(2028, 1, 1, 12, 0, 0);
    // The end passed last, v.Start + 30, differs from the expiry in the advanced settings; the
    // stored end time shows that the expiry wins.
    ApplyTriggerValues(*edit->NewTrigger(TWinTaskTriggerType::Weekly), w, expire, v.Start, v.Start + 30);
    // The name is unchanged, so this updates the existing task instead of creating a second one.
    ASSERT_EQ(RegisterScheduledTask(*scheduler->TaskFolder(), name, *edit, QString(), QString(), nr, error), 1)
        << error.toStdString();
    TWinTask *edited = scheduler->TaskFolder()->Tasks(nr - 1)->Definition();
    EXPECT_TRUE(edited->Actions(0)->Arguments().endsWith(QStringLiteral("/wait:3 /xyz")));
    ASSERT_EQ(edited->TriggerCount(), 1);
    EXPECT_EQ(edited->Triggers(0)->DaysOfWeek(), 1);
    EXPECT_DOUBLE_EQ(edited->Triggers(0)->EndTime(), expire.EndDate);
    ExpectXmllintAccepts();
}

// Registration has to fail at the logon, report that a retry is possible and leave no trace of the
// password in the test's directory.
TEST_F(WizardSave, LogonFailureAsksForRetryAndNeverStoresThePassword)
{
    auto task = NewScheduledTaskDefinition(*scheduler, Program, QStringLiteral("r.rsj /restore"));
    TSchedSaveValues save;
    save.Kind = TOrvAction::Restore;
    // Selects a named account instead of the logged-on user, which is what makes the password
    // necessary.
    save.LoggedOnUser = false;
    save.UserName = QStringLiteral("no-such-user-orv");
    save.ProgramFile = Program;
    TSchedProgramPage page;
    page.OrvAction = TOrvAction::Restore;
    page.Tasks = QStringLiteral("r.rsj");
    ApplyDefinitionValues(*task, save, page, QString(), Folder, TAdvancedSettings());
    task->NewTrigger(TWinTaskTriggerType::Daily);
    int nr = 0;
    QString error;
    // The result 4 stands for a failed logon that may be tried again, as opposed to 1 for success.
    // The password is passed only to this call and is not part of the save values.
    EXPECT_EQ(RegisterScheduledTask(*scheduler->TaskFolder(), QStringLiteral("Restore-r"), *task, save.UserName,
                                    QStringLiteral("Secret-Word-42"), nr, error),
              4);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Could not create or modify scheduled task!")));
    // No task was registered, so the number keeps its starting value.
    EXPECT_EQ(nr, 0);
    // Searches the whole temporary directory, hidden files and subfolders included, so that files
    // left beside the task XML are covered too.
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_FALSE(orvtest::readFile(it.next()).contains("Secret-Word-42"));
}
