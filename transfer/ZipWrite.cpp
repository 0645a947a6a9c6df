/*
 * Builds a zip archive, whole or split into segments, by appending local headers and entry data to
 * one open stream and then the central directory. An entry added directly gets a header with
 * provisional sizes that is patched once its data is written; a small queued file is first made in
 * memory by a worker thread and written with its final header. PumpQueue writes queued entries
 * strictly from the front, and the direct adding calls flush the queue first, so entries keep the
 * order of the calls. FileList receives a header only when its entry is complete, and
 * WriteDirectory turns that list into the directory, so it has to follow the last entry. Segment
 * changes, deleting and renaming close the stream first, and without a stream the write paths
 * report an error.
 */
#include "transfer/ZipWrite.h"

#include "foundation/AesLib.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/DriveUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "transfer/BlockDeflate.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "transfer/FileConsts.h"
#include "transfer/FileErrors.h"
#include "transfer/GZipThread.h"
#include "transfer/TempStore.h"
#include "transfer/WriteFileStream.h"
#include "transfer/ZipThreads.h"
#include "transfer/ZipUtils.h"
#include "transfer/ZipWorkers.h"

#include <QAbstractEventDispatcher>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtEndian>
#include <cmath>
#include <exception>

namespace {

// First size that no longer fits a 32-bit size field; an entry that reaches it needs a local
// header made with LocalZip64.
constexpr quint64 k4G = 0x100000000ULL;

// Compressed size in thousandths of the original, rounded: 250 of 1000 bytes give 250. -1 means
// there is no ratio to show: stored or empty entries, and data that did not shrink. Because of the
// rounding, 9996 of 10000 bytes count as 1000 and give -1 too.
int ratioOf(qint64 csize, qint64 usize, bool compressed)
{
    if (!compressed || usize <= 0)
        return -1;
    const int r = int(std::llround(1000.0 * double(csize) / double(usize)));
    return r >= 1000 ? -1 : r;
}

// A time that cannot be converted comes back as -1; it becomes 0 here, as the cast would otherwise
// put 0xFFFFFFFF into the header.
quint32 localDosTime(quint64 fileTime)
{
    const int dos = FileTimeToLocalDosTime(U64ToFileTime(fileTime));
    return dos == -1 ? 0 : quint32(dos);
}

} // namespace

namespace {

// Files up to this size are compressed into memory by a worker of the queue; larger ones are
// added straight into the archive when their turn comes.
constexpr qint64 QueuedSizeLimit = 8 << 20;

} // namespace

// One entry waiting for its turn, in one of three forms: a folder (IsDir), a file whose data
// Worker makes in memory, or a file without a worker that AddFileNow adds when it reaches the
// front. Data is declared before Worker, so destruction ends the worker first and releases its
// output buffer afterwards.
struct TZipWrite::TQueuedFile
{
    QString SourceName;
    QString FileName;
    bool Compress = false;
    // Called once by WriteQueued with the ratio or the error, in the thread that pumps the queue.
    // Entries thrown away by DropQueue are not reported.
    TZipAddDone Done;
    // Filled by QueueFile for stored and encrypted files; for deflated ones WriteQueued copies it
    // from the worker, which looked up the source itself.
    TWin32FindData FileData;
    quint32 FindCode = 0; // the source could not be found
    QString FindMsg;
    std::shared_ptr<QByteArray> Data;        // the entry's data, made by Worker
    std::unique_ptr<TZipWriteThread> Worker; // null: added the AddFile way
    bool IsDir = false;                      // a folder entry (QueueDir)
};

// An AMaxSize of 0 or less makes an archive that is not split, and fMaxSize == 0 stands for that
// from here on.
TZipWrite::TZipWrite(const QString &ZipName, const QString &BasicDirectory, qint64 AMaxSize,
                     const QString &Password, int AKeyMode, int ABufSize)
    : TZip(ZipName, Password, AKeyMode, ABufSize, TZipOpenMode::Create),
      fMaxSize(AMaxSize > 0 ? AMaxSize : 0)
{
    FBaseDir = BasicDirectory.isEmpty() ? QString() : AddPathDelimiter(BasicDirectory);
    // The split marker takes the first four bytes of the first segment. It is written before any
    // entry, so the first local header of a split archive is at offset 4 and the marker counts
    // towards the segment's size.
    if (fMaxSize > 0) {
        QByteArray marker(4, 0);
        qToLittleEndian(ZipSplitMarker, marker.data());
        QString msg;
        if (WriteBytes(marker, msg))
            throw EZipError(SafeFormatError(FileConsts::rsErrorCreating(), {ZipName}), ceSevError | ceCreate, msg);
    }
}

// A positive FMaxWorkers is taken as it is; otherwise the default is capped by the thread count
// TBlockDeflate gives for this priority.
int TZipWrite::MaxWorkers() const
{
    return FMaxWorkers > 0 ? FMaxWorkers : qMin(DefaultMaxWorkers, TBlockDeflate::ThreadsFor(ThreadPriority()));
}

TZipWrite::TZipWrite(const QString &ZipName, const QString &BasicDirectory, const QString &Password, int AKeyMode,
                     int ABufSize)
    : TZipWrite(ZipName, BasicDirectory, 0, Password, AKeyMode, ABufSize)
{
}

// The queue has to go before the threads: its workers run on FWorkers, and Put keeps a thread set
// for the next writer only when no job waits and every thread sleeps. Entries still queued are
// dropped, not written.
TZipWrite::~TZipWrite()
{
    DropQueue();
    TZipWorkers::Put(std::move(FWorkers));
}

// ---- helpers ----------------------------------------------------------------------------------

quint32 TZipWrite::WriteBytes(const QByteArray &b, QString &msg)
{
    // Errors come back as a code with the system's text in msg; the callers decide whether to
    // throw. FStream is null after DeleteZipFile, RenameZipFile or a NewSegment that failed after
    // closing the file, and this check turns later writes into an ordinary error.
    if (!FStream) {
        msg = SysErrorText(6); // no open archive file
        return ceSevError | ceWrite;
    }
    const qint64 n = FStream->write(b);
    if (n == b.size())
        return 0;
    // A write that takes fewer bytes than asked without leaving a Windows error is treated as a
    // full disk.
    const quint32 err = FStream->LastWinError();
    msg = SysErrorText(err ? err : win::ErrorDiskFull);
    return ceSevError | ((err == 0 || err == win::ErrorDiskFull) ? ceDiskFull : ceWrite);
}

// True when ASpace more bytes would pass the segment limit; an exact fit stays. With a limit of
// 1000 and the position at 900, 100 bytes fit and 101 do not. It only answers the question: the
// caller has to call NewSegment.
bool TZipWrite::CheckSegment(qint64 ASpace) const
{
    return fMaxSize > 0 && FStream && FStream->pos() + ASpace > fMaxSize;
}

