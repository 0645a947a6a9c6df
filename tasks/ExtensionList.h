// One source entry of a backup task: a folder (with its subfolders) or a list of single files in
// a folder, with everything that selects files inside it (file types, name filters, a time
// period, size limits, attribute conditions, a subfolder selection) and the counters of its last
// scan and last run. The same class serves as a named type list, of which only InclMode and the
// active type list are used.
#pragma once

#include "foundation/ProgramSettings.h"
#include "foundation/TextFilter.h"
#include "tasks/TimePeriod.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

enum class TSubDirMode {
    Normal = 0,   // a folder with its subfolders
    Files = 1,    // a list of single files inside the folder
    Portable = 2, // stored and copied like a folder entry; its name filter is not a file filter
};

enum class TAttrMode {
    Ignore = 0,
    Include = 1, // the file must have the attribute
    Exclude = 2, // the file must not have it
};

struct TSizeLimits
{
    TSizeMode Mode = TSizeMode::All;
    qint64 MinSize = 0;
    qint64 MaxSize = 17179869184LL; // 16 GiB
};

struct TAttributes
{
    TAttrMode Archive = TAttrMode::Ignore;
    TAttrMode ReadOnly = TAttrMode::Ignore;
    TAttrMode Hidden = TAttrMode::Ignore;
    TAttrMode System = TAttrMode::Ignore;

    bool AllIgnored() const
    {
        return Archive == TAttrMode::Ignore && ReadOnly == TAttrMode::Ignore && Hidden == TAttrMode::Ignore && System == TAttrMode::Ignore;
    }
};

inline bool operator==(const TSizeLimits &a, const TSizeLimits &b)
{
    return a.Mode == b.Mode && a.MinSize == b.MinSize && a.MaxSize == b.MaxSize;
}
inline bool operator==(const TAttributes &a, const TAttributes &b)
{
    return a.Archive == b.Archive && a.ReadOnly == b.ReadOnly && a.Hidden == b.Hidden && a.System == b.System;
}

// Statistics of one file type found by the last scan.
class TExtListData
{
public:
    TExtListData() = default;
    explicit TExtListData(int AIndex, int AFileCount = 0, qint64 ASizeCount = 0)
        : Index(AIndex), FileCount(AFileCount), SizeCount(ASizeCount)
    {
    }
    // The copy takes all three values (CreateAssign).
    TExtListData(const TExtListData &) = default;
    TExtListData &operator=(const TExtListData &) = default;

    void Reset()
    {
        FileCount = 0;
        SizeCount = 0;
    }

    int Index = 0;       // position of the type in its list when it was added
    int FileCount = 0;
    qint64 SizeCount = 0;
};

// A list of file types (extensions without the dot, "<ohne>" for files without one), unsorted,
// each type owning its statistics. Types compare without regard to case.
class TTypeList
{
public:
    TTypeList() = default;
    TTypeList(const TTypeList &) = delete;
    TTypeList &operator=(const TTypeList &) = delete;

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    const QString &Name(int i) const { return m_items[size_t(i)].Name; }
    TExtListData *Data(int i) const { return m_items[size_t(i)].Data.get(); }
    // Position of the type, -1 when absent (linear, as the lists are unsorted).
    int IndexOf(const QString &type) const;
    bool Contains(const QString &type) const { return IndexOf(type) >= 0; }
    QStringList Names() const;

    // Appends the type with the given statistics (or none) and returns its position.
    int Add(const QString &type, std::unique_ptr<TExtListData> data);
    // Appends the type with new statistics whose Index is the position it got.
    int AddType(const QString &type, int fileCount = 0, qint64 sizeCount = 0);
    void Delete(int i);
    void Clear();
    // Deep copy: the names and a copy of every statistics object.
    void Assign(const TTypeList &src);
    // Zeroes the counts of every type; the types stay.
    void ResetCounts();

private:
    struct Item
    {
        QString Name;
        std::unique_ptr<TExtListData> Data;
    };
    std::vector<Item> m_items;
};

