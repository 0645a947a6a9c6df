// The Task Scheduler page of the main window and the task picker, offscreen on a real task store:
// the page lists only the program's tasks with their details and schedules; a new scheduled task
// for two backup task files, a schedule added and removed, export, delete and import all go
// through the wizard and the store (xmllint reads every XML written); the picker shows the
// tasks' live status, enables, runs and deletes them, and hands the chosen task to the wizard.
#include "app/SchedTaskList.h"
#include "app/SchedTasksPage.h"
#include "app/SelectSchedTaskDlg.h"
#include "app/TaskSchedDlg.h"

#include "foundation/LogNames.h"
#include "tasks/TaskSummary.h"
#include "foundation/WinTask.h"
#include "foundation/ProgramContext.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"
#include "support/gui/ModalDriver.h"
#include "ui/Timer.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The fixture registers tasks with this path and also writes a small script under it on the
// temporary drive, so a started task finds something to run. The picker tests pass the bare file
// name orvane.exe, so a change of the last path part must be made there too.
const QString Program = QStringLiteral("C:\\Program Files\\Orvane\\orvane.exe");

// Takes a host path, because xmllint is a separate process that reads the real file system.
// waitForFinished also returns false when xmllint could not be started, so these tests need it
// installed. An ASSERT in a void helper leaves only the helper; the calling test goes on and is
// marked as failed.
void lintFile(const QString &hostFile)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), hostFile});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << hostFile.toStdString() << p.readAllStandardError().toStdString();
}

// Every test gets its own task store in a temporary directory, its own drives, and one scheduler
// shared by the page, the wizard and the helpers below. The page reaches everything else through
// the links, which the fixture answers from its members, so a test steers it by setting members
// and reads back what it asked for.
class SchedPage : public ::testing::Test
{
protected:
    // The store folder is set before the scheduler is opened, so that it works on the temporary
    // store. A failed ASSERT here keeps the test body from running, while TearDown still runs.
    void SetUp() override
    {
        drives = std::make_unique<orvtest::TempDrives>();
        win::setTaskStoreFolder(dir.file(QStringLiteral("tasks")));
        ASSERT_EQ(OpenTaskScheduler(scheduler), 0u);
        wizard.InitTaskScheduler(scheduler.get());
        wizard.SetProgramFile(Program);
        // Ends with a backslash because file names are appended to it directly, here and in the
        // tests.
        folder = QStringLiteral("C:\\Tasks\\");
        drives->write(folder + QStringLiteral("Daily Backup.buj"), "[Global]\r\n");
        drives->write(folder + QStringLiteral("b.buj"), "[Global]\r\n");
        // the program the tasks start: it ends at once
        const QString exe = drives->write(Program, "#!/bin/sh\nexit 0\n");
        // A newly written script is not executable by default; the owner's execute bit lets the
        // picker test really start the task.
        QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
        TSchedPageLinks links;
        // The links capture this and read the members at the time of the call. A test can
        // therefore fill chosen after SetUp and the page still sees it.
        links.Scheduler = [this] { return scheduler.get(); };
        links.Wizard = [this] { return &wizard; };
        links.TaskFolder = [this] { return folder; };
        links.CurrentTask = [this] { return folder + QStringLiteral("Daily Backup.buj"); };
        links.ChooseBackupTasks = [this] { return chosen; };
        // This link and the next only record the file they are handed, so a test can compare the
        // full path without a window opening.
        links.OpenTaskFile = [this](const QString &f) { opened << f; };
        links.ShowTaskLog = [this](const QString &f) { logs << f; };
        page = std::make_unique<TSchedTasksPage>(nullptr, links);
        page->resize(692, 454);
    }
    // The page goes first because its link hands out a raw pointer to the scheduler. The store
    // folder is a setting outside the fixture object, so it is cleared here and does not leak into
    // the next test.
    void TearDown() override
    {
        page.reset();
        scheduler.reset();
        win::setTaskStoreFolder(QString());
    }
    // Registers a task with triggers of the given types.
    void add(const QString &name, const QString &program, const QString &args, QList<TWinTaskTriggerType> triggers)
    {
        auto task = scheduler->NewTask();
        // With a token logon the task runs under the session of the logged-on user, so no password
        // has to be stored when it is registered.
        task->SetLogonType(TLogonType::Token);
        TWinTaskAction *a = task->NewAction(TWinTaskActionType::Exec);
        a->SetApplicationPath(program);
        a->SetArguments(args);
        for (TWinTaskTriggerType type : triggers) {
            TWinTaskTrigger *t = task->NewTrigger(type);
            t->SetStartTime(46000.5);
            if (type == TWinTaskTriggerType::Logon)
                t->SetLogonUserId(QStringLiteral("anna"));
        }
        // A negative result counts as failure.
        ASSERT_GE(scheduler->TaskFolder()->RegisterTask(name, task.get(), QString(), QString()), 0);
    }
    // Looks only at the XML files directly in the store folder. An empty folder passes without a
    // check, so call it after something has been registered.
    void lintStore()
    {
        for (const QString &f : QDir(win::taskStoreFolder()).entryList({QStringLiteral("*.xml")}, QDir::Files))
            lintFile(win::taskStoreFolder() + QLatin1Char('/') + f);
    }
    // Refreshes first, so that changes made through the page, the wizard or the picker are seen.
    // Returns null for an unknown name, which the tests also use to prove a deletion. Fetch the
    // definition again after each change instead of keeping the old pointer across a refresh.
    TWinTask *definition(const QString &name)
    {
        scheduler->Refresh();
        const int i = scheduler->TaskFolder()->IndexOfTask(name);
        return i < 0 ? nullptr : scheduler->TaskFolder()->Tasks(i)->Definition();
    }
    // Gives an empty string when nothing is selected, so a comparison fails instead of
    // dereferencing null.
    QString selectedName() const
    {
        return page->lvTasks->currentItem() ? page->lvTasks->currentItem()->text(0) : QString();
    }

