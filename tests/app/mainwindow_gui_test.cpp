// The main window driven through its controls, offscreen: it comes up through the program's start
// with the tasks of the configuration, starts tasks through the controller (directly, in
// sequence, in parallel), edits its list, shows and deletes logs, and leaves its list and
// placement in the configuration file when it closes.
#include "app/EngineRunService.h"
#include "app/MainForm.h"
#include "app/SchedTasksPage.h"
#include "app/StartDlg.h"
#include "app/StartImmDlg.h"
#include "app/TrayIconImages.h"
#include "tasks/ui/BackupForm.h"
#include "tools/ui/ToolForm.h"

#include "foundation/ProgramSettings.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "support/ShippedLanguage.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/GuiScreens.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/TabWalk.h"
#include "ui/RadioGroup.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StyleUtils.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"
#include "foundation/ProgramContext.h"
#include "support/OwnProgramContext.h"

using orvtest::ModalDriver;

// a screen as large as a desktop one (1280 x 1024) and a second one right of it
ORV_GUI_SCREENS("two-screens");

namespace {

class Runs : public TRunService
{
public:
    QStringList files;
    QList<TInteraction> interactions;
    TBuResult DoBackupJob(const TRunRequest &job) override
    {
        files << job.TaskFile;
        interactions << job.Interaction;
        return TBuResult::OK;
    }
};

const QString Ini = QStringLiteral("C:\\Cfg\\orvane.ini");

class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *t : {"a", "b", "c"})
            drives.write(QStringLiteral("C:\\Tasks\\%1.buj").arg(QLatin1String(t)),
                         "[Global]\r\nDestination=C:\\Backup\\\r\nNote=#task " + QByteArray(t) + "#\r\n");
        writeIni(QByteArray());
    }
    void writeIni(const QByteArray &config)
    {
        drives.write(Ini, "[Config]\r\nJobDir=C:\\Tasks\\\r\nProtDir=C:\\Logs\\\r\n" + config +
                          "[MyBackup]\r\nCount=4\r\nTask0=a.buj\r\nTask1=&==> Group\r\nTask2=c.buj\r\nTask3=b.buj\r\n"
                          "[Backup]\r\nLastFile=C:\\Tasks\\c.buj\r\n");
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        delete ShowTextDialog.data();
        form.reset();
        own.program.TaskFolder.clear();
        own.program.ErrorCount = 0;
    }
    void open(const QStringList &more = {})
    {
        form = std::make_unique<TBuMainForm>(own.program);
        form->Control().SetRunService(&runs);
        form->Control().StartChild = [this](const QString &cmd) {
            children << cmd;
            return win::ProcessHandle();
        };
        TCmdLineContext context;
        form->Program().Run(QStringList{QStringLiteral("/ini:") + Ini} + more, context);
        ASSERT_FALSE(form->Program().Ends);
        ASSERT_TRUE(form->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    QListWidget *list() const { return form->lbMyBackups; }
    void selectOnly(const QList<int> &rows)
    {
        list()->clearSelection();
        list()->setCurrentRow(rows.first(), QItemSelectionModel::ClearAndSelect);
        for (const int r : rows)
            list()->item(r)->setSelected(true);
    }
    QAction *action(const QString &name) const { return form->findChild<QAction *>(name); }
    QStringList storedList() const
    {
        TUnicodeIniFile ini(Ini, TUnicodeIniFile::TOpenMode::Read);
        QStringList s;
        const int n = ini.ReadInteger(QStringLiteral("MyBackup"), QStringLiteral("Count"), 0);
        for (int i = 0; i < n; ++i)
            s << ini.ReadString(QStringLiteral("MyBackup"), QStringLiteral("Task%1").arg(i), QString());
        return s;
    }

    orvtest::TempDrives drives;
    Runs runs;
    QStringList children;
    // the program's state of the test: handed to the main window, installed for the rest
    orvtest::OwnProgramContext own;
    std::unique_ptr<TBuMainForm> form;
};

} // namespace

TEST_F(MainWindow, ShowsTheTasksOfTheConfigurationWithCommentsAndTheCurrentTask)
{
    open();
    ASSERT_EQ(list()->count(), 4);
    EXPECT_EQ(list()->item(1)->text(), QStringLiteral("==> Group"));
    EXPECT_EQ(list()->currentRow(), 2); // the current task of the configuration
    EXPECT_EQ(form->laTaskName->text(), QStringLiteral("c"));
    EXPECT_EQ(form->meBackupDesc->toPlainText(), QStringLiteral("task c"));
    EXPECT_EQ(form->edBuDest->text(), QStringLiteral("C:\\Backup\\"));
    EXPECT_FALSE(form->pbInfo->text().isEmpty());
    EXPECT_TRUE(form->bbBuStart->isEnabled());
    // a comment line shows no task
    list()->setCurrentRow(1);
    EXPECT_TRUE(form->laTaskName->text().isEmpty());
    EXPECT_FALSE(form->bbBuStart->isEnabled());
    // "Use Windows Task Scheduler" opens the Task Scheduler page
    ASSERT_NE(action(QStringLiteral("pmiTaskScheduler")), nullptr);
    EXPECT_TRUE(action(QStringLiteral("pmiTaskScheduler"))->isEnabled());
    action(QStringLiteral("pmiTaskScheduler"))->trigger();
    ASSERT_TRUE(form->SchedPage());
    EXPECT_TRUE(form->SchedPage()->isVisible());
    EXPECT_TRUE(form->sbTaskScheduler->isChecked());
    EXPECT_FALSE(form->lbMyBackups->isVisible());
    form->sbBackup->click();
    EXPECT_FALSE(form->SchedPage()->isVisible());
    // the update check, in the main menu and the icon's menu
    EXPECT_TRUE(action(QStringLiteral("pmiCheckUpdate"))->isEnabled());
    EXPECT_TRUE(action(QStringLiteral("pmiTrayUpdate"))->isEnabled());
    // the automatic backups page is there
    EXPECT_TRUE(action(QStringLiteral("pmiAutoBackups"))->isEnabled());
    EXPECT_TRUE(form->sbAuto->isEnabled());
    // the task window: new and edit
    EXPECT_TRUE(form->bbBuNew->isEnabled());
    EXPECT_TRUE(action(QStringLiteral("pmiNewTask"))->isEnabled());
    // no notification area offscreen: the icon's menu is in the main menu
    EXPECT_TRUE(form->MainMenu()->actions().contains(form->TrayMenu()->menuAction()));
}