// Name under which a path is stored. With the base "C:\Data\" the file "c:\data\Sub\a.txt" becomes
// "Sub\a.txt". The delimiter added in the constructor keeps "C:\Database\a.txt" from matching;
// such a path outside the base loses its drive and its leading backslashes instead.
QString TZipWrite::RelativeName(const QString &path) const
{
    if (!FBaseDir.isEmpty() && path.startsWith(FBaseDir, Qt::CaseInsensitive))
        return path.mid(FBaseDir.size());
    QString s = StripDrive(path);
    while (s.startsWith(QLatin1Char('\\')))
        s.remove(0, 1);
    return s;
}

// Encrypts a two-byte little-endian length, the name and random filler. Names under 31 bytes are
// filled up to 31, so a 5-byte name gets 26 filler bytes and the block is 33 bytes long, which
// hides the length of short names. The length in front tells where the name ends and the filler
// begins.
QByteArray TZipWrite::EncryptName(const QByteArray &name)
{
    QByteArray block;
    char len[2];
    qToLittleEndian(quint16(name.size()), len);
    block.append(len, 2);
    block.append(name);
    for (qsizetype i = name.size(); i < 31; ++i)
        block.append(char(0x21 + QRandomGenerator::system()->bounded(0x40)));
    FEncryption->SetKeyMode(PkExtraCrypt.Mode);
    return FEncryption->EncryptBytes(block);
}

// Writes the header again over the one at h.Offset, now with CRC and sizes, and returns to the end
// of the data. It must have the same length as the first one, or it would run into the data behind
// it, and it must still lie in the open segment, because Offset is a position in that file.
quint32 TZipWrite::PatchLocalHeader(const TPkHeader &h, QString &msg)
{
    const TZipEntryRecord e = h.Record();
    // LocalZip64 was settled before the data was read. It cannot be switched on now: the ZIP64
    // sizes need room in the header that was not reserved.
    if (!e.LocalZip64 && (quint64(h.CSize) >= k4G || quint64(h.USize) >= k4G)) {
        // grew beyond what the header can hold while it was read
        msg.clear();
        return ceSevError | ceSize;
    }
    const qint64 end = FStream->pos();
    if (!FStream->seek(h.Offset))
        return WriteBytes(QByteArray(), msg) ? ceSevError | ceWrite : ceSevError | ceWrite;
    quint32 code = WriteBytes(BuildZipLocalHeader(e), msg);
    // The next entry is appended at the current position, so failing to get back to the end counts
    // as a write error even when the header itself was written.
    if (!FStream->seek(end) && code == 0)
        code = ceSevError | ceWrite;
    return code;
}

// Cuts the open file at offset and leaves the stream there for the next entry. The end of a file
// is set at the position of its handle, so that is moved explicitly besides the stream's own
// position.
void TZipWrite::Truncate(qint64 offset)
{
    if (!FStream || !FStream->seek(offset))
        return;
    win::setFilePointer(FStream->Handle(), offset, win::FileBegin);
    win::setEndOfFile(FStream->Handle());
}

void TZipWrite::Fail(const QString &text, quint32 code, const QString &msg, qint64 truncateAt)
{
    // Only a failed write or a full disk sets FErrorFlag, since these concern the archive itself;
    // a source that cannot be read costs just its own entry.
    const quint32 number = CopyErrorNumber(code);
    if (number == ceWrite || number == ceDiskFull)
        FErrorFlag = true;
    // truncateAt is the offset of the entry's header, or -1 when nothing is to be cut. After a
    // failed segment change nothing is cut either, because the offset belongs to a file that has
    // been closed.
    if (truncateAt >= 0 && number != ceNewSegment)
        Truncate(truncateAt);
    throw EZipError(text, code & 0xFFF, msg);
}

// ---- adding files -----------------------------------------------------------------------------

void TZipWrite::AddFile(const QString &SourceName, bool ACompress)
{
    // The AddFile overloads differ only in what the caller passes and gets back: without a
    // FileName the entry is named by RelativeName, and find data or a ratio nobody asked for goes
    // into a local variable.
    int ratio = 0;
    TWin32FindData fd;
    AddFileCore(SourceName, RelativeName(SourceName), fd, ratio, ACompress);
}

void TZipWrite::AddFile(const QString &SourceName, int &ARatio, bool ACompress)
{
    TWin32FindData fd;
    AddFileCore(SourceName, RelativeName(SourceName), fd, ARatio, ACompress);
}

void TZipWrite::AddFile(const QString &SourceName, TWin32FindData &FileData, bool ACompress)
{
    int ratio = 0;
    AddFileCore(SourceName, RelativeName(SourceName), FileData, ratio, ACompress);
}

void TZipWrite::AddFile(const QString &SourceName, const QString &FileName, bool ACompress)
{
    int ratio = 0;
    TWin32FindData fd;
    AddFileCore(SourceName, FileName, fd, ratio, ACompress);
}

void TZipWrite::AddFile(const QString &SourceName, const QString &FileName, int &ARatio, bool ACompress)
{
    TWin32FindData fd;
    AddFileCore(SourceName, FileName, fd, ARatio, ACompress);
}

void TZipWrite::AddFile(const QString &SourceName, const QString &FileName, TWin32FindData &FileData, int &ARatio,
                        bool ACompress)
{
    AddFileCore(SourceName, FileName, FileData, ARatio, ACompress);
}

void TZipWrite::AddFileFrom(const QString &SourceName, const QString &FilePath, TWin32FindData &FileData,
                            int &ARatio, bool ACompress)
{
    // The data is read from SourceName while the entry is named after FilePath, so a copy lying
    // elsewhere can be stored under the path of its original.
    AddFileCore(SourceName, RelativeName(FilePath), FileData, ARatio, ACompress);
}

quint32 TZipWrite::FindSource(const QString &source, TWin32FindData &FileData, QString &msg)
{
    return FindZipSource(source, FileData, msg);
}

