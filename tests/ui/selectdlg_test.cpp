// The selection dialog: button grid, results, option box and preselection.
#include "support/gui/ModalDriver.h"
#include "support/gui/TabWalk.h"
#include "ui/SelectDlg.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {
// Together with the cancel button, which comes last, these make five buttons, Button0 to Button4.
const TButtonArray kFour = {QStringLiteral("Start"), QStringLiteral("Edit"), QStringLiteral("Show"),
                            QStringLiteral("Later")};

// Looks a button up by its zero-based index. With n captions the indexes 0 to n - 1 are the
// captions and n is the cancel button; a higher index finds nothing and gives null, so i must not
// exceed the number of captions.
TButton *button(QWidget *w, int i)
{
    return w->findChild<TButton *>(QStringLiteral("Button%1").arg(i));
}
} // namespace

TEST(SelectDialog, FourCaptionsMakeTwoRowsRightAligned)
{
    // Three columns of 105 with gaps of 5 run from x = 50 to 375, and a margin of 10 makes 385.
    // The text needs just 100 + 60 = 160, so here the buttons decide the width.
    const TSelectLayout lay = SelectDialogLayout(5, 105, 11, 100, 1, false, false, 0);
    ASSERT_EQ(lay.ButtonRects.size(), 5);
    EXPECT_EQ(lay.ClientWidth, 385);
    // Integer division matters in both values: 11 * 24 / 10 gives a button height of 26, and 26 *
    // 30 / 26 gives 30 from one row to the next.
    const int bh = 11 * 24 / 10;
    const int step = bh * 30 / 26;
    const int y0 = lay.ButtonRects[0].y();
    EXPECT_EQ(lay.ButtonRects[0], QRect(50, y0, 105, bh));
    EXPECT_EQ(lay.ButtonRects[1].x(), 160);
    EXPECT_EQ(lay.ButtonRects[2].x(), 270);
    EXPECT_EQ(lay.ButtonRects[3], QRect(160, y0 + step, 105, bh)); // second row, right-aligned
    EXPECT_EQ(lay.ButtonRects[4], QRect(270, y0 + step, 105, bh));
    // With y0 = 53 this is 53 + 30 + 30 + 5 = 118.
    EXPECT_EQ(lay.ClientHeight, y0 + step + step + 5);
    // message: top 10, height (11*12/10)*lines + 10; buttons 2*10 below it
    EXPECT_EQ(lay.MessageRect, QRect(50, 10, 385 - 60, 13 + 10));
    EXPECT_EQ(y0, 10 + 23 + 20);

    // a wide text widens the dialog; a bold one by a quarter more
    EXPECT_EQ(SelectDialogLayout(2, 105, 11, 500, 1, false, false, 0).ClientWidth, 560);
    // The bold text counts as 500 * 5 / 4 = 625, and the 60 beside the message make 685.
    EXPECT_EQ(SelectDialogLayout(2, 105, 11, 500, 1, true, false, 0).ClientWidth, 685);
    // the option box pushes the buttons down by its height
    const TSelectLayout withOption = SelectDialogLayout(2, 105, 11, 100, 1, false, true, 17);
    // The box starts at y = 48, and its height of 17 moves the first button row from 53 to 70.
    EXPECT_EQ(withOption.OptionRect, QRect(50, 53 - 5, 385 - 60, 17));
    EXPECT_EQ(withOption.ButtonRects[0].y(), 53 + 17);
}

