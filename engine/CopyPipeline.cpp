// The copies of the walk in flight: how each file reaches its worker, how the engine waits for
// the workers and takes their results back in the order the files were decided.
//
// With a copy time-out (the default) every file needs a worker thread that the engine can give
// up on. A file of one block joins one of the run's queues: each has a thread that copies its
// files one after the other while the walk decides the next ones, up to MaxQueuedCopies ahead
// per queue (plain copies are shared out between the queues where the process may use more than
// one core, a folder's files to one queue at a time: the walk's own thread then no longer waits
// for one thread's system calls per file; the others go to the first queue); the engine reads no
// progress reports of these files (their display shows the file and its end) and watches the
// worker's report counter for the time-out instead. Larger files and a rate limit keep a
// worker of their own that reports to the engine, one at a time with nothing queued beside it.
// Verified copies in the queue are flushed and read back in batches behind their writing (see
// TWorkerQueue): while the engine waits for one of them, the time-out counts for the copy the
// queue's thread is in, and a copy that stalls there is the one given up.
// Without a time-out a one-block file is copied in the engine's own thread (never a worker from
// a test factory).
// The queue runs across folders: the walk goes on to the next folder while the copies of the one
// it left are in flight, and that folder's end (its archive bit, its destination folder's
// attributes and times) waits behind them; a run that stops drops the ends still waiting.
#include "CopyPipeline.h"

#include <array>

#include "EngineConsts.h"
#include "WorkerPriority.h"

#include "foundation/ProgramSettings.h"
#include "foundation/FileUtils.h"
#include "foundation/NumberModes.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "transfer/FileErrors.h"
#include "transfer/WinCopyThread.h"
#include "transfer/WorkerQueue.h"
#include "foundation/ProgramContext.h"
#include "platform/HostFileIo.h"

#include <QCoreApplication>
#include <QtMath>
#include <QThread>

using namespace EngineConsts;

namespace {

// How long the engine sleeps at most between two looks at the run (display, pause, cancel,
// time-out) while it waits for a queued worker.
constexpr int QueueWaitSliceMs = 10;
// How many queued copies the engine lets end before it takes their results, when it has to wait:
// half of a folder run of a queue, taken at once.
constexpr size_t QueueWaitBatch = 32;

// The pending copy, other than the one waited for, that the queue's thread is in: verified copies
// are flushed and read back in batches, so a copy may wait for its check while the thread writes
// the copies behind it.
TPendingCopy *busyBehind(std::deque<TPendingCopy> &Pending, const TWorkerQueue &Queue, const TCopyThread *Waited)
{
    const TWorkerThread *running = Queue.Busy();
    if (!running || running == Waited)
        return nullptr;
    for (TPendingCopy &c : Pending) {
        if (c.Worker == running)
            return &c;
    }
    return nullptr;
}

// Gives up a queued copy that stalls the queue's thread (never killed: it frees itself when its
// thread returns); its result, a time-out, is taken in its turn. The rest go on in a new thread.
void giveUpQueued(TPendingCopy &Copy)
{
    Copy.Worker->Abandon();
    Copy.Worker->FreeWhenFinished();
    Copy.Worker = nullptr;
    Copy.GaveUp = true;
    Copy.Queue->AbandonRunning();
}

} // namespace

TCopyPipeline::TCopyPipeline(TDestRun &Run) : r(Run), S(Run.Settings) {}

TCopyPipeline::~TCopyPipeline()
{
    if (m_worker) {
        // Never left behind with a handler into a run that is gone.
        m_worker->Abandon();
        m_worker->FreeWhenFinished();
    }
    for (TPendingCopy &c : m_pending) {
        if (c.Worker && c.Worker != m_worker) {
            c.Worker->Abandon();
            c.Worker->FreeWhenFinished();
        }
    }
}

void TCopyPipeline::StartClock()
{
    if (!m_clock.isValid())
        m_clock.start();
}

