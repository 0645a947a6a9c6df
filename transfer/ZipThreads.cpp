#include "transfer/ZipThreads.h"

#include "foundation/AesLib.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "platform/WinAttributes.h"
#include "platform/WinFile.h"
#include "transfer/FileConsts.h"
#include "transfer/FileErrors.h"
#include "transfer/SystemText.h"
#include "transfer/WriteFileStream.h"
#include "platform/WinError.h"
#include "platform/WinFind.h"

#include <QBuffer>
#include <openssl/crypto.h>
#include <zlib.h>

#include <climits>
#include <cstring>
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

// Where DeflateWithThreadState puts an entry's output: the thread's output buffer, emptied into
// the archive stream dest whenever it is full, or (dest null) the entry's memory block, made as
// large as deflate may need for the entry and doubled should that not do.
struct TDeflateOutput
{
    TDeflateOutput(QIODevice *dest, QByteArray *mem, TThreadDeflater &d, qint64 size)
        : Dest(dest), Mem(mem)
    {
        if (dest) {
            Base = d.Output.get();
            Room = TThreadDeflater::BufferSize;
        } else {
            mem->resize(qMax<qint64>(qint64(deflateBound(&d.Z, uLong(qMin<qint64>(size, LONG_MAX)))), 64));
            Base = mem->data();
            Room = mem->size();
        }
    }

    // Empties the output area into Dest; false with code and msg set when the write fails.
    bool Flush(quint32 &code, QString &msg)
    {
        if (!Dest || Used == 0)
            return true;
        const qint64 written = Dest->write(Base, Used);
        if (written != Used) {
            const quint32 err = winErrorOf(Dest);
            if (err != 0) {
                msg = SafeFormatError(QStringLiteral("%s (0x%.8x)"), {TVarRec(SystemMessageText(err)), TVarRec(err)});
                code = ceSevError | (err == 112 ? ceDiskFull : ceWrite);
            } else {
                msg = Dest->errorString().isEmpty() ? gtx("Stream write error") : Dest->errorString();
                code = ceSevError | ceWrite;
            }
            return false;
        }
        Total += Used;
        Used = 0;
        return true;
    }

    // Deflates the input z holds (the last piece: to its end) into the output area, making room
    // as it fills. The last result of deflate; a failed write sets code and msg.
    int Deflate(z_stream &z, bool last, quint32 &code, QString &msg)
    {
        int r = Z_OK;
        for (;;) {
            if (Used == Room) {
                if (Dest) {
                    if (!Flush(code, msg))
                        break;
                } else {
                    Mem->resize(Mem->size() * 2);
                    Base = Mem->data();
                    Room = Mem->size();
                }
            }
            z.next_out = reinterpret_cast<Bytef *>(Base + Used);
            z.avail_out = uInt(qMin<qint64>(Room - Used, UINT_MAX / 2));
            const uInt before = z.avail_out;
            r = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            Used += before - z.avail_out;
            if (r == Z_STREAM_END || (r < 0 && r != Z_BUF_ERROR))
                break;
            if (!last && z.avail_in == 0 && z.avail_out > 0)
                break;
        }
        return r;
    }

