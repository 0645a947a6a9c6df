// The new-task wizard offscreen, driven by object name: the steps in order with Back and Next, a
// refused step, the record it fills; the task it makes written through the task file code, its
// schedule handed to the main window, the task window shown after it; and that task run by the
// real orvane.
#include "tasks/ui/WizardDlg.h"

#include "tasks/ui/BackupForm.h"

#include "foundation/ProgramSettings.h"
#include "foundation/UnicodeIniFile.h"
#include "platform/WinPath.h"

#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/Children.h"
#include "support/gui/ModalDriver.h"
#include "foundation/ProgramContext.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

using orvtest::ModalDriver;

namespace {

using orvtest::child;

void click(QWidget *w, const char *name) { child<QAbstractButton>(w, name)->click(); }

QString page(QWidget *w) { return child<QStackedWidget>(w, "pcSteps")->currentWidget()->objectName(); }

class Wizard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *f : {"C:\\data\\a.txt", "C:\\data\\sub\\b.txt", "C:\\My Work\\w.txt", "C:\\Tasks\\keep"})
            drives.write(QLatin1String(f), QByteArray(f));
        program.Settings.CopySettings.CompMode = 0;
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        MainWindowLinks() = TMainWindowLinks();
    }
    void hook(TWizardDialog &dlg)
    {
        dlg.PickFolder = [](const QString &, const QString &) { return QStringLiteral("D:\\"); };
        dlg.PickFolders = [](const QString &, const QString &) {
            return QStringList{QStringLiteral("C:\\data"), QStringLiteral("C:\\My Work"), QStringLiteral("c:\\DATA")};
        };
        dlg.PickSaveName = [](const QString &, const QString &) { return QStringLiteral("C:\\Tasks\\wiz"); };
        dlg.FreeAutoTask = [] { return 3; };
    }
    // Walks the wizard: forward, back, a refused step, forward to the end with a schedule.
    void drive(ModalDriver &d, QStringList &pages)
    {
        d.step([&](QWidget *w) {
             pages << page(w);
             click(w, "btnWizard"); // the empty destination opens the folder picker: D:\ -> D:\Backup
             pages << page(w);
             EXPECT_EQ(child<QLineEdit>(w, "edTargetDir")->text(), QStringLiteral("D:\\Backup"));
             click(w, "btnBack2");
             pages << page(w);
             click(w, "btnWizard");
             click(w, "btnNext2");
             pages << page(w);
             click(w, "btnNext3"); // no source yet: refused with a message
         })
            .stepNew([&](QWidget *box) {
                EXPECT_TRUE(box->findChild<QLabel *>() != nullptr);
                box->close();
            })
            .step([&](QWidget *w) {
                pages << page(w);
                click(w, "btFolder"); // three picked, one a duplicate
                EXPECT_EQ(child<QListWidget>(w, "lbDirectories")->count(), 2);
                click(w, "btnNext3");
                pages << page(w);
                click(w, "btnBack4");
                pages << page(w);
                click(w, "btnNext3");
                EXPECT_TRUE(child<QRadioButton>(w, "rbDrives")->isChecked());
                EXPECT_TRUE(child<QRadioButton>(w, "rbNoCompress")->isChecked());
                child<QCheckBox>(w, "cbVerify")->setChecked(true);
                click(w, "btnNext4");
                pages << page(w);
                EXPECT_FALSE(child<QGroupBox>(w, "gbAutoStart")->isEnabled());
                click(w, "rbSched");
                EXPECT_TRUE(child<QGroupBox>(w, "gbAutoStart")->isEnabled());
                EXPECT_EQ(child<QComboBox>(w, "cbAutoStart")->currentIndex(), int(TAutoStart::DailyAt));
                child<QTimeEdit>(w, "dtpAutoTime")->setTime(QTime(21, 30));
                child<QCheckBox>(w, "ccWeekday6")->setChecked(false);
                click(w, "btnFinish");
            });
    }
    orvtest::TempDrives drives{{"C", "D"}};
    TProgramContext program; // the program settings the wizard and the task window are handed
};

