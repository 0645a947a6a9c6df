// Check combo box and check group box: texts of the checked items, bit masks, the default
// item, clicks and the space bar in the open list, the caption check box of a group.
#include "ui/CheckComboBox.h"
#include "ui/CheckGroupBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Each item is its long text, a bar and its short text. The position is also the bit in the masks:
// Monday is bit 0, Sunday bit 6.
const QStringList Weekdays = {"Monday|Mo", "Tuesday|Tu", "Wednesday|We", "Thursday|Th",
                              "Friday|Fr", "Saturday|Sa", "Sunday|Su"};

void fillWeekdays(TCheckComboBox &box)
{
    for (const QString &d : Weekdays)
        box.AddChecked(d, false);
}
} // namespace

TEST(CheckComboRules, TextsAndMasks)
{
    struct Case
    {
        QList<bool> checked;
        const char *shortTexts;
        const char *longTexts;
        quint32 mask;
    } cases[] = {
        {{true, false, false, false, true, false, false}, "Mo,Fr", "Monday,Friday", 0x11},
        {{false, false, false, false, false, false, true}, "Su", "Sunday", 0x40},
        {{false, false, false, false, false, false, false}, "", "", 0},
        {{true, true, true, true, true, true, true}, "Mo,Tu,We,Th,Fr,Sa,Su",
         "Monday,Tuesday,Wednesday,Thursday,Friday,Saturday,Sunday", 0x7F},
    };
    // For the first case items 0 and 4 are checked, so the mask is 1 + 16 = 0x11; all seven give
    // 0x7F.
    for (const Case &c : cases) {
        const TCheckComboTexts t = CheckComboTexts(Weekdays, c.checked);
        EXPECT_EQ(t.ShortTexts, QString::fromLatin1(c.shortTexts));
        EXPECT_EQ(t.LongTexts, QString::fromLatin1(c.longTexts));
        EXPECT_EQ(t.CheckedCount, int(c.checked.count(true)));
        EXPECT_EQ(CheckMaskOf(c.checked), c.mask);
    }
    // Without a bar the whole text is both the long and the short form.
    EXPECT_EQ(CheckItemLongText(QStringLiteral("1st")), QStringLiteral("1st"));
    EXPECT_EQ(CheckItemShortText(QStringLiteral("1st")), QStringLiteral("1st"));
    // Only the first bar divides; later ones belong to the short text.
    EXPECT_EQ(CheckItemShortText(QStringLiteral("a|b|c")), QStringLiteral("b|c"));

    int count = -1;
    const QList<bool> seven(7, false);
    // 0x41 is 64 + 1, so items 6 and 0 are checked, and count receives 2.
    EXPECT_EQ(ChecksFromMask(seven, 0x41, count), QList<bool>({true, false, false, false, false, false, true}));
    EXPECT_EQ(count, 2);
    ChecksFromMask(seven, 0xFFFFFFFF, count); // bits beyond the items do not count
    EXPECT_EQ(count, 7);
    // The mask has 32 bits, so of the 40 items the last 8 cannot be reached by it. They stay
    // checked, while count covers only the items the mask sets and becomes 0.
    QList<bool> forty(40, true);
    const QList<bool> after = ChecksFromMask(forty, 0, count);
    EXPECT_EQ(after.count(true), 8); // items from 32 on keep their state
    EXPECT_EQ(count, 0);
}

