#include "transfer/ZipRead.h"

#include "foundation/AesLib.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "transfer/FileConsts.h"
#include "transfer/FileErrors.h"
#include "transfer/TempStore.h"
#include "transfer/UnpackThread.h"
#include "transfer/WriteFileStream.h"
#include "transfer/ZipThreads.h"
#include "transfer/ZipUtils.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QStringDecoder>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

// Entries up to this size (packed and unpacked) are compared in the calling thread.
constexpr qint64 InlineCompareSize = 16384;

struct ReadFailure
{
    quint32 code;
};

// Reads the central directory across segment files: at the end of one file it goes on with the
// next disk, the last disk being the archive itself.
class TDirReader
{
public:
    TDirReader(std::shared_ptr<QIODevice> first, int disk, int lastDisk,
               std::function<std::shared_ptr<QIODevice>(int)> open)
        : FCur(std::move(first)), FDisk(disk), FLast(lastDisk), FOpen(std::move(open))
    {
    }

    // Reads through a buffer of up to Left bytes (the rest of the directory) at a time: the
    // directory of an archive of small files is read in a few large reads, not in three small
    // ones per entry.
    void SetLeft(qint64 left) { FLeft = left; }

    QByteArray Read(qint64 n)
    {
        QByteArray b(n, Qt::Uninitialized);
        qint64 done = 0;
        while (done < n) {
            if (FAt < FBuf.size()) {
                const qint64 k = qMin<qint64>(n - done, FBuf.size() - FAt);
                std::memcpy(b.data() + done, FBuf.constData() + FAt, size_t(k));
                FAt += k;
                done += k;
                continue;
            }
            const qint64 want = qMax<qint64>(n - done, qMin<qint64>(qMax<qint64>(FLeft, 0), BufferSize));
            FBuf.resize(want);
            FAt = 0;
            const qint64 r = FCur->read(FBuf.data(), want);
            if (r < 0)
                throw ReadFailure{ceSevError | ceRead};
            FBuf.resize(qMax<qint64>(r, 0));
            FLeft -= r;
            if (r == 0) {
                if (FDisk >= FLast)
                    throw ReadFailure{ceSevError | ceRead};
                ++FDisk;
                FCur = FOpen(FDisk);
                if (!FCur || !FCur->seek(0))
                    throw ReadFailure{ceSevError | ceNextSegment};
                continue;
            }
        }
        return b;
    }

    void Skip(qint64 n)
    {
        while (n > 0) {
            const qint64 k = qMin<qint64>(n, 65536);
            Read(k);
            n -= k;
        }
    }

private:
    static constexpr qint64 BufferSize = 1048576;
    std::shared_ptr<QIODevice> FCur;
    QByteArray FBuf;
    qint64 FAt = 0;
    qint64 FLeft = 0;
    int FDisk;
    int FLast;
    std::function<std::shared_ptr<QIODevice>(int)> FOpen;
};

bool readAt(QIODevice *s, qint64 pos, char *buf, qint64 n)
{
    if (pos < 0 || !s->seek(pos))
        return false;
    qint64 done = 0;
    while (done < n) {
        const qint64 r = s->read(buf + done, n - done);
        if (r <= 0)
            return false;
        done += r;
    }
    return true;
}