// Makes the header for direct and for queued files from what the file search found. CRC, sizes,
// Offset and Segment are left to the caller. compress is also an output: encryption turns it on,
// and the caller has to pass the changed value to the worker.
std::unique_ptr<TPkHeader> TZipWrite::NewFileHeader(const QString &FileName, const TWin32FindData &FileData,
                                                    bool &compress)
{
    const qint64 size = qint64(FileData.size);
    const bool large = size > ZipLargeFileLimit;
    const bool small = size < 20;

    auto h = std::make_unique<TPkHeader>();
    h->Name = FileName;
    bool utf8 = false;
    QByteArray name = EncodeZipName(FileName, utf8);
    h->GpFlag = utf8 ? ZipFlagUtf8 : 0;
    // The real name goes encrypted into EBuffer, and the visible name is the entry's number as
    // eight hex digits: with 9 entries in FileList the next one is "0000000A". The number depends
    // on the list, so a header may be made only when all entries before it are finished.
    if (FEncNames) {
        h->EBuffer = EncryptName(name);
        name = QByteArray::number(FileList.Count() + 1, 16).toUpper().rightJustified(8, '0');
        h->GpFlag |= ZipFlagEncName;
    }
    h->FName = name;
    h->TimeStamp = localDosTime(FileData.lastWriteTime);
    h->Attr = FileData.attributes & 0xFFFF;
    if (FEncrypt) {
        h->PkVersion = 51;
        h->GpFlag |= ZipFlagEncrypted;
        // An encrypted entry names AES as its method, and the method used beneath the encryption
        // goes into EncMeth; an empty file is stored there, as there is nothing to deflate.
        h->CompMethod = ZipMethodAes;
        compress = true;
        // In the AES extension of the zip format version 2 leaves out the CRC, which for a file of
        // a few bytes could give away its content; hence version 2 for files under 20 bytes.
        h->EncVers = small ? 2 : 1;
        h->EncMode = PkExtraCrypt.Mode;
        h->EncMeth = size > 0 ? ZipMethodDeflated : ZipMethodStored;
    } else {
        // The version a reader needs: 45 when the header has ZIP64 sizes, otherwise 20. Encrypted
        // entries ask for 51 whatever their size.
        h->PkVersion = large ? 45 : 20;
        if (compress && size > 0) {
            h->CompMethod = ZipMethodDeflated;
            h->GpFlag |= ZipFlagDeflated;
        }
    }
    // Decided by the size found now, before any data is read, because the room for ZIP64 sizes has
    // to be in the header from the start.
    h->LocalZip64 = large;
    return h;
}

void TZipWrite::AddFileCore(const QString &SourceName, const QString &FileName, TWin32FindData &FileData,
                            int &ARatio, bool ACompress)
{
    // Files queued earlier are written first, so the new entry does not overtake them.
    FlushQueue();
    AddFileNow(SourceName, FileName, FileData, ARatio, ACompress);
}

// Adds one file at the current end of the archive: header, data through a worker, patched header,
// and last the entry in FileList. Any failure throws before that last step, so an unfinished entry
// does not get into the directory.
void TZipWrite::AddFileNow(const QString &SourceName, const QString &FileName, TWin32FindData &FileData,
                           int &ARatio, bool ACompress)
{
    const QString errText = SafeFormatError(FileConsts::rsErrorAddingFile(), {ZName});
    // Set before anything can throw, so a caller that catches the error finds "no ratio" rather
    // than an old value.
    ARatio = -1;
    const QString source = LongPath(SourceName);
    {
        QString msg;
        // The source is looked up before anything is written; when it is missing the archive is
        // unchanged and there is nothing to cut off.
        const quint32 code = FindSource(source, FileData, msg);
        if (code)
            Fail(errText, code, msg, -1);
    }
    const qint64 size = qint64(FileData.size);
    bool compress = ACompress;
    auto h = NewFileHeader(FileName, FileData, compress);
    const QByteArray &name = h->FName;
    const QByteArray local = BuildZipLocalHeader(h->Record());
    // Name and extra field each have a 16-bit length in the local header. What remains of the
    // header after its fixed part and the name is the extra field, so both are checked here,
    // before the first byte is written.
    if (name.size() > 0xFFFF || local.size() - ZipLocalHeaderSize - name.size() > 0xFFFF)
        Fail(errText, ceSevError | cePathTooLong, QString(), -1);

    // The header has to lie in one segment as a whole, since PatchLocalHeader rewrites it later
    // with a single seek and write.
    if (CheckSegment(local.size())) {
        const quint32 code = NewSegment();
        if (code)
            Fail(errText, code, SysErrorText(win::lastError()), -1);
    }
    if (!FStream)
        Fail(errText, ceSevError | ceWrite, SysErrorText(6), -1);
    // Taken after the possible segment change, so both values describe the file that really
    // receives the header.
    h->Offset = FStream->pos();
    h->Segment = FCurSeg;
    QString msg;
    quint32 code = WriteBytes(local, msg);
    if (code)
        Fail(errText, code, msg, h->Offset);

    TEncryption *enc = FEncrypt ? FEncryption.get() : nullptr;
    if (enc)
        enc->SetKeyMode(PkExtraCrypt.Mode);
    if (fMaxSize <= 0) {
        // straight into the archive
        auto w = std::make_unique<TZipWriteThread>(SourceName, nullptr, FStream.get(), enc, compress, false, !FIsTemp,
                                                   quint32(FBufferSize), FPriority);
        // The worker is given a bare pointer to the stream. Holding a share of it keeps the stream
        // alive for as long as the worker exists, even if FStream is reset meanwhile.
        w->Hold.Keep(FStream);
        w->SetOnProgress(FOnProgress);
        w->SetRateLimit(FRateLimit);
        code = RunWorker(w, msg);
        if (code)
            Fail(errText, code, msg, h->Offset);
        // The sizes are those the worker counted while reading, not the size found before; a file
        // that changed in between still gets a header that fits its data.
        h->CRC = w->Crc();
        h->CSize = w->CompressedSize();
        h->USize = w->UncompressedSize();
        code = PatchLocalHeader(*h, msg);
        if (code)
            Fail(errText, code, msg, h->Offset);
    } else {
        // Split: the data is made first (deflated and/or encrypted into a store; a stored file
        // is its own store), the header patched while it is still in the open segment, and then
        // the data copied on in pieces, across as many segments as it needs.
        std::shared_ptr<QIODevice> data;
        // A file that is neither deflated nor encrypted is read twice: first by the worker for CRC
        // and size, then as the source of the copy into the segments.
        const bool stored = !compress && !enc;
        if (stored) {
            quint32 err = 0;
            data.reset(THandleStream::OpenRead(source, &err, win::ShareRead | win::ShareWrite));
            if (!data)
                Fail(errText, ceSevError | ceOpen, SysErrorText(err), h->Offset);
        } else {
            auto store = std::make_shared<TTempStore>();
            // Only sources larger than TempInMemoryLimit are given a temporary file name for their
            // store.
            code = store->Create(size > TempInMemoryLimit ? TempFileName(QStringLiteral("zip.tmp")) : QString(), msg);
            if (code)
                Fail(errText, code, msg, h->Offset);
            // This pointer leads to the store's device but shares ownership of the store, so
            // whoever holds data keeps the whole store alive, not just the device.
            data = std::shared_ptr<QIODevice>(store, store->Device());
        }
        auto w = std::make_unique<TZipWriteThread>(SourceName, stored ? data.get() : nullptr, data.get(), enc,
                                                   compress, stored, !FIsTemp, quint32(FBufferSize), FPriority);
        w->Hold.Keep(FStream);
        w->Hold.Keep(data);
        w->SetOnProgress(FOnProgress);
        w->SetRateLimit(FRateLimit);
        code = RunWorker(w, msg);
        if (code)
            Fail(errText, code, msg, h->Offset);
        h->CRC = w->Crc();
        h->CSize = w->CompressedSize();
        h->USize = w->UncompressedSize();
        // The worker is ended before the calling thread moves the position of data, which both
        // use.
        w.reset();
        code = PatchLocalHeader(*h, msg);
        if (code)
            Fail(errText, code, msg, h->Offset);
        if (!data->seek(0))
            Fail(errText, ceSevError | ceRead, QString(), h->Offset);
        qint64 left = h->CSize;
        // The first piece fills what the open segment has left. With segments of 1000 bytes, the
        // position at 900 and 2500 bytes of data, the pieces are 100, 1000, 1000 and 400. Empty
        // data skips the loop.
        qint64 piece = qMin(left, fMaxSize - FStream->pos());
        TFileAction action = TFileAction::ZipCopy;
        bool first = true;
        while (left > 0) {
            // Every piece but the first starts a new segment. The first does so too when the
            // header ended exactly at the limit and left no room behind it.
            if (!first || piece <= 0) {
                code = NewSegment();
                if (code)
                    Fail(errText, code, SysErrorText(win::lastError()), -1);
                piece = qMin(left, fMaxSize);
                // A piece that fills its segment completely is copied as SegmentCopy. In the
                // example above these are the two pieces of 1000 bytes; the 100 and the 400 are
                // ZipCopy.
                action = piece == fMaxSize ? TFileAction::SegmentCopy : TFileAction::ZipCopy;
            }
            first = false;
            if (piece <= 0)
                continue;
            auto c = std::make_unique<TZipCopyThread>(data.get(), FStream.get(), piece, action, !FIsTemp,
                                                      quint32(FBufferSize), FPriority);
            c->Hold.Keep(FStream);
            c->Hold.Keep(data);
            c->SetOnProgress(FOnProgress);
            c->SetRateLimit(FRateLimit);
            code = RunWorker(c, msg);
            // While the header's own segment is open, the entry is cut off at its header. In a
            // later segment the open file holds nothing but this entry's data, so it is emptied
            // from position 0.
            if (code)
                Fail(errText, code, msg, h->Segment == FCurSeg ? h->Offset : 0);
            left -= piece;
        }
    }
    // An encrypted entry has AES as its method and so gets a ratio as well.
    ARatio = ratioOf(h->CSize, h->USize, h->CompMethod != ZipMethodStored);
    FileList.Add(*h);
}

