#include "transfer/WorkerThread.h"

#include "transfer/SpinWait.h"
#include "transfer/WorkerQueue.h"

#include "platform/HostThreads.h"
#include "platform/ThreadPriorityChange.h"

#include <QDeadlineTimer>
#include <atomic>
#include <QMetaObject>
#include <QObject>
#include <vector>

namespace {

// Set when a worker left its thread at a lower priority that could not be undone: the pool then
// lets the thread end instead of giving it the next worker.
thread_local bool t_priorityLowered = false;

// Threads that wait for their next worker. Each idle thread has a slot of its own, so a worker
// handed to it never waits behind another one.
class TWorkerPool
{
public:
    static constexpr int IdleMs = 30000; // an idle thread ends after this time
    // A thread that has just finished a worker watches for the next one this long before it
    // sleeps: an engine hands over the next file within microseconds, and waking a sleeping
    // thread costs more than copying a small file.
    static constexpr int SpinMicros = 300;

    void Submit(TWorkerThread *worker)
    {
        QMutexLocker lock(&FMutex);
        if (!FIdle.empty()) {
            Slot *slot = FIdle.back(); // the one that went idle last is still watching
            FIdle.pop_back();
            slot->job.store(worker, std::memory_order_release);
            slot->cond.wakeOne();
            return;
        }
        lock.unlock();
        win::startDetachedThread([this, worker] { Loop(worker); });
    }

private:
    struct Slot
    {
        QWaitCondition cond;
        std::atomic<TWorkerThread *> job{nullptr};
    };

    void Loop(TWorkerThread *first)
    {
        Slot slot;
        slot.job.store(first, std::memory_order_relaxed);
        QMutexLocker lock(&FMutex);
        lock.unlock();
        for (;;) {
            if (!slot.job.load(std::memory_order_acquire)) {
                lock.relock();
                FIdle.push_back(&slot);
                lock.unlock();
                SpinUntil([&slot] { return slot.job.load(std::memory_order_acquire) != nullptr; }, SpinMicros);
                lock.relock();
                while (!slot.job.load(std::memory_order_acquire)) {
                    const bool woken = slot.cond.wait(&FMutex, QDeadlineTimer(IdleMs));
                    if (!slot.job.load(std::memory_order_acquire) && !woken) {
                        // timed out: leave the pool
                        std::erase(FIdle, &slot);
                        return;
                    }
                }
                lock.unlock();
            }
            TWorkerThread *job = slot.job.exchange(nullptr, std::memory_order_acq_rel);
            job->RunInThisThread(); // the job may be deleted once this returns
            if (t_priorityLowered) {
                return;
            }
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

// Lowers the calling thread's priority for a low-priority worker; raising it needs privileges,
// so normal and higher stay as the thread is. The change ends with the scope.
struct TPriorityScope
{
    explicit TPriorityScope(QThread::Priority priority) : change(win::lowerThreadPriority(priority)) {}
    ~TPriorityScope()
    {
        if (!win::restoreThreadPriority(change))
            t_priorityLowered = true; // unprivileged threads cannot raise their priority again
    }
    win::ThreadPriorityChange change;
};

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
    // A worker that has reported Done returns from its thread a moment later.
    SpinUntil([this] { return FReturnedFlag.load(std::memory_order_acquire); }, 100);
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
    if (FInline) {
        FInlineRunning.store(true, std::memory_order_relaxed);
        ThreadProc();
        FInlineRunning.store(false, std::memory_order_relaxed);
        Returned();
        return;
    }
    if (FRunner)
        FRunner->Submit(this);
    else if (FQueue)
        FQueue->Submit(this);
    else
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
    {
        TPriorityScope priority(FPriority);
        ThreadProc();
    }
    Returned();
}

bool TWorkerThread::RunFirstPart()
{
    bool more;
    {
        TPriorityScope priority(FPriority);
        more = ThreadProcFirstPart();
    }
    if (!more)
        Returned();
    return more;
}

void TWorkerThread::RunSecondPart()
{
    {
        TPriorityScope priority(FPriority);
        ThreadProcSecondPart();
    }
    Returned();
}

void TWorkerThread::PrepareSecondPart()
{
    TPriorityScope priority(FPriority);
    ThreadProcPrepare();
}

void TWorkerThread::SettleFirstPart()
{
    TPriorityScope priority(FPriority);
    ThreadProcSettle();
}

bool TWorkerThread::WaitSettled()
{
    TPriorityScope priority(FPriority);
    return ThreadProcWaitSettled();
}

bool TWorkerThread::CommitSettled()
{
    TPriorityScope priority(FPriority);
    return ThreadProcCommitSettled();
}

void TWorkerThread::SettledCommitted()
{
    ThreadProcSettledCommitted();
}

void TWorkerThread::Returned()
{
    // From here on the owner may delete the object: touch nothing after the unlock.
    QMutexLocker lock(&FMutex);
    FReturned = true;
    FReturnedFlag.store(true, std::memory_order_release);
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