bool isUtf8(const QByteArray &b)
{
    QStringDecoder dec(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString s = dec(b);
    return !dec.hasError();
}


// Where the end records put the central directory.
struct DirPlace
{
    quint32 thisDisk = 0;
    quint32 dirDisk = 0;
    quint64 total = 0;
    quint64 dirSize = 0;
    quint64 dirOffset = 0;
};

// The end record at the end of the archive's last file s, with the ZIP64 records a locator before
// it points to: 0, or the code of the failure.
quint32 readEndRecords(QIODevice *s, DirPlace &d)
{
    const qint64 size = s->size();
    char end[ZipEndRecordSize];
    if (size < ZipEndRecordSize || !readAt(s, size - ZipEndRecordSize, end, ZipEndRecordSize)
        || qFromLittleEndian<quint32>(end) != ZipEndSignature)
        return ceSevError | ceZipSignature;
    d.thisDisk = qFromLittleEndian<quint16>(end + 4);
    d.dirDisk = qFromLittleEndian<quint16>(end + 6);
    d.total = qFromLittleEndian<quint16>(end + 10);
    d.dirSize = qFromLittleEndian<quint32>(end + 12);
    d.dirOffset = qFromLittleEndian<quint32>(end + 16);
    const qint64 endPos = size - ZipEndRecordSize;
    bool viaZip64 = false;
    // A ZIP64 locator before the end record means ZIP64 records, whatever the end record's own
    // fields hold (Info-ZIP writes them for streamed input with the real values there too).
    char loc[Zip64LocatorSize];
    const bool haveLocator = endPos >= Zip64LocatorSize && readAt(s, endPos - Zip64LocatorSize, loc, Zip64LocatorSize)
        && qFromLittleEndian<quint32>(loc) == Zip64LocatorSignature;
    if (haveLocator) {
        char rec[Zip64EndRecordSize];
        if (!readAt(s, qint64(qFromLittleEndian<quint64>(loc + 8)), rec, Zip64EndRecordSize)
            || qFromLittleEndian<quint32>(rec) != Zip64EndSignature)
            return ceSevError | ceZipSignature;
        d.thisDisk = qFromLittleEndian<quint32>(rec + 16);
        d.dirDisk = qFromLittleEndian<quint32>(rec + 20);
        d.total = qFromLittleEndian<quint64>(rec + 32);
        d.dirSize = qFromLittleEndian<quint64>(rec + 40);
        d.dirOffset = qFromLittleEndian<quint64>(rec + 48);
        viaZip64 = true;
    } else if (d.dirOffset == 0xFFFFFFFFu || d.dirSize == 0xFFFFFFFFu) {
        return ceSevError | ceZipSignature;
    }
    // else: also exactly 65,535 entries written without ZIP64 records; the counts stand
    // Without ZIP64 records a directory in this file ends where the end record begins: an archive
    // comment or anything appended after the end record is not accepted.
    if (!viaZip64 && d.thisDisk == d.dirDisk && d.dirOffset + d.dirSize != quint64(endPos))
        return ceSevError | ceZipFormat;
    if (d.dirDisk > d.thisDisk || d.thisDisk > 0xFFFF || d.dirOffset > quint64(std::numeric_limits<qint64>::max()))
        return ceSevError | ceZipFormat;
    return 0;
}

// The extra fields of a central header: the ZIP64 sizes and offset where the header's own fields
// (cs, us, off) say so, the AES field, the encrypted-name block.
void readExtraFields(const QByteArray &extra, quint32 cs, quint32 us, quint32 off, TPkHeader &h)
{
    int pos = 0;
    while (pos + 4 <= extra.size()) {
        const quint16 tag = qFromLittleEndian<quint16>(extra.constData() + pos);
        const quint16 len = qFromLittleEndian<quint16>(extra.constData() + pos + 2);
        const char *d = extra.constData() + pos + 4;
        const int avail = qMin<int>(len, int(extra.size()) - pos - 4);
        if (tag == ZipExtraZip64) {
            int o = 0;
            auto take = [&](qint64 &v) {
                if (o + 8 <= avail) {
                    v = qint64(qFromLittleEndian<quint64>(d + o));
                    o += 8;
                }
            };
            if (us == 0xFFFFFFFFu)
                take(h.USize);
            if (cs == 0xFFFFFFFFu)
                take(h.CSize);
            if (off == 0xFFFFFFFFu)
                take(h.Offset);
        } else if (tag == ZipExtraAes && avail >= 7) {
            h.EncVers = qFromLittleEndian<quint16>(d);
            h.EncMode = quint8(d[4]);
            h.EncMeth = qFromLittleEndian<quint16>(d + 5);
        } else if (tag == ZipExtraEncName) {
            h.EBuffer = QByteArray(d, avail);
        }
        pos += 4 + len;
    }
}

// The next central header of the directory, with its name as stored (not decoded yet); madeBy:
// the system the entry was made on. A header that cannot be taken raises ReadFailure.
TPkHeader readCentralHeader(TDirReader &in, quint8 &madeBy)
{
    const QByteArray c = in.Read(ZipCentralHeaderSize);
    const char *p = c.constData();
    if (qFromLittleEndian<quint32>(p) != ZipCentralSignature)
        throw ReadFailure{ceSevError | ceZipSignature};
    TPkHeader h;
    madeBy = quint8(p[5]);
    h.PkVersion = qFromLittleEndian<quint16>(p + 6);
    h.GpFlag = qFromLittleEndian<quint16>(p + 8);
    h.CompMethod = qFromLittleEndian<quint16>(p + 10);
    if (h.CompMethod != ZipMethodStored && h.CompMethod != ZipMethodDeflated && h.CompMethod != ZipMethodAes)
        throw ReadFailure{ceSevError | ceUnsupported};
    h.TimeStamp = qFromLittleEndian<quint32>(p + 12);
    h.CRC = qFromLittleEndian<quint32>(p + 16);
    const quint32 cs = qFromLittleEndian<quint32>(p + 20);
    const quint32 us = qFromLittleEndian<quint32>(p + 24);
    const quint16 nameLen = qFromLittleEndian<quint16>(p + 28);
    const quint16 extraLen = qFromLittleEndian<quint16>(p + 30);
    const quint16 commentLen = qFromLittleEndian<quint16>(p + 32);
    h.Segment = qFromLittleEndian<quint16>(p + 34);
    h.Attr = qFromLittleEndian<quint32>(p + 38) & 0xFFFF;
    const quint32 off = qFromLittleEndian<quint32>(p + 42);
    h.CSize = cs;
    h.USize = us;
    h.Offset = off;
    h.FName = in.Read(nameLen);
    const QByteArray extra = in.Read(extraLen);
    in.Skip(commentLen);
    readExtraFields(extra, cs, us, off, h);
    if (h.CSize < 0 || h.USize < 0 || h.Offset < 0)
        throw ReadFailure{ceSevError | ceZipFormat};
    return h;
}

// The entry's name: from its encrypted-name block where it has one and the archive has a key
// (nameFailed set when that block does not decrypt), decoded by its flags.
QString entryName(const TPkHeader &h, quint8 madeBy, TEncryption *key, bool &nameFailed)
{
    QByteArray name = h.FName;
    if ((h.GpFlag & ZipFlagEncName) && key && !h.EBuffer.isEmpty()) {
        QByteArray plain;
        key->SetKeyMode(h.EncMode);
        if (key->DecryptBytes(h.EBuffer, plain) && plain.size() >= 2
            && qFromLittleEndian<quint16>(plain.constData()) <= plain.size() - 2)
            name = plain.mid(2, qFromLittleEndian<quint16>(plain.constData()));
        else
            nameFailed = true;
    }
    quint16 nameFlag = h.GpFlag;
    if (!(nameFlag & ZipFlagUtf8) && (madeBy == 3 || madeBy == 19) && isUtf8(name))
        nameFlag |= ZipFlagUtf8; // Unix tools store names in their (UTF-8) character set
    return DecodeZipName(name, nameFlag);
}
} // namespace