// Edit opens the task window on the selected task; a task window left without saving adds
// nothing to the list.
TEST_F(MainWindow, EditAndNewOpenTheTaskWindow)
{
    open();
    own.program.Settings.OtherSettings.UseWizard = false;
    selectOnly({0});
    ASSERT_TRUE(form->bbBuEdit->isEnabled());
    const int before = list()->count();
    for (TButton *b : {form->bbBuEdit, form->bbBuNew}) {
        QString title;
        ModalDriver d;
        d.step([&title](QWidget *w) { title = w->objectName(); });
        d.key(Qt::Key_Escape);
        b->click();
        EXPECT_TRUE(d.done());
        EXPECT_EQ(title, QStringLiteral("BackupForm")) << b->objectName().toStdString();
        EXPECT_EQ(list()->count(), before);
    }
}

// "Start backup" of the task window runs the task shown through the main window's controller,
// the same road as the main window's own start.
TEST_F(MainWindow, StartBackupOfTheTaskWindowRunsThroughTheController)
{
    drives.write(QStringLiteral("C:\\data\\x.txt"), "x");
    drives.write(QStringLiteral("C:\\Tasks\\a.buj"),
                 "[Global]\r\nDestination=C:\\Backup\\\r\nDirCount=1\r\n[Dir000]\r\nEnabled=1\r\nSource=C:\\data\r\n");
    open();
    own.program.Settings.OtherSettings.UseWizard = false;
    selectOnly({0});
    bool enabled = false;
    ModalDriver d;
    d.step([&enabled](QWidget *w) {
        auto *start = w->findChild<QAbstractButton *>(QStringLiteral("StartBtn"));
        enabled = start && start->isEnabled();
        if (enabled)
            start->click();
    });
    d.key(Qt::Key_Escape);
    form->bbBuEdit->click();
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(enabled);
    EXPECT_EQ(runs.files, QStringList{QStringLiteral("C:\\Tasks\\a.buj")});
    EXPECT_EQ(runs.interactions.value(0), TInteraction::Prompt);
    EXPECT_FALSE(form->RunActive());
}

// A schedule made with a new task in the wizard reaches the main window while the task window is
// open; a backup that waits for its time keeps the program running in the background when the
// window closes, as a schedule made on the schedules page does.
TEST_F(MainWindow, ScheduleOfANewTaskKeepsTheProgramRunning)
{
    open();
    own.program.Settings.OtherSettings.UseWizard = false;
    form->cbSysTray->setEnabled(true); // a notification area holds the program
    form->cbSysTray->setChecked(false);
    selectOnly({0});
    ModalDriver d;
    d.step([](QWidget *) {
         ASSERT_TRUE(bool(MainWindowLinks().SetAutoTask));
         MainWindowLinks().SetAutoTask(0, QStringLiteral("C:\\Tasks\\a.buj"), TAutoStart::DailyAt, 0.5, 0x7F, true);
     }).key(Qt::Key_Escape);
    form->bbBuEdit->click();
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(form->cbSysTray->isChecked());
    EXPECT_EQ(form->sbExit->text(), QStringLiteral("Standby"));
    EXPECT_TRUE(form->Control().WaitActive);
}

// The task window's "verify" opens the verify window with what the main window hands every tool
// window it opens (its log viewer, its version, its program), also before any tool window was
// opened from the tools page.
TEST_F(MainWindow, VerifyFromTheTaskWindowGetsTheMainWindowsHooksAndProgram)
{
    open();
    bool showLog = false, showVersion = false;
    const TProgramContext *program = nullptr;
    ModalDriver d;
    d.step([](QWidget *) {
         ASSERT_TRUE(bool(MainWindowLinks().VerifyForDir));
         MainWindowLinks().VerifyForDir(QStringLiteral("C:\\Tasks\\a.buj"), QStringLiteral("C:\\Backup\\"),
                                        QString(), QStringLiteral("C:\\Data"), QString(), TStorageMode(), false);
     })
        .stepNew([&](QWidget *w) {
            auto *verify = qobject_cast<TToolForm *>(w);
            ASSERT_NE(verify, nullptr);
            showLog = bool(verify->ShowLog);
            showVersion = bool(verify->ShowVersionInfo);
            program = &verify->program();
            verify->bbtBack->click();
        })
        .key(Qt::Key_Escape);
    form->EditBackupTask(QStringLiteral("C:\\Tasks\\a.buj"));
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(showLog);
    EXPECT_TRUE(showVersion);
    EXPECT_EQ(program, &own.program);
}

// With the setting UseWizard on, a new task starts in the wizard; "Configure task" there goes on to
// the task window, Cancel ends without it.
TEST_F(MainWindow, NewTaskGoesThroughTheWizardWhenSet)
{
    open();
    const bool saved = own.program.Settings.OtherSettings.UseWizard;
    own.program.Settings.OtherSettings.UseWizard = true;
    for (const char *button : {"btnNew", "btnCancel1"}) {
        QStringList titles;
        ModalDriver d;
        d.step([&titles, button](QWidget *w) {
            titles << w->objectName();
            w->findChild<QAbstractButton *>(QLatin1String(button))->click();
        });
        if (QLatin1String(button) == QLatin1String("btnNew"))
            d.stepNew([&titles](QWidget *w) { titles << w->objectName(); }).key(Qt::Key_Escape);
        form->bbBuNew->click();
        EXPECT_TRUE(d.done());
        EXPECT_EQ(titles, QLatin1String(button) == QLatin1String("btnNew")
                              ? QStringList({QStringLiteral("WizardDialog"), QStringLiteral("BackupForm")})
                              : QStringList{QStringLiteral("WizardDialog")});
    }
    own.program.Settings.OtherSettings.UseWizard = saved;
}

// The task window reaches the main window's automatic backups while it is open: a task saved
// under a new name takes its automatic backups along, and the configuration keeps them.
TEST_F(MainWindow, TaskWindowMovesAutomaticBackupsToATaskSavedUnderANewName)
{
    writeIni("TaskCount=2\r\n[AutoTask0]\r\nName=C:\\Tasks\\a.buj\r\nMode=3\r\n"
             "[AutoTask1]\r\nName=C:\\Tasks\\b.buj\r\nMode=3\r\n");
    open();
    QList<int> found;
    ModalDriver d;
    d.step([&found](QWidget *) {
         found = MainWindowLinks().AutoTasksOf(QStringLiteral("c:\\tasks\\A.BUJ"));
         MainWindowLinks().RetargetAutoTask(1, QStringLiteral("C:\\Tasks\\renamed.buj"));
     })
        .key(Qt::Key_Escape);
    form->EditBackupTask(QStringLiteral("C:\\Tasks\\a.buj"));
    EXPECT_TRUE(d.done());
    EXPECT_EQ(found, QList<int>({1}));
    EXPECT_FALSE(MainWindowLinks().AutoTasksOf); // only while the task window is open
    TUnicodeIniFile ini(Ini, TUnicodeIniFile::TOpenMode::Read);
    EXPECT_EQ(ini.ReadString(QStringLiteral("AutoTask0"), QStringLiteral("Name"), QString()),
              QStringLiteral("C:\\Tasks\\renamed.buj"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("AutoTask1"), QStringLiteral("Name"), QString()),
              QStringLiteral("C:\\Tasks\\b.buj"));
}

