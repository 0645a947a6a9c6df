// The page "Backup schedules" of the main window, offscreen: entries added from the backup page,
// edited (the defaults of a new start kind, the confirmation of "Never"), chosen from the list,
// run through the controller and removed; the 17th schedule refused; the alternating schedule
// dialog's write-back; the clipboard list; the autostart entry written and removed on closing;
// and screenshots of the page and the dialog.
#include "app/AutoBackupsPage.h"
#include "app/MainForm.h"
#include "app/ScheduleDlg.h"

#include "foundation/AutoTask.h"
#include "foundation/FileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "foundation/WinShell.h"
#include "platform/WinShellFolders.h"
#include "platform/WinShellLink.h"
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/ScheduleButtons.h"
#include "support/TempDrives.h"
#include "support/gui/GuiScreens.h"
#include "support/gui/ModalDriver.h"
#include "ui/Graphics.h"
#include "ui/StyleUtils.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"
#include "foundation/ProgramContext.h"
#include "support/OwnProgramContext.h"

using orvtest::ModalDriver;

ORV_GUI_SCREENS("one-screen-1080");

namespace {

// Stands in for the real run service: it notes the task file of each request and reports success,
// so a test can see what would have been started without any backup taking place.
class Runs : public TRunService
{
public:
    QStringList files;
    TBuResult DoBackupJob(const TRunRequest &job) override
    {
        files << job.TaskFile;
        return TBuResult::OK;
    }
};

const QString Ini = QStringLiteral("C:\\Cfg\\orvane.ini");

class AutoPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both tasks have to exist as files, since the configuration written by open() lists them
        // and names a.buj as the last one used.
        for (const char *t : {"a", "b"})
            drives.write(QStringLiteral("C:\\Tasks\\%1.buj").arg(QLatin1String(t)), "[Global]\r\nDestination=C:\\Backup\\\r\n");
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        // The window works on own.program by reference, so it goes before the program's state is
        // touched.
        form.reset();
        own.program.TaskFolder.clear();
    }
    // Starts the program with a fresh configuration file. The extra text lands inside [Config], so
    // it may begin with keys of that section, such as TaskCount, and go on with sections of its
    // own; it has to end with a line break, or [MyBackup] would be glued to its last line.
    void open(const QByteArray &config = {})
    {
        drives.write(Ini, "[Config]\r\nJobDir=C:\\Tasks\\\r\n" + config
                              + "[MyBackup]\r\nCount=2\r\nTask0=a.buj\r\nTask1=b.buj\r\n[Backup]\r\nLastFile=C:\\Tasks\\a.buj\r\n");
        form = std::make_unique<TBuMainForm>(own.program);
        // Set before Run(), so that a backup started during the program start would reach the fake
        // as well.
        form->Control().SetRunService(&runs);
        TCmdLineContext context;
        form->Program().Run({QStringLiteral("/ini:") + Ini}, context);
        ASSERT_TRUE(form->isVisible());
    }
    TAutoBackupsPage *page() const { return form->AutoPage(); }
    // A reference into the live configuration: reading shows what the page has stored, and writing
    // changes the entry behind the page's back. The index is not checked.
    TAutoTask &entry(int i) const { return *form->Program().Config.AutoTasks[i]; }

    orvtest::TempDrives drives;
    Runs runs;
    // the program's state of the test: handed to the main window, installed for the rest
    orvtest::OwnProgramContext own;
    // Held by pointer so that a test can end the program and open it again within one run.
    std::unique_ptr<TBuMainForm> form;
};

} // namespace

