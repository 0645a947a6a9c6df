// The main window's settings import and utilities menu with the real pieces: an archive written
// by the export is imported through the window's file dialog, the configuration replaced and read
// again, the tasks put into the task folder the imported settings name and the window's list
// showing them; the utilities menu offers the companion programs that stand beside the program
// (the starter, found by its host name) and the user's programs, and reports one gone since.
#include "app/MainForm.h"
#include "app/ToolsPage.h"
#include <QToolButton>
#include "app/SettingsTransfer.h"
#include "foundation/ProgramSettings.h"
#include "foundation/FileUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/WaitUntil.h"
#include "support/gui/GuiScreens.h"
#include "support/gui/ModalDriver.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"
#include "foundation/ProgramContext.h"
#include "support/OwnProgramContext.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using orvtest::ModalDriver;

ORV_GUI_SCREENS("two-screens");

namespace {

const QString Ini = QStringLiteral("C:\\Cfg\\orvane.ini");

class MainWindowTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drives.write(QStringLiteral("C:\\Tasks\\a.buj"), "[Global]\r\nDestination=C:\\Backup\\\r\n");
        drives.write(QStringLiteral("C:\\Tools\\edit.exe"), "x");
        drives.write(Ini, "[Config]\r\nJobDir=C:\\Tasks\\\r\nProtDir=C:\\Logs\\\r\n"
                          "[MyBackup]\r\nCount=1\r\nTask0=a.buj\r\n"
                          "[Utilities]\r\nCount=2\r\nApp00=Editor|C:\\Tools\\edit.exe\r\nApp01=Gone|C:\\Tools\\gone.exe\r\n");
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        delete ShowTextDialog.data();
        form.reset();
        own.program.TaskFolder.clear();
    }
    void open(const TCmdLineContext &context = TCmdLineContext())
    {
        form = std::make_unique<TBuMainForm>(own.program);
        form->Program().Run({QStringLiteral("/ini:") + Ini}, context);
        ASSERT_FALSE(form->Program().Ends);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // The text of the message box a step finds, then the box closed.
    static ModalDriver::Step readBox(QString &text)
    {
        return [&text](QWidget *w) {
            for (QLabel *l : w->findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    text += l->text();
            QTest::keyClick(w, Qt::Key_Escape);
        };
    }

    orvtest::TempDrives drives;
    // the program's state of the test: handed to the main window, installed for the rest
    orvtest::OwnProgramContext own;
    std::unique_ptr<TBuMainForm> form;
};

TEST_F(MainWindowTransfer, ImportedPreferencesBringTheirTaskFolderAndList)
{
    // an archive of another configuration, written by the export
    drives.write(QStringLiteral("C:\\Other\\orvane.ini"),
                 "[Config]\r\nJobDir=C:\\NewTasks\\\r\nProtDir=C:\\Logs\\\r\n[MyBackup]\r\nCount=1\r\nTask0=n.buj\r\n"
                 "[MyRestore]\r\nCount=1\r\nTask0=r2.rsj\r\n");
    drives.write(QStringLiteral("C:\\Src\\n.buj"), "[Global]\r\nDestination=C:\\Elsewhere\\\r\n");
    drives.write(QStringLiteral("C:\\Src\\r2.rsj"), "[Restore]\r\nSource=C:\\Elsewhere\\\r\n");
    QDir().mkpath(drives.host(QStringLiteral("C:\\Out")));
    const TExportResult ex = ExportSettings(QStringLiteral("C:\\Out\\"), QStringLiteral("C:\\Other\\orvane.ini"),
                                            QStringLiteral("C:\\Src\\"));
    ASSERT_TRUE(ex.Error.isEmpty()) << ex.Error.toStdString();

    // this configuration's own restore list, on show in the tools page
    drives.write(QStringLiteral("C:\\Tasks\\old.rsj"), "[Restore]\r\nSource=C:\\Backup\\\r\n");
    drives.write(Ini, drives.read(Ini) + "[MyRestore]\r\nCount=1\r\nTask0=old.rsj\r\n");
    open();
    ASSERT_EQ(form->lbMyBackups->count(), 1);
    EXPECT_EQ(form->lbMyBackups->item(0)->text(), QStringLiteral("a.buj"));
    form->ShowToolsPage(0);
    ASSERT_EQ(form->ToolsPage()->Page(0)->lbList->count(), 1);
    form->sbBackup->click();
    QString report;
    ModalDriver driver;
    const QString host = drives.host(ex.Archive);
    driver.step([host](QWidget *w) {
              auto *dlg = qobject_cast<QFileDialog *>(w);
              ASSERT_NE(dlg, nullptr);
              EXPECT_EQ(dlg->defaultSuffix(), QStringLiteral("zip"));
              dlg->selectFile(host);
              QMetaObject::invokeMethod(dlg, "accept");
          })
        .stepNew(readBox(report));
    EXPECT_TRUE(form->ImportSettings(true));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(report, QStringLiteral("2 tasks successfully imported from \"C:\\Out\\OrvSave.zip\" to \"C:\\NewTasks\\\""));
    EXPECT_EQ(own.program.TaskFolder, QStringLiteral("C:\\NewTasks\\"));
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\NewTasks\\n.buj")));
    ASSERT_EQ(form->lbMyBackups->count(), 1);
    EXPECT_EQ(form->lbMyBackups->item(0)->text(), QStringLiteral("n.buj"));
    // the tools page shows the imported restore list, and keeps it
    form->ShowToolsPage(0);
    TToolSubPage *restore = form->ToolsPage()->Page(0);
    ASSERT_EQ(restore->lbList->count(), 1);
    EXPECT_EQ(restore->lbList->item(0)->text(), QStringLiteral("r2.rsj"));
    ASSERT_EQ(form->Program().Config.RestoreList.size(), 1);
    EXPECT_EQ(form->Program().Config.RestoreList.first().Name, QStringLiteral("r2.rsj"));
    TUnicodeIniFile ini(Ini, TUnicodeIniFile::TOpenMode::Read);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Config"), QStringLiteral("JobDir"), QString()), QStringLiteral("C:\\NewTasks\\"));
}

TEST_F(MainWindowTransfer, ExportThroughTheMenuAsksWritesAndRemembersTheFolder)
{
    QDir().mkpath(drives.host(QStringLiteral("C:\\Out")));
    open();
    const auto pickOut = [](QWidget *w) {
        auto *box = w->findChild<QComboBox *>(QStringLiteral("cbxSelectedDir"));
        ASSERT_NE(box, nullptr);
        box->setEditText(QStringLiteral("C:\\Out"));
        QTest::keyClick(w, Qt::Key_Return);
    };
    QString report;
    {
        ModalDriver driver;
        // Enter answers the question with "Continue"
        driver.key(Qt::Key_Return).stepNew(pickOut).stepNew(readBox(report));
        form->findChild<QAction *>(QStringLiteral("pmiExport"))->trigger();
        EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(report, QStringLiteral("1 tasks successfully exported to \"C:\\Out\\OrvSave.zip\""));
    const orvtest::ProgramResult r = orvtest::ProgramRun(QStringLiteral("unzip"))
                                         .args({QStringLiteral("-Z1"), drives.host(QStringLiteral("C:\\Out\\OrvSave.zip"))})
                                         .mergeOutput()
                                         .run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{"orvane.ini", "Tasks/a.buj"}));
    {
        TUnicodeIniFile ini(Ini, TUnicodeIniFile::TOpenMode::Read);
        EXPECT_EQ(ini.ReadString(QStringLiteral("Config"), QStringLiteral("LastExport"), QString()), QStringLiteral("C:\\Out\\"));
    }

    // again: the existing archive is replaced only after a Yes; No leaves it as it is
    const QByteArray first = drives.read(QStringLiteral("C:\\Out\\OrvSave.zip"));
    QString question;
    {
        ModalDriver driver;
        driver.click(QStringLiteral("Continue")).stepNew(pickOut).stepNew([&question](QWidget *w) {
            for (QLabel *l : w->findChildren<QLabel *>())
                question += l->text();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        form->findChild<QAction *>(QStringLiteral("pmiExport"))->trigger();
        EXPECT_TRUE(driver.done());
    }
    EXPECT_TRUE(question.contains(QStringLiteral("Archive \"C:\\Out\\OrvSave.zip\" already exists."))) << question.toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\OrvSave.zip")), first);
}

TEST_F(MainWindowTransfer, UtilitiesMenuStartsTheStarterBesideTheProgram)
{
    // the program's folder as the host has it, with the starter (no ".exe" on this host) and
    // none of the other companion programs
    QTemporaryDir programDir;
    const QString marker = programDir.filePath(QStringLiteral("started"));
    const QString starter = programDir.filePath(QStringLiteral("OrvStarter"));
    {
        QFile f(starter);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho started > \"" + marker.toUtf8() + "\"\n");
    }
    QFile::setPermissions(starter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TCmdLineContext context;
    context.ProgramHostFolder = programDir.path();
    open(context);
    auto *menu = form->findChild<QMenu *>(QStringLiteral("pmUtils"));
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    const QList<QAction *> a = menu->actions();
    QStringList names;
    for (QAction *x : a)
        if (x->isVisible())
            names << (x->isSeparator() ? QStringLiteral("-") : x->objectName());
    // no dead entries: the companion programs that are not there are not offered
    EXPECT_EQ(names, (QStringList{"", "-", "pmiOrvAgenda", "-", "miApp00"}));
    EXPECT_EQ(a.last()->text(), QStringLiteral("Editor"));
    EXPECT_TRUE(form->findChild<QAction *>(QStringLiteral("pmiExport"))->isEnabled());
    EXPECT_TRUE(form->findChild<QAction *>(QStringLiteral("pmiImport"))->isEnabled());
    EXPECT_TRUE(form->findChild<QAction *>(QStringLiteral("pmiUtilities"))->isEnabled());

    // "Start Backup under different account" starts the starter by its host name
    form->findChild<QAction *>(QStringLiteral("pmiOrvAgenda"))->trigger();
    EXPECT_TRUE(orvtest::waitUntil([&] { return QFile::exists(marker); }, 5000));
    // the notification menu offers the same programs
    if (QAction *tray = form->findChild<QAction *>(QStringLiteral("pmiOrvWatchTray"))) {
        EXPECT_EQ(tray->text(), QStringLiteral("Real time backup monitoring"));
        EXPECT_FALSE(tray->isVisible());
    }
    // a program gone since the menu opened is reported by name
    QFile::remove(starter);
    QString text;
    ModalDriver driver;
    driver.step(readBox(text));
    form->findChild<QAction *>(QStringLiteral("pmiOrvAgenda"))->trigger();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(text, QStringLiteral("Program \"OrvStarter.exe\" not found!"));
}

} // namespace