TEST_F(MainWindow, StartsTheSelectedTaskThroughTheController)
{
    open();
    selectOnly({0});
    EXPECT_EQ(form->laTaskName->text(), QStringLiteral("a"));
    form->bbBuStart->click();
    ASSERT_EQ(runs.files, QStringList{QStringLiteral("C:\\Tasks\\a.buj")});
    EXPECT_EQ(runs.interactions.first(), TInteraction::Prompt);
    EXPECT_FALSE(form->RunActive());
    EXPECT_FALSE(form->Control().BackupIsRunning);
    // Alt+B starts it too
    QTest::keyClick(list(), Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(runs.files.size(), 2);
    EXPECT_TRUE(children.isEmpty());
}

TEST_F(MainWindow, SeveralTasksRunAsChildrenInSequenceOrInParallel)
{
    open();
    const QString prefixEnd = QStringLiteral(" /hide");
    struct Case
    {
        const char *what;
        std::function<void(ModalDriver &)> drive;
        QStringList expected;
    } cases[] = {
        {"in parallel, status window closing by itself",
         [](ModalDriver &d) {
             d.step([](QWidget *w) {
                 w->findChild<QCheckBox *>(QStringLiteral("cbOption"))->setChecked(true);
             }).click(QStringLiteral("In parallel"));
         },
         {"/force /noaction /prompt:delay /ini:C:\\Cfg\\orvane.ini /hide /xinst:1 C:\\Tasks\\a.buj",
          "/force /noaction /prompt:delay /ini:C:\\Cfg\\orvane.ini /hide /xinst:2 C:\\Tasks\\b.buj"}},
        {"in sequence",
         [](ModalDriver &d) { d.click(QStringLiteral("In sequence")); },
         {"/force /noaction /prompt:wait /ini:C:\\Cfg\\orvane.ini /hide C:\\Tasks\\a.buj C:\\Tasks\\b.buj"}},
        {"cancelled", [](ModalDriver &d) { d.key(Qt::Key_Escape); }, {}},
    };
    for (const Case &c : cases) {
        children.clear();
        selectOnly({0, 1, 3}); // the comment line is no task
        ModalDriver d;
        QString text;
        d.step([&text](QWidget *w) {
            for (QLabel *l : w->findChildren<QLabel *>())
                text += l->text();
        });
        c.drive(d);
        form->bbBuStart->click();
        EXPECT_TRUE(d.done()) << c.what;
        EXPECT_TRUE(text.contains(QStringLiteral("2 backup tasks selected"))) << c.what << text.toStdString();
        QStringList got;
        for (const QString &cmd : children)
            got << cmd.mid(cmd.indexOf(QStringLiteral(" /force")) + 1);
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_TRUE(runs.files.isEmpty()) << c.what;
        (void)prefixEnd;
    }
}

TEST_F(MainWindow, ListEditsAndPlacementSurviveARestart)
{
    open();
    // a comment at the focused entry
    selectOnly({0});
    {
        ModalDriver d;
        d.step([](QWidget *w) {
            auto *edit = w->findChild<QLineEdit *>();
            ASSERT_NE(edit, nullptr);
            edit->setText(QStringLiteral("==> Mine"));
        }).key(Qt::Key_Return);
        form->bbComment->click();
        EXPECT_TRUE(d.done());
    }
    ASSERT_EQ(list()->count(), 5);
    EXPECT_EQ(list()->item(0)->text(), QStringLiteral("==> Mine"));
    // b moves up past c
    selectOnly({4});
    QTest::keyClick(list(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(list()->item(3)->text(), QStringLiteral("b.buj"));
    // a is removed
    selectOnly({1});
    {
        ModalDriver d;
        d.key(Qt::Key_Return);
        form->bbBuRemove->click();
        EXPECT_TRUE(d.done());
    }
    ASSERT_EQ(list()->count(), 4);
    form->resize(820, 600);
    form->move(120, 90);
    const QRect geometry = form->geometry();
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Program().Ends);
    EXPECT_EQ(storedList(), (QStringList{"&==> Mine", "&==> Group", "b.buj", "c.buj"}));

    form.reset();
    open();
    EXPECT_EQ(list()->count(), 4);
    EXPECT_EQ(form->geometry().size(), geometry.size());
    EXPECT_EQ(form->geometry().topLeft(), geometry.topLeft());
}

TEST_F(MainWindow, SortingAndRemovingAllAskFirst)
{
    open();
    {
        ModalDriver d;
        d.key(Qt::Key_Escape); // no
        form->bbBuSort->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(list()->item(2)->text(), QStringLiteral("c.buj"));
    {
        ModalDriver d;
        d.key(Qt::Key_Return);
        form->bbBuSort->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(list()->item(2)->text(), QStringLiteral("b.buj"));
    EXPECT_EQ(list()->item(1)->text(), QStringLiteral("==> Group"));
    EXPECT_EQ(list()->currentItem()->text(), QStringLiteral("c.buj")); // still the focused entry
    // "Yes" without the confirmation box keeps the list
    {
        ModalDriver d;
        d.click(QStringLiteral("Yes"));
        form->bbBuRemAll->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(list()->count(), 4);
    {
        ModalDriver d;
        d.step([](QWidget *w) { w->findChild<QCheckBox *>(QStringLiteral("cbOption"))->setChecked(true); })
            .click(QStringLiteral("Yes"));
        form->bbBuRemAll->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(list()->count(), 0);
    EXPECT_FALSE(form->bbBuStart->isEnabled());
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\Tasks\\a.buj"))); // task files are never deleted here
}

TEST_F(MainWindow, DeletesOldLogsOlderThanTheChosenDate)
{
    open();
    const QString folder = GetLogFolder(ProgramContext());
    const QDateTime old = QDateTime::currentDateTime().addDays(-20);
    for (const char *name : {"old.log", "new.log", "old.txt"}) {
        QFile f(drives.write(folder + QLatin1String(name), "x"));
        if (QByteArray(name).startsWith("old")) {
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    ModalDriver d;
    QString report;
    d.step([](QWidget *w) {
         w->findChild<QRadioButton *>(QStringLiteral("rbRelative"))->setChecked(true);
         w->findChild<QComboBox *>(QStringLiteral("cbUnit"))->setCurrentIndex(1); // weeks
         w->findChild<QSpinBox *>(QStringLiteral("edCount"))->setValue(2);
     })
        .click(QStringLiteral("OK"))
        .stepNew([&report](QWidget *w) {
            for (QLabel *l : w->findChildren<QLabel *>())
                report += l->text();
        })
        .key(Qt::Key_Return);
    action(QStringLiteral("pmiDeleteLogs"))->trigger();
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(report.contains(QStringLiteral("1 file deleted"))) << report.toStdString();
    EXPECT_FALSE(FileExists(folder + QStringLiteral("old.log")));
    EXPECT_TRUE(FileExists(folder + QStringLiteral("new.log")));
    EXPECT_TRUE(FileExists(folder + QStringLiteral("old.txt")));
}

TEST_F(MainWindow, DeletesChosenTaskFilesButNotThoseOfAutomaticBackups)
{
    writeIni("TaskCount=1\r\n[AutoTask0]\r\nName=C:\\Tasks\\a.buj\r\nMode=3\r\n"
             "[MyRestore]\r\nCount=1\r\nTask0=r.rsj\r\nLastFile=C:\\Tasks\\r.rsj\r\n");
    drives.write(QStringLiteral("C:\\Tasks\\r.rsj"), "[Restore]\r\n");
    drives.write(QStringLiteral("C:\\Tasks\\notes.txt"), "x");
    open();
    QStringList texts;
    const auto note = [&texts](QWidget *w) {
        QString s;
        for (QLabel *l : w->findChildren<QLabel *>())
            s += l->text();
        texts << s;
    };
    ModalDriver d;
    d.step([](QWidget *w) {
         auto *fd = qobject_cast<QFileDialog *>(w);
         ASSERT_NE(fd, nullptr);
         EXPECT_EQ(fd->windowTitle(), QStringLiteral("Delete selected tasks"));
         EXPECT_EQ(fd->nameFilters().size(), 5);
         EXPECT_TRUE(fd->selectedNameFilter().startsWith(QStringLiteral("Backup tasks")));
         fd->selectNameFilter(fd->nameFilters().constLast());
         // the folder listed under the new filter first: the name completion then marks what is typed
         auto *view = fd->findChild<QAbstractItemView *>(QStringLiteral("listView"));
         ASSERT_NE(view, nullptr);
         EXPECT_TRUE(QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) >= 5; }, 5000));
         fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
             ->setText(QStringLiteral("\"a.buj\" \"b.buj\" \"c.buj\" \"r.rsj\" \"notes.txt\""));
         QMetaObject::invokeMethod(fd, "accept", Qt::DirectConnection);
     })
        .stepNew(note).key(Qt::Key_Return)   // a.buj has a schedule
        .stepNew(note).key(Qt::Key_Return)   // b.buj: yes
        .stepNew(note).key(Qt::Key_Escape)   // c.buj, the open task: no
        .stepNew(note).key(Qt::Key_Return)   // r.rsj, the open restore task: yes
        .stepNew(note).key(Qt::Key_Return);  // notes.txt: yes
    action(QStringLiteral("pmiDelete"))->trigger();
    EXPECT_TRUE(d.done());
    ASSERT_EQ(texts.size(), 5) << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("associated time schedules"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("C:\\Tasks\\a.buj")));
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("Delete Backup task"))) << texts[1].toStdString();
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("Delete currently opened Backup task"))) << texts[2].toStdString();
    EXPECT_TRUE(texts[3].startsWith(QStringLiteral("Delete currently opened Restore task"))) << texts[3].toStdString();
    EXPECT_TRUE(texts[4].startsWith(QStringLiteral("Delete File"))) << texts[4].toStdString();
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\Tasks\\a.buj")));
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\Tasks\\b.buj")));
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\Tasks\\c.buj")));
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\Tasks\\r.rsj")));
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\Tasks\\notes.txt")));
    // the deleted backup task left the list, the others stay
    QStringList shown;
    for (int i = 0; i < list()->count(); ++i)
        shown << list()->item(i)->text();
    EXPECT_EQ(shown, QStringList({"a.buj", "==> Group", "c.buj"}));
    form->close();
    TUnicodeIniFile ini(Ini, TUnicodeIniFile::TOpenMode::Read);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("MyRestore"), QStringLiteral("Count"), -1), 0);
}

