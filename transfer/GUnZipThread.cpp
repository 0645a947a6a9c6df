/*
 * Restores a gzip copy to a plain file and checks that its data is intact. Execute lends the
 * thread's pause event and progress relay to the encryption object while GUnZipFile opens the
 * streams, reads the header and hands the data to UnpackGzData. The key mode from that header
 * picks the path: a negative mode means inflate and compare the trailer, any other means decrypt
 * to a temporary store and then inflate.
 */
#include "GUnZipThread.h"

#include "foundation/AesLib.h"
#include "foundation/DateTimeUtils.h"
#include "transfer/FileErrors.h"
#include "transfer/GzFormat.h"
#include "transfer/TempStore.h"

#include <QtEndian>

TGUnZipThread::TGUnZipThread(const QString &ASourceName, const QString &ADestName, TEncryption *AEncryption,
                             bool ASuspend, quint32 ABufSize, QThread::Priority APriority)
    : TUnpackThread(ASourceName, ADestName, AEncryption, ASuspend, ABufSize, APriority)
{
    FErrFlag = ceOpGunzip;
}

void TGUnZipThread::Execute()
{
    AttachCrypting();
    const quint32 code = GUnZipFile();
    DetachCrypting();
    FinishCopy(code);
}

quint32 TGUnZipThread::CheckGzTrailer(QIODevice *stream, qint64 USize)
{
    char t[GzTrailerSize];
    if (stream->read(t, GzTrailerSize) != GzTrailerSize)
        return ceSevError | ceRead;
    const quint32 crc = qFromLittleEndian<quint32>(t);
    const quint32 isize = qFromLittleEndian<quint32>(t + 4);
    // The trailer holds 32 bits of the size. For 5 GiB of data it says 1 GiB; a foreign header
    // then gives USize 1 GiB, and UTotal of 5 GiB still passes because its low 32 bits agree.
    if (crc != FCrc || isize != quint32(USize) || quint32(UTotal) != isize)
        return ceSevError | ceCorrupt;
    // Sizes of 4 GiB and more are known exactly only from the program's own header; a header of
    // another program gives just the size modulo 2^32.
    if (UTotal != USize && USize >= 0x100000000LL)
        return ceSevError | ceCorrupt;
    if (UTotal != USize && UTotal < 0x100000000LL)
        return ceSevError | ceCorrupt;
    return 0;
}

quint32 TGUnZipThread::UnpackGzData(QIODevice *src, QIODevice *dst, int mode, qint64 USize, bool InFile)
{
    if (mode < 0) {
        DoProgress(TFileAction::Uncompress, false, -USize);
        const qint64 start = src->pos();
        quint32 code = InflateGzData(src, dst, true);
        if (code == 0) {
            // Measured before the trailer is read, so CTotal covers the compressed data alone.
            CTotal = src->pos() - start;
            code = CheckGzTrailer(src, USize);
        }
        return code;
    }
    if (!FCrypting)
        return ceSevError | ceDecrypt;
    DoProgress(TFileAction::Decrypt, false, -src->size());
    FCrypting->SetKeyMode(mode);
    TTempStore store;
    quint32 code = store.Create(InFile ? TempFileName(QStringLiteral("encrypt.tmp")) : QString(), FSysErrMsg);
    if (code)
        return code;
    // The trailer is not part of the encrypted data. It is not compared on this path, as GZipFile
    // writes a zero CRC for encrypted copies.
    const qint64 L = src->size() - src->pos() - GzTrailerSize;
    QIODevice *t = store.Device();
    switch (FCrypting->DecryptStreamEx(src, t, L, true, GetUserBreak())) {
    case TOpResult::Ok:
        DoProgress(TFileAction::Uncompress, false, -L);
        // Decryption leaves the store at its end; inflating has to start from the front.
        t->seek(0);
        return InflateStream(t, dst, false, t->size());
    case TOpResult::UserBreak:
        return ceUserBreak;
    default:
        return ceSevError | ceDecrypt;
    }
}

quint32 TGUnZipThread::GUnZipFile()
{
    quint32 code = OpenRestoreStreams();
    if (code) {
        DiscardRestore();
        return code;
    }
    QIODevice *src = sSource.get();
    QIODevice *dst = sDest.get();
    QString name;
    quint32 time = 0;
    int mode = -1;
    qint64 cs = 0, us = 0;
    code = ReadGzHeader(src, name, time, mode, cs, us);
    if (code == 0)
        code = UnpackGzData(src, dst, mode, us, SourceFileData.FileSize > DecryptInMemoryLimit);
    TFileTimestamps times = SourceFileData.TimeStamps;
    // The time in the header replaces the copy's own write time; 0 means the header has none.
    if (time > 0)
        times.LastWriteTime = UnixTimeToFileTime(time);
    if (code == 0)
        SetTimesBeforeClose(false, false, times, FCopyAcl);
    // EndRestore gets the failure code too, so it runs on both outcomes; attributes and times are
    // completed after success alone.
    if ((code = EndRestore(code)))
        return code;
    return FinishDestination(false, false, SourceFileData.FileAttr, times, FCopyAcl);
}
