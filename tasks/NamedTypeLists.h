// The commands of the task window's type-list tool without widgets: named type lists made from
// the type selection of a source entry, updated, removed, applied to an entry and taken from a
// type-list file. The window shows the lists and their current item and asks the questions.
#pragma once

#include "tasks/TaskWindowSettings.h"
#include "tasks/TypeListFile.h"

#include <functional>

using TNamedTypeLists = std::vector<TNamedTypeList>;

// Position of the list of that name (without regard to case), -1 when there is none.
int FindNamedTypeList(const TNamedTypeLists &Lists, const QString &Name);

// The list at Index takes the entry's type selection (its statistics start at zero).
void UpdateNamedTypeList(TNamedTypeLists &Lists, int Index, const TExtensionList &Entry);

// "New": a list of that name is updated from the entry, else a new one is appended. Returns the
// position of the list, which becomes the current one.
int NewNamedTypeList(TNamedTypeLists &Lists, const QString &Name, const TExtensionList &Entry,
                     const TTimePeriod &NewPeriod);

// Removes the list at Index and returns the new current position: the one before it, none (-1)
// when the first was removed, the new last one when the last was removed.
int DeleteNamedTypeList(TNamedTypeLists &Lists, int Index);

// The entry takes the list's type selection; its statistics are reset and a rescan is wanted.
void ApplyNamedTypeList(const TNamedTypeList &List, TExtensionList &Entry);

// A list read from a type-list file: a new name is appended and becomes current; a known name
// (in any letter case) replaces that list's mode and the types of that mode once Overwrite says
// yes, and the current list stays. Returns the new current position.
int TakeTypeListFile(TNamedTypeLists &Lists, int Current, const TTypeListFileData &Data,
                     const TTimePeriod &NewPeriod, const std::function<bool()> &Overwrite);
