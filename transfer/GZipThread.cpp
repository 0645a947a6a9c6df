/*
 * Writes one source file as a gzip copy, a one-entry zip or an encrypted copy, and reads such a
 * copy back to verify it. Execute makes the gzip form; the zip and encryption methods are separate
 * entry points for other callers. For compressed and encrypted copies the data is deflated into a
 * temporary store first and encrypted from there. The writing methods leave the checksum and sizes
 * in FCrc, UTotal and CTotal, which the trailers, zip headers and verifying methods use, so a copy
 * is verified after it is written and with the same object.
 */
#include "GZipThread.h"

#include "foundation/AesLib.h"
#include "foundation/DateTimeUtils.h"
#include "transfer/EncFile.h"
#include "transfer/FileErrors.h"
#include "transfer/GzFormat.h"
#include "transfer/TempStore.h"
#include "transfer/WriteFileStream.h"
#include "transfer/ZipFormat.h"

#include <QBuffer>

namespace {

// Files up to this size are copied into memory first and written in one go.
constexpr qint64 GzInMemoryLimit = 1024 * 1024;

QString nameWithoutFolders(const QString &path)
{
    // With neither separator present both searches give -1, so mid(0) returns the whole name.
    // "C:a.txt" gives "a.txt".
    const qsizetype i = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':')));
    return path.mid(i + 1);
}

// Windows code of a stream's last failure, 0 when it has none.
quint32 winErrorOf(QIODevice *s)
{
    // A stream of another class, such as a memory buffer, or a null pointer fails the cast and
    // reports 0.
    if (auto *h = dynamic_cast<THandleStream *>(s))
        return h->LastWinError();
    return 0;
}

// The code of an encryption that ended early. A destination that could not take the bytes is a
// failed write (a full volume stops the run, as with every other form of copy); anything else
// is a failure of the encryption.
quint32 encryptionFailure(QIODevice *Dest, QString &SysErrMsg)
{
    const quint32 e = winErrorOf(Dest);
    if (e == 0)
        return ceSevError | ceEncrypt;
    SysErrMsg = SysErrorText(e);
    return ceSevError | (e == 112 ? ceDiskFull : ceWrite);
}

} // namespace

TGZipThread::TGZipThread(const QString &ASourceName, const QString &ADestName, TEncryption *AEncryption,
                         bool ASuspend, quint32 ABufSize, QThread::Priority APriority)
    : TCopyThread(ASourceName, ADestName, ASuspend, ABufSize, APriority),
      FCrypting(AEncryption)
{
    FErrFlag = ceOpGzip;
    FCompress = true;
}

TGZipThread::~TGZipThread() = default;

QString TGZipThread::Filename() const
{
    // A name set explicitly wins over the name taken from the source path; it is the one stored in
    // gzip and zip headers.
    return FNameSet ? FName : nameWithoutFolders(SourceName);
}

void TGZipThread::AttachCrypting()
{
    if (!FCrypting)
        return;
    // Lets a long encryption pause and report progress like the thread's own loops.
    FCrypting->SetEvent(PauseEvent());
    FCrypting->SetOnProgress(ProgressRelay());
}

void TGZipThread::DetachCrypting()
{
    if (!FCrypting)
        return;
    // The encryption object comes from outside and may outlive this thread, so it must not keep
    // pointers into it.
    FCrypting->SetEvent(nullptr);
    FCrypting->SetOnProgress(nullptr);
}

void TGZipThread::Execute()
{
    AttachCrypting();
    const quint32 code = GZipFile();
    DetachCrypting();
    FinishCopy(code);
}

quint32 TGZipThread::WriteGzHeader(QIODevice *stream, const QString &name, int aesMode, quint32 unixTime)
{
    const QByteArray h = BuildGzHeader(name, aesMode, unixTime);
    return WriteBlock(stream, h.constData(), h.size());
}

