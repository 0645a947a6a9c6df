// The scheduled-task wizard offscreen through its entry point: a new task for two backup task
// files walks program page, schedule and account step and registers the files' full paths with
// the scheduled-start options; an edit keeps an unknown option and changes the trigger; the
// advanced and error-action dialogs write back only on OK.
#include "app/AdvancedScheduleDlg.h"
#include "app/ErrorActionDlg.h"
#include "app/TaskSchedDlg.h"

#include "foundation/WinTask.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/Children.h"
#include "support/gui/ModalDriver.h"
#include "ui/CheckComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The path contains a space, yet ApplicationPath is expected to hold it without quotes, unlike the
// task files in the argument string.
const QString Program = QStringLiteral("C:\\Program Files\\Orvane\\orvane.exe");

using orvtest::child;

// Clicks run synchronously, so a caller can check the resulting page on the next line. A button
// that is not found is skipped and a disabled one ignores the click, so it is the checks after the
// call that show whether the wizard moved.
void clickButton(QWidget *w, const char *name)
{
    auto *b = child<QAbstractButton>(w, name);
    if (b)
        b->click();
}

// Gives each test its own task store, drives and wizard. The wizard works with a plain pointer to
// the scheduler while the fixture keeps ownership, so Execute may only run between SetUp and
// TearDown.
class Wizard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drives = std::make_unique<orvtest::TempDrives>();
        // The store must point into the temporary directory before the scheduler is opened, so
        // that the tests register their tasks there.
        win::setTaskStoreFolder(dir.file(QStringLiteral("tasks")));
        // Zero means success. A fatal failure here ends SetUp, and GoogleTest then skips the test
        // body, which would otherwise use a null scheduler.
        ASSERT_EQ(OpenTaskScheduler(scheduler), 0u);
        wizard.InitTaskScheduler(scheduler.get());
        wizard.SetProgramFile(Program);
        folder = QStringLiteral("C:\\Tasks\\");
        // The files have to exist because the wizard refuses a missing task file. One name has a
        // space and the other has not, which covers both the quoted and the unquoted form.
        drives->write(folder + QStringLiteral("Daily Backup.buj"), "[Global]\r\n");
        drives->write(folder + QStringLiteral("b.buj"), "[Global]\r\n");
    }
    void TearDown() override
    {
        // The scheduler goes first, while the store folder it was opened on is still set.
        scheduler.reset();
        win::setTaskStoreFolder(QString());
    }
    // Runs xmllint over the XML files directly in the store folder; exit code 0 means the file
    // parsed. An ASSERT in here leaves only this helper, and the calling test goes on.
    void lint()
    {
        for (const QString &f : QDir(win::taskStoreFolder()).entryList({QStringLiteral("*.xml")}, QDir::Files)) {
            QProcess p;
            p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), win::taskStoreFolder() + QLatin1Char('/') + f});
            // Also false when xmllint cannot be started, so the tool has to be installed where the
            // test runs.
            ASSERT_TRUE(p.waitForFinished(30000));
            EXPECT_EQ(p.exitCode(), 0) << f.toStdString();
        }
    }
    // Declared first and therefore destroyed last, after the scheduler and the wizard that work on
    // files below it.
    orvtest::TempDir dir;
    std::unique_ptr<orvtest::TempDrives> drives;
    std::unique_ptr<TWinTaskScheduler> scheduler;
    TTaskScheduleDialog wizard;
    QString folder;
};

} // namespace