    QIODevice *Dest;
    QByteArray *Mem;
    char *Base = nullptr;
    qint64 Room = 0;  // size of the output area
    qint64 Used = 0;  // output in the output area
    qint64 Total = 0; // output written to Dest
};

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
            DoProgress(TFileAction::Prepare, false, -(src->size() - src->pos()));
            code = ReadForCrc(src, TFileAction::Prepare, ceSevError | ceRead, &count, &FCrc);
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
    DoProgress(TFileAction::Encrypt, false, -n);
    FCrypting->EncryptBlock(FOut->data(), n);
    const QByteArray trailer = FCrypting->FinishCode();
    if (trailer.size() != TEncryption::TrailerSize)
        return ceSevError | ceEncrypt;
    FOut->prepend(header);
    FOut->append(trailer);
    DoProgress(TFileAction::Encrypt, true, n);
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
    DoProgress(TFileAction::Compress, false, -size);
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
    TDeflateOutput out(dest, FOut, d, size);
    quint32 code = 0;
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
        DoProgress(TFileAction::Compress, true, UTotal);
        FCrc = crc32_z(FCrc, reinterpret_cast<const Bytef *>(in), size_t(got));
        const bool last = got < TThreadDeflater::BufferSize;
        z.next_in = reinterpret_cast<Bytef *>(in);
        z.avail_in = uInt(got);
        const int r = out.Deflate(z, last, code, FSysErrMsg);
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
            out.Flush(code, FSysErrMsg);
        else
            out.Used = 0;
        CTotal = out.Total;
        if (code == 0 && UTotal > 0 && dest->pos() <= startPos)
            code = ceSevError | ceDiskFull;
    } else {
        FOut->resize(out.Used);
        CTotal = out.Used;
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
        DoProgress(TFileAction::Verify, false, -FLength);
        TOpResult r = TOpResult::Error;
        if (FCrypting) {
            AttachCrypting();
            FCrypting->SetKeyMode(FInfo.KeyMode);
            r = FCrypting->DecryptStreamEx(FArchive, nullptr, FLength, FSpeedLimit, GetUserBreak());
            DetachCrypting();
        }
        if (r == TOpResult::UserBreak)
            code = ceUserBreak;
        else if (r != TOpResult::Ok)
            code = ceSevError | ceVerify;
    } else {
        DoProgress(TFileAction::Verify, false, -FSize);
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

TZipReadThread::TZipReadThread(const QString &ADestName, const TZipFileInfo &AInfo, quint32 ABufSize,
                               QThread::Priority APriority)
    : TUnZipThread(QString(), ADestName, nullptr, true, ABufSize, APriority),
      FZipInfo(AInfo),
      FArchive(nullptr),
      FDestStream(nullptr),
      FSpeedLimit(false)
{
    FErrFlag = ceOpUnzip;
}

TZipReadThread::~TZipReadThread()
{
    StopAndWait();
}

void TZipReadThread::SetData(QByteArray AData, qint64 AOffset, std::shared_ptr<const TEncryption> AKey)
{
    FData = std::move(AData);
    FDataOffset = AOffset;
    FKey = std::move(AKey);
}

void TZipReadThread::SetFailure(quint32 ACode, const QString &AMsg)
{
    FFailure = ACode;
    FSysErrMsg = AMsg;
}

void TZipReadThread::Execute()
{
    FinishCopy(FFailure ? FFailure : ReadEntry(FDestStream));
}

quint32 TZipReadThread::ReadEntry(QIODevice *D)
{
    if (!FArchive)
        return ReadEntryFromMemory(D);
    AttachCrypting();
    const quint32 code = ExtractZipData(FArchive, D, FZipInfo);
    DetachCrypting();
    return code;
}

namespace {

// The decryption object of a thread for the entries it reads from memory: a copy of the
// archive's, made once per thread and archive key (a copy for every entry cost its allocations
// for every small file).
struct TThreadKey
{
    std::shared_ptr<const TEncryption> From;
    std::unique_ptr<TEncryption> Crypt;
};

thread_local TThreadKey t_key;

TEncryption *threadKey(const std::shared_ptr<const TEncryption> &from)
{
    if (!from)
        return nullptr;
    if (t_key.From != from || !t_key.Crypt) {
        t_key.Crypt = from->Clone(256);
        t_key.From = from;
    }
    return t_key.Crypt.get();
}

} // namespace

namespace {

// The other side of a comparison while the entry is unpacked: the reference read block by block
// beside the data written here.
thread_local std::unique_ptr<char[]> t_compareBuffer;
constexpr qint64 CompareBufferSize = 65536;

} // namespace

TCompareSink::TCompareSink(QIODevice *ARef, qint64 ARefSize) : FRef(ARef), FRefSize(ARefSize)
{
    if (!t_compareBuffer)
        t_compareBuffer.reset(new char[CompareBufferSize]);
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

quint32 TCompareSink::Result() const
{
    if (FCount != FRefSize)
        return ceSevError | ceSize;
    return FFirst;
}

qint64 TCompareSink::writeData(const char *data, qint64 len)
{
    FCount += len;
    // (nothing more to find once one difference is found, or once the sizes differ)
    if (FFirst != 0 || FCount > FRefSize)
        return len;
    for (qint64 done = 0; done < len;) {
        const qint64 n = qMin(len - done, CompareBufferSize);
        const qint64 r = FRef->read(t_compareBuffer.get(), n);
        if (r < n) {
            FReadError = winErrorOf(FRef);
            FFirst = ceSevError | ceRead;
            break;
        }
        if (std::memcmp(t_compareBuffer.get(), data + done, size_t(n)) != 0) {
            FFirst = ceSevError | ceDifferent;
            break;
        }
        done += n;
    }
    return len;
}

quint32 TZipReadThread::ReadEntryFromMemory(QIODevice *D)
{
    const qint64 n = FZipInfo.CSize;
    if (FDataOffset < 0 || n < 0 || FDataOffset + n > FData.size())
        return ceSevError | ceRead;
    char *p = FData.data() + FDataOffset;
    if (!(FZipInfo.Flag & ZipFlagEncrypted)) {
        QBuffer in;
        in.setData(QByteArray::fromRawData(p, n));
        in.open(QIODevice::ReadOnly);
        return ExtractZipData(&in, D, FZipInfo);
    }
    // The steps of ExtractZipData for an AES entry, decrypted in place: salt, verifier, data and
    // authentication code are all here.
    if (FZipInfo.Method != ZipMethodAes)
        return ceSevError | ceUnsupported;
    TEncryption *c = threadKey(FKey);
    if (!c)
        return ceSevError | ceDecrypt;
    c->SetKeyMode(FZipInfo.KeyMode);
    DoProgress(TFileAction::Decrypt, false, -n);
    const int salt = TCrypt::SaltLength(c->KeyMode());
    const qint64 body = n - salt - TCrypt::VerifierSize - TCrypt::TrailerSize;
    if (body < 0 || !c->StartStream(QByteArray(p, salt))
        || c->Verifier() != QByteArray(p + salt, TCrypt::VerifierSize))
        return ceSevError | ceDecrypt;
    char *data = p + salt + TCrypt::VerifierSize;
    c->DecryptBlock(data, body);
    const QByteArray mac = c->FinishCode();
    if (mac.size() != TCrypt::TrailerSize || CRYPTO_memcmp(mac.constData(), data + body, TCrypt::TrailerSize) != 0)
        return ceSevError | ceDecrypt;
    if (UserBreak())
        return ceUserBreak;
    DoProgress(TFileAction::Uncompress, false, -body);
    QBuffer plain;
    plain.setData(QByteArray::fromRawData(data, body));
    plain.open(QIODevice::ReadOnly);
    // An entry stored without compression (actual method 0) is copied as it is.
    if (FZipInfo.AesMethod == ZipMethodStored)
        return CopyData(&plain, D, false, body);
    if (FZipInfo.AesMethod == ZipMethodDeflated)
        return InflateStream(&plain, D, false, body);
    return ceSevError | ceUnsupported;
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
    if (FFailure) {
        FinishCopy(FFailure);
        return;
    }
    quint32 err = 0;
    THandleStream *ref = THandleStream::OpenRead(LongPath(FRefName), &err, win::ShareRead | win::ShareWrite);
    if (!ref) {
        // not there as a file (a folder, a link leading nowhere): not found
        if (!FileExists(FRefName, true)) {
            FRefMissing = true;
            FinishCopy(ceSevError | ceNotFound);
            return;
        }
        SetSysError(err);
        FinishCopy(ceSevError | ceOpen);
        return;
    }
    SetSourceStream(ref);
    quint32 code = 0;
    if (FArchive || FDestStream) {
        code = ReadEntry(FDestStream);
        if (code == 0)
            code = CompareStreams(ref, FDestStream, FSpeedLimit);
    } else {
        // From memory: the unpacked data is compared with the reference as it comes, with no
        // store between them; the results are those of CompareStreams after the unpacking.
        const qint64 atOpen = ref->SizeAtOpen();
        TCompareSink sink(ref, atOpen >= 0 ? atOpen : ref->size());
        code = ReadEntry(&sink);
        if (code == 0)
            code = sink.Result();
        if (sink.ReadError())
            SetSysError(sink.ReadError());
    }
    ReleaseStreams();
    FinishCopy(code);
}


// ---- restoring one entry to a file ------------------------------------------------------------

TZipExtractThread::TZipExtractThread(const QString &ADestName, const TZipFileInfo &AInfo, quint32 ADosTime,
                                     quint32 AAttributes, bool AFolderBitDamaged, quint32 ABufSize,
                                     QThread::Priority APriority)
    : TZipReadThread(ADestName, AInfo, ABufSize, APriority),
      FDosTime(ADosTime),
      FAttributes(AAttributes),
      FDamaged(AFolderBitDamaged)
{
}

TZipExtractThread::~TZipExtractThread()
{
    StopAndWait();
}

void TZipExtractThread::SetSource(QIODevice *ASource, TEncryption *AEncryption)
{
    FArchive = ASource;
    FCrypting = AEncryption;
}

quint32 TZipExtractThread::ZipError() const
{
    return ErrorCode() ? (ErrorCode() & 0xFFF) | ceOpZip : 0;
}

void TZipExtractThread::Execute()
{
    FinishCopy(FFailure ? FFailure : Restore());
}

quint32 TZipExtractThread::PrepareTarget()
{
    FPrepared = true;
    const quint32 attr = win::getFileAttributes(DestNameXL);
    if (attr != win::InvalidFileAttributes && attr != faArchive && !win::setFileAttributes(DestNameXL, faArchive)) {
        FSysErrMsg = SysErrorText(win::lastError());
        return ceSevError | ceAttributes;
    }
    return 0;
}

quint32 TZipExtractThread::Restore()
{
    // (where the owner knows that nothing lies under the name, nothing is looked at)
    quint32 code = FDestAbsent ? 0 : PrepareTarget();
    if (code)
        return code;
    QString temp;
    for (int attempt = 0; attempt < RestoreTempAttempts && !sDest; ++attempt) {
        temp = RestoreTempName(DestName, attempt);
        try {
            SetDestStream(new TWriteFileStream(temp, false, FileFlagSequentialScan, win::ShareNone));
        } catch (const EWriteFileStreamError &e) {
            FSysErrMsg = e.Message();
            if (e.ErrorCode() != 80 && e.ErrorCode() != 183)
                break;
        }
    }
    if (!sDest)
        return ceSevError | ceCreate;
    code = ReadEntry(sDest.get());
    if (code == 0 && UserBreak())
        code = ceUserBreak;
    // The entry's time goes on the file through its handle before it is closed; its attributes
    // as they read there tell whether they need setting at all.
    quint32 timeError = 0;
    quint32 current = win::InvalidFileAttributes;
    if (code == 0) {
        const TDateTime t = SafeFileDateToDateTime(int(FDosTime));
        auto *h = static_cast<THandleStream *>(sDest.get());
        if (t == 0) {
            timeError = win::ErrorInvalidParameter;
        } else {
            const FILETIME utc = LocalFileTimeToFileTime(DateTimeToFileTime(t));
            const quint64 w = (quint64(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
            if (!win::setFileTime(h->Handle(), nullptr, nullptr, &w))
                timeError = win::lastError();
            else
                current = win::getFileAttributesByHandle(h->Handle());
        }
    }
    ReleaseStreams();
    if (code) {
        win::deleteFile(temp);
        return code;
    }
    code = Commit(temp);
    if (code)
        return code;
    if (timeError) {
        FStep = TStep::Times;
        FSysErrMsg = SysErrorText(timeError);
        return ceSevWarning | ceTimestamp;
    }
    quint32 a = FAttributes;
    if (a == 0)
        a = faNormal;
    if (a != current && !win::setFileAttributes(DestNameXL, a & faSettable)) {
        FStep = TStep::Attributes;
        FSysErrMsg = SysErrorText(win::lastError());
        return ceSevWarning | ceAttributes;
    }
    if (FDamaged) {
        FSysErrMsg = FileConsts::rsFolderBitOnFile();
        return ceSevWarning | ceHeader;
    }
    return 0;
}

quint32 TZipExtractThread::Commit(const QString &temp)
{
    if (FDestAbsent && !FPrepared) {
        // The name is free: one rename that never replaces. Where it meets an entry after all, the
        // usual road follows.
        if (win::moveFile(temp, DestNameXL, 0))
            return 0;
        if (win::lastError() != win::ErrorAlreadyExists) {
            FSysErrMsg = SysErrorText(win::lastError());
            win::deleteFile(temp);
            return ceSevError | ceRename;
        }
        if (const quint32 code = PrepareTarget()) {
            win::deleteFile(temp);
            return code;
        }
    }
    if (!win::moveFile(temp, DestNameXL, win::MoveReplaceExisting)) {
        FSysErrMsg = SysErrorText(win::lastError());
        win::deleteFile(temp);
        return ceSevError | ceRename;
    }
    return 0;
}
