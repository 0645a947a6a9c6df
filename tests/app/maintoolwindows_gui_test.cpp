// The main window opens the restore, verify and clean-up windows: from the notification menu and
// for a tool task file handed to it, and its close writes the tools' sections of the
// configuration file.
#include "app/MainForm.h"

#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/InitProg.h"
#include "foundation/MemIniFile.h"
#include "foundation/OrvUtils.h"
#include "tools/ui/CleanupDlg.h"
#include "tools/ui/RestoreDlg.h"
#include "tools/ui/ToolWindows.h"
#include "tasks/ToolTasks.h"
#include "platform/WinTaskService.h"

#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"
#include "foundation/ProgramContext.h"
#include "support/OwnProgramContext.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {

// Runs the main window on temporary drives and checks that it opens the tool windows, lends them
// its wizard and version message, and saves their settings. SetUp writes a small settings file,
// puts in a run service that does nothing and starts the program with that file. The tool windows
// are modal, so a test queues its ModalDriver steps before the call that opens the window; the
// steps store what they see in local variables, which are checked once the call has returned.
class NoRuns : public TRunService
{
public:
    TBuResult DoBackupJob(const TRunRequest &) override { return TBuResult::OK; }
};

const QString Ini = QStringLiteral("C:\\Cfg\\orvane.ini");

class MainToolWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // JobDir makes C:\Tasks the task folder, which is where the tests put their task files.
        drives.write(Ini, "[Config]\r\nJobDir=C:\\Tasks\\\r\nProtDir=C:\\Logs\\\r\n");
        form = std::make_unique<TBuMainForm>(own.program);
        // Set before Run, so a backup begun during the start would already reach the stub. The
        // form gets only a pointer; runs is a member of the fixture and lives until after TearDown
        // has deleted the form.
        form->Control().SetRunService(&runs);
        TCmdLineContext context;
        form->Program().Run({QStringLiteral("/ini:") + Ini}, context);
        // A failed ASSERT in SetUp makes gtest skip the test body, so the tests need not check the
        // form again.
        ASSERT_TRUE(form->isVisible());
    }
    void TearDown() override
    {
        // Leftover windows are closed while the main window still exists, and the form is deleted
        // before own, whose program state it uses.
        orvtest::closeLeftoverWindows();
        form.reset();
        own.program.TaskFolder.clear();
    }

    orvtest::TempDrives drives;
    NoRuns runs;
    // the program's state of the test: handed to the main window, installed for the rest
    orvtest::OwnProgramContext own;
    std::unique_ptr<TBuMainForm> form;
};

} // namespace

