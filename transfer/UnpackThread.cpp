#include "UnpackThread.h"

#include "foundation/AesLib.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FileUtils.h"
#include "platform/HostFileIo.h"
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "transfer/FileErrors.h"
#include "transfer/TempNames.h"
#include "transfer/TempStore.h"
#include "transfer/WriteFileStream.h"
#include "transfer/ZipFormat.h"

#include <cstring>

namespace {
quint32 winErrorOf(QIODevice *s)
{
    if (auto *h = dynamic_cast<THandleStream *>(s))
        return h->LastWinError();
    return 0;
}
} // namespace

QString RestoreTempName(const QString &Target, int Attempt)
{
    const int cut = int(qMax(Target.lastIndexOf(QLatin1Char('\\')), Target.lastIndexOf(QLatin1Char(':'))));
    const QString suffix = Attempt <= 0 ? QStringLiteral(".~restore.tmp")
                                        : QStringLiteral(".~restore%1.tmp").arg(Attempt + 1);
    return LongPath(Target.left(cut + 1) + FittingName(Target.mid(cut + 1), suffix));
}

int RemoveRestoreLeftovers(const QString &Target, const std::function<bool(const QString &)> &Keep)
{
    int removed = 0;
    for (int attempt = 0; attempt < RestoreTempAttempts; ++attempt) {
        const QString temp = RestoreTempName(Target, attempt);
        const quint32 attr = win::getFileAttributes(temp);
        // the alternatives are taken in order: none lies beyond the first one that is free
        if (attr == win::InvalidFileAttributes)
            break;
        if (attr & (win::FileAttributeDirectory | win::FileAttributeReparsePoint))
            continue;
        if (Keep && Keep(temp))
            continue;
        if (attr & win::FileAttributeReadOnly)
            continue; // never made by a restore
        if (win::deleteFile(temp))
            ++removed;
    }
    return removed;
}

TUnpackThread::TUnpackThread(const QString &ASourceName, const QString &ADestName, TEncryption *AEncryption,
                             bool ASuspend, quint32 ABufSize, QThread::Priority APriority)
    : TCopyThread(ASourceName, ADestName, ASuspend, ABufSize, APriority),
      FCrypting(AEncryption)
{
    FErrFlag = ceOpGunzip;
}

TUnpackThread::~TUnpackThread()
{
    StopAndWait();
    if (!FTempXL.isEmpty()) {
        ReleaseStreams();
        win::deleteFile(FTempXL);
    }
}

void TUnpackThread::AttachCrypting()
{
    if (!FCrypting)
        return;
    FCrypting->SetEvent(PauseEvent());
    FCrypting->SetOnProgress(ProgressRelay());
}

void TUnpackThread::DetachCrypting()
{
    if (!FCrypting)
        return;
    FCrypting->SetEvent(nullptr);
    FCrypting->SetOnProgress(nullptr);
}

quint32 TUnpackThread::OpenRestoreStreams()
{
    if (DestName.isEmpty()) {
        if (!GetFileData(SourceNameXL, SourceFileData))
            return ceSevError | ceNotFound;
        return ceSevError | ceCreate;
    }
    quint32 err = 0;
    THandleStream *src = THandleStream::OpenRead(SourceNameXL, &err);
    if (!src) {
        // a missing source is told from one that cannot be opened
        if (!GetFileData(SourceNameXL, SourceFileData))
            return ceSevError | ceNotFound;
        FSysErrMsg = SysErrorText(err);
        return ceSevError | ceOpen;
    }
    SetSourceStream(src);
    // The source's attributes and times as the open saw them (its path is not walked again, nor
    // the file looked at twice).
    InitFileData(SourceFileData);
    win::FileAttributeData d;
    if (win::getFileBasicInformationAtOpen(src->Handle(), &d)) {
        const qsizetype cut = qMax(SourceName.lastIndexOf(QLatin1Char('\\')), SourceName.lastIndexOf(QLatin1Char(':')));
        SourceFileData.FileName = SourceName.mid(cut + 1);
        SourceFileData.TimeStamps.CreationTime = U64ToFileTime(d.creationTime);
        SourceFileData.TimeStamps.LastAccessTime = U64ToFileTime(d.lastAccessTime);
        SourceFileData.TimeStamps.LastWriteTime = U64ToFileTime(d.lastWriteTime);
        SourceFileData.TimeStamps.Valid = true;
        SourceFileData.FileSize = d.size;
        SourceFileData.FileAttr = d.attributes;
    } else if (!GetFileData(SourceNameXL, SourceFileData)) {
        return ceSevError | ceNotFound;
    }
    return OpenRestoreTarget();
}