    orvtest::TempDir dir;
    std::unique_ptr<orvtest::TempDrives> drives;
    std::unique_ptr<TWinTaskScheduler> scheduler;
    TTaskScheduleDialog wizard;
    std::unique_ptr<TSchedTasksPage> page;
    QString folder;
    // chosen is what the page receives as the picked backup tasks; opened and logs collect what it
    // passes out.
    QStringList chosen, opened, logs;
};

} // namespace

TEST_F(SchedPage, ListsOnlyTheProgramsTasksWithDetailsAndSchedules)
{
    // The first path is quoted because it holds a space. The page is expected to show both files
    // without folder, quotes or switches.
    add(QStringLiteral("Backup-a"), Program,
        QStringLiteral("\"C:\\Tasks\\Daily Backup.buj\" C:\\Tasks\\b.buj /force /hide"), {TWinTaskTriggerType::Daily, TWinTaskTriggerType::Logon});
    // Has a backup task file in its arguments but another program, so it shows that the list is
    // filtered by the program and not by the arguments.
    add(QStringLiteral("Other"), QStringLiteral("C:\\Tools\\other.exe"), QStringLiteral("C:\\Tasks\\b.buj"), {TWinTaskTriggerType::Daily});
    add(QStringLiteral("Verify-v"), Program, QStringLiteral("D:\\v.vfj /hide"), {TWinTaskTriggerType::Logon});
    // After this call the first task is selected and its first schedule is shown, which the checks
    // below rely on.
    page->UpdateTaskPage(-1, 0);
    ASSERT_EQ(page->lvTasks->topLevelItemCount(), 2);
    EXPECT_EQ(page->lvTasks->topLevelItem(1)->text(0), QStringLiteral("Verify-v"));
    EXPECT_EQ(page->lvTasks->topLevelItem(1)->text(1), QStringLiteral("Not yet run"));
    EXPECT_EQ(page->lvTasks->topLevelItem(1)->text(2), QStringLiteral("on logon"));
    EXPECT_EQ(selectedName(), QStringLiteral("Backup-a"));
    EXPECT_EQ(page->laTrigger->text(), QStringLiteral("Backup-a: 2 schedules"));
    EXPECT_EQ(page->edBuTask->text(), QStringLiteral("Daily Backup.buj,b.buj"));
    EXPECT_EQ(page->laBuTask->text(), QStringLiteral("Backup task:"));
    // Checks only that some status is shown, without fixing its wording.
    EXPECT_EQ(page->edStatus->text().isEmpty(), false);
    EXPECT_TRUE(page->bbEditSchedTask->isEnabled());
    EXPECT_TRUE(page->btnExpSched->isEnabled());
    // the schedules one by one
    EXPECT_EQ(page->paTrgNr->text(), QStringLiteral("Schedule 1:"));
    EXPECT_FALSE(page->bbPrevTrigger->isEnabled());
    EXPECT_TRUE(page->bbNextTrigger->isEnabled());
    EXPECT_TRUE(page->bbRemTrigger->isEnabled());
    // With two schedules each end of the range switches off one button: Previous at the first,
    // Next at the second.
    page->bbNextTrigger->click();
    EXPECT_EQ(page->paTrgNr->text(), QStringLiteral("Schedule 2:"));
    EXPECT_FALSE(page->bbNextTrigger->isEnabled());
    EXPECT_TRUE(page->bbPrevTrigger->isEnabled());
    // a verify task: its label, and no backup log for it
    page->lvTasks->setCurrentItem(page->lvTasks->topLevelItem(1));
    EXPECT_EQ(page->laBuTask->text(), QStringLiteral("Verify task:"));
    // Keeps its full path because it lies outside the task folder, unlike the two files above that
    // are shown by name only.
    EXPECT_EQ(page->edBuTask->text(), QStringLiteral("D:\\v.vfj"));
    EXPECT_FALSE(page->CanShowLog());
    // The file under the caret decides, not the kind of the selected task. In this text a.buj
    // covers positions 0 to 4, the comma is at 5 and v.vfj starts at 6, so caret 1 means the
    // backup task and caret 8 the verify task, which has no backup log.
    page->edBuTask->setText(QStringLiteral("a.buj,v.vfj"));
    page->edBuTask->setCursorPosition(1);
    EXPECT_TRUE(page->CanShowLog());
    page->ShowLogClick();
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0], folder + QStringLiteral("a.buj")); // the window shows that task's log
    page->edBuTask->setCursorPosition(8);
    EXPECT_FALSE(page->CanShowLog());
    // The caret is still in v.vfj. The name has no path, so the task folder is put in front of it.
    page->EditTaskClick();
    EXPECT_EQ(opened, QStringList{folder + QStringLiteral("v.vfj")});
    // the name column sorts, a second click reverses
    page->SortBy(0);
    page->SortBy(0);
    EXPECT_EQ(page->lvTasks->topLevelItem(0)->text(0), QStringLiteral("Verify-v"));
    // The low bits hold the column number plus one and 16 marks descending order: the first click
    // on column 0 gives 1, the second 1 | 16.
    EXPECT_EQ(page->SortTag, 1 | 16);
}

