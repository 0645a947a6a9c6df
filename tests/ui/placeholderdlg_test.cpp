// Placeholder picker, character table and text input.
#include "support/gui/ModalDriver.h"
#include "ui/WinUtils.h"
#include "ui/CharTableDlg.h"
#include "ui/InputTextDlg.h"
#include "ui/PlaceholderDlg.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {
// Runs the pickers modally with queued steps and checks the text or code they return, along with
// the history list that the text input maintains. Steps either press buttons by object name or
// cast the widget to its dialog class to select items directly. In the last test one dialog opens
// another, so its steps must follow the order in which the windows come to the front. Parsing,
// placeholder text and item lists are also checked without a dialog.
void press(QWidget *w, const char *name)
{
    w->findChild<QAbstractButton *>(QString::fromLatin1(name))->click();
}
} // namespace

TEST(PlaceholderDialog, PreselectionAndCancel)
{
    struct Case
    {
        TPhType pt;
        const char *expected;
    } cases[] = {{TPhType::Time, "%date%"},       {TPhType::Path, "%orvapath%"},  {TPhType::Mail, "%taskname%"},
                 {TPhType::PreEx, "%taskname%"}, {TPhType::PostEx, "%taskname%"}, {TPhType::BuLog, "%date%"},
                 {TPhType::OtherLog, "%date%"},  {TPhType::Portable, "%device%"}};
    for (const Case &c : cases) {
        ModalDriver d;
        // Return accepts whatever is selected when the dialog opens, so the result reveals the
        // default item for each type.
        d.key(Qt::Key_Return);
        EXPECT_EQ(ShowPlaceholderDialog(CenterScreenPos, c.pt), QString::fromLatin1(c.expected)) << int(c.pt);
        EXPECT_TRUE(d.done());
    }
    ModalDriver d;
    d.key(Qt::Key_Escape);
    // A cancelled dialog gives an empty string, which no item selected by default above does.
    EXPECT_EQ(ShowPlaceholderDialog(CenterScreenPos, TPhType::Path), QString());
    EXPECT_TRUE(d.done());
}