TEST_F(MainToolWindows, NotificationMenuAndTaskFilesOpenTheToolWindows)
{
    QAction *entry = nullptr;
    for (QAction *a : form->findChildren<QAction *>())
        if (a->objectName() == QLatin1String("pmiRestoreWindow"))
            entry = a;
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    QString shown;
    {
        // The driver must have its step before trigger is called: trigger does not return until
        // the restore window is closed, and the step is what closes it.
        ModalDriver d;
        d.step([&shown](QWidget *w) {
            shown = w->objectName();
            qobject_cast<TToolForm *>(w)->bbtBack->click();
        });
        entry->trigger();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(shown, QStringLiteral("RestoreDialog"));

    TCleanupSettings c;
    // Fills in the whole settings record first, so only the folder differs from the defaults in
    // the saved task.
    InitCleanupSettings(c);
    c.Directory = QStringLiteral("E:\\Old");
    drives.write(QStringLiteral("C:\\Tasks\\a.buj"), "[Global]\r\n"); // the task folder
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\old.cuj"), c));
    {
        ModalDriver d;
        d.step([&shown](QWidget *w) {
            auto *cw = qobject_cast<TCleanUpDialog *>(w);
            // An ASSERT inside a lambda leaves only that lambda, not the test, so the checks after
            // the call still run.
            ASSERT_NE(cw, nullptr);
            shown = cw->cbDir->currentText();
            cw->bbtBack->click();
        });
        EXPECT_EQ(form->OpenToolTask(TToolKind::Cleanup, QStringLiteral("C:\\Tasks\\old.cuj")), 3);
        EXPECT_TRUE(d.done());
    }
    // The variable still held "RestoreDialog" from the first window, so this also proves that the
    // second step ran and that the folder came from the task file.
    EXPECT_EQ(shown, QStringLiteral("E:\\Old"));

    // the main window's close writes the clean-up section with the folder's history
    EXPECT_TRUE(form->SaveConfig());
    // Opened only after SaveConfig, so it reads the file as saved.
    TMemIniFile ini(Ini);
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Cleanup")));
}

// The tool window's "Scheduled tasks" button opens the main window's scheduled-task wizard for
// the window's task file.
TEST_F(MainToolWindows, SchedulerButtonOfAToolWindowOpensTheWizardForItsTaskFile)
{
    orvtest::TempDir store;
    // Points the scheduled-task store at a temporary folder for the length of this test.
    win::setTaskStoreFolder(store.file(QStringLiteral("tasks")));
    TCleanupSettings c;
    InitCleanupSettings(c);
    c.Directory = QStringLiteral("E:\\Old");
    drives.write(QStringLiteral("C:\\Tasks\\a.buj"), "[Global]\r\n");
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\old.cuj"), c));
    bool enabled = false;
    QString wizardName, wizardTexts;
    {
        ModalDriver d(20000);
        // The steps follow the chain of windows: the tool window, the question about the current
        // settings, the wizard, and what is still open after it. Each click opens the next window
        // while the one before is still waiting.
        d.step([&](QWidget *w) {
             auto *cw = qobject_cast<TToolForm *>(w);
             ASSERT_NE(cw, nullptr);
             enabled = cw->btnSchedTask->isEnabled();
             cw->btnSchedTask->click(); // "Use current settings?" opens
         })
            .stepNew([](QWidget *w) {
                // Finds the button by its result instead of its caption, so the wording does not
                // matter. The loop is left right after the click, because the dialog and its
                // buttons may be gone by then.
                for (TButton *b : w->findChildren<TButton *>())
                    if (b->isVisible() && b->ModalResult() == mrYes) {
                        b->click(); // the wizard opens
                        return;
                    }
                ADD_FAILURE() << "no Yes in " << w->windowTitle().toStdString();
            })
            .stepNew([&](QWidget *w) {
                // the wizard's first question: the name of the new scheduled task
                wizardName = w->objectName();
                // A bar ends each text, so a search for "Cleanup-old|" does not match a longer
                // name such as Cleanup-old2.
                for (QLineEdit *e : w->findChildren<QLineEdit *>())
                    wizardTexts += e->text() + u'|';
                for (QLabel *l : w->findChildren<QLabel *>())
                    wizardTexts += l->text() + u'|';
                // Closes the wizard at its first question, before a task has been set up.
                w->close();
            })
            .stepNew([](QWidget *w) {
                // Handles either window that may be left, so the chain ends without a window
                // blocking the call.
                if (auto *cw = qobject_cast<TToolForm *>(w))
                    cw->bbtBack->click();
                else
                    w->close();
            });
        form->OpenToolTask(TToolKind::Cleanup, QStringLiteral("C:\\Tasks\\old.cuj"));
        EXPECT_TRUE(d.done());
        // No window had to be closed by the watchdog; the steps themselves ended each one.
        EXPECT_EQ(d.watchdogClosed(), 0);
    }
    EXPECT_TRUE(enabled);
    // a clean-up task named after the window's task file
    EXPECT_FALSE(wizardName.isEmpty());
    // The suggested name is "Cleanup-" and the base name of the task file: old.cuj gives
    // Cleanup-old.
    EXPECT_TRUE(wizardTexts.contains(QStringLiteral("Cleanup-old|"))) << wizardTexts.toStdString();
    EXPECT_TRUE(wizardTexts.contains(QStringLiteral("Name of new scheduled task:"))) << wizardTexts.toStdString();
    // The folder setting is global and would otherwise go on pointing into the temporary folder
    // after store has removed it.
    win::setTaskStoreFolder(QString());
}

// The version button of a tool window shows the main window's version message.
TEST_F(MainToolWindows, VersionButtonOfAToolWindowShowsTheProgramsVersion)
{
    QAction *entry = nullptr;
    for (QAction *a : form->findChildren<QAction *>())
        if (a->objectName() == QLatin1String("pmiRestoreWindow"))
            entry = a;
    ASSERT_NE(entry, nullptr);
    QString message;
    ModalDriver d;
    d.step([](QWidget *w) {
         auto *tw = qobject_cast<TToolForm *>(w);
         ASSERT_NE(tw, nullptr);
         ASSERT_TRUE(tw->bbtInfo->isEnabled());
         tw->bbtInfo->click();
     })
        .stepNew([&message](QWidget *w) {
            // Collects the labels into one text, so the checks below do not depend on which label
            // holds which part.
            for (QLabel *l : w->findChildren<QLabel *>())
                message += l->text() + u'\n';
            w->close();
        })
        .step([](QWidget *w) {
            if (auto *tw = qobject_cast<TToolForm *>(w))
                tw->bbtBack->click();
        });
    entry->trigger();
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(message.contains(QStringLiteral("Version ") + QApplication::applicationVersion()))
        << message.toStdString();
    // The first 20 characters are enough to recognise the notice.
    EXPECT_TRUE(message.contains(NoticeText().left(20))) << message.toStdString();
    // the version once, with the date the program was built after it
    const TProgramIdentity &identity = *own.program.Identity;
    EXPECT_EQ(message.count(GetProgVersion(identity, 3, QStringLiteral("0.0.0.0"))), 1) << message.toStdString();
    // Stops here when there is no build date, since the text expected next is made from it.
    ASSERT_GT(ProgramBuildDate(identity), 0);
    // The version is followed by a closing bracket, a dash and the date, so version 1.2.3 has to
    // appear as "1.2.3) - " and then the date.
    EXPECT_TRUE(message.contains(GetProgVersion(identity, 3, QStringLiteral("0.0.0.0")) + QStringLiteral(") - ")
                                 + DateToStr(ProgramBuildDate(identity))))
        << message.toStdString();
}