TEST_F(SchedPage, NewTaskForTwoFilesThenAScheduleAddedAndRemoved)
{
    chosen = {folder + QStringLiteral("Daily Backup.buj"), folder + QStringLiteral("b.buj")};
    // The answers are queued before the click, because a modal dialog keeps click() from returning
    // until it is closed. done() then proves that the whole sequence was used up.
    orvtest::ModalDriver d;
    d.step([](QWidget *) {}) // the proposed name
        .key(Qt::Key_Return)
        .stepNew([this](QWidget *w) {
            ASSERT_EQ(w, &wizard);
            EXPECT_EQ(wizard.edTasks->text(), QStringLiteral("\"Daily Backup.buj\",b.buj"));
            // The defaults are left alone on every page, which gives a daily schedule; the third
            // click finishes the wizard.
            wizard.btNext->click();
            wizard.btNext->click();
            wizard.btNext->click();
        });
    page->btnCreateSched->click();
    EXPECT_TRUE(d.done());
    // The accepted proposal is made from the name of the first chosen file, without its extension.
    EXPECT_EQ(selectedName(), QStringLiteral("Backup-Daily Backup"));
    EXPECT_EQ(page->edBuTask->text(), QStringLiteral("Daily Backup.buj,b.buj"));
    TWinTask *task = definition(QStringLiteral("Backup-Daily Backup"));
    ASSERT_TRUE(task);
    // The whole argument string is compared, including the two blanks before /force. Here the
    // files stand with full paths, separated by blanks, whereas the page shows them by name,
    // separated by commas.
    EXPECT_EQ(task->Actions(0)->Arguments(), QLatin1Char('"') + folder + QStringLiteral("Daily Backup.buj\" ") + folder
                                                 + QStringLiteral("b.buj  /force /startapp:scheduler /hide /prompt:delay /wait:3"));
    ASSERT_EQ(task->TriggerCount(), 1);

    // a second schedule: weekly
    orvtest::ModalDriver e;
    e.step([this](QWidget *w) {
        ASSERT_EQ(w, &wizard);
        EXPECT_EQ(wizard.laTrigger->text(), QStringLiteral("New schedule"));
        wizard.btNext->click();
        // Must be set between the first and the second Next: the choice is made on the page the
        // first one opens, and the second one acts on it.
        wizard.rbCycle[1]->setChecked(true);
        wizard.btNext->click();
        wizard.btNext->click();
    });
    page->bbNewTrigger->click();
    EXPECT_TRUE(e.done());
    task = definition(QStringLiteral("Backup-Daily Backup"));
    ASSERT_EQ(task->TriggerCount(), 2);
    EXPECT_EQ(task->Triggers(1)->TriggerType(), TWinTaskTriggerType::Weekly);
    EXPECT_EQ(page->laTrigger->text(), QStringLiteral("Backup-Daily Backup: 2 schedules"));
    // The new schedule becomes the shown one. The index counts from 0 and the label from 1. The
    // removal below acts on the shown schedule, so the weekly one goes and the daily one stays.
    EXPECT_EQ(page->CurrentTrigger, 1);
    EXPECT_EQ(page->paTrgNr->text(), QStringLiteral("Schedule 2:"));
    lintStore();

    // No keeps it, Yes removes the shown one
    orvtest::ModalDriver no;
    // The caption is matched with its ampersand, the keyboard shortcut mark of the button.
    no.step([](QWidget *) {}).click(QStringLiteral("&No"));
    page->bbRemTrigger->click();
    EXPECT_TRUE(no.done());
    EXPECT_EQ(definition(QStringLiteral("Backup-Daily Backup"))->TriggerCount(), 2);
    orvtest::ModalDriver yes;
    yes.step([](QWidget *) {}).click(QStringLiteral("&Yes"));
    page->bbRemTrigger->click();
    EXPECT_TRUE(yes.done());
    task = definition(QStringLiteral("Backup-Daily Backup"));
    ASSERT_EQ(task->TriggerCount(), 1);
    EXPECT_EQ(task->Triggers(0)->TriggerType(), TWinTaskTriggerType::Daily);
    EXPECT_EQ(page->laTrigger->text(), QStringLiteral("Backup-Daily Backup: 1 schedule"));
    lintStore();
}

