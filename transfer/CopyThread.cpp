#include "transfer/CopyThread.h"

#include "transfer/Crc32.h"
#include "transfer/FileErrors.h"
#include "transfer/WriteFileStream.h"

#include "foundation/FileUtils.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <vector>
#include <zlib.h>

namespace {

// Buffers of workers that have ended, kept for the next workers. A run starts a worker for every
// small file; allocating and freeing its buffer each time made the heap hand the memory back to
// the system and take it again, with its page faults, for every file.
class TBufferPool
{
public:
    static constexpr quint32 MaxSize = 1u << 20; // larger buffers are not kept
    static constexpr size_t MaxKept = 8;

    char *Take(quint32 size)
    {
        if (size <= MaxSize) {
            QMutexLocker lock(&FMutex);
            for (size_t i = FFree.size(); i-- > 0;) {
                if (FFree[i].first == size) {
                    char *b = FFree[i].second;
                    FFree.erase(FFree.begin() + qsizetype(i));
                    return b;
                }
            }
        }
        return new char[size];
    }
    void Give(char *buffer, quint32 size)
    {
        if (!buffer)
            return;
        if (size <= MaxSize) {
            QMutexLocker lock(&FMutex);
            if (FFree.size() < MaxKept) {
                FFree.emplace_back(size, buffer);
                return;
            }
        }
        delete[] buffer;
    }
private:
    QMutex FMutex;
    std::vector<std::pair<quint32, char *>> FFree;
};

// Never destroyed: a worker given up on may still end after the program's static objects are gone.
TBufferPool &bufferPool()
{
    static TBufferPool *pool = new TBufferPool;
    return *pool;
}

} // namespace

TCopyThread::TCopyThread(const QString &ASourceName, const QString &ADestName, bool ASuspend, quint32 ABufSize,
                         QThread::Priority APriority)
    : TWorkerThread(APriority)
    , SourceName(ASourceName)
    , DestName(ADestName)
    , FBufSize(ABufSize > 0 ? ABufSize : 65536)
{
    SourceNameXL = LongPath(SourceName);
    DestNameXL = LongPath(DestName);
    InitFileData(SourceFileData);
    FCrc = crc32(0L, Z_NULL, 0);
    if (!ASuspend)
        QMetaObject::invokeMethod(FSync.Context(), [this] { Start(); }, Qt::QueuedConnection);
}

TCopyThread::~TCopyThread()
{
    StopAndWait();
    ReleaseBuffer();
}

void TCopyThread::ReleaseBuffer()
{
    bufferPool().Give(FBuffer.release(), FBufSize);
}

char *TCopyThread::Buffer()
{
    if (!FBuffer)
        FBuffer.reset(bufferPool().Take(FBufSize));
    return FBuffer.get();
}

void TCopyThread::ReleaseThread()
{
    // Only reached when the owner frees a worker that has not finished: make it end.
    FUserBreak = true;
    FSync.Release();
    FEvent.SetEvent();
}

void TCopyThread::SetOnProgress(const TFileProgressEvent &handler)
{
    FOnProgress = handler;
}

void TCopyThread::SetPaused(bool value)
{
    if (Done() || value == FPaused || RunsInCallingThread())
        return;
    FPaused = value;
    if (value)
        FEvent.ResetEvent();
    else
        FEvent.SetEvent();
}

void TCopyThread::CancelThread()
{
    FUserBreak = true;
}

quint32 TCopyThread::Abandon()
{
    FAbandoned = true;
    CancelThread();
    FSync.Release();
    FEvent.SetEvent();
    // Close the files without pulling the objects from under the worker: the handles are
    // pointed at nothing, so a blocked call returns and later calls neither read nor write.
    QMutexLocker lock(&FStreamMutex);
    for (QIODevice *s : {sSource.get(), sDest.get()}) {
        if (auto *h = dynamic_cast<TOsHandleDevice *>(s))
            h->Detach();
    }
    return ceSevError | ceTimeout;
}

void TCopyThread::ReleaseStreams()
{
    std::unique_ptr<QIODevice> s, d;
    {
        QMutexLocker lock(&FStreamMutex);
        s = std::move(sSource);
        d = std::move(sDest);
    }
    // closed outside the lock
}

void TCopyThread::SetSourceStream(QIODevice *stream)
{
    std::unique_ptr<QIODevice> old;
    QMutexLocker lock(&FStreamMutex);
    old = std::move(sSource);
    sSource.reset(stream);
    FSourceSizeAtOpen = -1;
}

