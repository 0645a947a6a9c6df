// Small arithmetic helpers.
#pragma once

#include <QtGlobal>

// 2 to the power N, N clamped to 0..63 (2^63 gives the sign bit alone).
inline qint64 PowerOfTwo(int N)
{
    const int n = N < 0 ? 0 : (N > 63 ? 63 : N);
    return qint64(quint64(1) << n);
}
