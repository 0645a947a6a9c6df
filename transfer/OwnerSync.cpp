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
    FCond.wakeAll();
}

void TOwnerSync::Wake()
{
    QMetaObject::invokeMethod(FTarget, [] {}, Qt::QueuedConnection);
}

void TOwnerSync::Run(const std::function<void()> &call)
{
    if (InOwnerThread()) {
        if (!Released())
            call();
        return;
    }
    quint64 ticket;
    {
        QMutexLocker lock(&FMutex);
        if (Released())
            return;
        ticket = ++FPosted;
    }
    QMetaObject::invokeMethod(
        FTarget,
        [this, call, ticket] {
            if (!Released())
                call();
            // A worker that still spins sees the ticket at once; only a sleeping one is woken
            // (the ticket is stored before the sleepers are counted, and a worker counts itself
            // before it looks at the ticket for the last time).
            FHandled.store(ticket, std::memory_order_seq_cst);
            if (FSleepers.load(std::memory_order_seq_cst) > 0) {
                QMutexLocker l(&FMutex);
                FCond.wakeAll();
            }
        },
        Qt::QueuedConnection);
    // An owner that polls answers within microseconds: wait for it without going to sleep first.
    auto answered = [this, ticket] {
        return FHandled.load(std::memory_order_seq_cst) >= ticket || Released();
    };
    if (SpinUntil(answered, 100))
        return;
    QMutexLocker lock(&FMutex);
    FSleepers.fetch_add(1, std::memory_order_seq_cst);
    while (!answered())
        FCond.wait(&FMutex);
    FSleepers.fetch_sub(1, std::memory_order_seq_cst);
}