void TCopyThread::SetDestStream(QIODevice *stream)
{
    std::unique_ptr<QIODevice> old;
    QMutexLocker lock(&FStreamMutex);
    old = std::move(sDest);
    sDest.reset(stream);
}

TFileProgressEvent TCopyThread::ProgressRelay()
{
    return [this](TFileAction action, qint64 count, bool speedLimit) { DoProgress(action, speedLimit, count); };
}

TStatusEvent TCopyThread::GetUserBreak()
{
    return [this] { return UserBreak(); };
}

void TCopyThread::DoProgress(TFileAction AAction, bool ASpeedLimit, qint64 ACount)
{
    FTicks.fetch_add(1, std::memory_order_relaxed);
    if (FRateLimit)
        HoldToRateLimit(ASpeedLimit, ACount);
    if (!FOnProgress)
        return;
    FAction = AAction;
    FCount = ACount;
    FEnableSpLimit = ASpeedLimit;
    FSync.Run([this] { FOnProgress(FAction, FCount, FEnableSpLimit); });
}

void TCopyThread::HoldToRateLimit(bool ASpeedLimit, qint64 ACount)
{
    // A negative count starts a phase; a count below the last one starts one without saying so.
    if (ACount < 0) {
        FLimitCount = 0;
        return;
    }
    const qint64 bytes = ACount >= FLimitCount ? ACount - FLimitCount : ACount;
    FLimitCount = ACount;
    if (!ASpeedLimit || bytes <= 0)
        return;
    // Work in the owner's thread only charges the limit: the next worker waits for it.
    if (RunsInCallingThread())
        FRateLimit->Charge(bytes);
    else
        // A pause ends the wait too: the worker then stops at its pause gate, and the time the
        // limit still wanted is taken from the block after it.
        FRateLimit->Throttle(bytes, [this] {
            return UserBreak() || FAbandoned.load(std::memory_order_acquire) || !FEvent.IsSet();
        });
}

bool TCopyThread::WaitForProgress(int maxMs) const
{
    if (Done())
        return true;
    if (!FSync.InOwnerThread() || !QAbstractEventDispatcher::instance()) {
        QThread::msleep(1);
        return Done();
    }
    // The timer bounds the sleep; the worker's reports and its end arrive as posted events
    // (TOwnerSync), which wake the loop at once.
    QTimer slice;
    slice.setSingleShot(true);
    slice.start(qMax(1, maxMs));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return Done();
}

bool TCopyThread::SetSysError(quint32 code)
{
    if (code == 0)
        return false;
    if ((code >> 16) & 0x7FF)
        FSysError = code;
    else
        FSysError = 0x00070000u | (code & 0xFFFF);
    return true;
}

void TCopyThread::FinishCopy(quint32 ACode)
{
    WaitForPause();
    if (FCompress && UTotal > 0)
        FRatio = int(std::llround(1000.0 * double(CTotal) / double(UTotal)));
    else
        FRatio = 1000;
    if (FSysError != 0)
        FSysErrMsg = SysErrorText(FSysError);
    if (ACode != 0)
        FError = ACode | FErrFlag;
    // A finished copy with its times in place takes its name here, never in place of a file (a
    // worker given up or cancelled meanwhile leaves it to the owner). One made without a name
    // took it before its handle closed.
    else if (!FRenameTo.isEmpty() && !FMadeUnnamed && FOwnerTimeResult == 0 && !UserBreak()
             && !FAbandoned.load(std::memory_order_acquire))
        FRenamed = RenameFile(DestName, FRenameTo) == 0;
    FDone.store(true, std::memory_order_release);
    // An owner waiting for events polls Done at once; one that polls sees it by itself. The
    // owner of a queued worker waits on the queue, which tells it of the return.
    if (!RunsInCallingThread() && !InQueue())
        FSync.WakeUnlessSeen(FDoneSeen);
}

void TCopyThread::ExecuteGuarded(bool secondPart)
{
    if (RunsInCallingThread()) { // nobody could resume it
        FPaused = false;
        FEvent.SetEvent();
    }
    try {
        if (secondPart)
            ExecuteSecondPart();
        // A queued worker cancelled before its turn ends without touching any file.
        else if (InQueue() && UserBreak())
            FinishCopy(ceUserBreak);
        else
            Execute();
    } catch (const std::exception &e) {
        if (!FDone.load(std::memory_order_acquire)) {
            FHeld.reset();
            FSysErrMsg = QString::fromUtf8(e.what());
            FinishCopy(ceSevError | ceWrite);
        }
    } catch (...) {
        if (!FDone.load(std::memory_order_acquire)) {
            FHeld.reset();
            FinishCopy(ceSevError | ceWrite);
        }
    }
}