void TCopyPipeline::Pause(bool Paused)
{
    // The time a copy stands paused is no transfer time: the speed measured across it stays.
    if (m_clock.isValid()) {
        if (Paused && m_pausedAt < 0)
            m_pausedAt = m_clock.elapsed();
        else if (!Paused && m_pausedAt >= 0) {
            m_lastTick += m_clock.elapsed() - m_pausedAt;
            m_pausedAt = -1;
        }
    }
    if (m_worker && !m_worker->Done())
        m_worker->SetPaused(Paused);
    for (TPendingCopy &c : m_pending) {
        if (c.Worker && c.Worker != m_worker && !c.Worker->Done())
            c.Worker->SetPaused(Paused);
    }
}

void TCopyPipeline::Cancel()
{
    if (m_worker) {
        m_worker->SetPaused(false);
        if (!m_worker->Done())
            m_worker->CancelThread();
    }
    for (TPendingCopy &c : m_pending) {
        if (c.Worker && c.Worker != m_worker) {
            c.Worker->SetPaused(false);
            if (!c.Worker->Done())
                c.Worker->CancelThread();
        }
    }
}

int TCopyPipeline::MakeRoom(bool Queued)
{
    // A file of one block joins the queue behind the copies in flight (up to a limit), any other
    // copy waits for all of them.
    const size_t ahead = (S.Verify ? maxQueuedVerifiedCopies() : maxQueuedCopies()) * size_t(copyQueuesUsed());
    const size_t keep = Queued && (m_pending.empty() || m_pending.front().Queued) ? ahead - 1 : 0;
    return settlePending(keep);
}

void TCopyPipeline::Start(TPendingCopy Copy)
{
    m_pending.push_back(std::move(Copy));
    ++m_copiesStarted;
    startCopy(m_pending.back());
}

void TCopyPipeline::ReleaseIfStopped()
{
    // Copies still in flight when the walk stops (cancel, abort) are stopped and their
    // temporary files removed, so no worker outlives the run; the folder ends waiting behind
    // them are not run. A walk that goes on keeps them (the entry's end takes the rest).
    if ((!m_pending.empty() || !m_folderEnds.empty()) && (r.Display.Stopped() || r.BuStatus != TBuStatus::OK))
        releasePending();
}

int TCopyPipeline::copyQueuesUsed()
{
    // The cores are looked at once per run. A fourth queue made no run faster on four cores,
    // neither with the queues taking turns within a folder (their creates and renames in one
    // folder wait for each other in the file system) nor with a folder's files in one queue.
    // Verified copies take turns between two at most: each queue flushes its own batches, and
    // smaller batches of three queues cost more flushes than the third thread saves.
    if (m_queuesUsed == 0) {
        const int cores = QThread::idealThreadCount();
        m_queuesUsed = cores < 2 ? 1 : cores < 4 || S.Verify ? 2 : CopyQueues;
    }
    return m_queuesUsed;
}

int TCopyPipeline::queueFor(const TPendingCopy &Copy)
{
    // Verified copies take turns (each queue flushes and checks its batches of them).
    if (S.Verify) {
        const int q = m_nextQueue % copyQueuesUsed();
        m_nextQueue = (q + 1) % copyQueuesUsed();
        return q;
    }
    // Plain copies: the files of one folder go to one queue, up to FolderRun of them in a row,
    // and the next folder (or run) goes to the queue with the fewest copies in flight. Creates and
    // renames in one folder wait for each other in the file system (the folder's lock): queues
    // taking turns within a folder spent their time waiting there, queues in folders of their own
    // do not.
    const TFolderState *folder = Copy.Folder.get();
    if (folder && folder == m_runFolder && m_runLength < FolderRun && m_nextQueue < copyQueuesUsed()) {
        ++m_runLength;
        return m_nextQueue;
    }
    std::array<size_t, CopyQueues> inFlight{};
    for (const TPendingCopy &c : m_pending)
        if (c.Queued && c.Worker)
            for (int i = 0; i < CopyQueues; ++i)
                if (c.Queue && c.Queue == m_queues[i].get())
                    ++inFlight[size_t(i)];
    int best = 0;
    for (int i = 1; i < copyQueuesUsed(); ++i)
        if (inFlight[size_t(i)] < inFlight[size_t(best)])
            best = i;
    m_runFolder = folder;
    m_runLength = 1;
    m_nextQueue = best;
    return best;
}

