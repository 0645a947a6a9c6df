// The list dialogs: the pop-up list, the list editor, ticking entries and editing histories.
#include "support/gui/Children.h"
#include "support/gui/ModalDriver.h"
#include "ui/EditHistListDlg.h"
#include "ui/ListSelectDlg.h"
#include "ui/SelectFromListDlg.h"
#include "ui/SelectListItemsDlg.h"
#include "ui/WinUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using orvtest::ModalDriver;

namespace {
using orvtest::child;

// Types a text into the one-line prompt that is open and confirms it.
void typeAndConfirm(QWidget *w, const QString &text)
{
    // The lookup takes in nested children, so the inner line edit of an editable combo box can
    // match as well. A line edit that is found but hidden is passed over, and the text then goes
    // to the combo box.
    if (auto *edit = w->findChild<QLineEdit *>(); edit && edit->isVisible())
        edit->setText(text);
    else if (auto *combo = w->findChild<QComboBox *>())
        combo->setEditText(text);
    else
        ADD_FAILURE() << "no text field in " << w->windowTitle().toStdString();
    // The key goes to the prompt window itself, not to the field. It is sent even after the
    // failure above, so a prompt without a field still gets its confirmation instead of blocking
    // the test in its modal loop.
    QTest::keyClick(w, Qt::Key_Return);
}

// Gives the texts in display order, which lets a test compare order and contents in one step.
QStringList rows(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// A box without that label gives an empty string, so a wrong window shows up as a failed
// comparison and not as a null dereference.
QString infoText(QWidget *w)
{
    auto *label = w->findChild<QLabel *>(QStringLiteral("stInfo"));
    return label ? label->text() : QString();
}
} // namespace

TEST(ListSelectDialog, SizeOfThePopupAndClickReportsTheTag)
{
    // Three rows of 17 pixels plus 6 make the height of 57, and the text width of 100 grows by 22.
    // A third argument of 300 replaces the computed width. Thirty rows would need 30 * 17 + 6 =
    // 516, which the fourth argument cuts to 200. Zero for either argument leaves the computed
    // size.
    EXPECT_EQ(TListSelectDialog::ListClientSize(100, 3, 0, 0), QSize(122, 57));
    EXPECT_EQ(TListSelectDialog::ListClientSize(100, 3, 300, 0), QSize(300, 57));
    EXPECT_EQ(TListSelectDialog::ListClientSize(100, 30, 0, 200), QSize(122, 200));
    EXPECT_EQ(TListSelectDialog::ListClientSize(100, 3, 0, 200), QSize(122, 57)); // list shorter than AHeight

    TListSelectDialog popup;
    // The number is padded to two digits so that alphabetical and numerical order agree. Row 4 is
    // therefore "Code page 04" with tag 104, whether or not the entries are sorted.
    for (int i = 0; i < 30; ++i)
        popup.AddItem(QStringLiteral("Code page %1").arg(i, 2, 10, QLatin1Char('0')), 100 + i);
    int chosen = -1;
    popup.SetOnSelect([&](int tag) { chosen = tag; });
    // The call returns while the pop-up is still open, so the test can work on it directly without
    // a ModalDriver.
    popup.ShowList(QPoint(50, 50), 200);
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.height(), 200);
    // Pending layout events have to run before the visibility of the scroll bar can be relied on.
    QApplication::processEvents();
    EXPECT_TRUE(popup.lbSelect->verticalScrollBar()->isVisible());

