// The task window's commands that reach the main window, with the real main window behind them:
// the desktop shortcut of the open task (or of one of its automatic backups) written into the
// redirected desktop folder, and the verify window opened on the task's backup.
#include "foundation/ProgramContext.h"
#include "support/OwnProgramContext.h"
#include "app/EngineRunService.h"
#include "app/DesktopIconDlg.h"
#include "app/MainForm.h"
#include "engine/VssApi.h"
#include "tasks/OptionRules.h"
#include "tasks/ui/BackupForm.h"
#include "tools/ui/VerifyDlg.h"

#include "foundation/ProgramSettings.h"
#include "foundation/FileUtils.h"
#include "foundation/InitProg.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {

class Runs : public TRunService
{
public:
    TBuResult DoBackupJob(const TRunRequest &) override { return TBuResult::OK; }
};

const QString Ini = QStringLiteral("C:\\Cfg\\orvane.ini");

class TaskWindowCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drives.write(QStringLiteral("C:\\Tasks\\Daily.buj"),
                     "[Global]\r\nDestination=E:\\Backup\\\r\nDestMode=3\r\nDirCount=1\r\n"
                     "[Dir000]\r\nEnabled=1\r\nSource=C:\\data\\docs\r\n");
        drives.write(QStringLiteral("C:\\data\\docs\\a.txt"), "a");
        drives.write(Ini, "[Config]\r\nJobDir=C:\\Tasks\\\r\nProtDir=C:\\Logs\\\r\nTaskCount=2\r\n"
                          "[AutoTask1]\r\nName=C:\\Tasks\\Daily.buj\r\nMode=3\r\n"
                          "[MyBackup]\r\nCount=1\r\nTask0=Daily.buj\r\n");
        form = std::make_unique<TBuMainForm>(own.program);
        form->Control().SetRunService(&runs);
        TCmdLineContext context;
        form->Program().Run({QStringLiteral("/ini:") + Ini}, context);
        ASSERT_FALSE(form->Program().Ends);
        form->ShortcutFolder = QStringLiteral("C:\\Desk");
        // the program the links start: the test program, on a drive of its own
        drives.addDrive('P', QCoreApplication::applicationDirPath());
        drives.write(QStringLiteral("C:\\Desk\\keep"), "");
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        FreeVerifyWindow();
        form.reset();
        own.program.TaskFolder.clear();
    }

    orvtest::TempDrives drives{{"C", "E"}};
    Runs runs;
    // the program's state of the test: handed to the main window, installed for the rest
    orvtest::OwnProgramContext own;
    std::unique_ptr<TBuMainForm> form;
};

} // namespace

