// TWorkerQueue: one thread that runs workers one after another, in the order they were started.
//
// For an owner that starts many short workers in a row (a backup run copying small files): the
// workers reach a thread that is already running instead of being handed over one by one, and
// the owner need not wait for each of them before it starts the next. A worker joins the queue
// with SetQueue() before its Start(); the rest of its protocol (Done, ErrorCode, pause, cancel,
// Abandon, FreeWhenFinished, deletion by the owner) stays as for any worker.
//
// Workers that run in parts (TWorkerThread::RunsInParts: verified copies) have their first
// parts run as they come and their second parts trail behind in batches of up to MaxTrailing
// workers: a batch is handed over when that many wait, when no worker waits for its first
// part, and before a worker that does not run in parts. The flusher threads then settle the
// batch, one worker after another (TWorkerThread::SettleFirstPart; TWorkerThread::WaitSettled:
// which copies one commit can serve), commit it once through its first worker
// (TWorkerThread::CommitSettled: the file system of the copies, which writes them to the disk
// together and stands for the flush of each), and prepare it, side by side (TWorkerThread::PrepareSecondPart:
// the copies not covered by the commit are flushed, and the read-back of each is asked from the
// disk), while the queue's thread writes the workers waiting behind the batch (up to another
// MaxTrailing; until the batch's commit has ended, also those that come while it waits for that
// commit, and that wait counts for the batch's first worker). Then the batch's second parts run
// in the workers' order, each once its own preparation has ended, to the end of the batch before
// any first part; the workers written behind it go to the flushers as the next batch when the
// first of them begins. So one commit
// and one flush of the disk's cache cover a batch, the disk reads the batch back while the
// first ones are checked, the next batch is committed meanwhile, and the writing goes on
// while the batch is committed. Once a worker was given up, the queue's threads settle and
// prepare themselves what no flusher has begun. A worker has returned only after its second
// part.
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

    // The most second parts that trail behind as one batch (one commit of the disk serves them
    // all). Each such worker holds its copy's descriptor open until its second part, a queue
    // holds up to two batches of them (one being checked, one written behind it), and a run
    // may use three queues: so the batch is as deep as the process's limit of open descriptors
    // allows with room left for everything else, from 8 up to 512 (from a limit of 304 up;
    // below, as few as one: half of what the limit leaves above 48, by six). A commit writes every
    // dirty block of the file system's metadata, and the creates and renames of the copies
    // written meanwhile wait for the blocks of their folders being written: the fewer commits,
    // the fewer such waits. Deeper batches (1,024) were no faster and held more memory.
    // The limit in force is asked at each call (a queue asks when it is made).
    static size_t MaxTrailing();

    struct TState;

private:
    std::shared_ptr<TState> FState;
};