void TCopyThread::EndOfWork()
{
    FHeld.reset();
    FFlushedWith.reset();
    FReadBack.reset();
    FReadBackAsked = false;
    FKeepAccessTime = false;
    if (!FDone.load(std::memory_order_acquire)) // a descendant that did not finish: still let the owner go on
        FDone.store(true, std::memory_order_release);
    ReleaseStreams();
    // The buffer goes back now, not when the owner frees the worker: verified copies end in
    // batches, and the owner takes their results one by one behind them.
    ReleaseBuffer();
}

void TCopyThread::ThreadProc()
{
    ExecuteGuarded(false);
    EndOfWork();
}

bool TCopyThread::ThreadProcFirstPart()
{
    FHoldFinish = FVerify;
    ExecuteGuarded(false);
    FHoldFinish = false;
    if (FHeld && !FDone.load(std::memory_order_acquire)) {
        ReleaseBuffer(); // many copies of a batch wait for their read-back
        return true;
    }
    EndOfWork();
    return false;
}

void TCopyThread::ThreadProcSecondPart()
{
    if (FHeld)
        ExecuteGuarded(true);
    EndOfWork();
}

void TCopyThread::ThreadProcPrepare()
{
    if (!FHeld || FHeld->flushed || UserBreak())
        return;
    auto *dst = dynamic_cast<THandleStream *>(sDest.get());
    if (!dst || dst->HostDescriptor() < 0)
        return;
    FHeld->flushed = true;
    // Nothing writes the copy's data any more: its pages go, and the disk reads it back into
    // the cache while the copies before it are checked. A copy committed with its batch is on
    // stable storage already (data, size, block map) and its pages are clean: they only go.
    if (FHeld->committed) {
        dst->DropWrittenCache();
    } else {
        if (!dst->FlushData()) {
            FHeld->flushError = dst->LastWinError();
            return;
        }
        dst->DropCache();
    }
    dst->AskAhead(0, VerifyReadAhead);
    FReadBackAsked = true;
}

void TCopyThread::ThreadProcSettle()
{
    // Nothing to start: the commit of the batch writes its copies to the disk together, in the
    // system's own write-back (one pass over the file system instead of one call per copy).
}

bool TCopyThread::ThreadProcWaitSettled()
{
    // Held, not flushed yet, and on a descriptor: the batch's commit may stand for its flush.
    if (!FHeld || FHeld->flushed || UserBreak())
        return false;
    auto *dst = dynamic_cast<THandleStream *>(sDest.get());
    if (!dst || dst->HostDescriptor() < 0)
        return false;
    FHeld->awaitsCommit = true;
    return true;
}

bool TCopyThread::ThreadProcCommitSettled()
{
    // Called on the batch's first copy still waiting: its file was opened before any other of
    // the batch was written, so the commit reports a failed write of any of them (then each
    // flushes itself in its preparation and learns its own result).
    if (!FHeld || !FHeld->awaitsCommit || FHeld->flushed)
        return false;
    auto *dst = dynamic_cast<THandleStream *>(sDest.get());
    return dst && dst->CommitFileSystem();
}

void TCopyThread::ThreadProcSettledCommitted()
{
    if (FHeld && FHeld->awaitsCommit && !FHeld->flushed)
        FHeld->committed = true;
}

void TCopyThread::ExecuteSecondPart()
{
    FinishCopy(FinishHeldDestination());
}

void TCopyThread::Execute()
{
    quint32 code = FShellCopy.contains(TShellCopyMode::Copy) ? CopyThroughShell() : CopyFile();
    FinishCopy(code);
}

// ---- write failures ---------------------------------------------------------------------------

quint32 TCopyThread::WriteFailure(QIODevice *dest, qint64 written, qint64 wanted)
{
    quint32 code = 0;
    if (auto *h = dynamic_cast<TOsHandleDevice *>(dest))
        code = h->LastWinError();
    else if (auto *z = dynamic_cast<TCustomZStream *>(dest))
        code = z->WinError();
    if (written < 0 && code == 0) {
        FSysErrMsg = dest->errorString();
        return ceSevError | ceWrite;
    }
    if (code != 0) {
        FSysErrMsg = (dynamic_cast<TCustomZStream *>(dest)) ? dest->errorString() : SysErrorText(code);
        return ceSevError | (code == 112 ? ceDiskFull : ceWrite);
    }
    // fewer bytes written than asked, without an error: the disk is full
    Q_UNUSED(wanted);
    FSysErrMsg = dest->errorString();
    return ceSevError | ceDiskFull;
}

