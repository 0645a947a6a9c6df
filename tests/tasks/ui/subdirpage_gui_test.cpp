// The "Subdirectories" page of the task window offscreen: clicks on the icons of the folder tree
// mark folders in the entry (a click on the label only selects), the mode buttons change what the
// marks mean, the directory patterns mark and unmark folders, the entry is rescanned after each
// change, and the saved task file holds the marks, the mode and the applied patterns.
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/SelectionPages.h"
#include "tasks/ui/SubDirPage.h"

#include "foundation/FileUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "foundation/ProgramContext.h"

#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"

#include <QApplication>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// C:\data with one file of its own and one in each of A\A1, A\A2, B, #tmp and temp.
class SubDirPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drives.write(QStringLiteral("C:\\data\\top.txt"), "t");
        for (const char *d : {"A\\A1", "A\\A2", "B", "#tmp", "temp"})
            drives.write(QStringLiteral("C:\\data\\") + QLatin1String(d) + QStringLiteral("\\f.txt"), "f");
        ASSERT_TRUE(ForceDirectories(QStringLiteral("C:\\Tasks")));
        form = std::make_unique<TBackupForm>(program);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->Editor.Settings().MaskExprs = QStringList{QStringLiteral("##tmp"), QStringLiteral("#^te?mp$")};
        ASSERT_EQ(form->Editor.AddSourceFolder(QStringLiteral("C:\\data"), false), 0);
        form->Editor.Selected = 0;
        form->FillSourceList();
        form->pcSelection->setCurrentWidget(form->tsSubDir);
        QApplication::processEvents();
        form->Editor.SetEditStatus(TEditStatus::Saved);
        page = form->SubDirs;
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        if (form)
            form->Selection->WaitForRescan();
        form.reset();
        orvtest::closeLeftoverWindows();
    }
    TExtensionList &entry() { return form->Editor.Sources()[0]; }
    static QString p(const char *rel) { return QStringLiteral("C:\\data\\") + QLatin1String(rel); }
    QStringList marks() { return entry().SubDirList.Paths(); }
    int image(const char *rel) { return page->NodeOf(page->ItemOf(p(rel)))->Image; }
    // A real mouse click on the icon of a folder's item, or on its label.
    void click(const QString &path, bool onIcon)
    {
        QTreeWidgetItem *item = page->ItemOf(path);
        ASSERT_NE(item, nullptr) << path.toStdString();
        page->DirTreeView->scrollToItem(item);
        const QRect r = page->DirTreeView->visualItemRect(item);
        const QPoint at(onIcon ? r.left() + 8 : r.left() + page->DirTreeView->iconSize().width() + 20, r.center().y());
        ASSERT_EQ(page->DirTreeView->IsOnIcon(item, at), onIcon);
        QTest::mouseClick(page->DirTreeView->viewport(), Qt::LeftButton, {}, at);
        // the entry is counted again in the background
        form->Selection->WaitForRescan();
    }
    std::unique_ptr<TUnicodeIniFile> save()
    {
        const QString file = QStringLiteral("C:\\Tasks\\sub.buj");
        EXPECT_TRUE(form->Editor.SaveTaskUnderName(file));
        return TUnicodeIniFile::CreateForRead(file);
    }

    orvtest::TempDrives drives{{"C"}};
    TProgramContext program; // the program state the window is handed (outlives it)
    std::unique_ptr<TBackupForm> form;
    TSubDirPage *page = nullptr;
};

} // namespace

TEST_F(SubDirPage, IconClicksMarkFoldersAndTheEntryIsRescanned)
{
    EXPECT_EQ(entry().ICount, 6);
    EXPECT_EQ(page->DirTreeView->topLevelItem(0)->text(0), QStringLiteral("C:\\data"));
    // a click on the label only selects
    click(p("B"), false);
    EXPECT_TRUE(marks().isEmpty());
    EXPECT_EQ(page->DirTreeView->currentItem(), page->ItemOf(p("B")));
    EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Saved);

    click(p("B"), true);
    EXPECT_EQ(marks(), QStringList{p("B\\")});
    EXPECT_EQ(image("B"), 1);
    EXPECT_EQ(page->NodeOf(page->DirTreeView->topLevelItem(0))->Image, 2);
    EXPECT_EQ(entry().ICount, 5); // B's file is left out
    EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Changed);

    // A marked, then A1 below it unmarked: A's mark is split into A2's
    click(p("A"), true);
    page->ItemOf(p("A"))->setExpanded(true);
    QApplication::processEvents();
    EXPECT_EQ(image("A\\A1"), 1);
    click(p("A\\A1"), true);
    EXPECT_EQ(marks(), (QStringList{p("A\\A2\\"), p("B\\")}));
    EXPECT_EQ(image("A"), 2);
    EXPECT_EQ(image("A\\A1"), 0);
    EXPECT_EQ(entry().ICount, 4);

    // Space on the selected folder toggles it too
    page->DirTreeView->setCurrentItem(page->ItemOf(p("B")));
    page->DirTreeView->setFocus();
    QTest::keyClick(page->DirTreeView, Qt::Key_Space);
    form->Selection->WaitForRescan();
    EXPECT_EQ(marks(), QStringList{p("A\\A2\\")});
    EXPECT_NE(page->StateHint(page->ItemOf(p("A"))).indexOf(QStringLiteral("A - partially excluded")), -1);

    auto ini = save();
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("Dir000"), QStringLiteral("SubCount"), -1), 1);
    EXPECT_EQ(ini->ReadString(QStringLiteral("Dir000"), QStringLiteral("SubDir000"), QString()),
              QStringLiteral("\"A\\A2\\\""));
}

