// Screenshots of the starter's window, its shortcut dialog and its mail dialog in the light and
// the dark style, at the scale this run was started with (CTest runs it at 1.0 and at 1.5), into
// <build>/screenshots. Each shot also checks what a person needs to read and reach: every
// control inside its window, no caption cut off.
#include "starter/AppDlg.h"
#include "starter/ShortcutDlg.h"
#include "starter/StarterMailDlg.h"
#include "starter/StarterMain.h"

#include "platform/WinPath.h"
#include "ui/RadioGroup.h"
#include "ui/StyleUtils.h"

#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/ShotChecks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

using orvtest::ModalDriver;
using orvtest::scaleTag;
using orvtest::shoot;

namespace {


// Runs with the name of a style as parameter and sets up settings in memory, with paths in a
// temporary folder.
class StarterShots : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        // The name has to be known before the dark style can be applied in the next line.
        SetDarkStyleName(DarkStyleName);
        ApplyDarkStyle(QLatin1String(GetParam()) == QLatin1String("dark"));
        QDir().mkpath(dir.file(QStringLiteral("cfg")));
        const QString cfg = win::fromHostPath(dir.file(QStringLiteral("cfg"))) + QLatin1Char('\\');
        // Files the windows may read or write lie in the temporary folder, not among the settings
        // of the user running the test.
        paths.AppPath = paths.SettingsFolder = paths.JobDir = cfg;
        paths.IniName = cfg + QStringLiteral("OrvStarter.ini");
        paths.OrvSettingsFile = cfg + QStringLiteral("orvane.ini");
        paths.LogName = cfg + QStringLiteral("OrvStarter.log");
        auto g = std::make_unique<TTaskProperties>(QStringLiteral("Nightly backups"));
        g->User = QStringLiteral("OFFICE\\backup");
        g->Pwd = QStringLiteral("pw");
        g->PwdPrompt = false;
        g->ParProc = true;
        g->StartDelay = 30;
        // These files need not exist: the group goes straight to the window, without
        // ReadStarterSettings, which would drop missing ones. The long names and the mix of
        // checked and unchecked tasks give the list something to show.
        g->AddTask(QStringLiteral("C:\\Users\\me\\Documents\\orvane\\Documents.buj"), true);
        g->AddTask(QStringLiteral("C:\\Users\\me\\Documents\\orvane\\Pictures and videos.buj"), false);
        g->AddTask(QStringLiteral("D:\\Projects\\Source code.buj"), true);
        g->AltLogDir = QStringLiteral("D:\\Logs\\Backups");
        settings.Groups.push_back(std::move(g));
        settings.Groups.push_back(std::make_unique<TTaskProperties>(QStringLiteral("Week end")));
    }
    void TearDown() override
    {
        // A test that stops early can leave a dialog open. Such windows are closed before the
        // style, which applies to the whole application, goes back to light.
        orvtest::closeLeftoverWindows();
        ApplyDarkStyle(false);
    }
    // Part of the picture names, so that the light and the dark run do not overwrite each other.
    QString tag() const { return QLatin1String(GetParam()); }

    orvtest::TempDir dir;
    TStarterPaths paths;
    TStarterRun run;
    TStarterSettings settings;
};

} // namespace

TEST_P(StarterShots, MainWindowAndDialogs)
{
    TMainForm form(settings, paths, run);
    // Selects the first group before the window is shown, so the picture has a filled task list.
    form.TaskIndex = 0;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    shoot(&form, QStringLiteral("starter-main-") + tag());
    form.resize(form.width() + 200, form.height() + 120);
    // Lets the layout take up the new size; otherwise the picture could show the old arrangement.
    QApplication::processEvents();
    shoot(&form, QStringLiteral("starter-main-wide-") + tag());

    ModalDriver d;
    // The step is registered before the click, because the click opens a modal dialog and returns
    // after it is closed. The step therefore has to close the dialog itself.
    d.step([this](QWidget *w) {
        auto *dlg = static_cast<TShortcutDialog *>(w);
        dlg->rgAction->Item(5)->click();
        shoot(w, QStringLiteral("starter-shortcut-") + tag());
        w->close();
    });
    form.bbDesktopClick();
    // Fails if the dialog did not appear and the step was not run, which would otherwise just mean
    // a missing picture.
    EXPECT_TRUE(d.done());

    ModalDriver m;
    m.step([this](QWidget *w) {
        auto *dlg = static_cast<TStarterMailDialog *>(w);
        dlg->cbSmtp->setEditText(QStringLiteral("smtp.example.org"));
        // Fills in a server and a recipient so that the picture shows the dialog in use.
        dlg->lbRecipients->addItem(QStringLiteral("admin@example.org"));
        shoot(w, QStringLiteral("starter-mail-") + tag());
        w->close();
    });
    form.MailBtnClick();
    EXPECT_TRUE(m.done());

    ModalDriver a;
    a.step([this](QWidget *w) {
        auto *dlg = static_cast<TAppDialog *>(w);
        dlg->edFileManager->setText(QStringLiteral("C:\\Program Files\\Files\\files.exe"));
        // A quoted program followed by an argument, long enough to test the width of the field.
        dlg->cbApplication->setEditText(QStringLiteral("\"C:\\Windows\\notepad.exe\" C:\\Logs\\backup.log"));
        shoot(w, QStringLiteral("starter-app-") + tag());
        w->close();
    });
    form.bbStartAppClick();
    EXPECT_TRUE(a.done());
    form.close();
}

// The strings serve both as the switch in SetUp and as the tag in the picture names, so a new
// value would run in the light style unless SetUp knows it.
INSTANTIATE_TEST_SUITE_P(Styles, StarterShots, ::testing::Values("light", "dark"));
