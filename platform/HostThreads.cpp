#include "platform/HostThreads.h"

#include <openssl/crypto.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace win {

namespace {

struct TThreadEnds
{
    std::mutex mutex;
    std::condition_variable never; // a thread ending after the exit began waits here for good
    bool exiting = false;
};

TThreadEnds &threadEnds()
{
    static TThreadEnds *ends = new TThreadEnds; // never destroyed: threads may end after main()
    return *ends;
}

void markExiting()
{
    TThreadEnds &e = threadEnds();
    std::lock_guard lock(e.mutex); // waits for a thread letting go of its state now
    e.exiting = true;
}

void endThread()
{
    TThreadEnds &e = threadEnds();
    std::unique_lock lock(e.mutex);
    if (e.exiting)
        e.never.wait(lock, [] { return false; });
    OPENSSL_thread_stop();
}

std::once_flag exitHookSet;

} // namespace

void startDetachedThread(std::function<void()> body)
{
    std::call_once(exitHookSet, [] {
        // OpenSSL's clean-up at the exit calls its own exit handlers before it frees anything.
        OPENSSL_atexit(markExiting);
    });
    std::thread([run = std::move(body)]() mutable {
        {
            auto b = std::move(run);
            b();
        } // what the body holds goes before the thread's state
        endThread();
    }).detach();
}

} // namespace win