// Some items are links: selecting one changes the page instead of standing for a placeholder.
// Others carry a cycle number, whose field is visible only for them and whose upper limit depends
// on the item.
TEST(PlaceholderDialog, PagesLinksAndCycles)
{
    ModalDriver d;
    int maxDays = 0, maxVersions = 0;
    bool hiddenAfterOther = false;
    d.step([&](QWidget *w) {
        auto *dlg = static_cast<TPlaceHolderDialog *>(w);
        dlg->SelectItem(TPhPage::DateTime, 12); // "Other": the time page, its first item, no cycle field
        EXPECT_EQ(dlg->CurrentPage(), TPhPage::Time);
        EXPECT_EQ(dlg->ItemIndex(TPhPage::Time), 0);
        hiddenAfterOther = !dlg->reCycle->isVisible();
        // Versions are selected first and days last, because the last selection decides the
        // result. Reading the maximum after each one shows that the limit follows the item.
        dlg->SelectItem(TPhPage::Time, 6); // alternating versions
        maxVersions = dlg->reCycle->maximum();
        dlg->SelectItem(TPhPage::Time, 3); // alternating days
        maxDays = dlg->reCycle->maximum();
        EXPECT_TRUE(dlg->reCycle->isVisible());
        // The number takes the place of the "?" in the item's text, so 7 with the days item gives
        // "%d#7%".
        dlg->reCycle->setValue(7);
        press(w, "OKBtn");
    });
    EXPECT_EQ(ShowPlaceholderDialog(CenterScreenPos, TPhType::Time), QStringLiteral("%d#7%"));
    EXPECT_TRUE(hiddenAfterOther);
    EXPECT_EQ(maxDays, 366);
    EXPECT_EQ(maxVersions, 99);

    QString mailCaption;
    d.step([&](QWidget *w) {
        auto *dlg = static_cast<TPlaceHolderDialog *>(w);
        mailCaption = dlg->Page(TPhPage::Mail).Group->title();
        press(w, "OKBtn");
    });
    // Only the caption matters here, so the returned placeholder is not examined.
    ShowPlaceholderDialog(CenterScreenPos, TPhType::Mail, QStringLiteral("subject"));
    EXPECT_EQ(mailCaption, QStringLiteral("Placeholder for subject"));

    d.step([](QWidget *w) {
        auto *dlg = static_cast<TPlaceHolderDialog *>(w);
        // A link from the path page to the system page; the next selection is made on the page it
        // leads to.
        dlg->SelectItem(TPhPage::Path, 9); // other environment variables
        EXPECT_EQ(dlg->CurrentPage(), TPhPage::System);
        dlg->SelectItem(TPhPage::System, 6);
        press(w, "OKBtn");
    });
    EXPECT_EQ(ShowPlaceholderDialog(QPoint(50, 50), TPhType::Path), QStringLiteral("%programfiles(x86)%"));

    d.step([](QWidget *w) {
        auto *dlg = static_cast<TPlaceHolderDialog *>(w);
        // This link leads to a page shared with the other types, and OK then returns the item
        // chosen there, not the link.
        dlg->SelectItem(TPhPage::PostExec, 0); // "Date and time"
        EXPECT_EQ(dlg->CurrentPage(), TPhPage::DateTime);
        dlg->SelectItem(TPhPage::DateTime, 11);
        press(w, "OKBtn");
    });
    EXPECT_EQ(ShowPlaceholderDialog(CenterScreenPos, TPhType::PostEx), QStringLiteral("%year%"));
    EXPECT_TRUE(d.done());

    // The cycle number 4 replaces the "?" and the rest of the text stays.
    EXPECT_EQ(PlaceholderText(TPhItem{QString(), QStringLiteral("%w#?%"), std::nullopt}, 4), QStringLiteral("%w#4%"));
    // The limits follow the calendar unit in the text: up to 53 weeks in a year, 12 months.
    EXPECT_EQ(CycleMaximum(QStringLiteral("%w#?%")), 53);
    EXPECT_EQ(CycleMaximum(QStringLiteral("%m#?%")), 12);
    // Compared with each other and not with fixed numbers: the list for after the run has two more
    // items than the one for before it.
    EXPECT_EQ(PlaceholderItems(TPhPage::PreExec).size() + 2, PlaceholderItems(TPhPage::PostExec).size());
    EXPECT_EQ(PlaceholderItems(TPhPage::Portable).size(), 13);
}

// The parser reports bad input as -1, whereas the dialog reports a cancel as 0. Hexadecimal digits
// of either case are accepted up to FF, so "100" fails, as do "g1" and an empty text.
TEST(CharTable, HexValueSelectsAndCancelGivesZero)
{
    EXPECT_EQ(ParseCharCode(QStringLiteral("41")), 0x41);
    EXPECT_EQ(ParseCharCode(QStringLiteral("ff")), 0xFF);
    EXPECT_EQ(ParseCharCode(QStringLiteral("100")), -1);
    EXPECT_EQ(ParseCharCode(QStringLiteral("g1")), -1);
    EXPECT_EQ(ParseCharCode(QString()), -1);

    ModalDriver d;
    d.step([](QWidget *w) {
        auto *e = w->findChild<QLineEdit *>(QStringLiteral("leValue"));
        // The focus is set explicitly because the typed keys are meant for this field and not for
        // the grid.
        e->setFocus();
        QTest::keyClicks(e, QStringLiteral("41"));
        press(w, "SelectBtn");
    });
    EXPECT_EQ(ShowCharTable(CenterScreenPos, QString()), 0x41);
    d.step([](QWidget *w) {
        auto *e = w->findChild<QLineEdit *>(QStringLiteral("leValue"));
        QTest::keyClicks(e, QStringLiteral("e9"));
        QTest::keyClicks(e, QStringLiteral("zz")); // not hexadecimal: ignored
        press(w, "CancelBtn");
    });
    // A valid value, e9, had been typed before the cancel, and it must not be returned.
    EXPECT_EQ(ShowCharTable(CenterScreenPos, QString()), 0);
    d.step([](QWidget *w) {
        auto *dlg = static_cast<TCharTableDialog *>(w);
        dlg->SelectHex(QStringLiteral("7E"));
        // Row 7 and column 14 are the cell of 7E, as 7 * 16 + 14 = 126. Emitting the signal
        // replaces a real double click, and since the step presses no button, the signal itself
        // must close the dialog with that character.
        emit dlg->CharGrid->cellDoubleClicked(7, 14);
    });
    EXPECT_EQ(ShowCharTable(CenterScreenPos, QString()), 0x7E);
    EXPECT_TRUE(d.done());
}

