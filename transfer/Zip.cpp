/*
 * Gives the zip reader and writer their common ground: the archive stream, a packed entry list,
 * the encryption objects, and a way to run workers while the calling thread's events go on.
 * TZipDirectory packs each added entry into a fixed record plus bytes in one text buffer and
 * rebuilds it on request. OpenEntryData opens the disk an entry starts on, checks its local header
 * against the directory and hands back a device standing at the data, gathered first when it spans
 * disks. Copies go through RunWorker; if the time-out handler gives up on one, FStream is detached
 * and becomes null for good, so code that uses it must expect that.
 */
#include "transfer/Zip.h"

#include "foundation/AesLib.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinError.h"
#include "transfer/CopyThread.h"
#include "transfer/FileConsts.h"
#include "transfer/FileErrors.h"
#include "transfer/GZipThread.h"
#include "transfer/TempStore.h"
#include "transfer/ZipUtils.h"
#include "transfer/WriteFileStream.h"
#include "transfer/ZipThreads.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cstring>

// The operation bits are ORed into both codes, so callers pass only severity and step. An OR
// cannot clear operation bits already in a worker's code; CopyToZip therefore cuts such a code to
// its low 12 bits first.
EZipError::EZipError(const QString &ErrString, quint32 ErrCode, const QString &ASysErrMsg)
    : EInOutError(ErrString, int(ErrCode | ceOpZip)),
      ZipError(ErrCode | ceOpZip),
      SysErrorMsg(ASysErrMsg)
{
}

// ---- entries ----------------------------------------------------------------------------------

bool TPkHeader::IsDir() const
{
    // A trailing separator decides before the sizes are looked at: "docs/" is a folder even with
    // USize above 0.
    if (Name.endsWith(QLatin1Char('\\')) || FName.endsWith('/') || FName.endsWith('\\'))
        return true;
    // An entry that holds data is a file whatever its attributes say: a folder bit set by damage
    // must never make a file vanish (FolderBitDamaged tells).
    return USize == 0 && (Attr & faDirectory);
}

// With the bit set, IsDir is false only for a name without trailing separator and a USize other
// than 0. So "a.txt" with 10 bytes gives true, while with 0 bytes it passes for a folder and gives
// false.
bool TPkHeader::FolderBitDamaged() const
{
    return (Attr & faDirectory) && !IsDir();
}

bool TPkHeader::Zip64() const
{
    constexpr quint64 k4G = 0x100000000ULL;
    // Exactly 4 GiB already counts. The unsigned casts make a negative value count as over the
    // limit too.
    return quint64(Offset) >= k4G || quint64(CSize) >= k4G || quint64(USize) >= k4G;
}

TZipEntryRecord TPkHeader::Record() const
{
    TZipEntryRecord e;
    e.Name = FName;
    e.Version = PkVersion;
    e.Flag = GpFlag;
    e.Method = CompMethod;
    e.DosTime = TimeStamp;
    e.Crc = CRC;
    e.CSize = CSize;
    e.USize = USize;
    // The high 16 bits, where Unix tools keep their mode bits, are dropped.
    e.ExternalAttr = Attr & 0xFFFF;
    e.DiskStart = quint16(Segment);
    e.Offset = Offset;
    e.LocalZip64 = LocalZip64;
    // A version left over in an entry without AES goes out as 0.
    e.AesVersion = EncMode > 0 ? EncVers : 0;
    e.AesMode = EncMode;
    e.AesMethod = EncMeth;
    if (GpFlag & ZipFlagEncName)
        e.EncName = EBuffer;
    return e;
}

namespace {

// How an entry's name is kept after its encoded name in the directory's buffer.
enum : quint8 {
    NameOfEncoded = 0, // nothing kept: the name is the encoded name (ASCII) with "\\" for "/"
    NameLatin1 = 1,    // one byte per character
    NameUtf16 = 2      // two bytes per character
};

// Tells whether Name() can rebuild the name from the encoded bytes alone. "a\b" stored as "a/b"
// passes; a name that itself holds "/" fails, since the rebuilding would turn it into "\". Any
// byte from 0x80 up fails, because its character depends on the encoding.
bool nameOfEncoded(const QString &name, const QByteArray &encoded)
{
    if (name.size() != encoded.size())
        return false;
    for (qsizetype k = 0; k < name.size(); ++k) {
        const char c = encoded.at(k);
        if (quint8(c) >= 0x80 || name.at(k).unicode() != char16_t(c == '/' ? '\\' : c))
            return false;
    }
    return true;
}

} // namespace

