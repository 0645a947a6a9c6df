// Screenshots of the nine pages of the preferences dialog in the light and the dark style, in
// English and German, at the scale the test runs with (1.0, and 1.5 through QT_SCALE_FACTOR),
// written into <build>/screenshots/; each is checked for clipped captions and controls outside.
#include "app/PrefsDialog.h"

#include "foundation/GetText.h"
#include "support/ShippedLanguage.h"
#include "support/gui/GuiScreens.h"
#include "support/gui/ShotChecks.h"
#include "ui/StyleUtils.h"

#include "PrefsTestSupport.h"

#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

// Takes one picture of each preferences page for each pairing of style and language, 36 per run of
// the suite. The fixture switches program-wide state (language, dark style, dialog hooks) before
// the dialog is built and resets it afterwards, so the four parameter sets do not affect each
// other. The test then fills a settings record, loads it into a dialog, shows the window and walks
// through the pages, handing each to the screenshot helper under a name made of page, style and
// language.
ORV_GUI_SCREENS("one-screen-1080");

namespace {

class PrefsShots : public ::testing::TestWithParam<std::tuple<QString, QString>>
{
protected:
    void SetUp() override
    {
        const auto [style, lang] = GetParam();
        orvtest::useShippedLanguage(lang);
        SetDarkStyleName(DarkStyleName);
        ApplyDarkStyle(style == QLatin1String("dark"));
        tag = QStringLiteral("%1-%2").arg(style, lang);
        // Saved before the two hooks below are replaced, because TearDown restores the whole set
        // from this copy.
        hooks = PrefsHooks();
        // A fixed list keeps the printer page independent of the machine's own printers. "Office
        // laser" is also the printer chosen in the test's settings, so the page has a matching
        // entry to select.
        PrefsHooks().PrinterNames = [] { return QStringList{QStringLiteral("Office laser"), QStringLiteral("PDF")}; };
        PrefsHooks().HybridShown = true;
    }
    void TearDown() override
    {
        PrefsHooks() = hooks;
        ApplyDarkStyle(false);
        UseLanguage(QString());
        SetCatalogueFolder(QString());
    }
    QString tag;
    TPrefsHooks hooks;
};

TEST_P(PrefsShots, EveryPage)
{
    prefstest::Place place;
    TOrvSettings s;
    SetDefaultSettings(s, QStringLiteral("C:\\Docs\\orvane\\"), QStringLiteral("Drive?"));
    // 57 is 0x38 plus level 1; the two flags are added so that the log page is shown with more of
    // its options in use.
    s.LogSettings.LogMode = 57 | lmTaskLog | lmDeletePrevious;
    s.LogSettings.LogDelSettings = {2, 4, 2, 0};
    s.PrinterSettings.PrtName = QStringLiteral("Office laser");
    s.StartSettings.ProxySettings = {true, QStringLiteral("proxy.example.org"), QStringLiteral("anna"), QStringLiteral("pw"), 8080};
    s.OtherSettings.DefaultTask = QStringLiteral("C:\\Docs\\orvane\\Daily documents.buj");
    s.Directories.LogDir = QStringLiteral("C:\\Backup logs\\");
    TPrefsContext context;
    context.DefTaskDir = QStringLiteral("C:\\Docs\\orvane\\");
    context.UserDataDir = QStringLiteral("C:\\AppData\\orvane6\\");
    TPrefsDialog dlg(place.program, context);
    dlg.LoadSettings(s);
    EXPECT_TRUE(dlg.cbContextMenu->isEnabled());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The order must follow the page numbers of ShowPage, since the index picks both the page and
    // its file name. A new page needs a name here and a higher loop limit.
    static const char *const names[] = {"view", "start", "shutdown", "copy", "seccopies",
                                        "log", "printer", "directories", "other"};
    for (int page = 0; page < 9; ++page) {
        dlg.ShowPage(page);
        // Lets Qt handle the pending layout and paint events of the page just shown before its
        // picture is taken.
        QTest::qWait(0);
        orvtest::shoot(&dlg, QStringLiteral("prefs-%1-%2").arg(QLatin1String(names[page]), tag));
    }
    dlg.close();
}

INSTANTIATE_TEST_SUITE_P(StylesAndLanguages, PrefsShots,
                         ::testing::Combine(::testing::Values(QStringLiteral("light"), QStringLiteral("dark")),
                                            ::testing::Values(QStringLiteral("en"), QStringLiteral("de"))),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, hence "light_en" here but "light-en" in the file names.
                             return (std::get<0>(info.param) + QLatin1Char('_') + std::get<1>(info.param))
                                 .toStdString();
                         });

} // namespace
