// Runs calls of a worker thread synchronously in the thread that owns the worker.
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
    // Wakes the owner's event loop (an empty call), so that an owner waiting for events sees a
    // change of state at once. Thread-safe; never waits.
    void Wake();
    // Drops pending and later calls and wakes a waiting worker. Thread-safe.
    void Release();
    bool Released() const;
    bool InOwnerThread() const;
    // An object living in the owner thread (context for queued calls).
    QObject *Context() const { return FTarget; }

private:
    QObject *FTarget;
    mutable QMutex FMutex;
    QWaitCondition FCond;
    quint64 FPosted = 0;                 // guarded by FMutex
    std::atomic<quint64> FHandled{0};    // last ticket run by the owner
    std::atomic<int> FSleepers{0};       // workers asleep on FCond
    std::atomic<bool> FReleased{false};
};