TEST_F(Wizard, StepsInOrderFillTheRecord)
{
    TWizardDialog dlg(program);
    hook(dlg);
    QStringList pages;
    ModalDriver d;
    drive(d, pages);
    TBackupTask t;
    EXPECT_EQ(dlg.Execute(t), 6);
    EXPECT_TRUE(d.done());
    EXPECT_EQ(pages, (QStringList{"tsStart", "tsDest", "tsStart", "tsSource", "tsSource", "tsMethod", "tsSource",
                                  "tsAuto"}));
    EXPECT_EQ(t.NewTaskName, QStringLiteral("C:\\Tasks\\wiz.buj"));
    EXPECT_EQ(t.TargetDir, QStringLiteral("D:\\Backup"));
    EXPECT_FALSE(t.FtpTarget);
    EXPECT_EQ(t.DirList, QStringLiteral("C:\\data,\"C:\\My Work\""));
    EXPECT_EQ(t.TargetMode, 0);
    EXPECT_EQ(t.Options, TBackupOptions(TBackupOption::Verify));
    EXPECT_TRUE(t.ZipName.isEmpty());
    EXPECT_TRUE(t.EncPwd.isEmpty());
    EXPECT_EQ(t.AutoNr, 3);
    EXPECT_EQ(t.AutoMode, TAutoStart::DailyAt);
    EXPECT_NEAR(t.AutoTime, (21 * 60 + 30) / 1440.0, 1e-9);
    EXPECT_EQ(t.AutoDays, 0x3Fu);
    EXPECT_TRUE(t.Resume);
}

// With the keyboard: every step opens with the focus on a control of its own, never on its
// "< Back" or "Cancel", so Enter goes forward (the step's default button) up to "Done"; the
// source step takes its folders from its own button first.
TEST_F(Wizard, EnterGoesForwardOnEveryStep)
{
    TWizardDialog dlg(program);
    hook(dlg);
    QStringList pages;
    auto enter = [&pages](QWidget *w) {
        QWidget *f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr) << qPrintable(page(w));
        const QString name = f->objectName();
        pages << page(w) + QLatin1Char(':') + name;
        EXPECT_FALSE(name.startsWith(QLatin1String("btnBack")) || name.startsWith(QLatin1String("btnCancel")))
            << qPrintable(page(w)) << " " << qPrintable(name);
        EXPECT_TRUE(child<QStackedWidget>(w, "pcSteps")->currentWidget()->isAncestorOf(f)) << qPrintable(name);
        QTest::keyClick(f, Qt::Key_Return);
    };
    ModalDriver d;
    d.step([&](QWidget *w) {
        enter(w); // start -> destination (picked by the folder picker)
        enter(w); // destination -> sources
        ASSERT_EQ(page(w), QStringLiteral("tsSource"));
        click(w, "btFolder");
        child<QWidget>(w, "lbDirectories")->setFocus();
        enter(w); // sources -> method
        enter(w); // method -> schedule
        ASSERT_EQ(page(w), QStringLiteral("tsAuto"));
        enter(w); // Done
    });
    TBackupTask t;
    EXPECT_EQ(dlg.Execute(t), 6) << qPrintable(pages.join(QLatin1Char(' ')));
    EXPECT_TRUE(d.done());
    EXPECT_EQ(t.TargetDir, QStringLiteral("D:\\Backup"));
    EXPECT_EQ(t.NewTaskName, QStringLiteral("C:\\Tasks\\wiz.buj"));
}

TEST_F(Wizard, StartPageConfigureAndCancel)
{
    for (const auto &[button, want] : {std::pair{"btnNew", 7}, std::pair{"btnCancel1", 2}}) {
        TWizardDialog dlg(program);
        hook(dlg);
        ModalDriver d;
        const char *b = button;
        d.step([b](QWidget *w) { click(w, b); });
        TBackupTask t;
        t.TargetDir = QStringLiteral("D:\\Keep");
        EXPECT_EQ(dlg.Execute(t), want) << b;
        EXPECT_TRUE(t.NewTaskName.isEmpty());
        EXPECT_EQ(t.TargetDir, QStringLiteral("D:\\Keep"));
        EXPECT_EQ(t.AutoNr, -1);
    }
}

