/*
 * Builds the bytes of zip local headers, central headers and end records, parses local headers
 * back, and converts and checks entry names. Integers go through the put helpers into a
 * QByteArray, and both headers of an entry use the same helpers for the AES field, the encrypted
 * name and the CRC, so the two agree. Reading goes the other way: fixed fields first, then the
 * name, then the extra fields that may replace sizes. Names are encoded before a record is built,
 * since the encoding decides the UTF-8 flag, and decoded by that same flag. Apart from the
 * constant code page tables no state is kept between calls.
 */
#include "ZipFormat.h"

#include <QIODevice>
#include <QtEndian>
#include <algorithm>

namespace {

// Used for both directions, so from is a Latin-1 code in kToOem and an OEM byte in kFromOem. It
// must be 0x80 or higher, because Tables subtracts 0x80 to get the index.
struct Latin1ToOem { quint8 from, to; };
constexpr Latin1ToOem kToOem[] = {
    {0xA1, 0xAD}, {0xA2, 0x9B}, {0xA3, 0x9C}, {0xA5, 0x9D}, {0xA7, 0x15}, {0xAB, 0xAE}, {0xAC, 0xAA},
    {0xB0, 0xF8}, {0xB1, 0xF1}, {0xB2, 0xFD}, {0xB5, 0xE6}, {0xB6, 0x14}, {0xBB, 0xAF}, {0xBC, 0xAC},
    {0xBD, 0xAB}, {0xBF, 0xA8}, {0xC4, 0x8E}, {0xC5, 0x8F}, {0xC6, 0x92}, {0xC7, 0x80}, {0xC9, 0x90},
    {0xD1, 0xA5}, {0xD6, 0x99}, {0xDC, 0x9A}, {0xDF, 0xE1}, {0xE0, 0x85}, {0xE2, 0x83}, {0xE4, 0x84},
    {0xE5, 0x86}, {0xE6, 0x91}, {0xE7, 0x87}, {0xE8, 0x8A}, {0xE9, 0x82}, {0xEA, 0x88}, {0xEB, 0x89},
    {0xEC, 0x8D}, {0xED, 0xA1}, {0xEE, 0x8C}, {0xEF, 0x8B}, {0xF1, 0xA4}, {0xF2, 0x95}, {0xF3, 0xA2},
    {0xF4, 0x93}, {0xF6, 0x94}, {0xF7, 0xF6}, {0xF9, 0x97}, {0xFA, 0xA3}, {0xFB, 0x96}, {0xFC, 0x81},
    {0xFF, 0x98},
};
// Not an exact inverse of kToOem: 0xB3 reads as 0xA6, for instance, but 0xA6 has no entry there
// and is written as a blank.
constexpr Latin1ToOem kFromOem[] = {
    {0x80, 0xC7}, {0x81, 0xFC}, {0x82, 0xE9}, {0x83, 0xE2}, {0x84, 0xE4}, {0x85, 0xE0}, {0x86, 0xE5},
    {0x87, 0xE7}, {0x88, 0xEA}, {0x89, 0xEB}, {0x8A, 0xE8}, {0x8B, 0xEF}, {0x8C, 0xEE}, {0x8D, 0xEC},
    {0x8E, 0xC4}, {0x8F, 0xC5}, {0x90, 0xC9}, {0x91, 0xE6}, {0x92, 0xC6}, {0x93, 0xF4}, {0x94, 0xF6},
    {0x95, 0xF2}, {0x96, 0xFB}, {0x97, 0xF9}, {0x98, 0xFF}, {0x99, 0xD6}, {0x9A, 0xDC}, {0x9B, 0xA2},
    {0x9C, 0xA3}, {0x9D, 0xA5}, {0xA0, 0xE1}, {0xA1, 0xED}, {0xA2, 0xF3}, {0xA3, 0xFA}, {0xA4, 0xF1},
    {0xA5, 0xD1}, {0xA8, 0xBF}, {0xAA, 0xAC}, {0xAB, 0xBD}, {0xAC, 0xBC}, {0xAD, 0xA1}, {0xAE, 0xAB},
    {0xAF, 0xBB}, {0xB3, 0xA6}, {0xE1, 0xDF}, {0xE6, 0xB5}, {0xF1, 0xB1}, {0xF4, 0xB6}, {0xF5, 0xA7},
    {0xF6, 0xF7}, {0xF8, 0xB0}, {0xFA, 0xB7}, {0xFD, 0xB2}, {0xFF, 0xA0},
};

struct Tables
{
    quint8 toOem[128];
    quint8 fromOem[128];
    Tables()
    {
        // The fillers must go in before the pairs overwrite them. IsOemName relies on 0x20 to
        // recognise a character without an OEM equivalent.
        for (int i = 0; i < 128; ++i) {
            toOem[i] = 0x20;
            fromOem[i] = 0xD7;
        }
        for (auto p : kToOem)
            toOem[p.from - 0x80] = p.to;
        for (auto p : kFromOem)
            fromOem[p.from - 0x80] = p.to;
    }
};
const Tables &tables()
{
    // Built on the first call, which C++ makes thread-safe for a local static, and constant
    // afterwards.
    static const Tables t;
    return t;
}

// Appends the value low byte first whatever the byte order of the host: 0x9901 becomes 01 99.
void put16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void put32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
void put64(QByteArray &b, quint64 v)
{
    char c[8];
    qToLittleEndian(v, c);
    b.append(c, 8);
}

QByteArray aesField(const TZipEntryRecord &e)
{
    QByteArray b;
    put16(b, ZipExtraAes);
    // The size counts only what follows it: version 2, vendor 2, mode 1 and method 2 bytes. With
    // tag and size the field takes 11 bytes.
    put16(b, 7);
    put16(b, quint16(e.AesVersion));
    b.append("AE", 2);
    b.append(char(e.AesMode));
    put16(b, e.AesMethod);
    return b;
}

// Gives an empty array for an entry without an encrypted name, so callers append the result
// unconditionally. The content must fit the 16-bit size field.
QByteArray encNameField(const TZipEntryRecord &e)
{
    QByteArray b;
    if (e.EncName.isEmpty())
        return b;
    put16(b, ZipExtraEncName);
    put16(b, quint16(e.EncName.size()));
    b.append(e.EncName);
    return b;
}

// AE-2 entries store 0 instead of the CRC, as their authentication code covers the data; AE-1 and
// unencrypted entries store the real one.
quint32 storedCrc(const TZipEntryRecord &e)
{
    return e.AesVersion == 2 ? 0 : e.Crc;
}

// 4,294,967,296, the first value a 32-bit header field cannot hold.
constexpr quint64 k4G = 0x100000000ULL;

// Reading with exceptions for short reads, caught at the function's edge.
struct ShortRead {};
// Returns exactly n bytes or throws. A device may deliver less than asked for, hence the loop; n =
// 0 returns an empty array without touching the device.
QByteArray readN(QIODevice *d, qint64 n)
{
    QByteArray b;
    if (n < 0)
        throw ShortRead();
    b.resize(n);
    qint64 done = 0;
    while (done < n) {
        const qint64 r = d->read(b.data() + done, n - done);
        if (r <= 0)
            throw ShortRead();
        done += r;
    }
    return b;
}

} // namespace

