/*
 * Runs FTP uploads, downloads and comparisons on worker threads. An upload packs or encrypts into
 * a store when asked, sends the result and may fetch it back to verify. A download fetches packed
 * or encrypted data into a store and restores from there; a comparison fetches likewise but checks
 * the result against a local file. Uploads and downloads hook the client's OnWork for progress and
 * stop it through abort flags, which are cleared after the worker has ended. Each Execute passes
 * one error code along, lets a user break replace a transfer's result, and hands the code to
 * FinishCopy.
 */
#include "transfer/FtpThreads.h"

#include "foundation/AesLib.h"
#include "foundation/DateTimeUtils.h"
#include "transfer/EncFile.h"
#include "transfer/ExtFtp.h"
#include "transfer/FileErrors.h"
#include "transfer/GzFormat.h"
#include "transfer/SystemText.h"
#include "transfer/TempStore.h"
#include "transfer/WriteFileStream.h"

#include <QCoreApplication>
#include <QThread>
#include <cstring>

namespace {

// Stores of more than these sizes live in temporary files.
constexpr qint64 UploadStoreLimit = 52428800;   // zip, gzip and encrypted copies before upload
constexpr qint64 DownloadStoreLimit = 1048576;  // downloaded gzip and zip copies, verification data
constexpr qint64 EncryptedStoreLimit = 52428800; // downloaded encrypted copies, compare data

// A device that forwards to a store it does not own, so that a worker step working on sDest can
// write into a temporary store.
class TDeviceRef : public QIODevice
{
public:
    // Unbuffered, so no bytes are held back here and the target's position stays that of the last
    // access. The target must outlive this object.
    explicit TDeviceRef(QIODevice *target) : m_target(target) { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_target->size(); }
    bool seek(qint64 pos) override { return m_target->seek(pos) && QIODevice::seek(pos); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The target may have been moved directly in the meantime, so it is brought to this
        // device's position before each access.
        if (m_target->pos() != pos() && !m_target->seek(pos()))
            return -1;
        return m_target->read(data, maxSize);
    }
    qint64 writeData(const char *data, qint64 maxSize) override
    {
        if (m_target->pos() != pos() && !m_target->seek(pos()))
            return -1;
        return m_target->write(data, maxSize);
    }

private:
    QIODevice *m_target;
};

void waitUntilDone(const TCopyThread *worker)
{
    // Polls every 10 ms. On the application's main thread events are handled between polls, so
    // other handlers may run before this returns.
    while (!worker->Done()) {
        QThread::msleep(10);
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::processEvents();
    }
}

// Compares two stores from their starts: 0, size mismatch or different content.
quint32 compareData(QIODevice *a, QIODevice *b, quint32 bufSize)
{
    if (a->size() != b->size())
        return ceSevError | ceSize;
    a->seek(0);
    b->seek(0);
    QByteArray x(bufSize, Qt::Uninitialized), y(bufSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = a->read(x.data(), bufSize);
        const qint64 m = b->read(y.data(), bufSize);
        if (n < 0 || m < 0)
            return ceSevError | ceRead;
        // A shorter read on one side counts as a difference, so past this test n equals m and 0
        // means that both stores ended.
        if (n != m || std::memcmp(x.constData(), y.constData(), size_t(n)) != 0)
            return ceSevError | ceDifferent;
        if (n == 0)
            return 0;
    }
}

} // namespace

// ---- upload --------------------------------------------------------------------------------

TWriteFtpThread::TWriteFtpThread(TExtFtp *AFtp, const QString &ASourceName, const QString &ADestDir,
                                 const QString &ADestName, TEncryption *AEncryption, TCopyOptions AOptions,
                                 bool ASuspend, quint32 ABufSize, QThread::Priority APriority)
    : TGZipThread(ASourceName, ADestName, AEncryption, ASuspend, ABufSize, APriority),
      FFtp(AFtp),
      FZipCompress(AOptions.contains(TCopyOption::ZipCompress)),
      FVerify(AOptions.contains(TCopyOption::Verify)),
      FDestDir(ADestDir)
{
    FCompress = !FZipCompress && (AOptions.contains(TCopyOption::Compress));
    if (FZipCompress)
        FErrFlag = ceOpZip;
    else if (FCompress)
        FErrFlag = ceOpGzip;
    else if (AEncryption)
        FErrFlag = ceOpEncrypt;
    else
        FErrFlag = ceOpCopy;
    // Verification reads through the same client, so both directions are reported. The hook
    // captures this and must be removed before the object goes.
    FFtp->OnWork = [this](TWorkMode mode, qint64 count) {
        DoProgress(mode == TWorkMode::Write ? TFileAction::FtpWrite : TFileAction::FtpRead, true, count);
    };
}

