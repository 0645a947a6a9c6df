#include "WinCopyThread.h"

#include "transfer/FileErrors.h"

TWinCopyThread::TWinCopyThread(const QString &ASourceName, const QString &ADestName, TEncryption *AEncryption,
                               TCopyOptions AOptions, bool ASuspend, quint32 ABufSize, QThread::Priority APriority)
    : TGZipThread(ASourceName, ADestName, AEncryption, ASuspend, ABufSize, APriority)
{
    auto has = [AOptions](TCopyOption o) { return AOptions.contains(o); };
    FCompress = has(TCopyOption::Compress);
    FZipCompress = has(TCopyOption::ZipCompress);
    FVerify = has(TCopyOption::Verify);
    SetOverwrite(has(TCopyOption::Overwrite));
    SetCopyStorage(has(TCopyOption::Storage));
    SetCopyAltStreams(has(TCopyOption::AltStreams));
    SetCopyPermissions(has(TCopyOption::Permissions));
    SetCopyAttr(has(TCopyOption::Attributes));
    SetCopyTimeStamp(has(TCopyOption::TimeStamp));
    SetCopyCreationTime(has(TCopyOption::CreationTime));
    SetCheckTime(has(TCopyOption::CheckTime));
    SetNoWriteCache(has(TCopyOption::NoCache));
    SetResetArchiveBit(has(TCopyOption::ResetArchive));
    if (FZipCompress)
        FErrFlag = ceOpZip;
    else if (FCompress)
        FErrFlag = ceOpGzip;
    else if (AEncryption)
        FErrFlag = ceOpEncrypt;
    else
        FErrFlag = ceOpCopy;
}

bool TWinCopyThread::RunsInParts() const
{
    return FVerify && !FShellCopy.contains(TShellCopyMode::Copy);
}

void TWinCopyThread::Execute()
{
    AttachCrypting();
    // A verified copy is written through the cache, flushed to the disk when it is finished and
    // dropped from the cache before it is read back (OpenForVerify), so that verification reads
    // what is on the disk without waiting for the disk at every block. In the first part of a
    // run in parts the copy is held before its flush; ExecuteSecondPart does the rest.
    quint32 code = WriteCopy();
    const bool held = code == 0 && FinishHeld();
    if (code == 0 && FVerify && !held)
        code = CheckCopy();
    DetachCrypting();
    if (!held)
        FinishCopy(code);
}

void TWinCopyThread::ExecuteSecondPart()
{
    AttachCrypting();
    quint32 code = FinishHeldDestination();
    if (code == 0)
        code = CheckCopy();
    DetachCrypting();
    FinishCopy(code);
}

quint32 TWinCopyThread::WriteCopy()
{
    if (FShellCopy.contains(TShellCopyMode::Copy))
        return CopyThroughShell();
    if (FZipCompress) {
        quint32 code = OpenStreams();
        if (code == 0) {
            code = ZipFile(FCompress);
            if (code == 0)
                code = FinishDestination(false, FCopyAltStreams, SourceFileData.FileAttr, SourceFileData.TimeStamps,
                                         FCopyAcl);
        }
        if (code)
            ReleaseStreams();
        return code;
    }
    if (FCompress)
        return GZipFile();
    if (FCrypting)
        return EncryptFile();
    return CopyFile();
}

quint32 TWinCopyThread::CheckCopy()
{
    if (FShellCopy.contains(TShellCopyMode::Copy))
        return VerifyCopy();
    if (FZipCompress)
        return VerifyZipFile();
    if (FCompress)
        return VerifyGz();
    if (FCrypting)
        return VerifyEncrypted();
    return VerifyCopy();
}