TZipRead::TZipRead(const QString &ZipName, const QString &Password, int AKeyMode, int ABufSize)
    : TZip(ZipName, Password, AKeyMode, ABufSize, TZipOpenMode::Read)
{
    FNumSeg = 0;
    FCurSeg = 0;
}

TZipRead::~TZipRead() = default;

void TZipRead::Fail(const QString &text, quint32 code, const QString &msg)
{
    const quint32 number = CopyErrorNumber(code);
    if (number == ceWrite || number == ceDiskFull)
        FErrorFlag = true;
    throw EZipError(text, code & 0xFFF, msg);
}

void TZipRead::ReadDirectory(const TDirStat &Callback)
{
    const QString errText = SafeFormatError(FileConsts::rsErrorReading(), {ZName});
    FileList.Clear();
    if (!FStream)
        Fail(errText, ceSevError | ceOpen, QString());
    DirPlace place;
    if (const quint32 code = readEndRecords(FStream.get(), place))
        Fail(errText, code, QString());
    FNumSeg = FCurSeg = int(place.thisDisk);

    QString msg;
    auto openDisk = [this, &msg](int disk) -> std::shared_ptr<QIODevice> {
        if (disk >= FCurSeg)
            return FStream;
        quint32 err = 0;
        std::shared_ptr<QIODevice> s(THandleStream::OpenRead(SegmentFileName(disk), &err, win::ShareAll, 0));
        if (!s)
            msg = SegmentFailureText(disk, SysErrorText(err));
        return s;
    };
    std::shared_ptr<QIODevice> first = openDisk(int(place.dirDisk));
    if (!first)
        Fail(errText, ceSevError | ceNextSegment, msg);
    if (!first->seek(qint64(place.dirOffset)))
        Fail(errText, ceSevError | ceRead, QString());
    bod = qint64(place.dirOffset);

    bool nameFailed = false;
    // Room for the entries the end record counts, as far as the directory's bytes in its first
    // file can hold them (a damaged count or size asks for no more than the file holds).
    const quint64 held = qMin(place.dirSize, quint64(qMax<qint64>(0, first->size() - qint64(place.dirOffset))));
    const quint64 entries = qMin(place.total, held / ZipCentralHeaderSize);
    FileList.Reserve(qsizetype(entries), qsizetype(held - entries * ZipCentralHeaderSize));
    TDirReader in(first, int(place.dirDisk), FCurSeg, openDisk);
    in.SetLeft(qint64(qMin<quint64>(place.dirSize, quint64(std::numeric_limits<qint64>::max()))));
    try {
        for (quint64 i = 0; i < place.total; ++i) {
            if ((i & 63) == 0 && QCoreApplication::instance())
                QCoreApplication::processEvents();
            quint8 madeBy = 0;
            TPkHeader h = readCentralHeader(in, madeBy);
            h.Name = entryName(h, madeBy, FEncrypt ? FEncryption.get() : nullptr, nameFailed);
            if (FOnReadDirStatus)
                FOnReadDirStatus(int(i), h.Name);
            if (Callback)
                Callback(int(i), h.Name);
            FileList.Add(h);
        }
    } catch (const ReadFailure &f) {
        Fail(errText, f.code, msg);
    }
    if (nameFailed)
        Fail(errText, ceSevError | ceDecrypt, QString());
}

