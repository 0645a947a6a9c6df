// The type lists of the task window's folder tool, the type views' header clicks and the context
// menu of the destination box, offscreen: a named list made from an entry, saved as a type-list
// file and loaded back (asking before it overwrites a list of the same name), applied to another
// entry, which is counted anew; a damaged file reported; rows sorted by size; the destination
// history cleared to the text shown.
#include "foundation/ProgramContext.h"
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/DestHistoryMenu.h"
#include "tasks/ui/SelectionPages.h"
#include "tasks/ui/TypeListPage.h"

#include "foundation/UnicodeIniFile.h"
#include "ui/ShowMessageDlg.h"

#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {

// Returns a modal step that clicks the first visible button whose modal result equals the given
// one. mrOk works as a wildcard: it matches any visible button, whatever its result. The step
// keeps only the pointer in text, so the string it points to must outlive the step.
ModalDriver::Step press(TModalResult result, QString *text = nullptr)
{
    return [result, text](QWidget *w) {
        // The message is copied before the click, since the click may end the dialog.
        if (auto *box = qobject_cast<TShowMsgDialog *>(w); box && text)
            *text = box->stInfo->text();
        for (TButton *b : w->findChildren<TButton *>())
            if (b->isVisible() && (b->ModalResult() == result || result == mrOk)) {
                // One click only: the dialog may be gone afterwards, so the loop must not look at
                // its other buttons.
                b->click();
                return;
            }
        // Reached only if no button matched. The failure is recorded, but the dialog is not closed
        // here.
        ADD_FAILURE() << "no button " << result << " in " << w->metaObject()->className();
    };
}

// Fixture with a real task window over temporary drives. Entry 0 is C:\docs and entry 1 is
// C:\pics; the tests rely on these numbers. The page's name prompt and file pickers are replaced
// by lambdas that answer from nextName and pickFile, so a test sets those before it clicks.
class TypeLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // C:\docs: two DOC files and one of 2 MiB PDF; C:\pics: JPG and PNG
        drives.write(QStringLiteral("C:\\docs\\a.doc"), "a");
        drives.write(QStringLiteral("C:\\docs\\b.doc"), "b");
        // Makes size and count disagree: PDF has 2,097,152 bytes in one file, DOC has 2 bytes in
        // two files. The sort test needs this to tell the two columns apart.
        drives.write(QStringLiteral("C:\\docs\\big.pdf"), QByteArray(2 * 1024 * 1024, 'p'));
        drives.write(QStringLiteral("C:\\pics\\p.jpg"), "j");
        drives.write(QStringLiteral("C:\\pics\\q.png"), "q");
        drives.write(QStringLiteral("C:\\Tasks\\keep"), "");
        program.TaskFolder = QStringLiteral("C:\\Tasks");
        form = std::make_unique<TBackupForm>(program, &settings);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // AddSourceFolder returns the index of the new entry. If an assertion fails here, the test
        // body is skipped but TearDown still runs, with page still null.
        ASSERT_EQ(form->Editor.AddSourceFolder(QStringLiteral("C:\\docs"), false), 0);
        ASSERT_EQ(form->Editor.AddSourceFolder(QStringLiteral("C:\\pics"), false), 1);
        form->Editor.Selected = 0;
        form->FillSourceList();
        page = form->TypeLists;
        // The lambdas read the members when they are called, so a test can change the answer
        // between two clicks.
        page->AskName = [this](const QPoint &) { return nextName; };
        page->PickSaveFile = [this](const QString &, const QString &, const QString &name) {
            // Keeps the name the page proposes, for the test to check.
            savedAs = name;
            return pickFile;
        };
        page->PickOpenFile = [this](const QString &, const QString &) { return pickFile; };
    }
    void TearDown() override
    {
        // A rescan may still be running when a test ends, so it is waited for before the window is
        // destroyed.
        form->Selection->WaitForRescan();
        form.reset();
        orvtest::closeLeftoverWindows();
    }
    void select(int i)
    {
        // Selects through the list box, as a user would, and checks that the editor followed. A
        // failed assertion leaves only this helper, not the calling test.
        form->SelectedDirBox->setCurrentRow(i);
        QApplication::processEvents();
        ASSERT_EQ(form->Editor.Selected, i);
    }
    QStringList shownTypes() const
    {
        QStringList out;
        for (int i = 0; i < page->TypesList->count(); ++i)
            out << page->TypesList->item(i)->text();
        return out;
    }
    TExtensionList &entry(int i) { return form->Editor.Sources()[i]; }

    orvtest::TempDrives drives{{"C"}};
    TTaskWindowSettings settings;
    TProgramContext program; // the program state the window is handed (outlives it)
    std::unique_ptr<TBackupForm> form;
    // Taken from form in SetUp, so it must not be used after form.reset().
    TTypeListPage *page = nullptr;
    QString nextName, pickFile, savedAs;
};

} // namespace

