// The lock of the file layer's shared tables: it keeps its holders apart, and a waiter that went to
// sleep behind a holder is woken when the holder lets go, with more threads than cores as well.
#include "platform/WinInternal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

// Pins the calling thread to one core it may run on, so that the threads of a test take turns on
// it and a holder is preempted while others wait.
void pinToOneCore()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            ::sched_setaffinity(0, sizeof one, &one);
            return;
        }
    }
}

} // namespace

TEST(ShortLock, KeepsHoldersApartAndWakesSleepers)
{
    struct Case
    {
        const char *name;
        bool oneCore;    // all threads on one core: holders are preempted, waiters sleep
    };
    for (const Case &c : {Case{"spread", false}, Case{"one core", true}}) {
        SCOPED_TRACE(c.name);
        win::detail::ShortLock lock;
        constexpr int Threads = 6, Rounds = 20000;
        long counter = 0;              // guarded by lock, non-atomic on purpose
        std::atomic<int> inside{0};
        std::atomic<bool> overlapped{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&] {
                if (c.oneCore)
                    pinToOneCore();
                for (int i = 0; i < Rounds; ++i) {
                    std::lock_guard<win::detail::ShortLock> held(lock);
                    if (inside.fetch_add(1, std::memory_order_relaxed) != 0)
                        overlapped = true;
                    ++counter;
                    inside.fetch_sub(1, std::memory_order_relaxed);
                }
            });
        for (auto &t : threads)
            t.join();
        EXPECT_FALSE(overlapped.load());
        EXPECT_EQ(counter, long(Threads) * Rounds);
    }
}

TEST(ShortLock, WaitersBehindALongHoldAllGetIt)
{
    // The waiters give up spinning and sleep; each release must wake the next one.
    win::detail::ShortLock lock;
    constexpr int Waiters = 4;
    std::atomic<int> started{0}, got{0};
    lock.lock();
    std::vector<std::thread> threads;
    for (int t = 0; t < Waiters; ++t)
        threads.emplace_back([&] {
            ++started;
            lock.lock();
            ++got;
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the others sleep meanwhile
            lock.unlock();
        });
    while (started.load() < Waiters)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(got.load(), 0);
    lock.unlock();
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(got.load(), Waiters);
    // Free again: taken and let go at once.
    lock.lock();
    lock.unlock();
}