size_t TCopyPipeline::maxQueuedCopies()
{
    // Each holds its source open: with three queues 384 of them, beside the kept folder listings,
    // the folders being read, the logs and the libraries' own.
    if (m_queuedCopies == 0)
        m_queuedCopies = win::openFileLimit() >= 1024 ? MaxQueuedCopies : FewerQueuedCopies;
    return m_queuedCopies;
}

size_t TCopyPipeline::maxQueuedVerifiedCopies()
{
    if (m_maxQueuedVerified == 0)
        m_maxQueuedVerified = 2 * TWorkerQueue::MaxTrailing();
    return m_maxQueuedVerified;
}

bool TCopyPipeline::QueuesCopy(qint64 Size) const
{
    return S.CopyTimeout > 0 && !r.RateLimit && Size <= S.CopyBufferSize();
}

void TCopyPipeline::startCopy(TPendingCopy &Copy)
{
    TCopyProps &Props = Copy.Props;
    TCopyOptions flags;
    if (Props.Compress)
        flags |= TCopyOption::Compress;
    if (S.ZipCompress)
        flags |= TCopyOption::ZipCompress;
    if (S.Verify)
        flags |= TCopyOption::Verify;
    if (S.NoWriteCache)
        flags |= TCopyOption::NoCache;
    Props.Valid = true;
    Props.CRatio = -1;
    Props.ErrMsg.clear();
    // A file of one block gets a buffer of its size (at least 64 KiB), not the task's whole
    // buffer: a large buffer for every small file costs more in memory set-up than the copy.
    // The stored bytes do not depend on the buffer size.
    quint32 bufSize = quint32(S.CopyBufferSize());
    if (Props.SInfo.Size < qint64(bufSize))
        bufSize = qMin(bufSize, qMax<quint32>(65536, qNextPowerOfTwo(quint32(Props.SInfo.Size))));
    TCopyThread *worker = WorkerFactory ? WorkerFactory(Props, flags)
                                        : new TWinCopyThread(Props.RName, Props.TName, r.Encryption.get(), flags, true,
                                                             bufSize, HostThreadPriority(r.Options.CopyPriority));
    if (m_tempDir.isEmpty())
        m_tempDir = ForceDirectoryOrDefault(r.Program.Settings.Directories.TempDir, r.Program.ProgTempDir);
    // The folder is looked at once per run, not once per file.
    if (m_workerTempDir.isEmpty()) {
        worker->SetTempDir(m_tempDir);
        m_workerTempDir = worker->TempDir();
    } else {
        worker->SetCheckedTempDir(m_workerTempDir);
    }
    worker->SetVerifyDelay(quint32(qMax(1, r.Program.Settings.OtherSettings.MaxWaitTime)));
    // The write time goes on the new copy through its handle where the worker can do that; the
    // finishing of the copy sets it by name otherwise.
    Props.TimesResult = -1;
    Props.AttrAtClose = faInvalid;
    Props.Renamed = false;
    // A queued copy with nothing under its stored name takes it in its worker's thread: the
    // rename then costs the walk's thread nothing. (A verified copy takes it once its check has
    // passed, at the end of its second part.)
    // Such a copy needs no name before it is complete where the run removes what a copy that
    // failed leaves (not "retain"): it is made without one and takes the stored name at once (no
    // temporary entry made in the folder and renamed); one that cannot take it, or failed, is
    // left under its temporary name as ever.
    if (Copy.Queued && !Props.DExist) {
        worker->SetRenameTo(Props.EName);
        worker->SetUnnamedUntilDone(r.Options.DelTemp);
    }
    {
        quint64 c, a, w;
        FileTimestampsToSet(Props.Timestamps, !r.UseArchive && S.CompareMode == 0, &c, &a, &w);
        worker->SetOwnerTimes(c, a, w, S.CreationTime);
    }
    Copy.Worker = worker;
    if (Copy.Queued) {
        // Plain and verified copies are shared out between the queues where the process may use
        // more than one core (queueFor). Any other goes to the first queue: the encryption and
        // the compression of a run serve one copy at a time.
        int q = 0;
        if (!Props.Compress && !S.ZipCompress && !r.Encryption)
            q = queueFor(Copy);
        if (!m_queues[q])
            m_queues[q] = std::make_unique<TWorkerQueue>();
        Copy.Queue = m_queues[q].get();
        worker->SetQueue(Copy.Queue);
        r.Display.SetAction(S.ZipCompress || Props.Compress ? TFileAction::Compress : r.Encryption ? TFileAction::Encrypt : TFileAction::Copy);
        r.Display.SetStepProgress(0);
        // The queue's threads are what a run of small files waits for: the source is opened
        // here, and its data read ahead, while they copy the files before it.
        worker->OpenSourceAhead();
        worker->Start();
        return;
    }
    m_worker = worker;
    worker->SetOnProgress([this](TFileAction a, qint64 c, bool l) { Progress(a, c, l); });
    // The worker keeps the speed limit in its own thread; without one a large plain copy needs
    // no report per buffer.
    worker->SetRateLimit(r.RateLimit);
    worker->SetLongKernelSteps(!r.RateLimit);
    // Without a copy time-out nobody gives up on a worker: a file that one block holds is copied
    // in this thread, which saves handing it to a worker thread and back (not under a speed
    // limit, whose waits belong in the worker's thread).
    if (!WorkerFactory)
        worker->SetRunInCallingThread(S.CopyTimeout <= 0 && !r.RateLimit && Props.SInfo.Size <= S.CopyBufferSize());
    m_lastTick = m_clock.elapsed();
    m_lastCount = 0;
    m_copySpeed = 0;
    worker->Start();
}

