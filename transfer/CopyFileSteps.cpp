#include "transfer/CopyThread.h"

#include "foundation/FileUtils.h"
#include "platform/HostFileIo.h"
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFind.h"
#include "platform/WinPath.h"
#include "platform/WinSystem.h"
#include "transfer/FileErrors.h"
#include "transfer/FilePropUtils.h"
#include "transfer/WriteFileStream.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <zlib.h>

// ---- temporary folder -----------------------------------------------------------------------------

namespace {

QString IncludeTrailingBackslash(const QString &path)
{
    return path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
}

} // namespace

// The user's private temporary folder, reachable with or without a drive that holds it.
QString TCopyThread::DefaultTempDir()
{
    const QString windows = win::tempPath();
    return windows.isEmpty() ? QString() : IncludeTrailingBackslash(windows);
}

void TCopyThread::SetTempDir(const QString &folder)
{
    const quint32 attr = folder.isEmpty() ? win::InvalidFileAttributes : win::getFileAttributes(LongPath(folder));
    if (attr != win::InvalidFileAttributes && (attr & win::FileAttributeDirectory))
        fTmpDir = IncludeTrailingBackslash(folder);
    else
        fTmpDir = DefaultTempDir();
}

QString TCopyThread::TempDir() const
{
    return fTmpDir.isEmpty() ? DefaultTempDir() : fTmpDir;
}

QString TCopyThread::TempFileName(const QString &Name) const
{
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? Name.left(dot) : Name;
    const QString ext = dot > 0 ? Name.mid(dot) : QString();
    const quint64 r = QRandomGenerator::system()->generate64();
    return TempDir() + stem + QLatin1Char('-') + QString::number(r, 36) + ext;
}

// ---- file steps ---------------------------------------------------------------------------------

