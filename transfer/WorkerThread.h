// TWorkerThread: the thread under each file worker. Created without running; Start() runs
// ThreadProc() in a thread of its own. The owner polls the worker's own completion flag, and may
// wait for the return of ThreadProc() (WaitFor) or hand the object over so that it deletes itself
// once ThreadProc() has returned (FreeWhenFinished). The destructor waits for the return; a
// worker is never killed.
//
// The threads are kept in a pool: a thread that has run one worker waits a while for the next
// one (watching for it a few hundred microseconds before it sleeps), since starting or waking a
// thread costs more than copying a small file. Each worker still has a thread to itself while
// it runs, unless its owner asked it to run in the calling thread (SetRunInCallingThread).
#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>

class QObject;
class TWorkerQueue;
class TWorkerThread;

// Threads of an owner's own that run its workers (the zip writer's deflate threads): Start()
// hands a worker that joined them to Submit, whose thread calls RunInThisThread.
class TWorkerRunner
{
public:
    virtual ~TWorkerRunner() = default;
    virtual void Submit(TWorkerThread *worker) = 0;
};

class TWorkerThread
{
public:
    explicit TWorkerThread(QThread::Priority APriority = QThread::NormalPriority);
    virtual ~TWorkerThread();
    TWorkerThread(const TWorkerThread &) = delete;
    TWorkerThread &operator=(const TWorkerThread &) = delete;

    // Starts the work once; later calls do nothing. A worker set to run in the calling thread
    // has done its work when Start returns.
    void Start();
    // True: Start() runs the work in the calling thread, at that thread's priority, instead of
    // in a thread of the pool. For work that is over within moments and that nobody needs to
    // give up on (no time-out): it saves the hand-over between threads. The owner cannot pause
    // or cancel such a worker while it runs (its reports still reach the owner). Set it before
    // Start().
    void SetRunInCallingThread(bool value) { FInline = value; }
    // Start() hands the work to the queue's thread instead of a thread of the pool (set it
    // before Start(); the queue must outlive the work).
    void SetQueue(TWorkerQueue *queue) { FQueue = queue; }
    // The same for the threads of a runner (set it before Start(); it must outlive the work).
    // Such a worker counts as queued: its owner waits on the runner.
    void SetRunner(TWorkerRunner *runner) { FRunner = runner; }
    bool InQueue() const { return FQueue != nullptr || FRunner != nullptr; }
    // True: ThreadProc() has returned (the owner may delete the object). Never waits.
    bool HasReturned() const { return FReturnedFlag.load(std::memory_order_acquire); }
    // True while the work runs in the thread that started it.
    bool RunsInCallingThread() const { return FInlineRunning.load(std::memory_order_relaxed); }
    // True between Start() and the return of ThreadProc().
    bool IsRunning() const;
    // True once ThreadProc() has returned.
    bool IsFinished() const;
    // Waits for the return of ThreadProc(); a negative time waits for ever. True when it has
    // returned (or never started).
    bool WaitFor(int ms = -1);
    // The object deletes itself once ThreadProc() has returned (at once when it has, or when it
    // never started). Needs the event loop of the calling thread; the caller must not touch the
    // object afterwards.
    void FreeWhenFinished();

    QThread::Priority Priority() const { return FPriority; }

    // Runs the work in the calling thread (the pool's threads call it).
    void RunInThisThread();

    // Work in two parts, for a queue that runs the first parts of several workers before their
    // second parts (verified copies: write several files, then flush and read back each, so that
    // one flush of the disk's journal serves several files). True when this worker can run so;
    // it is asked before RunFirstPart, and the answer must not change once the worker started.
    virtual bool RunsInParts() const { return false; }
    // Runs the first part in the calling thread: true when a second part follows, false when the
    // work has returned already (it failed or had nothing to hold back).
    bool RunFirstPart();
    // Runs the rest of the work after RunFirstPart returned true; the work has returned then.
    void RunSecondPart();
    // Between the parts, before the second parts of a batch run one by one: the queue lets each
    // waiting worker start what its second part will wait for (a verified copy flushes itself
    // and has the disk read it back ahead), so that the disk works on the whole batch at once.
    // Optional: the second part works the same without it.
    void PrepareSecondPart();
    // Before the preparations of a batch: the queue lets each waiting worker start what it
    // began in its first part (a verified copy starts writing its data to the disk), so that
    // the disk gets the whole batch's writes at once. Optional, like the preparation.
    void SettleFirstPart();
    // After the settling of a batch, one worker after another: the worker waits for what it
    // started (a verified copy, for its data to be written). True when all that is left for
    // its preparation is what one commit of the batch gives (CommitSettled); false when it
    // does everything itself in its preparation (or failed, to be told in its second part).
    bool WaitSettled();
    // Called on one worker of the batch after WaitSettled: commits what the workers waited for
    // (a verified copy commits its file system, the metadata and the device's cache with it).
    // True when the commit covers every worker whose WaitSettled returned true; each of them
    // is then told so (SettledCommitted) before its preparation. Optional: false by default.
    bool CommitSettled();
    void SettledCommitted();

protected:
    // The work of the thread.
    virtual void ThreadProc() = 0;
    // The two parts of the work for a worker that RunsInParts(): the first returns true when the
    // second is to follow.
    virtual bool ThreadProcFirstPart()
    {
        ThreadProc();
        return false;
    }
    virtual void ThreadProcSecondPart() {}
    virtual void ThreadProcPrepare() {}
    virtual void ThreadProcSettle() {}
    virtual bool ThreadProcWaitSettled() { return false; }
    virtual bool ThreadProcCommitSettled() { return false; }
    virtual void ThreadProcSettledCommitted() {}
    // Called by a derived destructor first, so that the work never runs into a half-destroyed
    // object: makes it end (ReleaseThread) and waits for it.
    void StopAndWait();
    // Asks running work to end as soon as it can (called by StopAndWait before waiting).
    virtual void ReleaseThread() {}

private:
    // Marks the work as returned (and posts the deletion that FreeWhenFinished asked for).
    void Returned();

    QThread::Priority FPriority;
    mutable QMutex FMutex;
    QWaitCondition FReturnedCond;
    bool FStarted = false;
    bool FReturned = false;
    std::atomic<bool> FReturnedFlag{false}; // FReturned, for a short wait without the lock
    QObject *FReaper = nullptr;   // set by FreeWhenFinished while the work runs
    bool FInline = false;
    TWorkerQueue *FQueue = nullptr;
    TWorkerRunner *FRunner = nullptr;
    std::atomic<bool> FInlineRunning{false};
};