TEST(CheckComboBox, FieldHintMaskAndDefault)
{
    TCheckComboBox box;
    fillWeekdays(box);
    box.SetHintPrefix(QStringLiteral("Selected days: "));
    int clicks = 0;
    // Counts the events: two SetChecked() calls give two, and the count is still 2 at the end of
    // the test, because setting by mask, index list, CheckAll() or default item raises none.
    box.SetOnCheckClick([&](TCheckComboBox *sender) {
        EXPECT_EQ(sender, &box);
        ++clicks;
    });
    box.SetChecked(0, true);
    box.SetChecked(4, true);
    EXPECT_EQ(box.DisplayText(), QStringLiteral("Mo,Fr"));
    EXPECT_EQ(box.toolTip(), QStringLiteral("Selected days: Monday,Friday"));
    EXPECT_EQ(box.CheckedCount(), 2);
    EXPECT_EQ(clicks, 2);

    box.SetChecked(7, true); // outside: nothing, no event
    box.SetChecked(-1, true);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(box.IsChecked(7));

    // The mask replaces the whole selection and does not add to it, so Friday, item 4, is cleared.
    box.SetSelected(0x41);
    EXPECT_TRUE(box.IsChecked(0));
    EXPECT_TRUE(box.IsChecked(6));
    EXPECT_FALSE(box.IsChecked(4));
    EXPECT_EQ(box.Selected(), 0x41u);
    EXPECT_EQ(box.SelectedIndexes(), TSelected({0, 6}));
    EXPECT_EQ(box.DisplayText(), QStringLiteral("Mo,Su"));
    box.SetSelectedIndexes({2});
    EXPECT_EQ(box.Selected(), 0x04u);

    // A caption hides the list of checked items in the field until it is taken away again.
    box.SetCaption(QStringLiteral("every day"));
    EXPECT_EQ(box.DisplayText(), QStringLiteral("every day"));
    box.SetCaption(QString());

    box.CheckAll(false);
    EXPECT_EQ(box.DisplayText(), QString()); // no default item
    EXPECT_EQ(box.CheckedCount(), 0);
    // Nothing was checked, so naming a default item checks it at once.
    box.SetDefaultIndex(0);
    EXPECT_EQ(box.DisplayText(), QStringLiteral("Mo"));
    EXPECT_EQ(clicks, 2);
    box.SetDefaultIndex(3); // the previous default is cleared, the new one checked
    EXPECT_FALSE(box.IsChecked(0));
    EXPECT_EQ(box.DisplayText(), QStringLiteral("Th"));
}

TEST(CheckComboBox, OpenListTogglesAndStaysOpen)
{
    QWidget w;
    w.resize(300, 300);
    auto *box = new TCheckComboBox(&w);
    box->setGeometry(10, 10, 150, 22);
    fillWeekdays(*box);
    box->SetDefaultIndex(0);
    w.show();
    QApplication::setActiveWindow(&w);
    // Clicks and keys sent by the test need an active window, and further down a list that is
    // really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(box->DisplayText(), QStringLiteral("Mo"));

    box->showPopup();
    QAbstractItemView *list = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // Measured while the list is open; the same point and the same view are used again after
    // Init() at the end.
    const QPoint friday = list->visualRect(list->model()->index(4, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, friday);
    EXPECT_TRUE(box->IsChecked(4));
    EXPECT_TRUE(list->isVisible());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, friday);
    EXPECT_FALSE(box->IsChecked(4));

    // The space bar acts on the current item, so Wednesday is made current first.
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(box->IsChecked(2));
    EXPECT_TRUE(list->isVisible());

    // clearing every item and closing the list checks the default item again
    QTest::keyClick(list, Qt::Key_Space);
    // The space above cleared Wednesday, which leaves Monday, checked from the start as the
    // default item. This click clears it, and with the list still open it stays cleared.
    const QPoint monday = list->visualRect(list->model()->index(0, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, monday);
    EXPECT_FALSE(box->IsChecked(0));
    box->hidePopup();
    // The combo box itself has no current item; the text in the field comes from the check marks
    // alone.
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->DisplayText(), QStringLiteral("Mo"));
    EXPECT_TRUE(box->IsChecked(0));

    // the list is hooked again after Init
    box->Init();
    box->showPopup();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, friday);
    EXPECT_TRUE(box->IsChecked(4));
    box->hidePopup();
}

TEST(CheckGroupBox, CaptionEnablesTheChildren)
{
    TCheckGroupBox group;
    group.SetCaption(QStringLiteral("Run a program before the backup"));
    auto *edit = new QLineEdit(&group);
    auto *option = new QCheckBox(QStringLiteral("Wait"), &group);
    group.show();
    // The box starts unticked, and children added before it is shown are disabled along with it.
    EXPECT_FALSE(group.Checked());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(option->isEnabled());

    int clicks = 0;
    group.SetOnCheckClick([&](TCheckGroupBox *sender) {
        EXPECT_EQ(sender, &group);
        EXPECT_TRUE(sender->Checked());
        ++clicks;
    });
    // Sending the signal by hand does not tick the box the way a real click would. The callback
    // still expects Checked() to be true, so the group has to take the new state from the signal
    // before it calls back.
    emit group.clicked(true); // the user ticks the caption
    group.setChecked(true);
    // Still one: the setChecked() call after the signal raises no event of its own.
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(option->isEnabled());

    // A child disabled on its own is enabled again when the box goes off and on; its earlier state
    // is not remembered.
    option->setEnabled(false);
    group.SetChecked(false);
    group.SetChecked(true); // every child follows the box
    EXPECT_TRUE(option->isEnabled());
    // Changes made by the program through SetChecked() do not call the handler.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(group.Caption(), QStringLiteral("Run a program before the backup"));
}
