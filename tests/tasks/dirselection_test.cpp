/*
 * Runs the folder tree of a source entry against real directories and checks that the list of
 * marked paths, the image numbers of the nodes and the folder patterns agree. The fixture binds
 * one tree to one entry. Clicks go through ToggleDirMark and patterns through the filter
 * functions, and both end up in entry.SubDirList. When a test changes that list directly, it calls
 * ShowDirTree again before it looks at the nodes. The last test leaves the tree aside and takes a
 * pattern through a saved and reloaded task file.
 */
#include "tasks/DirSelection.h"
#include "tasks/TaskFile.h"

#include "foundation/FileUtils.h"
#include "foundation/ProgramContext.h"
#include "support/TempDrives.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// C:\Data with A (A1 with A1a, A1b; A2), B and C.
class DirSelection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the deepest folders are named; ForceDirectories creates A and A1 on the way. If one
        // fails, ASSERT leaves SetUp and GoogleTest skips the test body.
        for (const char *d : {"A\\A1\\A1a", "A\\A1\\A1b", "A\\A2", "B", "C"})
            ASSERT_TRUE(ForceDirectories(QStringLiteral("C:\\Data\\") + QLatin1String(d)));
        entry.SPath = QStringLiteral("C:\\Data");
        tree.Entry = &entry;
        tree.OnMarksChanged = [this] { ++changes; };
        // The first flag selects the other set of images and the second locks the root;
        // ModeSwitchKeepsTheListAndShiftsTheImages tests both.
        tree.ShowDirTree(entry.SPath, &entry.SubDirList, false, false);
    }

    static QString p(const char *rel) { return QStringLiteral("C:\\Data\\") + QLatin1String(rel); }
    // Nodes are looked up without a trailing backslash, while marks are stored with one. Tests ask
    // for folders they never expanded, so FindNode has to get below unexpanded levels.
    TDirNode *node(const char *rel) { return tree.FindNode(p(rel)); }
    QStringList marks() const { return entry.SubDirList.Paths(); }

    orvtest::TempDrives drives;
    // Declared before tree, which keeps pointers to this entry: members are destroyed in reverse
    // order, so the entry outlives the tree.
    TExtensionList entry{TTimePeriod(), TSubDirMode::Normal};
    TDirTreeModel tree;
    int changes = 0;
};

} // namespace

TEST_F(DirSelection, ClickOnUnmarkedRootMarksEveryFirstLevelFolder)
{
    ASSERT_EQ(tree.Root()->RealChildren().size(), 3u);
    EXPECT_TRUE(tree.ToggleDirMark(tree.Root(), true));
    EXPECT_EQ(marks(), (QStringList{p("A\\"), p("B\\"), p("C\\")}));
    // A click on the root stores the folders below it, not C:\Data itself. The root therefore
    // shows 2, marks somewhere below, while A shows 1, marked itself or through a parent.
    EXPECT_EQ(tree.Root()->Image, 2);
    EXPECT_EQ(node("A")->Image, 1);
    // nodes listed later take the mark of their parent
    EXPECT_EQ(node("A\\A1\\A1a")->Image, 1);
    EXPECT_TRUE(tree.ExDirChanged);
    // Three marks were added but the callback ran once: it reports the click, not the single
    // paths.
    EXPECT_EQ(changes, 1);
}

TEST_F(DirSelection, UnmarkingAChildSplitsTheParentsMark)
{
    tree.ToggleDirMark(node("A"), true);
    EXPECT_EQ(marks(), (QStringList{p("A\\")}));
    EXPECT_EQ(tree.Root()->Image, 2);

    // A1 is covered by the mark on A. To take it out, the mark on A is replaced by marks on the
    // remaining siblings, here A2 alone, and A drops from image 1 to 2.
    tree.ToggleDirMark(node("A\\A1"), true);
    EXPECT_EQ(marks(), (QStringList{p("A\\A2\\")}));
    EXPECT_EQ(node("A\\A1")->Image, 0);
    EXPECT_EQ(node("A")->Image, 2);
    EXPECT_EQ(node("A\\A2")->Image, 1);

    // a click beside the icon only selects
    EXPECT_FALSE(tree.ToggleDirMark(node("A\\A2"), false));
    EXPECT_EQ(marks(), (QStringList{p("A\\A2\\")}));
}

TEST_F(DirSelection, UnmarkingDeepBelowAMarkKeepsTheSiblingsAsSingleMarks)
{
    // X and Y are created after SetUp has shown the tree, so they can be found only if this level
    // is read from disk later.
    ASSERT_TRUE(ForceDirectories(p("A\\A1\\A1a\\X")));
    ASSERT_TRUE(ForceDirectories(p("A\\A1\\A1a\\Y")));
    tree.ToggleDirMark(node("A"), true);
    tree.ToggleDirMark(node("A\\A1\\A1a\\X"), true); // three levels below the mark
    // The mark is split on each level down to X: A leaves A2, A1 leaves A1b and A1a leaves Y.
    EXPECT_EQ(marks(), (QStringList{p("A\\A1\\A1a\\Y\\"), p("A\\A1\\A1b\\"), p("A\\A2\\")}));
    EXPECT_EQ(node("A")->Image, 2);
    EXPECT_EQ(node("A\\A1")->Image, 2);
    EXPECT_EQ(node("A\\A1\\A1a")->Image, 2);
}