quint32 TCopyThread::WriteBlock(QIODevice *dest, const char *data, qint64 count)
{
    const qint64 written = dest->write(data, count);
    if (written == count)
        return 0;
    return WriteFailure(dest, written, count);
}

// ---- block steps -------------------------------------------------------------------------------

namespace {

// Windows code of the last failure of a stream, 0 when it has none.
quint32 streamWinError(QIODevice *s)
{
    if (auto *h = dynamic_cast<TOsHandleDevice *>(s))
        return h->LastWinError();
    return 0;
}

} // namespace

void TCopyThread::PushToDisk(QIODevice *dest)
{
    if (!FVerify || dest == nullptr || dest != sDest.get())
        return;
    // A copy that is held at its flush (the first part of a run in parts) starts its writes
    // with its batch (ThreadProcSettle); only a large one is pushed on its way meanwhile.
    if (FHoldFinish && FDropped == 0 && dest->pos() <= qint64(FBufSize))
        return;
    auto *disk = dynamic_cast<THandleStream *>(dest);
    if (!disk)
        return;
    const qint64 end = disk->pos();
    if (end > FPushed) {
        disk->StartWriteBack(FPushed, end - FPushed);
        FPushed = end;
    }
    // Far enough behind, the data is on the disk (or nearly): waiting for it costs little, and
    // its pages leave the cache. Closer to the end, the disk gets on with the writes meanwhile.
    const qint64 lag = qMax<qint64>(WriteBehindLag, 2 * qint64(FBufSize));
    if (end - lag > FDropped) {
        disk->DropCache(FDropped, end - lag - FDropped);
        FDropped = end - lag;
    }
}

quint32 TCopyThread::CopyData(QIODevice *source, QIODevice *dest, bool speedLimit, qint64 L)
{
    quint32 code = 0;
    while (L > 0 && code == 0) {
        WaitForPause();
        const qint64 n = qMin<qint64>(FBufSize, L);
        const qint64 got = source->read(Buffer(), n);
        if (got < n) {
            code = ceSevError | ceRead;
            if (got < 0 && streamWinError(source) == 0)
                FSysErrMsg = source->errorString();
            else
                FSysError = streamWinError(source); // as the system left it
            break;
        }
        UTotal += got;
        DoProgress(dest ? TFileAction::Copy : TFileAction::Prepare, speedLimit, UTotal);
        FCrc = Crc32Update(FCrc, Buffer(), size_t(got));
        if (dest)
            code = WriteBlock(dest, Buffer(), got);
        if (code == 0)
            PushToDisk(dest);
        if (code == 0 && UserBreak())
            code = ceUserBreak;
        L -= got;
    }
    CTotal = UTotal;
    return code;
}

int TCopyThread::DeflateThreads() const
{
    return FDeflateThreads > 0 ? FDeflateThreads : TBlockDeflate::ThreadsFor(Priority());
}

quint32 TCopyThread::DeflateInBlocks(QIODevice *S, QIODevice *D, bool speedLimit)
{
    const qint64 startPos = D->isSequential() ? 0 : D->pos();
    TBlockDeflate z(ZLevel(FCompLevel), DeflateThreads());
    quint32 code = 0;
    const TBlockDeflate::TResult r = z.Run(
        [&](char *buf, qint64 max) -> qint64 {
            const qint64 got = S->read(buf, max);
            if (got < 0) {
                code = ceSevError | ceRead;
                FSysError = streamWinError(S);
                if (FSysError == 0)
                    FSysErrMsg = S->errorString();
            }
            return got;
        },
        [&](char *data, qint64 count) -> bool {
            code = WriteBlock(D, data, count);
            if (code == 0)
                PushToDisk(D);
            return code == 0;
        },
        [&](qint64 count) -> bool {
            UTotal = FBlockBase + count;
            DoProgress(TFileAction::Compress, speedLimit, UTotal);
            WaitForPause();
            return !UserBreak();
        });
    CTotal = z.TotalOut();
    FCrc = quint32(crc32_combine(FCrc, z.Crc(), z_off_t(z.TotalIn())));
    switch (r) {
    case TBlockDeflate::TResult::Ok:
        break;
    case TBlockDeflate::TResult::Stopped:
        return ceUserBreak;
    case TBlockDeflate::TResult::ZlibFailed:
        FSysErrMsg = z.ZlibMessage();
        return ceSevError | ceWrite;
    default:
        return code != 0 ? code : quint32(ceSevError | ceWrite);
    }
    const qint64 endPos = D->isSequential() ? CTotal : D->pos();
    if (z.TotalIn() > 0 && endPos <= startPos)
        return ceSevError | ceDiskFull;
    return 0;
}