quint32 TUnpackThread::OpenRestoreTarget()
{
    if (DestName.isEmpty())
        return ceSevError | ceCreate;
    FTargetXL = DestNameXL;
    // (nothing to look at where the owner knows the name is free)
    const quint32 attr = FDestAbsent ? win::InvalidFileAttributes : win::getFileAttributes(FTargetXL);
    FTargetAttr = attr;
    if (attr != win::InvalidFileAttributes) {
        if (!FOverwrite || (attr & win::FileAttributeDirectory)) {
            FSysErrMsg = SysErrorText(80); // the file exists
            return ceSevError | ceCreate;
        }
    }
    // A name of our own beside the target, so that the final rename stays on its drive.
    for (int attempt = 0; attempt < RestoreTempAttempts; ++attempt) {
        const QString temp = RestoreTempName(DestName, attempt);
        try {
            SetDestStream(new TWriteFileStream(temp, false, FWriteMode, win::ShareNone));
            FTempXL = temp;
            DestNameXL = temp;
            return 0;
        } catch (const EWriteFileStreamError &e) {
            FSysErrMsg = e.Message();
            if (e.ErrorCode() != 80 && e.ErrorCode() != 183)
                break;
        }
    }
    return ceSevError | ceCreate;
}

quint32 TUnpackThread::CommitRestore()
{
    ReleaseStreams();
    if (FTempXL.isEmpty())
        return 0;
    DestNameXL = FTargetXL;
    if (FDestAbsent) {
        // The name is free: one rename that never replaces. Where it meets an entry after all,
        // the usual road below looks at it (a folder in the way is refused as when opening).
        if (win::moveFile(FTempXL, FTargetXL, 0)) {
            FTempXL.clear();
            return 0;
        }
        if (win::lastError() != win::ErrorAlreadyExists) {
            SetSysError(win::lastError());
            win::deleteFile(FTempXL);
            FTempXL.clear();
            return ceSevError | ceRename;
        }
        const quint32 there = win::getFileAttributes(FTargetXL);
        if (there != win::InvalidFileAttributes && ((there & win::FileAttributeDirectory) || !FOverwrite)) {
            FSysErrMsg = SysErrorText(80); // the file exists
            win::deleteFile(FTempXL);
            FTempXL.clear();
            return ceSevError | ceCreate;
        }
        FTargetAttr = there;
    }
    // (the attributes the open saw: nothing but this worker writes the target meanwhile; one
    // that has gone since has none to clear)
    const quint32 attr = FTargetAttr;
    if (attr != win::InvalidFileAttributes && attr != win::FileAttributeArchive
        && !win::setFileAttributes(FTargetXL, win::FileAttributeArchive) && win::lastError() != win::ErrorFileNotFound
        && SetSysError(win::lastError())) {
        win::deleteFile(FTempXL);
        FTempXL.clear();
        return ceSevError | ceAttributes;
    }
    if (!win::moveFile(FTempXL, FTargetXL, FOverwrite ? quint32(win::MoveReplaceExisting) : 0u)) {
        SetSysError(win::lastError());
        if (attr != win::InvalidFileAttributes)
            win::setFileAttributes(FTargetXL, attr);
        win::deleteFile(FTempXL);
        FTempXL.clear();
        return ceSevError | ceRename;
    }
    FTempXL.clear();
    return 0;
}

quint32 TUnpackThread::RestorePlainCopy()
{
    quint32 code = OpenRestoreStreams();
    if (code) {
        DiscardRestore();
        return code;
    }
    DoProgress(TFileAction::Copy, false, -SourceFileData.FileSize);
    auto *src = dynamic_cast<THandleStream *>(sSource.get());
    auto *dst = dynamic_cast<THandleStream *>(sDest.get());
    code = src && dst ? CopyFileData(src, dst, false, SourceFileData.FileSize)
                      : CopyData(sSource.get(), sDest.get(), true, SourceFileData.FileSize);
    if (code == 0 && UserBreak())
        code = ceUserBreak;
    if (code == 0)
        SetTimesBeforeClose(FCopyStorage, FCopyAltStreams, SourceFileData.TimeStamps, FCopyAcl);
    if ((code = EndRestore(code)))
        return code;
    return FinishDestination(FCopyStorage, FCopyAltStreams, SourceFileData.FileAttr, SourceFileData.TimeStamps,
                             FCopyAcl);
}

quint32 TUnpackThread::EndRestore(quint32 code)
{
    if (code) {
        DiscardRestore();
        return code;
    }
    return CommitRestore();
}

void TUnpackThread::DiscardRestore()
{
    ReleaseStreams();
    if (!FTempXL.isEmpty()) {
        win::deleteFile(FTempXL);
        FTempXL.clear();
        DestNameXL = FTargetXL;
    }
}