TZipDirectory::TZipDirectory() = default;
TZipDirectory::~TZipDirectory() = default;

// The index is not checked; it must lie in 0 to Count() - 1.
QString TZipDirectory::Name(int i) const
{
    const Entry &e = entry(i);
    const char *text = FText.data() + e.TextAt;
    switch (e.NameForm) {
    case NameOfEncoded: {
        QString s = QString::fromLatin1(text, qsizetype(e.FNameSize));
        s.replace(u'/', u'\\');
        return s;
    }
    case NameLatin1:
        return QString::fromLatin1(text + e.FNameSize, qsizetype(e.NameSize));
    default: {
        // The two-byte units may begin at an odd offset in FText, so they are copied out rather
        // than read through a character pointer.
        QString s(qsizetype(e.NameSize), Qt::Uninitialized);
        std::memcpy(s.data(), text + e.FNameSize, size_t(e.NameSize) * 2);
        return s;
    }
    }
}

// Returns an independent copy: changing it does not change the list.
TPkHeader TZipDirectory::Header(int i) const
{
    const Entry &e = entry(i);
    TPkHeader h;
    h.Name = Name(i);
    h.FName = QByteArray(FText.data() + e.TextAt, qsizetype(e.FNameSize));
    h.EBuffer = FNameBlocks.value(i);
    h.TimeStamp = e.TimeStamp;
    h.CRC = e.CRC;
    h.PkVersion = e.PkVersion;
    h.GpFlag = e.GpFlag;
    h.Attr = e.Attr;
    h.CompMethod = e.CompMethod;
    h.Segment = e.Segment;
    h.EncMode = e.EncMode;
    h.EncVers = e.EncVers;
    h.EncMeth = e.EncMeth;
    h.Offset = e.Offset;
    h.CSize = e.CSize;
    h.USize = e.USize;
    h.LocalZip64 = e.LocalZip64;
    return h;
}

// Builds and lowers the name of each entry it passes, so a lookup per entry makes the work grow
// with the square of the count.
int TZipDirectory::IndexOf(const QString &name) const
{
    const QString key = name.toLower();
    for (int i = 0; i < Count(); ++i)
        if (Name(i).toLower() == key)
            return i;
    return -1;
}

void TZipDirectory::Add(const TPkHeader &h)
{
    Entry e;
    e.Offset = h.Offset;
    e.CSize = h.CSize;
    e.USize = h.USize;
    // Must be taken before the names are appended below; it is the offset of this entry's first
    // byte.
    e.TextAt = qint64(FText.size());
    e.TimeStamp = h.TimeStamp;
    e.CRC = h.CRC;
    e.Attr = h.Attr;
    e.Segment = h.Segment;
    e.FNameSize = quint32(h.FName.size());
    e.NameSize = quint32(h.Name.size());
    e.PkVersion = h.PkVersion;
    e.GpFlag = h.GpFlag;
    e.CompMethod = h.CompMethod;
    e.EncMeth = h.EncMeth;
    e.EncVers = quint16(h.EncVers);
    e.EncMode = quint8(h.EncMode);
    e.LocalZip64 = h.LocalZip64;
    FText.insert(FText.end(), h.FName.cbegin(), h.FName.cend());
    if (nameOfEncoded(h.Name, h.FName)) {
        e.NameForm = NameOfEncoded;
    } else if (std::all_of(h.Name.cbegin(), h.Name.cend(), [](QChar c) { return c.unicode() < 0x100; })) {
        // The encoded bytes stay in front and the characters follow. "é.txt" in UTF-8 takes 6 + 5
        // = 11 bytes here, where the two-byte form would take 16.
        e.NameForm = NameLatin1;
        for (QChar c : h.Name)
            FText.push_back(char(c.unicode()));
    } else {
        e.NameForm = NameUtf16;
        const char *units = reinterpret_cast<const char *>(h.Name.utf16());
        FText.insert(FText.end(), units, units + h.Name.size() * 2);
    }
    // Count() is the index of the new entry only until the record is pushed, so the block goes in
    // first.
    if (!h.EBuffer.isEmpty())
        FNameBlocks.insert(Count(), h.EBuffer);
    FItems.push_back(e);
}

void TZipDirectory::RemoveLast()
{
    if (FItems.empty())
        return;
    // Done before pop_back, while Count() - 1 is still this entry's index. A block left behind
    // would attach itself to the next entry added without one.
    FNameBlocks.remove(Count() - 1);
    // Cutting at TextAt is enough because the last entry's names lie at the end of the buffer.
    FText.resize(size_t(FItems.back().TextAt));
    FItems.pop_back();
}

