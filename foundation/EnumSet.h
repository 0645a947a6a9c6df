// Sets of enumeration values as bit masks of their ordinals (bit 0 = the first value), the form
// in which the settings hold and store them.
#pragma once

#include <QtGlobal>

#include <initializer_list>

template <typename E>
class TEnumSet
{
public:
    constexpr TEnumSet() = default;
    // One value stands for the set holding just that value.
    constexpr TEnumSet(E value) : m_bits(bit(value)) {}
    constexpr TEnumSet(std::initializer_list<E> values)
    {
        for (E v : values)
            m_bits |= bit(v);
    }
    static constexpr TEnumSet fromInt(quint32 bits)
    {
        TEnumSet s;
        s.m_bits = bits;
        return s;
    }
    constexpr quint32 toInt() const { return m_bits; }
    constexpr bool contains(E v) const { return (m_bits & bit(v)) != 0; }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr TEnumSet &include(E v)
    {
        m_bits |= bit(v);
        return *this;
    }
    constexpr TEnumSet &exclude(E v)
    {
        m_bits &= ~bit(v);
        return *this;
    }
    constexpr TEnumSet &operator|=(const TEnumSet &o)
    {
        m_bits |= o.m_bits;
        return *this;
    }
    // A value on either side stands for the set holding just that value.
    friend constexpr TEnumSet operator|(const TEnumSet &a, const TEnumSet &b) { return fromInt(a.m_bits | b.m_bits); }
    constexpr bool operator==(const TEnumSet &o) const { return m_bits == o.m_bits; }

private:
    static constexpr quint32 bit(E v) { return quint32(1) << int(v); }
    quint32 m_bits = 0;
};
