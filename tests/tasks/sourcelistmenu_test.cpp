// The source list's menu rules, the removal of entries no longer available, the start folder of
// a replacement and the list's tooltip, without a window.
#include "tasks/SourceListMenu.h"

#include "platform/WinDrives.h"

#include "support/TempDrives.h"

#include <gtest/gtest.h>

namespace {

// A list from a pattern: one entry per character, '+' available, '-' not; the paths are
// "C:\e0", "C:\e1", ...
void fill(TSourceList &list, const char *pattern)
{
    list.Clear();
    for (int i = 0; pattern[i]; ++i) {
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\e%1").arg(i);
        e->IsAvailable = pattern[i] == '+';
        list.Add(std::move(e));
    }
}

QString paths(const TSourceList &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list[i].SPath.mid(3);
    return out.join(QLatin1Char(','));
}

} // namespace

TEST(SourceListMenu, ItemsFollowTheAvailabilityOfTheEntries)
{
    struct Case
    {
        const char *pattern;
        bool replace, replDir, remove;
    } cases[] = {
        {"", false, false, false},
        {"++", true, false, false},
        {"+-", true, true, true},
        {"--", false, true, true},
    };
    for (const Case &c : cases) {
        TSourceList list;
        fill(list, c.pattern);
        const TSourceMenuState s = SourceMenuState(list);
        EXPECT_EQ(s.Replace, c.replace) << c.pattern;
        EXPECT_EQ(s.ReplaceUnavailable, c.replDir) << c.pattern;
        EXPECT_EQ(s.RemoveUnavailable, c.remove) << c.pattern;
    }
    TSourceList list;
    fill(list, "-+--+");
    EXPECT_EQ(UnavailableEntries(list), (QList<int>{0, 2, 3}));
}

TEST(SourceListMenu, RemovingTheUnavailableEntriesKeepsOrMovesTheSelection)
{
    struct Case
    {
        const char *pattern;
        int selected;
        int removed;
        const char *left;
        int selectedAfter;
    } cases[] = {
        {"+-+-", 0, 2, "e0,e2", 0},  // the selected index is still valid
        {"+-+-", 2, 2, "e0,e2", 1},  // past the end now: the last entry
        {"--", 0, 2, "", -1},        // nothing left, nothing selected
        {"++", 1, 0, "e0,e1", 1},    // nothing to remove: nothing changes
        {"-+", -1, 1, "e1", 0},      // no selection before: the last entry
    };
    for (const Case &c : cases) {
        TSourceList list;
        fill(list, c.pattern);
        int sel = c.selected;
        EXPECT_EQ(RemoveUnavailableEntries(list, sel), c.removed) << c.pattern << c.selected;
        EXPECT_EQ(paths(list), QLatin1String(c.left)) << c.pattern << c.selected;
        EXPECT_EQ(sel, c.selectedAfter) << c.pattern << c.selected;
    }
}

TEST(SourceListMenu, ReplacementStartsAtTheNearestExistingFolder)
{
    orvtest::TempDrives drives{{"C", "E"}};
    drives.setType('E', win::DriveRemovable);
    drives.write(QStringLiteral("C:\\data\\docs\\a.txt"), "x");
    drives.write(QStringLiteral("E:\\stick\\s.txt"), "x");
    const QString docs = QStringLiteral("C:\\Users\\me\\Documents");
    EXPECT_EQ(ExistingParentFolder(QStringLiteral("C:\\data\\docs"), docs), QStringLiteral("C:\\data\\docs"));
    EXPECT_EQ(ExistingParentFolder(QStringLiteral("C:\\data\\gone\\deeper"), docs), QStringLiteral("C:\\data"));
    EXPECT_EQ(ExistingParentFolder(QStringLiteral("E:\\stick\\gone"), docs), QStringLiteral("E:\\stick"));
    drives.setMediumPresent('E', false); // the stick is not there: no start folder
    EXPECT_EQ(ExistingParentFolder(QStringLiteral("E:\\stick"), docs), QString());
}

TEST(SourceListMenu, TooltipShowsTheWholePathOnlyWhereTheLineDoesNot)
{
    const QString full = QStringLiteral("C:\\data\\very\\long\\docs (all files)\r\n   3 files totaling 3 bytes");
    // a shortened path or a placeholder: the whole text over the item
    for (const QString &shown : {QStringLiteral("C:\\data\\...\\docs (all files)"),
                                 QStringLiteral("%USERPROFILE%\\docs (all files)")}) {
        const TSourceTooltip t = SourceListTooltip(full, shown, true);
        EXPECT_FALSE(t.CountsOnly) << shown.toStdString();
        EXPECT_EQ(t.Lines, (QStringList{QStringLiteral("C:\\data\\very\\long\\docs (all files)"),
                                        QStringLiteral("   3 files totaling 3 bytes")}));
    }
    // the line shows the path in full: the counts alone, one line lower
    TSourceTooltip t = SourceListTooltip(full, QStringLiteral("C:\\data\\very\\long\\docs (all files)"), true);
    EXPECT_TRUE(t.CountsOnly);
    EXPECT_EQ(t.Lines, QStringList{QStringLiteral("   3 files totaling 3 bytes")});
    // a grey entry
    t = SourceListTooltip(full, QStringLiteral("E:\\...\\stick"), false);
    EXPECT_EQ(t.Lines, QStringList{QStringLiteral("not available")});

    // the rectangle: 10 pixels per character, item height 20, font height 14, scale x2
    const auto width = [](const QString &s) { return 10 * int(s.size()); };
    const auto scale = [](int v) { return 2 * v; };
    TSourceTooltip two;
    two.Lines = QStringList{QStringLiteral("abcd"), QStringLiteral("ab")};
    EXPECT_EQ(SourceTooltipRect(two, 5, 3, 20, 14, width, scale), QRect(20, 2 * 20 - 2, 40 + 20, 2 * (6 + 14)));
    TSourceTooltip one;
    one.CountsOnly = true;
    one.Lines = QStringList{QStringLiteral("abc")};
    EXPECT_EQ(SourceTooltipRect(one, 5, 3, 20, 14, width, scale), QRect(20, 3 * 20 - 2, 30 + 20, 6 + 14));
}
