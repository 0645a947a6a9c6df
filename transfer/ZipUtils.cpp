/*
 * Reads the headers of zip archives without unpacking anything, and handles a split archive (.z01,
 * .z02 and so on, plus the .zip) as one unit. The end record at the tail of the file gives the
 * entry count and the segment number; the local header at the front gives name, sizes and
 * encryption. GetZipFileInfo weighs both ends against each other to tell a single-file copy from
 * other or damaged archives. Deleting, copying and renaming take the segment count from the .zip
 * itself, so they leave that file until last.
 */
#include "transfer/ZipUtils.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "transfer/FileConsts.h"
#include "transfer/FileErrors.h"
#include "transfer/WriteFileStream.h"
#include "transfer/Zip.h"

#include <QThread>
#include <QtEndian>
#include <memory>

namespace {

// Null on failure. Sharing everything lets other programs keep the archive open, even for writing,
// meanwhile; error, when given, is also set to 0 on success.
std::unique_ptr<THandleStream> openShared(const QString &name, quint32 *error = nullptr)
{
    quint32 e = 0;
    std::unique_ptr<THandleStream> s(THandleStream::OpenRead(LongPath(name), &e, win::ShareAll, 0));
    if (error)
        *error = s ? 0 : e;
    return s;
}

// True only when all n bytes were read; a device may deliver fewer per call, hence the loop. On
// success the stream stands right behind them, which the split marker checks rely on.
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

// A first entry that is a folder carries no encrypted data, but its name is encrypted when the
// archive's names are.
bool isEncrypted(const TZipFileInfo &z)
{
    return z.Flag & (ZipFlagEncrypted | ZipFlagEncName);
}

// The flag of the first central header (the directory found through the end record); -1 when
// it cannot be read.
int firstCentralFlag(QIODevice *s)
{
    // The end record is expected in exactly the last ZipEndRecordSize bytes, so an archive with a
    // comment behind it gives -1.
    const qint64 size = s->size();
    char end[ZipEndRecordSize];
    if (size < ZipEndRecordSize || !readAt(s, size - ZipEndRecordSize, end, ZipEndRecordSize)
        || qFromLittleEndian<quint32>(end) != ZipEndSignature)
        return -1;
    quint64 offset = qFromLittleEndian<quint32>(end + 16);
    // All bits set means the real offset is in the ZIP64 end record. Its position comes from the
    // locator, which stands directly before the plain end record.
    if (offset == 0xFFFFFFFFu) {
        char loc[Zip64LocatorSize];
        char rec[Zip64EndRecordSize];
        if (!readAt(s, size - ZipEndRecordSize - Zip64LocatorSize, loc, Zip64LocatorSize)
            || qFromLittleEndian<quint32>(loc) != Zip64LocatorSignature
            || !readAt(s, qint64(qFromLittleEndian<quint64>(loc + 8)), rec, Zip64EndRecordSize)
            || qFromLittleEndian<quint32>(rec) != Zip64EndSignature)
            return -1;
        offset = qFromLittleEndian<quint64>(rec + 48);
    }
    char c[ZipCentralHeaderSize];
    if (offset > quint64(size) || !readAt(s, qint64(offset), c, ZipCentralHeaderSize)
        || qFromLittleEndian<quint32>(c) != ZipCentralSignature)
        return -1;
    // A 16-bit value, so it can't be confused with the -1 for failure.
    return qFromLittleEndian<quint16>(c + 8);
}

} // namespace

qint64 GetZipEntryCount(QIODevice *stream)
{
    const qint64 size = stream->size();
    char end[ZipEndRecordSize];
    if (size < ZipEndRecordSize || !readAt(stream, size - ZipEndRecordSize, end, ZipEndRecordSize)
        || qFromLittleEndian<quint32>(end) != ZipEndSignature)
        return -1;
    qint64 count = qFromLittleEndian<quint16>(end + 10);
    // Either field at its maximum points to ZIP64 records: with 70,000 entries the plain count
    // holds 0xFFFF and the true number is read from the ZIP64 record.
    if (count == 0xFFFF || qFromLittleEndian<quint32>(end + 16) == 0xFFFFFFFFu) {
        char loc[Zip64LocatorSize];
        char rec[Zip64EndRecordSize];
        const qint64 locPos = size - ZipEndRecordSize - Zip64LocatorSize;
        if (locPos >= 0 && readAt(stream, locPos, loc, Zip64LocatorSize)
            && qFromLittleEndian<quint32>(loc) == Zip64LocatorSignature
            && readAt(stream, qint64(qFromLittleEndian<quint64>(loc + 8)), rec, Zip64EndRecordSize)
            && qFromLittleEndian<quint32>(rec) == Zip64EndSignature) {
            count = qint64(qFromLittleEndian<quint64>(rec + 32));
        } else if (count == 0xFFFF) {
            // 65,535 entries of a writer that gave no ZIP64 records: the count stands as it is.
        } else {
            return -1;
        }
    }
    // Only success rewinds the stream; after -1 its position is undefined for the caller.
    stream->seek(0);
    return count < 0 ? -1 : count;
}

