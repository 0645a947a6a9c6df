#include "transfer/WorkerQueue.h"

#include "transfer/WorkerThread.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>
#include <vector>

// Shared by the owner and the queue's threads: a thread given up with its worker may outlive
// the queue.
struct TWorkerQueue::TState
{
    QMutex Mutex;
    QWaitCondition WorkCond;  // the thread waits for work
    QWaitCondition DoneCond;  // the owner waits for a worker's return
    std::deque<TWorkerThread *> Jobs;
    std::deque<TWorkerThread *> Trailing; // first part run, second part to come, in order
    size_t Prepared = 0;                  // the first so many of Trailing have been prepared
    TWorkerThread *Running = nullptr;     // the worker the queue's thread is in
    static constexpr size_t MaxTrailing = TWorkerQueue::MaxTrailing;
    int Sleepers = 0; // threads asleep on WorkCond (guarded by Mutex)
    std::atomic<bool> OwnerWaiting{false};
    // The worker the owner waits for (guarded by Mutex): only its return wakes the owner. Workers
    // return in order, so the ones before it would only wake it to find it still running.
    const TWorkerThread *Awaited = nullptr;
    quint64 Generation = 0; // the thread whose number this is runs the queue
    bool Stop = false;

    // Preparations of a batch (the flushes of verified copies) run side by side in the flusher
    // threads: flushes that wait for the disk together are served by one journal commit and one
    // flush of the disk's cache, where one after another each waits for its own. The queue's
    // thread takes a worker's second part once its preparation has ended, and prepares a worker
    // itself when no flusher has taken it yet (so that the queue never depends on a flusher
    // being free). Guarded by Mutex.
    static constexpr int Flushers = 4;
    std::deque<TWorkerThread *> ToPrepare;   // dispatched, not yet taken by a flusher
    std::vector<TWorkerThread *> Preparing;  // in a flusher now
    QWaitCondition PrepareCond;              // flushers wait for work
    QWaitCondition PreparedCond;             // the queue's thread waits for a preparation's end
    int FlusherThreads = 0;

    // Verified copies waiting for their second parts wait this long for more copies to join
    // them (unless the owner waits or enough have gathered): a walk hands over the next files
    // within this time, and the flushes of files written together cost less than one by one.
    static constexpr int GatherMs = 10;

    static void Loop(std::shared_ptr<TState> state, quint64 generation)
    {
        TState &s = *state;
        bool draining = false; // the trailing second parts run without waiting for more
        for (;;) {
            TWorkerThread *job = nullptr;
            bool secondPart = false;
            {
                QMutexLocker lock(&s.Mutex);
                if (s.Generation == generation)
                    s.Running = nullptr; // (until here it may name a worker that has returned)
                if (s.Trailing.empty())
                    draining = false;
                while (!s.Stop && s.Generation == generation && s.Jobs.empty()) {
                    if (!s.Trailing.empty()
                        && (draining || s.Prepared > 0 || s.Trailing.size() >= MaxTrailing
                            || s.OwnerWaiting.load(std::memory_order_relaxed)))
                        break;
                    ++s.Sleepers;
                    if (s.Trailing.empty())
                        s.WorkCond.wait(&s.Mutex);
                    else if (!s.WorkCond.wait(&s.Mutex, QDeadlineTimer(GatherMs)))
                        draining = true;
                    --s.Sleepers;
                }
                if (s.Generation != generation)
                    return;
                if (s.Stop) {
                    // Second parts that wait still run (a worker returns only after its second
                    // part; its owner may wait for that in its destructor).
                    if (s.Trailing.empty())
                        return;
                    s.Jobs.clear();
                }
                // The second parts come when enough wait, when no first part is to run, and
                // before a worker that does not run in parts (the order of the work stays). A
                // batch once prepared runs to its end: its copies were flushed and are being
                // read back, and a first part between them would only make each of them wait
                // for the owner (who waits for one of them at a time) and the thread in turn.
                if (!s.Trailing.empty()
                    && (s.Prepared > 0 || s.Jobs.empty() || s.Trailing.size() >= MaxTrailing
                        || !s.Jobs.front()->RunsInParts())) {
                    // A new batch of second parts: each waiting worker first starts what its
                    // second part will wait for, so that the disk has the whole batch at once.
                    // Workers that join meanwhile wait for the next batch: prepared at once,
                    // each would wait for its own writes.
                    const bool newBatch = s.Prepared == 0;
                    // First every waiting worker waits for the writes of its first part: the
                    // preparations then find the whole batch on the disk, and the first flush of
                    // the journal covers the batch instead of one flush for each worker.
                    for (size_t i = 0; newBatch && !s.Stop && i < s.Trailing.size(); ++i) {
                        TWorkerThread *next = s.Trailing[i];
                        s.Running = next;
                        lock.unlock();
                        next->SettleFirstPart();
                        lock.relock();
                        if (s.Generation != generation) {
                            // Given up meanwhile (it stalled): as below.
                            lock.unlock();
                            next->RunSecondPart();
                            announceReturn(s, next);
                            return;
                        }
                    }
                    // Then the whole batch is handed to the flushers at once, in order.
                    if (newBatch && !s.Stop && s.Prepared < s.Trailing.size()) {
                        for (size_t i = s.Prepared; i < s.Trailing.size(); ++i)
                            s.ToPrepare.push_back(s.Trailing[i]);
                        s.Prepared = s.Trailing.size();
                        s.StartFlushers();
                        s.PrepareCond.wakeAll();
                    }
                    job = s.Trailing.front();
                    s.Trailing.pop_front();
                    if (s.Prepared > 0)
                        --s.Prepared;
                    secondPart = true;
                    s.Running = job;
                    // Its second part waits for its preparation (a stall there counts for it).
                    if (!takePreparation(s, job, lock)) {
                        lock.unlock();
                        job->PrepareSecondPart();
                        lock.relock();
                    }
                    if (s.Generation != generation) {
                        // Given up meanwhile (it stalled): AbandonRunning left it to this
                        // thread, which ends it and leaves.
                        lock.unlock();
                        job->RunSecondPart();
                        announceReturn(s, job);
                        return;
                    }
                } else {
                    job = s.Jobs.front();
                    s.Jobs.pop_front();
                }
                s.Running = job;
            }
            bool returned = true;
            if (secondPart)
                job->RunSecondPart();
            else if (job->RunsInParts())
                returned = !job->RunFirstPart();
            else
                job->RunInThisThread(); // the owner may delete the job once it has returned
            if (!returned) {
                QMutexLocker lock(&s.Mutex);
                if (s.Generation == generation) {
                    s.Running = nullptr;
                    s.Trailing.push_back(job);
                    continue;
                }
                // Given up meanwhile: this thread no longer runs the queue; the job ends here.
                lock.unlock();
                job->RunSecondPart();
            }
            announceReturn(s, job);
        }
    }

