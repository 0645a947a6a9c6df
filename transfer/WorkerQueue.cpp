#include "transfer/WorkerQueue.h"

#include "transfer/WorkerThread.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>
#include <atomic>
#include <deque>
#include <thread>

// Shared by the owner and the queue's threads: a thread given up with its worker may outlive
// the queue.
struct TWorkerQueue::TState
{
    QMutex Mutex;
    QWaitCondition WorkCond;  // the thread waits for work
    QWaitCondition DoneCond;  // the owner waits for a worker's return
    std::deque<TWorkerThread *> Jobs;
    int Sleepers = 0; // threads asleep on WorkCond (guarded by Mutex)
    std::atomic<bool> OwnerWaiting{false};
    quint64 Generation = 0; // the thread whose number this is runs the queue
    bool Stop = false;

    // A sleeping thread is woken once this many workers wait for it (or when the owner waits
    // for one of them): on a busy machine every wake-up costs the owner a system call and the
    // thread a trip through the scheduler, so it takes the workers in small batches.
    static constexpr int WakeBatch = 8;

    static void Loop(std::shared_ptr<TState> state, quint64 generation)
    {
        TState &s = *state;
        for (;;) {
            TWorkerThread *job = nullptr;
            {
                QMutexLocker lock(&s.Mutex);
                while (!s.Stop && s.Generation == generation && s.Jobs.empty()) {
                    ++s.Sleepers;
                    s.WorkCond.wait(&s.Mutex);
                    --s.Sleepers;
                }
                if (s.Stop || s.Generation != generation)
                    return;
                job = s.Jobs.front();
                s.Jobs.pop_front();
            }
            job->RunInThisThread(); // the owner may delete the job once this returns
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (s.OwnerWaiting.load(std::memory_order_seq_cst)) {
                QMutexLocker lock(&s.Mutex);
                s.DoneCond.wakeAll();
            }
        }
    }

    void StartThread()
    {
        // called with Mutex held
        const quint64 generation = ++Generation;
        std::thread(&TState::Loop, Self.lock(), generation).detach();
    }

    std::weak_ptr<TState> Self;
};

TWorkerQueue::TWorkerQueue()
    : FState(std::make_shared<TState>())
{
    FState->Self = FState;
    QMutexLocker lock(&FState->Mutex);
    FState->StartThread();
}

TWorkerQueue::~TWorkerQueue()
{
    QMutexLocker lock(&FState->Mutex);
    FState->Stop = true;
    FState->Jobs.clear();
    FState->WorkCond.wakeAll();
}

void TWorkerQueue::Submit(TWorkerThread *worker)
{
    QMutexLocker lock(&FState->Mutex);
    FState->Jobs.push_back(worker);
    if (FState->Sleepers > 0 && FState->Jobs.size() >= size_t(TState::WakeBatch))
        FState->WorkCond.wakeAll(); // a thread left behind by AbandonRunning may sleep there too
}

bool TWorkerQueue::WaitFor(const TWorkerThread *worker, int ms)
{
    if (worker->HasReturned())
        return true;
    TState &s = *FState;
    QMutexLocker lock(&s.Mutex);
    if (s.Sleepers > 0 && !s.Jobs.empty())
        s.WorkCond.wakeAll(); // the worker waited for may still sit in an unfinished batch
    s.OwnerWaiting.store(true, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!worker->HasReturned())
        s.DoneCond.wait(&s.Mutex, QDeadlineTimer(ms));
    s.OwnerWaiting.store(false, std::memory_order_relaxed);
    return worker->HasReturned();
}

void TWorkerQueue::AbandonRunning()
{
    QMutexLocker lock(&FState->Mutex);
    if (FState->Stop)
        return;
    FState->StartThread(); // the old thread leaves once its worker returns
    FState->WorkCond.wakeAll();
}
