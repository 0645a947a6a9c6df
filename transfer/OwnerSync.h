// Runs calls of a worker thread synchronously in the thread that owns the worker.
//
// A call waits in a slot until the owner runs it: either when the owner polls the worker
// (Deliver, called by the worker's Done) or, when the owner does not poll at once, through a
// queued call that its event loop runs. Whichever comes first runs it; the other finds the slot
// empty. An owner that polls thus answers without any event passing between the threads, and an
// owner that waits in its event loop is still woken.
#pragma once

#include <QMutex>
#include <QWaitCondition>
#include <atomic>
#include <functional>

class QObject;

class TOwnerSync
{
public:
    // The owner is the thread that creates the object.
    TOwnerSync();
    ~TOwnerSync();
    TOwnerSync(const TOwnerSync &) = delete;
    TOwnerSync &operator=(const TOwnerSync &) = delete;

    // Runs call in the owner thread and waits until it has run (directly when called there).
    // Once released, calls are dropped and nothing waits.
    void Run(const std::function<void()> &call);
    // Called by the owner while it polls: runs the call that waits in the slot, if any. Does
    // nothing in any other thread. True when a call ran.
    bool Deliver() const
    {
        return FHasCall.load(std::memory_order_acquire) && const_cast<TOwnerSync *>(this)->RunWaitingCall();
    }
    // A worker's Done(): first runs a call that waits for the owner (Deliver), then reads done;
    // when it is true and this is the owner thread, marks seen, so that the worker's end needs
    // no event (WakeUnlessSeen). True when done.
    bool PollDone(const std::atomic<bool> &done, std::atomic<bool> &seen) const
    {
        Deliver();
        if (!done.load(std::memory_order_acquire))
            return false;
        if (InOwnerThread())
            seen.store(true, std::memory_order_release);
        return true;
    }
    // Wakes the owner's event loop (an empty call), so that an owner waiting for events sees a
    // change of state at once. Thread-safe; never waits.
    void Wake();
    // Wake() unless seen turns true within a few microseconds: an owner that polls sees the
    // change by itself, and an event would only cost both sides time.
    void WakeUnlessSeen(const std::atomic<bool> &seen);
    // Drops pending and later calls and wakes a waiting worker. Thread-safe.
    void Release();
    bool Released() const;
    bool InOwnerThread() const;
    // An object living in the owner thread (context for queued calls).
    QObject *Context() const { return FTarget; }

    // How long a worker waits for a polling owner before it posts an event to the owner's loop.
    static constexpr int PollMicros = 30;

private:
    bool RunWaitingCall();

    QObject *FTarget;
    QMutex FCallerMutex;                 // one waiting call at a time
    mutable QMutex FMutex;
    QWaitCondition FCond;
    quint64 FPosted = 0;                 // guarded by FMutex
    std::function<void()> FCall;         // the waiting call (guarded by FMutex)
    quint64 FCallTicket = 0;             // its ticket (guarded by FMutex)
    std::atomic<bool> FHasCall{false};   // a call waits in FCall
    std::atomic<quint64> FHandled{0};    // last ticket run by the owner
    std::atomic<int> FSleepers{0};       // workers asleep on FCond
    std::atomic<bool> FReleased{false};
};
