#include "tasks/TypeMoves.h"

#include <gtest/gtest.h>

namespace {

QString names(const TTypeList &l)
{
    QStringList out;
    for (int i = 0; i < l.Count(); ++i)
        out << QStringLiteral("%1#%2").arg(l.Name(i)).arg(l.Data(i)->Index);
    return out.join(u' ');
}

// Excluded A, B, C, D with 10, 20, 30, 40 files of 1, 2, 3, 4 bytes each.
std::unique_ptr<TExtensionList> entry()
{
    auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
    const char *types[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) {
        e->Exclude.AddType(QLatin1String(types[i]), (i + 1) * 10, (i + 1) * 100);
        e->ECount += (i + 1) * 10;
        e->EBytes += (i + 1) * 100;
    }
    e->Include.AddType(QStringLiteral("X"), 5, 50);
    e->ICount = 5;
    e->IBytes = 50;
    return e;
}

} // namespace

TEST(TypeMoves, IncludeSelectedMovesCountsAndRenumbers)
{
    auto e = entry();
    // B and D selected (view positions 1 and 3); the indexes come in view order
    const TTypeSelection sel = IncludeSelectedTypes(*e, {3, 1}, 1);
    EXPECT_EQ(names(e->Exclude), QStringLiteral("A#0 C#1"));
    EXPECT_EQ(names(e->Include), QStringLiteral("X#0 D#1 B#2"));
    EXPECT_EQ(e->ICount, 65);
    EXPECT_EQ(e->ECount, 40);
    EXPECT_EQ(e->IBytes, 650);
    EXPECT_EQ(e->EBytes, 400);
    EXPECT_EQ(sel.IncludeItem, 2);  // the last one moved
    EXPECT_EQ(sel.ExcludeItem, -2); // view position 1
    EXPECT_EQ(TypeSelectionPosition({0, 1}, sel.ExcludeItem), 1);
}

TEST(TypeMoves, ThreeTypesMoveAllTheirFilesAtOnce)
{
    auto e = entry();
    IncludeSelectedTypes(*e, {0, 1, 2}, 0);
    EXPECT_EQ(e->ICount, 5 + 60);
    EXPECT_EQ(e->ECount, 40);
    // the view selects the last item when the moved ones were at the end
    EXPECT_EQ(TypeSelectionPosition({0}, -4), 0);
}

TEST(TypeMoves, ExcludeSelectedAndTheAllCommands)
{
    auto e = entry();
    const TTypeSelection sel = ExcludeSelectedTypes(*e, {0}, 0);
    EXPECT_EQ(names(e->Exclude), QStringLiteral("A#0 B#1 C#2 D#3 X#4"));
    EXPECT_TRUE(e->Include.IsEmpty());
    EXPECT_EQ(e->ICount, 0);
    EXPECT_EQ(e->ECount, 105);
    EXPECT_EQ(sel.ExcludeItem, 4);
    EXPECT_EQ(sel.IncludeItem, -1);
    EXPECT_EQ(TypeSelectionPosition({}, sel.IncludeItem), -1);

    IncludeAllTypes(*e);
    EXPECT_TRUE(e->Exclude.IsEmpty());
    EXPECT_EQ(names(e->Include), QStringLiteral("X#0 D#1 C#2 B#3 A#4"));
    EXPECT_EQ(e->ICount, 105);
    EXPECT_EQ(e->IBytes, 1050);
    EXPECT_EQ(e->ECount, 0);
    // "Include all" on an empty list changes nothing
    IncludeAllTypes(*e);
    EXPECT_EQ(e->ICount, 105);

    ExcludeAllTypes(*e);
    EXPECT_EQ(e->Include.Count(), 0);
    EXPECT_EQ(e->ICount, 0);
    EXPECT_EQ(e->IBytes, 0);
    EXPECT_EQ(e->ECount, 105);
    EXPECT_EQ(TypeSelectionPosition({4, 2, 0}, 2), 1);
}

TEST(TypeMoves, DeleteTypeAtRenumbers)
{
    auto e = entry();
    DeleteTypeAt(e->Exclude, 1);
    DeleteTypeAt(e->Exclude, 7); // out of range: nothing
    EXPECT_EQ(names(e->Exclude), QStringLiteral("A#0 C#1 D#2"));
}