void TZipWrite::AddDir(const QString &DirName)
{
    FlushQueue();
    AddDirNow(DirName);
}

void TZipWrite::QueueDir(const QString &DirName, const TZipAddDone &Done)
{
    // The folder is added at once only when no file waits before it; otherwise it joins the queue
    // to keep its place. Either way an EZipError goes to Done instead of the caller.
    if (FQueue.empty() || fMaxSize > 0) {
        // Nothing to wait for (split archives add their files at once too).
        try {
            AddDirNow(DirName);
        } catch (const EZipError &e) {
            if (Done)
                Done(DirName, -1, &e);
            return;
        }
        if (Done)
            Done(DirName, -1, nullptr);
        return;
    }
    auto q = std::make_unique<TQueuedFile>();
    q->SourceName = DirName;
    q->Done = Done;
    q->IsDir = true;
    FQueue.push_back(std::move(q));
    PumpQueue(false);
}

// Writes a folder entry. A path that is missing or is no folder, and the base folder itself, whose
// relative name is empty, add nothing and raise no error, so QueueDir reports them as done.
void TZipWrite::AddDirNow(const QString &DirName)
{
    const QString errText = SafeFormatError(FileConsts::rsErrorAddingDir(), {ZName});
    TWin32FindData fd;
    // The Windows file search does not accept a folder name with a backslash at its end.
    const QString dir = RemovePathDelimiter(DirName);
    win::FindHandle fh = win::findFirstFile(LongPath(dir), &fd);
    if (fh == win::InvalidFindHandle)
        return;
    win::findClose(fh);
    if (!(fd.attributes & faDirectory))
        return;
    QString rel = RelativeName(DirName);
    if (rel.isEmpty() || rel == QLatin1String("\\"))
        return;
    // Folder entries end with a separator: without it, other tools take them for empty files.
    if (!rel.endsWith(QLatin1Char('\\')))
        rel += QLatin1Char('\\');
    auto h = std::make_unique<TPkHeader>();
    h->Name = rel;
    bool utf8 = false;
    QByteArray name = EncodeZipName(rel, utf8);
    h->GpFlag = utf8 ? ZipFlagUtf8 : 0;
    h->PkVersion = FEncrypt ? 51 : 20;
    // A folder has no data to encrypt, but its hidden name is; EncMode records the key mode the
    // name was encrypted with.
    if (FEncNames) {
        h->EBuffer = EncryptName(name);
        name = QByteArray::number(FileList.Count() + 1, 16).toUpper().rightJustified(8, '0');
        h->GpFlag |= ZipFlagEncName;
        h->EncMode = PkExtraCrypt.Mode;
        h->EncVers = 2;
        h->EncMeth = ZipMethodStored;
    }
    h->FName = name;
    h->TimeStamp = localDosTime(fd.lastWriteTime);
    h->Attr = fd.attributes & 0xFFFF;
    const QByteArray local = BuildZipLocalHeader(h->Record());
    if (name.size() > 0xFFFF)
        Fail(errText, ceSevError | cePathTooLong, QString(), -1);
    if (CheckSegment(local.size())) {
        const quint32 code = NewSegment();
        if (code)
            Fail(errText, code, SysErrorText(win::lastError()), -1);
    }
    if (!FStream)
        Fail(errText, ceSevError | ceWrite, SysErrorText(6), -1);
    h->Offset = FStream->pos();
    h->Segment = FCurSeg;
    QString msg;
    const quint32 code = WriteBytes(local, msg);
    if (code)
        Fail(errText, code, msg, h->Offset);
    // Without data there is no CRC and no size to fill in, so the header is final as first written
    // and needs no patch.
    FileList.Add(*h);
}

