// How the two type views of the "File types" page sort and draw their rows, without widgets: the
// sort state a click on a column header leads to, the order of two rows, and the small gauge that
// shows the order of magnitude of a type's total size.
#pragma once

#include <QString>

// Columns of the views.
enum : int { tcType = 0, tcCount = 1, tcSize = 2 };

struct TTypeSortState
{
    int Column = tcType;
    bool Descending = false;
    bool operator==(const TTypeSortState &) const = default;
};

// A click on a column: the sort column again reverses the direction; another column starts
// ascending for "Type" and descending for "Count" and "Size".
TTypeSortState NextTypeSortState(const TTypeSortState &Current, int Clicked);

// Below zero when row A comes first in the state's order: "Type" by the captions without regard
// to case (locale order), "Count" and "Size" by the numbers.
int CompareTypeRows(const QString &TypeA, qint64 CountA, qint64 SizeA, const QString &TypeB, qint64 CountB,
                    qint64 SizeB, const TTypeSortState &State);

// The gauge of a size: up to 1 MiB a green gauge in which yellow rises from the bottom (Level
// pixels); above, a yellow gauge in which red rises from the bottom (Level pixels). Level is at
// most 10, the inner height of the gauge; up to 1 KiB the gauge is plain green (Level 0).
struct TSizeGauge
{
    bool Red = false; // the gauge colour: red, else green
    int Level = 0;    // pixels of the gauge colour (Red) or of yellow (green gauge) from the bottom
};
TSizeGauge SizeGauge(qint64 Size);
