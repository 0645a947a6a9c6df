// The source entries of the open task, in the order the source list shows them. The list owns
// its entries; an entry's Selected flag is the check mark of its list item.
#pragma once

#include "tasks/ExtensionList.h"

#include <memory>
#include <vector>

class TSourceList
{
public:
    TSourceList() = default;
    TSourceList(const TSourceList &) = delete;
    TSourceList &operator=(const TSourceList &) = delete;

    int Count() const { return int(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    TExtensionList &operator[](int i) { return *m_entries[size_t(i)]; }
    const TExtensionList &operator[](int i) const { return *m_entries[size_t(i)]; }

    // Appends the entry and returns its position.
    int Add(std::unique_ptr<TExtensionList> entry);
    // Inserts the entry at the position (appends when it is past the end).
    int Insert(int index, std::unique_ptr<TExtensionList> entry);
    // Removes and frees the entry.
    void Delete(int index);
    void Move(int from, int to);
    // Frees every entry (ClearSourceList).
    void Clear() { m_entries.clear(); }

    // Before a run: ICount, IBytes and SyncCount of every entry into their saved slots.
    void SaveCounters();
    // After a run that did not take place: the saved slots back.
    void RestoreCounters();

private:
    std::vector<std::unique_ptr<TExtensionList>> m_entries;
};

// The volume label that the destination's placeholders take: the first entry's (its drive's label
// when the entry names none).
QString FirstSourceVolume(const TSourceList &Sources);