TEST_F(SchedPage, ExportDeleteAndImportBringTheTaskBack)
{
    add(QStringLiteral("Backup-a"), Program, QStringLiteral("\"C:\\Tasks\\Daily Backup.buj\" /force /hide"),
        {TWinTaskTriggerType::Weekly});
    page->UpdateTaskPage(-1, 0);
    // Used only as the message if the comparison of the arguments after the import fails.
    const QString before = definition(QStringLiteral("Backup-a"))->Actions(0)->Arguments();
    QString proposed;
    // Replaces the file dialog, so that no box has to be answered, and keeps the name the page
    // proposes. The lambda refers to a local variable, so the export must happen within this test.
    page->ChooseExportFile = [&](const QString &, const QString &, const QString &name) {
        proposed = name;
        return QStringLiteral("C:\\Export\\a.xml");
    };
    // The file is not read again; writing it creates the folder that the export goes to.
    drives->write(QStringLiteral("C:\\Export\\old.txt"), "x");
    page->btnExpSched->click();
    EXPECT_EQ(proposed, QStringLiteral("Backup-a.xml"));
    const QByteArray bytes = drives->read(QStringLiteral("C:\\Export\\a.xml"));
    // FF FE is the byte order mark of UTF-16 little endian, from which an XML parser recognises
    // the encoding.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    lintFile(drives->host(QStringLiteral("C:\\Export\\a.xml")));

    orvtest::ModalDriver del;
    del.step([](QWidget *) {}).click(QStringLiteral("&Yes"));
    page->btnDelSched->click();
    EXPECT_TRUE(del.done());
    EXPECT_EQ(page->lvTasks->topLevelItemCount(), 0);
    // The list could be empty although the task still exists, so the store is asked as well.
    EXPECT_FALSE(definition(QStringLiteral("Backup-a")));
    EXPECT_FALSE(page->btnExpSched->isEnabled());

    page->ChooseImportFile = [](const QString &, const QString &) { return QStringLiteral("C:\\Export\\a.xml"); };
    orvtest::ModalDriver imp;
    imp.step([](QWidget *w) {
           // the name proposed is the file's
           auto *e = w->findChild<QLineEdit *>();
           ASSERT_TRUE(e);
           EXPECT_EQ(e->text(), QStringLiteral("a"));
           // Puts the original name back in place of the proposed one, because the checks below
           // look the task up as Backup-a.
           e->setText(QStringLiteral("Backup-a"));
       })
        .key(Qt::Key_Return)
        .stepNew([this](QWidget *w) {
            ASSERT_EQ(w, &wizard);
            EXPECT_EQ(wizard.edTasks->text(), QStringLiteral("\"Daily Backup.buj\""));
            wizard.btNext->click();
            // The weekly choice is already set from the imported schedule, and the remaining steps
            // leave it as it is.
            EXPECT_TRUE(wizard.rbCycle[1]->isChecked());
            wizard.btNext->click();
            wizard.btNext->click();
        });
    page->btnImpSched->click();
    EXPECT_TRUE(imp.done());
    TWinTask *task = definition(QStringLiteral("Backup-a"));
    ASSERT_TRUE(task);
    EXPECT_EQ(selectedName(), QStringLiteral("Backup-a"));
    // Only the start, the quoted file, is compared; the switches after it are left open.
    EXPECT_TRUE(task->Actions(0)->Arguments().startsWith(QLatin1Char('"') + folder + QStringLiteral("Daily Backup.buj\"")))
        << before.toStdString();
    ASSERT_EQ(task->TriggerCount(), 1);
    EXPECT_EQ(task->Triggers(0)->TriggerType(), TWinTaskTriggerType::Weekly);
    lintStore();
}