// "Shortcut" in the task window: the dialog of the main window with the task, then the link that
// starts the task; a second one for the task's automatic backup replaces it after the question.
TEST_F(TaskWindowCommands, ShortcutOfTheOpenTaskGoesToTheDesktop)
{
    const QString link = QStringLiteral("C:\\Desk\\Orv-Bu-Daily.desktop");
    QString tasks, name, desc;
    QByteArray first;
    ModalDriver d;
    d.step([](QWidget *w) { w->findChild<QAbstractButton *>(QStringLiteral("bbShortcut"))->click(); })
        .stepNew([&](QWidget *w) {
            auto *dlg = qobject_cast<TDesktopIconDialog *>(w);
            ASSERT_NE(dlg, nullptr) << w->objectName().toStdString();
            tasks = dlg->edTasks->text();
            name = dlg->edShortcut->text();
            desc = dlg->edDescription->text();
            dlg->btOk->click();
        })
        .step([&](QWidget *w) {
            first = drives.read(link);
            // the automatic backup of the task instead, from the main menu
            auto *a = w->findChild<QAction *>(QStringLiteral("itmThisTask"));
            QString texts;
            for (QLabel *l : w->findChildren<QLabel *>())
                texts += l->text() + u'|';
            ASSERT_NE(a, nullptr) << w->objectName().toStdString() << " " << texts.toStdString();
            a->trigger();
        })
        .stepNew([](QWidget *w) {
            auto *dlg = qobject_cast<TDesktopIconDialog *>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->ChooseAutoTask(2); // after the heading and "All by request": the first automatic backup
            dlg->btOk->click();
        })
        .click(QStringLiteral("&Yes")) // replace the shortcut
        .step([](QWidget *w) { w->close(); });
    form->EditBackupTask(QStringLiteral("C:\\Tasks\\Daily.buj"));
    EXPECT_TRUE(d.done());
    EXPECT_EQ(tasks, QStringLiteral("\"C:\\Tasks\\Daily.buj\""));
    EXPECT_EQ(name, QStringLiteral("Orv-Bu-Daily"));
    EXPECT_EQ(desc, QStringLiteral("Backup: Daily"));
    // the task file in quotes, then the switch and the options of the dialog
    EXPECT_NE(first.indexOf("Comment=Backup: Daily"), -1) << first.toStdString();
    EXPECT_NE(first.indexOf("X-Orvane-Arguments=\"C:\\\\Tasks\\\\Daily.buj\" /force"), -1) << first.toStdString();
    // the automatic backup by number instead of the task file
    const QByteArray entry = drives.read(link);
    EXPECT_NE(entry.indexOf("X-Orvane-Arguments=#2 /force"), -1) << entry.toStdString();
    EXPECT_NE(entry.indexOf("Comment=Automatic backup 2: Daily"), -1) << entry.toStdString();
}

// "Verify backup ..." opens the verify window on the backup's folder, compared with the parent of
// the first source folder (storage by root folder).
TEST_F(TaskWindowCommands, VerifyOpensTheVerifyWindowOnTheBackup)
{
    TVerifySettings seen;
    ModalDriver d;
    d.step([](QWidget *w) { w->findChild<QAction *>(QStringLiteral("itmVerifyBackup"))->trigger(); })
        .stepNew([&seen](QWidget *w) {
            auto *v = qobject_cast<TVerifyDialog *>(w);
            ASSERT_NE(v, nullptr) << w->objectName().toStdString();
            seen = v->Settings();
            EXPECT_EQ(v->cbSource->currentText(), QStringLiteral("E:\\Backup\\"));
            w->close();
        })
        .step([](QWidget *w) { w->close(); });
    form->EditBackupTask(QStringLiteral("C:\\Tasks\\Daily.buj"));
    EXPECT_TRUE(d.done());
    EXPECT_EQ(seen.Source, QStringLiteral("E:\\Backup\\"));
    EXPECT_EQ(seen.DestDir, QStringLiteral("C:\\data"));
    EXPECT_FALSE(seen.Origin);
    EXPECT_EQ(seen.VerifyMode, 0);
    EXPECT_FALSE(seen.FtpBackup);
}

// "Use volume shadow copy" asks the backup engine whether the service is there: with a provider
// the option is no longer blocked for want of one, without it the window says why it is off.
TEST_F(TaskWindowCommands, ShadowCopyOptionAsksTheEngineForTheService)
{
    TVssFunctions provider;
    provider.CreateVssBackupComponentsInternal = [](IVssBackupComponentsPtr &) { return vss::E_UNEXPECTED; };
    provider.VssFreeSnapshotPropertiesInternal = [](TVssSnapshotProp &) {};
    const QString notThere = VssBlockText(TVssBlock::NotAvailable);
    for (const bool there : {true, false}) {
        SCOPED_TRACE(there ? "with a provider" : "without");
        SetVssFunctions(there ? &provider : nullptr);
        QString reason;
        ModalDriver d;
        d.step([&reason](QWidget *w) {
            reason = w->findChild<QLabel *>(QStringLiteral("laVssReason"))->text();
            w->close();
        });
        form->EditBackupTask(QStringLiteral("C:\\Tasks\\Daily.buj"));
        EXPECT_TRUE(d.done());
        EXPECT_EQ(reason == notThere, !there) << reason.toStdString();
    }
    SetVssFunctions(nullptr);
}