QString TZipRead::Filename(int Index) const
{
    return Index >= 0 && Index < FileList.Count() ? FileList.Name(Index) : QString();
}

bool TZipRead::IsEncrypted(int Index) const
{
    return Index >= 0 && Index < FileList.Count() && FileList.Header(Index).IsEncrypted();
}

void TZipRead::ExtractToFile(int Index, const QString &DestFilename, bool ResetArchiveBit)
{
    const QString errText = SafeFormatError(FileConsts::rsErrorReading(), {ZName});
    if (Index < 0 || Index >= FileList.Count())
        Fail(errText, ceSevError | ceRead, QString());
    const TPkHeader h = FileList.Header(Index);
    if (h.IsEncrypted() && !FEncrypt)
        Fail(errText, ceSevError | ceDecrypt, QString());
    ExtractToFile(h, DestFilename, ResetArchiveBit);
}

namespace {

// The attributes a restored entry takes: none of those of an entry whose header calls a file a
// folder (it is damaged).
quint32 restoredAttributes(const TPkHeader &h, bool resetArchiveBit)
{
    quint32 a = h.FolderBitDamaged() ? quint32(faArchive) : h.Attr & faSettable;
    if (resetArchiveBit)
        a &= ~quint32(faArchive);
    return a;
}

} // namespace

void TZipRead::ExtractToFile(const TPkHeader &pkHeader, const QString &DestFilename, bool ResetArchiveBit)
{
    const QString errText = SafeFormatError(FileConsts::rsErrorReading(), {ZName});
    TZipFileInfo info;
    std::shared_ptr<QIODevice> data;
    QString msg;
    quint32 code = OpenEntryData(pkHeader, true, info, data, msg);
    if (code)
        Fail(errText, code, msg);
    auto w = std::make_unique<TZipExtractThread>(DestFilename, info, pkHeader.TimeStamp,
                                                 restoredAttributes(pkHeader, ResetArchiveBit),
                                                 pkHeader.FolderBitDamaged(), quint32(FBufferSize), FPriority);
    w->SetSource(data.get(), FEncrypt ? FEncryption.get() : nullptr);
    w->Hold.Keep(data);
    w->SetOnProgress(FOnProgress);
    w->SetRateLimit(FRateLimit);
    code = RunWorker(w, msg);
    if (!w)
        Fail(errText, code, msg); // given up (time-out)
    RaiseExtractResult(*w, DestFilename);
}

void TZipRead::RaiseExtractResult(const TZipExtractThread &w, const QString &DestFilename)
{
    const quint32 code = w.ErrorCode();
    if (code == 0)
        return;
    switch (w.FailedStep()) {
    case TZipExtractThread::TStep::Times:
        throw EZipError(SafeFormatError(FileConsts::rsErrorSettingTimes(), {DestFilename}), code & 0xFFF,
                        w.SysErrorMsg());
    case TZipExtractThread::TStep::Attributes:
        throw EZipError(SafeFormatError(FileConsts::rsErrorSettingAttr(), {DestFilename}), code & 0xFFF,
                        w.SysErrorMsg());
    default:
        break;
    }
    const QString errText = SafeFormatError(FileConsts::rsErrorReading(), {ZName});
    if (CopyErrorNumber(code) == ceHeader && (code & ceSevWarning))
        throw EZipError(errText, code & 0xFFF, w.SysErrorMsg()); // restored, but its header is damaged
    Fail(errText, code, w.SysErrorMsg());
}

