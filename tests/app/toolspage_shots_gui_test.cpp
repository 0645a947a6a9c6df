// Screenshots of the tools page of the main window (its three sub-pages with a task each) and of
// the desktop shortcut dialog, in the light and the dark style, written into <build>/screenshots/
// for a look. CTest runs this program at the scale factors 1.0 and 1.5
// (QT_SCALE_FACTOR). Besides the pictures, every visible caption must fit its control.
#include "app/MainForm.h"
#include "app/DesktopIconDlg.h"
#include "app/ToolsPage.h"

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

// Adds nothing to the shared fixture, whose members (drives, own, form, runs, tag) the test uses
// directly. The separate type gives the suite its own name for TEST_P and for the instantiation
// below.
class ToolsPageShots : public mainshots::Fixture
{
};

} // namespace

// Runs once for every style and language pair. It writes a configuration and three task files,
// starts the main window on them, shoots the sub-pages in turn and then drives the modal shortcut
// dialog. The caption checks are EXPECTs, so a caption that is cut off still leaves its picture to
// look at.
TEST_P(ToolsPageShots, ThreeSubPagesAndTheShortcutDialog)
{
    // JobDir is the folder the task files below are written to, so the bare names put into the
    // lists later can be found there. The file has to exist before Run reads it through the /ini:
    // argument.
    drives.write(Ini, "[Config]\r\nJobDir=C:\\Tasks\\\r\nProtDir=C:\\Logs\\\r\n");
    drives.write(QStringLiteral("C:\\Tasks\\Weekly photos.rsj"),
                 "[Restore]\r\nSource=E:\\Backups\\Photos\\all.zip\r\nRestoreMode=2\r\nDestDir=C:\\Restored\r\n"
                 "Mode=6\r\nTimeCount=3\r\nFilterMode=1\r\nFilter=*.jpg\r\nOverwrite=1\r\n");
    drives.write(QStringLiteral("C:\\Tasks\\Documents.vfj"),
                 "[Verify]\r\nSource=E:\\Backups\\Documents\r\nDestDir=C:\\Users\\me\\Documents\r\nMode=3\r\nTimeCount=2\r\n");
    drives.write(QStringLiteral("C:\\Tasks\\Old archives.cuj"),
                 "[Cleanup]\r\nDirectory=E:\\Backups\r\nSubject=1\r\nFilterMode=1\r\nFilter=20*\r\nMode=4\r\nTimeCount=2\r\n"
                 "Types=1\r\nTypeList=zip;tmp\r\nSync=1\r\n");
    form = std::make_unique<TBuMainForm>(own.program);
    form->Control().SetRunService(&runs);
    TCmdLineContext context;
    form->Program().Run({QStringLiteral("/ini:") + Ini}, context);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TMainConfig &c = form->Program().Config;
    // No file is written for "Monthly.rsj", so the restore list also holds an entry whose task
    // file is missing.
    c.RestoreList = {{QStringLiteral("Weekly photos.rsj"), false}, {QStringLiteral("Monthly.rsj"), false}};
    c.VerifyList = {{QStringLiteral("Documents.vfj"), false}};
    c.CleanupList = {{QStringLiteral("Old archives.cuj"), false}};
    // The order must follow the page index passed to ShowToolsPage, because the name goes into
    // both the failure text and the picture's file name. With tag T the second page is saved as
    // "toolspage-verify-T".
    const char *const names[] = {"restore", "verify", "cleanup"};
    for (int i = 0; i < 3; ++i) {
        form->ShowToolsPage(i);
        const QStringList cut = clipped(form.get());
        EXPECT_TRUE(cut.isEmpty()) << names[i] << " " << tag.toStdString() << ": " << cut.join(u',').toStdString();
        save(form.get(), QStringLiteral("toolspage-") + QLatin1String(names[i]) + u'-' + tag);
    }

    TDesktopIconDialog dlg;
    int nr = -1, runAs = 0;
    QString args = QStringLiteral("/prompt:silent /end:shutdown"), desc = QStringLiteral("Backup: Daily"),
            name = QStringLiteral("Orv-Bu-Daily");
    // The steps are queued before Execute is called, because Execute is modal and does not return
    // until the dialog is closed: check the captions, grab the picture, press Escape. Escape
    // cancels, which is why Execute is expected to return false.
    orvtest::ModalDriver d;
    d.step([this](QWidget *w) {
         const QStringList cut = clipped(w);
         EXPECT_TRUE(cut.isEmpty()) << tag.toStdString() << ": " << cut.join(u',').toStdString();
     })
        .grab(QStringLiteral("desktopicondialog-") + tag + QStringLiteral(".png"))
        .key(Qt::Key_Escape);
    EXPECT_FALSE(dlg.Execute(QStringLiteral("Create Desktop shortcut to start backups"),
                             QStringLiteral("\"C:\\Tasks\\Daily.buj\""), nr, runAs, args, desc, name,
                             QStringLiteral("\"1: Daily\",\"2: Photos\"")));
    // A false result alone would not show that the dialog was looked at, so the driver must also
    // have worked through all its steps.
    EXPECT_TRUE(d.done());
}

INSTANTIATE_TEST_SUITE_P(StylesAndLanguages, ToolsPageShots,
                         ::testing::Combine(::testing::Values(QStringLiteral("light"), QStringLiteral("dark")),
                                            ::testing::Values(QStringLiteral("en"), QStringLiteral("de"))),
                         [](const auto &info) {
                             // Builds names such as "light_de". GoogleTest accepts only letters,
                             // digits and underscores here and needs every name to be unique, so a
                             // new style or language value must keep to that.
                             return (std::get<0>(info.param) + QLatin1Char('_') + std::get<1>(info.param)).toStdString();
                         });