void TZipDirectory::Clear()
{
    FItems.clear();
    FText.clear();
    FNameBlocks.clear();
}

void TZipDirectory::Reserve(qsizetype entries, qsizetype nameBytes)
{
    FItems.reserve(size_t(entries));
    FText.reserve(size_t(nameBytes));
}

// ---- the archive ------------------------------------------------------------------------------

TZip::TZip(const QString &ZipName, const QString &Password, int AKeyMode, int ABufSize, TZipOpenMode AMode)
    : FBufferSize(ABufSize < 1 ? 524288 : ABufSize),
      fZipTmpDir(TCopyThread::DefaultTempDir()),
      ZName(ZipName)
{
    // The system calls get the long form of the path; messages show the name as the caller gave
    // it.
    const QString path = LongPath(ZipName);
    if (AMode == TZipOpenMode::Create) {
        try {
            FStream = std::make_shared<TZipStream>(path, true, FileFlagSequentialScan, win::ShareRead);
        } catch (const EWriteFileStreamError &e) {
            throw EZipError(SafeFormatError(FileConsts::rsErrorCreating(), {ZipName}), ceSevError | ceCreate,
                            e.Message());
        }
    } else {
        quint32 err = 0;
        FStream.reset(THandleStream::OpenRead(path, &err, win::ShareRead | win::ShareWrite, 0));
        if (!FStream)
            throw EZipError(SafeFormatError(FileConsts::rsErrorOpening(), {ZipName}), ceSevError | ceOpen,
                            SysErrorText(err));
    }
    // No progress handler is set yet at this point; SetOnProgress passes a later one on to the
    // encryption object.
    InitEncryption(Password, AKeyMode);
}

TZip::~TZip() = default;

void TZip::InitEncryption(const QString &Password, int AKeyMode)
{
    // Dropped so that WorkerKey() clones the new password's object. Workers that still share the
    // old copy keep it alive until they let go.
    FWorkerKey.reset();
    FEncryption.reset();
    FEncrypt = !Password.isEmpty();
    if (FEncrypt) {
        FEncryption = std::make_unique<TEncryption>(Password.toUtf8(), AKeyMode, FBufferSize);
        FEncryption->SetOnProgress(FOnProgress);
        PkExtraCrypt.Mode = quint8(FEncryption->KeyMode());
    }
}

// The copy is made on the first call and shared afterwards. There is no lock around its making, so
// calls must not overlap.
std::shared_ptr<const TEncryption> TZip::WorkerKey()
{
    if (!FEncrypt || !FEncryption)
        return nullptr;
    if (!FWorkerKey)
        FWorkerKey = FEncryption->Clone(256);
    return FWorkerKey;
}

void TZip::SetOnProgress(const TFileProgressEvent &handler)
{
    // Kept as well as passed on, so that a later InitEncryption can give it to the new object.
    FOnProgress = handler;
    if (FEncryption)
        FEncryption->SetOnProgress(handler);
}

qint64 TZip::FilePosition() const
{
    return FStream ? FStream->pos() : 0;
}

void TZip::SetFilePosition(qint64 pos)
{
    if (FStream)
        FStream->seek(pos);
}

// An empty or missing folder falls back to the default. The delimiter is added because
// TempFileName joins folder and name without one.
void TZip::SetTempDir(const QString &folder)
{
    if (!folder.isEmpty() && DirectoryExists(LongPath(folder)))
        fZipTmpDir = AddPathDelimiter(folder);
    else
        fZipTmpDir = TCopyThread::DefaultTempDir();
}

QString TZip::TempFileName(const QString &name) const
{
    // "zip.tmp" becomes "zip-", up to 13 base-36 digits from 64 random bits, then ".tmp". The name
    // is unique by chance only: no look at the disk is made.
    const QString base = DelExt(name);
    const QString ext = GetExt(name);
    return fZipTmpDir + base + QLatin1Char('-') + QString::number(QRandomGenerator::system()->generate64(), 36)
        + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
}