// Adds what ASource holds from its current position on. The entry is written without encryption:
// the worker gets no encryption object and the header no AES fields.
void TZipWrite::AddStream(QIODevice *ASource, const QString &AName, bool ACompress)
{
    FlushQueue();
    const QString errText = SafeFormatError(FileConsts::rsErrorAddingStream(), {ZName});
    if (!FStream)
        Fail(errText, ceSevError | ceWrite, SysErrorText(6), -1);
    // A sequential source cannot tell its size beforehand and counts as not empty; a source with
    // random access and nothing left to read is stored even when compression is asked for.
    const bool empty = ASource->isSequential() ? false : ASource->size() - ASource->pos() <= 0;
    auto h = std::make_unique<TPkHeader>();
    h->Name = AName;
    bool utf8 = false;
    h->FName = EncodeZipName(AName, utf8);
    h->PkVersion = 20;
    h->GpFlag = utf8 ? ZipFlagUtf8 : 0;
    if (ACompress && !empty) {
        h->CompMethod = ZipMethodDeflated;
        h->GpFlag |= ZipFlagDeflated;
    }
    // A stream has no file time, so the current time is used.
    const int dos = DateTimeToDosTime(Now());
    h->TimeStamp = dos == -1 ? 0 : quint32(dos);
    h->Attr = faArchive;
    h->Offset = FStream->pos();
    h->Segment = FCurSeg;
    QString msg;
    quint32 code = WriteBytes(BuildZipLocalHeader(h->Record()), msg);
    if (code)
        Fail(errText, code, msg, h->Offset);
    auto w = std::make_unique<TZipWriteThread>(QString(), ASource, FStream.get(), nullptr,
                                               h->CompMethod == ZipMethodDeflated, false, !FIsTemp,
                                               quint32(FBufferSize), FPriority);
    w->Hold.Keep(FStream);
    w->SetOnProgress(FOnProgress);
    w->SetRateLimit(FRateLimit);
    code = RunWorker(w, msg);
    if (code)
        Fail(errText, code, msg, h->Offset);
    h->CRC = w->Crc();
    h->CSize = w->CompressedSize();
    h->USize = w->UncompressedSize();
    code = PatchLocalHeader(*h, msg);
    if (code)
        Fail(errText, code, msg, h->Offset);
    FileList.Add(*h);
}

void TZipWrite::AddFiles(const QString &Directory, const QString &Filter, const QString &SubDir, int &Count,
                         QStringList *ErrList)
{
    // Adds the files directly in Directory that match the masks, without going into its
    // subfolders; SubDir only goes before the names in the archive. Each mask is a search of its
    // own, so with "*.txt;a*" the file "a.txt" is queued twice.
    const QString dir = AddPathDelimiter(Directory);
    FlushQueue();
    // The queued files report into Count and ErrList: none may outlive this call.
    struct DropOnThrow
    {
        TZipWrite *w;
        // The number of exceptions in flight is remembered because this call may itself be made
        // while another one is unwinding. Only an exception added since then drops the queue;
        // after a normal end there is nothing to drop.
        int exceptions = std::uncaught_exceptions();
        ~DropOnThrow()
        {
            if (std::uncaught_exceptions() > exceptions)
                w->DropQueue();
        }
    } guard{this};
    for (const QString &m : Filter.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString mask = m.trimmed();
        if (mask.isEmpty())
            continue;
        TWin32FindData fd;
        win::FindHandle fh = win::findFirstFile(LongPath(dir + mask), &fd);
        if (fh == win::InvalidFindHandle)
            continue;
        do {
            // Inside do-while, continue goes to the condition, so a skipped item still moves the
            // search on to the next file.
            if ((fd.attributes & faDirectory) || fd.name == QLatin1String(".") || fd.name == QLatin1String("..")
                || fd.error != 0)
                continue;
            const QString entry = SubDir.isEmpty() ? fd.name : AddPathDelimiter(SubDir) + fd.name;
            // a failure names its file: the list tells which files are missing from the archive
            QueueFile(dir + fd.name, entry, true, [&Count, ErrList, name = fd.name](const QString &, int, const EZipError *e) {
                // Runs when the file's turn comes, often after the loop has moved on to others;
                // that is why the name is captured by value and not read from fd.
                if (!e)
                    ++Count;
                else if (ErrList)
                    ErrList->append(e->SysErrorMsg.isEmpty() ? e->Message() : name + QStringLiteral(": ") + e->SysErrorMsg);
            });
        } while (win::findNextFile(fh, &fd));
        win::findClose(fh);
    }
    // Brings in the outstanding reports, so Count and ErrList are complete when the caller reads
    // them.
    FlushQueue();
}

QString TZipWrite::RemLastDir()
{
    // Takes back the last entry when it is a folder and returns its name, otherwise an empty
    // string. Queued entries are written first, as one of them may be the last.
    FlushQueue();
    if (FileList.Count() == 0)
        return QString();
    // A folder entry is only a header, so as the last entry it is the end of the file, and cutting
    // at its offset removes exactly that. This holds only in the open segment, since offsets count
    // from the start of their own segment.
    const TPkHeader h = FileList.Header(FileList.Count() - 1);
    if (!h.IsDir() || h.Segment != FCurSeg)
        return QString();
    const QString name = h.Name;
    Truncate(h.Offset);
    FileList.RemoveLast();
    return name;
}

// ---- directory --------------------------------------------------------------------------------

void TZipWrite::WriteDirectory()
{
    FlushQueue();
    qint64 dirStart = -1;
    int dirDisk = FCurSeg;
    qint64 dirSize = 0;
    // Central headers in the segment now open. It starts again at 0 with every new segment,
    // because the end record gives this count beside the total.
    quint64 onLast = 0;
    for (int i = 0; i < FileList.Count(); ++i) {
        const TPkHeader h = FileList.Header(i);
        QString msg;
        quint32 code = 0;
        const QByteArray c = BuildZipCentralHeader(h.Record());
        // A central header is not divided between segments: if it does not fit, it goes to the
        // next one as a whole.
        if (CheckSegment(c.size())) {
            code = NewSegment();
            onLast = 0;
            if (code)
                msg = SysErrorText(win::lastError());
        }
        // Recorded only after the first header had its chance to move to a new segment, so the
        // directory's start is where that header really lies.
        if (code == 0 && dirStart < 0 && FStream) {
            dirStart = FStream->pos();
            dirDisk = FCurSeg;
        }
        if (code == 0)
            code = WriteBytes(c, msg);
        if (code) {
            if (CopyErrorNumber(code) == ceWrite || CopyErrorNumber(code) == ceDiskFull)
                FErrorFlag = true;
            throw EZipError(SafeFormatError(FileConsts::rsErrorWritingDirEntry(), {h.Name}), ceSevError | 5, msg);
        }
        dirSize += c.size();
        ++onLast;
    }
    QString msg;
    if (!FStream)
        throw EZipError(FileConsts::rsErrorWritingEndRecord(), ceSevError | ceWrite, SysErrorText(6));
    // An archive without entries has an empty directory that starts where the end record will be.
    if (dirStart < 0) {
        dirStart = FStream->pos();
        dirDisk = FCurSeg;
    }
    TZipEndInfo info;
    info.DirStartDisk = quint32(dirDisk);
    info.TotalEntries = quint64(FileList.Count());
    info.DirSize = dirSize;
    info.DirOffset = dirStart;
    // Reads the segment, the count and the position anew at each call, so the records can be made
    // again after a segment change.
    auto build = [&] {
        info.ThisDisk = quint32(FCurSeg);
        info.EntriesThisDisk = onLast;
        info.EndOffset = FStream->pos();
        return BuildZipEndRecords(info);
    };
    QByteArray tail = build();
    // The end records stay together in one segment. If three central headers lie in segment 2 and
    // the records no longer fit, they are rebuilt in segment 3 with ThisDisk 3 and EntriesThisDisk
    // 0, while DirStartDisk stays 2.
    if (CheckSegment(tail.size())) {
        const quint32 code = NewSegment();
        if (code)
            throw EZipError(FileConsts::rsErrorWritingEndRecord(), code, SysErrorText(win::lastError()));
        onLast = 0;
        tail = build();
    }
    const quint32 code = WriteBytes(tail, msg);
    if (code) {
        FErrorFlag = true;
        throw EZipError(FileConsts::rsErrorWritingEndRecord(), code, msg);
    }
}

