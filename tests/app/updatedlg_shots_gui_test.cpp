// The update offer and the download window: the answers of the offer (Yes writes the choices
// back, No, Later by Esc and by the automatic close), and screenshots of both windows in the
// light and the dark style, in English and German, at the scales 1.0 and 1.5 (QT_SCALE_FACTOR).
#include "app/UpdateDlg.h"

#include "foundation/GetText.h"
#include "support/ShippedLanguage.h"
#include "support/gui/GuiScreens.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/ShotChecks.h"
#include "ui/StyleUtils.h"

#include <QTest>
#include <gtest/gtest.h>
#include "OrvTestPaths.h"

ORV_GUI_SCREENS("one-screen-1080");

namespace {

TEST(UpdateDialog, Answers)
{
    // Every row starts with hash choice 2 and deletion on, and the step changes both to 1 and off
    // before it closes the window. The last two columns therefore tell whether those changes
    // reached the caller: 1 and false after Yes, the untouched 2 and true otherwise.
    struct Case {
        const char *action;   // button object name, "esc" or "timer"
        bool showNo, autoClose;
        TModalResult result;
        int hashBack;
        bool deleteBack;
    } cases[] = {
        {"btnOk", true, false, mrYes, 1, false},     // the choices made go back
        {"btnNo", true, false, mrNo, 2, true},       // everything else leaves them
        {"btnCancel", false, false, mrCancel, 2, true},
        {"esc", false, false, mrCancel, 2, true},
        {"timer", true, true, mrCancel, 2, true},    // the automatic close is "Later"
    };
    for (const Case &c : cases) {
        int hash = 2;
        bool del = true;
        orvtest::ModalDriver d;
        // ShowUpdateDialog does not return until the window is closed, so the step that answers it
        // has to be registered beforehand.
        d.step([&](QWidget *w) {
            auto *dlg = qobject_cast<TUpdateDialog *>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->laHint->text(), QStringLiteral("There is an update available to\nOrvane Version 6.3.40"));
            EXPECT_EQ(dlg->btnNo->isVisible(), c.showNo);
            // The timer runs only when the automatic close was asked for; its interval of ten
            // seconds is set in either case.
            EXPECT_EQ(dlg->tmAutoClose->Enabled(), c.autoClose);
            EXPECT_EQ(dlg->tmAutoClose->Interval(), 10000);
            EXPECT_EQ(dlg->rgHashAlgo->ItemIndex(), 2);
            EXPECT_TRUE(dlg->cbdelete->isChecked());
            dlg->rgHashAlgo->SetItemIndex(1);
            dlg->cbdelete->setChecked(false);
            const QString a = QString::fromLatin1(c.action);
            if (a == QLatin1String("esc"))
                QTest::keyClick(dlg, Qt::Key_Escape);
            else if (a == QLatin1String("timer"))
                dlg->tmAutoClose->Fire();
            else
                dlg->findChild<TButton *>(a)->click();
        });
        EXPECT_EQ(ShowUpdateDialog(QStringLiteral("6.3.40"), c.showNo, c.autoClose, hash, del), c.result) << c.action;
        // Without this, a step that never ran, and with it all its checks, would go unnoticed.
        EXPECT_TRUE(d.done());
        EXPECT_EQ(hash, c.hashBack) << c.action;
        EXPECT_EQ(del, c.deleteBack) << c.action;
    }
}

class UpdateShots : public ::testing::TestWithParam<std::tuple<QString, QString>>
{
protected:
    void SetUp() override
    {
        // The parameter is the pair of style and language; together they form the tag that keeps
        // the pictures apart, for example updatedialog-dark-de.
        const auto [style, lang] = GetParam();
        orvtest::useShippedLanguage(lang);
        SetDarkStyleName(DarkStyleName);
        ApplyDarkStyle(style == QLatin1String("dark"));
        tag = QStringLiteral("%1-%2").arg(style, lang);
    }
    void TearDown() override
    {
        // Style and language apply to the whole process, so they are put back for the tests that
        // follow, after windows still open have been closed.
        orvtest::closeLeftoverWindows();
        ApplyDarkStyle(false);
        UseLanguage(QString());
        SetCatalogueFolder(QString());
    }
    QString tag;
};

TEST_P(UpdateShots, OfferAndDownload)
{
    TUpdateDialog dlg;
    int hash = 2;
    bool del = true;
    orvtest::ModalDriver d;
    // Execute blocks while the offer is open, so the picture is taken inside the step, and Esc
    // then lets Execute return.
    d.step([&](QWidget *w) {
        orvtest::shoot(w, QStringLiteral("updatedialog-") + tag);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    dlg.Execute(QStringLiteral("6.3.40"), true, false, hash, del);
    EXPECT_TRUE(d.done());

    // The download window is only filled with sample values and shown; no transfer is started. A
    // value of 42 leaves the bar partly filled, so both its colours can be judged.
    TDownload dl;
    dl.setWindowTitle(DownloadTitle(QStringLiteral("6.3.40")));
    dl.edURL->setText(QStringLiteral("https://orvane.example.org/orvane/download/orv-setup-6340.exe"));
    dl.edFilename->setText(QStringLiteral("C:\\Users\\Anna\\Documents\\orvane\\Setup\\orv-setup-6340.exe"));
    dl.pbDownload->setValue(42);
    dl.show();
    // A window that is not yet exposed may not have been painted, and the picture would be taken
    // too early.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dl));
    orvtest::shoot(&dl, QStringLiteral("download-") + tag);
}

INSTANTIATE_TEST_SUITE_P(StylesAndLanguages, UpdateShots,
                         ::testing::Combine(::testing::Values(QStringLiteral("light"), QStringLiteral("dark")),
                                            ::testing::Values(QStringLiteral("en"), QStringLiteral("de"))),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the parts are joined as dark_de, not with the hyphen of
                             // the picture tag.
                             return (std::get<0>(info.param) + QLatin1Char('_') + std::get<1>(info.param))
                                 .toStdString();
                         });

} // namespace
