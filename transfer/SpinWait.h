// Short busy waits for the hand-offs between an owner and its worker thread. The other side
// usually answers within microseconds, far sooner than a sleeping thread is scheduled again, so a
// waiter spins a little before it blocks.
#pragma once

#include <chrono>
#include <thread>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins until ready() returns true or maxMicros have passed; returns the last answer of ready().
template <class Ready>
bool SpinUntil(Ready ready, int maxMicros)
{
    if (ready())
        return true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(maxMicros);
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            CpuRelax();
            if (ready())
                return true;
        }
        if (std::chrono::steady_clock::now() >= end)
            return ready();
    }
}
