// Screenshots of the scheduled-task wizard's pages and of its advanced and error-action
// dialogs in the light and the dark style, in English and German, at the scale the test runs with (1.0, and 1.5
// through QT_SCALE_FACTOR), written into <build>/screenshots/ and checked for clipped captions.
#include "app/AdvancedScheduleDlg.h"
#include "app/ErrorActionDlg.h"
#include "app/TaskSchedDlg.h"

#include "foundation/GetText.h"
#include "foundation/WinTask.h"
#include "support/ShippedLanguage.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/GuiScreens.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/ShotChecks.h"
#include "ui/StyleUtils.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

ORV_GUI_SCREENS("one-screen-1080");

namespace {

// The parameter is a pair of style and language. Both are process-wide settings, so they are
// applied before a test creates its widgets and undone afterwards.
class SchedShots : public ::testing::TestWithParam<std::tuple<QString, QString>>
{
protected:
    void SetUp() override
    {
        const auto [style, lang] = GetParam();
        orvtest::useShippedLanguage(lang);
        // The dark style has to be named before ApplyDarkStyle can switch to it; for "light" the
        // call gets false.
        SetDarkStyleName(DarkStyleName);
        ApplyDarkStyle(style == QLatin1String("dark"));
        win::setTaskStoreFolder(dir.file(QStringLiteral("tasks")));
    }
    void TearDown() override
    {
        win::setTaskStoreFolder(QString());
        ApplyDarkStyle(false);
        UseLanguage(QString());
        SetCatalogueFolder(QString());
    }
    orvtest::TempDir dir;
};

} // namespace

TEST_P(SchedShots, WizardPagesAndDialogs)
{
    // Makes a suffix such as "dark-de", so that the runs do not overwrite each other's pictures.
    const QString style = std::get<0>(GetParam()) + QLatin1Char('-') + std::get<1>(GetParam());
    orvtest::TempDrives drives;
    // Without this file the wizard would stop at the program page with a message.
    drives.write(QStringLiteral("C:\\Tasks\\Daily Backup.buj"), "[Global]\r\n");
    std::unique_ptr<TWinTaskScheduler> scheduler;
    ASSERT_EQ(OpenTaskScheduler(scheduler), 0u);
    TTaskScheduleDialog wizard;
    wizard.InitTaskScheduler(scheduler.get());
    wizard.SetProgramFile(QStringLiteral("C:\\Program Files\\Orvane\\orvane.exe"));
    orvtest::ModalDriver d(30000);
    // Return accepts the proposed task name, after which the wizard itself appears.
    d.key(Qt::Key_Return).stepNew([&](QWidget *w) {
        ASSERT_EQ(w, &wizard);
        // An end action enables the error-action button, so the picture shows it in use.
        wizard.rbEnd[4]->setChecked(true);
        orvtest::shoot(w, QStringLiteral("sched-program-") + style);
        wizard.btNext->click();
        // The order must match the indexes of rbCycle, because the loop pairs the two: index 1
        // gives "sched-weekly-" plus the suffix.
        static const char *const names[] = {"daily", "weekly", "monthly", "onetime", "logon", "wakeup"};
        for (int i = 0; i < 6; ++i) {
            wizard.rbCycle[i]->setChecked(true);
            // Lets pending events run, so that the page just switched to is laid out before it is
            // captured.
            QTest::qWait(0);
            orvtest::shoot(w, QStringLiteral("sched-%1-%2").arg(QLatin1String(names[i]), style));
        }
        wizard.btNext->click();
        // Brings up the password entry, which is hidden for the logged-on user.
        wizard.rbWithPassword->setChecked(true);
        QTest::qWait(0);
        orvtest::shoot(w, QStringLiteral("sched-account-") + style);
        // Cancelling makes Execute return 2 and registers nothing.
        wizard.btCancel->click();
    });
    EXPECT_EQ(wizard.Execute(-1, TOrvAction::Backup, QStringLiteral("C:\\Tasks\\"), QStringLiteral("C:\\Tasks\\Daily Backup.buj"),
                             QString()),
              2);
    EXPECT_TRUE(d.done());

    TAdvancedSettings s;
    // Both switches are on so that the fields depending on them are captured enabled.
    s.RepeatTask = true;
    s.UseLimit = true;
    orvtest::ModalDriver a;
    a.step([&](QWidget *w) { orvtest::shoot(w, QStringLiteral("sched-advanced-") + style); }).key(Qt::Key_Escape);
    AdvancedSchedule(s);
    // Bits 1 and 2, which tick the first two boxes.
    int mask = 3;
    orvtest::ModalDriver e;
    e.step([&](QWidget *w) { orvtest::shoot(w, QStringLiteral("sched-erroractions-") + style); }).key(Qt::Key_Escape);
    ErrorActions(QPoint(200, 200), QStringLiteral("Shutdown"), mask);
    scheduler.reset();
}

// Two styles times two languages give four runs.
INSTANTIATE_TEST_SUITE_P(StylesAndLanguages, SchedShots,
                         ::testing::Combine(::testing::Values(QStringLiteral("light"), QStringLiteral("dark")),
                                            ::testing::Values(QStringLiteral("en"), QStringLiteral("de"))));