// Returns 0 for a single-file copy whose local and central flags agree, 1 for another zip file, 2
// when the file can't be opened or its local header can't be read, 3 when the two ends contradict
// each other or a copy's directory is damaged, 4 when neither end looks like a zip. Count and Attr
// are set only if the local header was readable.
int GetZipFileInfo(const QString &FileName, TGzFileInfo &info)
{
    const auto s = openShared(FileName);
    if (!s)
        return 2;
    const qint64 count = GetZipEntryCount(s.get());
    s->seek(0);
    const int head = ReadZipCopyHead(s.get(), info);
    // the copy flag as the directory has it (a local header may be damaged)
    const int central = count == 1 ? firstCentralFlag(s.get()) : -1;
    // The sign test must come first: -1 has all bits set and would pass as a copy flag.
    const bool centralCopy = central >= 0 && (central & ZipFlagSingleCopy);
    if (head == 2) {
        if (count < 0)
            return 4; // neither a local header nor an end record: nothing of a zip file
        return centralCopy ? 3 : 2;
    }
    info.Count = count;
    const quint32 a = win::getFileAttributes(LongPath(FileName));
    if (a != win::InvalidFileAttributes)
        info.Attr = quint16(a & 0xFFFF);
    if (head == 0)
        return count == 1 && centralCopy ? 0 : 3; // the program's copy, but its directory is cut or damaged
    return centralCopy ? 3 : 1;
}

int ReadZipCopyHead(QIODevice *S, TGzFileInfo &info)
{
    // The first part of a split archive may begin with a four-byte marker. If it is there, the
    // stream stays behind it, where the local header starts; otherwise it goes back to 0.
    char marker[4];
    if (readAt(S, 0, marker, 4) && qFromLittleEndian<quint32>(marker) != ZipSplitMarker)
        S->seek(0);
    TZipFileInfo z;
    if (!ReadZipLocalHeader(S, z))
        return 2;
    info.Filename = z.Filename;
    info.UnixTime = DosTimeToUnixTime(int(z.TimeStamp));
    info.Encrypted = isEncrypted(z);
    info.EncMode = info.Encrypted ? z.KeyMode : -1;
    info.CSize = z.CSize;
    info.USize = z.USize;
    return (z.Flag & ZipFlagSingleCopy) ? 0 : 1;
}

// Name comes without its extension. Only result 0 counts, so an intact zip that isn't a
// single-file copy gives false.
bool TestZipArchive(const QString &Name)
{
    TGzFileInfo info;
    return GetZipFileInfo(Name + QStringLiteral(".zip"), info) == 0;
}

// False also means that the archive couldn't be opened or read. KeyMode is -1 then, but after a
// successful read it is the entry's value even if nothing is encrypted.
bool IsZipEncrypted(const QString &ZipName, int &KeyMode)
{
    KeyMode = -1;
    // In a split archive the first local header lies in the .z01, so that is tried before the
    // .zip.
    auto s = openShared(GetSegmentName(ZipName, 0));
    if (!s)
        s = openShared(ZipName);
    if (!s)
        return false;
    char marker[4];
    if (!readAt(s.get(), 0, marker, 4))
        return false;
    if (qFromLittleEndian<quint32>(marker) != ZipSplitMarker)
        s->seek(0);
    // Folders carry no data: the first entry with data (or an encrypted name) tells.
    TZipFileInfo z;
    // Folder entries have no data, so the next header follows directly and can be read in
    // sequence. After 64 of them the last one decides.
    for (int i = 0; i < 64; ++i) {
        if (!ReadZipLocalHeader(s.get(), z))
            return false;
        if (isEncrypted(z) || z.CSize != 0 || z.USize != 0 || !z.Filename.endsWith(QLatin1Char('\\')))
            break;
    }
    KeyMode = z.KeyMode;
    return isEncrypted(z);
}

// Index counts from 0 while the extension counts from 1: 0 gives .z01, 9 gives .z10, 99 gives
// .z100.
void GetSegmentName(const QString &ZipName, int Index, QString &Name)
{
    Name = LongPath(NewExt(ZipName, QStringLiteral(".z%1").arg(Index + 1, 2, 10, QLatin1Char('0'))));
}

QString GetSegmentName(const QString &ZipName, int Index)
{
    QString name;
    GetSegmentName(ZipName, Index, name);
    return name;
}