// ---- segments ---------------------------------------------------------------------------------

quint32 TZipWrite::NewSegment()
{
    // Renames the full file to its segment name and opens a new one under the archive's own name,
    // so the last part always bears that name. With FCurSeg 0 "name.zip" becomes "name.z01", and
    // FCurSeg is then 1. Does nothing for an archive that is not split.
    FlushQueue();
    if (fMaxSize <= 0)
        return 0;
    // The file has to be closed before it can be renamed. From here until the new file is open
    // FStream is null, and it stays so on failure.
    FStream.reset();
    const QString drive = ExtractFileDrive(ZName);
    // Free space is checked only for paths with a drive letter and only when there is a callback
    // to ask; the callback returns true to give up and false to go on.
    if (drive.size() == 2 && drive.at(1) == QLatin1Char(':') && FOnFullDisk) {
        const qint64 free = GetFreeSpace(drive + QLatin1Char('\\'));
        if (free <= fMaxSize && FOnFullDisk())
            return ceSevError | ceDiskFull;
    }
    const QString seg = GetSegmentName(ZName, FCurSeg);
    const QString zip = LongPath(ZName);
    // A segment file left under this name would stand in the way of the rename.
    if (win::getFileAttributes(seg) != win::InvalidFileAttributes && !win::deleteFile(seg))
        return ceSevError | ceNewSegment;
    if (!win::moveFile(zip, seg))
        return ceSevError | ceNewSegment;
    try {
        FStream = std::make_shared<TZipStream>(zip, true, FileFlagSequentialScan, win::ShareRead);
    } catch (const EWriteFileStreamError &) {
        return ceSevError | ceNewSegment;
    }
    // Counted only once the new file is open, so after a failure FCurSeg still has its former
    // value.
    ++FCurSeg;
    FNumSeg = FCurSeg;
    return 0;
}

// ---- checking ---------------------------------------------------------------------------------

void TZipWrite::Verify()
{
    FlushQueue();
    const int n = FileList.Count();
    // The negative count announces how many entries there are; the calls in the loop then pass the
    // index of each.
    if (FOnVerifyProgress)
        FOnVerifyProgress(TFileAction::ZipVerify, -qint64(n), false);
    // An earlier Cancel must not end this run; one that comes during the run stops the loop
    // without an error.
    FCanceled = false;
    for (int i = 0; i < n && !FCanceled; ++i) {
        const TPkHeader h = FileList.Header(i);
        if (FOnVerifyProgress)
            FOnVerifyProgress(TFileAction::ZipVerify, i, false);
        // Folders and empty stored files have no data to check.
        if (h.CSize == 0)
            continue;
        const QString errText = SafeFormatError(FileConsts::rsErrorVerifying(), {h.Name});
        TZipFileInfo info;
        std::shared_ptr<QIODevice> data;
        QString msg;
        quint32 code = OpenEntryData(h, false, info, data, msg);
        if (code)
            throw EZipError(errText, code & 0xFFF, msg);
        auto w = std::make_unique<TZipVerifyThread>(data.get(), info, FEncrypt ? FEncryption.get() : nullptr,
                                                    !FIsTemp, quint32(FBufferSize), FPriority);
        w->Hold.Keep(data);
        code = RunWorker(w, msg);
        if (code)
            throw EZipError(errText, code & 0xFFF, msg);
    }
}

// ---- control ----------------------------------------------------------------------------------

void TZipWrite::Cancel()
{
    // Stays set so that QueueFile cancels workers it creates later. Entries already waiting remain
    // in the queue, and PumpQueue still deals with them in turn.
    FCanceled = true;
    for (const auto &q : FQueue)
        if (q->Worker && !q->Worker->Done()) {
            // The pause is lifted first, since a worker held in it could not go on to its end.
            q->Worker->SetPaused(false);
            q->Worker->CancelThread();
        }
    if (FRunning && !FRunning->Done()) {
        FRunning->SetPaused(false);
        FRunning->CancelThread();
    }
}

void TZipWrite::Suspend()
{
    // Remembered for files queued during the pause: QueueFile starts their workers paused.
    FSuspended = true;
    for (const auto &q : FQueue)
        if (q->Worker && !q->Worker->Done())
            q->Worker->SetPaused(true);
    if (FRunning && !FRunning->Done())
        FRunning->SetPaused(true);
}

void TZipWrite::Resume()
{
    FSuspended = false;
    for (const auto &q : FQueue)
        if (q->Worker && !q->Worker->Done())
            q->Worker->SetPaused(false);
    if (FRunning && !FRunning->Done())
        FRunning->SetPaused(false);
}

void TZipWrite::DeleteZipFile()
{
    // Workers and stream are ended first, so that this object no longer holds the files it is
    // about to delete.
    DropQueue();
    FStream.reset();
    auto fail = [](const QString &name) {
        // The error is read before the texts are put together, because other calls could replace
        // it.
        const quint32 err = win::lastError();
        throw EZipError(FileConsts::rsErrorNumberText(ceDelete) + QStringLiteral(": ") + name, ceSevError | ceDelete,
                        SysErrorText(err));
    };
    // Covers the segments closed so far; those that no longer exist are passed over.
    for (int i = 0; i < FCurSeg; ++i) {
        const QString seg = GetSegmentName(ZName, i);
        if (win::getFileAttributes(seg) != win::InvalidFileAttributes && !win::deleteFile(seg))
            fail(seg);
    }
    const QString zip = LongPath(ZName);
    if (win::getFileAttributes(zip) != win::InvalidFileAttributes && !win::deleteFile(zip))
        fail(ZName);
}

void TZipWrite::RenameZipFile(const QString &NewName)
{
    FlushQueue();
    // The stream is closed for the rename and not opened again, so the archive has to be complete,
    // directory included, before this call.
    FStream.reset();
    auto fail = [](const QString &name) {
        const quint32 err = win::lastError();
        throw EZipError(FileConsts::rsErrorRenaming() + QStringLiteral(": ") + name, ceSevError | 0x27,
                        SysErrorText(err));
    };
    for (int i = 0; i < FCurSeg; ++i) {
        const QString seg = GetSegmentName(ZName, i);
        if (!win::moveFile(seg, GetSegmentName(NewName, i)))
            fail(seg);
    }
    if (!win::moveFile(LongPath(ZName), LongPath(NewName)))
        fail(ZName);
    // Changed only after all parts have their new names; an exception on the way leaves ZName as
    // it was.
    ZName = NewName;
}

