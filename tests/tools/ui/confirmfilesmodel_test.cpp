// The rules of the confirmation window without its widgets: the tree and its counts, the marks
// and list flags after clicks on rows, marks and "Select all", the counts of the selection, the
// search and the order of the rows.
#include "tools/ui/ConfirmFilesModel.h"

#include "foundation/GetText.h"

#include <gtest/gtest.h>

namespace {

// E:\Bak: a.txt (10), b.txt (20); sub: c.txt (30); sub\deep: d.txt (40), e.txt (50); empty (no
// files). Restored sizes are the stored ones times two.
struct Backup
{
    TFileTransferList list;
    int a, b, sub, c, deep, d, e, empty;

    explicit Backup(bool emptyKind = false)
    {
        list.AddItem(QStringLiteral("E:\\Bak"), TFileType::Root, QStringLiteral("E:\\Bak\\"), QStringLiteral("C:\\Out\\"), 0, 0);
        list.AddItem(QStringLiteral(".\\"), TFileType::Dir, QStringLiteral("E:\\Bak\\"), QStringLiteral("C:\\Out\\"), 0, 0, 0, 0,
                     0, false, false, false, true);
        a = file("a.txt", "E:\\Bak\\a.txt", 10, 3);
        b = file("b.txt", "E:\\Bak\\b.txt", 20, 1);
        sub = dir(".\\sub", "E:\\Bak\\sub\\", TFileType::Dir);
        c = file("c c.txt", "E:\\Bak\\sub\\c c.txt", 30, 2);
        deep = dir(".\\sub\\deep", "E:\\Bak\\sub\\deep\\", TFileType::Dir);
        d = file("d.txt", "E:\\Bak\\sub\\deep\\d.txt", 40, 5);
        e = file("e.txt", "E:\\Bak\\sub\\deep\\e.txt", 50, 4);
        empty = dir(".\\empty", "E:\\Bak\\empty\\", emptyKind ? TFileType::Empty : TFileType::Dir);
    }
    int file(const char *name, const char *src, qint64 size, double day)
    {
        return list.AddItem(QLatin1String(name), TFileType::File, QLatin1String(src), QStringLiteral("C:\\Out\\x"), 40000 + day,
                            0, 0, size * 2, size, false, false, false, true);
    }
    int dir(const char *name, const char *src, TFileType t)
    {
        return list.AddItem(QLatin1String(name), t, QLatin1String(src), QStringLiteral("C:\\Out\\"), 0, 0, 0, 0, 0,
                            false, false, false, true);
    }
};

int nodeNamed(const TConfirmFilesModel &m, const QString &name)
{
    for (int n = 0; n < m.NodeCount(); ++n)
        if (m.Node(n).Name == name)
            return n;
    return -1;
}

} // namespace

TEST(ConfirmFilesModel, TreeCountsAndRowsFollowTheListOrder)
{
    Backup bk;
    TConfirmFilesModel m;
    m.Build(&bk.list, TConfMode::Restore, false);
    ASSERT_EQ(m.Roots().size(), 1);
    const int root = m.Roots().first();
    const int sub = nodeNamed(m, QStringLiteral("sub"));
    const int deep = nodeNamed(m, QStringLiteral("deep"));
    ASSERT_GE(sub, 0);
    ASSERT_GE(deep, 0);
    EXPECT_EQ(m.Node(deep).Parent, sub);
    EXPECT_EQ(m.Node(sub).Parent, root);
    EXPECT_TRUE(m.ShowCounts());
    EXPECT_EQ(m.Node(root).Text, QStringLiteral("E:\\Bak (2+3)"));
    EXPECT_EQ(m.Node(sub).Text, QStringLiteral("sub (1+2)"));
    EXPECT_EQ(m.Node(deep).Text, QStringLiteral("deep (2)"));
    EXPECT_EQ(m.Node(nodeNamed(m, QStringLiteral("empty"))).Text, QStringLiteral("empty (0)"));
    EXPECT_EQ(m.RowsOf(root), (TIndexArray{bk.a, bk.b}));
    EXPECT_EQ(m.RowsOf(deep), (TIndexArray{bk.d, bk.e}));
    EXPECT_EQ(m.NodeOfEntry(bk.e), deep);
    // everything the scan found is selected: all marks full, five files, restored sizes
    for (int n = 0; n < m.NodeCount(); ++n)
        EXPECT_EQ(m.Node(n).Mark, 1) << m.Node(n).Name.toStdString();
    EXPECT_EQ(m.SelectCount(), 5);
    EXPECT_EQ(m.SelectSize(), 300);
}