TEST_F(DirSelection, UnmarkingAPartialParentRemovesEverythingBelow)
{
    tree.ToggleDirMark(node("A\\A1\\A1a"), true);
    EXPECT_EQ(marks(), (QStringList{p("A\\A1\\A1a\\")}));
    EXPECT_EQ(node("A\\A1")->Image, 2);
    // A click on a folder with image 2 clears the marks below it; it does not mark the folder
    // itself.
    tree.ToggleDirMark(node("A\\A1"), true);
    EXPECT_TRUE(marks().isEmpty());
    EXPECT_EQ(node("A\\A1")->Image, 0);
    EXPECT_EQ(tree.Root()->Image, 0);

    // a partial folder that was never expanded loses the marks below it as well
    entry.SubDirList.Add(p("B\\Deep\\"));
    // The mark went into the list without the tree's knowledge, so the tree has to be shown again.
    tree.ShowDirTree(entry.SPath, &entry.SubDirList, false, false);
    TDirNode *b = nullptr;
    for (TDirNode *c : tree.Root()->RealChildren())
        if (c->Text == QLatin1String("B"))
            b = c;
    ASSERT_TRUE(b && b->IsUnexpanded());
    // Image 2 comes from the list alone: B was not expanded, and this test never creates B\Deep on
    // disk.
    EXPECT_EQ(b->Image, 2);
    tree.ToggleDirMark(b, true);
    EXPECT_TRUE(marks().isEmpty());
}

TEST_F(DirSelection, ModeSwitchKeepsTheListAndShiftsTheImages)
{
    tree.ToggleDirMark(node("A\\A1"), true);
    const QStringList before = marks();
    tree.ShowDirTree(entry.SPath, &entry.SubDirList, true, false);
    EXPECT_EQ(marks(), before);
    // With the flag on, 1 turns into 3 and 2 into 4. The root and A only have a mark below them,
    // A1 is marked and A1b takes its mark.
    EXPECT_EQ(tree.Root()->Image, 4);
    EXPECT_EQ(node("A")->Image, 4);
    EXPECT_EQ(node("A\\A1")->Image, 3);
    EXPECT_EQ(node("A\\A1\\A1b")->Image, 3);
    EXPECT_EQ(DirMarkStateText(3), QStringLiteral("included"));
    EXPECT_EQ(DirMarkStateText(0), QString());

    // a locked root (a list of files) takes no clicks
    tree.ShowDirTree(entry.SPath, &entry.SubDirList, false, true);
    EXPECT_EQ(tree.Root()->Image, 3);
    EXPECT_TRUE(tree.Root()->Children.empty());
    EXPECT_FALSE(tree.ToggleDirMark(tree.Root(), true));
}

TEST_F(DirSelection, ManualChangeTurnsPatternMarksIntoPlainMarks)
{
    entry.DirMask = QStringList{QStringLiteral("B")};
    ApplyDirFilters(entry, true, &tree);
    ASSERT_EQ(marks(), (QStringList{p("B\\")}));
    EXPECT_TRUE(entry.SubDirList.FromMask(0));
    // StoredPaths leaves out marks that came from a pattern.
    EXPECT_TRUE(entry.SubDirList.StoredPaths().isEmpty());
    // A click on C empties the pattern list. B must lose its pattern flag at the same moment, or
    // it would be missing from StoredPaths with no pattern left to bring it back.
    tree.ToggleDirMark(node("C"), true);
    EXPECT_TRUE(entry.DirMask.isEmpty());
    EXPECT_EQ(entry.SubDirList.StoredPaths(), (QStringList{p("B\\"), p("C\\")}));
}

TEST_F(DirSelection, LinksIntoTheTreeAreNotShown)
{
    ASSERT_EQ(CreateJunction(p("A\\Back"), QStringLiteral("C:\\Data")), 0);
    ASSERT_TRUE(ForceDirectories(QStringLiteral("C:\\Other")));
    ASSERT_EQ(CreateJunction(p("A\\Out"), QStringLiteral("C:\\Other")), 0);
    auto names = [&] {
        QStringList n;
        TDirNode *a = node("A");
        tree.Expand(a);
        for (TDirNode *c : a->RealChildren())
            n << c->Text;
        return n;
    };
    tree.ShowDirTree(entry.SPath, &entry.SubDirList, false, false);
    EXPECT_EQ(names(), (QStringList{"A1", "A2"}));
    tree.UseJunctions = true;
    tree.ShowDirTree(entry.SPath, &entry.SubDirList, false, false);
    // Back stays hidden even with junctions on: its target C:\Data contains the link, so following
    // it would never end.
    EXPECT_EQ(names(), (QStringList{"A1", "A2", "Out"}));
}