bool ReadZipLocalHeader(QIODevice *stream, TZipFileInfo &info)
{
    if (!stream)
        return false;
    try {
        const QByteArray h = readN(stream, ZipLocalHeaderSize);
        const char *p = h.constData();
        // The 30 bytes are already consumed here, and the stream is not moved back on failure.
        if (qFromLittleEndian<quint32>(p) != ZipLocalSignature)
            return false;
        // From here on a failure leaves info partly filled, so callers must go by the return
        // value.
        info = TZipFileInfo();
        info.Flag = qFromLittleEndian<quint16>(p + 6);
        info.Method = qFromLittleEndian<quint16>(p + 8);
        info.TimeStamp = qFromLittleEndian<quint32>(p + 10);
        info.Crc = qFromLittleEndian<quint32>(p + 14);
        // The raw 32-bit values are kept beside info because all ones in them decides below which
        // sizes the ZIP64 field holds.
        const quint32 cs = qFromLittleEndian<quint32>(p + 18);
        const quint32 us = qFromLittleEndian<quint32>(p + 22);
        info.CSize = cs;
        info.USize = us;
        const quint16 nameLen = qFromLittleEndian<quint16>(p + 26);
        const quint16 extraLen = qFromLittleEndian<quint16>(p + 28);
        info.NameBytes = readN(stream, nameLen);
        info.Filename = DecodeZipName(info.NameBytes, info.Flag);
        const QByteArray extra = readN(stream, extraLen);
        int pos = 0;
        // A tag and size need 4 bytes; a shorter remainder is ignored.
        while (pos + 4 <= extra.size()) {
            const quint16 tag = qFromLittleEndian<quint16>(extra.constData() + pos);
            const quint16 size = qFromLittleEndian<quint16>(extra.constData() + pos + 2);
            const char *d = extra.constData() + pos + 4;
            const int avail = int(extra.size()) - pos - 4;
            // Limited to the bytes present, so a field claiming more than the block holds is not
            // read past its end.
            const int len = qMin<int>(size, avail);
            if (tag == ZipExtraZip64) {
                // The unpacked size comes first, and a size is present only if its 32-bit field is
                // all ones. With both so marked, CSize is taken from offset 8; with only cs
                // marked, from offset 0.
                int off = 0;
                if (us == 0xFFFFFFFFu && off + 8 <= len) {
                    info.USize = qint64(qFromLittleEndian<quint64>(d + off));
                    off += 8;
                }
                if (cs == 0xFFFFFFFFu && off + 8 <= len)
                    info.CSize = qint64(qFromLittleEndian<quint64>(d + off));
            } else if (tag == ZipExtraAes && len >= 7) {
                // Version at 0, vendor letters at 2 (not compared), key mode at 4, actual method
                // at 5.
                info.AesVersion = qFromLittleEndian<quint16>(d);
                info.KeyMode = quint8(d[4]);
                info.AesMethod = qFromLittleEndian<quint16>(d + 5);
            }
            // Steps by the declared size, not the limited one, so an overlong field ends the loop.
            pos += 4 + size;
        }
        // A 64-bit size with its top bit set turns negative in qint64 and is refused.
        return info.CSize >= 0 && info.USize >= 0;
    } catch (const ShortRead &) {
        return false;
    }
}