namespace {

// Two stored entry names that are the same (a separator may be written either way).
bool sameStoredName(QByteArray a, QByteArray b)
{
    // The parameters are copies, so replacing in them leaves the caller's bytes alone. Case
    // counts, unlike in IndexOf.
    return a.size() == b.size() && a.replace('\\', '/') == b.replace('\\', '/');
}

// Waits until done() while the calling thread's events run; false when onTimeout gave up.
bool waitUntil(const std::function<bool()> &done, const TTimeOutEvent &onTimeout)
{
    // Events can run only with an application object and a dispatcher in this thread; otherwise
    // the loop below sleeps in short steps.
    const bool haveLoop = QCoreApplication::instance() && QAbstractEventDispatcher::instance();
    std::unique_ptr<QTimer> tick;
    if (haveLoop) {
        // Wakes the loop at least every 10 ms; a finishing worker wakes it at once.
        tick = std::make_unique<QTimer>();
        // Without the tick, WaitForMoreEvents could sleep on when no event comes, and onTimeout
        // would never be asked.
        tick->start(10);
    }
    QElapsedTimer asked;
    asked.start();
    while (!done()) {
        if (haveLoop)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        else
            QThread::usleep(200);
        if (done())
            break;
        // The handler is asked at most once per 10 ms, and only after done() was false, so a
        // worker already seen to be finished is not given up.
        if (onTimeout && asked.elapsed() >= 10) {
            asked.restart();
            if (onTimeout())
                return false;
        }
    }
    return true;
}

} // namespace

bool TZip::WaitUntil(const std::function<bool()> &done) const
{
    return waitUntil(done, FOnTimeout);
}

quint32 TZip::RunWorkerCore(TCopyThread *worker, bool &abandoned, QString &sysErrMsg)
{
    abandoned = false;
    // Set while events run below, so handlers called from the loop can reach the worker through
    // ZipThread().
    FRunning = worker;
    worker->Start();
    // (a worker run in this thread is done when Start returns)
    const bool finished = worker->Done() || waitUntil([worker] { return worker->Done(); }, FOnTimeout);
    FRunning = nullptr;
    if (finished) {
        sysErrMsg = worker->SysErrorMsg();
        return worker->ErrorCode();
    }
    // Given up: the worker may still be blocked in the archive stream. The stream is pointed at
    // nothing and left to the worker, which keeps it until its thread returns; the archive
    // cannot be used any more.
    if (FStream)
        FStream->Detach();
    FStream.reset();
    const quint32 code = worker->Abandon();
    worker->FreeWhenFinished();
    // Makes RunWorker release its pointer. Otherwise the caller's unique_ptr would delete a worker
    // that also frees itself.
    abandoned = true;
    sysErrMsg = SysErrorText(1460); // the time-out expired
    return code;
}

void TZip::CopyToZip(TZip *AZip, qint64 SLength)
{
    if (!FStream || !AZip->FStream)
        throw EZipError(SafeFormatError(FileConsts::rsErrorWriting(), {AZip->ZName}), ceSevError | ceWrite);
    auto w = std::make_unique<TZipCopyThread>(FStream.get(), AZip->FStream.get(), SLength, TFileAction::ZipCopy, !FIsTemp,
                                              quint32(FBufferSize), FPriority);
    // The worker was given raw pointers. If it is abandoned, this archive drops FStream, and the
    // references kept here are what holds the devices alive until its thread returns.
    w->Hold.Keep(FStream);
    w->Hold.Keep(AZip->FStream);
    w->SetOnProgress(FOnProgress);
    w->SetRateLimit(FRateLimit);
    QString msg;
    const quint32 code = RunWorker(w, msg);
    if (code)
        throw EZipError(SafeFormatError(FileConsts::rsErrorWriting(), {AZip->ZName}), code & 0xFFF, msg);
}

QString TZip::SegmentFileName(int disk) const
{
    return disk >= FCurSeg ? LongPath(ZName) : GetSegmentName(ZName, disk);
}

QString TZip::SegmentFailureText(int disk, const QString &reason) const
{
    // Disks count from 0 and the extensions from 1: disk 0 gives .z01, disk 9 .z10, and disk 99
    // .z100, as the width of 2 is only a minimum.
    const QString name = disk >= FCurSeg
        ? ZName
        : NewExt(ZName, QStringLiteral(".z%1").arg(disk + 1, 2, 10, QLatin1Char('0')));
    return reason.isEmpty() ? u'"' + name + u'"' : u'"' + name + QStringLiteral("\": ") + reason;
}

