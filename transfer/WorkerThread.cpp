#include "transfer/WorkerThread.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QObject>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Threads that wait for their next worker. Each idle thread has a slot of its own, so a worker
// handed to it never waits behind another one.
class TWorkerPool
{
public:
    static constexpr int IdleMs = 30000; // an idle thread ends after this time

    void Submit(TWorkerThread *worker)
    {
        QMutexLocker lock(&FMutex);
        if (!FIdle.empty()) {
            Slot *slot = FIdle.back();
            FIdle.pop_back();
            slot->job = worker;
            slot->cond.wakeOne();
            return;
        }
        lock.unlock();
        std::thread([this, worker] { Loop(worker); }).detach();
    }

private:
    struct Slot
    {
        QWaitCondition cond;
        TWorkerThread *job = nullptr;
    };

    void Loop(TWorkerThread *first)
    {
        Slot slot;
        slot.job = first;
        QMutexLocker lock(&FMutex);
        for (;;) {
            while (!slot.job) {
                FIdle.push_back(&slot);
                const bool woken = slot.cond.wait(&FMutex, QDeadlineTimer(IdleMs));
                if (!slot.job) {
                    // timed out (or woken without a job): leave the pool
                    std::erase(FIdle, &slot);
                    if (!woken)
                        return;
                }
            }
            TWorkerThread *job = slot.job;
            slot.job = nullptr;
            lock.unlock();
            job->RunInThisThread(); // the job may be deleted once this returns
            lock.relock();
        }
    }

    QMutex FMutex;
    std::vector<Slot *> FIdle;
};

TWorkerPool &Pool()
{
    static TWorkerPool *pool = new TWorkerPool; // never destroyed: idle threads may outlive main()
    return *pool;
}

void SetThreadPriority(QThread::Priority priority)
{
    const pid_t tid = pid_t(::syscall(SYS_gettid));
    sched_param p{};
    if (priority == QThread::IdlePriority) {
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &p);
        return;
    }
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &p);
    // raising the priority needs privileges: normal it stays
    setpriority(PRIO_PROCESS, tid, priority == QThread::LowestPriority ? 10 : priority == QThread::LowPriority ? 5 : 0);
}

} // namespace

TWorkerThread::TWorkerThread(QThread::Priority APriority)
    : FPriority(APriority)
{
}

TWorkerThread::~TWorkerThread()
{
    StopAndWait();
}

void TWorkerThread::StopAndWait()
{
    QMutexLocker lock(&FMutex);
    if (!FStarted || FReturned)
        return;
    lock.unlock();
    ReleaseThread();
    lock.relock();
    while (!FReturned)
        FReturnedCond.wait(&FMutex);
}

void TWorkerThread::Start()
{
    {
        QMutexLocker lock(&FMutex);
        if (FStarted)
            return;
        FStarted = true;
    }
    Pool().Submit(this);
}

bool TWorkerThread::IsRunning() const
{
    QMutexLocker lock(&FMutex);
    return FStarted && !FReturned;
}

bool TWorkerThread::IsFinished() const
{
    QMutexLocker lock(&FMutex);
    return FReturned;
}

bool TWorkerThread::WaitFor(int ms)
{
    QMutexLocker lock(&FMutex);
    if (!FStarted)
        return true;
    QDeadlineTimer deadline = ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(ms);
    while (!FReturned) {
        if (!FReturnedCond.wait(&FMutex, deadline))
            return FReturned;
    }
    return true;
}

void TWorkerThread::FreeWhenFinished()
{
    {
        QMutexLocker lock(&FMutex);
        if (FStarted && !FReturned) {
            // The reaper lives in this (the owner's) thread; the worker posts its own deletion there.
            FReaper = new QObject;
            return;
        }
    }
    delete this;
}

void TWorkerThread::RunInThisThread()
{
    SetThreadPriority(FPriority);
    ThreadProc();
    if (FPriority != QThread::NormalPriority && FPriority != QThread::InheritPriority)
        SetThreadPriority(QThread::NormalPriority);
    // From here on the owner may delete the object: touch nothing after the unlock.
    QMutexLocker lock(&FMutex);
    FReturned = true;
    FReturnedCond.wakeAll();
    if (QObject *reaper = FReaper) {
        QMetaObject::invokeMethod(
            reaper,
            [this, reaper] {
                delete this;
                reaper->deleteLater();
            },
            Qt::QueuedConnection);
    }
}
