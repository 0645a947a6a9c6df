/*
 * Opens the reference and the backup, picks one of four ways to compare them and hands a single
 * result code to FinishCopy. Execute keeps the reference in the destination stream and the backup
 * in the source stream, the places they have when a backup is unpacked. A plain copy is compared
 * directly; the other kinds are first turned into plain data in a TTempStore, whose device then
 * stands in for the backup in CompareStreams. A step that fails ends the comparison with its code.
 */
#include "CompareThread.h"

#include "foundation/AesLib.h"
#include "platform/WinAttributes.h"
#include "transfer/EncFile.h"
#include "transfer/FileErrors.h"
#include "transfer/GZipThread.h"
#include "transfer/GzFormat.h"
#include "transfer/TempStore.h"
#include "transfer/WriteFileStream.h"

TCompareThread::TCompareThread(const QString &AVerifyName, const QString &ARefName, TEncryption *AEncryption,
                               bool ACompress, bool AZipCompress, bool ASuspend, quint32 ABufSize,
                               QThread::Priority APriority)
    : TGUnZipThread(AVerifyName, ARefName, AEncryption, ASuspend, ABufSize, APriority),
      FZipCompress(AZipCompress)
{
    FCompress = ACompress;
    // Zip goes before gzip and gzip before encryption, the order in which Execute picks the
    // comparison: an encrypted gzip copy gets ceOpGunzip, not ceOpDecrypt.
    if (AZipCompress)
        FErrFlag = ceOpZip;
    else if (ACompress)
        FErrFlag = ceOpGunzip;
    else if (AEncryption)
        FErrFlag = ceOpDecrypt;
    else
        FErrFlag = 0;
}

void TCompareThread::Execute()
{
    AttachCrypting();
    quint32 code = 0;
    // Both files are opened at once; only a file that cannot be opened is looked at, to tell a
    // missing one (the reference's first) from one that is there but cannot be read.
    quint32 refError = 0, backupError = 0;
    QIODevice *ref = THandleStream::OpenRead(DestNameXL, &refError);
    QIODevice *backup = ref ? THandleStream::OpenRead(SourceNameXL, &backupError) : nullptr;
    if (ref)
        SetDestStream(ref);
    if (backup)
        SetSourceStream(backup);
    if (!ref || !backup) {
        // A missing backup is reported ahead of a reference that exists but does not open: with a
        // locked reference and no backup, the code is ceSevError2 | ceNotFound and refError is
        // dropped.
        if (!ref && win::getFileAttributes(DestNameXL) == win::InvalidFileAttributes)
            code = ceSevError | ceNotFound;
        else if (win::getFileAttributes(SourceNameXL) == win::InvalidFileAttributes)
            code = ceSevError2 | ceNotFound;
        else if (!ref) {
            FSysErrMsg = SysErrorText(refError);
            code = ceSevError | ceOpen;
        } else {
            FSysErrMsg = SysErrorText(backupError);
            code = ceSevError2 | ceOpen;
        }
    }
    if (code == 0) {
        QIODevice *R = sDest.get();
        QIODevice *B = sSource.get();
        if (FZipCompress)
            code = CompareZip(R, B);
        else if (FCompress)
            code = CompareGz(R, B);
        else if (FCrypting)
            code = CompareEncrypted(R, B);
        else
            code = CompareStreams(R, B, true);
    }
    ReleaseStreams();
    // The buffer goes back to the pool from the thread that compared: the worker itself may wait
    // a while for its outcome to be taken, and many such workers would otherwise hold buffers
    // the pool cannot keep.
    ReleaseBuffer();
    // Nothing above returns early, so this matches AttachCrypting after a failure too.
    DetachCrypting();
    FinishCopy(code);
}

quint32 TCompareThread::CompareEncrypted(QIODevice *R, QIODevice *B)
{
    TTempStore store;
    // A good backup decrypts to the size of the reference, so that size picks memory or a file
    // before any data is decrypted.
    quint32 code =
        store.Create(R->size() > TempInMemoryLimit ? TempFileName(QStringLiteral("encrypt.tmp")) : QString(), FSysErrMsg);
    if (code)
        return code;
    DoProgress(TFileAction::Decrypt, false, -B->size());
    TEncHeader h;
    if (ReadCryptHeader(B, h, FCrypting) != 0)
        return ceRead;
    QIODevice *t = store.Device();
    // Reading the header has moved B, so only the rest is passed on: 960 bytes for a file of 1000
    // with B at 40.
    switch (FCrypting->DecryptStreamEx(B, t, B->size() - B->pos(), true, GetUserBreak())) {
    case TOpResult::Ok: break;
    case TOpResult::UserBreak: return ceUserBreak;
    default: return ceSevError | ceDecrypt;
    }
    DoProgress(TFileAction::Verify, false, -t->size());
    return CompareStreams(R, t, false);
}

quint32 TCompareThread::CompareGz(QIODevice *R, QIODevice *B)
{
    QString name;
    quint32 time = 0;
    int mode = -1;
    qint64 cs = 0, us = 0;
    quint32 code = ReadGzHeader(B, name, time, mode, cs, us);
    if (code)
        return code;
    const bool big = R->size() > TempInMemoryLimit;
    TTempStore plain;
    code = plain.Create(big ? TempFileName(QStringLiteral("gzip.tmp")) : QString(), FSysErrMsg);
    if (code)
        return code;
    // The same flag that chose the kind of store goes along, so both go by the reference's size.
    code = UnpackGzData(B, plain.Device(), mode, us, big);
    if (code)
        return code;
    DoProgress(TFileAction::Verify, false, -plain.Device()->size());
    return CompareStreams(R, plain.Device(), false);
}

quint32 TCompareThread::CompareZip(QIODevice *R, QIODevice *B)
{
    TTempStore plain;
    quint32 code = plain.Create(R->size() > TempInMemoryLimit ? TempFileName(QStringLiteral("unzip.tmp")) : QString(),
                                FSysErrMsg);
    if (code)
        return code;
    // Filled by ExtractZipEntry but not compared: only the contents decide.
    quint32 time = 0;
    code = ExtractZipEntry(B, plain.Device(), time);
    if (code)
        return code;
    DoProgress(TFileAction::Verify, false, -plain.Device()->size());
    return CompareStreams(R, plain.Device(), false);
}