TEST_F(MainWindow, DeletingTaskFilesIsRefusedWhileABackupRuns)
{
    open();
    // the lock file a running backup keeps in the settings folder (this start names none)
    const QString oldIniDir = own.program.IniDir;
    own.program.IniDir = QStringLiteral("C:\\Cfg\\");
    drives.write(own.program.IniDir + QStringLiteral("orvane.lock"), "C:\\Tasks\\a.buj");
    QString text;
    ModalDriver d;
    d.step([&text](QWidget *w) {
         for (QLabel *l : w->findChildren<QLabel *>())
             text += l->text();
     })
        .key(Qt::Key_Return);
    action(QStringLiteral("pmiDelete"))->trigger();
    own.program.IniDir = oldIniDir;
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(text.contains(QStringLiteral("Deleting a task is not possible"))) << text.toStdString();
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\Tasks\\a.buj")));
}

TEST_F(MainWindow, LanguageMenuRebuildsTheWindowInTheChosenLanguageAndKeepsItsState)
{
    TProgramIdentity identity = *own.program.Identity;
    identity.Folder = QStringLiteral("C:\\Prog\\");
    own.program.Identity = std::make_shared<const TProgramIdentity>(identity);
    drives.write(QStringLiteral("C:\\Prog\\Language.cfg"), "de=Deutsch\nen=English\n");
    orvtest::useShippedLanguage(QStringLiteral("en"));
    own.program.CurrentLangCode = QStringLiteral("en");
    open();
    selectOnly({3});
    const auto pick = [this](const QString &name) {
        QMenu *menu = form->findChild<QMenu *>(QStringLiteral("pmiLanguage"));
        ASSERT_NE(menu, nullptr);
        QAction *chosen = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == name)
                chosen = a;
        ASSERT_NE(chosen, nullptr) << name.toStdString();
        chosen->trigger();
    };
    pick(QStringLiteral("Deutsch"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return form->bbBuOpen->text() != QStringLiteral("&Open"); }, 5000));
    EXPECT_EQ(own.program.CurrentLangCode, QStringLiteral("de"));
    EXPECT_EQ(form->bbBuOpen->text(), gtx("&Open"));
    EXPECT_EQ(form->laMyBackups->text(), gtx("My backup tasks") + QLatin1Char(':'));
    EXPECT_TRUE(form->bbBuOpen->isVisible());
    // the list, its selection and the information pane survive
    ASSERT_EQ(list()->count(), 4);
    EXPECT_EQ(list()->currentRow(), 3);
    EXPECT_EQ(form->TaskInfo().Name, QStringLiteral("b"));
    // the rebuilt menus still work: the language menu marks German, and switches back
    QMenu *menu = form->findChild<QMenu *>(QStringLiteral("pmiLanguage"));
    ASSERT_NE(menu, nullptr);
    QStringList checked;
    for (QAction *a : menu->actions())
        if (a->isChecked())
            checked << a->text();
    EXPECT_EQ(checked, QStringList({"Deutsch"}));
    pick(QStringLiteral("English"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return form->bbBuOpen->text() == QStringLiteral("&Open"); }, 5000));
    EXPECT_EQ(form->findChildren<QMenu *>(QStringLiteral("pmMain")).size(), 1);
    UseLanguage(QString());
    own.program.CurrentLangCode.clear();
    SetCatalogueFolder(QString());
}