// The task file the wizard's task must be (the keys that say what is backed up and how).
const char *const kExpected[][3] = {
    {"Global", "FtpBackup", "0"},      {"Global", "Destination", "D:\\Backup"}, {"Global", "DestMode", "0"},
    {"Global", "Verify", "1"},         {"Global", "Compress", "0"},             {"Global", "Encrypt", "0"},
    {"Global", "DirCount", "2"},       {"Dir000", "Source", "C:\\data"},        {"Dir000", "Enabled", "1"},
    {"Dir001", "Source", "C:\\My Work"}, {"Dir001", "Enabled", "1"},
};

TEST_F(Wizard, TaskMadeInTheWizardIsScheduledAndRunsInOrvane)
{
    struct Handed { int index = -2; QString file; TAutoStart mode = TAutoStart::None; TDateTime time = 0; quint32 days = 0; bool resume = false; } handed;
    MainWindowLinks().SetAutoTask = [&](int index, const QString &file, TAutoStart mode, TDateTime time,
                                        quint32 days, bool resume) { handed = {index, file, mode, time, days, resume}; };
    QStringList pages;
    ModalDriver d;
    drive(d, pages);
    // then the task window shows the new task
    d.stepNew([](QWidget *w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("BackupForm"));
        EXPECT_EQ(child<QListWidget>(w, "SelectedDirBox")->count(), 2);
        w->close();
    });
    const QString saved = NewTaskWithWizard(program, nullptr, nullptr, [this](TBackupTask &t) {
        TWizardDialog dlg(program);
        hook(dlg);
        return dlg.Execute(t);
    });
    EXPECT_TRUE(d.done());
    const QString file = QStringLiteral("C:\\Tasks\\wiz.buj");
    EXPECT_EQ(saved, file);
    EXPECT_EQ(handed.index, 3);
    EXPECT_EQ(handed.file, file);
    EXPECT_EQ(handed.mode, TAutoStart::DailyAt);
    EXPECT_NEAR(handed.time, (21 * 60 + 30) / 1440.0, 1e-9);
    EXPECT_EQ(handed.days, 0x3Fu);
    EXPECT_TRUE(handed.resume);

    auto ini = TUnicodeIniFile::CreateForRead(file);
    for (const auto &k : kExpected)
        EXPECT_EQ(ini->ReadString(QLatin1String(k[0]), QLatin1String(k[1]), QStringLiteral("<missing>")),
                  QLatin1String(k[2])) << k[0] << "/" << k[1];
    EXPECT_FALSE(ini->SectionExists(QStringLiteral("Dir002")));

    orvtest::TempDir dir;
    const QStringList args = QStringList{QStringLiteral("/force")}
                             + orvtest::headlessOptions(dir.file(QStringLiteral("cfg/orvane.ini"))) + QStringList{file};
    const orvtest::ProgramResult r = orvtest::ProgramRun().args(args).drives(drives).workDir(dir.path()).run();
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString() << r.outText().toStdString();
    QStringList copied;
    QDirIterator it(drives.host(QStringLiteral("D:\\Backup")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = win::fromHostPath(it.next());
        copied << p.mid(QStringLiteral("D:\\Backup").size());
    }
    copied.sort();
    ASSERT_EQ(copied.size(), 3) << copied.join(u' ').toStdString();
    for (const QString &c : copied)
        EXPECT_TRUE(c.endsWith(QStringLiteral("\\data\\a.txt")) || c.endsWith(QStringLiteral("\\data\\sub\\b.txt"))
                    || c.endsWith(QStringLiteral("\\My Work\\w.txt")))
            << c.toStdString();
}

} // namespace

