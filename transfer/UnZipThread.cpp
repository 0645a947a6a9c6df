/*
 * Restores a one-entry zip copy on a worker thread, unpacking into a temporary file that replaces
 * the target only after extraction succeeds.
 */
#include "UnZipThread.h"

#include "transfer/FileErrors.h"

TUnZipThread::TUnZipThread(const QString &ASourceName, const QString &ADestName, TEncryption *AEncryption,
                           bool ASuspend, quint32 ABufSize, QThread::Priority APriority)
    : TUnpackThread(ASourceName, ADestName, AEncryption, ASuspend, ABufSize, APriority)
{
    FErrFlag = ceOpGunzip;
}

void TUnZipThread::Execute()
{
    AttachCrypting();
    const quint32 code = UnZipFile();
    // Runs after failures too, so the encryption object keeps no link to this worker's pause
    // event.
    DetachCrypting();
    FinishCopy(code);
}

quint32 TUnZipThread::UnZipFile()
{
    quint32 code = OpenRestoreStreams();
    if (code == 0) {
        quint32 time = 0;
        code = ExtractZipEntry(sSource.get(), sDest.get(), time);
    }
    // A failed open also passes through here; success renames, so DestNameXL names the target
    // again below.
    if ((code = EndRestore(code)))
        return code;
    // The copy received the source's attributes and times when it was written.
    return FinishDestination(false, false, SourceFileData.FileAttr, SourceFileData.TimeStamps, FCopyAcl);
}
