/*
 * Holds what selects the files of one source entry, together with its counters, and provides the
 * copy and reset operations for them. TExtensionList owns two TTypeList objects, of which InclMode
 * makes one active, and a TSubDirList kept sorted for binary search. Init builds the defaults,
 * Assign copies a whole entry, and CopyFilter takes over only the type selection. Type statistics
 * are held by unique pointers, so type lists are copied through Assign and not by plain
 * assignment.
 */
#include "tasks/ExtensionList.h"

#include <algorithm>

// ---- TTypeList ---------------------------------------------------------------------------------

int TTypeList::IndexOf(const QString &type) const
{
    // Add does not check for duplicates; if a type occurs twice, the first position is returned.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Name.compare(type, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QStringList TTypeList::Names() const
{
    QStringList names;
    names.reserve(int(m_items.size()));
    for (const Item &item : m_items)
        names.append(item.Name);
    return names;
}

int TTypeList::Add(const QString &type, std::unique_ptr<TExtListData> data)
{
    m_items.push_back(Item{type, std::move(data)});
    return int(m_items.size()) - 1;
}

int TTypeList::AddType(const QString &type, int fileCount, qint64 sizeCount)
{
    // Read before appending, so it equals the position the new type gets. Delete does not
    // renumber, so Index can later differ from the position.
    const int index = Count();
    return Add(type, std::make_unique<TExtListData>(index, fileCount, sizeCount));
}

void TTypeList::Delete(int i)
{
    // Positions out of range are ignored, which includes the -1 that IndexOf returns for an absent
    // type.
    if (i >= 0 && i < Count())
        m_items.erase(m_items.begin() + i);
}

void TTypeList::Clear()
{
    m_items.clear();
}

void TTypeList::Assign(const TTypeList &src)
{
    if (&src == this)
        return;
    // Built aside and moved in at the end, so an exception while copying leaves the old list
    // intact. An item without statistics stays without them.
    std::vector<Item> items;
    items.reserve(src.m_items.size());
    for (const Item &item : src.m_items)
        items.push_back(Item{item.Name, item.Data ? std::make_unique<TExtListData>(*item.Data) : nullptr});
    m_items = std::move(items);
}

void TTypeList::ResetCounts()
{
    for (Item &item : m_items)
        if (item.Data)
            item.Data->Reset();
}

// ---- TSubDirList -------------------------------------------------------------------------------

int TSubDirList::Find(const QString &path, bool &found) const
{
    // The search relies on Add's ordering and must compare the same way. In a list of "C:\A" and
    // "C:\C", the path "c:\b" gives position 1 with found false, which is where Add inserts it.
    auto it = std::lower_bound(m_items.begin(), m_items.end(), path, [](const Item &item, const QString &p) {
        return item.Path.compare(p, Qt::CaseInsensitive) < 0;
    });
    found = it != m_items.end() && it->Path.compare(path, Qt::CaseInsensitive) == 0;
    return int(it - m_items.begin());
}

int TSubDirList::IndexOf(const QString &path) const
{
    bool found = false;
    const int i = Find(path, found);
    return found ? i : -1;
}

int TSubDirList::Add(const QString &path, bool fromMask)
{
    bool found = false;
    const int i = Find(path, found);
    if (!found)
        m_items.insert(m_items.begin() + i, Item{path, fromMask});
    return i;
}

void TSubDirList::Delete(int i)
{
    if (i >= 0 && i < Count())
        m_items.erase(m_items.begin() + i);
}

QStringList TSubDirList::Paths() const
{
    QStringList paths;
    paths.reserve(int(m_items.size()));
    for (const Item &item : m_items)
        paths.append(item.Path);
    return paths;
}

QStringList TSubDirList::StoredPaths() const
{
    QStringList paths;
    for (const Item &item : m_items)
        if (!item.FromMask)
            paths.append(item.Path);
    return paths;
}

namespace {

// The filter's own Assign leaves the regular expression behind; an entry's copy must select
// the same files, so the expression is set as well.
void assignFilter(TTextFilter &target, const TTextFilter &source)
{
    // Assign comes first, as SetFilter is then applied to a target that already has the source's
    // settings.
    target.Assign(source);
    if (source.Regular()) {
        try {
            target.SetFilter(source.Filter());
        } catch (const EFilterError &) {
            // the source held a valid expression; nothing to do when it did not
        }
    }
}

} // namespace

// ---- TExtensionList ----------------------------------------------------------------------------

TExtensionList::TExtensionList(const TTimePeriod &NewPeriod, TSubDirMode ASubDirMode)
{
    // Init leaves these three fields alone, so they are set here.
    Selected = true;
    IsAvailable = false;
    SubDirMode = ASubDirMode;
    Init(NewPeriod, ASubDirMode);
}

TExtensionList::TExtensionList(const TExtensionList &AExtensionList)
{
    // Init builds FFilter to suit the other entry's SubDirMode before Assign fills it.
    Init(AExtensionList.TmPeriod, AExtensionList.SubDirMode);
    Assign(AExtensionList);
}

void TExtensionList::Init(const TTimePeriod &NewPeriod, TSubDirMode ASubDirMode)
{
    Include.Clear();
    Exclude.Clear();
    InclMode = TIncludeMode::Exclude;
    SCount = TCount = ICount = ECount = 0;
    SBytes = IBytes = EBytes = 0;
    SSyncCount = SyncCount = 0;
    IncludeDirs = false;
    DoUpdate = false;
    VName.clear();
    VPath.clear();
    SPath.clear();
    EFilter = TTextFilter(false, true);
    // The first argument is true only for a folder entry; this is the sole use of ASubDirMode
    // here, and the SubDirMode field is not changed.
    FFilter = TTextFilter(ASubDirMode == TSubDirMode::Normal, true);
    // The whole template is copied before Mode and Days are overridden, so its remaining fields
    // survive.
    TmPeriod = NewPeriod;
    TmPeriod.Mode = TTimeMode::All;
    TmPeriod.Days = 1;
    SizeLimits = TSizeLimits();
    Attributes = TAttributes();
    DirMask.clear();
    SubDirList.Clear();
}

void TExtensionList::Assign(const TExtensionList &Other)
{
    // Without this test, Clear would empty the lists of an entry assigned to itself before they
    // are copied.
    if (&Other == this)
        return;
    Clear();
    Include.Assign(Other.Include);
    Exclude.Assign(Other.Exclude);
    Selected = Other.Selected;
    IsAvailable = Other.IsAvailable;
    SubDirMode = Other.SubDirMode;
    InclMode = Other.InclMode;
    SCount = Other.SCount;
    TCount = Other.TCount;
    ICount = Other.ICount;
    ECount = Other.ECount;
    SBytes = Other.SBytes;
    IBytes = Other.IBytes;
    EBytes = Other.EBytes;
    SSyncCount = Other.SSyncCount;
    SyncCount = Other.SyncCount;
    IncludeDirs = Other.IncludeDirs;
    DoUpdate = Other.DoUpdate;
    VName = Other.VName;
    VPath = Other.VPath;
    SPath = Other.SPath;
    assignFilter(EFilter, Other.EFilter);
    assignFilter(FFilter, Other.FFilter);
    TmPeriod = Other.TmPeriod;
    SizeLimits = Other.SizeLimits;
    Attributes = Other.Attributes;
    DirMask = Other.DirMask;
    // Plain assignment is enough, as the items hold only values.
    SubDirList = Other.SubDirList;
}

void TExtensionList::Clear()
{
    Include.Clear();
    Exclude.Clear();
    InclMode = TIncludeMode::Exclude;
    TCount = ICount = ECount = 0;
    IBytes = EBytes = 0;
}

void TExtensionList::Reset()
{
    Include.ResetCounts();
    Exclude.ResetCounts();
    TCount = ICount = ECount = 0;
    IBytes = EBytes = 0;
}

void TExtensionList::CopyFilter(const TExtensionList &AList)
{
    // Taken before clearing, so that an entry can be given itself.
    const TIncludeMode mode = AList.InclMode;
    const QStringList names = AList.ActiveList().Names();
    Clear();
    // Clear has set InclMode to Exclude, and ActiveList chooses by InclMode, so the mode must be
    // restored before the target is fetched. For a source in Include mode with "txt" and "doc",
    // both go into Include at positions 0 and 1, with zero counts.
    InclMode = mode;
    TTypeList &target = ActiveList();
    for (const QString &name : names)
        target.AddType(name);
    EFilter.SetMode(TFilterMode::Off);
}