TWriteFtpThread::~TWriteFtpThread()
{
    // The worker must have ended before the hook is cleared, since a running transfer still calls
    // it.
    StopAndWait();
    FFtp->OnWork = nullptr;
    // An abort sent while the worker ended must not stop the client's next listing or command.
    FFtp->ClearAbort();
}

void TWriteFtpThread::ReleaseThread()
{
    TGZipThread::ReleaseThread();
    FFtp->AbortTransfer();
    FFtp->Abort();
}

void TWriteFtpThread::CancelThread()
{
    TGZipThread::CancelThread();
    // Only flags cross the threads: the worker owns the client's connection while it runs.
    FFtp->AbortTransfer();
    FFtp->Abort();
    QThread::msleep(200);
    waitUntilDone(this);
    // Cleared after the wait; earlier, a transfer still running could miss the abort.
    FFtp->ClearAbort();
}

void TWriteFtpThread::Execute()
{
    AttachCrypting();
    quint32 code = Upload();
    DetachCrypting();
    ReleaseStreams();
    FinishCopy(code);
}

quint32 TWriteFtpThread::Upload()
{
    if (!GetFileData(SourceNameXL, SourceFileData))
        return ceSevError | ceNotFound;
    if (DestName.isEmpty())
        return ceSevError | ceCreate;
    quint32 err = 0;
    std::unique_ptr<QIODevice> src(THandleStream::OpenRead(SourceNameXL, &err));
    if (!src) {
        FSysErrMsg = SysErrorText(err);
        return ceSevError | ceOpen;
    }
    const qint64 size = SourceFileData.FileSize;
    const quint32 unixTime = FileTimeToUnixTime(SourceFileData.TimeStamps.LastWriteTime);
    TTempStore store;
    quint32 code = 0;
    QIODevice *data = nullptr;

    if (FZipCompress) {
        // The source size decides where the store lives, as the packed size is not known yet:
        // 60000000 bytes use a temporary file, exactly 52428800 stay in memory.
        code = store.Create(size > UploadStoreLimit ? TempFileName(QStringLiteral("zip.tmp")) : QString(), FSysErrMsg);
        if (code)
            return code;
        // A phase opens with false and its negated total; the OnWork calls then follow with true
        // and the bytes moved so far.
        DoProgress(TFileAction::FtpWrite, false, -size);
        SetSourceStream(src.release());
        // ReleaseStreams drops the stream objects, so it gets a forwarding wrapper and the store
        // itself survives for the upload.
        SetDestStream(new TDeviceRef(store.Device()));
        code = ZipFile(true);
        ReleaseStreams();
        if (code)
            return code;
        data = store.Device();
        data->seek(0);
        code = FFtp->Flush(data, DestName, false);
        FFileSize = size;
        // Checked before code, because an aborted transfer may also come back as an ordinary
        // error.
        if (UserBreak()) {
            QThread::msleep(1000);
            return ceUserBreak;
        }
        // a zip copy is verified like every other stored form: downloaded again and compared
        if (code == 0 && FVerify)
            code = VerifyUpload(data);
        return code;
    }

    bool viaStore = true;
    if (FCompress) {
        DoProgress(TFileAction::Compress, false, -size);
        code = store.Create(size > UploadStoreLimit ? TempFileName(QStringLiteral("gzip.tmp")) : QString(), FSysErrMsg);
        data = store.Device();
        // -1 marks an unencrypted member; UnpackCopy takes a mode of 0 or more as the sign to
        // decrypt.
        if (code == 0)
            code = WriteGzHeader(data, Filename(), FCrypting ? FCrypting->KeyMode() : -1, unixTime);
        // Taken after the header, so CTotal counts packed bytes alone: a start of 30 and an end of
        // 1030 give 1000.
        const qint64 start = code == 0 ? data->pos() : 0;
        // the same member as a local gzip copy, an empty file's too
        if (code == 0)
            code = DeflateData(src.get(), data, true, true);
        if (code == 0) {
            CTotal = data->pos() - start;
            // An encrypted member carries 0 in place of the checksum; UnpackCopy does not check
            // the trailer on that path.
            code = WriteGzTrailer(data, FCrypting ? 0 : FCrc);
        }
    } else if (FCrypting) {
        DoProgress(TFileAction::Encrypt, false, -size);
        code = store.Create(size > UploadStoreLimit ? TempFileName(QStringLiteral("encrypt.tmp")) : QString(), FSysErrMsg);
        data = store.Device();
        if (code == 0) {
            // The header is written in the clear, because DecryptCopy must read it before it can
            // decrypt what follows.
            const QByteArray header = BuildEncHeader(FCrypting->KeyMode(), unixTime, quint16(SourceFileData.FileAttr & 0xFFFF));
            if (data->write(header) != header.size())
                code = ceSevError | ceWrite;
        }
        if (code == 0)
            code = DeflateData(src.get(), data, false);
    } else {
        // A plain copy is sent straight from the source file, which src keeps open until Upload
        // returns.
        viaStore = false;
        data = src.get();
    }
    if (code)
        return code;

    const qint64 dataSize = data->size();
    DoProgress(TFileAction::FtpWrite, false, -dataSize);
    if (viaStore) {
        data->seek(0);
        // The control connection lay idle while the store was filled and the server may have
        // closed it, so the client reconnects in FDestDir before sending.
        if (!FFtp->ReConnect(FDestDir, true, true))
            return ceSevError | ceFtpConnect;
    }
    code = FFtp->Flush(data, DestName, false);
    FFileSize = dataSize;
    if (UserBreak()) {
        QThread::msleep(1000);
        return ceUserBreak;
    }
    if (code == 0 && FVerify)
        code = VerifyUpload(data);
    return code;
}