// The keys the backup page takes itself (Alt+B starts the selected tasks, Alt+L shows the log)
// are underlined only on the button that does the same, in every shipped language: a button
// that underlines such a letter would start a backup when a person means to press it.
TEST_F(MainWindow, UnderlinedLettersOfTheBackupPageDoWhatTheButtonsSay)
{
    open();
    for (const QString &lang : {QStringLiteral("en"), QStringLiteral("de")}) {
        SCOPED_TRACE(lang.toStdString());
        orvtest::useShippedLanguage(lang);
        own.program.CurrentLangCode = lang;
        form = std::make_unique<TBuMainForm>(own.program); // made in the language
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        int buttons = 0;
        for (QAbstractButton *b : form->findChildren<QAbstractButton *>()) {
            if (!b->isVisible())
                continue;
            const int amp = int(b->text().indexOf(QLatin1Char('&')));
            if (amp < 0 || amp + 1 >= b->text().size() || b->text().at(amp + 1) == QLatin1Char('&'))
                continue;
            ++buttons;
            const int key = b->text().at(amp + 1).toUpper().unicode();
            const TMainKey taken = MainKeyAction(key, Qt::AltModifier, true, false).Kind;
            const TMainKey own = b == form->bbBuStart ? TMainKey::StartSelected
                                 : b == form->bbBuViewLog ? TMainKey::ShowTaskLog
                                                          : TMainKey::None;
            EXPECT_TRUE(taken == TMainKey::None || taken == own)
                << b->objectName().toStdString() << " \"" << b->text().toStdString() << "\"";
        }
        EXPECT_GT(buttons, 10);
    }
    form.reset();
    UseLanguage(QString());
    own.program.CurrentLangCode.clear();
    SetCatalogueFolder(QString());
}

TEST(TrayIcons, EveryNamedImageIsDrawnAndTheFramesDiffer)
{
    QStringList names = {"BIC", "BICC", "BICB", "BICA", "RIC", "VIC", "CIC"};
    for (const char *k : {"B", "R", "V", "C"})
        for (int f = 0; f < 6; ++f)
            names << AnimationFrameName(QLatin1String(k), f);
    QSet<QByteArray> images;
    for (const QString &n : names) {
        const QIcon icon = TrayIconImage(n);
        ASSERT_FALSE(icon.isNull()) << n.toStdString();
        const QImage img = icon.pixmap(32, 32).toImage();
        EXPECT_FALSE(TrayIconImage(n, true).isNull());
        images.insert(QByteArray(reinterpret_cast<const char *>(img.constBits()), int(img.sizeInBytes())));
    }
    EXPECT_EQ(images.size(), names.size()); // no two images alike
    // every image on one strip, to look at
    QImage strip(int(names.size()) * 36, 72, QImage::Format_ARGB32);
    strip.fill(Qt::lightGray);
    {
        QPainter p(&strip);
        for (qsizetype i = 0; i < names.size(); ++i) {
            p.drawPixmap(int(i) * 36 + 2, 2, TrayIconImage(names[i]).pixmap(32, 32));
            p.fillRect(int(i) * 36, 36, 36, 36, Qt::black);
            p.drawPixmap(int(i) * 36 + 2, 38, TrayIconImage(names[i]).pixmap(32, 32));
        }
    }
    EXPECT_TRUE(strip.save(ModalDriver::screenshotDir() + QStringLiteral("/trayicons.png")));
    for (const char *bad : {"XIC", "BM6", "QM1", "", "BI"})
        EXPECT_TRUE(TrayIconImage(QLatin1String(bad)).isNull()) << bad;
    EXPECT_EQ(NotifyIconName(0), QStringLiteral("BIC"));
    EXPECT_EQ(NotifyIconName(1), QStringLiteral("BICC"));
    EXPECT_EQ(NotifyIconName(2), QStringLiteral("BICB"));
    EXPECT_EQ(NotifyIconName(7), QStringLiteral("BIC"));
    EXPECT_EQ(AnimationFrameName(QStringLiteral("V"), 7), QStringLiteral("VM1"));
}

TEST_F(MainWindow, NotificationIconAnimatesRunsAndShowsErrorsAndTheChosenColour)
{
    open();
    EXPECT_EQ(form->TrayImage(), QStringLiteral("BIC"));
    form->StartIconAnimate(QStringLiteral("R"));
    EXPECT_EQ(form->TrayImage(), QStringLiteral("RM1"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return form->TrayImage() == QStringLiteral("RM2"); }, 3000));
    form->StopIconAnimate(false); // a tool: its still icon
    EXPECT_EQ(form->TrayImage(), QStringLiteral("RIC"));
    form->StartIconAnimate(QStringLiteral("B"));
    own.program.ErrorCount = 1;
    form->StopIconAnimate(true); // a backup with errors: the error icon
    EXPECT_EQ(form->TrayImage(), QStringLiteral("BICA"));
    own.program.ErrorCount = 0;
    form->StopIconAnimate(true);
    EXPECT_EQ(form->TrayImage(), QStringLiteral("BIC"));
    // the colour is stored at once and checked in the menu
    action(QStringLiteral("pmiYellowIcon"))->trigger();
    EXPECT_EQ(form->TrayImage(), QStringLiteral("BICC"));
    EXPECT_TRUE(action(QStringLiteral("pmiYellowIcon"))->isChecked());
    EXPECT_FALSE(action(QStringLiteral("pmiWhiteIcon"))->isChecked());
    {
        TUnicodeIniFile ini(Ini, TUnicodeIniFile::TOpenMode::Read);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Config"), QStringLiteral("OldIcon"), -1), 1);
    }
    // a restart shows and checks the stored choice
    form->EndProgram();
    form.reset();
    open();
    EXPECT_EQ(form->TrayImage(), QStringLiteral("BICC"));
    EXPECT_TRUE(action(QStringLiteral("pmiYellowIcon"))->isChecked());
}