quint32 TCopyPipeline::waitForQueued(TPendingCopy &Copy, QString &ErrMsg, int &Ratio)
{
    // The display shows the file decided last: only that one's end fills its bar (the copies
    // queued before it end while it is still being written).
    const bool shown = !m_pending.empty() && &Copy == &m_pending.back();
    if (Copy.GaveUp) { // timed out while an earlier copy was waited for
        Copy.GaveUp = false;
        ErrMsg.clear();
        if (shown)
            r.Display.SetStepProgress(100);
        return ceSevError | ceTimeout;
    }
    TCopyThread *worker = Copy.Worker;
    const qint64 limit = qint64(S.CopyTimeout) * 1000;
    bool timedOut = false;
    if (!worker->HasReturned()) {
        // The time-out counts from the last report of the worker that the queue's thread is in:
        // this one, or, while this one waits for its flush and check (verified copies are
        // flushed in batches), a copy queued behind it. That one is given up when it stalls.
        QElapsedTimer still;
        still.start();
        TCopyThread *watched = worker;
        quint64 ticks = worker->ProgressTicks();
        TWorkerQueue &queue = *Copy.Queue;
        while (!queue.WaitFor(worker, QueueWaitSliceMs)) {
            CatchUpStatusLine();
            QCoreApplication::processEvents();
            r.Display.ProcessMessages();
            if (worker->HasReturned())
                break;
            TPendingCopy *busy = busyBehind(m_pending, queue, worker);
            TCopyThread *now = busy ? busy->Worker : worker;
            if (now != watched) {
                watched = now;
                ticks = watched->ProgressTicks();
                still.restart();
            }
            const quint64 count = watched->ProgressTicks();
            if (count != ticks || watched->Paused() || worker->Paused() || r.Display.Paused()) {
                ticks = count;
                still.restart();
            }
            if (limit > 0 && still.elapsed() > limit) {
                if (!busy) {
                    timedOut = true;
                    break;
                }
                giveUpQueued(*busy);
                watched = worker;
                ticks = worker->ProgressTicks();
                still.restart();
            }
        }
    }
    quint32 code;
    if (timedOut) {
        // Given up, never killed: it closes its files and frees itself when its thread returns;
        // the files queued behind it go on in another thread.
        code = worker->Abandon();
        worker->FreeWhenFinished();
        Copy.Queue->AbandonRunning();
        ErrMsg.clear();
    } else {
        Ratio = worker->Ratio();
        code = worker->ErrorCode();
        ErrMsg = code != 0 ? worker->SysErrorMsg() : QString();
        Copy.Props.TimesResult = worker->OwnerTimeResult();
        Copy.Props.AttrAtClose = worker->AttributesAtClose();
        Copy.Props.Renamed = worker->Renamed();
        delete worker;
        // The speed shown: bytes of the finished copies over the time since the queue started
        // on them.
        const qint64 now = m_clock.elapsed();
        m_copyVol += Copy.Props.SInfo.Size;
        m_copyTime += qMax<qint64>(0, now - m_lastTick);
        m_lastTick = now;
        if (m_copyTime > 0) {
            // (shown at most every event interval of the display: the text costs more than a
            // small copy)
            const qint64 speed = m_copyVol * 1000 / m_copyTime;
            if (speed != m_copySpeed && speed > 0
                && (m_speedShown < 0 || now - m_speedShown >= TRunDisplay::EventIntervalMs)) {
                r.Display.SetSpeed(SizeText(speed) + QStringLiteral("/s"));
                m_copySpeed = speed;
                m_speedShown = now;
            }
        }
    }
    Copy.Worker = nullptr;
    if (shown)
        r.Display.SetStepProgress(100);
    return code;
}

