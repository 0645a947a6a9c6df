// TZipWorkers: the deflate threads of one zip writer.
//
// The writer's queue hands each entry's worker to these threads as soon as it is queued; they
// take the workers in queue order, one after the other, up to Threads() at once. A thread
// with nothing to do sleeps (no busy waiting: on a machine shared with other work a spinning
// thread takes a core from the threads that compress), and the owner sleeps while it waits for
// the worker at the front of its queue, woken when a worker returns.
//
// Each thread keeps what compressing needs from one entry to the next (the deflate state and a
// read buffer, see ZipThreads.cpp) instead of allocating and clearing it for every entry.
//
// A worker that was given up (time-out) keeps its thread; the other threads go on. Threads
// blocked that way outlive the object and end once their worker returns.
#pragma once

#include "transfer/WorkerThread.h"

#include <QThread>
#include <functional>
#include <memory>

class TZipWorkers : public TWorkerRunner
{
public:
    // APriority: the priority of the threads (lowered ones stay lowered for their life).
    TZipWorkers(int AThreads, QThread::Priority APriority);
    // Workers still waiting for a thread are run by the threads before they end (the owner has
    // cancelled them, or taken them back).
    ~TZipWorkers() override;
    TZipWorkers(const TZipWorkers &) = delete;
    TZipWorkers &operator=(const TZipWorkers &) = delete;

    // Threads of an earlier writer that are idle, when their count and priority fit, else new
    // ones. A run that makes an archive per folder would otherwise start its threads anew for
    // every folder.
    static std::unique_ptr<TZipWorkers> Get(int AThreads, QThread::Priority APriority);
    // Keeps idle threads for the next writer (one set is kept); others go.
    static void Put(std::unique_ptr<TZipWorkers> workers);

    int Threads() const { return FThreads; }
    QThread::Priority Priority() const;
    // Called by TWorkerThread::Start of a worker that joined (SetRunner).
    void Submit(TWorkerThread *worker) override;
    // Removes a worker that no thread has taken yet; true when it was still waiting. The owner
    // then runs it itself (RunInThisThread), which ends a cancelled worker at once.
    bool TakeBack(TWorkerThread *worker);
    // Waits until ready() is true or ms milliseconds have passed; returns ready(). Woken each
    // time a worker returns. Owner thread only.
    bool WaitFor(const std::function<bool()> &ready, int ms);

    struct TState;

private:
    int FThreads;
    std::shared_ptr<TState> FState;
};
