// THashIndex: list indices found by a hash of their key, the keys themselves kept by the caller
// (the list entry the index names gives its key again). One flat table of 8-byte slots, at most
// half full: a list of 100,000 entries is indexed in about 1.6 MB, with no object per entry.
// Used on one thread only.
#pragma once

#include <QtGlobal>

#include <vector>

class THashIndex
{
public:
    int Count() const { return m_count; }
    void Clear()
    {
        m_slots.clear();
        m_count = 0;
    }

    // The first index stored under the hash for which Matches(index) holds (in the order of
    // insertion), or -1.
    template <class Match>
    int Find(size_t Hash, Match Matches) const
    {
        if (m_slots.empty())
            return -1;
        const quint32 h = fold(Hash);
        const size_t mask = m_slots.size() - 1;
        for (size_t at = h & mask;; at = (at + 1) & mask) {
            const Slot &s = m_slots[at];
            if (s.Index < 0)
                return -1;
            if (s.Hash == h && Matches(int(s.Index)))
                return int(s.Index);
        }
    }

    // Stores the index (0 or more) under the hash; equal hashes are kept side by side.
    void Insert(size_t Hash, int Index)
    {
        if (size_t(m_count + 1) * 2 > m_slots.size())
            grow();
        place(m_slots, Slot{fold(Hash), qint32(Index)});
        ++m_count;
    }

    // Calls Visit(index) for every index stored.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (const Slot &s : m_slots)
            if (s.Index >= 0)
                visit(int(s.Index));
    }

private:
    struct Slot
    {
        quint32 Hash = 0;
        qint32 Index = -1; // -1: empty
    };

    static quint32 fold(size_t h) { return quint32(h ^ (quint64(h) >> 32)); }

    // Linear probing keeps the slots of one hash in the order of insertion.
    static void place(std::vector<Slot> &table, Slot s)
    {
        const size_t mask = table.size() - 1;
        size_t at = s.Hash & mask;
        while (table[at].Index >= 0)
            at = (at + 1) & mask;
        table[at] = s;
    }

    void grow()
    {
        std::vector<Slot> bigger(m_slots.empty() ? 16 : m_slots.size() * 2);
        // a slot's probe chain starts at or before it, so going through the old table from a
        // free slot on keeps the order of equal hashes
        size_t start = 0;
        while (start < m_slots.size() && m_slots[start].Index >= 0)
            ++start;
        for (size_t k = 0; k < m_slots.size(); ++k) {
            const Slot &s = m_slots[(start + k) % m_slots.size()];
            if (s.Index >= 0)
                place(bigger, s);
        }
        m_slots.swap(bigger);
    }

    std::vector<Slot> m_slots; // a power of two in size
    int m_count = 0;
};