// Takes one task through its life: created by the wizard, changed directly in the store, then
// edited by the wizard. The second half depends on the task that the first half registered.
TEST_F(Wizard, NewTaskForTwoBackupFilesRegistersTheirFullPaths)
{
    // The steps are queued before Execute is called, because that call returns only once the
    // wizard has been closed.
    orvtest::ModalDriver d;
    // the name of the new task: first one with ":" (refused), then the proposed one
    d.step([](QWidget *w) {
         auto *e = w->findChild<QLineEdit *>();
         ASSERT_TRUE(e);
         // The proposal is the action name, a hyphen and the first file's name without folder and
         // extension: "Daily Backup.buj" gives "Backup-Daily Backup".
         EXPECT_EQ(e->text(), QStringLiteral("Backup-Daily Backup"));
         e->setText(QStringLiteral("Backup:bad"));
     })
        .key(Qt::Key_Return)
        .stepNew([](QWidget *w) { EXPECT_TRUE(w->findChildren<QLabel *>().size() > 0); })
        .key(Qt::Key_Return)
        .stepNew([](QWidget *w) {
            auto *e = w->findChild<QLineEdit *>();
            ASSERT_TRUE(e);
            e->setText(QStringLiteral("Backup-Daily Backup"));
        })
        .key(Qt::Key_Return)
        .stepNew([this](QWidget *w) {
            // An ASSERT inside a step returns from that lambda only; the test body itself carries
            // on.
            ASSERT_EQ(w, &wizard);
            // Files inside the task folder are shown without their path and separated by commas.
            // Only the name with the space gets quotes.
            EXPECT_EQ(wizard.edTasks->text(), QStringLiteral("\"Daily Backup.buj\",b.buj"));
            EXPECT_EQ(wizard.edOptions->text(), QStringLiteral("/force /startapp:scheduler /hide /prompt:delay /wait:3"));
            // The error-action button depends on an end action being chosen. Choosing entry 4
            // enables it and adds "/end:shutdown" to the options; going back to entry 0 keeps that
            // option out of the arguments checked after registration.
            EXPECT_FALSE(wizard.bbErrorAction->isEnabled());
            wizard.rbEnd[4]->setChecked(true);
            EXPECT_TRUE(wizard.bbErrorAction->isEnabled());
            EXPECT_TRUE(wizard.edOptions->text().endsWith(QStringLiteral("/end:shutdown")));
            wizard.rbEnd[0]->setChecked(true);
            clickButton(w, "btNext");
            EXPECT_EQ(wizard.pcSteps->currentWidget(), wizard.tsDaily);
            // Choosing a cycle switches the visible step page at once, without Next.
            wizard.rbCycle[1]->setChecked(true);
            EXPECT_EQ(wizard.pcSteps->currentWidget(), wizard.tsWeekly);
            // the last weekday box cannot go: Monday comes back
            for (QCheckBox *c : wizard.cbWeekDay)
                c->setChecked(false);
            EXPECT_TRUE(wizard.cbWeekDay[0]->isChecked());
            // The boxes start with Monday, so index 6 is Sunday. The stored mask counts from
            // Sunday instead: box 6 becomes 1 and box 0 becomes 2, hence the 1 | 2 expected below.
            wizard.cbWeekDay[6]->setChecked(true);
            // A detour through the event page: Back from the account step must return to the page
            // of the chosen cycle. The weekday ticks have to survive this, since weekly is chosen
            // again afterwards and they end up in the trigger.
            wizard.rbCycle[5]->setChecked(true);
            clickButton(w, "btNext");
            EXPECT_EQ(wizard.pcSteps->currentWidget(), wizard.tsUser);
            clickButton(w, "btBack");
            EXPECT_EQ(wizard.pcSteps->currentWidget(), wizard.tsEvent);
            wizard.rbCycle[1]->setChecked(true);
            clickButton(w, "btNext");
            // Running as the logged-on user is the default and needs no password, so the field
            // stays hidden and the next click can finish the wizard.
            EXPECT_TRUE(wizard.rbLoggedOn->isChecked());
            EXPECT_FALSE(wizard.edPassword->isVisible());
            clickButton(w, "btNext");
        });
    int taskNr = 0, trgNr = 0;
    // A task number of -1 asks for a new task. The files come as one comma-separated list, in
    // which the space in "Daily Backup.buj" does not split the name. The result is 1 when the task
    // was registered and 2 when the wizard was cancelled.
    const int r = wizard.Execute(-1, TOrvAction::Backup, folder, folder + QStringLiteral("Daily Backup.buj,") + folder
                                                            + QStringLiteral("b.buj"),
                                 QString(), taskNr, trgNr, false);
    EXPECT_TRUE(d.done());
    ASSERT_EQ(r, 1);
    ASSERT_GE(taskNr, 1);
    // taskNr counts from one while Tasks() counts from zero, hence the subtraction here and the
    // ASSERT_GE before it.
    TWinTask *task = scheduler->TaskFolder()->Tasks(taskNr - 1)->Definition();
    EXPECT_EQ(scheduler->TaskFolder()->Tasks(taskNr - 1)->TaskName(), QStringLiteral("Backup-Daily Backup"));
    ASSERT_EQ(task->ActionCount(), 1);
    EXPECT_EQ(task->Actions(0)->ApplicationPath(), Program);
    // In the registered arguments the files carry their full path and are separated by blanks
    // instead of commas. The comparison is exact, including the two blanks before the first
    // option.
    EXPECT_EQ(task->Actions(0)->Arguments(), QLatin1Char('"') + folder + QStringLiteral("Daily Backup.buj\" ") + folder
                                                 + QStringLiteral("b.buj  /force /startapp:scheduler /hide /prompt:delay /wait:3"));
    ASSERT_EQ(task->TriggerCount(), 1);
    EXPECT_EQ(task->Triggers(0)->TriggerType(), TWinTaskTriggerType::Weekly);
    EXPECT_EQ(task->Triggers(0)->DaysOfWeek(), 1 | 2); // Sunday and Monday
    lint();

    // Edit: an unknown option stays at the end; the trigger becomes daily every 3 days.
    task->Actions(0)->SetArguments(task->Actions(0)->Arguments() + QStringLiteral(" /xyz"));
    // Registering under the same name puts the changed arguments into the store, where the
    // following edit finds them.
    ASSERT_GE(scheduler->TaskFolder()->RegisterTask(QStringLiteral("Backup-Daily Backup"), task, QString(), QString()), 0);
    orvtest::ModalDriver e;
    e.step([this](QWidget *w) {
        // Options the wizard knows are taken out of the argument string; "/xyz" is left over and
        // lands in the field for user options.
        EXPECT_EQ(wizard.edUserOptions->text(), QStringLiteral("/xyz"));
        EXPECT_EQ(wizard.laTrigger->text().isEmpty(), false);
        clickButton(w, "btNext");
        // The step page follows the stored trigger, so an edit of a weekly task opens on the
        // weekly page.
        EXPECT_EQ(wizard.pcSteps->currentWidget(), wizard.tsWeekly);
        wizard.rbCycle[0]->setChecked(true);
        wizard.rbEveryN->setChecked(true);
        wizard.edDays->setValue(3);
        clickButton(w, "btNext");
        clickButton(w, "btNext");
    });
    // IndexOfTask counts from zero but Execute expects a number counted from one.
    const int nr = scheduler->TaskFolder()->IndexOfTask(QStringLiteral("Backup-Daily Backup")) + 1;
    EXPECT_EQ(wizard.Execute(nr, 0, TOrvAction::Backup, folder, QString(), QString(), taskNr, trgNr, false), 1);
    EXPECT_TRUE(e.done());
    task = scheduler->TaskFolder()->Tasks(taskNr - 1)->Definition();
    EXPECT_TRUE(task->Actions(0)->Arguments().endsWith(QStringLiteral("/wait:3 /xyz")));
    // Still one trigger: the daily one has taken the place of the weekly one instead of being
    // added to it.
    ASSERT_EQ(task->TriggerCount(), 1);
    EXPECT_EQ(task->Triggers(0)->TriggerType(), TWinTaskTriggerType::Daily);
    EXPECT_EQ(task->Triggers(0)->DaysInterval(), 3);
    lint();
}