TEST_F(TypeLists, NamedListSavedLoadedAndApplied)
{
    // the docs entry backs up only DOC
    entry(0).InclMode = TIncludeMode::Include;
    entry(0).Include.Clear();
    entry(0).Include.AddType(QStringLiteral("DOC"), 2, 2);
    nextName = QStringLiteral("Letters");
    page->NewFilterBtn->click();
    // The window was given the address of settings, so a list made on the page shows up here.
    ASSERT_EQ(settings.TypeLists.size(), 1u);
    EXPECT_EQ(page->FilterListBox->currentText(), QStringLiteral("Letters"));
    EXPECT_EQ(shownTypes(), QStringList{QStringLiteral("DOC")});
    EXPECT_EQ(page->FilterTyp->text(), QStringLiteral("only these file types"));

    // saved as a type-list file
    pickFile = QStringLiteral("C:\\Tasks\\Letters.but");
    page->SaveFilterBtn->click();
    // The proposed name is the bare list name, without folder or extension.
    EXPECT_EQ(savedAs, QStringLiteral("Letters"));
    auto ini = TUnicodeIniFile::CreateForRead(pickFile);
    EXPECT_EQ(ini->ReadString(QStringLiteral("Filter"), QStringLiteral("Name"), QString()), QStringLiteral("Letters"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("Filter"), QStringLiteral("Mode"), QString()), QStringLiteral("0"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("Filter"), QStringLiteral("Include"), QString()), QStringLiteral("DOC"));
    // The key must be absent, not just empty; ReadString with an empty default could not tell the
    // two apart.
    EXPECT_FALSE(ini->ValueExists(QStringLiteral("Filter"), QStringLiteral("Exclude")));

    // loading it back asks before it overwrites the list of that name; No keeps it
    settings.TypeLists[0].List->Include.Clear();
    {
        ModalDriver d;
        QString question;
        // The step is queued before the click, because the click does not return until the
        // question has been answered.
        d.step(press(mrNo, &question));
        page->LoadFilterBtn->click();
        EXPECT_TRUE(d.done());
        EXPECT_EQ(question, QStringLiteral("Overwrite existing type list?"));
    }
    // The list was emptied in memory beforehand: still empty means No changed nothing, and DOC
    // coming back after Yes can only be from the file.
    EXPECT_TRUE(settings.TypeLists[0].List->Include.IsEmpty());
    {
        ModalDriver d;
        d.step(press(mrYes));
        page->LoadFilterBtn->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(shownTypes(), QStringList{QStringLiteral("DOC")});

    // applied to the pictures entry: only DOC, so nothing of it is backed up after the rescan
    select(1);
    // The starting count, p.jpg and q.png, so that the 0 below is known to come from the new
    // count.
    ASSERT_EQ(entry(1).ICount, 2);
    page->UseFilterBtn->click();
    // ICount is only up to date once the rescan has finished.
    form->Selection->WaitForRescan();
    EXPECT_EQ(entry(1).InclMode, TIncludeMode::Include);
    EXPECT_EQ(entry(1).ICount, 0);
    EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Changed);
    EXPECT_TRUE(form->SelectedDirBox->item(1)->text().contains(QStringLiteral("[I]")))
        << form->SelectedDirBox->item(1)->text().toStdString();
}