quint32 TZip::CheckLocalHeader(const TPkHeader &h, TZipFileInfo &info, QString &msg)
{
    // The local header names the entry as the directory does: one that names another file is
    // damaged (read as it stands it would restore under the wrong name).
    if (!sameStoredName(info.NameBytes, h.FName)) {
        msg = SafeFormatError(FileConsts::rsLocalNameDiffers(), {info.Filename});
        return ceSevError | ceHeader;
    }
    // With a descriptor the local values are replaced without being compared.
    if (info.Flag & ZipFlagDescriptor) {
        info.Crc = h.CRC;
        info.CSize = h.CSize;
        info.USize = h.USize;
    } else if (info.CSize != h.CSize || info.USize != h.USize || (!h.IsAE2() && info.Crc != h.CRC)) {
        // the two headers disagree on the data (an AE-2 entry keeps no CRC in its headers): one
        // of them is damaged, and which one cannot be told
        msg = SafeFormatError(FileConsts::rsHeadersDisagree(), {info.Filename});
        return ceSevError | ceHeader;
    }
    // Fills in the AES fields only when the local header gave no key mode; otherwise the local
    // ones stand.
    if (info.KeyMode == 0 && h.EncMode > 0) {
        info.KeyMode = h.EncMode;
        info.AesVersion = h.EncVers;
        info.AesMethod = h.EncMeth;
    }
    return 0;
}

quint32 TZip::OpenEntryData(const TPkHeader &h, bool ownStream, TZipFileInfo &info, std::shared_ptr<QIODevice> &data,
                            QString &msg)
{
    auto openDisk = [&](int disk, std::shared_ptr<QIODevice> &s) -> quint32 {
        // Sharing FStream moves the archive's own position. Without ownStream a fresh handle is
        // opened, which has a position of its own.
        if (ownStream && disk >= FCurSeg && FStream) {
            s = FStream;
            return 0;
        }
        quint32 err = 0;
        s.reset(THandleStream::OpenRead(SegmentFileName(disk), &err, win::ShareAll, 0));
        if (s)
            return 0;
        msg = SegmentFailureText(disk, SysErrorText(err));
        return ceSevError | (disk >= FCurSeg ? ceOpen : ceNextSegment);
    };
    std::shared_ptr<QIODevice> seg;
    quint32 code = openDisk(h.Segment, seg);
    if (code)
        return code;
    // Reading the header must leave the stream at the first data byte; the count of available
    // bytes below and the returned device rely on that.
    if (!seg->seek(h.Offset) || !ReadZipLocalHeader(seg.get(), info)) {
        msg = SysErrorText(win::lastError() ? win::lastError() : 38);
        return ceSevError | ceRead;
    }
    code = CheckLocalHeader(h, info, msg);
    if (code)
        return code;
    const qint64 avail = seg->size() - seg->pos();
    // In the last file nothing can follow, so data that is too short there is handed out as it is,
    // and the shortage shows only when it is read.
    if (info.CSize <= avail || h.Segment >= FCurSeg) {
        data = seg;
        return 0;
    }
    // The data continues in the following segments: gathered first, then read from the start.
    auto store = std::make_shared<TTempStore>();
    code = store->Create(info.USize > TempInMemoryLimit ? TempFileName(QStringLiteral("zip.tmp")) : QString(), msg);
    if (code)
        return code;
    // With CSize 1000, 400 bytes left in the first disk and next disks of 300 and 500, the pieces
    // are 400, 300 and 300, and left goes 600, 300, 0.
    qint64 left = info.CSize;
    qint64 piece = avail;
    int disk = h.Segment;
    for (;;) {
        auto w = std::make_unique<TZipCopyThread>(seg.get(), store->Device(), piece, TFileAction::Copy, !FIsTemp,
                                                  quint32(FBufferSize), FPriority);
        w->Hold.Keep(seg);
        w->Hold.Keep(store);
        w->SetOnProgress(FOnProgress);
        w->SetRateLimit(FRateLimit);
        code = RunWorker(w, msg);
        if (code)
            return code & 0xFFF;
        left -= piece;
        if (left <= 0)
            break;
        // Data is still owed but the last disk has been used up.
        if (++disk > FCurSeg)
            return ceSevError | ceNextSegment;
        code = openDisk(disk, seg);
        if (code)
            return ceSevError | ceNextSegment;
        // Capped by what is left, because in the last file other entries or the directory may
        // follow the data.
        piece = qMin(left, seg->size());
        if (!seg->seek(0) || piece <= 0) {
            // a part cut short or emptied
            msg = SegmentFailureText(disk, QString());
            return ceSevError | ceNextSegment;
        }
    }
    // The copies leave the device at its end, while the caller reads from its current position.
    store->Device()->seek(0);
    // This pointer shares ownership of the store but points at its device, so the store lives
    // until the last user of the data lets go.
    data = std::shared_ptr<QIODevice>(store, store->Device());
    return 0;
}
