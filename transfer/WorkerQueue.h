// TWorkerQueue: one thread that runs workers one after another, in the order they were started.
//
// For an owner that starts many short workers in a row (a backup run copying small files): the
// workers reach a thread that is already running instead of being handed over one by one, and
// the owner need not wait for each of them before it starts the next. A worker joins the queue
// with SetQueue() before its Start(); the rest of its protocol (Done, ErrorCode, pause, cancel,
// Abandon, FreeWhenFinished, deletion by the owner) stays as for any worker.
//
// Workers that run in parts (TWorkerThread::RunsInParts: verified copies) have their first
// parts run as they come and their second parts trail behind, up to MaxTrailing workers: the
// second parts run in the workers' order when that many wait, when no worker waits for its
// first part, and before a worker that does not run in parts; a batch once prepared runs its
// second parts to the end before any first part. So a verified copy is flushed and
// read back after the next few files were written, and one commit of the disk's journal covers
// several files. Before the second parts of a batch run, each waiting worker settles in order
// (TWorkerThread::SettleFirstPart: the copies wait for their data to reach the disk), then the
// whole batch is prepared side by side by a few flusher threads, taken in order
// (TWorkerThread::PrepareSecondPart: the copies are flushed and their read-back is asked from the
// disk): flushes that wait together share the disk's journal commits and cache flushes, and the
// disk reads the batch back while the first ones are checked. Each second part runs once its own
// preparation has ended; the queue's thread prepares a worker itself that no flusher has taken
// yet. A worker has returned only after its second part.
//
// A thread with nothing to do sleeps until a worker comes (a lone worker starts at once) or the
// owner waits for one. The owner waits for a worker with WaitFor(), which sleeps until that worker has returned
// or the time has passed. A worker that is given up (Abandon, time-out) keeps the thread it blocks;
// AbandonRunning() moves the workers queued behind it to a new thread.
#pragma once

#include <memory>

class TWorkerThread;

class TWorkerQueue
{
public:
    TWorkerQueue();
    // Workers still queued are not run (their owner must have taken them back); the thread ends
    // once its worker has returned.
    ~TWorkerQueue();
    TWorkerQueue(const TWorkerQueue &) = delete;
    TWorkerQueue &operator=(const TWorkerQueue &) = delete;

    // Called by TWorkerThread::Start of a worker that joined the queue.
    void Submit(TWorkerThread *worker);
    // Waits until the worker has returned from its work, at most ms milliseconds; true when it
    // has. Owner thread only.
    bool WaitFor(const TWorkerThread *worker, int ms);
    // The running worker was given up and may block its thread for long: the workers behind it
    // go on in a new thread (with the second parts that wait).
    void AbandonRunning();
    // The worker the queue's thread is running now (a part of it, its preparation or the whole),
    // null when none.
    // For comparison only: the worker may return and be deleted at any moment. Owner thread.
    const TWorkerThread *Busy() const;

    static constexpr size_t MaxTrailing = 32;

    struct TState;

private:
    std::shared_ptr<TState> FState;
};
