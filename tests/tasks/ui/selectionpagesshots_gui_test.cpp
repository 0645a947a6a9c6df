// Screenshots of the selection pages of the task window (Subdirectories, Files, File types) and
// of the type lists of the folder tool, in the light and the dark style, in English and German,
// at the scale this run was started with (CTest runs it at 1.0 and at 1.5), each checked for
// controls outside the window, cut captions and shared accelerators.
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/SelectionPages.h"

#include "tasks/ui/SubDirPage.h"
#include "tasks/ui/TypeListPage.h"

#include "foundation/GetText.h"
#include "foundation/ProgramContext.h"
#include "ui/StyleUtils.h"

#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/ShotChecks.h"
#include "support/gui/StyleShots.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <QHeaderView>
#include <QListWidget>

#include <gtest/gtest.h>

#include "OrvTestPaths.h"

using orvtest::shoot;

namespace {

// Every test of this fixture runs once per style and language pair from the instantiation at the
// end, and tag() keeps the shot names of those runs apart. The source files lie on a temporary
// drive C, so the pages list the same content in each run.
class SelectionPagesShots : public orvtest::StyleLanguageShots
{
protected:
    void SetUp() override
    {
        StyleLanguageShots::SetUp();
        // Two of the six files share the extension txt and README has none, so the types page gets
        // a group with more than one file and a file without a type.
        for (const char *f : {"C:\\Users\\me\\Documents\\letter.docx", "C:\\Users\\me\\Documents\\sheet.xlsx",
                              "C:\\Users\\me\\Documents\\notes.txt", "C:\\Users\\me\\Documents\\old.txt",
                              "C:\\Users\\me\\Documents\\scan.pdf", "C:\\Users\\me\\Documents\\README"})
            drives.write(QLatin1String(f), "some bytes");
    }
    orvtest::TempDrives drives{{"C"}};
};

} // namespace

TEST_P(SelectionPagesShots, FilesAndTypes)
{
    TProgramContext program;
    TBackupForm form(program);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Editor.AddSourceFolder(QStringLiteral("C:\\Users\\me\\Documents"), false);
    form.Editor.Selected = 0;
    form.FillSourceList();
    TSelectionPages *p = form.Selection;
    form.pcSelection->setCurrentWidget(form.tsFiles);
    // click() is used instead of setChecked() because only a click emits clicked(), as a user's
    // click would.
    p->cbHidExclude->click();
    p->rbSzBetween->click();
    p->cbTimeSlot->setCurrentIndex(Ord(TTimeMode::Span));
    // Setting the index from code opens no popup, so the handler for its closing is called by
    // hand.
    p->cbTimeSlotCloseUp();
    QApplication::processEvents();
    shoot(&form, QStringLiteral("selpages-files-") + tag());

    p->cbTimeSlot->setCurrentIndex(Ord(TTimeMode::LastDays));
    p->cbTimeSlotCloseUp();
    p->rbSzLarger->click();
    QApplication::processEvents();
    shoot(&form, QStringLiteral("selpages-files-days-") + tag());

    form.pcSelection->setCurrentWidget(form.tsTypes);
    p->lvInclude->topLevelItem(0)->setSelected(true);
    p->lvInclude->topLevelItem(2)->setSelected(true);
    p->ExcludeBtn->click();
    // The entry is counted again in the background; without this wait the sorting and the shot
    // could run against the old numbers.
    p->WaitForRescan();
    // Emits the header's own signal instead of sending a mouse click, so no pixel position depends
    // on the scale or the language.
    emit p->lvInclude->header()->sectionClicked(2);
    QApplication::processEvents();
    shoot(&form, QStringLiteral("selpages-types-") + tag());
    // The edits above are marked as saved, so the window closes without pending changes.
    form.Editor.SetEditStatus(TEditStatus::Saved);
    form.close();
}

TEST_P(SelectionPagesShots, SubdirectoriesAndTypeLists)
{
    for (const char *d : {"Archive\\2023", "Archive\\2024", "Music", "Pictures\\Holidays", "temp", "Videos"})
        drives.write(QStringLiteral("C:\\Users\\me\\") + QLatin1String(d) + QStringLiteral("\\f.txt"), "x");
    TTaskWindowSettings settings;
    TProgramContext program;
    TBackupForm form(program, &settings);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Three kinds of pattern for the list: a plain name, a regular expression after the leading
    // "#", and a path part between backslashes.
    form.Editor.Settings().MaskExprs = QStringList{QStringLiteral("temp"), QStringLiteral("#^te?mp$"),
                                                   QStringLiteral("*\\Cache\\")};
    form.Editor.AddSourceFolder(QStringLiteral("C:\\Users\\me"), false);
    form.Editor.Selected = 0;
    form.FillSourceList();
    form.pcSelection->setCurrentWidget(form.tsSubDir);
    TSubDirPage *s = form.SubDirs;
    s->ItemOf(QStringLiteral("C:\\Users\\me\\Archive"))->setExpanded(true);
    // Only one of Archive's two subfolders is marked, so the shot holds a partly marked parent
    // beside the fully marked Music. The marks by hand come before the pattern is applied, because
    // a later hand change would drop the applied patterns.
    s->ToggleItem(s->ItemOf(QStringLiteral("C:\\Users\\me\\Archive\\2023")), true);
    s->ToggleItem(s->ItemOf(QStringLiteral("C:\\Users\\me\\Music")), true);
    s->DirFilterList->item(0)->setSelected(true);
    s->ApplyDirFilterBtn->click();
    form.Selection->WaitForRescan();
    QApplication::processEvents();
    shoot(&form, QStringLiteral("selpages-subdirs-") + tag());

    // The marks stay as they are and only their meaning flips, so this shot shows the same folders
    // with the icons of the other mode.
    form.rbIncludeDirs->click();
    QApplication::processEvents();
    shoot(&form, QStringLiteral("selpages-subdirs-tagged-") + tag());

    form.Selection->IncludeRB->click();
    TTypeListPage *t = form.TypeLists;
    // Supplies the name directly, so no input box waits for a user. It is replaced before the
    // second click to give the two new lists different names.
    t->AskName = [](const QPoint &) { return QStringLiteral("Office documents"); };
    t->NewFilterBtnClick();
    t->AskName = [](const QPoint &) { return QStringLiteral("Pictures"); };
    t->NewFilterBtnClick();
    form.pcSelection->setCurrentWidget(form.tsTypes);
    form.pcTools->setCurrentWidget(form.tsFTypes);
    QApplication::processEvents();
    shoot(&form, QStringLiteral("selpages-typelists-") + tag());
    form.Editor.SetEditStatus(TEditStatus::Saved);
    form.close();
}

// Two styles times two languages give four runs of each test; with three shots per test that makes
// 24 pictures for one scale.
INSTANTIATE_TEST_SUITE_P(Styles, SelectionPagesShots,
                         ::testing::Combine(::testing::Values("light", "dark"), ::testing::Values("en", "de")));