TEST_F(MainWindow, QuitButtonFollowsKeepRunningInBackground)
{
    open();
    EXPECT_EQ(form->sbExit->text(), QStringLiteral("End"));
    EXPECT_EQ(action(QStringLiteral("pmiClose"))->text(), QStringLiteral("Close Orvane"));
    // where a notification area holds the program, the button moves it there
    form->cbSysTray->setEnabled(true);
    form->cbSysTray->setChecked(true);
    EXPECT_EQ(form->sbExit->text(), QStringLiteral("Standby"));
    EXPECT_EQ(form->sbExit->toolTip(), QStringLiteral("Move Orvane to background"));
    EXPECT_EQ(action(QStringLiteral("pmiClose"))->text(), QStringLiteral("Move Orvane to background"));
    EXPECT_TRUE(form->Control().WaitActive);
    form->cbSysTray->setChecked(false);
    EXPECT_EQ(form->sbExit->text(), QStringLiteral("End"));
    EXPECT_FALSE(form->Control().WaitActive);
}

// Closing the window into the background saves what it changed and lets the automatic backups
// that wait for their time start again; so does a run started from the notification menu while
// the window is hidden. (A shown window stops them.)
TEST_F(MainWindow, ClosedIntoTheBackgroundTheScheduleRunsAgain)
{
    writeIni("TaskCount=1\r\n[AutoTask0]\r\nName=C:\\Tasks\\a.buj\r\nMode=3\r\n");
    open();
    EXPECT_FALSE(form->Program().Scheduler.ScheduleEnabled);
    form->cbSysTray->setEnabled(true); // a notification area holds the program
    form->cbSysTray->setChecked(true);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Program().Scheduler.ScheduleEnabled);
    {
        TUnicodeIniFile ini(Ini, TUnicodeIniFile::TOpenMode::Read);
        EXPECT_TRUE(ini.ReadBool(QStringLiteral("Config"), QStringLiteral("SysTray"), false));
    }

    // "Start backups" of the notification menu, "Perform backup"
    QAction *entry = action(QStringLiteral("itmAuto1"));
    ASSERT_TRUE(entry);
    ModalDriver d;
    d.key(Qt::Key_Return);
    entry->trigger();
    EXPECT_TRUE(d.done());
    EXPECT_EQ(runs.files, QStringList{QStringLiteral("C:\\Tasks\\a.buj")});
    EXPECT_TRUE(form->Program().Scheduler.ScheduleEnabled);
    form->EndProgram();
}

TEST_F(MainWindow, ShowsTheLogOfTheTaskOrOffersAnother)
{
    open();
    // no log yet: the question offers another one; cancel shows nothing
    {
        ModalDriver d;
        d.key(Qt::Key_Escape);
        form->bbBuViewLog->click();
        EXPECT_TRUE(d.done());
        EXPECT_TRUE(ShowTextDialog.isNull() || !ShowTextDialog->isVisible());
    }
    const QString log = form->TaskInfo().LogFile;
    ASSERT_FALSE(log.isEmpty());
    drives.write(log, "Orvane - run\r\n  *** an error\r\n");
    form->bbBuViewLog->click();
    ASSERT_FALSE(ShowTextDialog.isNull());
    EXPECT_TRUE(ShowTextDialog->isVisible());
    // deleting it asks first
    {
        ModalDriver d;
        d.key(Qt::Key_Return);
        action(QStringLiteral("pmiDelCurrentLog"))->trigger();
        EXPECT_TRUE(d.done());
    }
    EXPECT_FALSE(FileExists(log));
}

// A click on the log line and "Edit log settings ..." edit the shown task's log mode and log file
// in its file; the list of errors during the run, which the dialog does not show, stays on.
TEST_F(MainWindow, LogLineEditsTheLogSettingsOfTheTask)
{
    drives.write(QStringLiteral("C:\\Tasks\\c.buj"),
                 "[Global]\r\nDestination=C:\\Backup\\\r\nNote=#task c#\r\nLogFile=1025\r\n");
    open();
    ASSERT_EQ(form->TaskInfo().File, QStringLiteral("C:\\Tasks\\c.buj"));
    EXPECT_EQ(form->paTaskLog->text(), QStringLiteral("Log: Short"));
    const auto stored = [this](const char *key) {
        TUnicodeIniFile ini(QStringLiteral("C:\\Tasks\\c.buj"), TUnicodeIniFile::TOpenMode::Read);
        return ini.ReadString(QStringLiteral("Global"), QLatin1String(key), QString());
    };
    {
        ModalDriver d;
        d.step([](QWidget *w) {
            ASSERT_EQ(w->objectName(), QStringLiteral("LogDialog"));
            w->findChild<TRadioGroup *>(QStringLiteral("rgMode"))->SetItemIndex(2);
            w->findChild<QRadioButton *>(QStringLiteral("rbTaskLog"))->click();
            w->findChild<QLineEdit *>(QStringLiteral("edLogname"))->setText(QStringLiteral("c-own.log"));
            w->findChild<QAbstractButton *>(QStringLiteral("OKBtn"))->click();
        });
        form->paTaskLog->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(stored("LogFile").toInt() & 0x403, 0x402);
    EXPECT_EQ(stored("LogName"), QStringLiteral("c-own.log"));
    EXPECT_TRUE(form->paTaskLog->text().startsWith(QStringLiteral("Log: Long"))) << form->paTaskLog->text().toStdString();
    // the menu entry opens the same dialog; Cancel changes nothing
    const QByteArray before = drives.read(QStringLiteral("C:\\Tasks\\c.buj"));
    QAction *menuEntry = action(QStringLiteral("pmiLogSettings"));
    ASSERT_TRUE(menuEntry->isEnabled());
    {
        ModalDriver d;
        QString shown;
        d.step([&shown](QWidget *w) { shown = w->objectName(); }).key(Qt::Key_Escape);
        menuEntry->trigger();
        EXPECT_TRUE(d.done());
        EXPECT_EQ(shown, QStringLiteral("LogDialog"));
    }
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Tasks\\c.buj")), before);
}

TEST_F(MainWindow, ErrorStatusIsAcknowledged)
{
    writeIni("ErrorCount=2\r\n");
    open();
    ASSERT_TRUE(form->sbErrorStatus->isVisible());
    ModalDriver d;
    d.click(QStringLiteral("Ignore"));
    form->sbErrorStatus->click();
    EXPECT_TRUE(d.done());
    EXPECT_EQ(own.program.ErrorCount, 0);
    EXPECT_FALSE(form->sbErrorStatus->isVisible());
}

TEST_F(MainWindow, SplashShowsUntilTheStartTimerFiresUnlessTheStartSaysNo)
{
    struct Case
    {
        QByteArray config;
        QStringList args;
        QString message; // empty: no splash
        int interval;
    } cases[] = {
        {QByteArray(), {}, QStringLiteral("Starting Orvane"), 1500},
        // an end action alone: a batch start with no task, so the splash shows
        {QByteArray(), {QStringLiteral("/end:logoff")}, QStringLiteral("Starting batch processing"), 1500},
        {"NoSplash=1\r\n", {}, QString(), 500},
        {QByteArray(), {QStringLiteral("/force"), QStringLiteral("a.buj")}, QString(), 500},
        {"Startup=0\r\n", {QStringLiteral("/auto")}, QStringLiteral("Starting Orvane"), 3000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString() + " " + c.config.toStdString());
        writeIni(c.config);
        form = std::make_unique<TBuMainForm>(own.program);
        form->Control().SetRunService(&runs);
        form->Program().WaitSeconds = [](int) {};
        InstallStartScreen(form->Program());
        const auto startTimer = form->Program().WaitStartTimer;
        QList<int> intervals;
        QString shown;
        bool linesShown = false;
        form->Program().WaitStartTimer = [&](int ms) {
            intervals << ms;
            // a moment of the real timer: the splash's own timer shows its three lines
            startTimer(250);
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("StartScreen") && w->isVisible()) {
                    shown = w->findChild<QLabel *>(QStringLiteral("paHint"))->text();
                    linesShown = w->findChild<QLabel *>(QStringLiteral("paVers"))->isVisible();
                    EXPECT_FALSE(w->findChild<QLabel *>(QStringLiteral("paVers"))->text().isEmpty());
                }
        };
        TCmdLineContext context;
        form->Program().Run(QStringList{QStringLiteral("/ini:") + Ini} + c.args, context);
        EXPECT_EQ(intervals, QList<int>{c.interval});
        EXPECT_EQ(shown, c.message);
        EXPECT_EQ(linesShown, !c.message.isEmpty());
        // the start-up actions closed it
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->objectName() == QLatin1String("StartScreen") && w->isVisible());
        orvtest::closeLeftoverWindows();
        form.reset();
    }
}