// The zero-based number of the last disk equals the number of .zNN files beside the .zip: 0 for an
// unsplit archive, 2 for .z01, .z02 and .zip. A missing end record also gives 0; only a failed
// open throws.
int GetLastSegmentNumber(const QString &ZipName)
{
    quint32 err = 0;
    const auto s = openShared(ZipName, &err);
    if (!s)
        throw EZipError(SafeFormatError(FileConsts::rsErrorOpening(), {ZipName}), ceSevError | ceOpen,
                        SysErrorText(err));
    const qint64 size = s->size();
    char end[ZipEndRecordSize];
    if (size < ZipEndRecordSize || !readAt(s.get(), size - ZipEndRecordSize, end, ZipEndRecordSize)
        || qFromLittleEndian<quint32>(end) != ZipEndSignature)
        return 0;
    const quint16 disk = qFromLittleEndian<quint16>(end + 4);
    if (disk != 0xFFFF)
        return disk;
    char loc[Zip64LocatorSize];
    if (size >= ZipEndRecordSize + Zip64LocatorSize
        && readAt(s.get(), size - ZipEndRecordSize - Zip64LocatorSize, loc, Zip64LocatorSize)
        && qFromLittleEndian<quint32>(loc) == Zip64LocatorSignature)
        return int(qFromLittleEndian<quint32>(loc + 16)) - 1;
    return disk;
}

// 0 when the .zip is missing; missing segments just add nothing.
qint64 GetZipTotalSize(const QString &ZipName)
{
    const QString name = LongPath(ZipName);
    qint64 total = GetFileSize(name);
    if (total < 0)
        return 0;
    int n = 0;
    try {
        n = GetLastSegmentNumber(ZipName);
    } catch (const EZipError &) {
        n = 0;
    }
    for (int i = 0; i < n; ++i) {
        const qint64 s = GetFileSize(GetSegmentName(ZipName, i));
        if (s > 0)
            total += s;
    }
    return total;
}

// A negative NumSeg means that the count is looked up. The .zip goes last, so after a failure a
// repeated call can still read the count and skips the segments already gone.
int DeleteZipSegments(const QString &ZipName, int NumSeg)
{
    const QString name = LongPath(ZipName);
    if (!FileExists(name, false))
        return 0;
    if (NumSeg < 0) {
        try {
            NumSeg = GetLastSegmentNumber(ZipName);
        } catch (const EZipError &) {
            NumSeg = 0;
        }
    }
    for (int i = 0; i < NumSeg; ++i) {
        const QString seg = GetSegmentName(ZipName, i);
        if (FileExists(seg, false)) {
            const int e = RemoveFile(seg, false);
            if (e)
                return e;
        }
    }
    return RemoveFile(name, false);
}

// Stops at the first error and returns its code; files copied by then stay in Dest.
int CopyZipSegments(const QString &Source, const QString &Dest)
{
    if (!FileExists(LongPath(Source), false))
        return 2;
    int n = 0;
    try {
        n = GetLastSegmentNumber(Source);
    } catch (const EZipError &e) {
        return e.ErrorCode;
    }
    const QString folder = AddPathDelimiter(Dest);
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << GetSegmentName(Source, i);
    names << LongPath(Source);
    for (const QString &from : names) {
        try {
            CopyFileWithAttributes(from, folder + ExtractFileName(from), -1, 262144);
        } catch (const ECopyError &e) {
            return e.ErrorCode;
        }
    }
    return 0;
}

int RenameZipSegments(const QString &OldName, const QString &NewName, int Timeout)
{
    if (!FileExists(LongPath(OldName), false))
        return 2;
    int n = 0;
    try {
        n = GetLastSegmentNumber(OldName);
    } catch (const EZipError &) {
        n = 0;
    }
    // Shared by all files of the archive, so Timeout limits the waiting as a whole, not per file.
    int attempts = 0;
    auto rename = [&](const QString &from, const QString &to) {
        for (;;) {
            const int e = RenameFile(from, to);
            if (e == 0 || Timeout <= 0)
                return e;
            if (++attempts > 25)
                return e;
            // 25 pauses add up to Timeout seconds: 5 gives 200 ms each. With Timeout 0 or less the
            // first error is returned at once.
            QThread::msleep(quint32(Timeout) * 1000 / 25);
        }
    };
    for (int i = 0; i < n; ++i) {
        const QString seg = GetSegmentName(OldName, i);
        // Segments moved by an earlier, interrupted call are missing here; skipping them lets a
        // repeated call finish the job.
        if (!FileExists(seg, false))
            continue;
        const int e = rename(seg, GetSegmentName(NewName, i));
        if (e)
            return e;
    }
    return rename(LongPath(OldName), LongPath(NewName));
}
