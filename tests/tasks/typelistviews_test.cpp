// The type views' rules: the sort state after header clicks, the order of rows, and the size
// gauge with its levels (halves rounded to the even neighbour, capped at the gauge's height).
#include "tasks/TypeListViews.h"

#include <gtest/gtest.h>

TEST(TypeListViews, HeaderClicks)
{
    TTypeSortState s;
    s = NextTypeSortState(s, tcSize);
    EXPECT_EQ(s, (TTypeSortState{tcSize, true}));
    s = NextTypeSortState(s, tcSize);
    EXPECT_EQ(s, (TTypeSortState{tcSize, false}));
    s = NextTypeSortState(s, tcType);
    EXPECT_EQ(s, (TTypeSortState{tcType, false}));
    s = NextTypeSortState(s, tcType);
    EXPECT_EQ(s, (TTypeSortState{tcType, true}));
    EXPECT_EQ(NextTypeSortState(s, tcCount), (TTypeSortState{tcCount, true}));
}

TEST(TypeListViews, RowOrder)
{
    const TTypeSortState byType{tcType, false}, byCountDown{tcCount, true}, bySize{tcSize, false};
    EXPECT_LT(CompareTypeRows(QStringLiteral("doc"), 5, 10, QStringLiteral("PDF"), 1, 99, byType), 0);
    EXPECT_EQ(CompareTypeRows(QStringLiteral("Doc"), 5, 10, QStringLiteral("DOC"), 1, 99, byType), 0);
    EXPECT_LT(CompareTypeRows(QStringLiteral("doc"), 5, 10, QStringLiteral("pdf"), 1, 99, byCountDown), 0);
    EXPECT_LT(CompareTypeRows(QStringLiteral("doc"), 5, 10, QStringLiteral("pdf"), 1, 99, bySize), 0);
}

TEST(TypeListViews, SizeGauge)
{
    struct Row
    {
        qint64 size;
        bool red;
        int level;
    } rows[] = {
        {100, false, 0},
        {1024, false, 0},
        {30720, false, 2},          // 1.5 rounds to 2
        {51200, false, 2},          // 2.5 rounds to 2
        {512000, false, 7},         // 500 KiB: 2.5 -> 2, + 5
        {1048576, false, 10},       // exactly 1 MiB: all yellow
        {5242880, true, 2},         // 5 MiB: 2.5 -> 2
        {7340032, true, 4},         // 3.5 -> 4
        {125829120, true, 10},      // 120 MiB: 6 + 5 capped
    };
    for (const Row &r : rows) {
        const TSizeGauge g = SizeGauge(r.size);
        EXPECT_EQ(g.Red, r.red) << r.size;
        EXPECT_EQ(g.Level, r.level) << r.size;
    }
}