QByteArray BuildZipLocalHeader(const TZipEntryRecord &e)
{
    QByteArray extra;
    // Both sizes are written even when they are small, so the field is 20 bytes long whatever they
    // turn out to be. LocalZip64, the name and the other extra fields must stay the same when the
    // header is rebuilt, or it would no longer fit its place.
    if (e.LocalZip64) {
        put16(extra, ZipExtraZip64);
        put16(extra, 16);
        put64(extra, quint64(e.USize));
        put64(extra, quint64(e.CSize));
    }
    if (e.AesVersion)
        extra.append(aesField(e));
    extra.append(encNameField(e));

    QByteArray b;
    b.reserve(ZipLocalHeaderSize + e.Name.size() + extra.size());
    put32(b, ZipLocalSignature);
    put16(b, e.Version);
    put16(b, e.Flag);
    put16(b, e.Method);
    put32(b, e.DosTime);
    put32(b, storedCrc(e));
    // All ones in both fields sends the reader to the ZIP64 field, even for small sizes.
    put32(b, e.LocalZip64 ? 0xFFFFFFFFu : quint32(e.CSize));
    put32(b, e.LocalZip64 ? 0xFFFFFFFFu : quint32(e.USize));
    put16(b, quint16(e.Name.size()));
    put16(b, quint16(extra.size()));
    b.append(e.Name);
    b.append(extra);
    return b;
}

