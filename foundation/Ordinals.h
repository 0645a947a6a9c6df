// The numbers of scoped enumerations where a number is what the outside holds: a value stored in a
// settings or task file, the registry or a command line, the row of a list or the index of a table.
// Each such place converts with these two, so the rest of the code handles values only.
#pragma once

#include <type_traits>

// The number of a value.
template <typename E>
constexpr int Ord(E value)
{
    static_assert(std::is_enum_v<E>);
    return static_cast<int>(value);
}

// The value numbered n, or fallback when n lies outside first..last (a number read from outside).
template <typename E>
constexpr E FromOrd(long long n, E first, E last, E fallback)
{
    static_assert(std::is_enum_v<E>);
    return n >= Ord(first) && n <= Ord(last) ? static_cast<E>(n) : fallback;
}
