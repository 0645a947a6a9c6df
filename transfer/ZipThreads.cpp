#include "transfer/ZipThreads.h"

#include "foundation/AesLib.h"
#include "foundation/LongPathUtils.h"
#include "transfer/FileErrors.h"
#include "transfer/WriteFileStream.h"

TZipThread::TZipThread(const QString &ASourceName, TEncryption *AEncryption, bool ASpeedLimit, quint32 ABufSize,
                       QThread::Priority APriority)
    : TGZipThread(ASourceName, QString(), AEncryption, true, ABufSize, APriority),
      FSpeedLimit(ASpeedLimit)
{
    FErrFlag = ceOpZip;
}

TZipThread::~TZipThread()
{
    StopAndWait(); // the held streams outlive the work
}

// ---- writing one entry ------------------------------------------------------------------------

TZipWriteThread::TZipWriteThread(const QString &ASourceName, QIODevice *ASource, QIODevice *AArchive,
                                 TEncryption *AEncryption, bool ACompress, bool ACrcOnly, bool ASpeedLimit,
                                 quint32 ABufSize, QThread::Priority APriority)
    : TZipThread(ASourceName, AEncryption, ASpeedLimit, ABufSize, APriority),
      FSource(ASource),
      FArchive(AArchive),
      FCompressData(ACompress),
      FCrcOnly(ACrcOnly)
{
    FCompress = ACompress;
}

void TZipWriteThread::Execute()
{
    quint32 code = 0;
    QIODevice *src = FSource;
    if (!src) {
        quint32 err = 0;
        THandleStream *h = THandleStream::OpenRead(SourceNameXL, &err, win::ShareRead | win::ShareWrite);
        if (!h) {
            SetSysError(err);
            code = ceSevError | ceOpen;
        } else {
            SetSourceStream(h);
            src = h;
        }
    }
    if (code == 0) {
        AttachCrypting();
        if (FCrcOnly) {
            qint64 count = 0;
            DoProgress(acPrepare, false, -(src->size() - src->pos()));
            code = ReadForCrc(src, acPrepare, ceSevError | ceRead, &count, &FCrc);
            UTotal = CTotal = count;
        } else {
            code = DeflateData(src, FArchive, FCompressData);
        }
        DetachCrypting();
    }
    ReleaseStreams();
    FinishCopy(code);
}

// ---- checking one written entry ---------------------------------------------------------------

TZipVerifyThread::TZipVerifyThread(QIODevice *AArchive, const TZipFileInfo &AInfo, TEncryption *AEncryption,
                                   bool ASpeedLimit, quint32 ABufSize, QThread::Priority APriority)
    : TZipThread(QString(), AEncryption, ASpeedLimit, ABufSize, APriority),
      FArchive(AArchive),
      FInfo(AInfo),
      FLength(AInfo.CSize),
      FSize(AInfo.USize)
{
    FCompress = false;
}

void TZipVerifyThread::Execute()
{
    quint32 code = 0;
    if (FInfo.Flag & ZipFlagEncrypted) {
        DoProgress(acVerify, false, -FLength);
        TOpResult r = orError;
        if (FCrypting) {
            AttachCrypting();
            FCrypting->SetKeyMode(FInfo.KeyMode);
            r = FCrypting->DecryptStreamEx(FArchive, nullptr, FLength, FSpeedLimit, GetUserBreak());
            DetachCrypting();
        }
        if (r == orUserBreak)
            code = ceUserBreak;
        else if (r != orOk)
            code = ceSevError | ceVerify;
    } else {
        DoProgress(acVerify, false, -FSize);
        if (FInfo.Method == ZipMethodDeflated)
            code = InflateStream(FArchive, nullptr, FSpeedLimit, FLength);
        else
            code = CopyData(FArchive, nullptr, FSpeedLimit, FLength);
        if (code == 0 && (FCrc != FInfo.Crc || UTotal != FSize))
            code = ceSevError | ceVerify;
    }
    FinishCopy(code);
}

// ---- copying pieces ---------------------------------------------------------------------------

TZipCopyThread::TZipCopyThread(QIODevice *ASource, QIODevice *ADest, qint64 ALength, TFileAction AAction,
                               bool ASpeedLimit, quint32 ABufSize, QThread::Priority APriority)
    : TZipThread(QString(), nullptr, ASpeedLimit, ABufSize, APriority),
      FSource(ASource),
      FDest(ADest),
      FLength(ALength),
      FCopyAction(AAction)
{
    FCompress = false;
}

void TZipCopyThread::Execute()
{
    DoProgress(FCopyAction, false, -FLength);
    FinishCopy(CopyData(FSource, FDest, FSpeedLimit, FLength));
}

// ---- reading ----------------------------------------------------------------------------------

TZipReadThread::TZipReadThread(QIODevice *AArchive, QIODevice *ADest, TEncryption *AEncryption,
                               const TZipFileInfo &AInfo, bool ASpeedLimit, quint32 ABufSize,
                               QThread::Priority APriority)
    : TUnZipThread(QString(), QString(), AEncryption, true, ABufSize, APriority),
      FZipInfo(AInfo),
      FArchive(AArchive),
      FDestStream(ADest),
      FSpeedLimit(ASpeedLimit)
{
    FErrFlag = ceOpUnzip;
}

TZipReadThread::~TZipReadThread()
{
    StopAndWait();
}

void TZipReadThread::Execute()
{
    AttachCrypting();
    const quint32 code = ExtractZipData(FArchive, FDestStream, FZipInfo);
    DetachCrypting();
    FinishCopy(code);
}

TZipCompareThread::TZipCompareThread(QIODevice *AArchive, const QString &ARefName, QIODevice *AStore,
                                     TEncryption *AEncryption, const TZipFileInfo &AInfo, bool ASpeedLimit,
                                     quint32 ABufSize, QThread::Priority APriority)
    : TZipReadThread(AArchive, AStore, AEncryption, AInfo, ASpeedLimit, ABufSize, APriority),
      FRefName(ARefName)
{
}

void TZipCompareThread::Execute()
{
    quint32 err = 0;
    THandleStream *ref = THandleStream::OpenRead(LongPath(FRefName), &err, win::ShareRead | win::ShareWrite);
    if (!ref) {
        SetSysError(err);
        FinishCopy(ceSevError | ceOpen);
        return;
    }
    SetSourceStream(ref);
    AttachCrypting();
    quint32 code = ExtractZipData(FArchive, FDestStream, FZipInfo);
    DetachCrypting();
    if (code == 0)
        code = CompareStreams(ref, FDestStream, FSpeedLimit);
    ReleaseStreams();
    FinishCopy(code);
}
