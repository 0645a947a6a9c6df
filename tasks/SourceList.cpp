/*
 * Holds the entries of a task in order and owns them through unique pointers, so a reference to an
 * entry survives a move within the list but not its deletion. Positions shift with Insert, Delete
 * and Move. SaveCounters must come before RestoreCounters, which overwrites the live counters with
 * the saved ones.
 */
#include "tasks/SourceList.h"

#include "foundation/DriveUtils.h"
#include "foundation/PathUtils.h"

int TSourceList::Add(std::unique_ptr<TExtensionList> entry)
{
    m_entries.push_back(std::move(entry));
    return Count() - 1;
}

int TSourceList::Insert(int index, std::unique_ptr<TExtensionList> entry)
{
    // A negative index appends as well, so the returned position can differ from the one asked
    // for.
    if (index < 0 || index >= Count())
        return Add(std::move(entry));
    m_entries.insert(m_entries.begin() + index, std::move(entry));
    return index;
}

void TSourceList::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_entries.erase(m_entries.begin() + index);
}

void TSourceList::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    std::unique_ptr<TExtensionList> e = std::move(m_entries[size_t(from)]);
    m_entries.erase(m_entries.begin() + from);
    // The target is the position after the removal: moving 0 to 2 in A, B, C gives B, C, A.
    m_entries.insert(m_entries.begin() + to, std::move(e));
}

void TSourceList::SaveCounters()
{
    for (auto &e : m_entries) {
        e->SCount = e->ICount;
        e->SBytes = e->IBytes;
        e->SSyncCount = e->SyncCount;
    }
}

void TSourceList::RestoreCounters()
{
    for (auto &e : m_entries) {
        e->ICount = e->SCount;
        e->IBytes = e->SBytes;
        e->SyncCount = e->SSyncCount;
    }
}

QString FirstSourceVolume(const TSourceList &Sources)
{
    if (Sources.IsEmpty())
        return QString();
    const TExtensionList &e = Sources[0];
    if (!e.VName.isEmpty())
        return e.VName;
    QString label;
    GetVolumeLabel(ExtractFileDrive(e.SPath), label);
    return label;
}
