#include "transfer/OwnerSync.h"

#include "transfer/SpinWait.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

TOwnerSync::TOwnerSync()
    : FTarget(new QObject)
{
}

TOwnerSync::~TOwnerSync()
{
    Release();
    delete FTarget; // drops calls still queued
}

bool TOwnerSync::InOwnerThread() const
{
    return QThread::currentThread() == FTarget->thread();
}

bool TOwnerSync::Released() const
{
    return FReleased.load(std::memory_order_acquire);
}

void TOwnerSync::Release()
{
    QMutexLocker lock(&FMutex);
    FReleased.store(true, std::memory_order_release);
    FHasCall.store(false, std::memory_order_release);
    FCall = nullptr;
    FCond.wakeAll();
}

void TOwnerSync::Wake()
{
    QMetaObject::invokeMethod(FTarget, [] {}, Qt::QueuedConnection);
}

void TOwnerSync::WakeUnlessSeen(const std::atomic<bool> &seen)
{
    if (!SpinUntil([&seen] { return seen.load(std::memory_order_acquire); }, PollMicros))
        Wake();
}

bool TOwnerSync::RunWaitingCall()
{
    if (!InOwnerThread())
        return false;
    std::function<void()> call;
    quint64 ticket;
    {
        QMutexLocker lock(&FMutex);
        if (!FHasCall.load(std::memory_order_relaxed))
            return false;
        FHasCall.store(false, std::memory_order_relaxed);
        call = std::move(FCall);
        FCall = nullptr;
        ticket = FCallTicket;
    }
    // The owner runs its own copy: a worker released meanwhile may leave at once.
    if (!Released())
        call();
    // A worker that still spins sees the ticket at once; only a sleeping one is woken (the ticket
    // is stored before the sleepers are counted, and a worker counts itself before it looks at
    // the ticket for the last time).
    FHandled.store(ticket, std::memory_order_seq_cst);
    if (FSleepers.load(std::memory_order_seq_cst) > 0) {
        QMutexLocker l(&FMutex);
        FCond.wakeAll();
    }
    return true;
}

void TOwnerSync::Run(const std::function<void()> &call)
{
    if (InOwnerThread()) {
        if (!Released())
            call();
        return;
    }
    QMutexLocker caller(&FCallerMutex);
    quint64 ticket;
    {
        QMutexLocker lock(&FMutex);
        if (Released())
            return;
        ticket = ++FPosted;
        FCall = call;
        FCallTicket = ticket;
        FHasCall.store(true, std::memory_order_release);
    }
    auto answered = [this, ticket] {
        return FHandled.load(std::memory_order_seq_cst) >= ticket || Released();
    };
    // An owner that polls takes the call within microseconds; one that waits in its event loop
    // (or is busy elsewhere) gets it through the loop.
    if (SpinUntil(answered, PollMicros))
        return;
    QMetaObject::invokeMethod(FTarget, [this] { RunWaitingCall(); }, Qt::QueuedConnection);
    if (SpinUntil(answered, 100))
        return;
    QMutexLocker lock(&FMutex);
    FSleepers.fetch_add(1, std::memory_order_seq_cst);
    while (!answered())
        FCond.wait(&FMutex);
    FSleepers.fetch_sub(1, std::memory_order_seq_cst);
}