TEST(InputText, HistoryListAndCharacterTable)
{
    ModalDriver d;
    d.step([](QWidget *w) {
        w->findChild<QComboBox *>(QStringLiteral("TextField"))->setEditText(QStringLiteral("delta"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    // Deliberately unsorted. The new entry goes to the top, and with true as the argument after
    // the list the older ones come back in alphabetical order.
    QStringList list{"charlie", "alpha", "bravo"};
    QString text = QStringLiteral("x");
    EXPECT_TRUE(InputTextEx(CenterScreenPos, QString(), QStringLiteral("Name"), false, QString(), &list, true, text));
    EXPECT_EQ(text, QStringLiteral("delta"));
    EXPECT_EQ(list, (QStringList{"delta", "alpha", "bravo", "charlie"}));

    // An existing entry moves to the top; Cancel leaves list and text alone.
    d.step([](QWidget *w) {
        // Differs from the stored "bravo" only in case. It counts as the same entry, so the list
        // keeps its four items and takes the new spelling.
        w->findChild<QComboBox *>(QStringLiteral("TextField"))->setEditText(QStringLiteral("BRAVO"));
        press(w, "OKBtn");
    });
    EXPECT_TRUE(InputTextEx(CenterScreenPos, QString(), QString(), false, QString(), &list, false, text));
    // With false as the argument after the list, the remaining entries keep their previous order:
    // "delta" stays ahead of "alpha".
    EXPECT_EQ(list, (QStringList{"BRAVO", "delta", "alpha", "charlie"}));
    d.step([](QWidget *w) {
        w->findChild<QComboBox *>(QStringLiteral("TextField"))->setEditText(QStringLiteral("echo"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    EXPECT_FALSE(InputTextEx(CenterScreenPos, QString(), QString(), false, QString(), &list, false, text));
    EXPECT_EQ(text, QStringLiteral("BRAVO"));
    // Still four entries, so "echo" was not added.
    EXPECT_EQ(list.size(), 4);

    // The character table appends its choice at the end of the text.
    bool tableShown = false;
    d.step([&](QWidget *w) {
        tableShown = w->findChild<QWidget *>(QStringLiteral("CharTabBtn"))->isVisible();
        // This opens the table on top of the input dialog. The next step therefore handles the new
        // window, and the one after it returns to the input dialog.
        press(w, "CharTabBtn");
    });
    d.stepNew([](QWidget *table) {
        // Hexadecimal 23 is "#", the character expected after "Filter".
        static_cast<TCharTableDialog *>(table)->SelectHex(QStringLiteral("23"));
        press(table, "SelectBtn");
    });
    d.step([](QWidget *w) { press(w, "OKBtn"); });
    text = QStringLiteral("Filter");
    EXPECT_TRUE(InputText(CenterScreenPos, QStringLiteral("Name"), QString(), true, text));
    EXPECT_EQ(text, QStringLiteral("Filter#"));
    EXPECT_TRUE(tableShown);
    EXPECT_TRUE(d.done());
}