// Compares the stored form, packed or encrypted as it was sent, so no unpacking or key is needed.
// The caller need not rewind data, since compareData seeks both sides to 0.
quint32 TWriteFtpThread::VerifyUpload(QIODevice *data)
{
    const qint64 size = data->size();
    DoProgress(TFileAction::Verify, false, -size);
    DoProgress(TFileAction::FtpRead, false, -size);
    TTempStore copy;
    quint32 code =
        copy.Create(size > DownloadStoreLimit ? TempFileName(QStringLiteral("compare.tmp")) : QString(), FSysErrMsg);
    if (code)
        return code;
    code = FFtp->Fill(DestName, copy.Device());
    if (UserBreak())
        return ceUserBreak;
    if (code)
        return code;
    return compareData(data, copy.Device(), FBufSize);
}

// ---- download ------------------------------------------------------------------------------

TReadFtpThread::TReadFtpThread(TExtFtp *AFtp, const QString &ASourceName, const QString &ADestName, qint64 AFileSize,
                               TEncryption *AEncryption, bool ACompress, bool AZipCompress, bool ASuspend,
                               quint32 ABufSize, QThread::Priority APriority)
    : TGUnZipThread(ASourceName, ADestName, AEncryption, ASuspend, ABufSize, APriority),
      FFtp(AFtp),
      FZipCompress(AZipCompress),
      FGzCompress(ACompress && !AZipCompress),
      FFileSize(AFileSize)
{
    FErrFlag = FZipCompress ? ceOpZip : FGzCompress ? ceOpGunzip : ceOpCopy;
    // A download replaces the file it is made for (once it arrived whole and checked).
    FOverwrite = true;
    FFtp->OnWork = [this](TWorkMode mode, qint64 count) {
        if (mode == TWorkMode::Read)
            DoProgress(TFileAction::FtpRead, true, count);
    };
}

TReadFtpThread::~TReadFtpThread()
{
    StopAndWait();
    FFtp->OnWork = nullptr;
    // An abort sent while the worker ended must not stop the client's next listing or command.
    FFtp->ClearAbort();
}

void TReadFtpThread::ReleaseThread()
{
    TGUnZipThread::ReleaseThread();
    FFtp->AbortTransfer();
    FFtp->Abort();
}

void TReadFtpThread::CancelThread()
{
    TGUnZipThread::CancelThread();
    FFtp->AbortTransfer();
    FFtp->Abort();
    waitUntilDone(this);
    FFtp->ClearAbort();
}

quint32 TReadFtpThread::Download(QIODevice *D)
{
    // Arrival is counted as growth of D: 4096 of 5000 listed bytes give the text "4096 / 5000" and
    // ceSize.
    const qint64 start = D->size();
    quint32 code = FFtp->Fill(SourceName, D);
    // A download is complete only when the whole listed size arrived.
    if (code == 0 && D->size() - start != FFileSize) {
        FSysErrMsg = QStringLiteral("%1 / %2").arg(D->size() - start).arg(FFileSize);
        code = ceSevError | ceSize;
    }
    D->seek(0);
    return code;
}