// The name is accepted, but Next on the program page brings up a message because missing.buj was
// never written to the drive. After the message is closed the wizard must still be open on that
// page, and cancelling it returns 2.
TEST_F(Wizard, MissingTaskFileIsRefusedAndCancelRegistersNothing)
{
    orvtest::ModalDriver d;
    d.step([](QWidget *w) { w->findChild<QLineEdit *>()->setText(QStringLiteral("Backup-x")); })
        .key(Qt::Key_Return)
        .stepNew([](QWidget *w) { clickButton(w, "btNext"); })
        .stepNew([](QWidget *) {})  // "File not found:"
        .key(Qt::Key_Return)
        .stepNew([this](QWidget *w) {
            EXPECT_EQ(wizard.pcPages->currentWidget(), wizard.tsProgram);
            clickButton(w, "btCancel");
        });
    EXPECT_EQ(wizard.Execute(-1, TOrvAction::Backup, folder, folder + QStringLiteral("missing.buj"), QString()), 2);
    EXPECT_TRUE(d.done());
    // Refreshed first, so that the count reflects the store and not an earlier reading of it.
    scheduler->Refresh();
    EXPECT_EQ(scheduler->TaskFolder()->TaskCount(), 0);
}

// These dialogs edit plain values and need no task store, so the fixture is not used. Escape must
// leave the caller's settings alone, while Return must write them back.
TEST(SchedDialogs, AdvancedAndErrorActionsWriteBackOnlyOnOk)
{
    TAdvancedSettings s;
    // 1530 minutes are 25 hours and 30 minutes. The limit is shown in whole hours, so the field
    // reads 25 and the half hour is not visible.
    s.MinutesLimit = 1530;
    s.MinutesInterval = 90;
    orvtest::ModalDriver d;
    d.step([](QWidget *w) {
         auto *dlg = static_cast<TAdvancedScheduleDialog *>(w);
         EXPECT_EQ(dlg->cbxLimit->currentIndex(), 1);
         EXPECT_EQ(dlg->edLimit->value(), 25);
         // The two unit lists are ordered differently: index 1 means minutes here, but hours for
         // the limit above.
         EXPECT_EQ(dlg->cbxInterval->currentIndex(), 1);
         EXPECT_EQ(dlg->edInterval->value(), 90);
         EXPECT_FALSE(dlg->pnRepeat->isEnabled());
         // The first click clears and locks the dependent battery box; the second unlocks it with
         // its tick restored.
         dlg->cbPower->click();
         EXPECT_FALSE(dlg->cbOnBatteries->isChecked());
         EXPECT_FALSE(dlg->cbOnBatteries->isEnabled());
         dlg->cbPower->click();
         EXPECT_TRUE(dlg->cbOnBatteries->isChecked());
         dlg->cbRepeat->setChecked(true);
         dlg->cbxInterval->setCurrentIndex(0);
         // Changing the unit converts the value in whole hours: 90 / 60 gives 1.
         EXPECT_EQ(dlg->edInterval->value(), 1);
     })
        .key(Qt::Key_Escape);
    const TAdvancedSettings before = s;
    EXPECT_FALSE(AdvancedSchedule(s));
    EXPECT_EQ(s.RepeatTask, before.RepeatTask);
    EXPECT_EQ(s.MinutesInterval, 90);
    orvtest::ModalDriver d2;
    d2.step([](QWidget *w) {
          auto *dlg = static_cast<TAdvancedScheduleDialog *>(w);
          dlg->cbRepeat->setChecked(true);
          dlg->cbxInterval->setCurrentIndex(0);
          dlg->edInterval->setValue(2);
          dlg->cbLimit->setChecked(true);
      })
        .key(Qt::Key_Return);
    EXPECT_TRUE(AdvancedSchedule(s));
    EXPECT_TRUE(s.RepeatTask);
    // Two hours at 60 minutes each.
    EXPECT_EQ(s.MinutesInterval, 120);
    EXPECT_TRUE(s.UseLimit);
    // Written back from the field, 25 * 60 = 1500; the 30 minutes beyond the full hours do not
    // survive OK.
    EXPECT_EQ(s.MinutesLimit, 1500);

    // Each box stands for one bit, so 4 ticks box 2. On OK the mask is built from the boxes: box 0
    // adds 1 and box 2 keeps 4, while 32 is not carried over.
    int mask = 32 | 4;
    orvtest::ModalDriver d3;
    d3.step([](QWidget *w) {
          auto *dlg = static_cast<TErrorActionDialog *>(w);
          EXPECT_TRUE(dlg->cbErrors[2]->isChecked());
          EXPECT_TRUE(dlg->gbErrors->title().contains(QStringLiteral("Shutdown")));
          dlg->cbErrors[0]->setChecked(true);
      })
        .key(Qt::Key_Return);
    EXPECT_TRUE(ErrorActions(QPoint(100, 100), QStringLiteral("Shutdown"), mask));
    EXPECT_EQ(mask, 1 | 4);
}

