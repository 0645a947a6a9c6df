#include "transfer/WorkerQueue.h"

#include "transfer/WorkerThread.h"

#include "platform/HostFileIo.h"
#include "platform/HostThreads.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <deque>
#include <unordered_map>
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
    size_t Prepared = 0;                  // the first so many of Trailing: the batch handed to the flushers
    size_t Ahead = 0;                     // the next so many: the batch behind it, handed over early
    bool Checking = false;                // its second parts have begun
    TWorkerThread *Running = nullptr;     // the worker the queue's thread is in
    const size_t MaxTrailing = TWorkerQueue::MaxTrailing();
    int Sleepers = 0; // threads asleep on WorkCond (guarded by Mutex)
    std::atomic<bool> OwnerWaiting{false};
    // The worker the owner waits for (guarded by Mutex): only its return wakes the owner. Workers
    // return in order, so the ones before it would only wake it to find it still running.
    const TWorkerThread *Awaited = nullptr;
    quint64 Generation = 0; // the thread whose number this is runs the queue
    bool Stop = false;

    // A batch of second parts is settled and prepared (the verified copies: sent to the disk,
    // flushed, asked back) by the flusher threads, while the queue's thread writes the next
    // workers. One flusher settles the batch, in order: the first flush then finds the whole
    // batch on its way, and one commit of the disk's journal covers it. Then every free flusher
    // prepares its workers, in order, side by side: flushes that wait together share the
    // disk's cache flushes. The queue's thread takes a worker's second part once its
    // preparation has ended. Once a worker was given up since a batch was handed over (a stall,
    // maybe in a flusher), the queue's threads settle and prepare the workers of that batch
    // themselves that no flusher has begun, so that the queue never waits for a flusher stalled
    // in a worker before. Guarded by Mutex.
    static constexpr int Flushers = 8;
    struct TPreparation
    {
        quint64 generation = 0; // of the queue's thread that handed it over
        bool busy = false;      // a thread settles or prepares the worker now
        bool settled = false;
        bool committed = false; // its batch's commit has ended (whatever it covered)
    };
    // The workers of the batches handed over whose preparation has not ended (only their
    // addresses are used by the flushers: a worker is taken out before its second part).
    std::unordered_map<const TWorkerThread *, TPreparation> Preparations;
    std::deque<std::deque<TWorkerThread *>> ToPrepare; // batches handed over, not yet settled
    std::deque<TWorkerThread *> ToFlush;     // settled, to be prepared
    QWaitCondition PrepareCond;              // flushers wait for work
    QWaitCondition PreparedCond;             // the queue's thread waits for a preparation's end
    bool AwaitsCommit = false;               // it waits there for a batch's commit, with room behind it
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
                        && (draining || s.Prepared > 0 || s.Trailing.size() >= s.MaxTrailing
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
                // before a worker that does not run in parts (the order of the work stays).
                // While the flushers work on a batch, the thread writes the workers that wait
                // behind it (up to a batch of them): their writes go on while the disk commits.
                // Once its second parts have begun, a batch runs to its end: its copies were
                // flushed and are being read back, and a first part between them would only
                // make each of them wait for the owner (who waits for one of them at a time) and
                // the thread in turn.
                if (!s.Trailing.empty() && !writesBehind(s)
                    && (s.Prepared > 0 || s.Jobs.empty() || s.Trailing.size() >= s.MaxTrailing
                        || !s.Jobs.front()->RunsInParts())) {
                    // A new batch of second parts goes to the flushers as a whole: they settle
                    // and prepare it while this thread writes the workers behind it. Workers
                    // that join meanwhile wait for the next batch: prepared at once, each would
                    // wait for its own writes.
                    if (s.Prepared == 0 && !s.Stop) {
                        s.ToPrepare.emplace_back();
                        for (TWorkerThread *w : s.Trailing) {
                            s.Preparations[w] = TPreparation{generation};
                            s.ToPrepare.back().push_back(w);
                        }
                        s.Prepared = s.Trailing.size();
                        s.StartFlushers();
                        s.PrepareCond.wakeAll();
                    }
                    if (writesBehind(s))
                        continue;
                    // The batch's first check would wait for the batch's commit: until that
                    // has ended, a worker that comes meanwhile is written behind the batch
                    // instead of waiting with it. The wait counts for the batch's first worker
                    // (Busy), as its check would; once this thread is given up there, it takes
                    // that worker with it and starts the next thread itself (AbandonRunning).
                    bool givenUp = false;
                    if (!s.Checking && s.Jobs.empty() && !s.Stop && s.Trailing.size() - s.Prepared < s.MaxTrailing
                        && awaitsCommit(s, s.Trailing.front())) {
                        s.AwaitsCommit = true;
                        s.Running = s.Trailing.front();
                        while (s.Jobs.empty() && !s.Stop && s.Generation == generation
                               && awaitsCommit(s, s.Trailing.front()))
                            s.PreparedCond.wait(&s.Mutex);
                        s.AwaitsCommit = false;
                        givenUp = s.Generation != generation;
                        if (!givenUp && !s.Stop && !s.Jobs.empty() && awaitsCommit(s, s.Trailing.front()))
                            continue;
                    }
                    if (!s.Checking && s.Ahead == 0 && s.Trailing.size() > s.Prepared && !s.Stop) {
                        // The workers written behind the batch go to the flushers as the next
                        // batch while this one is checked: no first part runs meanwhile, and
                        // their flushes are done by the time their second parts come.
                        s.ToPrepare.emplace_back();
                        for (size_t i = s.Prepared; i < s.Trailing.size(); ++i) {
                            TWorkerThread *w = s.Trailing[i];
                            s.Preparations[w] = TPreparation{generation};
                            s.ToPrepare.back().push_back(w);
                        }
                        s.Ahead = s.Trailing.size() - s.Prepared;
                        s.PrepareCond.wakeAll();
                    }
                    s.Checking = true;
                    job = s.Trailing.front();
                    s.Trailing.pop_front();
                    if (s.Prepared > 0)
                        --s.Prepared;
                    if (s.Prepared == 0) {
                        // The workers written behind it are the next batch (handed over already,
                        // or else at once: they gathered while the batch was flushed).
                        s.Prepared = s.Ahead;
                        s.Ahead = 0;
                        s.Checking = false;
                        draining = !s.Trailing.empty();
                    }
                    secondPart = true;
                    if (givenUp)
                        s.Spawn(s.Generation); // behind the worker this thread keeps
                    else
                        s.Running = job;
                    // Its second part waits for its preparation (a stall there counts for it).
                    takePreparation(s, job, lock);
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

    // Called with Mutex held: true while the batch handed to the flushers has not begun its
    // second parts and a worker waits to be written behind it.
    static bool writesBehind(const TState &s)
    {
        return s.Prepared > 0 && !s.Checking && !s.Stop && !s.Jobs.empty() && s.Jobs.front()->RunsInParts()
               && s.Trailing.size() - s.Prepared < s.MaxTrailing;
    }

    // Called with Mutex held by the thread about to run the worker's second part: waits until
    // its preparation has ended, and once a worker was given up since its batch was handed
    // over, does itself what no flusher has begun. Nothing for a worker that was never handed
    // over (the queue stopped).
    static void takePreparation(TState &s, TWorkerThread *job, QMutexLocker<QMutex> &lock)
    {
        auto it = s.Preparations.find(job);
        while (it != s.Preparations.end() && (it->second.busy || it->second.generation == s.Generation)) {
            s.PreparedCond.wait(&s.Mutex);
            it = s.Preparations.find(job);
        }
        if (it == s.Preparations.end())
            return;
        const bool settled = it->second.settled;
        s.Preparations.erase(it);
        lock.unlock();
        if (!settled)
            job->SettleFirstPart();
        job->PrepareSecondPart();
        lock.relock();
    }

    // Called with Mutex held: true while the worker's batch, handed over by the queue's thread
    // now running, has not ended its commit (settled, waited for and committed by a flusher).
    static bool awaitsCommit(const TState &s, const TWorkerThread *w)
    {
        auto it = s.Preparations.find(w);
        return it != s.Preparations.end() && it->second.generation == s.Generation && !it->second.committed;
    }

    // Called with Mutex held: true when the worker waits for a step that nobody has begun; it
    // is marked busy then.
    static bool claim(TState &s, const TWorkerThread *w, bool settle)
    {
        auto it = s.Preparations.find(w);
        if (it == s.Preparations.end() || it->second.busy || (settle && it->second.settled))
            return false;
        it->second.busy = true;
        return true;
    }

    // Called with Mutex held: the flusher threads run from the first batch on until the queue
    // stops (each holds the state: it may outlive the queue while it flushes).
    void StartFlushers()
    {
        for (; FlusherThreads < Flushers; ++FlusherThreads)
            win::startDetachedThread([state = Self.lock()] { Flusher(state); });
    }

    static void Flusher(std::shared_ptr<TState> state)
    {
        TState &s = *state;
        QMutexLocker lock(&s.Mutex);
        for (;;) {
            while (s.ToPrepare.empty() && s.ToFlush.empty() && !s.Stop)
                s.PrepareCond.wait(&s.Mutex);
            if (s.ToPrepare.empty() && s.ToFlush.empty())
                return; // stopped; what is left is done by the queue's thread
            // Workers whose batch has settled are prepared first, in order, by every flusher
            // that is free; a new batch settles in one flusher, in order. A worker the queue's
            // thread took meanwhile is passed by.
            const bool settle = s.ToFlush.empty();
            std::deque<TWorkerThread *> batch;
            if (settle) {
                batch.swap(s.ToPrepare.front());
                s.ToPrepare.pop_front();
            } else {
                batch.push_back(s.ToFlush.front());
                s.ToFlush.pop_front();
            }
            for (TWorkerThread *w : batch) {
                if (!claim(s, w, settle))
                    continue;
                lock.unlock();
                if (settle)
                    w->SettleFirstPart();
                else
                    w->PrepareSecondPart();
                lock.relock();
                auto it = s.Preparations.find(w);
                if (settle) {
                    it->second.busy = false;
                    it->second.settled = true;
                } else {
                    s.Preparations.erase(it);
                }
                s.PreparedCond.wakeAll();
            }
            if (settle && !batch.empty()) {
                commitBatch(s, batch, lock);
                for (TWorkerThread *w : batch)
                    if (auto it = s.Preparations.find(w); it != s.Preparations.end())
                        it->second.committed = true;
                s.ToFlush.insert(s.ToFlush.end(), batch.begin(), batch.end());
                s.PrepareCond.wakeAll();
                s.PreparedCond.wakeAll();
            }
        }
    }

    // Called with Mutex held by the flusher that settled the batch: each worker of it still
    // waiting for its preparation waits for its writes, in order, and one commit then covers
    // all those whose wait leaves nothing else to do (a verified copy: one flush of the disk's
    // cache for the batch instead of one per file). The commit goes through the first of them,
    // the one that began before the others (a verified copy: its file was opened before the
    // others were written, and the commit tells it a failed write of any of them). A worker
    // the queue's thread took meanwhile is passed by; one whose wait failed, or all of them
    // when the commit does not cover them, do the whole in their preparations.
    static void commitBatch(TState &s, const std::deque<TWorkerThread *> &batch, QMutexLocker<QMutex> &lock)
    {
        auto step = [&](TWorkerThread *w, const auto &run) {
            auto it = s.Preparations.find(w);
            if (it == s.Preparations.end() || it->second.busy)
                return false;
            it->second.busy = true;
            lock.unlock();
            const bool done = run(w);
            lock.relock();
            s.Preparations.find(w)->second.busy = false;
            s.PreparedCond.wakeAll();
            return done;
        };
        std::vector<TWorkerThread *> waited;
        for (TWorkerThread *w : batch)
            if (step(w, [](TWorkerThread *x) { return x->WaitSettled(); }))
                waited.push_back(w);
        for (auto c = waited.begin(); c != waited.end(); ++c) {
            // the first one the queue's thread has not taken
            if (!s.Preparations.count(*c))
                continue;
            if (step(*c, [](TWorkerThread *x) { return x->CommitSettled(); }))
                for (TWorkerThread *w : waited)
                    if (auto it = s.Preparations.find(w); it != s.Preparations.end() && !it->second.busy)
                        w->SettledCommitted();
            break;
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
        Spawn(++Generation);
    }

    void Spawn(quint64 generation)
    {
        win::startDetachedThread([state = Self.lock(), generation] { Loop(state, generation); });
    }

    std::weak_ptr<TState> Self;
};

size_t TWorkerQueue::MaxTrailing()
{
    constexpr qint64 Reserved = 256; // folders, logs, archives, sockets, the libraries' own
    constexpr qint64 PerBatch = 3 * 2; // three queues of two batches
    const qint64 limit = win::openFileLimit();
    if (limit >= Reserved + 8 * PerBatch)
        return size_t(std::clamp<qint64>((limit - Reserved) / PerBatch, 8, 512));
    // Under a limit of some dozens: the share the platform's kept folder listings take too, from
    // 1 up to 8.
    return size_t(std::clamp<qint64>(win::sharedDescriptors(limit) / PerBatch, 1, 8));
}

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
    FState->PreparedCond.wakeAll(); // a wait for a batch's commit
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
    // The thread waiting for the commit of a batch writes the worker behind it meanwhile.
    if (FState->AwaitsCommit && FState->Jobs.size() == 1)
        FState->PreparedCond.wakeAll();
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
    FState->Running = nullptr;
    if (FState->AwaitsCommit) {
        // The thread waits for a batch's commit, not in a worker: it takes the batch's first
        // worker with it, as from that worker's check, and then starts the next thread (Loop).
        ++FState->Generation;
        FState->PreparedCond.wakeAll();
        return;
    }
    FState->StartThread(); // the old thread leaves once its worker returns
    FState->WorkCond.wakeAll();
    FState->PreparedCond.wakeAll(); // a wait for a flusher ends (see takePreparation)
}

const TWorkerThread *TWorkerQueue::Busy() const
{
    QMutexLocker lock(&FState->Mutex);
    return FState->Running;
}