void TCopyPipeline::waitForQueuedBatch()
{
    // A queue runs its workers in order: once a later one has returned, so have all before it in
    // that queue. Waiting for the front queue's one a few places back costs one wake-up for
    // several files instead of one for each. Only a short wait: the front's own wait (display,
    // pause, time-out) follows.
    TWorkerQueue *queue = m_pending.front().Queue;
    size_t last = 0, seen = 0;
    for (size_t i = 1; i < m_pending.size() && seen + 1 < QueueWaitBatch; ++i) {
        const TPendingCopy &c = m_pending[i];
        if (!c.Queued || !c.Worker)
            break;
        if (c.Queue == queue) {
            last = i;
            ++seen;
        }
    }
    if (last > 0)
        queue->WaitFor(m_pending[last].Worker, QueueWaitSliceMs);
}

int TCopyPipeline::holdQueuedBehindFront()
{
    // The volume is full: the copies queued behind the first one wrote to it too. They are
    // stopped and their temporary files removed; they start again (on the new medium).
    int held = 0;
    for (size_t i = 1; i < m_pending.size(); ++i) {
        TPendingCopy &c = m_pending[i];
        if (c.Worker && c.Queued) {
            c.Worker->SetPaused(false);
            c.Worker->CancelThread();
        }
    }
    for (size_t i = 1; i < m_pending.size(); ++i) {
        TPendingCopy &c = m_pending[i];
        if (!c.Worker)
            continue;
        QString msg;
        int ratio = -1;
        waitForQueued(c, msg, ratio);
        RemoveFileIfExists(c.Props.Renamed ? c.Props.EName : c.Props.TName, true);
        ++held;
    }
    return held;
}

int TCopyPipeline::settlePending(size_t Keep)
{
    while (!m_pending.empty()) {
        TPendingCopy &front = m_pending.front();
        if (!front.Worker && !front.GaveUp) // held back for a new medium
            startCopy(front);
        if (m_pending.size() <= Keep && !(front.Queued && (front.GaveUp || front.Worker->HasReturned())))
            return 0;
        if (front.Queued && front.Worker && !S.Verify && !front.Worker->HasReturned())
            waitForQueuedBatch();
        const int code = finishFileCopy(front);
        if (code == 3 && m_pending.size() > 1 && holdQueuedBehindFront() > 0 && m_queuesUsed > 1) {
            // The copies the other queues wrote at the same time took room on the volume too,
            // so this one may have failed for theirs: with them gone, it goes again. From here on
            // the copies go one by one through one queue, in their order, and the volume fills
            // with the files that come first, as it would without the other queues; only a copy
            // that fails alone tells the run that the volume is full.
            m_queuesUsed = 1;
            m_nextQueue = 0;
            for (TPendingCopy &c : m_pending) {
                if (!c.Worker && !c.GaveUp)
                    startCopy(c);
            }
            continue;
        }
        if (!front.Folder)
            front.Folder = std::make_shared<TFolderState>();
        const int answer = Report(code, front.Props, front.Folder->ArchivePending, front.DestRoot, front.SubPath);
        if (answer == 1)
            return 1;
        if (answer == 2) {
            // Again on the new medium, with the copies held behind it. The copies of the folders
            // the walk went on to need their folders there too (the front's has been made).
            // From here on the copies go through one queue, in the order they are reported: the
            // copies the other queues wrote beside the one that found the medium full took room
            // on it and go again; one by one, every further medium fills up with what it keeps.
            m_queuesUsed = 1;
            m_nextQueue = 0;
            const TFolderState *made = front.Folder.get();
            for (TPendingCopy &c : m_pending) {
                if (c.Worker || c.GaveUp)
                    continue;
                if (c.Folder.get() != made) {
                    made = c.Folder.get();
                    if (r.Ops().CreateDirWithLog(c.DestRoot, QStringLiteral("B"), false) && !c.SubPath.isEmpty())
                        r.Ops().CreateDirWithLog(AddPath(c.DestRoot, c.SubPath), QStringLiteral("B"), true);
                }
                startCopy(c);
            }
            continue;
        }
        m_pending.pop_front();
        ++m_copiesReported;
        runReadyFolderEnds();
    }
    return 0;
}