TEST_F(Wizard, TaskPickerAppendsChosenFilesAndWakeUpQueryIsEditedOnOneLine)
{
    QString pickerFolder, pickerFilter;
    // Stands in for the file picker so that no second dialog opens. The hooks capture locals by
    // reference, which works because Execute calls them while the test body is still running.
    wizard.ChooseTaskFiles = [&](const QString &, const QString &filter, const QString &start) {
        pickerFolder = start;
        pickerFilter = filter;
        // One file lies in the task folder and one outside it. The second has a comma in its name,
        // which would read as a separator without quotes.
        return QStringList{folder + QStringLiteral("b.buj"), QStringLiteral("C:\\Other\\c,d.buj")};
    };
    QString shown, caption, prompt;
    wizard.EditQueryText = [&](const QPoint &, const QString &title, const QString &desc, QString &text) {
        shown = text;
        caption = title;
        prompt = desc;
        // The edited text comes back with line breaks, yet the trigger must store it as one line.
        // In the other direction the wizard breaks up its own query before showing it, as the
        // check on the shown text proves.
        text = QStringLiteral("<QueryList>\r\n<Query Id=\"0\"/>\r\n</QueryList>\r\n");
        return true;
    };
    orvtest::ModalDriver d;
    d.step([](QWidget *) {})
        .key(Qt::Key_Return)
        .stepNew([&](QWidget *w) {
            ASSERT_EQ(w, &wizard);
            EXPECT_TRUE(wizard.btnTask->isEnabled());
            EXPECT_EQ(wizard.edTasks->text(), QStringLiteral("\"Daily Backup.buj\""));
            clickButton(w, "btnTask");
            // files of the task folder relative, others with their path, each quoted when needed
            EXPECT_EQ(wizard.edTasks->text(),
                      QStringLiteral("\"Daily Backup.buj\",b.buj,\"C:\\Other\\c,d.buj\""));
            // The outside file does not exist on the test drives and Next would refuse it, so it
            // is taken out again.
            wizard.edTasks->setText(QStringLiteral("\"Daily Backup.buj\",b.buj"));
            clickButton(w, "btNext");
            wizard.rbCycle[5]->setChecked(true);
            EXPECT_TRUE(wizard.btEventEdit->isVisible());
            clickButton(w, "btEventEdit");
            clickButton(w, "btNext");
            clickButton(w, "btNext");
        });
    int taskNr = 0, trgNr = 0;
    ASSERT_EQ(wizard.Execute(-1, TOrvAction::Backup, folder, folder + QStringLiteral("Daily Backup.buj"), QString(), taskNr, trgNr,
                             false),
              1);
    EXPECT_TRUE(d.done());
    EXPECT_EQ(pickerFolder, folder);
    EXPECT_EQ(pickerFilter, QStringLiteral("Backup tasks (*.buj)"));
    EXPECT_TRUE(shown.contains(QStringLiteral("<QueryList>\r\n<Query Id=\"0\" Path=\"System\">\r\n<Select")));
    EXPECT_EQ(caption, QStringLiteral("On waking up the computer:"));
    EXPECT_EQ(prompt, QStringLiteral("Query string to select the event:"));
    TWinTask *task = scheduler->TaskFolder()->Tasks(taskNr - 1)->Definition();
    EXPECT_TRUE(task->Actions(0)->Arguments().startsWith(QLatin1Char('"') + folder + QStringLiteral("Daily Backup.buj\" ")
                                                         + folder + QStringLiteral("b.buj ")));
    ASSERT_EQ(task->TriggerCount(), 1);
    EXPECT_EQ(task->Triggers(0)->TriggerType(), TWinTaskTriggerType::Event);
    EXPECT_EQ(task->Triggers(0)->Subscription(), QStringLiteral("<QueryList><Query Id=\"0\"/></QueryList>"));
    lint();
}