QByteArray BuildZipCentralHeader(const TZipEntryRecord &e, bool singleCopy)
{
    // Each value is judged by itself, and only those too large move to the ZIP64 field. With USize
    // 5 GiB and CSize 1 GiB the field holds 8 bytes, the USize field is all ones and CSize stays
    // in its own.
    const bool bigU = quint64(e.USize) >= k4G;
    const bool bigC = quint64(e.CSize) >= k4G;
    const bool bigO = !singleCopy && quint64(e.Offset) >= k4G;
    QByteArray extra;
    if (bigU || bigC || bigO || (singleCopy && e.LocalZip64)) {
        // The order unpacked size, packed size, offset is fixed by the format, and readExtraFields
        // takes them in that order. For a single copy with small sizes the content is empty and
        // only tag and size are written.
        QByteArray z;
        if (bigU)
            put64(z, quint64(e.USize));
        if (bigC)
            put64(z, quint64(e.CSize));
        if (bigO)
            put64(z, quint64(e.Offset));
        put16(extra, ZipExtraZip64);
        put16(extra, quint16(z.size()));
        extra.append(z);
    }
    if (e.AesVersion)
        extra.append(aesField(e));
    extra.append(encNameField(e));

    // "Made by" names the system whose rules the name and attributes follow: an OEM name is a
    // FAT name, which readers turn into their own code page; a UTF-8 name is an NTFS one, which
    // they take as it stands (Info-ZIP's unzip converts the UTF-8 bytes of a FAT entry as if
    // they were OEM ones). The attributes are Windows attributes either way.
    const quint16 madeBy = quint16(e.Version | ((e.Flag & ZipFlagUtf8) ? ZipHostNtfs << 8 : 0));
    QByteArray b;
    put32(b, ZipCentralSignature);
    put16(b, madeBy);
    put16(b, e.Version);
    put16(b, e.Flag);
    put16(b, e.Method);
    put32(b, e.DosTime);
    put32(b, storedCrc(e));
    put32(b, bigC ? 0xFFFFFFFFu : quint32(e.CSize));
    put32(b, bigU ? 0xFFFFFFFFu : quint32(e.USize));
    put16(b, quint16(e.Name.size()));
    put16(b, quint16(extra.size()));
    // No entry comment; the zero two fields on is the internal attributes.
    put16(b, 0);
    put16(b, e.DiskStart);
    put16(b, 0);
    // Only the low 16 bits are kept, as in readCentralHeader.
    put32(b, e.ExternalAttr & 0xFFFFu);
    put32(b, bigO ? 0xFFFFFFFFu : quint32(singleCopy ? 0 : e.Offset));
    b.append(e.Name);
    b.append(extra);
    return b;
}

QByteArray BuildZipEndRecords(const TZipEndInfo &info, bool singleCopy)
{
    // A 16-bit field holding 0xFFFF reads as "see the ZIP64 records", so those are written from
    // 65,535 entries (or disks) on.
    const bool zip64 = quint64(info.EndOffset) >= k4G
        || (!singleCopy
            && (info.TotalEntries >= 0xFFFF || info.EntriesThisDisk >= 0xFFFF || info.ThisDisk >= 0xFFFF
                || info.DirStartDisk >= 0xFFFF || quint64(info.DirSize) >= k4G));
    QByteArray b;
    if (zip64) {
        put32(b, Zip64EndSignature);
        // The record's size without its signature and this size field: 56 - 12 = 44.
        put64(b, 44);
        put16(b, 45);
        put16(b, 45);
        put32(b, info.ThisDisk);
        put32(b, info.DirStartDisk);
        put64(b, info.EntriesThisDisk);
        put64(b, info.TotalEntries);
        put64(b, quint64(info.DirSize));
        put64(b, quint64(info.DirOffset));
        // The locator must directly precede the end record, because readEndRecords looks for it in
        // the 20 bytes before that one.
        put32(b, Zip64LocatorSignature);
        put32(b, info.ThisDisk);
        // The ZIP64 end record is the first thing written at EndOffset, so that is the position
        // the locator gives.
        put64(b, quint64(info.EndOffset));
        // A count of disks, while ThisDisk is a number starting at 0.
        put32(b, info.ThisDisk + 1);
    }
    const bool manyEntries = info.TotalEntries >= 0xFFFF;
    put32(b, ZipEndSignature);
    if (zip64 && !singleCopy) {
        put16(b, 0xFFFF);
        put16(b, 0xFFFF);
    } else {
        put16(b, quint16(info.ThisDisk));
        put16(b, quint16(info.DirStartDisk));
    }
    put16(b, manyEntries ? 0xFFFF : quint16(info.EntriesThisDisk));
    put16(b, manyEntries ? 0xFFFF : quint16(info.TotalEntries));
    put32(b, quint64(info.DirSize) >= k4G ? 0xFFFFFFFFu : quint32(info.DirSize));
    // All ones whenever ZIP64 records exist, even if the offset would fit.
    put32(b, zip64 ? 0xFFFFFFFFu : quint32(info.DirOffset));
    // No archive comment: readEndRecords expects the end record to be the last 22 bytes of the
    // file.
    put16(b, 0);
    return b;
}