quint32 TGZipThread::WriteGzTrailer(QIODevice *stream, quint32 crc)
{
    const QByteArray t = BuildGzTrailer(crc, quint64(UTotal));
    quint32 code = WriteBlock(stream, t.constData(), t.size());
    if (code)
        return code;
    // The sizes are known only now but belong in the header. The position is remembered, the sizes
    // are written at their fixed offset, and the stream goes back to its end. GzSizesOffset counts
    // from the start of the stream, so the header must have been written at position 0.
    const qint64 end = stream->pos();
    const QByteArray sizes = BuildGzSizes(CTotal, UTotal);
    if (!stream->seek(GzSizesOffset))
        return WriteFailure(stream, -1, sizes.size());
    code = WriteBlock(stream, sizes.constData(), sizes.size());
    if (code == 0 && !stream->seek(end))
        code = WriteFailure(stream, -1, 0);
    return code;
}

quint32 TGZipThread::GZipFile()
{
    quint32 code = OpenStreams();
    if (code) {
        ReleaseStreams();
        return code;
    }
    QIODevice *src = sSource.get();
    QIODevice *file = sDest.get();
    // A small file's copy is put together in memory (header, data, trailer with its sizes) and
    // written in one go: the same bytes in one write instead of four writes and two seeks.
    QBuffer whole;
    // The limit is inclusive. The file must be at position 0 because the sizes are patched at an
    // absolute offset inside the buffer; open comes last, so the buffer is opened only when the
    // other conditions hold.
    const bool inMemory = !FCrypting && SourceFileData.FileSize <= GzInMemoryLimit && !file->isSequential()
                          && file->pos() == 0 && whole.open(QIODevice::ReadWrite);
    QIODevice *dst = inMemory ? &whole : file;
    // A mode of -1 marks the copy as not encrypted; readers test for a negative mode.
    const int m = FCrypting ? FCrypting->KeyMode() : -1;
    code = WriteGzHeader(dst, Filename(), m, FileTimeToUnixTime(SourceFileData.TimeStamps.LastWriteTime));
    // Taken after the header, so that CTotal counts the data alone.
    const qint64 start = dst->pos();
    TTempStore store;
    QIODevice *target = dst;
    if (code == 0 && FCrypting) {
        const bool inFile = SourceFileData.FileSize > TempInMemoryLimit;
        code = store.Create(inFile ? TempFileName(QStringLiteral("encrypt.tmp")) : QString(), FSysErrMsg);
        // Without encryption target stays dst and the data is deflated straight into the copy.
        target = store.Device();
    }
    if (code == 0) {
        DoProgress(TFileAction::Compress, false, -SourceFileData.FileSize);
        code = DeflateStream(src, target, !FCrypting);
    }
    // The source must deliver exactly the size noted when it was opened. If 1000 bytes were
    // expected and 900 read, the copy fails as a read error, even when the stream reports no
    // Windows error.
    if (code == 0 && SourceFileData.FileSize != UTotal) {
        SetSysError(winErrorOf(src));
        code = ceSevError | ceRead;
    }
    if (code == 0 && FCrypting) {
        DoProgress(TFileAction::Encrypt, false, -target->size());
        // Deflating left the store at its end; without the rewind nothing would be encrypted.
        target->seek(0);
        switch (FCrypting->EncryptStreamEx(target, dst, true, GetUserBreak())) {
        case TOpResult::Ok: break;
        case TOpResult::UserBreak: code = ceUserBreak; break;
        default: code = encryptionFailure(dst, FSysErrMsg); break;
        }
    }
    if (code == 0) {
        // Must come before the trailer is written: WriteGzTrailer stores CTotal in the header, and
        // the trailer's bytes do not belong to it.
        CTotal = dst->pos() - start;
        // An encrypted copy gets a zero CRC; VerifyGz checks it by decrypting instead of comparing
        // checksums.
        code = WriteGzTrailer(dst, FCrypting ? 0 : FCrc);
    }
    // After a failure nothing of the buffer reaches the file.
    if (code == 0 && inMemory)
        code = WriteBlock(file, whole.data().constData(), whole.size());
    store.Close();
    // As for a plain copy: the times (and what the owner needs to know of the copy) go through
    // the open handle, not by name after the close.
    FTimesThroughHandle = true;
    // Called with the failure code as well, so a failed copy is also finished here. The flag is
    // set for this one call and cleared again.
    code = FinishCopyOfSource(code);
    FTimesThroughHandle = false;
    return code;
}

