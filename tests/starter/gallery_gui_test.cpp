// The gallery of the starter: its window and every dialog its buttons open (and the dialogs
// behind their "..." buttons), in the light and the dark style, in English and German; CTest runs
// it at the scales 1.0 and 1.5. Each window gets the checks of the program's gallery (controls
// inside the window, captions not cut off, no overlap, no shared accelerator, Tab reaches every
// enabled control once, Enter and Esc as the form kit defines) and a PNG in
// <build>/screenshots/gallery/.
#include "starter/StarterMain.h"

#include "foundation/GetText.h"
#include "platform/WinPath.h"
#include "support/ShippedLanguage.h"
#include "support/TestSupport.h"
#include "support/gui/Gallery.h"
#include "support/gui/ModalDriver.h"
#include "ui/StyleUtils.h"

#include <QAbstractButton>
#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

namespace {

class StarterGallery : public ::testing::TestWithParam<std::tuple<QString, QString>>
{
protected:
    void SetUp() override
    {
        const auto [style, lang] = GetParam();
        orvtest::useShippedLanguage(lang);
        SetDarkStyleName(DarkStyleName);
        ApplyDarkStyle(style == QLatin1String("dark"));
        tag = QStringLiteral("starter-") + style + QLatin1Char('-') + lang;
        QDir().mkpath(dir.file(QStringLiteral("cfg")));
        const QString cfg = win::fromHostPath(dir.file(QStringLiteral("cfg"))) + QLatin1Char('\\');
        paths.AppPath = paths.SettingsFolder = paths.JobDir = cfg;
        paths.IniName = cfg + QStringLiteral("OrvStarter.ini");
        paths.OrvSettingsFile = cfg + QStringLiteral("orvane.ini");
        paths.LogName = cfg + QStringLiteral("OrvStarter.log");
        auto g = std::make_unique<TTaskProperties>(QStringLiteral("Nightly backups"));
        g->User = QStringLiteral("OFFICE\\backup");
        g->PwdPrompt = true;
        g->AddTask(QStringLiteral("C:\\Users\\me\\Documents\\orvane\\Documents.buj"), true);
        g->AddTask(QStringLiteral("D:\\Projects\\Source code.buj"), false);
        settings.Groups.push_back(std::move(g));
        settings.Groups.push_back(std::make_unique<TTaskProperties>(QStringLiteral("Week end")));
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        ApplyDarkStyle(false);
        UseLanguage(QString());
        SetCatalogueFolder(QString());
    }
    orvtest::TempDir dir;
    TStarterPaths paths;
    TStarterRun run;
    TStarterSettings settings;
    QString tag;
};

} // namespace

TEST_P(StarterGallery, WindowAndEverythingItsButtonsOpen)
{
    TMainForm form(settings, paths, run);
    form.TaskIndex = 0;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    orvtest::Gallery g(tag);
    // buttons that open dialogs; not those that start runs, programs or the task scheduler
    g.follow = [](QAbstractButton *b) {
        static const QRegularExpression opens(
            QStringLiteral("^(bbNewGroup|bbEditGroups|bbAddTask|bbLogDir|bbMail|bbStartApp|bbDesktop|bbInfo)$"));
        return opens.match(b->objectName()).hasMatch();
    };
    g.skip = [](QAbstractButton *b) {
        static const QRegularExpression leave(
            QStringLiteral("^(bbStart|bbQuit|bbRemTask|bbEditTask|bbNewWinTask|bbEditWinTask|bbShowOrvLog|bbShowLog)$"));
        return leave.match(b->objectName()).hasMatch();
    };
    g.visit(&form, QStringLiteral("main"));
    EXPECT_GE(g.shots().size(), 5) << g.shots().join(QLatin1Char(' ')).toStdString();
    form.close();
}

INSTANTIATE_TEST_SUITE_P(StylesAndLanguages, StarterGallery,
                         ::testing::Combine(::testing::Values(QStringLiteral("light"), QStringLiteral("dark")),
                                            ::testing::Values(QStringLiteral("en"), QStringLiteral("de"))),
                         [](const auto &info) {
                             return (std::get<0>(info.param) + QLatin1Char('_') + std::get<1>(info.param))
                                 .toStdString();
                         });
