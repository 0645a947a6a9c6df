/*
 * Works out the sort order and the size gauge of the type views from plain values.
 */
#include "tasks/TypeListViews.h"

#include <cmath>

TTypeSortState NextTypeSortState(const TTypeSortState &Current, int Clicked)
{
    if (Clicked == Current.Column)
        return TTypeSortState{Clicked, !Current.Descending};
    // Another column: Count gives {1, true}, and a second click on it {1, false}.
    return TTypeSortState{Clicked, Clicked != tcType};
}

int CompareTypeRows(const QString &TypeA, qint64 CountA, qint64 SizeA, const QString &TypeB, qint64 CountB,
                    qint64 SizeB, const TTypeSortState &State)
{
    int r = 0;
    switch (State.Column) {
    case tcCount:
        r = CountA < CountB ? -1 : CountA > CountB ? 1 : 0;
        break;
    case tcSize:
        r = SizeA < SizeB ? -1 : SizeA > SizeB ? 1 : 0;
        break;
    default:
        r = QString::localeAwareCompare(TypeA.toLower(), TypeB.toLower());
        break;
    }
    // Negating leaves 0 as it is, so equal rows are equal in both directions.
    return State.Descending ? -r : r;
}

TSizeGauge SizeGauge(qint64 Size)
{
    // to the nearest integer, halves to the even neighbour
    const auto level = [](double v) { return int(std::nearbyint(v)); };
    TSizeGauge g;
    if (Size <= 1024)
        return g;
    // 50 KiB gives 51200 / 20480 = 2.5, rounded to 2; 1 MiB gives 1048576 / 204800 = 5.12, so 5 +
    // 5 = 10.
    if (Size <= 102400)
        g.Level = level(double(Size) / 20480);
    else if (Size <= 1048576)
        g.Level = level(double(Size) / 204800) + 5;
    else if (Size <= 10485760) {
        g.Red = true;
        g.Level = level(double(Size) / 2097152);
    } else {
        g.Red = true;
        g.Level = level(double(Size) / 20971520) + 5;
    }
    // Only the last range can pass 10: 200 MiB gives 10 + 5 and is cut.
    if (g.Level > 10)
        g.Level = 10;
    return g;
}