TEST(ConfirmFilesModel, ClicksChangeTheListFlagsAndTheMarksUpToTheRoot)
{
    Backup bk;
    TConfirmFilesModel m;
    m.Build(&bk.list, TConfMode::Restore, false);
    const int root = m.Roots().first();
    const int sub = nodeNamed(m, QStringLiteral("sub"));
    const int deep = nodeNamed(m, QStringLiteral("deep"));

    // a row of a node with children: none of its files left gives "partly", never "nothing"
    m.ToggleRow(sub, bk.c);
    EXPECT_FALSE(bk.list.GetSelected(bk.c));
    EXPECT_EQ(m.Node(sub).Mark, 2);
    EXPECT_TRUE(bk.list.GetSelected(bk.sub));
    EXPECT_EQ(m.Node(root).Mark, 2);
    EXPECT_EQ(m.SelectCount(), 4);

    // the mark of a full branch deselects it with its directory entry
    EXPECT_TRUE(m.ClickMark(deep));
    EXPECT_FALSE(bk.list.GetSelected(bk.d));
    EXPECT_FALSE(bk.list.GetSelected(bk.e));
    EXPECT_FALSE(bk.list.GetSelected(bk.deep));
    EXPECT_EQ(m.Node(deep).Mark, 0);
    // sub: no file and no child selected
    EXPECT_EQ(m.Node(sub).Mark, 0);
    EXPECT_FALSE(bk.list.GetSelected(bk.sub));
    EXPECT_EQ(m.SelectCount(), 2);
    EXPECT_EQ(m.SelectSize(), 60);
    EXPECT_EQ(m.CountText(), QStringLiteral("2 ") + gtx("files selected"));

    // a partly marked branch is selected whole
    EXPECT_TRUE(m.ClickMark(root));
    EXPECT_EQ(m.SelectCount(), 5);
    for (int n = 0; n < m.NodeCount(); ++n)
        EXPECT_EQ(m.Node(n).Mark, 1);
    for (int i : {bk.a, bk.b, bk.c, bk.d, bk.e, bk.sub, bk.deep})
        EXPECT_TRUE(bk.list.GetSelected(i));

    m.SelectAll(false);
    EXPECT_EQ(m.SelectCount(), 0);
    EXPECT_EQ(m.CountText(), QString());
    for (int i = 0; i < bk.list.Count(); ++i)
        if (bk.list.GetFileType(i) != TFileType::Root) {
            EXPECT_FALSE(bk.list.GetSelected(i));
        }
    m.ToggleRow(deep, bk.d);
    EXPECT_EQ(m.CountText(), gtx("1 file selected"));
    EXPECT_EQ(m.Node(deep).Mark, 2);
    EXPECT_EQ(m.Node(sub).Mark, 2);
}

TEST(ConfirmFilesModel, FolderWithoutFilesAndDeselectedChildrenIsPartly)
{
    TFileTransferList list;
    list.AddItem(QStringLiteral("E:\\B"), TFileType::Root, QStringLiteral("E:\\B\\"), QString(), 0, 0);
    list.AddItem(QStringLiteral(".\\top"), TFileType::Dir, QStringLiteral("E:\\B\\top\\"), QString(), 0, 0, 0, 0, 0, false,
                 false, false, true);
    const int kid = list.AddItem(QStringLiteral(".\\top\\kid"), TFileType::Dir, QStringLiteral("E:\\B\\top\\kid\\"), QString(),
                                 0, 0, 0, 0, 0, false, false, false, true);
    list.AddItem(QStringLiteral("f"), TFileType::File, QStringLiteral("E:\\B\\top\\kid\\f"), QString(), 1, 0, 0, 1, 1, false,
                 false, false, true);
    TConfirmFilesModel m;
    m.Build(&list, TConfMode::CleanupFiles, false);
    const int top = nodeNamed(m, QStringLiteral("top"));
    m.ClickMark(nodeNamed(m, QStringLiteral("kid")));
    EXPECT_FALSE(list.GetSelected(kid));
    EXPECT_EQ(m.Node(top).Mark, 2);
}