quint32 TGZipThread::VerifyGz()
{
    quint32 code = OpenForVerify(DestNameXL);
    if (code)
        return code;
    QIODevice *copy = sDest.get();
    // Keeps the checksum from the writing pass, since inflating the copy computes FCrc anew.
    const quint32 c = FCrc;
    QString name;
    quint32 time = 0;
    int mode = -1;
    qint64 cs = 0, us = 0;
    code = ReadGzHeader(copy, name, time, mode, cs, us);
    const qint64 written = UTotal;
    FCrc = 0;
    UTotal = 0;
    if (code == 0 && mode < 0) {
        DoProgress(TFileAction::Verify, false, -us);
        // With no destination the data is unpacked just for its checksum and then dropped.
        code = InflateGzData(copy, nullptr, true);
        if (code == 0 && FCrc != c)
            code = ceSevError | ceVerify;
    } else if (code == 0) {
        DoProgress(TFileAction::Verify, false, -cs);
        // The mode recorded in the copy is used, not the one set at the moment. Without an
        // encryption object the result stays Error and verification fails.
        if (FCrypting)
            FCrypting->SetKeyMode(mode);
        const TOpResult r = FCrypting ? FCrypting->DecryptStreamEx(copy, nullptr, cs, true, GetUserBreak()) : TOpResult::Error;
        if (r == TOpResult::UserBreak)
            code = ceUserBreak;
        else if (r != TOpResult::Ok)
            code = ceSevError | ceVerify;
        UTotal = written; // the ratio stays that of the copy
        // Decrypting gives no checksum of the plain data to compare, so the value from the writing
        // pass is put back.
        FCrc = c;
    }
    ReleaseStreams();
    return code;
}

quint32 TGZipThread::DeflateData(QIODevice *S, QIODevice *dest, bool compress, bool DeflateEmpty)
{
    quint32 code = 0;
    const qint64 start = dest->pos();
    // Counts from the current position, so S may already stand past its start.
    const qint64 size = S->size() - S->pos();
    // Empty data is stored as it is unless DeflateEmpty asks for a deflate stream.
    const bool deflate = compress && (size > 0 || DeflateEmpty);
    if (FCrypting && deflate) {
        DoProgress(TFileAction::Compress, false, -size);
        TTempStore store;
        code = store.Create(size > TempInMemoryLimit ? TempFileName(QStringLiteral("encrypt.tmp")) : QString(),
                            FSysErrMsg);
        if (code == 0)
            code = DeflateStream(S, store.Device(), false);
        // Checked before encrypting, so a source that came up short is not encrypted into the
        // copy.
        if (code == 0 && size != UTotal) {
            SetSysError(winErrorOf(S));
            code = ceSevError | ceRead;
        }
        if (code == 0) {
            QIODevice *t = store.Device();
            DoProgress(TFileAction::Encrypt, false, -t->size());
            t->seek(0);
            const TOpResult r = FCrypting->EncryptStreamEx(t, dest, true, GetUserBreak());
            if (r == TOpResult::UserBreak)
                code = ceUserBreak;
            else if (r != TOpResult::Ok)
                code = encryptionFailure(dest, FSysErrMsg);
        }
    } else if (FCrypting) {
        // No deflate or copy pass runs here to count the bytes, so the total is set by hand.
        UTotal = size;
        DoProgress(TFileAction::Encrypt, false, -size);
        const TOpResult r = FCrypting->EncryptStreamEx(S, dest, true, GetUserBreak());
        if (r == TOpResult::UserBreak)
            code = ceUserBreak;
        else if (r != TOpResult::Ok)
            code = encryptionFailure(dest, FSysErrMsg);
    } else {
        if (deflate) {
            DoProgress(TFileAction::Compress, false, -size);
            code = DeflateStream(S, dest, true);
        } else {
            DoProgress(TFileAction::Copy, false, -size);
            code = CopyData(S, dest, true, size);
        }
        if (code == 0 && size != UTotal) {
            SetSysError(winErrorOf(S));
            code = ceSevError | ceRead;
        }
    }
    // Measured on dest, so it includes whatever encryption adds to the data. It is set after a
    // failure too.
    CTotal = dest->pos() - start;
    return code;
}