// The task window's own "New task": with UseWizard the wizard runs and the window shows the task
// it made; "Configure task" gives an empty task; Cancel leaves the window as it was; without
// UseWizard no wizard appears.
TEST_F(Wizard, TaskWindowNewGoesThroughTheWizard)
{
    const bool useWizard = program.Settings.OtherSettings.UseWizard;
    program.Settings.OtherSettings.UseWizard = true;
    int handedIndex = -2;
    MainWindowLinks().SetAutoTask = [&handedIndex](int index, const QString &, TAutoStart, TDateTime, quint32, bool) {
        handedIndex = index;
    };
    QStringList started;
    MainWindowLinks().StartBackup = [&started](const QString &f) { started << f; };
    TBackupForm form(program);
    int wizards = 0;
    QString proposed;
    form.RunWizard = [&](TBackupTask &t) {
        ++wizards;
        proposed = t.TargetDir;
        TWizardDialog dlg(program);
        hook(dlg);
        return dlg.Execute(t);
    };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto *list = child<QListWidget>(&form, "SelectedDirBox");
    auto *caption = child<QLabel>(&form, "laTaskName");
    {
        QStringList pages;
        ModalDriver d;
        drive(d, pages);
        click(&form, "NewTaskBtn");
        EXPECT_TRUE(d.done());
    }
    const QString file = QStringLiteral("C:\\Tasks\\wiz.buj");
    EXPECT_EQ(wizards, 1);
    EXPECT_TRUE(proposed.isEmpty()); // the window's destination, empty here
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(caption->text(), QStringLiteral("Backup task: wiz"));
    EXPECT_EQ(form.Editor.EditStatus(), TEditStatus::New);
    EXPECT_EQ(child<QComboBox>(&form, "DestCombo")->currentText(), QStringLiteral("D:\\Backup"));
    EXPECT_EQ(handedIndex, 3);
    {
        auto ini = TUnicodeIniFile::CreateForRead(file);
        for (const auto &k : kExpected)
            EXPECT_EQ(ini->ReadString(QLatin1String(k[0]), QLatin1String(k[1]), QStringLiteral("<missing>")),
                      QLatin1String(k[2]))
                << k[0] << "/" << k[1];
    }
    EXPECT_EQ(form.ShownTaskName(), file);
    // "Start backup" runs the task the wizard has just saved, without asking to save it again
    ASSERT_TRUE(child<QAbstractButton>(&form, "StartBtn")->isEnabled());
    {
        ModalDriver none(2000);
        click(&form, "StartBtn");
        EXPECT_EQ(none.watchdogClosed(), 0);
    }
    EXPECT_EQ(started, QStringList{file});

    // Cancel on the start page: the window keeps its task; the wizard is offered its destination
    for (const auto &[button, count, text] :
         {std::tuple{"btnCancel1", 2, "Backup task: wiz"}, std::tuple{"btnNew", 0, "New backup task"}}) {
        ModalDriver d;
        const char *b = button;
        d.step([b](QWidget *w) { click(w, b); });
        click(&form, "NewTaskBtn");
        EXPECT_TRUE(d.done()) << b;
        EXPECT_EQ(proposed, QStringLiteral("D:\\Backup")) << b;
        EXPECT_EQ(list->count(), count) << b;
        EXPECT_EQ(caption->text(), QLatin1String(text)) << b;
    }
    // without the setting: an empty task at once
    program.Settings.OtherSettings.UseWizard = false;
    wizards = 0;
    click(&form, "NewTaskBtn");
    EXPECT_EQ(wizards, 0);
    EXPECT_EQ(caption->text(), QStringLiteral("New backup task"));
    program.Settings.OtherSettings.UseWizard = useWizard;
    form.close();
}