TEST_F(DirSelection, PatternKinds)
{
    ASSERT_TRUE(ForceDirectories(p("#tmp")));
    ASSERT_TRUE(ForceDirectories(p("B\\temp")));
    ASSERT_TRUE(ForceDirectories(p("B\\tmp\\temp")));
    ASSERT_TRUE(ForceDirectories(p("Data\\Old")));
    ASSERT_TRUE(ForceDirectories(p("C\\Data\\Old")));
    // One leading # starts a regular expression; a doubled one means a name that begins with #.
    // With ^te?mp$, the folder #tmp fails at the anchor, and B\tmp\temp is not listed because
    // B\tmp already matched.
    struct Row
    {
        const char *pattern;
        QStringList marked;
    } rows[] = {
        {"##tmp", {p("#tmp\\")}},
        // a matching folder is not searched further
        {"#^te?mp$", {p("B\\temp\\"), p("B\\tmp\\")}},
        {"*\\Data\\Old\\", {p("C\\Data\\Old\\"), p("Data\\Old\\")}},
        {"#", {}},
        {"#([", {}}, // refused by the filter: skipped
    };
    for (const Row &r : rows) {
        // A fresh entry for each row keeps marks from carrying over. No tree is passed, so SPath
        // has to be enough for the search.
        TExtensionList e(TTimePeriod(), TSubDirMode::Normal);
        e.SPath = entry.SPath;
        e.DirMask = QStringList{QLatin1String(r.pattern)};
        ApplyDirFilters(e, true);
        EXPECT_EQ(e.SubDirList.Paths(), r.marked) << r.pattern;
    }
}

TEST_F(DirSelection, RemovingOnePatternReappliesTheOther)
{
    const QStringList available{QStringLiteral("A*"), QStringLiteral("B"), QStringLiteral("Gone")};
    entry.SubDirList.Add(p("B\\")); // marked by hand, matches a pattern
    entry.DirMask = QStringList{QStringLiteral("A*"), QStringLiteral("B"), QStringLiteral("Unknown")};
    const QList<int> selected = ShowDirFilters(entry, available, true, &tree);
    // The result holds positions in the available list, 0 for A* and 1 for B. Unknown is not
    // available and is dropped from DirMask.
    EXPECT_EQ(selected, (QList<int>{0, 1}));
    EXPECT_EQ(entry.DirMask, (QStringList{"A*", "B"}));
    EXPECT_EQ(marks(), (QStringList{p("A\\"), p("B\\")}));

    RemoveSelectedDirFilters(entry, available, QStringList{QStringLiteral("B")}, &tree);
    EXPECT_EQ(entry.DirMask, (QStringList{"A*"}));
    EXPECT_EQ(marks(), (QStringList{p("A\\")})); // the hand mark on B went with its pattern
    EXPECT_EQ(tree.Root()->Image, 2);

    // "Apply" with nothing selected applies every pattern of the list
    ApplySelectedDirFilters(entry, available, QStringList{}, &tree);
    // Gone matches no folder but stays in DirMask; it just adds no mark.
    EXPECT_EQ(entry.DirMask, available);
    EXPECT_EQ(marks(), (QStringList{p("A\\"), p("B\\")}));
}

// The patterns stored with an entry mark their folders when the task is loaded without a window
// (a scheduled run), and those marks are not written back as hand marks.
TEST_F(DirSelection, PatternsOfALoadedTaskMarkTheirFolders)
{
    TProgramContext program;
    TTaskFile task(program);
    auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
    e->SPath = entry.SPath;
    e->VPath = entry.SPath;
    e->DirMask = QStringList{QStringLiteral("A1")};
    e->SubDirList.Add(p("B\\"));
    task.Settings.MaskExprs = QStringList{QStringLiteral("A1")};
    task.Sources.Add(std::move(e));
    const QString file = QStringLiteral("C:\\Tasks\\masks.buj");
    ASSERT_TRUE(ForceDirectories(QStringLiteral("C:\\Tasks")));
    ASSERT_TRUE(task.SaveTaskFile(file));

    TTaskFile back(program);
    ASSERT_TRUE(back.LoadTaskFile(file, true, TInteraction::Quiet));
    ASSERT_EQ(back.Sources.Count(), 1);
    const TSubDirList &list = back.Sources[0].SubDirList;
    // Only B was added by hand. The mark on A\A1 comes from the pattern A1, although no filter
    // function is called here.
    EXPECT_EQ(list.Paths(), (QStringList{p("A\\A1\\"), p("B\\")}));
    EXPECT_TRUE(list.FromMask(list.IndexOf(p("A\\A1\\"))));
    EXPECT_FALSE(list.FromMask(list.IndexOf(p("B\\"))));
}