quint32 TCopyThread::DeflateStream(QIODevice *S, QIODevice *D, bool speedLimit)
{
    // The source's size was taken when it was opened (the copy fails when it no longer holds).
    const qint64 size = S == sSource.get() && FSourceSizeAtOpen >= 0 ? FSourceSizeAtOpen
                        : S->isSequential()                         ? 0
                                                                    : S->size();
    if (!S->isSequential() && size - S->pos() >= FBlockDeflateFrom) {
        FBlockBase = UTotal;
        return DeflateInBlocks(S, D, speedLimit);
    }
    quint32 code = 0;
    const qint64 startPos = D->isSequential() ? 0 : D->pos();
    std::unique_ptr<TZCompressionStream> z;
    try {
        z = std::make_unique<TZCompressionStream>(D, -15, FCompLevel, true);
    } catch (const EZLibError &e) {
        FSysErrMsg = e.Message();
        return ceSevError | ceWrite;
    }
    qint64 sourceBytes = 0;
    for (;;) {
        WaitForPause();
        const qint64 got = S->read(Buffer(), FBufSize);
        if (got < 0) {
            code = ceSevError | ceRead;
            FSysError = streamWinError(S);
            if (FSysError == 0)
                FSysErrMsg = S->errorString();
            break;
        }
        sourceBytes += got;
        UTotal += got;
        DoProgress(TFileAction::Compress, speedLimit, UTotal);
        FCrc = Crc32Update(FCrc, Buffer(), size_t(got));
        if (got > 0 && z->write(Buffer(), got) != got) {
            code = WriteFailure(z.get(), -1, got);
            break;
        }
        PushToDisk(D);
        if (UserBreak()) {
            code = ceUserBreak;
            break;
        }
        if (got < FBufSize)
            break;
    }
    if (!z->Finish() && code == 0)
        code = WriteFailure(z.get(), -1, 0);
    const qint64 endPos = D->isSequential() ? z->TotalOut() : D->pos();
    CTotal = z->TotalOut();
    z.reset();
    if (code == 0 && sourceBytes > 0 && endPos <= startPos)
        code = ceSevError | ceDiskFull;
    return code;
}

quint32 TCopyThread::InflateStream(QIODevice *S, QIODevice *D, bool speedLimit, qint64 L)
{
    quint32 code = 0;
    std::unique_ptr<TZDecompressionStream> z;
    try {
        z = std::make_unique<TZDecompressionStream>(S, -15, L > 0 ? L : 0, true);
    } catch (const EZLibError &e) {
        FSysErrMsg = e.Message();
        return ceSevError | ceRead;
    }
    qint64 count = 0;
    for (;;) {
        WaitForPause();
        const qint64 got = z->read(Buffer(), FBufSize);
        if (got < 0) {
            code = ceSevError | ceRead;
            FSysError = z->Error() == TCustomZStream::TZError::Read ? streamWinError(S) : 0;
            if (FSysError == 0)
                FSysErrMsg = z->ErrorMessage();
            break;
        }
        FCrc = Crc32Update(FCrc, Buffer(), size_t(got));
        count += got;
        DoProgress(TFileAction::Uncompress, speedLimit, count);
        if (D && got > 0) {
            code = WriteBlock(D, Buffer(), got);
            if (code != 0)
                break;
        }
        UTotal += got;
        if (UserBreak()) {
            code = ceUserBreak;
            break;
        }
        if (got < FBufSize)
            break;
    }
    return code;
}

quint32 TCopyThread::InflateGzData(QIODevice *S, QIODevice *D, bool speedLimit)
{
    const qint64 rest = S->size() - S->pos() - 8;
    if (rest <= 0) // not even room for the trailer
        return ceSevError | ceRead;
    return InflateStream(S, D, speedLimit, rest);
}


quint32 TCopyThread::ReadForCrc(QIODevice *stream, TFileAction action, quint32 failure, qint64 *count, quint32 *crc)
{
    quint32 code = 0;
    for (;;) {
        WaitForPause();
        const qint64 got = stream->read(Buffer(), FBufSize);
        if (got < 0) {
            code = failure;
            const quint32 w = streamWinError(stream);
            if (w)
                SetSysError(w);
            else
                FSysErrMsg = stream->errorString();
            break;
        }
        *count += got;
        DoProgress(action, true, *count);
        *crc = Crc32Update(*crc, Buffer(), size_t(got));
        if (UserBreak()) {
            code = ceUserBreak;
            break;
        }
        if (got < FBufSize)
            break;
    }
    return code;
}

