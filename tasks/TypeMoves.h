// Moving file types between the two type lists of a source entry ("Back up only these file
// types" / "Never back up these file types") with the counts moving along, so that the totals are
// right at once, before any rescan. The window passes the types the user selected and gets back
// which item each list view selects after its refill.
#pragma once

#include "tasks/ExtensionList.h"

#include <QList>

// Which item a type view selects after a refill: a type's Index when >= 0, a view position p
// encoded as -(p + 1) when < 0.
struct TTypeSelection
{
    int IncludeItem = -1;
    int ExcludeItem = -1;
};

// Deletes entry Index of the list and renumbers the Index of every type behind it.
void DeleteTypeAt(TTypeList &List, int Index);

// "Include selected": the types with the given Index values (taken from the selected items of
// the right-hand view) move to Include. FirstViewPos is the view position of the first selected
// item; the right-hand view selects what then stands there.
TTypeSelection IncludeSelectedTypes(TExtensionList &Entry, QList<int> Indexes, int FirstViewPos);
// "Exclude selected": the mirror image; LastViewPos is the view position of the last selected
// item of the left-hand view.
TTypeSelection ExcludeSelectedTypes(TExtensionList &Entry, QList<int> Indexes, int LastViewPos);
// "Include all" / "Exclude all".
TTypeSelection IncludeAllTypes(TExtensionList &Entry);
TTypeSelection ExcludeAllTypes(TExtensionList &Entry);

// The view position to select for a stored item: Item >= 0 selects the type with that Index,
// Item < 0 the position -Item - 1 (the last item when past the end); -1 when nothing. ViewIndexes
// are the Index values of the types in view order.
int TypeSelectionPosition(const QList<int> &ViewIndexes, int Item);