// The window opened at a page returns the task file it shows when it closes: the new name of a
// task saved under another name, nothing for a task file deleted meanwhile.
TEST_F(Wizard, EditBackupTaskReturnsTheTaskShown)
{
    drives.write(QStringLiteral("C:\\Tasks\\keep"), "");
    TBackupTask t;
    t.NewTaskName = QStringLiteral("C:\\Tasks\\edit.buj");
    t.TargetDir = QStringLiteral("D:\\Backup");
    t.DirList = QStringLiteral("C:\\data");
    TTaskEditor editor(program);
    ASSERT_TRUE(ApplyWizardTask(editor, t));
    const QString file = t.NewTaskName;
    {
        ModalDriver d;
        QString page;
        d.step([&page](QWidget *w) {
             page = child<QTabWidget>(w, "pcMain")->currentWidget()->objectName();
         })
            .key(Qt::Key_Escape);
        EXPECT_EQ(EditBackupTask(program, file, nullptr, nullptr, 1), file);
        EXPECT_TRUE(d.done());
        EXPECT_EQ(page, QStringLiteral("tsSettings"));
    }
    {
        ModalDriver d;
        d.step([](QWidget *w) {
             auto *form = qobject_cast<TBackupForm *>(w);
             ASSERT_NE(form, nullptr);
             EXPECT_EQ(form->pcMain->currentWidget()->objectName(), QStringLiteral("tsOptions"));
             form->PickSaveFile = [](const QString &, const QString &, const QString &) {
                 return QStringLiteral("C:\\Tasks\\renamed.buj");
             };
             click(w, "sbSaveTaskAs");
         })
            .key(Qt::Key_Escape);
        EXPECT_EQ(EditBackupTask(program, file, nullptr, nullptr, 2), QStringLiteral("C:\\Tasks\\renamed.buj"));
        EXPECT_TRUE(d.done());
    }
    {
        ModalDriver d;
        d.step([this, &file](QWidget *) { QFile::remove(drives.host(file)); }).key(Qt::Key_Escape);
        EXPECT_EQ(EditBackupTask(program, file), QString());
        EXPECT_TRUE(d.done());
    }
}

// "Add selected user directories" adds the user's folders that are there, by their Windows names;
// a folder the account lacks, or one that no drive shows, is reported by its box and left out.
TEST_F(Wizard, UserFoldersThatAreMissingAreReportedNotReplaced)
{
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    struct Restore
    {
        QByteArray home, config;
        ~Restore()
        {
            qputenv("HOME", home);
            qputenv("XDG_CONFIG_HOME", config);
        }
    } restore{oldHome, oldConfig};
    struct Case
    {
        const char *what;
        QString home; // host folder
        QStringList added;
        QStringList reported;
    };
    QTemporaryDir unmapped; // a home that no drive shows
    QDir().mkpath(unmapped.path() + QStringLiteral("/Documents"));
    QDir().mkpath(drives.host(QStringLiteral("C:\\home\\u\\Pictures")));
    QDir().mkpath(drives.host(QStringLiteral("C:\\home\\u\\.config")));
    const Case cases[] = {
        {"fresh account", drives.host(QStringLiteral("C:\\home\\u")),
         {QStringLiteral("C:\\home\\u\\.config"), QStringLiteral("C:\\home\\u\\Pictures")},
         {QStringLiteral("Documents"), QStringLiteral("Music"), QStringLiteral("Videos")}},
        {"home on no drive", unmapped.path(), {},
         {QStringLiteral("Documents"), QStringLiteral("Application Data"), QStringLiteral("Music"),
          QStringLiteral("Pictures"), QStringLiteral("Videos")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qputenv("HOME", c.home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (c.home + QStringLiteral("/.config")).toLocal8Bit());
        TWizardDialog dlg(program);
        hook(dlg);
        QStringList reported;
        ModalDriver d;
        d.step([&](QWidget *w) {
            click(w, "btnWizard");
            click(w, "btnNext2");
            ASSERT_EQ(page(w), QStringLiteral("tsSource"));
            click(w, "btMyFiles");
            QStringList added;
            auto *list = child<QListWidget>(w, "lbDirectories");
            for (int i = 0; i < list->count(); ++i)
                added << list->item(i)->text();
            added.sort();
            EXPECT_EQ(added, c.added);
            click(w, "btnCancel3");
        });
        for (int i = 0; i < c.reported.size(); ++i)
            d.stepNew([&](QWidget *box) {
                for (QLabel *l : box->findChildren<QLabel *>())
                    if (l->text().startsWith(QStringLiteral("Directory for")))
                        reported << l->text();
                box->close();
            });
        TBackupTask t;
        dlg.Execute(t);
        EXPECT_TRUE(d.done());
        QStringList want;
        for (const QString &r : c.reported)
            want << QStringLiteral("Directory for \"%1\" not found!").arg(r);
        EXPECT_EQ(reported, want);
    }
}