bool IsOemName(const QString &name)
{
    const Tables &t = tables();
    for (QChar c : name) {
        const ushort u = c.unicode();
        if (u >= 256)
            return false;
        // Below 33 catches the blank filler and also 0xA7 and 0xB6, whose OEM codes 0x15 and 0x14
        // are control codes. So 0xE4 (OEM 0x84) passes and 0xE3 (filler) does not.
        if (u >= 128 && t.toOem[u - 128] < 33)
            return false;
    }
    return true;
}

// Characters below 256 are taken as their Western (Latin-1) code and mapped through the table;
// characters without an OEM equivalent become a blank.
QByteArray AnsiToOemName(const QString &name)
{
    const Tables &t = tables();
    QByteArray b;
    b.reserve(name.size());
    for (QChar c : name) {
        const ushort u = c.unicode();
        // One byte per UTF-16 unit. Codes from 256 on lie outside the table and become a question
        // mark, so a surrogate pair gives two.
        if (u < 128)
            b.append(char(u));
        else if (u < 256)
            b.append(char(t.toOem[u - 128]));
        else
            b.append('?');
    }
    return b;
}

QString OemToAnsiName(const QByteArray &oem)
{
    const Tables &t = tables();
    QString s;
    s.reserve(oem.size());
    for (char ch : oem) {
        // char may be signed; without the cast, bytes from 0x80 on would be negative and miss the
        // table. 0x14 and 0x15 lie below the table's range and are mapped back by hand.
        const quint8 u = quint8(ch);
        if (u >= 128)
            s.append(QChar(t.fromOem[u - 128]));
        else if (u == 0x15)
            s.append(QChar(0xA7));
        else if (u == 0x14)
            s.append(QChar(0xB6));
        else
            s.append(QChar(u));
    }
    return s;
}

QString ZipEntryPath(const QString &name)
{
    QString s = name;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

QByteArray EncodeZipName(const QString &name, bool &utf8)
{
    // Names of plain ASCII are the same bytes in every code page. Any other name is written as
    // UTF-8 with its flag: the tools of this system (7z, unzip) read the OEM code page in a way
    // of their own, and the flag tells every reader what the bytes are. Archives with OEM names
    // stay readable (DecodeZipName).
    const QString path = ZipEntryPath(name);
    // Tested after the separators are changed. Without such a character toLatin1 loses nothing;
    // otherwise the caller must set ZipFlagUtf8 in the entry's flag, or DecodeZipName would read
    // the bytes as OEM.
    utf8 = std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() >= 0x80; });
    return utf8 ? path.toUtf8() : path.toLatin1();
}

QString DecodeZipName(const QByteArray &raw, quint16 flag)
{
    QString s = (flag & ZipFlagUtf8) ? QString::fromUtf8(raw) : OemToAnsiName(raw);
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Only the letter and colon go: "C:/a.txt" becomes "\a.txt", still rooted, which
    // IsSafeEntryName refuses.
    if (s.size() >= 2 && s.at(1) == QLatin1Char(':') && s.at(0).isLetter())
        s.remove(0, 2);
    return s;
}

bool IsSafeEntryName(const QString &name)
{
    if (name.isEmpty())
        return false;
    QString s = name;
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (s.startsWith(QLatin1Char('\\')))
        return false; // rooted, UNC or "\\?\" forms
    if (s.contains(QLatin1Char(':')))
        return false; // drive letters and named streams
    // Splitting keeps empty parts, and these pass, so a folder name ending in a separator is
    // accepted.
    for (const QString &part : s.split(QLatin1Char('\\'))) {
        if (!IsSafeNamePart(part))
            return false;
    }
    return true;
}

bool IsSafeNamePart(QStringView part)
{
    // A NUL would end the name early in system calls that take C strings, so the name used would
    // differ from the one checked.
    if (part.contains(QChar(0)))
        return false;
    // Windows drops trailing dots and blanks of a name part, so "..." and ".. " mean "..".
    QStringView t = part;
    while (t.endsWith(u' '))
        t.chop(1);
    // Refuses ".. " (two dots once the blank is dropped), while "." and "..a" pass, the latter
    // with 2 dots in 3 characters.
    return !(t.size() >= 2 && t.count(u'.') == t.size());
}