quint32 TGZipThread::ZipFile(bool compress)
{
    // Expects both streams to be open already and leaves releasing them to the caller. The copy
    // has to start at position 0, where the local header is rewritten later.
    QIODevice *src = sSource.get();
    QIODevice *dst = sDest.get();
    const qint64 size = SourceFileData.FileSize;
    TZipEntryRecord e;
    bool utf8 = false;
    e.Name = EncodeZipName(Filename(), utf8);
    e.Flag = ZipFlagSingleCopy | (utf8 ? ZipFlagUtf8 : 0);
    if (FCrypting) {
        e.Version = 51;
        e.Flag |= ZipFlagEncrypted;
        // Method only says that the entry is AES-encrypted; the real compression method goes into
        // AesMethod.
        e.Method = ZipMethodAes;
        compress = true;
        // A source of 19 bytes gets AES version 2, one of 20 bytes version 1.
        e.AesVersion = size < 20 ? 2 : 1;
        e.AesMode = FCrypting->KeyMode();
        e.AesMethod = size > 0 ? ZipMethodDeflated : ZipMethodStored;
    } else {
        e.Version = size > ZipLargeFileLimit ? 45 : 20;
        if (compress && size > 0) {
            e.Method = ZipMethodDeflated;
            e.Flag |= ZipFlagDeflated;
        }
    }
    // Decided from the source size before any data is written. The local header is later
    // overwritten in place, so its length must not change, or it would run into the data or leave
    // a gap.
    e.LocalZip64 = size > ZipLargeFileLimit;
    const int dos = FileTimeToLocalDosTime(SourceFileData.TimeStamps.LastWriteTime);
    // A time that DOS format cannot hold is stored as 0.
    e.DosTime = dos == -1 ? 0 : quint32(dos);
    e.ExternalAttr = SourceFileData.FileAttr & 0xFFFF;

    // This first header reserves the space; its checksum and sizes are not known until the data
    // has been written.
    const QByteArray local = BuildZipLocalHeader(e);
    quint32 code = WriteBlock(dst, local.constData(), local.size());
    if (code == 0)
        code = DeflateData(src, dst, compress);
    if (code)
        return code;
    e.Crc = FCrc;
    e.CSize = CTotal;
    e.USize = UTotal;
    // The data ends here and the central directory begins, so this is also the position to return
    // to after patching.
    const qint64 dirOffset = dst->pos();
    const QByteArray patched = BuildZipLocalHeader(e);
    if (!dst->seek(0) || dst->write(patched) != patched.size() || !dst->seek(dirOffset)) {
        // Code 5 supplies the message when the stream has no Windows error of its own.
        FSysErrMsg = SysErrorText(winErrorOf(dst) ? winErrorOf(dst) : 5);
        return ceWrite;
    }
    const QByteArray central = BuildZipCentralHeader(e, true);
    TZipEndInfo end;
    end.EntriesThisDisk = end.TotalEntries = 1;
    end.DirSize = central.size();
    end.DirOffset = dirOffset;
    // With the directory at 1000 and 80 bytes long, the end records start at 1080.
    end.EndOffset = dirOffset + central.size();
    const QByteArray tail = central + BuildZipEndRecords(end, true);
    if (dst->write(tail) != tail.size()) {
        FSysErrMsg = SysErrorText(winErrorOf(dst) ? winErrorOf(dst) : 5);
        return ceWrite;
    }
    return 0;
}

quint32 TGZipThread::VerifyZipFile()
{
    quint32 code = OpenForVerify(DestNameXL);
    if (code)
        return code;
    QIODevice *copy = sDest.get();
    TZipFileInfo info;
    const qint64 written = UTotal;
    const quint32 crc = FCrc;
    // A copy whose local header cannot be read ends as ceHeader; the streams are released first,
    // as on the later exits.
    if (!ReadZipLocalHeader(copy, info)) {
        ReleaseStreams();
        return ceHeader;
    }
    FCrc = 0;
    UTotal = 0;
    if (info.Flag & ZipFlagEncrypted) {
        DoProgress(TFileAction::Verify, false, -info.CSize);
        TOpResult r = TOpResult::Error;
        if (FCrypting) {
            FCrypting->SetKeyMode(info.KeyMode);
            r = FCrypting->DecryptStreamEx(copy, nullptr, info.CSize, true, GetUserBreak());
        }
        if (r == TOpResult::UserBreak)
            code = ceUserBreak;
        else if (r != TOpResult::Ok)
            code = ceSevError | ceVerify;
        // Decryption has its own check, so the totals of the writing pass are put back.
        UTotal = written;
        FCrc = crc;
    } else {
        DoProgress(TFileAction::Verify, false, -info.USize);
        // Reading is limited to CSize, because the central directory follows the data in the same
        // file.
        if (info.Method == ZipMethodDeflated)
            code = InflateStream(copy, nullptr, true, info.CSize);
        else
            code = CopyData(copy, nullptr, true, info.CSize);
        // Compared with the checksum in the copy's own header, whereas VerifyGz uses the one kept
        // from writing.
        if (code == 0 && FCrc != info.Crc)
            code = ceSevError | ceVerify;
    }
    ReleaseStreams();
    return code;
}