// ---- adding several files at once -------------------------------------------------------------

void TZipWrite::QueueFile(const QString &SourceName, const QString &FileName, bool ACompress, const TZipAddDone &Done)
{
    // Queues a file and, where possible, starts making its data at once. Split archives, a speed
    // limit, a source that was not found and a file over QueuedSizeLimit leave Worker null. An
    // error with the file reaches Done, not the caller.
    auto q = std::make_unique<TQueuedFile>();
    q->SourceName = SourceName;
    q->FileName = FileName;
    q->Compress = ACompress;
    q->Done = Done;
    // Under a speed limit every file goes through a worker of its own, which waits for the
    // limit in its thread: the files compressed ahead in memory would be written (and charged)
    // in the calling thread.
    if (fMaxSize <= 0 && !RateLimited()) {
        // Deflated entries are read through the thread's own buffer; their worker also looks up
        // the source, so that the calling thread does not wait for the file system.
        const bool intoMemory = ACompress && !FEncrypt;
        // Stays 0 for files deflated into memory and so passes the limit below; their worker
        // checks the real size and reports TooLarge.
        qint64 size = 0;
        if (!intoMemory) {
            q->FindCode = FindSource(LongPath(SourceName), q->FileData, q->FindMsg);
            size = qint64(q->FileData.size);
        }
        if (q->FindCode == 0 && size <= QueuedSizeLimit) {
            // A thread set of another size is exchanged only while the queue is empty, because
            // queued workers keep a pointer to the set they were given.
            if (!FWorkers || (FQueue.empty() && FWorkers->Threads() != FWorkerCount)) {
                if (!FWorkers)
                    FWorkerCount = MaxWorkers();
                TZipWorkers::Put(std::move(FWorkers));
                FWorkers = TZipWorkers::Get(FWorkerCount, FPriority);
            }
            // Buffers of written entries are used again instead of allocating one for each file.
            if (FFreeData.empty()) {
                q->Data = std::make_shared<QByteArray>();
            } else {
                q->Data = std::move(FFreeData.back());
                FFreeData.pop_back();
            }
            // The buffer for a stored or encrypted file is no larger than needed: 1000 bytes get
            // 1001, and an empty file still gets 1 rather than 0.
            const quint32 buffer = intoMemory ? 4096 : quint32(qMin<qint64>(size + 1, FBufferSize));
            // Each worker encrypts with an object of its own (same password and key mode), whose
            // buffer need not be larger than the entry.
            std::shared_ptr<TEncryption> enc;
            if (FEncrypt) {
                enc = FEncryption->Clone(int(buffer));
                enc->SetKeyMode(PkExtraCrypt.Mode);
            }
            // The threads of FWorkers carry the priority.
            q->Worker = std::make_unique<TZipWriteThread>(SourceName, nullptr, nullptr, enc.get(), FEncrypt || ACompress,
                                                          false, !FIsTemp, buffer, QThread::NormalPriority);
            q->Worker->SetMemoryOutput(q->Data.get());
            if (intoMemory)
                q->Worker->SetFindSource(QueuedSizeLimit);
            // The worker has only bare pointers to its output and its encryption object. One that
            // is given up may go on running after its queue entry is gone, so it holds a share of
            // both.
            q->Worker->Hold.Keep(q->Data);
            q->Worker->Hold.Keep(enc);
            q->Worker->SetRunner(FWorkers.get());
            // Cancel and pause are passed on before Start, so the thread finds them when it takes
            // the worker.
            if (FCanceled)
                q->Worker->CancelThread();
            else if (FSuspended)
                q->Worker->SetPaused(true);
            q->Worker->Start();
        }
    }
    FQueue.push_back(std::move(q));
    PumpQueue(false);
}

void TZipWrite::FlushQueue()
{
    PumpQueue(true);
}

bool TZipWrite::WaitForWorker(TZipWriteThread &w)
{
    // Returns true when the worker has returned and false when OnTimeout says to give up. Events
    // are processed only where the calling thread has an event dispatcher.
    const bool haveLoop = QCoreApplication::instance() && QAbstractEventDispatcher::instance();
    QElapsedTimer asked;
    asked.start();
    for (;;) {
        // Woken when a worker returns; every 10 ms the calling thread's events run and
        // OnTimeout is asked.
        if (FWorkers->WaitFor([&w] { return w.HasReturned(); }, 10))
            return true;
        // Other workers' returns can end the wait early and often; the timer keeps events and
        // OnTimeout to once in 10 ms at most.
        if (asked.elapsed() >= 10) {
            asked.restart();
            if (haveLoop)
                QCoreApplication::processEvents();
            // The worker may have returned while events ran, and finished work must not be given
            // up.
            if (w.HasReturned())
                return true;
            if (FOnTimeout && FOnTimeout())
                return false;
        }
    }
}

void TZipWrite::PumpQueue(bool all)
{
    // Events handled while waiting and Done callbacks can call back into this object. Such a
    // nested call returns at once, and the outer loop takes what was queued meanwhile; FlushQueue
    // therefore does not empty the queue when it is called from a callback.
    if (FPumping)
        return;
    FPumping = true;
    // Clears the flag on every way out, exceptions included; if it stayed set, the queue would not
    // be written any more.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FPumping};
    // Enough files ahead to keep every worker busy while the front one is written. Once the
    // caller had to wait, it writes until only half of them are left: it then sleeps once for
    // several entries instead of once for each.
    const size_t half = size_t(qMax(1, FWorkerCount));
    const size_t full = 2 * half;
    bool waited = false;
    while (!FQueue.empty()) {
        TQueuedFile &front = *FQueue.front();
        if (front.Worker && !front.Worker->HasReturned()) {
            // With 4 workers full is 8 and half is 4: up to 7 entries the call returns without
            // waiting, at 8 it waits for the front one and goes on until 4 are left. Entries that
            // are ready, or have no worker, are written whatever the length.
            if (!all && FQueue.size() < (waited ? half + 1 : full))
                return;
            waited = true;
            FRunning = front.Worker.get();
            const bool finished = WaitForWorker(*front.Worker);
            FRunning = nullptr;
            if (!finished) {
                // Given up: every worker of the queue is abandoned (none of them holds the
                // archive); those no thread has taken end here at once.
                for (const auto &q : FQueue) {
                    if (!q->Worker)
                        continue;
                    // A worker taken back belongs to no thread any more. It is cancelled and run
                    // here, which ends it at once, and can then be deleted.
                    if (FWorkers->TakeBack(q->Worker.get())) {
                        q->Worker->SetPaused(false);
                        q->Worker->CancelThread();
                        q->Worker->RunInThisThread();
                        q->Worker.reset();
                    } else {
                        q->Worker->Abandon();
                        // A thread may still be inside this worker, and its destructor would wait
                        // for that thread. Ownership is given up instead, and the object frees
                        // itself when it is finished.
                        q->Worker.release()->FreeWhenFinished();
                    }
                    // WriteQueued reports this as the entry's failure. Entries without a worker
                    // were skipped above and are still added in their turn.
                    q->FindCode = ceSevError | ceTimeout;
                    q->FindMsg = SysErrorText(1460); // the time-out expired
                }
            }
        }
        // Taken out of the queue before it is written, so a callback that queues or cancels does
        // not meet the entry being handled.
        std::unique_ptr<TQueuedFile> q = std::move(FQueue.front());
        FQueue.pop_front();
        WriteQueued(*q);
    }
}