TEST(SelectDialog, ResultsOfButtonsEscCloseBoxAndOption)
{
    struct Case
    {
        const char *what;
        // Queues the input before the dialog opens, because ShowSelectDialog does not return until
        // the dialog is closed.
        std::function<void(ModalDriver &)> drive;
        TButtonArray captions;
        QString option;
        // The button index plus 0x100 for a ticked option: 0x102 focuses Button2 and ticks the
        // box, so Enter gives 2 + 256 = 258. With 0, or with 9 for four captions, the focus goes
        // to the cancel button.
        int preSelection;
        // The index of the pressed button, plus 256 if the option is ticked. Esc gives a plain -1
        // even though 0x100 ticked the option beforehand. Without captions the cancel button is
        // the sole one and gives its index 0 instead of -1.
        int expected;
    } cases[] = {
        {"second button with the option ticked",
         [](ModalDriver &d) {
             d.step([](QWidget *w) {
                 w->findChild<QCheckBox *>(QStringLiteral("cbOption"))->setChecked(true);
                 button(w, 1)->click();
             });
         },
         kFour, QStringLiteral("Remember"), 0, 257},
        {"Esc", [](ModalDriver &d) { d.key(Qt::Key_Escape); }, kFour, QStringLiteral("Remember"), 0x100, -1},
        {"close box", [](ModalDriver &d) { d.closeBox(); }, kFour, QString(), 0, -1},
        {"cancel button", [](ModalDriver &d) { d.click(QStringLiteral("Cancel")); }, kFour, QString(), 0, -1},
        {"the only button", [](ModalDriver &d) { d.click(QStringLiteral("Cancel")); }, {}, QString(), 0, 0},
        {"preselection focuses button 2 and ticks the option: Enter", [](ModalDriver &d) { d.key(Qt::Key_Return); },
         kFour, QStringLiteral("Remember"), 0x102, 2 + 256},
        {"no preselection: Enter presses the cancel button", [](ModalDriver &d) { d.key(Qt::Key_Return); }, kFour,
         QString(), 0, -1},
        {"preselection above the captions: cancel button", [](ModalDriver &d) { d.key(Qt::Key_Return); }, kFour,
         QString(), 9, -1},
    };
    for (const Case &c : cases) {
        ModalDriver d;
        c.drive(d);
        EXPECT_EQ(ShowSelectDialog(QStringLiteral("Backup task"), QStringLiteral("What shall happen?"), TMsgDlgType::Confirmation,
                                   {}, c.captions, c.option, 0, c.preSelection, QString()),
                  c.expected)
            << c.what;
        EXPECT_TRUE(d.done()) << c.what;
    }
    // The global pointer must be null again after the last dialog has closed.
    EXPECT_EQ(SelectDialog, nullptr);
}

TEST(SelectDialog, CaptionsTitleAndCustomCancel)
{
    ModalDriver d;
    QString title, last;
    int buttons = 0;
    // The values are copied out while the dialog is open, as its widgets cannot be relied on once
    // the call has returned.
    d.step([&](QWidget *w) {
        title = w->windowTitle();
        buttons = int(w->findChildren<TButton *>().size());
        last = button(w, 2)->text();
        EXPECT_EQ(QApplication::focusWidget(), button(w, 2));
        EXPECT_FALSE(w->findChild<QCheckBox *>(QStringLiteral("cbOption"))->isVisible());
    }).key(Qt::Key_Escape);
    // The empty title makes the dialog take its title from the message type, and the empty option
    // text leaves the check box hidden.
    EXPECT_EQ(ShowSelectDialogAt(QPoint(100, 100), QString(), QStringLiteral("Pick one"), TMsgDlgType::Warning, {},
                                 {QStringLiteral("A"), QStringLiteral("B")}, QString(), 0, 0, QStringLiteral("&Skip")),
              -1);
    EXPECT_EQ(title, QStringLiteral("Warning"));
    EXPECT_EQ(buttons, 3);
    EXPECT_EQ(last, QStringLiteral("&Skip"));
}

// The question shows from the start which button has the focus (the one Enter presses), before
// any key was pressed.
TEST(SelectDialog, TheFocusedButtonShowsItOnOpen)
{
    QImage focused, plain;
    QString name;
    ModalDriver d;
    d.step([&](QWidget *w) {
        QWidget *f = QApplication::focusWidget();
        ASSERT_TRUE(f && f->window() == w);
        name = f->objectName();
        // Both pictures are of the same widget, taken before and after it loses the focus, so a
        // difference between them comes from how the focus is drawn.
        focused = f->grab().toImage();
        f->clearFocus();
        plain = f->grab().toImage();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    ShowSelectDialog(QStringLiteral("Orvane"), QStringLiteral("Default or import?"), TMsgDlgType::Confirmation, {},
                     TButtonArray{QStringLiteral("Default"), QStringLiteral("Import")}, QStringLiteral("Customize"), 0, 0,
                     QString());
    EXPECT_TRUE(d.done());
    EXPECT_FALSE(name.isEmpty());
    EXPECT_NE(focused, plain) << name.toStdString() << " looks the same with and without the focus";
}
