// Screenshots of the utility programs dialog and of the questions before a settings export and
// import, in the light and the dark style, in English and German, at the scales 1.0 and 1.5.
#include "app/AppListDlg.h"

#include "foundation/GetText.h"
#include "support/ShippedLanguage.h"
#include "support/gui/GuiScreens.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/ShotChecks.h"
#include "ui/SelectDlg.h"
#include "ui/StyleUtils.h"

#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

ORV_GUI_SCREENS("one-screen-1080");

namespace {

// Each case gets a style and a language. Both are set for the whole program, so SetUp applies them
// and TearDown puts them back, or the next case would start in the wrong look or language.
class AppListShots : public ::testing::TestWithParam<std::tuple<QString, QString>>
{
protected:
    void SetUp() override
    {
        const auto [style, lang] = GetParam();
        orvtest::useShippedLanguage(lang);
        SetDarkStyleName(DarkStyleName);
        ApplyDarkStyle(style == QLatin1String("dark"));
        // Ends every image name of the case, so that the four combinations do not overwrite each
        // other, as in "applistdialog-dark-de".
        tag = QStringLiteral("%1-%2").arg(style, lang);
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        ApplyDarkStyle(false);
        UseLanguage(QString());
        SetCatalogueFolder(QString());
    }
    QString tag;
};

TEST_P(AppListShots, DialogAndTransferQuestions)
{
    TAppListDialog dlg;
    dlg.setWindowTitle(gtx("Edit list of utility programs"));
    dlg.AppList.AddApp(QStringLiteral("Text editor"), QStringLiteral("C:\\Program Files\\Editor\\editor.exe"));
    dlg.AppList.AddApp(QStringLiteral("Disk check"), QStringLiteral("C:\\Tools\\diskcheck.exe"));
    dlg.ShowList(1);
    dlg.show();
    // The dialog is shown without a modal loop, so the test itself has to wait until the window is
    // on screen before it takes the picture.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    orvtest::shoot(&dlg, QStringLiteral("applistdialog-") + tag);
    dlg.close();

    // the questions of "Export" and "Import", with the main window's texts
    const QString exportText =
        gtx("Export the program preferences and all configured tasks (backups, restores, etc.),") + QStringLiteral("\r\n")
        + gtx("preferably to a USB stick, so that you can import them later if necessary,") + QStringLiteral("\r\n")
        + gtx("e.g. in the event of problems or for use on another computer?");
    const QString importText =
        gtx("Do you want to import the formerly exported program preferences and task files?") + QStringLiteral("\r\n")
        + gtx("The current preferences (if selected) and all existing tasks of same name will be overwritten!");
    // The titles stay untranslated here and pass through gtx() at the call, while the texts are
    // translated already. Only the import question has an option text; the export question passes
    // an empty one.
    const struct { const char *name, *title; QString text, option; } boxes[] = {
        {"exportquestion-", "Export program preferences and task files", exportText, QString()},
        {"importquestion-", "Import program preferences and task files", importText, gtx("Import program preferences")},
    };
    for (const auto &b : boxes) {
        orvtest::ModalDriver driver;
        const QString name = QLatin1String(b.name) + tag;
        // The name is captured by value because the step runs later, inside the modal call below.
        // Escape then closes the question, which must come back as a negative result and not as
        // the index of a button.
        driver.step([name](QWidget *w) { orvtest::shoot(w, name); }).key(Qt::Key_Escape);
        EXPECT_LT(ShowSelectDialogAt(QPoint(100, 100), gtx(b.title), b.text, TMsgDlgType::Confirmation, {},
                                     TButtonArray{gtx("Continue")}, b.option),
                  0);
        EXPECT_TRUE(driver.done());
    }
}

INSTANTIATE_TEST_SUITE_P(StylesAndLanguages, AppListShots,
                         ::testing::Combine(::testing::Values(QStringLiteral("light"), QStringLiteral("dark")),
                                            ::testing::Values(QStringLiteral("en"), QStringLiteral("de"))),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, hence "dark_de" here although the images use a hyphen.
                             return (std::get<0>(info.param) + QLatin1Char('_') + std::get<1>(info.param))
                                 .toStdString();
                         });

} // namespace