void TCopyPipeline::runReadyFolderEnds()
{
    // A run that stops leaves the ends of the folders it did not finish undone, as the walk does.
    while (!m_folderEnds.empty() && m_folderEnds.front().After <= m_copiesReported && !r.Display.Stopped()) {
        const std::function<void()> end = std::move(m_folderEnds.front().Run);
        m_folderEnds.pop_front();
        end();
    }
}

int TCopyPipeline::QueueFolderEnd(std::function<void()> End)
{
    m_folderEnds.push_back({m_copiesStarted, std::move(End)});
    // The copies that have ended meanwhile are taken now: their folders' ends need not wait for
    // the next file to copy.
    if (settlePending(m_pending.size()) == 1)
        return 1;
    runReadyFolderEnds();
    while (m_folderEnds.size() > MaxPendingFolderEnds) {
        const quint64 ahead = m_folderEnds.front().After - m_copiesReported;
        if (settlePending(m_pending.size() > ahead ? m_pending.size() - size_t(ahead) : 0) == 1 || r.Display.Stopped())
            return 1;
    }
    return 0;
}

void TCopyPipeline::Drain()
{
    if (!r.Display.Stopped() && settlePending(0) != 1)
        runReadyFolderEnds();
    if (!m_pending.empty() || !m_folderEnds.empty())
        releasePending();
    CatchUpStatusLine();
}

void TCopyPipeline::releasePending()
{
    for (TPendingCopy &c : m_pending) {
        c.Props.Valid = false;
        if (c.Worker) {
            c.Worker->SetPaused(false);
            if (!c.Worker->Done())
                c.Worker->CancelThread();
        }
    }
    QElapsedTimer t;
    t.start();
    const qint64 limit = qMax(1, S.CopyTimeout) * 1000;
    for (TPendingCopy &c : m_pending) {
        TCopyThread *w = c.Worker;
        if (!w) {
            if (c.GaveUp && r.Options.DelTemp)
                RemoveFileIfExists(c.Props.TName, true);
            continue;
        }
        for (;;) {
            while (!w->Done() && t.elapsed() < limit) {
                QCoreApplication::processEvents();
                if (c.Queued)
                    c.Queue->WaitFor(w, 1);
                else
                    QThread::msleep(1);
            }
            // A copy behind this one that holds the queue's thread goes first (this one may wait
            // for its check behind it).
            TPendingCopy *busy = c.Queued && !w->Done() ? busyBehind(m_pending, *c.Queue, w) : nullptr;
            if (!busy)
                break;
            giveUpQueued(*busy);
            t.restart();
        }
        // A queued worker is deleted only after its thread has left it.
        if (w->Done() && (!c.Queued || c.Queue->WaitFor(w, int(qMax<qint64>(1, limit - t.elapsed()))))) {
            c.Props.Renamed = w->Renamed();
            delete w;
        } else {
            w->Abandon();
            w->FreeWhenFinished();
            if (c.Queued) {
                c.Queue->AbandonRunning();
                t.restart(); // the ones behind it get their own time
            }
        }
        if (w == m_worker)
            m_worker = nullptr;
        c.Worker = nullptr;
        // A copy whose worker gave it its stored name goes as its temporary copy would: the run
        // keeps only the copies it reported.
        if (r.Options.DelTemp)
            RemoveFileIfExists(c.Props.Renamed ? c.Props.EName : c.Props.TName, true);
    }
    m_pending.clear();
    m_folderEnds.clear();
    m_copiesReported = m_copiesStarted;
}