TEST_F(AutoPage, AddedFromTheBackupPageEditedWithDefaultsAndNeverConfirmed)
{
    open();
    ASSERT_TRUE(form->bbBuAddSchedule->isEnabled());
    // The single row is the placeholder text and not a schedule, so the count alone does not tell
    // the two apart; the text has to be compared too.
    ASSERT_EQ(form->lbTimeSched->count(), 1);
    EXPECT_EQ(form->lbTimeSched->item(0)->text(), QStringLiteral("No schedule configured for this task"));
    {
        // The answer is prepared before the click, because the click does not return until the
        // question is closed. done() then proves that the question really appeared.
        ModalDriver d;
        d.click(QStringLiteral("&Yes"));
        form->bbBuAddSchedule->click();
        EXPECT_TRUE(d.done());
    }
    ASSERT_TRUE(page()->isVisible());
    EXPECT_FALSE(form->lbMyBackups->isVisible());
    EXPECT_EQ(page()->Current(), 0);
    EXPECT_EQ(page()->AutoTaskName->text(), QStringLiteral("a"));
    EXPECT_EQ(entry(0).TaskPath, QStringLiteral("C:\\Tasks\\a.buj"));

    // "Daily at selected time": all days, the current time, "Close automatically"
    page()->ChangeAutoMode(TAutoStart::DailyAt, false);
    EXPECT_EQ(entry(0).BuProcess, TAutoStart::DailyAt);
    // One bit for each day with Monday as bit 0, so 0x7F is the whole week and the value 1 further
    // down is Monday alone.
    EXPECT_EQ(page()->ccWeekdays->Mask(), 0x7Fu);
    EXPECT_EQ(entry(0).WeekDay, 0x7Fu);
    EXPECT_TRUE(page()->dtpAutoTime->isVisible());
    // The picker is filled with whole minutes, so it may lag behind the clock by up to 59 seconds
    // even without any delay; 120 seconds leave room for a slow run.
    EXPECT_LE(qAbs(page()->dtpAutoTime->time().secsTo(QTime::currentTime())), 120);
    EXPECT_EQ(page()->AutoEndCbx->currentIndex(), 1);
    EXPECT_TRUE(form->cbSysTray->isChecked()); // waiting for a time keeps the program running
    // the task's pane on the backup page shows the new schedule at once
    ASSERT_EQ(form->lbTimeSched->count(), 1);
    EXPECT_NE(form->lbTimeSched->item(0)->text(), QStringLiteral("No schedule configured for this task"));
    EXPECT_TRUE(form->lbTimeSched->isEnabled());

    // another active kind is asked for: "On first logon" gives Monday only, "Wait for prompt"
    {
        ModalDriver d;
        d.click(QStringLiteral("&Yes"));
        // The entry is active by now, so the change is confirmed first. The change from None to
        // DailyAt above needed no driver, since nothing active was being replaced.
        page()->ChangeAutoMode(TAutoStart::Weekly, false);
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(entry(0).BuProcess, TAutoStart::Weekly);
    EXPECT_EQ(entry(0).WeekDay, 1u);
    EXPECT_EQ(page()->AutoEndCbx->currentIndex(), 0);
    EXPECT_FALSE(page()->dtpAutoTime->isVisible());

    // "Never" refused: the page shows the entry unchanged
    {
        ModalDriver d;
        d.click(QStringLiteral("&No"));
        page()->ChangeAutoMode(TAutoStart::None, false);
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(entry(0).BuProcess, TAutoStart::Weekly);
    // The list box has to go back to the stored kind, or the page would show "Never" for an entry
    // that still runs. Its index equals the number of the start kind.
    EXPECT_EQ(page()->cbAutoStart->currentIndex(), int(TAutoStart::Weekly));
    {
        ModalDriver d;
        d.click(QStringLiteral("&Yes"));
        page()->ChangeAutoMode(TAutoStart::None, false);
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(entry(0).BuProcess, TAutoStart::None);

    // the configuration keeps the entry
    form->sbBackup->click();
    EXPECT_TRUE(form->lbMyBackups->isVisible());
    EXPECT_FALSE(page()->isVisible());
}

TEST_F(AutoPage, TheSeventeenthScheduleIsRefused)
{
    // Mode 0 means that none of these entries ever starts, yet each one takes up a place: an entry
    // counts as used through its task, not through its start kind.
    QByteArray cfg = "TaskCount=16\r\n";
    for (int i = 0; i < 16; ++i)
        cfg += "[AutoTask" + QByteArray::number(i) + "]\r\nName=C:\\Tasks\\b.buj\r\nMode=0\r\n";
    open(cfg);
    // Makes sure that all 16 entries were read, since the refusal below would otherwise be tested
    // on a list with a free place.
    ASSERT_EQ(GetFreeAutoTask(form->Program().Config.AutoTasks), -1);
    QString text;
    ModalDriver d;
    // Runs while the message is open and gathers the text of its labels, because the message is
    // gone once AddSchedule() returns. Return then closes it.
    d.step([&](QWidget *w) {
         for (QLabel *l : w->findChildren<QLabel *>())
             text += l->text();
     }).key(Qt::Key_Return);
    EXPECT_FALSE(form->AddSchedule(QPoint(10, 10), QStringLiteral("C:\\Tasks\\a.buj"), true));
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(text.contains(QStringLiteral("The maximum number of 16 backup schedules is exceeded!"))) << text.toStdString();
}

TEST_F(AutoPage, ListRowsChooseEntriesRunRemoveAndCopy)
{
    // Only the first and the fourth entry have a section; the two between stay empty. This keeps
    // the row number in the list and the index of the entry apart, so mixing them up would show.
    open("TaskCount=4\r\n[AutoTask0]\r\nName=C:\\Tasks\\a.buj\r\nMode=1\r\n[AutoTask3]\r\nName=C:\\Tasks\\b.buj\r\nMode=7\r\n");
    form->ShowAutoBackups();
    QTreeWidget *lv = page()->lvSchedules;
    // Each used entry has a head row and a detail row, so two entries give four rows: 0 and 1
    // belong to entry 0, 2 and 3 to entry 3.
    ASSERT_EQ(lv->topLevelItemCount(), 4);
    // the detail row of the 4th entry opens that entry
    QTreeWidgetItem *detail = lv->topLevelItem(3);
    // The signal is sent directly, without a mouse position. A click on the detail row must open
    // the entry and move the selection to the head row above it.
    emit lv->itemClicked(detail, 1);
    EXPECT_EQ(page()->Current(), 3);
    EXPECT_EQ(lv->currentItem(), lv->topLevelItem(2));
    EXPECT_EQ(page()->AutoTaskName->text(), QStringLiteral("b"));

    // run at once through the controller
    {
        ModalDriver d;
        d.click(QStringLiteral("&Yes"));
        page()->btbRunAuto->click();
        EXPECT_TRUE(d.done());
    }
    // Only the task of the chosen entry was run, and it arrived at the fake with its full path.
    EXPECT_EQ(runs.files, QStringList{QStringLiteral("C:\\Tasks\\b.buj")});

    page()->bbSchedList->click();
    const QString clip = QApplication::clipboard()->text();
    // The numbers are the index plus one, so the empty entries leave a gap: 01 is followed by 04.
    EXPECT_TRUE(clip.contains(QStringLiteral("01:  a                        Always on logon"))) << clip.toStdString();
    EXPECT_TRUE(clip.contains(QStringLiteral("04:  b                        By request"))) << clip.toStdString();

    // removed: the list holds the first entry only
    {
        ModalDriver d;
        d.click(QStringLiteral("&Yes"));
        page()->bbRemTask->click();
        EXPECT_TRUE(d.done());
    }
    // Removing empties the entry but leaves its place in the list, so the indexes of the other
    // entries do not move.
    EXPECT_TRUE(entry(3).TaskPath.isEmpty());
    EXPECT_EQ(lv->topLevelItemCount(), 2);
}

TEST_F(AutoPage, AlternatingScheduleDialogWritesBack)
{
    // Each case gives the choices made in the dialog and the schedule expected from them: the
    // indexes of the recurrence and mode buttons, the value of the length field, and whether the
    // cycle begins at once or on the next full backup day.
    struct Case
    {
        const char *name;
        int recurrence, mode, steps;
        bool onNextDay;
        TSchedule expect; // StepMode, LastCycleStep, CycleStep(-1 = today), CycleWeek, CycleLength, FullBackupDay, SchedMode
    };
    // Turns the count from Sunday = 1 into one from Monday = 1: Monday gives (2 + 5) % 7 + 1 = 1
    // and Sunday (1 + 5) % 7 + 1 = 7.
    const int today = (DayOfWeek(Today()) + 5) % 7 + 1;
    // An immediate daily start sets the last step and the week to 0, while a start on the next
    // Sunday stores 1000 and keeps the week. Seven steps of the double incremental mode are stored
    // as 14. The weekly case ends up with 1000 and the old week even though "immediately" is
    // chosen, and stores day 0 although the dialog's list is set to 6.
    const Case cases[] = {
        {"daily diff immediately", 1, 1, 7, false, {1, 0, -1, 0, 7, 6, TSchedMode::Diff}},
        {"daily diff on next Sunday", 1, 1, 7, true, {1, 1000, -1, 5, 7, 6, TSchedMode::Diff}},
        {"2x incremental doubles", 1, 4, 7, false, {1, 0, -1, 0, 14, 6, TSchedMode::Incr2}},
        {"weekly stores Monday", 2, 0, 4, false, {2, 1000, 1, 5, 4, 0, TSchedMode::Normal}},
    };
    for (const Case &c : cases) {
        TSchedule s;
        // Values other than zero show which fields the dialog writes: the 5 survives where the
        // cycle begins later, and the 3 has to be replaced in every case.
        s.CycleWeek = 5;
        s.LastCycleStep = 3;
        TScheduleDialog dlg;
        ModalDriver d;
        // Runs inside Execute(), once the dialog is open. Choices made before that would not prove
        // that they survive the filling of the controls from the schedule.
        d.step([&](QWidget *) {
             dlg.rbRecurrence[c.recurrence]->click();
             dlg.rbMode[c.mode]->click();
             dlg.reCycleLength->setValue(c.steps);
             dlg.cbFull->setCurrentIndex(6);
             (c.onNextDay ? dlg.rbSched : dlg.rbImmediate)->setChecked(true);
             // The caption with the name of the day is expected for the daily recurrence only;
             // index 6 of the day list is Sunday.
             if (c.recurrence == 1) {
                 EXPECT_EQ(dlg.rbSched->text(), QStringLiteral("On next Sunday"));
             }
         }).click(QStringLiteral("OK"));
        ASSERT_TRUE(dlg.Execute(s)) << c.name;
        EXPECT_EQ(s.StepMode, c.expect.StepMode) << c.name;
        EXPECT_EQ(s.CycleLength, c.expect.CycleLength) << c.name;
        EXPECT_EQ(s.FullBackupDay, c.expect.FullBackupDay) << c.name;
        EXPECT_EQ(int(s.SchedMode), int(c.expect.SchedMode)) << c.name;
        EXPECT_EQ(s.LastCycleStep, c.expect.LastCycleStep) << c.name;
        EXPECT_EQ(s.CycleWeek, c.expect.CycleWeek) << c.name;
        // The day of the run cannot be written into the table, so -1 there stands for the value
        // computed above.
        EXPECT_EQ(s.CycleStep, c.expect.CycleStep < 0 ? today : c.expect.CycleStep) << c.name;
    }
    // cancel leaves the schedule as it was
    TSchedule s;
    // Recurrence 1 would be stored as step mode 1, so starting from 3 makes an unwanted write
    // visible.
    s.StepMode = 3;
    s.CycleLength = 4;
    TScheduleDialog dlg;
    ModalDriver d;
    d.step([&](QWidget *) { dlg.rbRecurrence[1]->click(); }).click(QStringLiteral("Cancel"));
    EXPECT_FALSE(dlg.Execute(s));
    EXPECT_EQ(s.StepMode, 3);
    EXPECT_EQ(s.CycleLength, 4);
}

TEST_F(AutoPage, AutostartEntryFollowsKeepRunningOnClose)
{
    const QString host = win::knownFolderHostPath(win::KnownFolder::Startup);
    // Has to be an ASSERT: it ends the test before the folder is created and before a startup
    // entry can be written or deleted there.
    ASSERT_TRUE(host.startsWith(QStringLiteral(ORV_BINARY_DIR))) << host.toStdString(); // never the real home
    QDir().mkpath(host);
    // The link and its target are handled as paths with a drive letter, so both host folders get
    // one before the startup folder is asked for.
    drives.addDrive('S', host);
    drives.addDrive('P', QCoreApplication::applicationDirPath()); // the program's folder
    const QString folder = GetStartupFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The entry carries the name of the running program, which is the test program here; the
    // target checked below ends in the same name.
    const QString link = AddPathDelimiter(folder) + QStringLiteral("app_gui_tests.lnk");
    QString target, args, dir, desc;
    bool admin = false;

    open();
    form->cbSysTray->setChecked(true);
    // The entry is brought up to date when the program ends, not when the box is ticked, so the
    // link can be read only after this.
    form->EndProgram();
    form.reset();
    ASSERT_EQ(ReadShellLink(link, target, args, dir, desc, admin), 0);
    EXPECT_EQ(args, QStringLiteral("/auto /stay"));
    EXPECT_TRUE(target.endsWith(QStringLiteral("app_gui_tests"))) << target.toStdString();

    open();
    form->cbSysTray->setChecked(false);
    form->EndProgram();
    form.reset();
    // A result of 0 above means that the link was read, and 2 means that there is none: unticking
    // the box and closing removed what the first run had written.
    EXPECT_EQ(ReadShellLink(link, target, args, dir, desc, admin), 2);
}

TEST_F(AutoPage, EditScheduleOfTheBackupPagePointsTheChosenEntryAtTheTask)
{
    open();
    // two entries run the task, found without regard to case; the second is chosen
    for (int i : {1, 3}) {
        // Written straight into the configuration, so the backup page does not know about it until
        // SelectCurrentTask() refreshes the list of schedules.
        entry(i).TaskPath = QStringLiteral("c:\\TASKS\\A.BUJ");
        entry(i).TaskName = QStringLiteral("old name");
    }
    ASSERT_TRUE(form->SelectCurrentTask());
    ASSERT_EQ(form->lbTimeSched->count(), 2);
    // Row 1 is the second match and not entry 1; it has to be traced back to entry 3.
    form->lbTimeSched->setCurrentRow(1);
    ASSERT_TRUE(form->bbBuEditSchedule->isEnabled());
    form->bbBuEditSchedule->click();
    ASSERT_TRUE(page()->isVisible());
    EXPECT_EQ(page()->Current(), 3);
    // The entry takes over the path as the task list spells it, and the name that goes with it, in
    // place of the old spelling and name.
    EXPECT_EQ(entry(3).TaskPath, QStringLiteral("C:\\Tasks\\a.buj"));
    EXPECT_EQ(entry(3).TaskName, QStringLiteral("a"));
    EXPECT_EQ(page()->AutoTaskName->text(), QStringLiteral("a"));
    // the other entry stays as it was
    EXPECT_EQ(entry(1).TaskName, QStringLiteral("old name"));
}

// The task window's "Time schedule": a task without a schedule gets one after the question; one
// with a schedule offers to edit it ("Edit") or to add another without a second question
// ("Add"); each closes the task window. "for several tasks ..." makes one desktop shortcut.
TEST_F(AutoPage, TaskWindowAddsOrEditsSchedulesAndMakesAShortcutForSeveralTasks)
{
    drives.write(QStringLiteral("C:\\Tasks\\a.buj"), "[Global]\r\nDestination=C:\\Backup\\\r\nDirCount=0\r\n");
    open();
    // Builds a step that presses the named button of the task window. The pointer is captured as
    // it is, which holds because the callers pass string literals. The window must have nothing
    // unsaved at that moment.
    auto clickInTaskWindow = [](const char *name) {
        return [name](QWidget *w) {
            ASSERT_EQ(w->objectName(), QStringLiteral("BackupForm"));
            auto *b = w->findChild<QAbstractButton *>(QLatin1String(name));
            ASSERT_TRUE(b) << name;
            EXPECT_EQ(int(static_cast<TBackupForm *>(w)->Editor.EditStatus()), int(TEditStatus::Saved));
            b->click();
        };
    };
    {
        ModalDriver d;
        // The question opens from within the click, on top of the task window. The empty step
        // takes that new window, so that the answer goes to the question.
        d.step(clickInTaskWindow("sbAuto")).stepNew([](QWidget *) {}).click(QStringLiteral("&Yes"));
        form->EditBackupTask(QStringLiteral("C:\\Tasks\\a.buj"));
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(entry(0).TaskPath, QStringLiteral("C:\\Tasks\\a.buj"));
    ASSERT_TRUE(page()->isVisible());
    EXPECT_EQ(page()->Current(), 0);
    {
        ModalDriver d;
        d.step(clickInTaskWindow("sbAuto")).stepNew([](QWidget *) {}).click(QStringLiteral("Edit"));
        form->EditBackupTask(QStringLiteral("C:\\Tasks\\a.buj"));
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(page()->Current(), 0);
    // "Edit" must lead back to entry 0 and must not use up the next free one.
    EXPECT_TRUE(entry(1).TaskPath.isEmpty());
    {
        ModalDriver d;
        d.step(clickInTaskWindow("sbAuto")).stepNew([](QWidget *) {}).click(QStringLiteral("Add"));
        form->EditBackupTask(QStringLiteral("C:\\Tasks\\a.buj"));
        EXPECT_TRUE(d.done());
    }
    // "Add" puts the same task into the first free entry, so one task may have several schedules.
    EXPECT_EQ(entry(1).TaskPath, QStringLiteral("C:\\Tasks\\a.buj"));
    EXPECT_EQ(page()->Current(), 1);

    // one shortcut for two tasks
    form->ShortcutFolder = QStringLiteral("C:\\Desk");
    drives.addDrive('P', QCoreApplication::applicationDirPath()); // the program the shortcut starts
    drives.write(QStringLiteral("C:\\Desk\\keep.txt"), "x");
    // The choice of tasks is a replaceable function shared by the whole program, so the real one
    // is kept here and put back below.
    const auto choose = ChooseShortcutTasks;
    ChooseShortcutTasks = [](const QString &, const QString &) {
        return QStringList{QStringLiteral("C:\\Tasks\\a.buj"), QStringLiteral("C:\\Tasks\\b.buj")};
    };
    {
        ModalDriver d;
        // Three windows follow one another: the task window, the shortcut dialog it opens, and the
        // task window again, which stays open this time and has to be closed by the last step.
        d.step([](QWidget *w) {
             auto *item = w->findChild<QAction *>(QStringLiteral("itmSeveralTasks"));
             ASSERT_TRUE(item);
             item->trigger();
         })
            .stepNew([](QWidget *w) {
                EXPECT_EQ(w->objectName(), QStringLiteral("DesktopIconDialog"));
                static_cast<TForm *>(w)->SetModalResult(mrOk);
            })
            .step([](QWidget *w) {
                EXPECT_EQ(w->objectName(), QStringLiteral("BackupForm"));
                static_cast<TForm *>(w)->SetModalResult(mrCancel);
            });
        form->EditBackupTask(QStringLiteral("C:\\Tasks\\a.buj"));
        EXPECT_TRUE(d.done());
    }
    // Put back before the next ASSERT, which could leave the test early and hand the fake to later
    // tests.
    ChooseShortcutTasks = choose;
    win::ShellLinkData data;
    // The shortcut is named after the first task alone, while its arguments and its description
    // list both.
    ASSERT_EQ(win::loadShellLink(QStringLiteral("C:\\Desk\\Orv-Bu-a.lnk"), &data), 0u);
    EXPECT_TRUE(data.Arguments.startsWith(QStringLiteral("\"C:\\Tasks\\a.buj\" \"C:\\Tasks\\b.buj\" /f")))
        << data.Arguments.toStdString();
    EXPECT_EQ(data.Description, QStringLiteral("Backup: a, b"));
}

namespace {

// The mean colour of a control as it is drawn.
QColor meanColour(QWidget *w)
{
    // Draws the control into an image with the style now in force, so the result covers
    // background, frame and text together. A control without any area gives an invalid colour
    // instead of a division by zero.
    const QImage img = w->grab().toImage();
    qint64 r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

} // namespace

// A day that is on stands out from a day that is off in the light and in the dark style.
TEST_F(AutoPage, WeekdaysThatAreOnStandOutInBothStyles)
{
    open();
    form->ShowAutoBackups(0);
    TWeekdayBox *days = page()->ccWeekdays;
    // Switches on the first button and leaves the second off, the two that are compared below.
    days->SetMask(0x1); // Monday only
    SetDarkStyleName(DarkStyleName);
    for (const bool dark : {false, true}) {
        ApplyDarkStyle(dark);
        // Lets the controls take in the change of style first, or the picture could still show the
        // old colours.
        QApplication::processEvents();
        const QColor on = meanColour(days->Buttons()[0]), off = meanColour(days->Buttons()[1]);
        EXPECT_GE(ColorDistance(QColorToColor(on), QColorToColor(off)), 60)
            << (dark ? "dark" : "light") << " " << on.name().toStdString() << " " << off.name().toStdString();
    }
    // The style belongs to the whole application and TearDown does not reset it.
    ApplyDarkStyle(false);
}