TEST_F(SchedPage, PickerShowsLiveStatusSwitchesRunsAndDeletes)
{
    TSelectSchedTaskDialog none;
    int trg = 0, idx = 0;
    // With no task in the store the picker returns 7 at once. No driver is waiting here, so a
    // dialog that opened would not be answered.
    EXPECT_EQ(none.Execute(QStringLiteral("Backup"), scheduler.get(), trg, idx, QStringLiteral("orvane.exe")), 7);

    add(QStringLiteral("Backup-a"), Program, QStringLiteral("C:\\Tasks\\b.buj /hide"), {TWinTaskTriggerType::Daily, TWinTaskTriggerType::Weekly});
    add(QStringLiteral("Other"), QStringLiteral("C:\\Tools\\other.exe"), QStringLiteral("C:\\Tasks\\b.buj"), {TWinTaskTriggerType::Daily});
    // A second scheduler on the same store plays the part of another program that changes a task
    // while the picker is open.
    std::unique_ptr<TWinTaskScheduler> outside;
    ASSERT_EQ(OpenTaskScheduler(outside), 0u);
    orvtest::ModalDriver d(30000);
    d.step([&](QWidget *w) {
         auto *dlg = qobject_cast<TSelectSchedTaskDialog *>(w);
         ASSERT_TRUE(dlg);
         ASSERT_EQ(dlg->lvTasks->topLevelItemCount(), 1);
         EXPECT_EQ(dlg->lvTasks->topLevelItem(0)->text(1), QStringLiteral("Ready"));
         EXPECT_EQ(dlg->gbDetails->title(), QStringLiteral("Properties of task: Backup-a"));
         EXPECT_EQ(dlg->edParameters->text(), QStringLiteral("C:\\Tasks\\b.buj /hide"));
         EXPECT_EQ(dlg->lbTriggers->count(), 2);
         EXPECT_TRUE(dlg->tsEnabled->isChecked());
         EXPECT_EQ(dlg->tsEnabled->text(), QStringLiteral("Yes"));
         // disabled from outside: the timer's next tick shows it
         outside->Refresh();
         outside->TaskFolder()->Tasks(outside->TaskFolder()->IndexOfTask(QStringLiteral("Backup-a")))->SetEnabled(false);
         // Fires the timer by hand, so the test does not depend on its interval.
         dlg->tmUpdate->Fire();
         EXPECT_EQ(dlg->lvTasks->topLevelItem(0)->text(1), QStringLiteral("Disabled"));
         EXPECT_FALSE(dlg->tsEnabled->isChecked());
         EXPECT_FALSE(dlg->btnRun->isEnabled());
         // the switch enables it again
         dlg->tsEnabled->click();
         // No tick is fired in between: the switch itself has to update the status column and the
         // Run button.
         EXPECT_EQ(dlg->lvTasks->topLevelItem(0)->text(1), QStringLiteral("Ready"));
         EXPECT_TRUE(dlg->btnRun->isEnabled());
         dlg->lbTriggers->setCurrentRow(1);
         dlg->btnRun->click(); // asks first
     })
        .stepNew([](QWidget *) {})
        .click(QStringLiteral("&Yes"))
        .step([&](QWidget *w) {
            // The question is closed and the picker is in front again, still in the same call of
            // SelectScheduledTask.
            auto *dlg = qobject_cast<TSelectSchedTaskDialog *>(w);
            ASSERT_TRUE(dlg);
            // the run leaves its result behind; the status comes back to ready
            EXPECT_TRUE(orvtest::waitUntil([&] {
                // Each round updates both sides: the tick refreshes the picker, and the next line
                // refreshes the test's own scheduler, from which the last run time is read.
                dlg->tmUpdate->Fire();
                scheduler->TaskFolder()->Tasks(0)->Refresh();
                // Ready alone would also be true before the task has started; the last run time
                // above 0 shows that it really ran.
                return dlg->lvTasks->topLevelItem(0)->text(1) == QStringLiteral("Ready")
                       && scheduler->TaskFolder()->Tasks(0)->LastRunTime() > 0;
            }));
            dlg->lbTriggers->setCurrentRow(1);
            dlg->btnEdit->click();
        });
    // Edit ends the picker with 1 and hands the choice back in trg and idx. idx is the position in
    // the whole task folder, not in the filtered list, and trg is the selected row counted from 0.
    EXPECT_EQ(SelectScheduledTask(QStringLiteral("Backup"), scheduler.get(), QStringLiteral("orvane.exe"), trg, idx), 1);
    EXPECT_TRUE(d.done());
    EXPECT_EQ(idx, scheduler->TaskFolder()->IndexOfTask(QStringLiteral("Backup-a")));
    EXPECT_EQ(trg, 1);

    // deleting the last task closes the picker with 6
    orvtest::ModalDriver del;
    del.step([](QWidget *w) { qobject_cast<TSelectSchedTaskDialog *>(w)->btnDelete->click(); })
        .stepNew([](QWidget *) {})
        .click(QStringLiteral("&Yes"));
    // The task of the other program is still registered; what counts is that none of the program's
    // own is left.
    EXPECT_EQ(SelectScheduledTask(QStringLiteral("Backup"), scheduler.get(), QStringLiteral("orvane.exe"), trg, idx), 6);
    EXPECT_TRUE(del.done());
    EXPECT_FALSE(definition(QStringLiteral("Backup-a")));
    outside.reset();
}