// Expects S at its start and puts the stored time into FModTime. A zip copy is passed on whole; a
// gzip copy is read header first, and the mode found there selects the path with or without
// decryption.
quint32 TReadFtpThread::UnpackCopy(QIODevice *S, QIODevice *D)
{
    if (FZipCompress)
        return ExtractZipEntry(S, D, FModTime);
    QString name;
    quint32 time = 0;
    int mode = -1;
    qint64 cs = 0, us = 0;
    quint32 code = ReadGzHeader(S, name, time, mode, cs, us);
    if (code)
        return code;
    FModTime = time;
    if (mode >= 0) {
        if (!FCrypting)
            return ceSevError | ceDecrypt;
        DoProgress(TFileAction::Decrypt, false, -S->size());
        // The file's own mode takes over, as it may differ from the one set for this task.
        FCrypting->SetKeyMode(mode);
        TTempStore packed;
        code = packed.Create(S->size() > DownloadStoreLimit ? TempFileName(QStringLiteral("encrypt.tmp")) : QString(),
                             FSysErrMsg);
        if (code)
            return code;
        // The encrypted part lies between header and trailer: 1000 bytes with the header ending at
        // 30 and an 8-byte trailer leave 962.
        const qint64 L = S->size() - S->pos() - GzTrailerSize;
        QIODevice *p = packed.Device();
        switch (FCrypting->DecryptStreamEx(S, p, L, true, GetUserBreak())) {
        case TOpResult::Ok:
            break;
        case TOpResult::UserBreak:
            return ceUserBreak;
        default:
            return ceSevError | ceDecrypt;
        }
        DoProgress(TFileAction::Uncompress, false, -p->size());
        p->seek(0);
        return InflateStream(p, D, false, p->size());
    }
    DoProgress(TFileAction::Uncompress, false, -us);
    const qint64 start = S->pos();
    code = InflateGzData(S, D, true);
    if (code == 0) {
        // Must be taken before CheckGzTrailer, which reads on from where the packed data ended.
        CTotal = S->pos() - start;
        code = CheckGzTrailer(S, us);
    }
    return code;
}

// FCrypting must be set; the callers test it first. Reading the header moves S to the encrypted
// data, which runs to the end of S.
quint32 TReadFtpThread::DecryptCopy(QIODevice *S, QIODevice *D)
{
    DoProgress(TFileAction::Decrypt, false, -S->size());
    S->seek(0);
    TEncHeader h;
    const quint32 code = ReadCryptHeader(S, h, FCrypting);
    if (code)
        return code;
    // A stored time of 0 carries no information and must not overwrite FModTime.
    if (h.UnixTime != 0)
        FModTime = h.UnixTime;
    switch (FCrypting->DecryptStreamEx(S, D, S->size() - S->pos(), true, GetUserBreak())) {
    case TOpResult::Ok:
        return 0;
    case TOpResult::UserBreak:
        return ceUserBreak;
    default:
        return ceSevError | ceDecrypt;
    }
}

void TReadFtpThread::Execute()
{
    AttachCrypting();
    // The data goes to a temporary file beside the destination, which replaces the destination
    // only when the whole file arrived and every check passed.
    quint32 code = OpenRestoreTarget();
    bool plain = false;
    if (code == 0) {
        QIODevice *dest = sDest.get();
        if (FZipCompress || FGzCompress || FCrypting) {
            // Packed and encrypted copies are downloaded into a store (memory, or a temporary
            // file above the limit) and unpacked from there.
            const bool packedCopy = FZipCompress || FGzCompress;
            DoProgress(TFileAction::FtpRead, false, -FFileSize);
            TTempStore packed;
            // The limits differ: 2097152 bytes go to a temporary file when packed but stay in
            // memory when encrypted without packing.
            const qint64 limit = packedCopy ? DownloadStoreLimit : EncryptedStoreLimit;
            const QString tmpName = packedCopy ? QStringLiteral("gzip.tmp") : QStringLiteral("encrypt.tmp");
            code = packed.Create(FFileSize > limit ? TempFileName(tmpName) : QString(), FSysErrMsg);
            if (code == 0)
                code = Download(packed.Device());
            if (code == 0)
                code = packedCopy ? UnpackCopy(packed.Device(), dest) : DecryptCopy(packed.Device(), dest);
        } else {
            plain = true;
            DoProgress(TFileAction::FtpRead, false, -FFileSize);
            code = Download(dest);
        }
    }
    DetachCrypting();
    // Overrides whatever code the stopped step returned, so EndRestore sees a break and not an
    // error or a success.
    if (UserBreak()) {
        if (plain)
            QThread::msleep(1000);
        code = ceUserBreak;
    }
    // Must run for failures too, as the code tells it whether the temporary file may replace the
    // destination, and its own result is what gets reported.
    code = EndRestore(code);
    FinishCopy(code);
}