quint32 TUnpackThread::ExtractZipEntry(QIODevice *S, QIODevice *D, quint32 &unixTime)
{
    TZipFileInfo info;
    if (!ReadZipLocalHeader(S, info))
        return ceHeader;
    unixTime = DosTimeToUnixTime(int(info.TimeStamp));
    if ((info.Flag & ZipFlagEncrypted) && info.Method != ZipMethodAes)
        return ceSevError | ceDecrypt;
    const quint32 code = ExtractZipData(S, D, info);
    // A one-entry copy whose data does not match its header reads as damaged.
    return code == (ceSevError | ceVerify) ? (ceSevError | ceRead) : code;
}

quint32 TUnpackThread::ExtractZipData(QIODevice *S, QIODevice *D, const TZipFileInfo &info)
{
    quint32 code = 0;
    if (info.Flag & ZipFlagEncrypted) {
        if (info.Method != ZipMethodAes)
            return ceSevError | ceUnsupported;
        if (!FCrypting)
            return ceSevError | ceDecrypt;
        FCrypting->SetKeyMode(info.KeyMode);
        DoProgress(TFileAction::Decrypt, false, -info.CSize);
        TTempStore store;
        code = store.Create(info.CSize > DecryptInMemoryLimit ? TempFileName(QStringLiteral("encrypt.tmp")) : QString(),
                            FSysErrMsg);
        if (code)
            return code;
        QIODevice *t = store.Device();
        switch (FCrypting->DecryptStreamEx(S, t, info.CSize, true, GetUserBreak())) {
        case TOpResult::Ok:
            DoProgress(TFileAction::Uncompress, false, -t->size());
            t->seek(0);
            // An entry stored without compression (actual method 0) is copied as it is.
            if (info.AesMethod == ZipMethodStored)
                code = CopyData(t, D, false, t->size());
            else if (info.AesMethod == ZipMethodDeflated)
                code = InflateStream(t, D, false, t->size());
            else
                code = ceSevError | ceUnsupported;
            break;
        case TOpResult::UserBreak:
            code = ceUserBreak;
            break;
        default:
            code = ceSevError | ceDecrypt;
            break;
        }
        return code;
    }
    DoProgress(TFileAction::Uncompress, false, -info.USize);
    if (info.Method == ZipMethodDeflated)
        code = InflateStream(S, D, true, info.CSize);
    else if (info.Method == ZipMethodStored)
        code = CopyData(S, D, true, info.USize);
    else
        return ceSevError | ceUnsupported;
    if (code == 0 && (FCrc != info.Crc || UTotal != info.USize))
        code = ceSevError | ceVerify;
    return code;
}

quint32 TUnpackThread::CompareStreams(QIODevice *R, QIODevice *B, bool speedLimit)
{
    // (a file just opened to read has its size from the open, and stands at its start)
    auto sizeOf = [](QIODevice *d) {
        const auto *h = dynamic_cast<THandleStream *>(d);
        const qint64 atOpen = h ? h->SizeAtOpen() : -1;
        return atOpen >= 0 ? atOpen : d->size();
    };
    const qint64 size = sizeOf(R);
    DoProgress(TFileAction::Verify, false, -size);
    if (size != sizeOf(B))
        return ceSevError | ceSize;
    if ((R->pos() != 0 && !R->seek(0)) || (B->pos() != 0 && !B->seek(0)))
        return ceSevError | ceRead;
    // Both sides are read into halves of the pooled block buffer: a buffer of its own for the
    // second side, taken and freed for every file, made the heap give its memory back to the
    // system and take it again for every small file compared.
    const qint64 block = qMax<qint64>(1, FBufSize / 2);
    quint32 code = 0;
    qint64 left = size, count = 0;
    char *first = Buffer();
    char *second = first + block;
    while (code == 0 && left > 0) {
        WaitForPause();
        const qint64 n = qMin<qint64>(block, left);
        const qint64 r = R->read(first, n);
        if (r < n) {
            if (!SetSysError(winErrorOf(R)) && r < 0)
                FSysErrMsg = R->errorString();
            code = ceSevError | ceRead;
            break;
        }
        count += r;
        DoProgress(TFileAction::Verify, speedLimit, count);
        const qint64 b = B->read(second, r);
        if (b < r) {
            if (!SetSysError(winErrorOf(B)) && b < 0)
                FSysErrMsg = B->errorString();
            code = ceSevError2 | ceRead;
            break;
        }
        if (UserBreak())
            code = ceUserBreak;
        left -= r;
        if (code == 0 && std::memcmp(first, second, size_t(r)) != 0)
            code = ceSevError | ceDifferent;
    }
    return code;
}