int TZipRead::ReadEntryToMemory(const TPkHeader &h, TZipFileInfo &info, QByteArray &block, qint64 &dataAt,
                                quint32 &code, QString &msg)
{
    // A speed limit, a large entry or one in another part of a split archive: read the usual way.
    if (FRateLimit || !FStream || h.Segment < FCurSeg || h.CSize > QueuedEntrySize || h.USize > QueuedEntrySize)
        return 0;
    // Local header and data in one read: the local header holds the central one's name, and
    // seldom more extra fields than this allows for.
    const qint64 fileSize = FStream->size();
    const qint64 want = qMin<qint64>(ZipLocalHeaderSize + h.FName.size() + 64 + h.CSize, fileSize - h.Offset);
    if (want < ZipLocalHeaderSize || !FStream->seek(h.Offset))
        return 0;
    auto readInto = [this](char *p, qint64 n) {
        while (n > 0) {
            const qint64 r = FStream->read(p, n);
            if (r <= 0)
                return false;
            p += r;
            n -= r;
        }
        return true;
    };
    block.resize(want);
    if (!readInto(block.data(), want))
        return 0; // read the usual way, which tells why not
    {
        QBuffer b(&block);
        b.open(QIODevice::ReadOnly);
        if (!ReadZipLocalHeader(&b, info))
            return 0;
        dataAt = b.pos();
    }
    code = CheckLocalHeader(h, info, msg);
    if (code)
        return -1;
    if (info.CSize > fileSize - h.Offset - dataAt)
        return 0; // cut short
    if (dataAt + info.CSize > block.size()) {
        // more extra fields than allowed for
        const qint64 have = block.size();
        block.resize(dataAt + info.CSize);
        if (!readInto(block.data() + have, block.size() - have))
            return 0;
    }
    return 1;
}

template <class Worker, class Make>
std::unique_ptr<Worker> TZipRead::PrepareWorker(int Index, quint32 MissingCode, Make make)
{
    auto failed = [&](quint32 code, const QString &msg) {
        std::unique_ptr<Worker> w = make(nullptr, TZipFileInfo());
        w->SetFailure(code, msg);
        return w;
    };
    if (Index < 0 || Index >= FileList.Count())
        return MissingCode ? failed(MissingCode, QString()) : nullptr;
    const TPkHeader h = FileList.Header(Index);
    if (h.IsEncrypted() && !FEncrypt)
        return failed(ceSevError | ceDecrypt, QString());
    TZipFileInfo info;
    QByteArray block;
    qint64 dataAt = 0;
    quint32 code = 0;
    QString msg;
    const int read = ReadEntryToMemory(h, info, block, dataAt, code, msg);
    if (read < 0)
        return failed(code, msg);
    if (read == 0)
        return nullptr;
    std::unique_ptr<Worker> w = make(&h, info);
    w->SetData(std::move(block), dataAt, (info.Flag & ZipFlagEncrypted) ? WorkerKey() : nullptr);
    return w;
}

std::unique_ptr<TZipExtractThread> TZipRead::PrepareExtract(int Index, const QString &DestFilename,
                                                            bool ResetArchiveBit)
{
    // an entry that is not there is a failed restore
    return PrepareWorker<TZipExtractThread>(
        Index, ceSevError | ceRead, [&](const TPkHeader *h, const TZipFileInfo &info) {
            return std::make_unique<TZipExtractThread>(
                DestFilename, info, h ? h->TimeStamp : 0, h ? restoredAttributes(*h, ResetArchiveBit) : 0,
                h && h->FolderBitDamaged(), quint32(FBufferSize), FPriority);
        });
}

std::unique_ptr<TZipCompareThread> TZipRead::PrepareCompare(int Index, const QString &RefFilename)
{
    // an entry that is not there is compared by CompareToFile, which tells why
    // (the unpacked data is compared as it comes, kept nowhere)
    return PrepareWorker<TZipCompareThread>(Index, 0, [&](const TPkHeader *, const TZipFileInfo &info) {
        return std::make_unique<TZipCompareThread>(nullptr, RefFilename, nullptr, nullptr, info, false,
                                                   quint32(FBufferSize), FPriority);
    });
}

