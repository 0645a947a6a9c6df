// Screenshots of the five pages of the new-task wizard in the light and the dark style, at the
// scale this run was started with (CTest runs it at 1.0 and at 1.5), into <build>/screenshots,
// each with the readability checks of the shared helper.
#include "tasks/ui/WizardDlg.h"

#include "foundation/ProgramSettings.h"
#include "foundation/GetText.h"
#include "foundation/ProgramContext.h"
#include "ui/StyleUtils.h"

#include "support/TempDrives.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/ShotChecks.h"
#include "support/gui/StyleShots.h"

#include <QAbstractButton>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

using orvtest::ModalDriver;

namespace {

// Gives each screenshot run, one per pair of style and language, its own C and D drives holding
// one source file. The wizard runs modally, so the test first queues a step that clicks through
// the pages and takes a shot of each state, and then opens the dialog.
class WizardShots : public orvtest::StyleLanguageShots
{
protected:
    void SetUp() override
    {
        // The base class sets up first, before the file is written to the drives.
        StyleLanguageShots::SetUp();
        drives.write(QStringLiteral("C:\\data\\a.txt"), "a");
    }
    orvtest::TempDrives drives{{"C", "D"}};
};

} // namespace

TEST_P(WizardShots, EveryPage)
{
    TProgramContext program;
    TWizardDialog dlg(program);
    // Fixed answers replace the folder pickers, so the walk meets no second dialog that it would
    // have to close.
    dlg.PickFolder = [](const QString &, const QString &) { return QStringLiteral("D:\\Backup"); };
    dlg.PickFolders = [](const QString &, const QString &) {
        return QStringList{QStringLiteral("C:\\data"), QStringLiteral("C:\\Users\\Documents\\Projects")};
    };
    dlg.FreeAutoTask = [] { return 0; };
    // Parameters "light" and "en" give "light-en", so the first shot is named
    // "wizard-start-light-en" and no combination overwrites another's files.
    const QString style = QLatin1String(std::get<0>(GetParam())) + QLatin1Char('-') + QLatin1String(std::get<1>(GetParam()));
    ModalDriver d;
    // Registered before Execute, which blocks until the dialog closes. The clicks must keep this
    // order, as each Next button leads to the page shot after it.
    d.step([&](QWidget *w) {
        auto shot = [&](const char *name) { orvtest::shoot(w, QStringLiteral("wizard-%1-%2").arg(QLatin1String(name), style)); };
        shot("start");
        dlg.btnWizard->click();
        shot("destination");
        dlg.btnNext2->click();
        dlg.btFolder->click();
        shot("sources");
        dlg.btnNext3->click();
        shot("method");
        dlg.rbZipFiles->click();
        dlg.edZipName->setText(QStringLiteral("Save-%date%"));
        shot("method-zip");
        dlg.btnNext4->click();
        dlg.rbSched->click();
        shot("schedule");
        dlg.btnCancel5->click();
    });
    TBackupTask t;
    // The step ends with the last page's cancel button, which gives 2; done() then shows that the
    // walk was not skipped.
    EXPECT_EQ(dlg.Execute(t), 2);
    EXPECT_TRUE(d.done());
}

// Two styles by two languages make four runs. Their names join the parts with an underscore, as in
// "light_en", because GoogleTest does not allow a hyphen there.
INSTANTIATE_TEST_SUITE_P(StylesAndLanguages, WizardShots,
                         ::testing::Combine(::testing::Values("light", "dark"), ::testing::Values("en", "de")),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                         });
