// TCopyStreamThread: copies a length of one stream into another in a worker thread (the zip
// reader copies stored entries with it). Same protocol as TCopyThread: create suspended, set
// OnProgress, Start(), poll Done() while processing the owner's events, read ErrorCode() and
// SysErrorMsg(), delete. Its codes carry no severity bits: 4 read failed, 5 write failed,
// 7 fewer bytes written, each with 0x1000 added. It has no cancel operation.
#pragma once

#include "foundation/FileProgress.h"
#include "transfer/OwnerSync.h"
#include "transfer/WorkerThread.h"

#include <QIODevice>
#include <QThread>
#include <atomic>
#include <memory>

class TCopyStreamThread : public TWorkerThread
{
public:
    // The streams are not owned; they must outlive the worker.
    TCopyStreamThread(QIODevice *ASource, QIODevice *ADest, qint64 ALength, bool ASuspend, bool ASpeedLimit,
                      quint32 ABufSize, QThread::Priority APriority = QThread::NormalPriority);
    ~TCopyStreamThread() override;

    // In the owner thread, first runs a progress report that waits for the owner.
    bool Done() const { return FSync.PollDone(FDone, FDoneSeen); }
    quint32 ErrorCode() const { return FError; }
    QString SysErrorMsg() const { return FSysErrMsg; }
    void SetOnProgress(const TFileProgressEvent &handler) { FOnSProgress = handler; }
    bool Paused() const { return FPaused; }
    void SetPaused(bool value);

protected:
    void ThreadProc() override;
    void ReleaseThread() override;

private:
    void DoProgress(TFileAction action, qint64 count);

    TFileProgressEvent FOnSProgress;
    quint32 FError = 0;
    QString FSysErrMsg;
    qint64 FLength;
    qint64 FTotal = 0;
    bool FSpeedLimit;
    bool FPaused = false;
    TEvent FEvent{true};
    quint32 FBufSize;
    std::unique_ptr<char[]> FBuffer;
    QIODevice *sSource;
    QIODevice *sDest;
    bool FUserBreak = false;
    TFileAction FAction = TFileAction::None;
    qint64 FCount = 0;
    std::atomic<bool> FDone{false};
    mutable std::atomic<bool> FDoneSeen{false};
    TOwnerSync FSync;
};