quint32 TGZipThread::EncryptFile()
{
    quint32 code = OpenStreams();
    if (code) {
        ReleaseStreams();
        return code;
    }
    QIODevice *src = sSource.get();
    QIODevice *dst = sDest.get();
    DoProgress(TFileAction::Encrypt, false, -SourceFileData.FileSize);
    // FCrypting must be set: this method has no plain form. The order is fixed: this header, the
    // encryption's own header, the blocks, then its trailer.
    const QByteArray header = BuildEncHeader(FCrypting->KeyMode(),
                                             FileTimeToUnixTime(SourceFileData.TimeStamps.LastWriteTime),
                                             quint16(SourceFileData.FileAttr & 0xFFFF));
    code = WriteBlock(dst, header.constData(), header.size());
    if (code == 0 && !FCrypting->WriteHeader(dst))
        code = encryptionFailure(dst, FSysErrMsg);
    char *buf = Buffer();
    while (code == 0) {
        WaitForPause();
        qint64 n = 0;
        // One read may return less than asked for. With a 65536-byte buffer, a file of 100000
        // bytes gives blocks of 65536 and 34464; one of exactly 65536 gives a full block and then
        // an empty one that ends the loop.
        while (n < qint64(FBufSize)) { // a whole block unless the file ends
            const qint64 r = src->read(buf + n, qint64(FBufSize) - n);
            if (r <= 0) {
                if (r < 0 && !SetSysError(winErrorOf(src)))
                    FSysErrMsg = src->errorString();
                if (r < 0)
                    n = -1;
                break;
            }
            n += r;
        }
        if (n < 0) {
            code = ceSevError | ceRead;
            break;
        }
        UTotal += n;
        DoProgress(TFileAction::Encrypt, true, UTotal);
        // Encrypts in place, so from here on buf no longer holds the source data.
        FCrypting->EncryptBlock(buf, n);
        if (n > 0) {
            const quint32 w = WriteBlock(dst, buf, n);
            // The low byte is the kind of failure without the severity flag. A full disk keeps its
            // code; other failures are worked out from the stream's last error.
            if (w)
                code = (w & 0xFF) == ceDiskFull ? w : encryptionFailure(dst, FSysErrMsg);
            else
                PushToDisk(dst);
        }
        if (code == 0 && UserBreak())
            code = ceUserBreak;
        // A short block means the source has ended.
        if (n < qint64(FBufSize))
            break;
    }
    // Skipped after a failure or a user break, so an incomplete copy does not get a valid ending.
    if (code == 0 && !FCrypting->WriteTrailer(dst))
        code = encryptionFailure(dst, FSysErrMsg);
    if (code == 0 && SourceFileData.FileSize != UTotal)
        code = ceSevError | ceRead;
    return FinishCopyOfSource(code);
}

quint32 TGZipThread::VerifyEncrypted()
{
    quint32 code = OpenForVerify(DestNameXL);
    if (code)
        return code;
    QIODevice *copy = sDest.get();
    DoProgress(TFileAction::Verify, false, -UTotal);
    TEncHeader h;
    // Leaves the copy at the start of the encrypted data, so the decryption below covers the rest
    // of the file.
    if (ReadCryptHeader(copy, h, FCrypting) != 0) {
        ReleaseStreams();
        return ceRead;
    }
    // There is no destination: the decrypted bytes are dropped and the result alone decides
    // whether the copy is good.
    const TOpResult r = FCrypting->DecryptStreamEx(copy, nullptr, copy->size() - copy->pos(), true, GetUserBreak());
    if (r == TOpResult::UserBreak)
        code = ceUserBreak;
    else if (r != TOpResult::Ok)
        code = ceSevError | ceVerify;
    ReleaseStreams();
    return code;
}
