/*
 * Runs the restore of one file on a worker: a plain copy without an encryption object, a
 * decryption with one. The encrypted path opens the streams, takes the header off the front,
 * decrypts the rest and completes the target. Both paths hand one result code to FinishCopy.
 */
#include "DecryptThread.h"

#include "foundation/AesLib.h"
#include "foundation/DateTimeUtils.h"
#include "transfer/EncFile.h"
#include "transfer/FileErrors.h"

TDecryptThread::TDecryptThread(const QString &ASourceName, const QString &ADestName, TEncryption *AEncryption,
                               bool ASuspend, quint32 ABufSize, QThread::Priority APriority)
    : TUnpackThread(ASourceName, ADestName, AEncryption, ASuspend, ABufSize, APriority)
{
    FErrFlag = AEncryption ? ceOpDecrypt : ceOpCopy;
}

void TDecryptThread::Execute()
{
    if (!FCrypting) {
        FinishCopy(RestorePlainCopy());
        return;
    }
    AttachCrypting();
    const quint32 code = DecryptFile();
    DetachCrypting();
    FinishCopy(code);
}

quint32 TDecryptThread::DecryptFile()
{
    quint32 code = OpenRestoreStreams();
    if (code) {
        DiscardRestore();
        return code;
    }
    QIODevice *src = sSource.get();
    DoProgress(TFileAction::Decrypt, true, -SourceFileData.FileSize);
    TEncHeader h;
    if (ReadCryptHeader(src, h, FCrypting) != 0) {
        DiscardRestore();
        return ceRead;
    }
    // ReadCryptHeader left the stream at the encrypted data, so size minus position is what
    // remains: 100 bytes with the 10-byte header give 90.
    switch (FCrypting->DecryptStreamEx(src, sDest.get(), src->size() - src->pos(), true, GetUserBreak())) {
    case TOpResult::Ok: break;
    case TOpResult::UserBreak: code = ceUserBreak; break;
    default: code = ceSevError | ceDecrypt; break;
    }
    if ((code = EndRestore(code)))
        return code;
    TFileTimestamps times = SourceFileData.TimeStamps;
    // A zero time or attributes of 0xFFFF stand for a value the header did not give; the source's
    // own is then used.
    if (h.UnixTime != 0)
        times.LastWriteTime = UnixTimeToFileTime(h.UnixTime);
    const quint32 attr = h.Attr == 0xFFFF ? SourceFileData.FileAttr : h.Attr;
    return FinishDestination(false, FCopyAltStreams, attr, times, FCopyAcl);
}
