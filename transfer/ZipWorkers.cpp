#include "transfer/ZipWorkers.h"

#include "platform/HostThreads.h"
#include "platform/ThreadPriorityChange.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>
#include <algorithm>
#include <utility>
#include <atomic>
#include <deque>

// Shared by the owner and the threads: a thread blocked in a worker that was given up may
// outlive the owner.
struct TZipWorkers::TState
{
    QMutex Mutex;
    QWaitCondition WorkCond; // threads wait for work
    QWaitCondition DoneCond; // the owner waits for a return
    std::deque<TWorkerThread *> Jobs;
    int Running = 0;  // threads started (guarded by Mutex)
    int Sleepers = 0; // threads asleep on WorkCond (guarded by Mutex)
    int Waking = 0;   // of them, woken for a job but not yet running (guarded by Mutex)
    bool Stop = false;
    std::atomic<bool> OwnerWaiting{false};
    QThread::Priority Priority = QThread::NormalPriority;

    static void LowerPriority(QThread::Priority priority) { win::lowerThreadPriority(priority); }

    // A sleeping thread is woken (or a new one started) once this many workers wait for one
    // that is on its way: a thread that is woken takes the waiting workers one after the other,
    // so an owner that queues faster than one thread compresses gets more of them, and one that
    // queues slowly does not pay a wake-up for every entry.
    static constexpr int WakeBatch = 4;

    // Called with Mutex held: wakes or starts a thread when enough workers wait (all: when any
    // waits, for an owner about to wait for them).
    void Rouse(int threads, bool all, const std::shared_ptr<TState> &self)
    {
        while (!Jobs.empty() && (all || Jobs.size() >= size_t(WakeBatch * (Waking + 1)))) {
            if (Sleepers > Waking) {
                ++Waking;
                WorkCond.wakeOne();
            } else if (Running < threads) {
                ++Running;
                ++Waking;
                win::startDetachedThread([self] { Loop(self); });
            } else {
                return;
            }
            if (all && Waking >= int(Jobs.size()))
                return;
        }
    }

    static void Loop(std::shared_ptr<TState> state)
    {
        TState &s = *state;
        LowerPriority(s.Priority);
        bool woken = true; // started for waiting workers
        for (;;) {
            TWorkerThread *job = nullptr;
            {
                QMutexLocker lock(&s.Mutex);
                while (!s.Stop && s.Jobs.empty()) {
                    if (woken && s.Waking > 0)
                        --s.Waking;
                    woken = false;
                    ++s.Sleepers;
                    s.WorkCond.wait(&s.Mutex);
                    --s.Sleepers;
                    woken = true;
                }
                if (woken && s.Waking > 0)
                    --s.Waking;
                woken = false;
                if (s.Jobs.empty()) { // stopped, nothing left
                    --s.Running;
                    return;
                }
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
};

TZipWorkers::TZipWorkers(int AThreads, QThread::Priority APriority)
    : FThreads(std::max(1, AThreads)),
      FState(std::make_shared<TState>())
{
    FState->Priority = APriority;
}

TZipWorkers::~TZipWorkers()
{
    QMutexLocker lock(&FState->Mutex);
    FState->Stop = true;
    FState->WorkCond.wakeAll();
}

namespace {

QMutex g_spareMutex;
TZipWorkers *g_spare = nullptr; // never deleted: its threads may sleep until the program ends

} // namespace

std::unique_ptr<TZipWorkers> TZipWorkers::Get(int AThreads, QThread::Priority APriority)
{
    {
        QMutexLocker lock(&g_spareMutex);
        if (g_spare && g_spare->Threads() == std::max(1, AThreads) && g_spare->Priority() == APriority)
            return std::unique_ptr<TZipWorkers>(std::exchange(g_spare, nullptr));
    }
    return std::make_unique<TZipWorkers>(AThreads, APriority);
}

void TZipWorkers::Put(std::unique_ptr<TZipWorkers> workers)
{
    if (!workers)
        return;
    {
        // Idle: nothing waiting and every thread asleep (none blocked in a worker given up).
        QMutexLocker lock(&workers->FState->Mutex);
        if (!workers->FState->Jobs.empty() || workers->FState->Sleepers != workers->FState->Running)
            return;
    }
    TZipWorkers *old = nullptr;
    {
        QMutexLocker lock(&g_spareMutex);
        old = std::exchange(g_spare, workers.release());
    }
    delete old;
}

QThread::Priority TZipWorkers::Priority() const
{
    return FState->Priority;
}

void TZipWorkers::Submit(TWorkerThread *worker)
{
    QMutexLocker lock(&FState->Mutex);
    FState->Jobs.push_back(worker);
    FState->Rouse(FThreads, false, FState);
}

bool TZipWorkers::TakeBack(TWorkerThread *worker)
{
    QMutexLocker lock(&FState->Mutex);
    auto &jobs = FState->Jobs;
    const auto it = std::find(jobs.begin(), jobs.end(), worker);
    if (it == jobs.end())
        return false;
    jobs.erase(it);
    return true;
}

bool TZipWorkers::WaitFor(const std::function<bool()> &ready, int ms)
{
    if (ready())
        return true;
    TState &s = *FState;
    QMutexLocker lock(&s.Mutex);
    s.Rouse(FThreads, true, FState);
    s.OwnerWaiting.store(true, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!ready())
        s.DoneCond.wait(&s.Mutex, QDeadlineTimer(ms));
    s.OwnerWaiting.store(false, std::memory_order_relaxed);
    return ready();
}
