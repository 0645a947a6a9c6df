/*
 * Copies exactly FLength bytes between two streams in FBufSize blocks on a worker. FEvent is the
 * pause gate passed before each block, and FSync carries progress reports to the owner. The
 * results are published through FDone, after which the owner may read them.
 */
#include "transfer/CopyStreamThread.h"

#include "transfer/FileErrors.h"
#include "transfer/ZStream.h"

#include <QMetaObject>

TCopyStreamThread::TCopyStreamThread(QIODevice *ASource, QIODevice *ADest, qint64 ALength, bool ASuspend,
                                     bool ASpeedLimit, quint32 ABufSize, QThread::Priority APriority)
    : TWorkerThread(APriority)
    , FLength(ALength)
    , FSpeedLimit(ASpeedLimit)
    , FBufSize(ABufSize > 0 ? ABufSize : 65536)
    , FBuffer(new char[FBufSize])
    , sSource(ASource)
    , sDest(ADest)
{
    if (!ASuspend)
        QMetaObject::invokeMethod(FSync.Context(), [this] { Start(); }, Qt::QueuedConnection);
}

TCopyStreamThread::~TCopyStreamThread()
{
    // The worker uses this class's fields, so it has to end before they are destroyed.
    StopAndWait();
}

void TCopyStreamThread::ReleaseThread()
{
    FSync.Release();
    FEvent.SetEvent();
}

void TCopyStreamThread::SetPaused(bool value)
{
    if (Done() || value == FPaused)
        return;
    FPaused = value;
    if (value)
        FEvent.ResetEvent();
    else
        FEvent.SetEvent();
}

void TCopyStreamThread::DoProgress(TFileAction action, qint64 count)
{
    if (!FOnSProgress)
        return;
    FAction = action;
    FCount = count;
    FSync.Run([this] { FOnSProgress(FAction, FCount, FSpeedLimit); });
}

void TCopyStreamThread::ThreadProc()
{
    quint32 code = 0;
    while (FLength > 0 && code == 0) {
        FEvent.WaitFor();
        // With 150000 bytes and a 65536 buffer the blocks are 65536, 65536 and 18928.
        const qint64 n = qMin<qint64>(FBufSize, FLength);
        const qint64 got = sSource->read(FBuffer.get(), n);
        // A source that ends early is a read error too, because the length is fixed beforehand.
        if (got < n) {
            code = ceRead;
            auto *os = dynamic_cast<TOsHandleDevice *>(sSource);
            if (got < 0 && !(os && os->LastWinError()))
                FSysErrMsg = sSource->errorString();
            else
                FSysErrMsg = os ? SysErrorText(os->LastWinError()) : LastSysErrorText();
            break;
        }
        FTotal += got;
        DoProgress(TFileAction::Copy, FTotal);
        const qint64 written = sDest->write(FBuffer.get(), got);
        if (written < 0) {
            code = ceWrite;
            FSysErrMsg = sDest->errorString();
        } else if (written < got) {
            code = ceDiskFull;
        }
        FLength -= got;
    }
    // A pause set during the last block also holds back completion.
    FEvent.WaitFor();
    if (code != 0)
        FError = code | ceOpCopy;
    // Release order puts the error fields before the flag.
    FDone.store(true, std::memory_order_release);
    FSync.WakeUnlessSeen(FDoneSeen);
}