TEST_F(SchedPage, WizardEditsTheTaskPickedFromTheProgramsTasks)
{
    add(QStringLiteral("Backup-a"), Program, QStringLiteral("C:\\Tasks\\b.buj /force /hide"), {TWinTaskTriggerType::Daily, TWinTaskTriggerType::Weekly});
    orvtest::ModalDriver d;
    d.step([](QWidget *w) {
         auto *dlg = qobject_cast<TSelectSchedTaskDialog *>(w);
         ASSERT_TRUE(dlg);
         // Picks the second schedule, so that the wizard has to take over the selected one and not
         // simply the first.
         dlg->lbTriggers->setCurrentRow(1);
         dlg->btnEdit->click();
     })
        .stepNew([this](QWidget *w) {
            ASSERT_EQ(w, &wizard);
            EXPECT_EQ(wizard.edJobName->text(), QStringLiteral("Backup-a"));
            wizard.btNext->click();
            // the picked schedule is the weekly one
            EXPECT_EQ(wizard.pcSteps->currentWidget(), wizard.tsWeekly);
            wizard.btCancel->click();
        });
    int taskNr = 0, trgNr = 0;
    // Called without a task file, the wizard opens the picker first and then itself with the
    // chosen task. Cancel gives 2, the same result as answering No below.
    EXPECT_EQ(wizard.Execute(0, TOrvAction::Backup, folder, QString(), QString(), taskNr, trgNr, false), 2);
    EXPECT_TRUE(d.done());

    // no task of the program: asked whether to make one; No does nothing
    scheduler->TaskFolder()->DeleteTask(QStringLiteral("Backup-a"));
    orvtest::ModalDriver n;
    // Searches all labels of the box for the text, so the test does not depend on how the box is
    // built.
    n.step([](QWidget *w) {
         const auto l = w->findChildren<QLabel *>();
         bool found = false;
         for (QLabel *x : l)
             found = found || x->text().contains(QStringLiteral("No scheduled tasks using Orvane found!"));
         EXPECT_TRUE(found);
     })
        .click(QStringLiteral("&No"));
    EXPECT_EQ(wizard.Execute(0, TOrvAction::Backup, folder, folder + QStringLiteral("b.buj"), QString(), taskNr, trgNr, false), 2);
    EXPECT_TRUE(n.done());
}