void TZipWrite::WriteQueued(TQueuedFile &q)
{
    // Writes one entry or reports why it could not; an EZipError goes to Done, so one bad file
    // does not stop those behind it.
    const QString errText = SafeFormatError(FileConsts::rsErrorAddingFile(), {ZName});
    auto report = [&q](int ratio, const EZipError *e) {
        if (q.Done)
            q.Done(q.SourceName, ratio, e);
    };
    // Does what Fail does for direct adding, but hands the error to Done instead of throwing it.
    auto fail = [&](quint32 code, const QString &msg, qint64 truncateAt) {
        const quint32 number = CopyErrorNumber(code);
        if (number == ceWrite || number == ceDiskFull)
            FErrorFlag = true;
        if (truncateAt >= 0)
            Truncate(truncateAt);
        const EZipError e(errText, code & 0xFFF, msg);
        report(-1, &e);
    };
    if (q.IsDir) {
        try {
            AddDirNow(q.SourceName);
        } catch (const EZipError &e) {
            report(-1, &e);
            return;
        }
        report(-1, nullptr);
        return;
    }
    if (q.Worker && q.Worker->FindsSource()) {
        q.FindCode = q.Worker->FindCode();
        q.FindMsg = q.Worker->FindMsg();
        q.FileData = q.Worker->FileData();
        // Without its worker the entry goes on to the branch below, where AddFileNow looks up the
        // source again and streams it into the archive.
        if (q.FindCode == 0 && q.Worker->TooLarge()) { // added straight into the archive
            q.Worker.reset();
            RecycleData(std::move(q.Data));
        }
    }
    // Set by the look-up in QueueFile, by the worker's own look-up or by the time-out in
    // PumpQueue.
    if (q.FindCode) {
        fail(q.FindCode, q.FindMsg, -1);
        return;
    }
    if (!q.Worker) {
        int ratio = -1;
        TWin32FindData fd;
        try {
            AddFileNow(q.SourceName, q.FileName, fd, ratio, q.Compress);
        } catch (const EZipError &e) {
            report(-1, &e);
            return;
        }
        report(ratio, nullptr);
        return;
    }
    TZipWriteThread &w = *q.Worker;
    // The worker wrote to memory only, so its failure leaves nothing in the archive to cut off.
    if (w.ErrorCode()) {
        fail(w.ErrorCode(), w.SysErrorMsg(), -1);
        return;
    }
    bool compress = q.Compress;
    // Made only now and not in QueueFile, because a hidden name contains the entry's number and
    // FileList is up to date only at the entry's turn. CRC and sizes are already known, so this
    // header needs no patch later.
    auto h = NewFileHeader(q.FileName, q.FileData, compress);
    h->CRC = w.Crc();
    h->CSize = w.CompressedSize();
    h->USize = w.UncompressedSize();
    if (!h->LocalZip64 && (quint64(h->CSize) >= k4G || quint64(h->USize) >= k4G)) {
        fail(ceSevError | ceSize, QString(), -1);
        return;
    }
    const QByteArray local = BuildZipLocalHeader(h->Record());
    if (h->FName.size() > 0xFFFF || local.size() - ZipLocalHeaderSize - h->FName.size() > 0xFFFF) {
        fail(ceSevError | cePathTooLong, QString(), -1);
        return;
    }
    if (!FStream) {
        fail(ceSevError | ceWrite, SysErrorText(6), -1);
        return;
    }
    const TFileAction action = h->CompMethod == ZipMethodDeflated ? TFileAction::Compress : TFileAction::Copy;
    // The negative size announces the total. The data is written in one go, so the call after the
    // write reports the whole size at once.
    if (FOnProgress)
        FOnProgress(action, -h->USize, false);
    h->Offset = FStream->pos();
    h->Segment = FCurSeg;
    QString msg;
    // Header and data in one write: the data goes behind the header in the buffer of the
    // calling thread (its storage stays for the next entry).
    FWriteBuffer.resize(0);
    FWriteBuffer.append(local);
    FWriteBuffer.append(*q.Data);
    const quint32 code = WriteBytes(FWriteBuffer, msg);
    if (code) {
        fail(code, msg, h->Offset);
        return;
    }
    if (FOnProgress)
        FOnProgress(action, h->USize, !FIsTemp);
    const int ratio = ratioOf(h->CSize, h->USize, h->CompMethod != ZipMethodStored);
    FileList.Add(*h);
    // The worker goes first because it holds a share of Data; RecycleData keeps only a buffer that
    // has no other owner.
    q.Worker.reset();
    RecycleData(std::move(q.Data));
    report(ratio, nullptr);
}

void TZipWrite::RecycleData(std::shared_ptr<QByteArray> data)
{
    // Kept for the next entries unless it is large or a worker given up still holds it.
    constexpr qsizetype KeepCapacity = 1 << 20;
    // With 4 workers at most 10 buffers are kept: two for each worker and two more.
    if (!data || data.use_count() != 1 || data->capacity() > KeepCapacity
        || FFreeData.size() >= size_t(2 * qMax(1, FWorkerCount) + 2))
        return;
    // Empties the buffer but keeps its storage, which is what makes it worth keeping.
    data->resize(0);
    FFreeData.push_back(std::move(data));
}

void TZipWrite::DropQueue()
{
    // Every worker is cancelled before the first is waited for, so they stop side by side and not
    // one after the other. The Done callbacks of the dropped entries are not called.
    for (const auto &q : FQueue)
        if (q->Worker && !q->Worker->HasReturned()) {
            q->Worker->SetPaused(false);
            q->Worker->CancelThread();
            // One that no thread has taken ends here at once, without touching its file.
            if (FWorkers && FWorkers->TakeBack(q->Worker.get()))
                q->Worker->RunInThisThread();
        }
    FQueue.clear(); // each worker's destructor waits for its thread
}