// ---- compare -------------------------------------------------------------------------------

void TCompareFtpThread::Execute()
{
    // The local file is DestNameXL, here opened for reading; the remote one is SourceName, fetched
    // by Download. Fetched and unpacked data go to temporary stores, so neither side is changed.
    AttachCrypting();
    quint32 code = 0;
    std::unique_ptr<QIODevice> local;
    if (!GetFileData(DestNameXL, SourceFileData)) {
        code = ceSevError | ceNotFound;
    } else {
        quint32 err = 0;
        local.reset(THandleStream::OpenRead(DestNameXL, &err));
        if (!local) {
            FSysErrMsg = SysErrorText(err);
            code = ceSevError | ceOpen;
        }
    }
    bool plain = false;
    if (code == 0) {
        const qint64 localSize = SourceFileData.FileSize;
        if (FZipCompress || FGzCompress) {
            DoProgress(TFileAction::FtpRead, false, -FFileSize);
            TTempStore packed, unpacked;
            code = packed.Create(FFileSize > DownloadStoreLimit ? TempFileName(QStringLiteral("gzip.tmp")) : QString(),
                                 FSysErrMsg);
            if (code == 0)
                code = Download(packed.Device());
            if (code == 0) {
                // The expected size merely picks memory or a temporary file. The local size serves
                // as a guess, and a readable gzip header gives the stored one.
                qint64 expected = localSize;
                if (FGzCompress) {
                    QString name;
                    quint32 time = 0;
                    int mode = -1;
                    qint64 cs = 0, us = 0;
                    // A bad header is passed over here, because UnpackCopy reads it again and
                    // returns the error.
                    if (ReadGzHeader(packed.Device(), name, time, mode, cs, us) == 0)
                        expected = us;
                    // Without this rewind UnpackCopy would look for the header behind the header.
                    packed.Device()->seek(0);
                }
                code = unpacked.Create(expected > DownloadStoreLimit ? TempFileName(QStringLiteral("unzip.tmp")) : QString(),
                                       FSysErrMsg);
            }
            if (code == 0)
                code = UnpackCopy(packed.Device(), unpacked.Device());
            if (code == 0) {
                DoProgress(TFileAction::Verify, false, -localSize);
                unpacked.Device()->seek(0);
                code = CompareStreams(local.get(), unpacked.Device(), false);
            }
        } else {
            TTempStore data;
            code = data.Create(FFileSize > EncryptedStoreLimit ? TempFileName(QStringLiteral("compare.tmp")) : QString(),
                               FSysErrMsg);
            if (code == 0 && FCrypting) {
                DoProgress(TFileAction::FtpRead, false, -FFileSize);
                // Goes out of scope once the decryption is done, so the encrypted copy is not kept
                // during the comparison.
                TTempStore packed;
                code = packed.Create(FFileSize > EncryptedStoreLimit ? TempFileName(QStringLiteral("encrypt.tmp")) : QString(),
                                     FSysErrMsg);
                if (code == 0)
                    code = Download(packed.Device());
                if (code == 0)
                    code = DecryptCopy(packed.Device(), data.Device());
            } else if (code == 0) {
                plain = true;
                DoProgress(TFileAction::FtpRead, false, -FFileSize);
                code = Download(data.Device());
            }
            if (code == 0) {
                DoProgress(TFileAction::Verify, false, -localSize);
                // DecryptCopy leaves the store at its end, so the comparison must rewind it.
                data.Device()->seek(0);
                code = CompareStreams(local.get(), data.Device(), false);
            }
        }
    }
    local.reset();
    DetachCrypting();
    if (UserBreak()) {
        if (plain)
            QThread::msleep(1000);
        code = ceUserBreak;
    }
    FinishCopy(code);
}