// Full paths of the subfolders an entry includes or excludes: sorted without regard to case,
// duplicates ignored. Items added by applying a folder mask carry a mark and are not written to
// the task file.
class TSubDirList
{
public:
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    const QString &operator[](int i) const { return m_items[size_t(i)].Path; }
    bool FromMask(int i) const { return m_items[size_t(i)].FromMask; }
    void SetFromMask(int i, bool fromMask) { m_items[size_t(i)].FromMask = fromMask; }
    // Position of the path, -1 when absent.
    int IndexOf(const QString &path) const;
    // Inserts the path in order; a path already there keeps its place and its mark. Returns
    // the position.
    int Add(const QString &path, bool fromMask = false);
    void Delete(int i);
    void Clear() { m_items.clear(); }
    QStringList Paths() const;
    // The paths that go into the task file (those without a mask mark).
    QStringList StoredPaths() const;

private:
    struct Item
    {
        QString Path;
        bool FromMask = false;
    };
    // Lower bound of the path; found tells whether it is there.
    int Find(const QString &path, bool &found) const;
    std::vector<Item> m_items;
};

// Data of one node of the subfolder tree.
class TNodeData
{
public:
    TNodeData(const QString &ADir, const QString &ALinkName, bool ALocked)
        : Directory(ADir), LinkName(ALinkName), Locked(ALocked)
    {
    }
    QString Directory; // full path of the folder
    QString LinkName;  // name of the junction or link through which it is reached, else empty
    bool Locked;       // the folder cannot be opened
};

class TExtensionList
{
public:
    // A new entry: selected, not yet available, every other field at its default, the time
    // period from the template (mode TTimeMode::All, one day).
    TExtensionList(const TTimePeriod &NewPeriod, TSubDirMode ASubDirMode);
    // A copy of another entry (CreateAssign).
    TExtensionList(const TExtensionList &AExtensionList);
    TExtensionList &operator=(const TExtensionList &) = delete;
    ~TExtensionList() = default;

    // Every field except SubDirMode, Selected and IsAvailable back to the value of a new entry.
    void Init(const TTimePeriod &NewPeriod, TSubDirMode ASubDirMode);
    // Deep copy of every setting and counter.
    void Assign(const TExtensionList &Other);
    // Empties both type lists, InclMode := TIncludeMode::Exclude, the scan counters := 0; the saved copies
    // and SyncCount stay.
    void Clear();
    // Zeroes the counts of every type (the types stay) and the scan counters.
    void Reset();
    // Takes over the type selection of another entry (a named type list): its mode and the
    // names of its active list; the type filter is switched off so that the list takes effect.
    void CopyFilter(const TExtensionList &AList);

    // The list in force for InclMode.
    TTypeList &ActiveList() { return InclMode == TIncludeMode::Include ? Include : Exclude; }
    const TTypeList &ActiveList() const { return InclMode == TIncludeMode::Include ? Include : Exclude; }

    // The counters are missing and a rescan is needed.
    bool CountsMissing() const { return ICount < 0 || IBytes < 0; }

    TTypeList Include;
    TTypeList Exclude;
    TIncludeMode InclMode = TIncludeMode::Exclude;
    TSubDirMode SubDirMode = TSubDirMode::Normal;
    int SCount = 0;
    int TCount = 0;
    int ICount = 0; // -1: missing, rescan needed
    int ECount = 0;
    qint64 SBytes = 0;
    qint64 IBytes = 0; // negative: missing, rescan needed
    qint64 EBytes = 0;
    quint32 SSyncCount = 0;
    quint32 SyncCount = 0;
    bool IsAvailable = false;
    bool Selected = true;
    bool IncludeDirs = false;
    bool DoUpdate = false;
    QString VName;
    QString VPath;
    QString SPath;
    TTextFilter EFilter{false, true};
    TTextFilter FFilter{true, true};
    TTimePeriod TmPeriod;
    TSizeLimits SizeLimits;
    TAttributes Attributes;
    QStringList DirMask;
    TSubDirList SubDirList;
};