    // Called with Mutex held by the thread about to run the worker's second part: false when
    // the worker's preparation waits for a flusher still, which the caller then does itself
    // (taken out of the flushers' list); true once a flusher has ended it (waited for here) or
    // when it was never asked.
    static bool takePreparation(TState &s, TWorkerThread *job, QMutexLocker<QMutex> &lock)
    {
        Q_UNUSED(lock);
        for (auto it = s.ToPrepare.begin(); it != s.ToPrepare.end(); ++it) {
            if (*it == job) {
                s.ToPrepare.erase(it);
                return false;
            }
        }
        while (std::find(s.Preparing.begin(), s.Preparing.end(), job) != s.Preparing.end())
            s.PreparedCond.wait(&s.Mutex);
        return true;
    }

    // Called with Mutex held: the flusher threads run from the first batch on until the queue
    // stops (each holds the state: it may outlive the queue while it flushes).
    void StartFlushers()
    {
        for (; FlusherThreads < Flushers; ++FlusherThreads)
            std::thread(&TState::Flusher, Self.lock()).detach();
    }

    static void Flusher(std::shared_ptr<TState> state)
    {
        TState &s = *state;
        QMutexLocker lock(&s.Mutex);
        for (;;) {
            while (s.ToPrepare.empty() && !s.Stop)
                s.PrepareCond.wait(&s.Mutex);
            if (s.ToPrepare.empty())
                return; // stopped; a preparation asked later is done by the queue's thread
            TWorkerThread *job = s.ToPrepare.front();
            s.ToPrepare.pop_front();
            s.Preparing.push_back(job);
            lock.unlock();
            job->PrepareSecondPart();
            lock.relock();
            s.Preparing.erase(std::find(s.Preparing.begin(), s.Preparing.end(), job));
            s.PreparedCond.wakeAll();
        }
    }

    // A worker has returned: an owner waiting for it is woken. Only the pointer is compared:
    // the owner may have deleted the worker by now.
    static void announceReturn(TState &s, const TWorkerThread *job)
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (s.OwnerWaiting.load(std::memory_order_seq_cst)) {
            QMutexLocker lock(&s.Mutex);
            if (s.Awaited == job)
                s.DoneCond.wakeAll();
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
    FState->PrepareCond.wakeAll();
}

void TWorkerQueue::Submit(TWorkerThread *worker)
{
    QMutexLocker lock(&FState->Mutex);
    FState->Jobs.push_back(worker);
    // A thread asleep is woken by the first worker that waits for it: a lone worker starts at
    // once instead of waiting for others or for its owner. While the thread works, the workers
    // that join need no wake-up.
    if (FState->Sleepers > 0 && FState->Jobs.size() == 1)
        FState->WorkCond.wakeAll(); // a thread left behind by AbandonRunning may sleep there too
}

bool TWorkerQueue::WaitFor(const TWorkerThread *worker, int ms)
{
    if (worker->HasReturned())
        return true;
    TState &s = *FState;
    QMutexLocker lock(&s.Mutex);
    if (s.Sleepers > 0 && (!s.Jobs.empty() || !s.Trailing.empty()))
        s.WorkCond.wakeAll(); // the worker waited for may still sit in an unfinished batch
    s.Awaited = worker;
    s.OwnerWaiting.store(true, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Wait on until this one has returned, or the time is up.
    const QDeadlineTimer deadline(ms);
    while (!worker->HasReturned() && !deadline.hasExpired())
        s.DoneCond.wait(&s.Mutex, deadline);
    s.OwnerWaiting.store(false, std::memory_order_relaxed);
    s.Awaited = nullptr;
    return worker->HasReturned();
}

void TWorkerQueue::AbandonRunning()
{
    QMutexLocker lock(&FState->Mutex);
    if (FState->Stop)
        return;
    // A worker given up while it settled or prepared its second part is ended by the old thread.
    std::deque<TWorkerThread *> &trailing = FState->Trailing;
    for (size_t i = FState->Prepared; FState->Running && i < trailing.size(); ++i) {
        if (trailing[i] == FState->Running) {
            trailing.erase(trailing.begin() + std::ptrdiff_t(i));
            break;
        }
    }
    FState->Running = nullptr;
    FState->StartThread(); // the old thread leaves once its worker returns
    FState->WorkCond.wakeAll();
}

const TWorkerThread *TWorkerQueue::Busy() const
{
    QMutexLocker lock(&FState->Mutex);
    return FState->Running;
}
