#include "transfer/ZipThreads.h"

#include "foundation/AesLib.h"
#include "foundation/LongPathUtils.h"
#include "foundation/GetText.h"
#include "transfer/FileErrors.h"
#include "transfer/SystemText.h"
#include "transfer/WriteFileStream.h"
#include "platform/WinError.h"
#include "platform/WinFind.h"

#include <QBuffer>
#include <zlib.h>

#include <climits>
#include <memory>

namespace {

// What a thread keeps from one entry to the next: the deflate state (allocating and clearing
// its 256 KiB afresh for every small entry cost more than compressing it), a read buffer and an
// output buffer.
// deflateReset gives the same output as a new state with the same parameters.
struct TThreadDeflater
{
    static constexpr int BufferSize = 256 * 1024;

    z_stream Z{};
    int Level = INT_MIN; // the level Z was made for; INT_MIN: no state
    std::unique_ptr<char[]> Input;
    std::unique_ptr<char[]> Output; // for output into a stream

    ~TThreadDeflater()
    {
        if (Level != INT_MIN)
            deflateEnd(&Z);
    }
    // A state at its start for the level: raw deflate, as TZCompressionStream makes it.
    bool Begin(int level)
    {
        if (!Input) {
            Input.reset(new char[BufferSize]);
            Output.reset(new char[BufferSize]);
        }
        if (Level == level)
            return deflateReset(&Z) == Z_OK;
        if (Level != INT_MIN)
            deflateEnd(&Z);
        Level = INT_MIN;
        Z = z_stream{};
        if (deflateInit2(&Z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        Level = level;
        return true;
    }
};

thread_local TThreadDeflater t_deflater;

// Windows code of a stream's last failure, 0 when it has none.
quint32 winErrorOf(QIODevice *s)
{
    if (auto *h = dynamic_cast<TOsHandleDevice *>(s))
        return h->LastWinError();
    return 0;
}

} // namespace

quint32 FindZipSource(const QString &source, TWin32FindData &FileData, QString &msg)
{
    win::FindHandle fh = win::findFirstFile(source, &FileData);
    if (fh == win::InvalidFindHandle) {
        const quint32 err = win::lastError();
        msg = SysErrorText(err);
        return ceSevError | ((err == 2 || err == 3) ? ceNotFound : ceRead);
    }
    win::findClose(fh);
    if (FileData.attributes & faDirectory) {
        msg = SysErrorText(2);
        return ceSevError | ceNotFound;
    }
    return 0;
}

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
    if (FFind) {
        FFindCode = FindZipSource(SourceNameXL, FFileData, FFindMsg);
        FTooLarge = FFindCode == 0 && qint64(FFileData.size) > FFindLimit;
        if (FFindCode || FTooLarge) {
            FinishCopy(0);
            return;
        }
    }
    quint32 code = 0;
    QIODevice *src = FSource;
    if (!src) {
        quint32 err = 0;
        THandleStream *h = THandleStream::OpenRead(SourceNameXL, &err, win::ShareRead | win::ShareWrite);
        if (!h) {
            // The system's own code, as the other copy workers report a source they cannot open.
            FSysErrMsg = SysErrorText(err);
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
        } else if (FCompressData && !FCrypting && src->size() - src->pos() > 0) {
            code = DeflateWithThreadState(src, FOut ? nullptr : FArchive);
        } else if (FCompressData && FCrypting && FOut && src->size() - src->pos() > 0) {
            code = DeflateAndEncryptInMemory(src);
        } else if (FOut) {
            QBuffer out(FOut);
            out.open(QIODevice::WriteOnly); // from the start
            code = DeflateData(src, &out, FCompressData);
        } else {
            code = DeflateData(src, FArchive, FCompressData);
        }
        DetachCrypting();
    }
    ReleaseStreams();
    FinishCopy(code);
}

quint32 TZipWriteThread::DeflateAndEncryptInMemory(QIODevice *src)
{
    // The bytes of DeflateData with encryption (deflated data, then salt, verifier, the data
    // encrypted and the authentication code), without a temporary store and a deflate state of
    // the entry's own: deflated into FOut with the thread's state, encrypted there in place.
    quint32 code = DeflateWithThreadState(src, nullptr);
    if (code != 0)
        return code;
    QByteArray header;
    {
        QBuffer b(&header);
        b.open(QIODevice::WriteOnly);
        if (!FCrypting->WriteHeader(&b))
            return ceSevError | ceEncrypt;
    }
    const qint64 n = FOut->size();
    DoProgress(acEncrypt, false, -n);
    FCrypting->EncryptBlock(FOut->data(), n);
    const QByteArray trailer = FCrypting->FinishCode();
    if (trailer.size() != TEncryption::TrailerSize)
        return ceSevError | ceEncrypt;
    FOut->prepend(header);
    FOut->append(trailer);
    DoProgress(acEncrypt, true, n);
    CTotal = FOut->size();
    return UserBreak() ? ceUserBreak : 0;
}

quint32 TZipWriteThread::DeflateWithThreadState(QIODevice *src, QIODevice *dest)
{
    // The same steps, results and bytes as DeflateData without encryption: the output of
    // deflate does not depend on how its input and output are cut into pieces. Into memory
    // (dest null) the output goes straight into FOut; into a stream it is written in pieces of
    // the thread's output buffer, failing as TZCompressionStream fails.
    const qint64 size = src->size() - src->pos();
    const qint64 startPos = dest ? dest->pos() : 0;
    DoProgress(acCompress, false, -size);
    if (dest && size >= FBlockDeflateFrom) {
        // A large entry: in blocks on several threads.
        FBlockBase = UTotal;
        quint32 code = DeflateInBlocks(src, dest, true);
        if (code == 0 && size != UTotal) {
            SetSysError(winErrorOf(src));
            code = ceSevError | ceRead;
        }
        return code;
    }
    TThreadDeflater &d = t_deflater;
    if (!d.Begin(ZLevel(FCompLevel))) {
        FSysErrMsg = QStringLiteral("zlib: deflateInit2 failed");
        return ceSevError | ceWrite;
    }
    z_stream &z = d.Z;
    char *in = d.Input.get();
    char *outBase = nullptr;
    qint64 room = 0; // size of the output area
    if (dest) {
        outBase = d.Output.get();
        room = TThreadDeflater::BufferSize;
    } else {
        FOut->resize(qMax<qint64>(qint64(deflateBound(&z, uLong(qMin<qint64>(size, LONG_MAX)))), 64));
        outBase = FOut->data();
        room = FOut->size();
    }
    qint64 used = 0;   // output in the output area
    qint64 total = 0;  // output written to dest
    quint32 code = 0;
    // Empties the output area into dest; false with code set when the write fails.
    auto flush = [&]() -> bool {
        if (!dest || used == 0)
            return true;
        const qint64 written = dest->write(outBase, used);
        if (written != used) {
            const quint32 err = winErrorOf(dest);
            if (err != 0) {
                FSysErrMsg = SafeFormatError(QStringLiteral("%s (0x%.8x)"),
                                             {TVarRec(SystemMessageText(err)), TVarRec(err)});
                code = ceSevError | (err == 112 ? ceDiskFull : ceWrite);
            } else {
                FSysErrMsg = dest->errorString().isEmpty() ? gtx("Stream write error") : dest->errorString();
                code = ceSevError | ceWrite;
            }
            return false;
        }
        total += used;
        used = 0;
        return true;
    };
    for (;;) {
        WaitForPause();
        const qint64 got = src->read(in, TThreadDeflater::BufferSize);
        if (got < 0) {
            code = ceSevError | ceRead;
            FSysError = winErrorOf(src);
            if (FSysError == 0)
                FSysErrMsg = src->errorString();
            break;
        }
        UTotal += got;
        DoProgress(acCompress, true, UTotal);
        FCrc = crc32_z(FCrc, reinterpret_cast<const Bytef *>(in), size_t(got));
        const bool last = got < TThreadDeflater::BufferSize;
        z.next_in = reinterpret_cast<Bytef *>(in);
        z.avail_in = uInt(got);
        int r = Z_OK;
        for (;;) {
            if (used == room) {
                if (dest) {
                    if (!flush())
                        break;
                } else {
                    FOut->resize(FOut->size() * 2);
                    outBase = FOut->data();
                    room = FOut->size();
                }
            }
            z.next_out = reinterpret_cast<Bytef *>(outBase + used);
            z.avail_out = uInt(qMin<qint64>(room - used, UINT_MAX / 2));
            const uInt before = z.avail_out;
            r = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            used += before - z.avail_out;
            if (r == Z_STREAM_END || (r < 0 && r != Z_BUF_ERROR))
                break;
            if (!last && z.avail_in == 0 && z.avail_out > 0)
                break;
        }
        if (code)
            break;
        if (r < 0 && r != Z_BUF_ERROR) {
            FSysErrMsg = QString::fromLatin1(z.msg ? z.msg : "zlib error");
            code = ceSevError | ceWrite;
            break;
        }
        PushToDisk(dest);
        if (UserBreak()) {
            code = ceUserBreak;
            break;
        }
        if (last)
            break;
    }
    if (dest) {
        if (code == 0)
            flush();
        else
            used = 0;
        CTotal = total;
        if (code == 0 && UTotal > 0 && dest->pos() <= startPos)
            code = ceSevError | ceDiskFull;
    } else {
        FOut->resize(used);
        CTotal = used;
    }
    if (code == 0 && size != UTotal) {
        SetSysError(winErrorOf(src));
        code = ceSevError | ceRead;
    }
    return code;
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
