#include "WinCopyThread.h"

#include "transfer/FileErrors.h"

TWinCopyThread::TWinCopyThread(const QString &ASourceName, const QString &ADestName, TEncryption *AEncryption,
                               TCopyOptions AOptions, bool ASuspend, quint32 ABufSize, QThread::Priority APriority)
    : TGZipThread(ASourceName, ADestName, AEncryption, ASuspend, ABufSize, APriority)
{
    auto has = [AOptions](TCopyOption o) { return (AOptions & CopyOptionBit(o)) != 0; };
    FCompress = has(coCompress);
    FZipCompress = has(coZipCompress);
    FVerify = has(coVerify);
    SetOverwrite(has(coOverwrite));
    SetCopyStorage(has(coStorage));
    SetCopyAltStreams(has(coAltStreams));
    SetCopyPermissions(has(coPermissions));
    SetCopyAttr(has(coAttributes));
    SetCopyTimeStamp(has(coTimeStamp));
    SetCopyCreationTime(has(coCreationTime));
    SetCheckTime(has(coCheckTime));
    SetNoWriteCache(has(coNoCache));
    SetResetArchiveBit(has(coResetArchive));
    if (FZipCompress)
        FErrFlag = ceOpZip;
    else if (FCompress)
        FErrFlag = ceOpGzip;
    else if (AEncryption)
        FErrFlag = ceOpEncrypt;
    else
        FErrFlag = ceOpCopy;
}

void TWinCopyThread::Execute()
{
    AttachCrypting();
    // A verified copy is written through the cache, flushed to the disk when it is finished and
    // dropped from the cache before it is read back (OpenForVerify), so that verification reads
    // what is on the disk without waiting for the disk at every block.
    quint32 code = 0;
    if (FShellCopy & scmCopy) {
        code = CopyThroughShell();
        if (code == 0 && FVerify)
            code = VerifyCopy();
    } else if (FZipCompress) {
        code = OpenStreams();
        if (code == 0) {
            code = ZipFile(FCompress);
            if (code == 0)
                code = FinishDestination(false, FCopyAltStreams, SourceFileData.FileAttr, SourceFileData.TimeStamps,
                                         FCopyAcl);
        }
        if (code)
            ReleaseStreams();
        if (code == 0 && FVerify)
            code = VerifyZipFile();
    } else if (FCompress) {
        code = GZipFile();
        if (code == 0 && FVerify)
            code = VerifyGz();
    } else if (FCrypting) {
        code = EncryptFile();
        if (code == 0 && FVerify)
            code = VerifyEncrypted();
    } else {
        code = CopyFile();
        if (code == 0 && FVerify)
            code = VerifyCopy();
    }
    DetachCrypting();
    FinishCopy(code);
}
