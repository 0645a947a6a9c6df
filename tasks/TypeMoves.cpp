/*
 * Moves types between the Include and Exclude lists of an entry and carries their file counts and
 * byte totals across. The code relies on the Index in a type's data being its position in its
 * list: an append sets it and a deletion renumbers the types behind. The selected Index values are
 * turned into list positions first, and the moves then run from the highest position down.
 */
#include "tasks/TypeMoves.h"

#include <algorithm>

namespace {

// Moves the type at position From of Src to the end of Dst (its Index := the new position);
// returns that position.
int moveType(TTypeList &Src, int From, TTypeList &Dst)
{
    // Name and data are copied first, since d points to data of the entry that DeleteTypeAt
    // removes below.
    const QString name = Src.Name(From);
    const TExtListData *d = Src.Data(From);
    auto data = std::make_unique<TExtListData>(d ? *d : TExtListData());
    const int at = Dst.Add(name, std::move(data));
    Dst.Data(at)->Index = at;
    DeleteTypeAt(Src, From);
    return at;
}

// Positions in List of the types with the given Index values, highest first.
QList<int> positionsOf(const TTypeList &List, QList<int> Indexes)
{
    std::sort(Indexes.begin(), Indexes.end());
    QList<int> out;
    // Highest first keeps the remaining positions valid: for 2 and 5, moving 5 renumbers only what
    // stood behind it, so 2 is still right. An Index that no type has is skipped.
    for (int k = int(Indexes.size()) - 1; k >= 0; --k) {
        for (int i = 0; i < List.Count(); ++i) {
            if (List.Data(i) && List.Data(i)->Index == Indexes[k]) {
                out.append(i);
                break;
            }
        }
    }
    return out;
}

} // namespace

void DeleteTypeAt(TTypeList &List, int Index)
{
    if (Index < 0 || Index >= List.Count())
        return;
    List.Delete(Index);
    for (int i = Index; i < List.Count(); ++i)
        if (List.Data(i))
            List.Data(i)->Index = i;
}

TTypeSelection IncludeSelectedTypes(TExtensionList &Entry, QList<int> Indexes, int FirstViewPos)
{
    TTypeSelection sel;
    for (int pos : positionsOf(Entry.Exclude, Indexes)) {
        const TExtListData d = *Entry.Exclude.Data(pos);
        // After the loop this is the new position of the type moved last, the one that stood
        // highest up in Exclude.
        sel.IncludeItem = moveType(Entry.Exclude, pos, Entry.Include);
        Entry.ICount += d.FileCount;
        Entry.ECount -= d.FileCount;
        Entry.IBytes += d.SizeCount;
        Entry.EBytes -= d.SizeCount;
    }
    // View position 3 becomes -4, which TypeSelectionPosition turns back into 3.
    sel.ExcludeItem = -FirstViewPos - 1;
    return sel;
}

TTypeSelection ExcludeSelectedTypes(TExtensionList &Entry, QList<int> Indexes, int LastViewPos)
{
    TTypeSelection sel;
    for (int pos : positionsOf(Entry.Include, Indexes)) {
        const TExtListData d = *Entry.Include.Data(pos);
        sel.ExcludeItem = moveType(Entry.Include, pos, Entry.Exclude);
        Entry.ECount += d.FileCount;
        Entry.ICount -= d.FileCount;
        Entry.EBytes += d.SizeCount;
        Entry.IBytes -= d.SizeCount;
    }
    sel.IncludeItem = -LastViewPos - 1;
    return sel;
}

TTypeSelection IncludeAllTypes(TExtensionList &Entry)
{
    // Going backwards removes the last entry each time, so the types arrive in Include in reverse
    // order.
    for (int i = Entry.Exclude.Count() - 1; i >= 0; --i) {
        const TExtListData d = *Entry.Exclude.Data(i);
        moveType(Entry.Exclude, i, Entry.Include);
        Entry.ICount += d.FileCount;
        Entry.IBytes += d.SizeCount;
    }
    Entry.ECount = 0;
    Entry.EBytes = 0;
    // -1 stands for view position 0, so both views select their first row.
    return {-1, -1};
}

TTypeSelection ExcludeAllTypes(TExtensionList &Entry)
{
    for (int i = Entry.Include.Count() - 1; i >= 0; --i) {
        const TExtListData d = *Entry.Include.Data(i);
        moveType(Entry.Include, i, Entry.Exclude);
        Entry.ECount += d.FileCount;
        Entry.EBytes += d.SizeCount;
    }
    Entry.ICount = 0;
    Entry.IBytes = 0;
    return {-1, -1};
}

int TypeSelectionPosition(const QList<int> &ViewIndexes, int Item)
{
    if (ViewIndexes.isEmpty())
        return -1;
    if (Item >= 0)
        return int(ViewIndexes.indexOf(Item));
    const int p = -Item - 1;
    // Item -6 means position 5; in a view of four rows the result is 3.
    return p < ViewIndexes.size() ? p : int(ViewIndexes.size()) - 1;
}