quint32 TZipRead::CompareResult(const TZipCompareThread &w, const TPkHeader &pkHeader, QString &msg)
{
    const quint32 code = w.ErrorCode();
    msg = w.SysErrorMsg();
    if (code)
        return (code & 0xFFF) | ceOpZip;
    // the data is the same, but the entry's header is damaged
    if (pkHeader.FolderBitDamaged()) {
        msg = FileConsts::rsFolderBitOnFile();
        return ceSevError | ceHeader | ceOpZip;
    }
    return 0;
}

bool TZipRead::ExtractToStream(int Index, QIODevice *sDest)
{
    const QString errText = SafeFormatError(FileConsts::rsErrorExtracting(), {ZName});
    if (Index < 0 || Index >= FileList.Count())
        Fail(errText, ceSevError | ceRead, QString());
    const TPkHeader h = FileList.Header(Index);
    TZipFileInfo info;
    std::shared_ptr<QIODevice> data;
    QString msg;
    quint32 code = OpenEntryData(h, true, info, data, msg);
    if (code)
        Fail(errText, code, msg);
    auto w = std::make_unique<TZipReadThread>(data.get(), sDest, FEncrypt ? FEncryption.get() : nullptr, info,
                                              !FIsTemp, quint32(FBufferSize), FPriority);
    w->Hold.Keep(data);
    w->SetOnProgress(FOnProgress);
    w->SetRateLimit(FRateLimit);
    code = RunWorker(w, msg);
    if (code)
        Fail(errText, code, msg);
    if (!sDest->isSequential())
        sDest->seek(0);
    return true;
}

bool TZipRead::ExtractToStream(const QString &Filename, QIODevice *sDest)
{
    const int i = FileList.IndexOf(Filename);
    if (i < 0)
        return false;
    return ExtractToStream(i, sDest);
}

void TZipRead::CompareToFile(int Index, const QString &RefFilename)
{
    if (Index < 0 || Index >= FileList.Count())
        return;
    const TPkHeader h = FileList.Header(Index);
    if (h.IsEncrypted() && !FEncrypt)
        Fail(SafeFormatError(FileConsts::rsErrorReading(), {ZName}), ceSevError | ceDecrypt, QString());
    CompareToFile(h, RefFilename);
}

void TZipRead::CompareToFile(const TPkHeader &pkHeader, const QString &RefFilename)
{
    const QString errText = SafeFormatError(FileConsts::rsErrorComparing(), {ZName, ExtractFileName(RefFilename)});
    if (!FileExists(RefFilename, true))
        Fail(errText, ceSevError | ceNotFound, QString());
    TZipFileInfo info;
    std::shared_ptr<QIODevice> data;
    QString msg;
    quint32 code = OpenEntryData(pkHeader, true, info, data, msg);
    if (code)
        Fail(errText, code, msg);
    auto store = std::make_shared<TTempStore>();
    // in memory only when small both ways (a small entry may unpack to much)
    const bool inFile = info.CSize > DecryptInMemoryLimit || info.USize > DecryptInMemoryLimit;
    code = store->Create(inFile ? TempFileName(QStringLiteral("gzip.tmp")) : QString(), msg);
    if (code)
        Fail(errText, code, msg);
    auto w = std::make_unique<TZipCompareThread>(data.get(), RefFilename, store->Device(),
                                                 FEncrypt ? FEncryption.get() : nullptr, info, !FIsTemp,
                                                 quint32(FBufferSize), FPriority);
    w->Hold.Keep(data);
    w->Hold.Keep(store);
    w->SetOnProgress(FOnProgress);
    w->SetRateLimit(FRateLimit);
    // A small entry is compared in this thread: handing it to a worker thread and waiting for
    // it costs more than the comparison (an archive of small files holds thousands of them).
    w->SetRunInCallingThread(info.CSize <= InlineCompareSize && info.USize <= InlineCompareSize && !FRateLimit);
    code = RunWorker(w, msg);
    if (code) {
        if (CopyErrorNumber(code) == ceVerify)
            FErrorFlag = true;
        throw EZipError(errText, code & 0xFFF, msg);
    }
    // the data is the same, but the entry's header is damaged
    if (pkHeader.FolderBitDamaged())
        throw EZipError(errText, ceSevError | ceHeader, FileConsts::rsFolderBitOnFile());
}

void TZipRead::Cancel()
{
    if (FRunning && !FRunning->Done()) {
        FRunning->SetPaused(false);
        FRunning->CancelThread();
    }
}