TEST_F(MainWindow, EscapeClosesTheWindowAndEndsTheProgram)
{
    open();
    QTest::keyClick(list(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Program().Ends);
    EXPECT_EQ(form->Program().ExitCode(), 0);
}

TEST_F(MainWindow, BackupStartedFromTheWindowRunsThroughTheEngine)
{
    // the real run service of the program: the engine backs the folder up
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt"), "hello");
    QFile sample(QStringLiteral(ORV_SOURCE_DIR "/examples/backup-folder.buj"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    drives.write(QStringLiteral("C:\\Tasks\\real.buj"), sample.readAll());
    writeIni("");
    open();
    TEngineRunService engine(form->Control());
    form->Control().SetRunService(&engine);
    form->SetCurrentTask(QStringLiteral("C:\\Tasks\\real.buj"));
    EXPECT_EQ(form->laTaskName->text(), QStringLiteral("real"));
    // no question or message comes up on the way
    QStringList boxes;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != form.get() && qobject_cast<QDialog *>(w)) {
                for (QLabel *l : w->findChildren<QLabel *>())
                    boxes << l->text();
                w->close();
            }
    });
    watch.start(50);
    form->bbBuStart->click();
    watch.stop();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\tmp\\orvane-example\\backup\\tmp\\orvane-example\\data\\hello.txt")),
              QByteArray("hello"));
    EXPECT_EQ(form->Program().ExitCode(), 0);
}

// The main menu's Thunderbird backup: profile folder, destination and task file chosen in the
// program's own dialogs, the ready-made task written and shown in the task window, then listed.
TEST_F(MainWindow, ThunderbirdBackupMakesTheReadyMadeTask)
{
    drives.write(QStringLiteral("C:\\Mail\\prof\\prefs.js"), "p");
    drives.write(QStringLiteral("C:\\Backup\\keep"), "");
    open();
    const int before = list()->count();
    const auto folder = [](const char *dir) {
        return [dir](QWidget *w) {
            auto *box = w->findChild<QComboBox *>(QStringLiteral("cbxSelectedDir"));
            ASSERT_NE(box, nullptr) << w->objectName().toStdString();
            box->setEditText(QLatin1String(dir));
            for (TButton *b : w->findChildren<TButton *>())
                if (b->isVisible() && b->ModalResult() == mrOk) {
                    b->click();
                    return;
                }
            ADD_FAILURE() << "no OK";
        };
    };
    QStringList titles;
    QString shown;
    ModalDriver d;
    d.step(folder("C:\\Mail\\prof"))
        .step(folder("C:\\Backup"))
        .step([this](QWidget *w) {
            auto *fd = qobject_cast<QFileDialog *>(w);
            ASSERT_NE(fd, nullptr);
            fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                ->setText(drives.host(QStringLiteral("C:\\Tasks\\tb.buj")));
            QMetaObject::invokeMethod(fd, "accept", Qt::DirectConnection);
        })
        .stepNew([&shown](QWidget *w) { shown = w->objectName(); })
        .key(Qt::Key_Escape);
    action(QStringLiteral("pmiTbNewTask"))->trigger();
    EXPECT_TRUE(d.done());
    EXPECT_EQ(d.titles().mid(0, 2), (QStringList{QStringLiteral("Select Thunderbird profile folder to be backed up"),
                                                 QStringLiteral("Select destination directory")}));
    EXPECT_EQ(shown, QStringLiteral("BackupForm"));
    TUnicodeIniFile ini(QStringLiteral("C:\\Tasks\\tb.buj"), TUnicodeIniFile::TOpenMode::Read);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Dir000"), QStringLiteral("Source"), QString()), QStringLiteral("C:\\Mail\\prof"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Global"), QStringLiteral("Destination"), QString()),
              QStringLiteral("C:\\Backup\\")); // as the folder dialog gives it
    EXPECT_EQ(list()->count(), before + 1);
}