TEST_F(SubDirPage, ModeButtonsChangeTheMeaningNotTheMarks)
{
    click(p("B"), true);
    ASSERT_EQ(entry().ICount, 5);
    form->rbIncludeDirs->click();
    QApplication::processEvents();
    EXPECT_TRUE(entry().IncludeDirs);
    EXPECT_EQ(marks(), QStringList{p("B\\")});
    EXPECT_EQ(image("B"), 3);
    EXPECT_EQ(page->NodeOf(page->DirTreeView->topLevelItem(0))->Image, 4);
    EXPECT_EQ(entry().ICount, 1); // B's file alone
    auto ini = save();
    EXPECT_TRUE(ini->ReadBool(QStringLiteral("Dir000"), QStringLiteral("IncludeDirs"), false));

    // another entry and back: the buttons follow the entry
    form->rbExcludeDirs->click();
    QApplication::processEvents();
    EXPECT_FALSE(entry().IncludeDirs);
    EXPECT_EQ(image("B"), 1);
}

TEST_F(SubDirPage, PatternsMarkFoldersAndAreTakenBack)
{
    ASSERT_EQ(page->DirFilterList->count(), 2);
    // "##tmp" is a wildcard pattern for "#tmp"
    page->DirFilterList->item(0)->setSelected(true);
    page->ApplyDirFilterBtn->click();
    EXPECT_EQ(entry().DirMask, QStringList{QStringLiteral("##tmp")});
    EXPECT_EQ(marks(), QStringList{p("#tmp\\")});
    EXPECT_EQ(entry().ICount, 5);
    EXPECT_EQ(image("#tmp"), 1);

    // both patterns: the regular expression ^te?mp$ adds temp
    page->DirFilterList->item(1)->setSelected(true);
    page->ApplyDirFilterBtn->click();
    EXPECT_EQ(entry().DirMask, (QStringList{QStringLiteral("##tmp"), QStringLiteral("#^te?mp$")}));
    EXPECT_EQ(marks(), (QStringList{p("#tmp\\"), p("temp\\")}));
    auto ini = save();
    EXPECT_EQ(ini->ReadString(QStringLiteral("Dir000"), QStringLiteral("DirFilter"), QString()),
              QStringLiteral("##tmp,#^te?mp$"));
    // pattern marks are not stored as folders of their own
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("Dir000"), QStringLiteral("SubCount"), -1), 0);

    // removing the first takes back all pattern marks and applies the other again
    page->DirFilterList->clearSelection();
    page->DirFilterList->item(0)->setSelected(true);
    page->RemDirFilterBtn->click();
    EXPECT_EQ(entry().DirMask, QStringList{QStringLiteral("#^te?mp$")});
    EXPECT_EQ(marks(), QStringList{p("temp\\")});
    EXPECT_FALSE(page->DirFilterList->item(0)->isSelected());
    EXPECT_TRUE(page->DirFilterList->item(1)->isSelected());

    // a hand change turns the pattern marks into plain marks and drops the patterns
    click(p("B"), true);
    EXPECT_TRUE(entry().DirMask.isEmpty());
    EXPECT_EQ(marks(), (QStringList{p("B\\"), p("temp\\")}));
    EXPECT_FALSE(entry().SubDirList.FromMask(0));
    EXPECT_FALSE(entry().SubDirList.FromMask(1));
}

TEST_F(SubDirPage, TypesPageRescansAfterMarksAndTheToolPageFollows)
{
    // the entry is large: no rescan after each change, but opening the types page counts anew
    entry().TCount = AutoUpdateLimit + 1;
    click(p("B"), true);
    EXPECT_EQ(entry().ICount, 6);
    EXPECT_TRUE(page->MarksChanged());
    form->pcSelection->setCurrentWidget(form->tsTypes);
    QApplication::processEvents();
    EXPECT_EQ(entry().ICount, 5);
    EXPECT_EQ(form->pcTools->currentWidget(), form->tsFTypes);
    form->pcSelection->setCurrentWidget(form->tsSubDir);
    EXPECT_EQ(form->pcTools->currentWidget(), form->tsDirs);
}