namespace {


// Named streams of a file copied to the same streams of another; 0 or the Windows code.
quint32 copyNamedStreams(const QString &source, const QString &dest)
{
    win::FindStreamData sd;
    const win::FindHandle h = win::findFirstStream(source, &sd);
    if (h == win::InvalidFindHandle) {
        const quint32 e = win::lastError();
        return e == win::ErrorHandleEof ? 0 : e;
    }
    quint32 result = 0;
    QByteArray buffer;
    do {
        QString name = sd.name;
        const qsizetype dollar = name.indexOf(QLatin1Char('$'));
        if (dollar >= 0)
            name.truncate(dollar);
        while (name.startsWith(QLatin1Char(':')))
            name.remove(0, 1);
        while (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        if (name.isEmpty())
            continue;
        quint32 err = 0;
        std::unique_ptr<THandleStream> in(THandleStream::OpenRead(source + QLatin1Char(':') + name, &err,
                                                                  win::ShareAll, 0));
        if (!in) {
            result = err;
            break;
        }
        try {
            TWriteFileStream out(dest + QLatin1Char(':') + name, true, 0, win::ShareNone);
            buffer.resize(262144);
            for (;;) {
                const qint64 got = in->read(buffer.data(), buffer.size());
                if (got < 0) {
                    result = in->LastWinError();
                    break;
                }
                if (got > 0 && out.write(buffer.constData(), got) != got) {
                    result = out.LastWinError() ? out.LastWinError() : quint32(win::ErrorDiskFull);
                    break;
                }
                if (got < buffer.size())
                    break;
            }
        } catch (const EWriteFileStreamError &e) {
            result = e.ErrorCode();
        }
    } while (result == 0 && win::findNextStream(h, &sd));
    if (result == 0 && win::lastError() != win::ErrorHandleEof && win::lastError() != 0)
        result = win::lastError();
    win::findClose(h);
    return result;
}

// Access rights (mode bits and ACLs) of a file given to another; 0 or the Windows code.
quint32 copySecurity(const QString &source, const QString &dest)
{
    win::FileSecurity sec;
    if (!win::getFileSecurity(source, &sec) || !win::setFileSecurity(dest, sec, win::SecurityDacl))
        return win::lastError();
    return 0;
}

// Times of a file; an invalid record sets the current time; with clamp, a time more than one
// day ahead becomes the current time. allTimes: creation, access and write time, else only the
// write time. 0 or the Windows code.
void timesToSet(const TFileTimestamps &times, bool clamp, quint64 *creation, quint64 *access, quint64 *write)
{
    const quint64 now = win::currentFileTime();
    quint64 c = now, a = now, w = now;
    if (times.Valid) {
        c = FileTimeToU64(times.CreationTime);
        a = FileTimeToU64(times.LastAccessTime);
        w = FileTimeToU64(times.LastWriteTime);
        if (clamp) {
            const quint64 limit = now + 864000000000ull;
            for (quint64 *t : {&c, &a, &w})
                if (*t > limit)
                    *t = now;
        }
    }
    *creation = c;
    *access = a;
    *write = w;
}

quint32 setTimestamps(const QString &path, const TFileTimestamps &times, bool clamp, bool followLinks, bool allTimes)
{
    quint64 c, a, w;
    timesToSet(times, clamp, &c, &a, &w);
    const bool ok = allTimes ? win::setFileTimes(path, &c, &a, &w, followLinks)
                             : win::setFileTimes(path, nullptr, nullptr, &w, followLinks);
    return ok ? 0 : win::lastError();
}

// The same through the open handle of the file (write time only).
quint32 setWriteTimeOf(win::Handle handle, const TFileTimestamps &times, bool clamp)
{
    quint64 c, a, w;
    timesToSet(times, clamp, &c, &a, &w);
    return win::setFileTime(handle, nullptr, nullptr, &w) ? 0 : win::lastError();
}

} // namespace

quint32 TCopyThread::OpenStreams(bool sourceData)
{
    if ((sourceData || DestName.isEmpty()) && !GetFileData(SourceNameXL, SourceFileData))
        return ceSevError | ceNotFound;
    if (DestName.isEmpty())
        return ceSevError | ceCreate;
    quint32 err = 0;
    THandleStream *src = FSourceAhead ? FSourceAhead.release() : THandleStream::OpenRead(SourceNameXL, &err);
    if (!src) {
        if (!sourceData && !GetFileData(SourceNameXL, SourceFileData))
            return ceSevError | ceNotFound;
        FSysErrMsg = SysErrorText(err);
        return ceSevError | ceOpen;
    }
    SetSourceStream(src);
    // The copy takes the size seen now (for a link: the size of what it points to).
    SourceFileData.FileSize = src->SizeAtOpen();
    FSourceSizeAtOpen = SourceFileData.FileSize;
    if (FOverwrite && !FDestAbsent && win::getFileAttributes(DestNameXL) != win::InvalidFileAttributes) {
        if (!win::setFileAttributes(DestNameXL, win::FileAttributeArchive) && SetSysError(win::lastError()))
            return ceSevError | ceAttributes;
    }
    try {
        SetDestStream(new TWriteFileStream(DestNameXL, FOverwrite,
                                           FMadeUnnamed ? FWriteMode | win::FlagUnnamedUntilLinked : FWriteMode,
                                           win::ShareNone, FVerify));
    } catch (const EWriteFileStreamError &e) {
        FSysErrMsg = e.Message();
        return ceSevError | ceCreate;
    }
    if (FMadeUnnamed)
        FMadeUnnamed = win::isUnnamed(static_cast<THandleStream *>(sDest.get())->Handle());
    return 0;
}

void TCopyThread::OpenSourceAhead()
{
    quint32 err = 0;
    std::unique_ptr<THandleStream> src(THandleStream::OpenRead(SourceNameXL, &err));
    if (!src)
        return;
    if (const int fd = src->HostDescriptor(); fd >= 0)
        win::adviseWillNeed(fd, 0, src->SizeAtOpen());
    FSourceAhead = std::move(src);
}

quint32 TCopyThread::CopyDataFast(THandleStream *source, THandleStream *dest, bool speedLimit, qint64 L)
{
    const int in = source->HostDescriptor();
    const int out = dest->HostDescriptor();
    if (in < 0 || out < 0)
        return CopyData(source, dest, speedLimit, L);
    quint32 code = 0;
    qint64 step = FBufSize;
    QElapsedTimer took;
    while (L > 0 && code == 0) {
        WaitForPause();
        const size_t n = size_t(qMin<qint64>(step, L));
        took.start();
        bool diskFull = false;
        const qint64 got = win::copyFileRange(in, out, qint64(n), &diskFull);
        if (got <= 0) {
            if (diskFull) {
                dest->SetWinError(win::ErrorDiskFull);
                FSysErrMsg = SysErrorText(win::ErrorDiskFull);
                code = ceSevError | ceDiskFull;
                break;
            }
            // Not possible between these files (or the source ended early): the block loop
            // takes over where this one stopped and reports precisely.
            code = CopyData(source, dest, speedLimit, L);
            return code;
        }
        if (FLongSteps && got == qint64(n)) {
            const qint64 ms = took.nsecsElapsed() / 1000000;
            if (ms < LongStepMs / 2 && step < LongStepMax)
                step *= 2;
            else if (ms > 2 * LongStepMs && step > qint64(FBufSize))
                step = qMax<qint64>(FBufSize, step / 2);
        }
        UTotal += got;
        DoProgress(TFileAction::Copy, speedLimit, UTotal);
        if (UserBreak())
            code = ceUserBreak;
        L -= got;
    }
    CTotal = UTotal;
    return code;
}

namespace {

// The CRC-32 of crc's data followed by count zero bytes, without a pass over them: the CRC of
// a block of zeros doubles with each step.
quint32 crcWithZeros(quint32 crc, qint64 count)
{
    constexpr qint64 Unit = 1 << 16;
    static const QByteArray zeros(int(Unit), '\0');
    const auto *z = reinterpret_cast<const Bytef *>(zeros.constData());
    uLong unit = crc32_z(0, z, size_t(Unit));
    qint64 unitLength = Unit;
    for (qint64 units = count / Unit; units > 0; units >>= 1) {
        if (units & 1)
            crc = quint32(crc32_combine(crc, unit, z_off_t(unitLength)));
        unit = crc32_combine(unit, unit, z_off_t(unitLength));
        unitLength *= 2;
    }
    return quint32(crc32_z(crc, z, size_t(count % Unit)));
}

} // namespace

quint32 TCopyThread::CopyFileData(THandleStream *source, THandleStream *dest, bool withCrc, qint64 L)
{
    auto copy = [&](qint64 n) {
        return withCrc ? CopyData(source, dest, true, n) : CopyDataFast(source, dest, true, n);
    };
    const int in = source->HostDescriptor();
    // (the holes as the open saw them: no further look at the file)
    if (in < 0 || dest->HostDescriptor() < 0 || L <= 0 || !win::hasHoles(source->Handle()))
        return copy(L);
    quint32 code = 0;
    qint64 pos = 0;
    while (pos < L && code == 0) {
        qint64 data = win::nextData(in, pos);
        if (data == -2) {
            // the system cannot tell where the holes are: the rest as data
            data = pos;
        } else if (data < 0 || data > L) {
            data = L;
        }
        if (data > pos) {
            // A hole: nothing to read or write; the destination gets a hole there too.
            WaitForPause();
            if (withCrc)
                FCrc = crcWithZeros(FCrc, data - pos);
            UTotal += data - pos;
            DoProgress(TFileAction::Copy, true, UTotal);
            pos = data;
            if (UserBreak())
                code = ceUserBreak;
            continue;
        }
        qint64 hole = win::nextHole(in, pos);
        if (hole <= pos || hole > L)
            hole = L;
        if (!source->seek(pos)) {
            FSysError = source->LastWinError();
            code = ceSevError | ceRead;
        } else if (!dest->seek(pos)) {
            FSysError = dest->LastWinError();
            code = ceSevError | ceWrite;
        } else {
            code = copy(hole - pos);
        }
        pos = hole;
    }
    // A source cut short meanwhile reads as a hole up to the size it had: that is no copy.
    if (code == 0 && source->size() < L)
        code = ceSevError | ceRead;
    // A file that ends in a hole: its size is the source's.
    if (code == 0 && (!dest->seek(L) || !win::setEndOfFile(dest->Handle()))) {
        SetSysError(win::lastError());
        code = ceSevError | ceWrite;
    }
    CTotal = UTotal;
    return code;
}

quint32 TCopyThread::CopyFile()
{
    // A copy that takes the name of SetRenameTo with nothing to do by name after its data needs
    // no name before (SetUnnamedUntilDone).
    FMadeUnnamed = FUnnamedUntilDone && !FRenameTo.isEmpty() && FHasOwnerTime && !FVerify && !FOverwrite
                   && !FCopyTimeStamp && !FCopyAttr && !FCopyStorage && !FCopyAltStreams && !FCopyAcl;
    // An owner that sets the times and attributes itself needs nothing of the source but its data.
    quint32 code = OpenStreams(!(FHasOwnerTime && !FCopyTimeStamp && !FCopyAttr && !FCopyStorage && !FCopyAltStreams));
    if (code != 0) {
        ReleaseStreams();
        return code;
    }
    DoProgress(TFileAction::Copy, false, -SourceFileData.FileSize);
    // The checksum is needed only to verify the copy; without verification the data goes from
    // file to file in the kernel.
    auto *src = static_cast<THandleStream *>(sSource.get());
    auto *dst = static_cast<THandleStream *>(sDest.get());
    code = CopyFileData(src, dst, FVerify, SourceFileData.FileSize);
    FTimesThroughHandle = true;
    code = FinishCopyOfSource(code);
    FTimesThroughHandle = false;
    return code;
}

quint32 TCopyThread::FinishCopyOfSource(quint32 code)
{
    if (code != 0) {
        NameUnnamedCopy(false);
        ReleaseStreams();
        return code;
    }
    return FinishDestination(FCopyStorage, FCopyAltStreams, SourceFileData.FileAttr, SourceFileData.TimeStamps,
                             FCopyAcl);
}

quint32 TCopyThread::FinishDestination(bool copyStorage, bool copyAltStreams, quint32 attributes,
                                       const TFileTimestamps &times, bool copyPermissions)
{
    if (FHoldFinish) {
        // The first part of a run in parts: the copy is held here, open; its writes start
        // with its batch's (ThreadProcSettle), and the flush and the rest of this step follow
        // in the second part, after the queue has written the next files. Their writes then
        // reach the disk together, and a flush finds the data (and the inode blocks, or the
        // journal commit, they share) of the files after it already written.
        auto *dst = dynamic_cast<THandleStream *>(sDest.get());
        if (dst && dst->HostDescriptor() >= 0) {
            FHoldFinish = false;
            FHeld = THeldFinish{copyStorage, copyAltStreams, attributes, times, copyPermissions, FTimesThroughHandle};
            SetSourceStream(nullptr);
            return 0;
        }
    }
    quint32 code = 0;
    if (FVerify && FFlushedWith) {
        // flushed while its batch was prepared
        if (*FFlushedWith != 0) {
            SetSysError(*FFlushedWith);
            code = ceSevError | ceWrite;
        }
    } else if (FVerify) {
        // The data and what reading it back needs (size, block map) go to the disk; the times,
        // set below, need not be there for the read-back.
        auto *dst = dynamic_cast<THandleStream *>(sDest.get());
        if (dst && !dst->FlushData()) {
            SetSysError(dst->LastWinError());
            code = ceSevError | ceWrite;
        }
    }
    // A plain copy with nothing to do after the data but its write time and attributes sets the
    // time through its handle before the close and reads the attributes it has there (no path to
    // look up again); nothing in between changes either.
    bool timesSet = false, attributesRead = false;
    quint32 timesResult = 0, currentAttributes = win::InvalidFileAttributes;
    if (FTimesPreset) {
        // set through the handle before the close (SetTimesBeforeClose)
        timesSet = true;
        timesResult = *FTimesPreset;
        currentAttributes = FAttributesPreset;
        attributesRead = currentAttributes != win::InvalidFileAttributes;
        FTimesPreset.reset();
        FAttributesPreset = win::InvalidFileAttributes;
    }
    auto *handleStream = dynamic_cast<THandleStream *>(sDest.get());
    if (code == 0 && !timesSet && FTimesThroughHandle && !copyAltStreams && !copyStorage && !copyPermissions && handleStream
        && handleStream->Handle() != win::InvalidHandle) {
        if (FCopyTimeStamp && !FCopyCrTm) {
            timesResult = setWriteTimeOf(handleStream->Handle(), times, FCheckTime);
            timesSet = true;
        }
        if (FCopyAttr && (timesSet || !FCopyTimeStamp) && timesResult == 0) {
            currentAttributes = win::getFileAttributesByHandle(handleStream->Handle());
            attributesRead = currentAttributes != win::InvalidFileAttributes;
        }
        // The owner's time and what the owner needs to know of the copy to finish it. A copy
        // read back afterwards keeps the access time given here: its read-back leaves it alone
        // (OpenForVerify), or else gives the times back to the owner.
        if (FHasOwnerTime && !FCopyTimeStamp) {
            const win::Handle h = handleStream->Handle();
            const bool set = FOwnerAllTimes ? win::setFileTime(h, &FOwnerTimes[0], &FOwnerTimes[1], &FOwnerTimes[2])
                                            : win::setFileTime(h, nullptr, nullptr, &FOwnerTimes[2]);
            FOwnerTimeResult = set ? 0 : qint64(win::lastError());
            FKeepAccessTime = set && FOwnerAllTimes && FVerify;
            if (const quint32 a = win::getFileAttributesByHandle(h); a != win::InvalidFileAttributes)
                FAttributesAtClose = a;
        }
    }
    if (FMadeUnnamed) {
        if (const quint32 named = NameUnnamedCopy(code == 0); code == 0)
            code = named;
    }
    // A copy to verify keeps the handle that wrote it for its read-back (OpenForVerify).
    std::unique_ptr<THandleStream> readBack;
    if (FVerify && code == 0 && handleStream && handleStream->CanReadBack()) {
        QMutexLocker lock(&FStreamMutex);
        readBack.reset(static_cast<THandleStream *>(sDest.release()));
    }
    ReleaseStreams();
    FReadBack = std::move(readBack);
    if (code == 0 && copyAltStreams && SetSysError(copyNamedStreams(SourceNameXL, DestNameXL)))
        code = ceSevWarning | ceAltStreams;
    if (code == 0 && copyStorage && SetSysError(CopyFileSummary(SourceName, DestName)))
        code = ceSevWarning | ceSummary;
    if (code == 0 && copyPermissions && SetSysError(copySecurity(SourceNameXL, DestNameXL)))
        code = ceSevWarning | cePermissions;
    if (code == 0 && FCopyTimeStamp
        && SetSysError(timesSet ? timesResult : setTimestamps(DestNameXL, times, FCheckTime, false, FCopyCrTm)))
        code = ceSevWarning | ceTimestamp;
    if (code == 0 && FCopyAttr) {
        quint32 a = attributes & 0xFFFF;
        if (FResetArchive)
            a &= ~quint32(win::FileAttributeArchive);
        const quint32 current = attributesRead ? currentAttributes : win::getFileAttributes(DestNameXL);
        if (a != current && !win::setFileAttributes(DestNameXL, a) && SetSysError(win::lastError()))
            code = ceSevWarning | ceAttributes;
    }
    return code;
}

quint32 TCopyThread::NameUnnamedCopy(bool complete)
{
    auto *dst = dynamic_cast<THandleStream *>(sDest.get());
    if (!FMadeUnnamed || !dst || !win::isUnnamed(dst->Handle()) || UserBreak()
        || FAbandoned.load(std::memory_order_acquire))
        return 0;
    if (complete && FOwnerTimeResult == 0 && win::linkUnnamed(dst->Handle(), LongPath(FRenameTo))) {
        FRenamed = true;
        return 0;
    }
    if (win::linkUnnamed(dst->Handle(), DestNameXL) || !complete)
        return 0;
    SetSysError(win::lastError());
    return ceSevError | ceCreate;
}

void TCopyThread::SetTimesBeforeClose(bool copyStorage, bool copyAltStreams, const TFileTimestamps &times,
                                      bool copyPermissions)
{
    FTimesPreset.reset();
    FAttributesPreset = win::InvalidFileAttributes;
    auto *dst = dynamic_cast<THandleStream *>(sDest.get());
    if (!dst || dst->Handle() == win::InvalidHandle || !FCopyTimeStamp || copyStorage || copyAltStreams
        || copyPermissions)
        return;
    quint32 result = 0;
    if (FCopyCrTm) {
        // all three times, as setTimestamps sets them by path
        quint64 c, a, w;
        timesToSet(times, FCheckTime, &c, &a, &w);
        if (!win::setFileTime(dst->Handle(), &c, &a, &w))
            result = win::lastError();
    } else {
        result = setWriteTimeOf(dst->Handle(), times, FCheckTime);
    }
    FTimesPreset = result;
    if (FCopyAttr && result == 0)
        FAttributesPreset = win::getFileAttributesByHandle(dst->Handle());
}

quint32 TCopyThread::FinishHeldDestination()
{
    const THeldFinish held = *FHeld;
    FHeld.reset();
    if (UserBreak()) {
        ReleaseStreams();
        return ceUserBreak;
    }
    FTimesThroughHandle = held.timesThroughHandle;
    if (held.flushed)
        FFlushedWith = held.flushError;
    const quint32 code = FinishDestination(held.copyStorage, held.copyAltStreams, held.attributes, held.times,
                                           held.copyPermissions);
    FTimesThroughHandle = false;
    FFlushedWith.reset();
    return code;
}

quint32 TCopyThread::OpenForVerify(const QString &name)
{
    if (FReadBack && name == DestNameXL) {
        // Read back through the handle that wrote the copy: no open by name, no look at it.
        if (UserBreak())
            return ceUserBreak;
        THandleStream *s = FReadBack.release();
        s->StartReadBack();
        if (!FReadBackAsked)
            s->DropCache();
        FReadBackAsked = false;
        if (FKeepAccessTime && !s->KeepAccessTime())
            FOwnerTimeResult = -1;
        s->SetReadAhead(VerifyReadAhead);
        SetDestStream(s);
        return 0;
    }
    const unsigned pause = FMaxWait * 1000 / 25;
    QString message;
    for (int attempt = 1; attempt <= 26; ++attempt) {
        quint32 err = 0;
        THandleStream *s = THandleStream::OpenRead(name, &err);
        if (s) {
            // Read the copy back from the disk, not from the cache that wrote it, keeping the
            // disk busy ahead of the reads. A copy prepared in its batch was dropped after its
            // flush and has been coming back from the disk since.
            if (!FReadBackAsked)
                s->DropCache();
            FReadBackAsked = false;
            // Reading the copy would move the access time the owner's times put on it: where
            // the system does not let the read leave it alone, the owner sets the times again
            // once the copy is checked.
            if (FKeepAccessTime && !s->KeepAccessTime())
                FOwnerTimeResult = -1;
            s->SetReadAhead(VerifyReadAhead);
            SetDestStream(s);
            return 0;
        }
        message = SysErrorText(err);
        if (attempt == 26 || UserBreak())
            break;
        // wait, but not past a cancel
        for (unsigned slept = 0; slept < pause && !UserBreak(); slept += 20)
            QThread::msleep(qMin(20u, pause - slept));
    }
    if (UserBreak())
        return ceUserBreak;
    FSysErrMsg = message + QStringLiteral(" (") + QString::number(25 * pause) + QStringLiteral("ms)");
    return ceSevError | ceVerifyOpen;
}

quint32 TCopyThread::VerifyCopy()
{
    quint32 code = OpenForVerify(DestNameXL);
    if (code != 0)
        return code;
    DoProgress(TFileAction::Verify, false, -UTotal);
    quint32 c = crc32(0L, Z_NULL, 0);
    qint64 count = 0;
    code = ReadForCrc(sDest.get(), TFileAction::Verify, ceSevError | ceVerify, &count, &c);
    if (code == 0 && c != FCrc)
        code = ceSevError | ceVerify;
    SetDestStream(nullptr);
    return code;
}

quint32 TCopyThread::CopyThroughShell()
{
    if (!GetFileData(SourceName, SourceFileData))
        return ceSevError | ceNotFound;
    if (DestName.isEmpty())
        return ceSevError | ceCreate;
    DoProgress(TFileAction::Copy, false, -1);
    // The system's own copy: the whole file in the kernel, replacing the destination.
    quint32 code = SystemFileCopy(SourceNameXL, DestNameXL);
    if (code != 0) {
        SetSysError(code);
        return ceSevError | ceWrite;
    }
    if (FVerify) {
        UTotal = 0;
        quint32 err = 0;
        THandleStream *s = THandleStream::OpenRead(SourceNameXL, &err);
        if (!s) {
            FSysErrMsg = SysErrorText(err);
            return ceSevError | ceVerify;
        }
        SetSourceStream(s);
        DoProgress(TFileAction::Verify, false, -SourceFileData.FileSize);
        FCrc = crc32(0L, Z_NULL, 0);
        code = ReadForCrc(s, TFileAction::Verify, ceSevError | ceVerify, &UTotal, &FCrc);
        SetSourceStream(nullptr);
        if (code != 0)
            return code;
    }
    if (FCopyTimeStamp && FCopyCrTm
        && SetSysError(setTimestamps(DestNameXL, SourceFileData.TimeStamps, FCheckTime, false, true)))
        return ceSevWarning | ceTimestamp;
    return 0;
}

quint32 TCopyThread::SystemFileCopy(const QString &source, const QString &dest)
{
    quint32 err = 0;
    std::unique_ptr<THandleStream> in(THandleStream::OpenRead(source, &err));
    if (!in)
        return err;
    const quint32 attr = win::getFileAttributes(dest);
    if (attr != win::InvalidFileAttributes && (attr & win::FileAttributeReadOnly)
        && !win::setFileAttributes(dest, attr & ~quint32(win::FileAttributeReadOnly)))
        return win::lastError();
    std::unique_ptr<TWriteFileStream> out;
    try {
        out = std::make_unique<TWriteFileStream>(dest, true, FileFlagSequentialScan, win::ShareNone);
    } catch (const EWriteFileStreamError &e) {
        return e.ErrorCode();
    }
    qint64 left = in->size();
    const int fi = in->HostDescriptor();
    const int fo = out->HostDescriptor();
    while (left > 0 && fi >= 0 && fo >= 0) {
        bool diskFull = false;
        const qint64 got = win::copyFileRange(fi, fo, qMin<qint64>(left, 1 << 30), &diskFull);
        if (got <= 0) {
            if (diskFull)
                return win::ErrorDiskFull;
            break;
        }
        left -= got;
    }
    while (left > 0) {
        const qint64 got = in->read(Buffer(), qMin<qint64>(left, FBufSize));
        if (got <= 0)
            return got < 0 ? in->LastWinError() : quint32(win::ErrorHandleEof);
        if (out->write(Buffer(), got) != got)
            return out->LastWinError() ? out->LastWinError() : quint32(win::ErrorDiskFull);
        left -= got;
    }
    // the system's copy keeps the write time and the attributes
    const TFileTimestamps &t = SourceFileData.TimeStamps;
    const quint64 wt = FileTimeToU64(t.LastWriteTime);
    if (!win::setFileTime(out->Handle(), nullptr, nullptr, &wt))
        return win::lastError();
    out.reset();
    if (!win::setFileAttributes(dest, SourceFileData.FileAttr & 0xFFFF))
        return win::lastError();
    return 0;
}