// The notification menu's "Start backups" items ask at the mouse first: cancel runs nothing; the
// other answers run the backups with the delayed end screen, two of them then put the computer on
// standby or hibernate it (through the power log, never for real).
TEST_F(MainWindow, StartBackupsFromTheNotificationMenuAskFirstAndMaySuspendAfterwards)
{
    writeIni("TaskCount=2\r\n[AutoTask0]\r\nName=C:\\Tasks\\a.buj\r\nMode=1\r\n"
             "[AutoTask1]\r\nName=C:\\Tasks\\b.buj\r\nMode=7\r\n");
    orvtest::TempDir dir;
    const QString powerLog = dir.file("power.log");
    const QByteArray savedLog = qgetenv("ORVANE_POWER_LOG");
    qputenv("ORVANE_POWER_LOG", powerLog.toLocal8Bit());
    open();
    struct Case
    {
        const char *item, *button, *title;
        int runs;
        const char *power; // the power log's line after the runs, or nothing
    } cases[] = {
        {"itmAuto1", "bbCancel", "Backup task: a", 0, nullptr},
        {"itmAuto1", "bbBackup", "Backup task: a", 1, nullptr},
        {"itmAuto1", "bbStandby", "Backup task: a", 1, "suspend"},
        {"itmAuto2", "bbHibernate", "Backup task: b", 1, "hibernate"},
        {"itmAll", "bbCancel", "Backup task: all", 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        runs.files.clear();
        runs.interactions.clear();
        QFile::remove(powerLog);
        QString title;
        bool captionsShown = false;
        ModalDriver d;
        d.step([&](QWidget *w) {
            title = w->windowTitle();
            auto *b = w->findChild<QPushButton *>(QLatin1String(c.button));
            ASSERT_NE(b, nullptr);
            captionsShown = w->findChild<QPushButton *>(QStringLiteral("bbStandby"))->text() ==
                            QStringLiteral("Perform backup,\nthen standby");
            b->click();
        });
        QAction *a = action(QLatin1String(c.item));
        ASSERT_NE(a, nullptr);
        a->trigger();
        EXPECT_TRUE(d.done());
        EXPECT_EQ(title, QLatin1String(c.title));
        EXPECT_TRUE(captionsShown);
        EXPECT_EQ(runs.files.size(), c.runs);
        for (const TInteraction i : runs.interactions)
            EXPECT_EQ(i, TInteraction::Delay);
        const QStringList lines =
            QString::fromUtf8(orvtest::readFile(powerLog)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (c.power) {
            ASSERT_EQ(lines.size(), 1) << qPrintable(lines.join(QLatin1Char('|')));
            EXPECT_TRUE(lines[0].startsWith(QLatin1String(c.power))) << qPrintable(lines[0]);
        } else {
            EXPECT_TRUE(lines.isEmpty()) << qPrintable(lines.join(QLatin1Char('|')));
        }
        EXPECT_FALSE(form->Control().TaskActive);
    }
    qputenv("ORVANE_POWER_LOG", savedLog);
}

// The confirmation window's place: its bottom-right corner 20 pixels up and left of the mouse,
// never nearer than 10 pixels to the work area's left and top edges, never beyond its right and
// bottom edges.
TEST(StartImmDialog, PlacedUpAndLeftOfTheMouseInsideTheWorkArea)
{
    const QRect work(0, 0, 1280, 1000);
    const QSize size(400, 80);
    const struct
    {
        QPoint mouse, expected;
    } cases[] = {
        {{1200, 990}, {780, 890}},   // the usual place: above the notification area
        {{100, 50}, {10, 10}},       // near the top-left corner: the margins hold
        {{1400, 1100}, {880, 920}},  // beyond the work area: inside it
        {{430, 110}, {10, 10}},      // exactly at the margins
    };
    for (const auto &c : cases)
        EXPECT_EQ(StartImmDialogPos(c.mouse, size, work), c.expected) << c.mouse.x() << "," << c.mouse.y();
    // a work area that does not start at 0 (a second screen, a panel on the left)
    EXPECT_EQ(StartImmDialogPos({1400, 300}, size, QRect(1280, 0, 1280, 1000)), QPoint(1290, 200));
}

// A log-off held back for the backups due at the end of the session closes the question that was
// open and the program's other windows; the main window stays for the backups, and a session
// with nothing due is let go without touching any window.
TEST_F(MainWindow, HeldBackEndOfSessionClosesTheOpenDialogAndOtherWindows)
{
    orvtest::TempDir dir;
    const QByteArray savedLog = qgetenv("ORVANE_POWER_LOG");
    qputenv("ORVANE_POWER_LOG", dir.file("power.log").toLocal8Bit());
    open();
    TForm other;
    other.setWindowTitle(QStringLiteral("other"));
    other.show();

    // nothing due at the end of the session: the question stays open and is answered
    form->Control().LogOffActive = false;
    bool allowed = false;
    ModalDriver quiet;
    quiet.step([&](QWidget *) { allowed = form->Program().QueryEndSession(true); }).click(QStringLiteral("&Yes"));
    EXPECT_TRUE(ConfirmDialog(QStringLiteral("Go on?")));
    EXPECT_TRUE(quiet.done());
    EXPECT_TRUE(allowed);
    EXPECT_TRUE(other.isVisible());

    // a backup due: held back, the question closes unanswered (no), the other window closes
    form->Control().LogOffActive = true;
    ModalDriver held;
    held.step([&](QWidget *) { allowed = form->Program().QueryEndSession(true); });
    EXPECT_FALSE(ConfirmDialog(QStringLiteral("Go on?")));
    EXPECT_TRUE(held.done());
    EXPECT_FALSE(allowed);
    EXPECT_TRUE(form->Control().IdleBackup);
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(QString::fromUtf8(orvtest::readFile(dir.file("power.log"))).startsWith(QStringLiteral("block ")));
    form->Control().IdleBackup = false;
    form->Control().DownTask = false;
    qputenv("ORVANE_POWER_LOG", savedLog);
}

// The windows come up dark with the option "dark"; otherwise, when the view setting (kept in the
// language configuration file) allows dark mode, as the system's colour mode says.
TEST_F(MainWindow, DarkStyleFromTheOptionOrTheSettingAndTheSystem)
{
    const QString cfg = QStringLiteral("C:\\Cfg\\orvane.cfg");
    own.program.CfgFileName = cfg;
    const struct
    {
        bool option, setting, systemDark, dark;
    } rows[] = {
        {true, false, false, true},
        {false, true, true, true},
        {false, true, false, false},
        {false, false, true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.option << row.setting << row.systemDark);
        drives.write(cfg, row.setting ? "[Config]\r\nDarkMode=1\r\n" : "[Config]\r\nDarkMode=0\r\n");
        SetDarkModeReader([&row](quint32 &appsUseLightTheme) {
            appsUseLightTheme = row.systemDark ? 0 : 1;
            return true;
        });
        open(row.option ? QStringList{QStringLiteral("/dark")} : QStringList());
        EXPECT_EQ(ActiveStyleName() == DarkStyleName, row.dark) << ActiveStyleName().toStdString();
        TearDown();
        ApplyDarkStyle(false);
    }
    SetDarkModeReader({});
    own.program.CfgFileName.clear();
}

// The task list is a Tab stop while it lists tasks, and shows the focus there; an empty list
// has nothing to show it on and is passed over.
TEST_F(MainWindow, TheTaskListIsATabStopWhileItListsTasks)
{
    open();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_GT(list()->count(), 0);
    EXPECT_TRUE(orvtest::TabChain(form->bbBuOpen).contains(QStringLiteral("lbMyBackups")));
    EXPECT_EQ(orvtest::StopsShowingNoFocus(list(), 1).join(QLatin1Char(' ')).toStdString(), "");
    list()->clear();
    EXPECT_FALSE(orvtest::TabChain(form->bbBuOpen).contains(QStringLiteral("lbMyBackups")));
    new QListWidgetItem(QStringLiteral("a.buj"), list());
    EXPECT_TRUE(orvtest::TabChain(form->bbBuOpen).contains(QStringLiteral("lbMyBackups")));
}
