// Screenshots of the main window (an empty list, several tasks, a running backup, the menu of the
// notification icon) in the light and the dark style, in English and German, written into
// <build>/screenshots/ for a look. CTest runs this program at the scale factors 1.0 and 1.5
// (QT_SCALE_FACTOR). Besides the pictures, every visible caption must fit its control.
#include "app/MainForm.h"
#include "app/StartImmDlg.h"

#include "foundation/ProgramSettings.h"
#include "foundation/GetText.h"
#include "support/ShippedLanguage.h"
#include "support/TempDrives.h"
#include "support/gui/GuiScreens.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/ShotChecks.h"
#include "MainWindowShots.h"
#include "ui/StyleUtils.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"
#include "foundation/ProgramContext.h"
#include "support/OwnProgramContext.h"

// a desktop screen of 1920 x 1080 pixels (1280 x 720 at the scale 1.5)
ORV_GUI_SCREENS("one-screen-1080");

namespace {

const QString Ini = QStringLiteral("C:\\Cfg\\orvane.ini");

using mainshots::clipped;
using mainshots::save;

// Each test body runs once per style and language pair. The fixture's drives hold the program's
// files, runs stands in for the service that carries out backups, and tag tells the pictures of
// one pair from those of another.
class MainWindowShots : public mainshots::Fixture
{
protected:
    // Writes the configuration first, because Run reads it through the /ini: argument. Returns
    // void, as ASSERT_* requires; a failed one leaves this helper, not the calling test.
    void open(const QByteArray &iniText)
    {
        drives.write(Ini, iniText);
        form = std::make_unique<TBuMainForm>(own.program);
        // Set before the window is used, so that a click on the start button reaches runs and its
        // during hook.
        form->Control().SetRunService(&runs);
        TCmdLineContext context;
        form->Program().Run({QStringLiteral("/ini:") + Ini}, context);
        ASSERT_TRUE(form->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Uses EXPECT_* only, so after a failed check the caller still saves the picture that shows
    // the fault.
    void check(const QString &what)
    {
        const QStringList cut = clipped(form.get());
        EXPECT_TRUE(cut.isEmpty()) << what.toStdString() << " " << tag.toStdString() << ": "
                                   << cut.join(QStringLiteral(", ")).toStdString();
        // nothing outside the window
        for (QWidget *w : form->findChildren<QWidget *>()) {
            // geometry() is relative to the parent, so only direct children can be compared with
            // the form's own rect(). Deeper widgets and those without an object name are skipped.
            if (w->isVisible() && w->parentWidget() == form.get() && !w->objectName().isEmpty()) {
                EXPECT_TRUE(form->rect().contains(w->geometry())) << w->objectName().toStdString();
            }
        }
    }
};

} // namespace

TEST_P(MainWindowShots, EmptyListSeveralTasksRunningBackupAndTrayMenu)
{
    open("[Config]\r\nJobDir=C:\\Tasks\\\r\n");
    ASSERT_EQ(form->lbMyBackups->count(), 0);
    check(QStringLiteral("empty"));
    save(form.get(), QStringLiteral("mainwindow-empty-") + tag);
    // The old window has to go before open() is called again: make_unique builds the new form
    // before the assignment deletes the old one, so two main windows would exist for a moment.
    form->EndProgram();
    form.reset();

    drives.write(QStringLiteral("C:\\Data\\file.txt"), "x");
    drives.write(QStringLiteral("C:\\Tasks\\Documents every evening.buj"),
                 "[Global]\r\nDestination=C:\\Backup\\Documents\\\r\nDestMode=4\r\nZipName=docs\r\nCompress=1\r\n"
                 "Encrypt=1\r\nSendMail=1\r\nBakFiles=1\r\nLastBackup=2026-01-02 21:00\r\n"
                 "Note=\"Documents and pictures\",\"every evening\",\"kept for a year\"\r\n"
                 "DirCount=1\r\n[Dir000]\r\nEnabled=1\r\nSource=C:\\Data\r\n");
    drives.write(QStringLiteral("C:\\Tasks\\Mail.buj"), "[Global]\r\nDestination=Q:\\Backup\\\r\n");
    drives.write(QStringLiteral("C:\\Tasks\\Photos.buj"), "[Global]\r\nDestination=C:\\Backup\\Photos\\\r\n");
    // Count covers captions as well as tasks: Task0 and Task3 are "&==>" lines without a file, the
    // other three name files in JobDir, which gives the 5 rows expected below.
    open("[Config]\r\nJobDir=C:\\Tasks\\\r\n[MyBackup]\r\nCount=5\r\nTask0=&==> Daily\r\n"
         "Task1=Documents every evening.buj\r\nTask2=Mail.buj\r\nTask3=&==> Weekly\r\nTask4=Photos.buj\r\n"
         "[Backup]\r\nLastFile=C:\\Tasks\\Documents every evening.buj\r\n");
    ASSERT_EQ(form->lbMyBackups->count(), 5);
    check(QStringLiteral("tasks"));
    save(form.get(), QStringLiteral("mainwindow-tasks-") + tag);

    bool shot = false;
    // The window shows its running state only while the service works, so the checks and the
    // picture are made from inside the run.
    runs.during = [&] {
        EXPECT_TRUE(form->RunActive());
        EXPECT_FALSE(form->laRunning->text().isEmpty());
        check(QStringLiteral("running"));
        save(form.get(), QStringLiteral("mainwindow-running-") + tag);
        shot = true;
    };
    form->bbBuStart->click();
    // Without this flag a run that never called the hook would pass with its checks skipped.
    EXPECT_TRUE(shot);

    QMenu *menu = form->TrayMenu();
    // popup() takes global coordinates and returns at once, unlike exec(), so the test itself can
    // wait for the menu and save it.
    menu->popup(form->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    save(menu, QStringLiteral("traymenu-") + tag);
    menu->hide();
}

TEST_P(MainWindowShots, AutomaticBackupsPageAndScheduleDialog)
{
    drives.write(QStringLiteral("C:\\Tasks\\Documents every evening.buj"), "[Global]\r\nDestination=C:\\Backup\\\r\n");
    drives.write(QStringLiteral("C:\\Tasks\\Photos.buj"), "[Global]\r\nDestination=C:\\Backup\\Photos\\\r\n");
    // TaskCount matches the sections AutoTask0 and AutoTask1, which name their tasks by full path.
    open("[Config]\r\nJobDir=C:\\Tasks\\\r\nTaskCount=2\r\n"
         "[AutoTask0]\r\nName=C:\\Tasks\\Documents every evening.buj\r\nMode=3\r\nTime=0.875\r\nWeekDays=127\r\n"
         "[AutoTask1]\r\nName=C:\\Tasks\\Photos.buj\r\nMode=7\r\n");
    form->ShowAutoBackups(0);
    QWidget *page = form->findChild<QWidget *>(QStringLiteral("tsAutoBackup"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    check(QStringLiteral("automatic backups"));
    save(form.get(), QStringLiteral("autobackups-") + tag);
    auto *alt = page->findChild<QAbstractButton *>(QStringLiteral("bbAltSched"));
    ASSERT_NE(alt, nullptr);
    orvtest::ModalDriver d;
    // Queued before the click, since the modal dialog holds click() until it closes; Escape ends
    // it once the picture is taken. grab() is given the file name with ".png", save() without.
    d.grab(QStringLiteral("scheduledialog-") + tag + QStringLiteral(".png")).key(Qt::Key_Escape);
    alt->click();
    EXPECT_TRUE(d.done());
    // the question of the notification menu's "Start backups" items
    orvtest::ModalDriver imm;
    imm.grab(QStringLiteral("startimm-") + tag + QStringLiteral(".png")).key(Qt::Key_Escape);
    // Called directly, not through the menu, with the window's bottom right corner as global
    // position. The queued Escape must come back as siCancel.
    EXPECT_EQ(ShowStartImmDialog(form->mapToGlobal(QPoint(form->width(), form->height())),
                                 QStringLiteral("Documents every evening")),
              int(siCancel));
    EXPECT_TRUE(imm.done());
}

// Two styles times two languages make four instances of each test.
INSTANTIATE_TEST_SUITE_P(StylesAndLanguages, MainWindowShots,
                         ::testing::Combine(::testing::Values(QStringLiteral("light"), QStringLiteral("dark")),
                                            ::testing::Values(QStringLiteral("en"), QStringLiteral("de"))),
                         [](const auto &info) {
                             // Gives names such as "dark_de"; GoogleTest accepts only letters,
                             // digits and underscores here.
                             return (std::get<0>(info.param) + QLatin1Char('_') + std::get<1>(info.param))
                                 .toStdString();
                         });