// ---- one worker reporting to the engine, progress and status line ----------------------------------

void TCopyPipeline::Progress(TFileAction Action, qint64 Count, bool SpeedLimit)
{
    r.ProgressCame();
    if (Count < 0) {
        m_fileSize = -Count;
        r.Display.SetAction(Action);
        r.Display.SetStepProgress(0);
        m_lastCount = 0;
        m_lastTick = m_clock.elapsed();
        return;
    }
    if (m_fileSize <= 0) {
        r.Display.SetStepProgress(0);
        return;
    }
    r.Display.SetStepProgress(int(Count * 100 / m_fileSize));
    // The speed limit is kept by the worker, which waits in its own thread before it reports
    // (Tr.RateLimit): this thread only measures.
    const qint64 elapsed = m_clock.elapsed() - m_lastTick;
    if (SpeedLimit && elapsed > 0) {
        m_copyVol += Count - m_lastCount;
        m_copyTime += elapsed;
        if (m_copyTime > 0)
            m_copySpeed = m_copyVol * 1000 / m_copyTime;
        m_lastTick = m_clock.elapsed();
        m_lastCount = Count;
        if (m_copySpeed > 0)
            r.Display.SetSpeed(SizeText(m_copySpeed) + QStringLiteral("/s"));
    }
}

quint32 TCopyPipeline::RunWorker(TCopyThread *Worker, QString &ErrMsg, int &Ratio)
{
    m_worker = Worker;
    Worker->SetOnProgress([this](TFileAction a, qint64 c, bool l) { Progress(a, c, l); });
    Worker->SetRateLimit(r.RateLimit);
    m_lastTick = m_clock.isValid() ? m_clock.elapsed() : 0;
    m_lastCount = 0;
    m_copySpeed = 0;
    Worker->Start();
    return waitForCopyThread(ErrMsg, Ratio);
}

quint32 TCopyPipeline::waitForCopyThread(QString &ErrMsg, int &Ratio, TCopyProps *Props)
{
    r.ProgressCame();
    const qint64 limit = qint64(S.CopyTimeout) * 1000;
    bool timedOut = false;
    CatchUpStatusLine();
    while (!m_worker->Done()) {
        // The worker's progress reports are delivered through the event loop: this thread
        // sleeps there until one comes, the worker ends, or the slice for the time-out passes.
        m_worker->WaitForProgress();
        r.Display.ProcessMessages();
        if (m_worker->Paused() || r.Display.Paused())
            r.ProgressCame();
        if (limit > 0 && r.SinceProgress() > limit) {
            timedOut = true;
            break;
        }
    }
    quint32 code;
    if (timedOut) {
        // Given up, never killed: it closes its files and frees itself when its thread returns.
        code = m_worker->Abandon();
        m_worker->FreeWhenFinished();
        ErrMsg.clear();
    } else {
        Ratio = m_worker->Ratio();
        code = m_worker->ErrorCode();
        ErrMsg = code != 0 ? m_worker->SysErrorMsg() : QString();
        if (Props) {
            Props->TimesResult = m_worker->OwnerTimeResult();
            Props->AttrAtClose = m_worker->AttributesAtClose();
        }
        delete m_worker;
    }
    m_worker = nullptr;
    r.Display.SetStepProgress(100);
    r.Display.ProcessMessages();
    return code;
}

void TCopyPipeline::writeStatusLine(bool Now)
{
    // A copy that ended well changes the line at most every event interval of the display (the
    // line costs more to make than a small copy); the counts it skipped follow with the next
    // line written, while the run waits for a copy, and at the end of the entry.
    const qint64 t = m_clock.isValid() ? m_clock.elapsed() : 0;
    if (!Now && m_statusWritten >= 0 && t - m_statusWritten < TRunDisplay::EventIntervalMs && r.BuStatus == TBuStatus::OK
        && !r.Display.Stopped()) {
        m_statusBehind = true;
        return;
    }
    m_statusBehind = false;
    m_statusWritten = t;
    r.Display.WriteStatus(1, r.StatusLine());
}

void TCopyPipeline::CatchUpStatusLine()
{
    if (m_statusBehind)
        writeStatusLine(true);
}
