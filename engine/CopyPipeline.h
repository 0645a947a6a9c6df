// The copies of a backup run: every file a destination decided to store reaches a copy worker
// here, and its result comes back here, in the order the files were decided.
//
// A local destination hands its copies in (Start) and goes on deciding the next files while they
// are in flight: a file of one block joins one of the run's queues (threads that copy their files
// one after the other, the source opened and read ahead while the ones before it are written),
// any other file gets a worker of its own. The ends of the folders the walk has left wait behind
// the copies started before them (QueueFolderEnd). Each copy is finished here once its worker has
// ended (the times on the new copy, its stored name taken, a security copy of the old one, its
// streams, permissions and attributes) and reported (log lines, counters, the source's archive
// bit, the source deleted where the task asks, a full medium, a time-out).
// The FTP destination runs its uploads through RunWorker and reports them through Report; the zip
// archives report the files they hold through Report and their progress through Progress.
// The pipeline works with what the run gives its destinations (TDestRun) and nothing else.
// GUI thread only.
#pragma once

#include "DestRun.h"
#include "WalkDest.h"

#include "transfer/CopyThread.h"

#include <QElapsedTimer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class TWorkerQueue;

// A copy started and not yet finished: its file and its worker (null once the worker is gone,
// or while the copy waits to be started again). Queued: the worker runs in one of the run's
// queues (Queue, once started).
struct TPendingCopy
{
    TCopyProps Props;
    TCopyThread *Worker = nullptr;
    bool Queued = false;
    TWorkerQueue *Queue = nullptr;
    bool GaveUp = false; // its worker timed out and was given up while another copy was waited for
    // The walk's folder of the file (its destination root and the path below it, which a new
    // medium gets again) and what its result reports into.
    QString DestRoot;
    QString SubPath;
    std::shared_ptr<TFolderState> Folder;
};

// The end of a folder of the walk that waits for the copies started before it.
struct TPendingFolderEnd
{
    quint64 After = 0; // runs once this many copies of the run have been reported
    std::function<void()> Run;
};

class TCopyPipeline
{
public:
    explicit TCopyPipeline(TDestRun &Run);
    // Workers still running are given up (never killed): they free themselves when they end.
    ~TCopyPipeline();
    TCopyPipeline(const TCopyPipeline &) = delete;
    TCopyPipeline &operator=(const TCopyPipeline &) = delete;

    // Makes the worker of one file (tests put a fake in); the default is TWinCopyThread.
    std::function<TCopyThread *(const TCopyProps &Props, TCopyOptions Flags)> WorkerFactory;

    // The clock of the shown speed starts with the first walk of the run.
    void StartClock();

    // ---- the copies of a local destination ----
    // True: a file of this size is copied by a worker of one of the run's queues.
    bool QueuesCopy(qint64 Size) const;
    // Before a new copy (Queued: the file goes to a queue): the copies in flight that have ended
    // are finished and reported, and as many more as must make room for it. 1: the run stops.
    int MakeRoom(bool Queued);
    // Starts the copy of a decided file (its props, folder and queue set by the destination).
    void Start(TPendingCopy Copy);
    // A folder's end, run at once when no copy started before it is in flight; else it waits.
    // 1: the run stops.
    int QueueFolderEnd(std::function<void()> End);
    // Every copy and folder end of the walk, at the end of an entry.
    void Drain();
    // Stops the copies in flight, removes their temporary files and drops the folder ends waiting
    // behind them; only while there are any and the run stops (cancel, a broken-off walk).
    void ReleaseIfStopped();

    // ---- the copies of every destination ----
    // Runs one copy worker to its end as the run's own copies run (progress, pause, time-out);
    // the worker is freed. Its error code; ErrMsg and Ratio get its results.
    quint32 RunWorker(TCopyThread *Worker, QString &ErrMsg, int &Ratio);
    // The result of a finished copy: log lines, counters, the source's archive bit. 0 go on,
    // 1 the walk ends, 2 again on a new medium (DestRoot and SubPath made there).
    int Report(int Code, TCopyProps &Props, bool &ArchivePending, const QString &DestRoot, const QString &SubPath);
    // The progress of a copy or an archive (Count < 0: a new file of -Count bytes).
    void Progress(TFileAction Action, qint64 Count, bool SpeedLimit);
    // Writes status line 1 when a report since the last one was not written.
    void CatchUpStatusLine();

