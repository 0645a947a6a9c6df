/*
 * Edits the task window's named type lists by position and copies type selections between them and
 * a source entry. FindNamedTypeList decides whether a name is new, and both NewNamedTypeList and
 * TakeTypeListFile rely on it to keep names unique without regard to case. Each list is owned by
 * its element in the vector, so callers hold positions, which a deletion can shift.
 */
#include "tasks/NamedTypeLists.h"

int FindNamedTypeList(const TNamedTypeLists &Lists, const QString &Name)
{
    for (size_t i = 0; i < Lists.size(); ++i)
        if (Lists[i].Name.compare(Name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void UpdateNamedTypeList(TNamedTypeLists &Lists, int Index, const TExtensionList &Entry)
{
    // A position outside the range, such as -1 for no current list, changes nothing.
    if (Index < 0 || Index >= int(Lists.size()))
        return;
    TExtensionList &list = *Lists[size_t(Index)].List;
    list.CopyFilter(Entry);
    list.Reset();
}

// NewPeriod is used only for a list that is created. A known list keeps its stored spelling of the
// name, so "Images" stays when "images" is given.
int NewNamedTypeList(TNamedTypeLists &Lists, const QString &Name, const TExtensionList &Entry,
                     const TTimePeriod &NewPeriod)
{
    const int known = FindNamedTypeList(Lists, Name);
    if (known >= 0) {
        UpdateNamedTypeList(Lists, known, Entry);
        return known;
    }
    auto list = std::make_unique<TExtensionList>(NewPeriod, TSubDirMode::Normal);
    list->CopyFilter(Entry);
    list->Reset();
    Lists.push_back(TNamedTypeList{Name, std::move(list)});
    return int(Lists.size()) - 1;
}

// With three lists, deleting 2 gives 1, deleting 1 gives 0 and deleting 0 gives -1. An invalid
// Index deletes nothing: a negative one comes back as it is, one too large becomes the last
// position.
int DeleteNamedTypeList(TNamedTypeLists &Lists, int Index)
{
    if (Index < 0 || Index >= int(Lists.size()))
        return Index < int(Lists.size()) ? Index : int(Lists.size()) - 1;
    Lists.erase(Lists.begin() + Index);
    if (Index >= int(Lists.size()))
        return int(Lists.size()) - 1;
    return Index - 1;
}

void ApplyNamedTypeList(const TNamedTypeList &List, TExtensionList &Entry)
{
    Entry.CopyFilter(*List.List);
    Entry.Reset();
    Entry.DoUpdate = true;
}

int TakeTypeListFile(TNamedTypeLists &Lists, int Current, const TTypeListFileData &Data,
                     const TTimePeriod &NewPeriod, const std::function<bool()> &Overwrite)
{
    const int known = FindNamedTypeList(Lists, Data.Name);
    if (known < 0) {
        auto list = std::make_unique<TExtensionList>(NewPeriod, TSubDirMode::Normal);
        ApplyTypeListData(Data, *list);
        Lists.push_back(TNamedTypeList{Data.Name, std::move(list)});
        return int(Lists.size()) - 1;
    }
    // An empty Overwrite function counts as a no, and the known list then stays as it was.
    if (Overwrite && Overwrite())
        ApplyTypeListData(Data, *Lists[size_t(known)].List);
    return Current;
}