TEST_F(TypeLists, RemovingListsAndADamagedFile)
{
    for (const char *n : {"One", "Two", "Three"}) {
        nextName = QLatin1String(n);
        page->NewFilterBtn->click();
    }
    ASSERT_EQ(page->FilterListBox->count(), 3);
    page->FilterListBox->setCurrentIndex(2);
    {
        ModalDriver d;
        QString question;
        d.step(press(mrYes, &question));
        page->DelFilterBtn->click();
        EXPECT_TRUE(d.done());
        EXPECT_EQ(question, QStringLiteral("Delete file type list:\r\n\"Three\"?"));
    }
    // Deleting the last list selects the one before it.
    EXPECT_EQ(page->FilterListBox->currentText(), QStringLiteral("Two"));
    page->FilterListBox->setCurrentIndex(0);
    {
        ModalDriver d;
        d.step(press(mrYes));
        page->DelFilterBtn->click();
        EXPECT_TRUE(d.done());
    }
    // Deleting the first list selects nothing, although "Two" is still there, and the type view is
    // emptied.
    EXPECT_EQ(page->FilterListBox->currentIndex(), -1);
    EXPECT_EQ(settings.TypeLists.size(), 1u);
    EXPECT_TRUE(shownTypes().isEmpty());

    // The length is given because the data contains zero bytes: 4 bytes plus the 7 of "garbage"
    // make 11. Without it the array would end at the first zero.
    drives.write(QStringLiteral("C:\\Tasks\\broken.but"), QByteArray("\xff\xfe\x00\x00garbage", 11));
    pickFile = QStringLiteral("C:\\Tasks\\broken.but");
    QString error;
    {
        ModalDriver d;
        d.step(press(mrOk, &error));
        page->LoadFilterBtn->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(error, QStringLiteral("\"C:\\Tasks\\broken.but\" is no valid type list file!"));
    // The failed load adds no list; "Two" is still the only one.
    EXPECT_EQ(settings.TypeLists.size(), 1u);
}

TEST_F(TypeLists, TypeViewsSortByTheClickedColumn)
{
    form->pcSelection->setCurrentWidget(form->tsTypes);
    QTreeWidget *v = form->Selection->lvInclude;
    auto rows = [v] {
        QStringList out;
        for (int i = 0; i < v->topLevelItemCount(); ++i)
            out << v->topLevelItem(i)->text(0);
        return out;
    };
    // the order of the entry's list until a header is clicked
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("DOC"), QStringLiteral("PDF")}));
    // Emits the header's signal directly in place of a mouse click. The number columns start
    // descending, so PDF with 2 MiB comes before DOC with 2 bytes.
    emit v->header()->sectionClicked(2); // size: descending
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("PDF"), QStringLiteral("DOC")}));
    emit v->header()->sectionClicked(2); // again: ascending
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("DOC"), QStringLiteral("PDF")}));
    // Another column starts in its own first direction and does not carry on the last one: DOC
    // with two files comes before PDF with one.
    emit v->header()->sectionClicked(1); // count: descending
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("DOC"), QStringLiteral("PDF")}));
    emit v->header()->sectionClicked(0); // type: ascending
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("DOC"), QStringLiteral("PDF")}));
    emit v->header()->sectionClicked(0);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("PDF"), QStringLiteral("DOC")}));
}

TEST_F(TypeLists, DestinationHistoryMenu)
{
    QComboBox *box = form->DestCombo;
    box->clear();
    box->addItems({QStringLiteral("D:\\a"), QStringLiteral("D:\\b"), QStringLiteral("D:\\c"), QStringLiteral("D:\\d"),
                   QStringLiteral("D:\\e")});
    box->setEditText(QStringLiteral("D:\\c"));
    TDestHistoryMenu *m = form->DestMenu;
    // The enabled states are brought up to date by this call, so it is repeated after each change
    // to the box.
    m->UpdateItems();
    EXPECT_TRUE(m->itmClearList->isEnabled());
    EXPECT_FALSE(m->itmCut->isEnabled());
    {
        ModalDriver d;
        QString question;
        d.step(press(mrYes, &question));
        m->itmClearList->trigger();
        EXPECT_TRUE(d.done());
        EXPECT_EQ(question, QStringLiteral("Remove all items from list?"));
    }
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->itemText(0), QStringLiteral("D:\\c"));
    EXPECT_EQ(box->currentText(), QStringLiteral("D:\\c"));
    m->UpdateItems();
    // Only the shown text is left in the list, so there is nothing more to clear.
    EXPECT_FALSE(m->itmClearList->isEnabled());

    // cutting the selected text changes the destination of the task
    form->Editor.SetEditStatus(TEditStatus::Saved);
    // Selects two characters from position 2, the "\c" of "D:\c", so cutting leaves "D:".
    box->lineEdit()->setSelection(2, 2);
    m->UpdateItems();
    EXPECT_TRUE(m->itmCut->isEnabled());
    m->itmCut->trigger();
    EXPECT_EQ(box->currentText(), QStringLiteral("D:"));
    EXPECT_EQ(form->Editor.Settings().Destination, QStringLiteral("D:"));
    // The status was set to Saved just before, so Changed comes from the cut.
    EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Changed);
}