    // Commands of the progress window.
    void Pause(bool Paused);
    void Cancel();

private:
    int copyQueuesUsed();
    // Plain copies in flight per queue: MaxQueuedCopies where the process may have 1,024
    // descriptors open or more, else FewerQueuedCopies (looked at once per run).
    size_t maxQueuedCopies();
    // The queue of a plain or verified copy (of a run with more than one queue).
    int queueFor(const TPendingCopy &Copy);
    // Verified copies: two batches of the queue's second parts (TWorkerQueue::MaxTrailing) per
    // queue, so that one batch gathers while the one before is flushed and read back.
    // (the limit of descriptors in force when the run first asks)
    size_t maxQueuedVerifiedCopies();
    size_t m_maxQueuedVerified = 0;
    void startCopy(TPendingCopy &Copy);
    void releasePending();
    // Finishes and reports the copies in flight, oldest first, until Keep are left (and any
    // that have ended beyond that), with the folder ends that waited for them. 1: the run stops.
    int settlePending(size_t Keep);
    void runReadyFolderEnds();
    int holdQueuedBehindFront(); // the copies held
    // The new copy takes its stored name, with its times, streams, permissions and attributes.
    int finishFileCopy(TPendingCopy &Copy);
    // Its steps: the wait for the worker (its code), the result that code makes (2 copied, 3 a
    // full medium, else a copy error code), the temporary copy removed after a failure, the
    // stored name taken (0, or 0x123 when the copy cannot take it; TimesError: of setting the
    // times by name, KeptOld: the error when the stored copy stays the old one), and the
    // streams, permissions and attributes of the stored copy (false on a warning).
    quint32 waitForCopy(TPendingCopy &Copy);
    int resultOfCopy(quint32 Code, const TCopyProps &Props);
    void dropTemporary(const TCopyProps &Props);
    int takeStoredName(TCopyProps &Props, bool TimesSet, int &TimesError, int &KeptOld);
    bool finishStoredCopy(TCopyProps &Props, bool TimesSet);
    bool makeSecurityCopy(TCopyProps &Props);
    quint32 waitForQueued(TPendingCopy &Copy, QString &ErrMsg, int &Ratio);
    // A short wait for the queued copy a few places behind the first one.
    void waitForQueuedBatch();
    // Props: where the worker's results of a finished copy go (times, attributes at close).
    quint32 waitForCopyThread(QString &ErrMsg, int &Ratio, TCopyProps *Props = nullptr);
    // Writes status line 1 after a copy was reported; Now: whatever the time since the last.
    void writeStatusLine(bool Now);

    TDestRun &r;
    const TTaskSettings &S;

    // Queued copies in flight per queue thread. A queued copy holds its names, its worker and its
    // source opened ahead (its data is read in the queue's thread): with dozens of them the walk
    // and the queues' threads wait for each other once for many files, not for every few. The
    // results are taken in the order the copies were started, so a queue that falls behind (a
    // create waiting for the disk) holds up the walk while the others run out of work: twice a
    // folder run per queue keeps them going, where the process may hold that many sources open
    // (maxQueuedCopies).
    static constexpr size_t MaxQueuedCopies = 128;
    static constexpr size_t FewerQueuedCopies = 64;
    // Folder ends that may wait behind the copies in flight (each holds a few names); more make the
    // walk wait for the copies before the oldest.
    static constexpr size_t MaxPendingFolderEnds = 128;
    // The threads of the queued copies: plain copies are shared out between them where the
    // process may use more than one core, by folder (queueFor), verified ones take turns (two
    // queues below four cores or for verified copies, else three; each queue runs its copies in
    // order and flushes and checks its verified ones in batches of its own; the results are
    // taken in the order the copies were started); compressed and encrypted copies all go to
    // the first.
    static constexpr int CopyQueues = 3;

    // The worker that reports its progress to the engine (one at a time).
    TCopyThread *m_worker = nullptr;
    // The copies that were started and are not finished yet, oldest first. The ends of the
    // folders the walk has left wait behind them (counted by the copies started and reported).
    std::deque<TPendingCopy> m_pending;
    std::deque<TPendingFolderEnd> m_folderEnds;
    quint64 m_copiesStarted = 0;
    quint64 m_copiesReported = 0;
    std::unique_ptr<TWorkerQueue> m_queues[CopyQueues];
    int m_queuesUsed = 0; // 0 until first asked
    size_t m_queuedCopies = 0; // 0 until first asked
    int m_nextQueue = 0;
    // Plain copies: the most files of one folder that go to one queue in a row (half of what it
    // holds), the folder of the last one and how many of it went there in a row.
    static constexpr size_t FolderRun = 64;
    const TFolderState *m_runFolder = nullptr;
    size_t m_runLength = 0;
    QString m_tempDir;           // temporary folder of the copy workers (found once per run)
    QString m_workerTempDir;     // the same as the first worker checked it (the others take it as is)
    qint64 m_fileSize = 0;
    qint64 m_speedShown = -1;    // when the speed of the queued copies was last shown (m_clock)
    qint64 m_statusWritten = -1; // when status line 1 was last written (m_clock); -1 never
    bool m_statusBehind = false; // a report since then was not written
    qint64 m_lastTick = 0;
    qint64 m_lastCount = 0;
    qint64 m_copyVol = 0;
    qint64 m_copyTime = 0;
    qint64 m_copySpeed = 0;
    qint64 m_pausedAt = -1;      // when the run was paused (m_clock); -1 not paused
    QElapsedTimer m_clock;
};