TEST(ConfirmFilesModel, ManyDirectoriesShowNoCountsAndSelectTheLowestBranchOnly)
{
    TFileTransferList list;
    list.AddItem(QStringLiteral("E:\\B"), TFileType::Root, QStringLiteral("E:\\B\\"), QString(), 0, 0);
    const int top = list.AddItem(QStringLiteral(".\\top"), TFileType::Dir, QStringLiteral("E:\\B\\top\\"), QString(), 0, 0, 0,
                                 0, 0, false, false, false, true);
    const int f = list.AddItem(QStringLiteral("f"), TFileType::File, QStringLiteral("E:\\B\\top\\f"), QString(), 1, 0, 0, 1, 1,
                               false, false, false, true);
    for (int i = 0; i < TConfirmFilesModel::MaxCountedDirs; ++i)
        list.AddItem(QStringLiteral("d"), TFileType::Dir, QStringLiteral("E:\\B\\top\\d%1\\").arg(i), QString(), 0, 0, 0, 0,
                     0, false, false, false, true);
    TConfirmFilesModel m;
    m.Build(&list, TConfMode::CleanupFiles, false);
    EXPECT_FALSE(m.ShowCounts());
    const int node = nodeNamed(m, QStringLiteral("top"));
    EXPECT_EQ(m.Node(node).Text, QStringLiteral("top"));
    EXPECT_FALSE(m.ClickMark(node));
    // only the node's own entry took the new state; its files stay
    EXPECT_FALSE(list.GetSelected(top));
    EXPECT_TRUE(list.GetSelected(f));
}

TEST(ConfirmFilesModel, DirectoryModeCountsDirectoryEntries)
{
    TFileTransferList list;
    list.AddItem(QStringLiteral("E:\\B"), TFileType::Root, QStringLiteral("E:\\B\\"), QString(), 0, 0);
    const int x = list.AddItem(QStringLiteral("x"), TFileType::Dir, QStringLiteral("x"), QString(), 1, 0, 0, 0, 0, false, false,
                               false, true);
    list.AddItem(QStringLiteral("y"), TFileType::Dir, QStringLiteral("y"), QString(), 1, 0, 0, 0, 0, false, false, false, true);
    TConfirmFilesModel m;
    m.Build(&list, TConfMode::CleanupDirs, false);
    EXPECT_EQ(m.RowsOf(-1).size(), 2);
    EXPECT_EQ(m.SelectCount(), 2);
    EXPECT_EQ(m.SizeText(), QString());
    m.ToggleRow(-1, x);
    EXPECT_EQ(m.CountText(), gtx("1 directory selected"));
}

TEST(ConfirmFilesModel, SearchAndSort)
{
    Backup bk;
    TConfirmFilesModel m;
    m.Build(&bk.list, TConfMode::CleanupFiles, false);
    struct Case
    {
        const char *text;
        int from;
        int found;
    } cases[] = {
        {"C C", 0, bk.c},          // anywhere in the name, any case
        {"*.txt", bk.c + 1, bk.d}, // a mask is used as it is, from where the last search stopped
        {"?.txt", 1000, bk.a},      // past the end: from the beginning
        {"zzz", 0, -1},
        {"e.txt", 0, bk.e},
    };
    for (const Case &k : cases)
        EXPECT_EQ(m.FindFile(QLatin1String(k.text), k.from), k.found) << k.text;
    int pos = 0;
    EXPECT_EQ(m.FindDir(QStringLiteral("DEE"), 0, pos), nodeNamed(m, QStringLiteral("deep")));

    // the clean-up sorts by the stored size, a restore by the restored size; the list keeps its order
    TIndexArray rows = {bk.a, bk.b, bk.c, bk.d, bk.e};
    m.Sort(rows, 2, true);
    EXPECT_EQ(rows, (TIndexArray{bk.e, bk.d, bk.c, bk.b, bk.a}));
    m.Sort(rows, 1, false);
    EXPECT_EQ(rows, (TIndexArray{bk.b, bk.c, bk.a, bk.e, bk.d}));
    m.Sort(rows, 0, false);
    EXPECT_EQ(rows, (TIndexArray{bk.a, bk.b, bk.c, bk.d, bk.e}));
    EXPECT_EQ(bk.list.Strings(bk.a), QStringLiteral("a.txt"));
}
