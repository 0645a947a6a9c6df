#include "transfer/OwnerSync.h"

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
    QMutexLocker lock(&FMutex);
    return FReleased;
}

void TOwnerSync::Release()
{
    QMutexLocker lock(&FMutex);
    FReleased = true;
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
    QMutexLocker lock(&FMutex);
    if (FReleased)
        return;
    const quint64 ticket = ++FPosted;
    QMetaObject::invokeMethod(
        FTarget,
        [this, call, ticket] {
            if (!Released())
                call();
            QMutexLocker l(&FMutex);
            FHandled = ticket;
            FCond.wakeAll();
        },
        Qt::QueuedConnection);
    while (FHandled < ticket && !FReleased)
        FCond.wait(&FMutex);
}