TEST(SchedTaskRules, CaretItemsKindsSortAndExportBytes)
{
    struct Case
    {
        const char *text;
        int caret;
        const char *item;
    };
    // A caret right before the comma (5) still belongs to the item on its left, and one at the end
    // of the text (11) to the last item. In the quoted cases the comma inside the quotes does not
    // split, and the quotes are not part of the result.
    const Case cases[] = {
        {"a.buj,b.vfj", 0, "a.buj"},   {"a.buj,b.vfj", 5, "a.buj"}, {"a.buj,b.vfj", 6, "b.vfj"},
        {"a.buj,b.vfj", 11, "b.vfj"},  {"\"x,y.buj\",c.cuj", 3, "x,y.buj"}, {"\"x,y.buj\",c.cuj", 11, "c.cuj"},
        {"", 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TaskFileAtCaret(QLatin1String(c.text), c.caret), QLatin1String(c.item)) << c.text << " " << c.caret;
    // The extension is compared without regard to case.
    EXPECT_EQ(OrvActionOfTaskFile(QStringLiteral("C:\\x.VFJ")), TOrvAction::Verify);
    EXPECT_EQ(OrvActionOfTaskFile(QStringLiteral("x.rsj")), TOrvAction::Restore);
    EXPECT_EQ(OrvActionOfTaskFile(QStringLiteral("x.cuj")), TOrvAction::Cleanup);
    // A name without an extension counts as a backup task, but an empty name further down does
    // not.
    EXPECT_EQ(OrvActionOfTaskFile(QStringLiteral("x")), TOrvAction::Backup);
    EXPECT_TRUE(IsBackupTaskFile(QStringLiteral("x")));
    EXPECT_TRUE(IsBackupTaskFile(QStringLiteral("x.BUJ")));
    EXPECT_FALSE(IsBackupTaskFile(QStringLiteral("x.vfj")));
    EXPECT_FALSE(IsBackupTaskFile(QString()));

    // sort state: a new column ascending, the same column again descending, and back
    EXPECT_EQ(SchedSortClick(0, 0), 1);
    EXPECT_EQ(SchedSortClick(1, 0), 1 | 16);
    EXPECT_EQ(SchedSortClick(1 | 16, 0), 1);
    // Another column starts ascending again: column 2 gives 2 + 1 = 3, and the 16 is dropped.
    EXPECT_EQ(SchedSortClick(1 | 16, 2), 3);
    TSchedTaskItem a, b;
    a.Name = QStringLiteral("alpha");
    b.Name = QStringLiteral("Beta");
    a.LastRunTime = 100;
    b.LastRunTime = 200;
    // Holds only if case is ignored, since a capital B has a lower character code than a small a.
    EXPECT_TRUE(SchedItemBefore(a, b, 0, false));
    EXPECT_FALSE(SchedItemBefore(a, b, 0, true));
    EXPECT_TRUE(SchedItemBefore(b, a, 1, false)); // later first
    EXPECT_TRUE(SchedItemBefore(a, b, 1, true));

    // The input mixes a bare line feed with a full CR LF pair. Both must come out as one CR LF, so
    // the existing pair is not doubled.
    const QByteArray bytes = TaskXmlFileBytes(QStringLiteral("<a>\n<b/>\r\n</a>"));
    // The length is given because the text contains zero bytes: 2 for the mark plus 15 characters
    // of 2 bytes each make 32.
    EXPECT_EQ(bytes, QByteArray("\xFF\xFE<\0a\0>\0\r\0\n\0<\0b\0/\0>\0\r\0\n\0<\0/\0a\0>\0", 32));
}

TEST(SchedTaskRules, WakeUpQueryAndTaskPicker)
{
    const QString q = QStringLiteral("<QueryList><Query Id=\"0\"><Select>*</Select></Query></QueryList>");
    // Line breaks go only between neighbouring tags. The text inside Select stays on the line of
    // its tags, so its content is not changed.
    EXPECT_EQ(WakeUpQueryForEditing(q),
              QStringLiteral("<QueryList>\r\n<Query Id=\"0\">\r\n<Select>*</Select>\r\n</Query>\r\n</QueryList>"));
    // Editing without a change must give back the very same query.
    EXPECT_EQ(WakeUpQueryFromEditing(WakeUpQueryForEditing(q)), q);
    // The folder comes from the first file in the list; a name without a path, or an empty list,
    // falls back to the task folder.
    EXPECT_EQ(TaskPickerFolder(QStringLiteral("\"C:\\Other\\a b.buj\",x.buj"), QStringLiteral("C:\\Tasks\\")),
              QStringLiteral("C:\\Other\\"));
    EXPECT_EQ(TaskPickerFolder(QStringLiteral("x.buj"), QStringLiteral("C:\\Tasks\\")), QStringLiteral("C:\\Tasks\\"));
    EXPECT_EQ(TaskPickerFolder(QString(), QStringLiteral("C:\\Tasks\\")), QStringLiteral("C:\\Tasks\\"));
    // A file in the task folder is cut down to its name and quoted if it has a space, while one
    // from elsewhere keeps its full path.
    EXPECT_EQ(AppendPickedTaskFiles(QString(), {QStringLiteral("C:\\Tasks\\a b.buj"), QStringLiteral("D:\\c.buj")},
                                    QStringLiteral("C:\\Tasks\\")),
              QStringLiteral("\"a b.buj\",D:\\c.buj"));
    // Files already listed stay in front, and the new one follows after a comma.
    EXPECT_EQ(AppendPickedTaskFiles(QStringLiteral("x.buj"), {QStringLiteral("C:\\Tasks\\y.buj")}, QStringLiteral("C:\\Tasks\\")),
              QStringLiteral("x.buj,y.buj"));
}