    QListWidgetItem *item = popup.lbSelect->item(4);
    // The rectangle is in viewport coordinates, so scrolling has to come first; measured earlier,
    // it could be out of date by the time of the click.
    popup.lbSelect->scrollToItem(item);
    const QRect r = popup.lbSelect->visualItemRect(item);
    EXPECT_EQ(r.height(), 17);
    // An item view takes its mouse events through the viewport, which is also what the rectangle
    // refers to. The click both reports the tag and closes the pop-up.
    QTest::mouseClick(popup.lbSelect->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(chosen, 104);
    EXPECT_FALSE(popup.isVisible());

    // three entries; nothing happens for an empty list
    popup.Assign({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}, 2);
    EXPECT_EQ(popup.GetItem(0), QStringLiteral("a")); // sorted
    // "c" has index 2 before and after sorting, so this check holds for either way of counting the
    // index passed to Assign.
    EXPECT_EQ(popup.lbSelect->currentItem()->text(), QStringLiteral("c"));
    popup.ShowList(QPoint(50, 50), 0);
    // With no height limit the three rows give 3 * 17 + 6 = 57 again.
    EXPECT_EQ(popup.height(), 57);
    popup.hide();
    popup.Clear();
    popup.ShowList(QPoint(50, 50), 0);
    EXPECT_FALSE(popup.isVisible());
}

TEST(SelectFromList, AddTypedInCapitalsComesBackLowerCased)
{
    QStringList list = {QStringLiteral("*.doc"), QStringLiteral("*.xls")};
    QString text;
    ModalDriver d;
    // The steps are queued before SelectFromList is called, because that call returns after the
    // dialog has been closed. The second step works on the prompt opened by the Add button, the
    // third on the list dialog again.
    d.step([](QWidget *w) { child<TButton>(w, "bbAdd")->click(); })
        .stepNew([](QWidget *w) { typeAndConfirm(w, QStringLiteral("*.TXT")); })
        .step([](QWidget *w) {
            auto *lb = child<QListWidget>(w, "lbxStringList");
            // The new entry becomes the current one and still has its capitals here. The change to
            // lower case shows in the returned text and list after OK.
            EXPECT_EQ(lb->currentItem()->text(), QStringLiteral("*.TXT"));
            child<TButton>(w, "bbOk")->click();
        });
    EXPECT_TRUE(SelectFromList(CenterScreenPos, QStringLiteral("File types"), QStringLiteral("Types:"), QString(),
                               {TSelectOption::Edit}, 1, TTextChange::Lower, QString(), list, text));
    EXPECT_TRUE(d.done());
    EXPECT_EQ(text, QStringLiteral("*.txt"));
    EXPECT_EQ(list, QStringList({"*.doc", "*.xls", "*.txt"}));
}

TEST(SelectFromList, RemoveReorderDefaultAndQuestions)
{
    // Each row runs one dialog on a fresh list of a, b and c. The preselect text chooses the entry
    // that is selected at the start, and the same variable receives the chosen text, so the rows
    // check list, text and result together.
    struct Case
    {
        const char *what;
        TSelectOptions options;
        QString preselect;
        std::function<void(ModalDriver &)> drive;
        QStringList expectedList;
        QString expectedText;
        bool expectedResult;
    } cases[] = {
        {"removing the last entry selects the new last", {TSelectOption::Edit, TSelectOption::NoConfirm}, QStringLiteral("c"),
         [](ModalDriver &d) {
             // No entry follows "c", so the selection falls back to "b", and OK returns it.
             // NoConfirm keeps the question away, which is why both clicks fit into one step.
             d.step([](QWidget *w) {
                 child<TButton>(w, "bbRemove")->click();
                 child<TButton>(w, "bbOk")->click();
             });
         },
         {"a", "b"}, QStringLiteral("b"), true},
        {"a middle entry: the next one takes its place", {TSelectOption::Edit, TSelectOption::NoConfirm}, QStringLiteral("B"),
         [](ModalDriver &d) {
             // The capital "B" finds the entry "b", so the preselection ignores case. After the
             // removal "c" moves into row 1 and is the one OK returns.
             d.step([](QWidget *w) {
                 child<TButton>(w, "bbRemove")->click();
                 child<TButton>(w, "bbOk")->click();
             });
         },
         {"a", "c"}, QStringLiteral("c"), true},
        {"No to the question keeps the entry", {TSelectOption::Edit}, QStringLiteral("a"),
         [](ModalDriver &d) {
             // Without NoConfirm the click opens a question, so the answer and the later OK need
             // steps of their own.
             d.step([](QWidget *w) { child<TButton>(w, "bbRemove")->click(); })
                 .stepNew([](QWidget *w) {
                     EXPECT_EQ(infoText(w), QStringLiteral("Remove item: \"a\"?"));
                     // Escape counts as No here, so "a" stays in the list and stays selected.
                     QTest::keyClick(w, Qt::Key_Escape);
                 })
                 .step([](QWidget *w) { child<TButton>(w, "bbOk")->click(); });
         },
         {"a", "b", "c"}, QStringLiteral("a"), true},
        {"up and down", {TSelectOption::Edit, TSelectOption::Order}, QStringLiteral("c"),
         [](ModalDriver &d) {
             // The order goes from a, b, c to a, c, b and then c, a, b. The third Up has no
             // effect, and Down gives a, c, b. The selection travels with "c", otherwise the later
             // clicks would move another entry.
             d.step([](QWidget *w) {
                 child<TButton>(w, "bbUp")->click();
                 child<TButton>(w, "bbUp")->click();
                 child<TButton>(w, "bbUp")->click(); // already at the top
                 child<TButton>(w, "bbDown")->click();
                 child<TButton>(w, "bbOk")->click();
             });
         },
         {"a", "c", "b"}, QStringLiteral("c"), true},
        {"default values after Yes", {TSelectOption::Edit, TSelectOption::DelAll}, QString(),
         [](ModalDriver &d) {
             // The default string passed in the loop below is split at the comma and at the blank,
             // while the quotes hold "my file.txt" together. That turns it into three entries,
             // which replace a, b and c.
             d.step([](QWidget *w) {
                  EXPECT_TRUE(child<TButton>(w, "bbDefault")->isVisible());
                  EXPECT_TRUE(child<TButton>(w, "bbRemoveAll")->isVisible());
                  child<TButton>(w, "bbDefault")->click();
              })
                 .stepNew([](QWidget *w) {
                     EXPECT_EQ(infoText(w), QStringLiteral("Reset to default values?"));
                     // Return takes the Yes answer; the old entries are replaced after that.
                     QTest::keyClick(w, Qt::Key_Return);
                 })
                 .step([](QWidget *w) { child<TButton>(w, "bbOk")->click(); });
         },
         {"*.tmp", "*.bak", "my file.txt"}, QString(), true},
        {"remove all", {TSelectOption::Edit, TSelectOption::DelAll, TSelectOption::NoConfirm}, QStringLiteral("a"),
         [](ModalDriver &d) {
             // An empty list can be confirmed: the result is true, the list comes back empty and
             // the text is cleared, although "a" was preselected.
             d.step([](QWidget *w) {
                 child<TButton>(w, "bbRemoveAll")->click();
                 child<TButton>(w, "bbOk")->click();
             });
         },
         {}, QString(), true},
        {"Cancel changes nothing", {TSelectOption::Edit, TSelectOption::NoConfirm}, QStringLiteral("a"),
         [](ModalDriver &d) {
             // The removal happens in the dialog's own rows. Escape drops it, so the caller's list
             // and text keep their values and the result is false.
             d.step([](QWidget *w) {
                 child<TButton>(w, "bbRemove")->click();
                 QTest::keyClick(w, Qt::Key_Escape);
             });
         },
         {"a", "b", "c"}, QStringLiteral("a"), false},
        {"without editing the list is not handed back; a double click is OK", {}, QString(),
         [](ModalDriver &d) {
             d.step([](QWidget *w) {
                 EXPECT_FALSE(child<QGroupBox>(w, "gbEdit")->isVisible());
                 auto *lb = child<QListWidget>(w, "lbxStringList");
                 // The signal is emitted by hand and does not move the current row, so the row has
                 // to be set first for "b" to be the chosen text.
                 lb->setCurrentRow(1);
                 emit lb->itemDoubleClicked(lb->item(1));
             });
         },
         {"a", "b", "c"}, QStringLiteral("b"), true},
    };
    for (const Case &c : cases) {
        QStringList list = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QString text = c.preselect;
        // The driver is new for each row and gets its steps before the call, so steps of one case
        // cannot run into the dialog of the next.
        ModalDriver d;
        c.drive(d);
        // The text goes in as the preselection and comes out as the choice. On Cancel it keeps the
        // value it had on entry.
        const bool ok = SelectFromList(CenterScreenPos, QStringLiteral("Patterns"), QStringLiteral("Pattern:"),
                                       QStringLiteral("Hint line"), c.options, 1, TTextChange::None,
                                       QStringLiteral("*.tmp,*.bak \"my file.txt\""), list, text);
        EXPECT_TRUE(d.done()) << c.what;
        EXPECT_EQ(ok, c.expectedResult) << c.what;
        EXPECT_EQ(list, c.expectedList) << c.what;
        EXPECT_EQ(text, c.expectedText) << c.what;
    }
}

TEST(SelectFromList, MultiSelectionPromptAndValidator)
{
    QStringList list = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    QString text;
    {
        ModalDriver d;
        // Rows 0 and 2 are selected and "second" is left out. The chosen entries come back in one
        // string, joined by a vertical bar.
        d.step([](QWidget *w) {
            auto *lb = child<QListWidget>(w, "lbxStringList");
            lb->item(0)->setSelected(true);
            lb->item(2)->setSelected(true);
            child<TButton>(w, "bbOk")->click();
        });
        EXPECT_TRUE(SelectFromList(CenterScreenPos, QStringLiteral("T"), QString(), QString(), {TSelectOption::Multi}, 2, TTextChange::None,
                                   QString(), list, text));
    }
    EXPECT_EQ(text, QStringLiteral("first|third"));

    // "Prompt" ends with 6; a rejected entry gives the error box and is not added
    TSelectFromListDialog dlg;
    ModalDriver d;
    // Filled inside the error box and compared after Execute has returned, because the label can
    // be read only while its box exists.
    QString error;
    // One click on Add leads through two further windows: the prompt, then the error box. After
    // that the steps are back in the list dialog, which must still have its three rows.
    d.step([](QWidget *w) { child<TButton>(w, "bbAdd")->click(); })
        .stepNew([](QWidget *w) { typeAndConfirm(w, QStringLiteral("bad entry")); })
        .stepNew([&](QWidget *w) {
            error = infoText(w);
            QTest::keyClick(w, Qt::Key_Return);
        })
        .step([](QWidget *w) {
            EXPECT_EQ(rows(child<QListWidget>(w, "lbxStringList")).size(), 3);
            child<TButton>(w, "bbPrompt")->click();
        });
    text.clear();
    // The validator refuses an entry with a blank in it, so "bad entry" fails. The dialog then
    // ends through the Prompt button, whose result differs from OK and Cancel and lets the caller
    // tell the three apart.
    EXPECT_EQ(dlg.Execute(CenterScreenPos, QStringLiteral("T"), QStringLiteral("D"), QString(), {TSelectOption::Edit, TSelectOption::Prompt}, 1,
                          TTextChange::None, QString(), list, text, false,
                          [](const QString &s) { return !s.contains(QLatin1Char(' ')); }),
              mrYes);
    EXPECT_TRUE(d.done());
    EXPECT_EQ(error, QStringLiteral("Invalid entry: \"bad entry\""));
    EXPECT_FALSE(dlg.bbCancel->isVisible());
}

TEST(SelectListItems, TicksFollowBitZero)
{
    TStringObjectList list;
    // Bit 0 of the number holds the tick: 0x10001 and 3 start ticked, 0x10000 does not. The other
    // bits are the caller's data.
    list.Add(QStringLiteral("C:\\Data"), 0x10001);
    list.Add(QStringLiteral("C:\\Archive"), 0x10000);
    list.Add(QStringLiteral("C:\\Bilder"), 3);
    {
        ModalDriver d;
        d.step([](QWidget *w) {
            auto *cl = child<QListWidget>(w, "clItems");
            // The rows are sorted but the list is not: rows 0, 1 and 2 stand for list indexes 1, 2
            // and 0. Ticks therefore have to be carried back by entry and not by row number.
            EXPECT_EQ(rows(cl), QStringList({"C:\\Archive", "C:\\Bilder", "C:\\Data"})); // sorted display
            EXPECT_EQ(cl->item(0)->checkState(), Qt::Unchecked);
            EXPECT_EQ(cl->item(2)->checkState(), Qt::Checked);
            // All ticks the three rows, and the next line takes the tick from the middle one
            // again, so the result holds a newly set, a kept and a cleared tick.
            child<TButton>(w, "bbAll")->click();
            cl->item(1)->setCheckState(Qt::Unchecked); // C:\Bilder
            QTest::keyClick(w, Qt::Key_Return);
        });
        EXPECT_TRUE(ShowSelectListItemsDialog(CenterScreenPos, QStringLiteral("Export"), QStringLiteral("Choose"),
                                              QStringLiteral("Folders"), list));
    }
    EXPECT_EQ(list.IntObject(0), 0x10001);
    // Setting the tick keeps the high bits: 0x10000 becomes 0x10001.
    EXPECT_EQ(list.IntObject(1), 0x10001);
    EXPECT_EQ(list.IntObject(2), 2); // cleared, cut to 16 bits
    ModalDriver d;
    d.step([](QWidget *w) {
        // The ticks are cleared in the dialog but Escape discards that, so the first entry still
        // has bit 0 set afterwards.
        child<TButton>(w, "bbNone")->click();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowSelectListItemsDialog(CenterScreenPos, QStringLiteral("Export"), QString(), QString(), list));
    EXPECT_EQ(list.IntObject(0), 0x10001);
}

TEST(EditHistList, EditRefusesADuplicateInOtherCase)
{
    TStringObjectList hist = TStringObjectList::FromStrings({"ftp.example.org", "Backup.Local", "nas"});
    // Index 2 makes "nas" the entry that the Edit button works on.
    int index = 2;
    QString error;
    ModalDriver d;
    d.step([](QWidget *w) { child<TButton>(w, "bbEdit")->click(); })
        .stepNew([](QWidget *w) { typeAndConfirm(w, QStringLiteral("backup.local")); })
        .stepNew([&](QWidget *w) {
            error = infoText(w);
            QTest::keyClick(w, Qt::Key_Return);
        })
        .step([](QWidget *w) { child<TButton>(w, "bbEdit")->click(); })
        .stepNew([](QWidget *w) { typeAndConfirm(w, QStringLiteral("NAS2")); })
        .step([](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); });
    EXPECT_TRUE(ShowEditHistListDialog(CenterScreenPos, QStringLiteral("Servers"), QStringLiteral("Server:"), hist, true,
                                       true, index));
    EXPECT_TRUE(d.done());
    EXPECT_EQ(error, QStringLiteral("Item \"backup.local\" already exists!"));
    EXPECT_EQ(hist.Strings(), QStringList({"ftp.example.org", "Backup.Local", "NAS2"}));
    // The renamed entry keeps its place, so the index still points to it.
    EXPECT_EQ(index, 2);
}

TEST(EditHistList, RemoveMoveCancelAndObjects)
{
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    auto c = std::make_shared<int>(3);
    // Builds a fresh list for every dialog. Each QVariant holds its own shared_ptr, so the use
    // counts tell whether a list or a dialog still refers to an object. Entry "d" has no object.
    auto makeList = [&] {
        TStringObjectList l;
        l.Add(QStringLiteral("a"), QVariant::fromValue(a));
        l.Add(QStringLiteral("b"), QVariant::fromValue(b));
        l.Add(QStringLiteral("c"), QVariant::fromValue(c));
        l.Add(QStringLiteral("d"));
        return l;
    };
    // Cancel after removing leaves the list and its objects alone
    {
        TStringObjectList hist = makeList();
        ModalDriver d;
        d.step([](QWidget *w) {
            auto *lb = child<QListWidget>(w, "lbxStringList");
            lb->selectAll();
            child<TButton>(w, "bbDelete")->click();
            // The rows are gone right after the click, within the same step, so this dialog
            // deletes several entries without asking.
            EXPECT_EQ(lb->count(), 0);
            QTest::keyClick(w, Qt::Key_Escape);
        });
        int index = -1;
        EXPECT_FALSE(ShowEditHistListDialog(CenterScreenPos, QString(), QString(), hist, true, false, index));
        EXPECT_EQ(hist.Strings(), QStringList({"a", "b", "c", "d"}));
        EXPECT_EQ(hist[1].Object.value<std::shared_ptr<int>>(), b);
    }
    // The list went out of scope with the block above, so a count of 1 shows that the cancelled
    // dialog kept no reference either.
    EXPECT_EQ(b.use_count(), 1);

    // b and d move up as a block, a goes; objects travel with their entries
    TStringObjectList hist = makeList();
    int index = 2; // "c" is remembered
    ModalDriver d;
    d.step([](QWidget *w) {
        auto *lb = child<QListWidget>(w, "lbxStringList");
        // Drops whatever selection the dialog opened with; otherwise that entry would move along
        // with the two chosen ones.
        lb->clearSelection();
        lb->item(1)->setSelected(true);
        lb->item(3)->setSelected(true);
        // Each selected entry changes places with the one above it: b passes a and d passes c. On
        // the second click b is already at the top and d passes a, which closes the gap between
        // them.
        child<TButton>(w, "bbUp")->click();
        EXPECT_EQ(rows(lb), QStringList({"b", "a", "d", "c"}));
        child<TButton>(w, "bbUp")->click(); // "b" is at the top and stays
        EXPECT_EQ(rows(lb), QStringList({"b", "d", "a", "c"}));
        EXPECT_EQ(lb->currentRow(), 0);
        lb->clearSelection();
        lb->item(2)->setSelected(true);
        // Selecting an item does not move the current row, so that is set separately. NoUpdate
        // leaves the selection as it is.
        lb->setCurrentRow(2, QItemSelectionModel::NoUpdate);
        child<TButton>(w, "bbDelete")->click();
        // Deleting "a" from row 2 lets "c" move up into it. The row number stays and the new entry
        // is selected, so a further Delete would have something to work on.
        EXPECT_EQ(lb->currentRow(), 2);
        EXPECT_TRUE(lb->item(2)->isSelected());
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_TRUE(EditHistoryList(CenterScreenPos, QStringLiteral("History"), QString(), hist));
    EXPECT_TRUE(d.done());
    EXPECT_EQ(hist.Strings(), QStringList({"b", "d", "c"}));
    // Strings and objects are checked separately, because a move that swapped the texts alone
    // would pass the comparison above.
    EXPECT_EQ(hist[0].Object.value<std::shared_ptr<int>>(), b);
    EXPECT_EQ(hist[2].Object.value<std::shared_ptr<int>>(), c);
    EXPECT_EQ(a.use_count(), 1); // the removed entry's object went with it
    Q_UNUSED(index);

    // the index follows the remembered entry without editing; -1 when it was removed
    for (bool removeIt : {false, true}) {
        TStringObjectList h = makeList();
        // The entry at this index, "c", is selected when the dialog opens, so the buttons below
        // work without a selection being made. Up takes it from row 2 to row 1, hence the 1
        // expected at the end.
        int idx = 2;
        ModalDriver d2;
        d2.step([removeIt](QWidget *w) {
            auto *lb = child<QListWidget>(w, "lbxStringList");
            if (removeIt) {
                child<TButton>(w, "bbDelete")->click();
            } else {
                child<TButton>(w, "bbUp")->click();
            }
            QTest::keyClick(w, Qt::Key_Return);
            Q_UNUSED(lb);
        });
        EXPECT_TRUE(ShowEditHistListDialog(CenterScreenPos, QString(), QString(), h, true, false, idx));
        EXPECT_EQ(idx, removeIt ? -1 : 1) << removeIt;
    }
}
