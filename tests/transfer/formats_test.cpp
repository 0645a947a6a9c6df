// Byte formats of single-file backups: gzip headers, encrypted-copy headers, zip records and names.
#include "transfer/BackupFileExt.h"
#include "transfer/EncFile.h"
#include "transfer/GzFormat.h"
#include "transfer/ZipFormat.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QtEndian>

namespace {

// Serves a byte array as a readable device. buf works on data through a pointer, so data is
// declared first and outlives it; QBuffer cannot be copied, and so neither can Mem.
struct Mem
{
    QByteArray data;
    QBuffer buf{&data};
    explicit Mem(const QByteArray &d) : data(d) { buf.open(QIODevice::ReadOnly); }
};

} // namespace

// Builds a header, fills in the sizes afterwards and reads all of it back, so the writer and the
// reader are held to the same layout.
TEST(GzFormat, HeaderRoundTrip)
{
    // Mode -1 stands for no encryption mode. The os value follows from the name: one that fits ISO
    // 8859-1, or an empty one, gives 0, and one that does not gives 11.
    struct Case { QString name; int mode; quint8 os; int xlen; };
    const Case cases[] = {
        {QStringLiteral("plain.txt"), -1, 0, 20},
        {QStringLiteral("caf\u00e9.doc"), 3, 0, 26},
        {QStringLiteral("\u65e5\u672c.txt"), 1, 11, 20 + 6},
        {QString(), -1, 0, 20},
    };
    for (const Case &c : cases) {
        QByteArray h = BuildGzHeader(c.name, c.mode, 1700000000u);
        // Byte 3 holds the gzip flags. Bit 0x20 is set for a mode of 0 or more, and bit 0x08 says
        // that a name follows, so an empty name must leave it clear.
        EXPECT_EQ(quint8(h[3]) & 0x20, c.mode >= 0 ? 0x20 : 0);
        EXPECT_EQ(quint8(h[3]) & 0x08, c.name.isEmpty() ? 0 : 0x08);
        EXPECT_EQ(quint8(h[9]), c.os) << c.name.toStdString();
        // the name's bytes follow the marker: ISO 8859-1 with OS 0, UTF-8 with OS 11
        if (!c.name.isEmpty()) {
            EXPECT_TRUE(h.endsWith((c.os == 0 ? c.name.toLatin1() : c.name.toUtf8()) + '\0')) << c.name.toStdString();
        }
        // Bytes 10 and 11 hold the length of the extra field: 20 for a 4-byte subfield header and
        // 16 bytes of sizes, and 6 more when a mode is stored.
        EXPECT_EQ(qFromLittleEndian<quint16>(h.constData() + 10), c.mode >= 0 ? 26 : 20);
        // The sizes take up 16 bytes from the start, so they can be overwritten once they are
        // known without moving the name or the data behind them.
        h.replace(GzSizesOffset, 16, BuildGzSizes(123, 0x1'0000'0005LL));
        // The trailer's size field has 32 bits: 0x100000005 wraps to 5, which is the value given
        // here.
        Mem m(h + QByteArray(123, 'x') + BuildGzTrailer(7, 5));
        QString name;
        quint32 t = 0;
        int mode = 0;
        qint64 cs = 0, us = 0;
        ASSERT_EQ(ReadGzHeader(&m.buf, name, t, mode, cs, us), 0);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(t, 1700000000u);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(cs, 123);
        EXPECT_EQ(us, 0x1'0000'0005LL); // from subfield 1, not the wrapped ISIZE
        // The reader stops at the first byte of data, so a caller can go straight on from there.
        EXPECT_EQ(m.buf.pos(), h.size());
    }
}

// Headers from other writers lack the size subfield, so the sizes must come from the file's length
// and its trailer.
TEST(GzFormat, ForeignHeaders)
{
    // Another program's header: unknown extra subfield, name, comment and header CRC; no sizes.
    QByteArray h("\x1f\x8b\x08\x1e\x10\x00\x00\x00\x00\x03", 10);
    // Extra length 6, then subfield "AB" with 2 bytes of content. The literal is split because a
    // hex escape would otherwise swallow the letters A and B.
    h += QByteArray("\x06\x00" "AB\x02\x00zz", 8);
    // The flag byte 0x1E announces extra field, name, comment and header CRC, and gzip fixes their
    // order: the name and the comment end in a zero, and two CRC bytes close the header.
    h += QByteArray("n.txt\0", 6) + QByteArray("comment\0", 8) + QByteArray("\x12\x34", 2);
    const QByteArray data(50, 'd');
    Mem m(h + data + BuildGzTrailer(0, 777));
    TGzFileInfo info;
    ASSERT_TRUE(ReadGzFileInfo(&m.buf, info));
    EXPECT_EQ(info.Filename, QStringLiteral("n.txt"));
    EXPECT_EQ(info.UnixTime, 16u);
    // The header takes 34 bytes and the trailer 8, so of the 92 bytes in the file 50 are left for
    // data.
    EXPECT_EQ(info.CSize, 50);
    // Without a size subfield this is the size stored in the trailer.
    EXPECT_EQ(info.USize, 777);
    EXPECT_FALSE(info.Encrypted);
    EXPECT_EQ(info.Count, 1);
    EXPECT_EQ(m.buf.pos(), h.size());

    QString n;
    quint32 t;
    int mode;
    qint64 cs, us;
    // names are read by their marker: ISO 8859-1 under OS 0, UTF-8 under any other
    const struct
    {
        quint8 os;
        QByteArray raw;
        QString name;
    } names[] = {
        {0, "R\xe9sum\xe9.txt", QStringLiteral("R\u00e9sum\u00e9.txt")},
        {3, "R\xc3\xa9sum\xc3\xa9.txt", QStringLiteral("R\u00e9sum\u00e9.txt")},
        {11, "\xe6\x97\xa5.txt", QStringLiteral("\u65e5.txt")},
    };
    for (const auto &row : names) {
        // Nine bytes with the name flag alone; the OS byte appended next completes the fixed
        // ten-byte header.
        QByteArray g("\x1f\x8b\x08\x08\x00\x00\x00\x00\x00", 9);
        g += char(row.os);
        g += row.raw + '\0';
        Mem named(g + data + BuildGzTrailer(0, 1));
        ASSERT_EQ(ReadGzHeader(&named.buf, n, t, mode, cs, us), 0);
        EXPECT_EQ(n, row.name) << int(row.os);
    }
    // headers that end around or beyond the first read of a file's header: names of these lengths
    for (int length : {4084, 4085, 4086, 5000, 20000}) {
        // Flags 0x18 announce a name and a comment. After these ten bytes, a name of 4084, 4085 or
        // 4086 letters and its zero end at byte 4095, 4096 or 4097, on either side of 4 KiB, and
        // the comment runs on beyond that.
        QByteArray g("\x1f\x8b\x08\x18\x00\x00\x00\x00\x00\x00", 10);
        const QByteArray raw(length, 'n');
        g += raw + '\0' + QByteArray("remark\0", 7);
        Mem named(g + data + BuildGzTrailer(0, 1));
        ASSERT_EQ(ReadGzHeader(&named.buf, n, t, mode, cs, us), 0) << length;
        EXPECT_EQ(n, QString::fromLatin1(raw)) << length;
        EXPECT_EQ(named.buf.pos(), g.size()) << length;
        // With no size subfield the data size depends on where the header ended, so a header end
        // found one byte off would show here too.
        EXPECT_EQ(cs, data.size()) << length;
    }
    // A wrong signature gives 8, while a header that breaks off early gives 4.
    Mem notGz(QByteArray("PK\x03\x04xxxxxxxxxxxxxx"));
    EXPECT_EQ(ReadGzHeader(&notGz.buf, n, t, mode, cs, us), 8);
    // 25 bytes reach one byte into the comment: 10 fixed, 8 extra, 6 for the name and its zero, 1
    // of the comment.
    Mem truncated(h.left(25));
    EXPECT_EQ(ReadGzHeader(&truncated.buf, n, t, mode, cs, us), 4);
    Mem shortFile(QByteArray("\x1f\x8b\x08", 3));
    EXPECT_EQ(ReadGzHeader(&shortFile.buf, n, t, mode, cs, us), 4);
    EXPECT_EQ(t, 0u);
}

// Covers the header of encrypted copies in its long and short form, the signature for mode 0 and
// streams that have no signature.
TEST(EncFile, Headers)
{
    for (int mode = 1; mode <= 3; ++mode) {
        const QByteArray h = BuildEncHeader(mode, 1234567u, 0x21);
        // The fourth signature byte carries the mode in steps of 8 from 0x42, and bit 0 marks the
        // long form. Mode 2 gives 0x42 + 16 + 1 = 0x53.
        EXPECT_EQ(quint8(h[3]), 0x42 + 8 * mode + 1);
        // The tail is pure overhead of 20, 24 or 28 bytes for modes 1 to 3, with no content, which
        // is why USize must come out as 0 below.
        Mem m(h + QByteArray(4 * mode + 4 + 2 + 10, 's'));
        quint8 got = 0;
        TEncHeader hdr;
        ASSERT_TRUE(ReadEncHeader(&m.buf, got, hdr));
        EXPECT_EQ(got, mode);
        EXPECT_EQ(hdr.UnixTime, 1234567u);
        EXPECT_EQ(hdr.Attr, 0x21);
        // The long form is 4 signature bytes, 4 of time and 2 of attributes.
        EXPECT_EQ(m.buf.pos(), 10);
        TGzFileInfo info;
        // Called without rewinding: the device still stands at 10 after the read above.
        ASSERT_TRUE(ReadEncFileInfo(&m.buf, info));
        EXPECT_EQ(info.USize, 0);
    }
    // Short form (bit 0 clear): data after 4 bytes, time and attributes unknown.
    {
        // "R" is 0x52 = 0x42 + 16, so this is mode 2 with bit 0 clear.
        Mem m(QByteArray("KXER") + QByteArray(30, 'x'));
        quint8 mode;
        TEncHeader hdr;
        ASSERT_TRUE(ReadEncHeader(&m.buf, mode, hdr));
        EXPECT_EQ(mode, 2);
        EXPECT_EQ(hdr.Attr, 0xFFFF);
        EXPECT_EQ(hdr.UnixTime, 0u);
        EXPECT_EQ(m.buf.pos(), 4);
    }
    // Mode 0 signature and a bare stream.
    for (const char *first : {"KXEB", "KXEC", "ABCD"}) {
        Mem m(QByteArray(first) + QByteArray(30, 'x'));
        // Starts at a value that is no mode, so the 0 below must have been written by the call.
        quint8 mode = 9;
        TEncHeader hdr;
        ASSERT_TRUE(ReadEncHeader(&m.buf, mode, hdr));
        EXPECT_EQ(mode, 0);
        const bool bare = QByteArray(first) == "ABCD";
        // "C" is 0x43, the long form, so its header has 10 bytes; "B" is the short form with 4. A
        // stream without a signature has nothing to skip and stays at 0.
        EXPECT_EQ(m.buf.pos(), bare ? 0 : (first[3] == 'C' ? 10 : 4));
        TGzFileInfo info;
        // The two readers differ on a bare stream: ReadEncHeader accepts it as mode 0, but
        // ReadEncFileInfo refuses it for lack of a signature.
        EXPECT_EQ(ReadEncFileInfo(&m.buf, info), !bare);
    }
    Mem empty(QByteArray("KX"));
    quint8 mode;
    TEncHeader hdr;
    // Two bytes cannot hold the signature, and this is a failure, unlike four bytes that merely do
    // not match it.
    EXPECT_FALSE(ReadEncHeader(&empty.buf, mode, hdr));
}

TEST(BackupFileExt, LastExtensionIgnoringCase)
{
    EXPECT_TRUE(HasGzExt(QStringLiteral("C:\\b\\file.txt.GZ")));
    // The whole extension has to match, so ".gze" does not count as ".gz".
    EXPECT_FALSE(HasGzExt(QStringLiteral("C:\\b\\file.gze")));
    EXPECT_TRUE(HasGzeExt(QStringLiteral("x.gZe")));
    EXPECT_TRUE(HasEncExt(QStringLiteral("a.ENC")));
    // The dot belongs to a folder here, and the file itself has no extension.
    EXPECT_FALSE(HasEncExt(QStringLiteral("C:\\dir.enc\\file")));
    EXPECT_TRUE(HasZipExt(QStringLiteral("backup.zip")));
    EXPECT_FALSE(HasZipExt(QStringLiteral("zip")));
}

TEST(ZipFormat, OemNames)
{
    EXPECT_TRUE(IsOemName(QStringLiteral("Report \u00c4\u00d6\u00dc \u00e9\u00e8.txt")));
    EXPECT_FALSE(IsOemName(QStringLiteral("para\u00a7.txt")));
    EXPECT_FALSE(IsOemName(QStringLiteral("pilcrow\u00b6")));
    EXPECT_FALSE(IsOemName(QStringLiteral("\u00a4"))); // no OEM equivalent
    EXPECT_FALSE(IsOemName(QStringLiteral("\u20ac")));
    // The literal is split so that the letter "a" does not become part of the hex escape before
    // it.
    EXPECT_EQ(AnsiToOemName(QStringLiteral("\u00e9a\u00fc")), QByteArray("\x82" "a\x81"));
    // Every OEM-capable Latin-1 character comes back unchanged.
    for (int c = 0x20; c < 0x100; ++c) {
        const QString s{QChar(ushort(c))};
        if (c == 0x7F || !IsOemName(s))
            continue;
        EXPECT_EQ(OemToAnsiName(AnsiToOemName(s)), s) << c;
    }
    // Decoding takes more than IsOemName admits: bytes 0x15 and 0x14 are read as the section and
    // pilcrow signs, although names with these signs are not OEM names.
    EXPECT_EQ(OemToAnsiName(QByteArray("\x15\x14\xb0", 3)), QStringLiteral("\u00a7\u00b6\u00d7"));
    // The writer keeps plain ASCII names as they are and writes every other name as UTF-8 with
    // its flag; names in the OEM code page (archives written before) are still read.
    struct NameCase { QString name; QByteArray stored; bool utf8; } names[] = {
        {QStringLiteral("dir\\plain.txt"), QByteArray("dir/plain.txt"), false},
        {QStringLiteral("gr\u00fc\u00dfe.txt"), QByteArray("gr\xc3\xbc\xc3\x9f" "e.txt"), true},
        {QStringLiteral("\u00a7"), QByteArray("\xc2\xa7"), true},
        {QStringLiteral("\u20ac\uf03a"), QByteArray("\xe2\x82\xac\xef\x80\xba"), true},
    };
    for (const NameCase &c : names) {
        // Starts out as the opposite of the expected value, so EncodeZipName has to set the flag
        // in both cases.
        bool utf8 = !c.utf8;
        EXPECT_EQ(EncodeZipName(c.name, utf8), c.stored) << c.name.toStdString();
        EXPECT_EQ(utf8, c.utf8) << c.name.toStdString();
        // The stored "/" comes back as a backslash, and the flag alone tells the reader which
        // encoding to use.
        EXPECT_EQ(DecodeZipName(c.stored, utf8 ? ZipFlagUtf8 : 0), c.name);
    }
    EXPECT_EQ(DecodeZipName(AnsiToOemName(QStringLiteral("gr\u00fc\u00dfe.txt")), 0), QStringLiteral("gr\u00fc\u00dfe.txt"));
    // A drive prefix is dropped from the stored name.
    EXPECT_EQ(DecodeZipName("C:dir/sub/f.txt", 0), QStringLiteral("dir\\sub\\f.txt"));
}

TEST(ZipFormat, SafeEntryNames)
{
    // A path part of dots alone, or of dots and a trailing blank, is refused, since Windows strips
    // such endings. Dots beside other characters pass, as in "..file". "a/../x" is refused
    // although it would end up inside the target. Empty names, leading slashes and drive letters
    // are refused too.
    struct Case { const char *name; bool safe; } cases[] = {
        {"file.txt", true}, {"dir\\sub\\file.txt", true}, {"dir/sub/f", true}, {"..file", true},
        {"a..b\\c", true}, {"", false}, {"..", false}, {"..\\x", false}, {"a\\..\\..\\x", false},
        {"a/../x", false}, {"...\\x", false}, {".. \\x", false}, {"\\x", false}, {"/etc/passwd", false},
        {"\\\\server\\share\\x", false}, {"C:\\x", false}, {"C:x", false}, {"\\\\?\\C:\\x", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsSafeEntryName(QString::fromUtf8(c.name)), c.safe) << c.name;
}

TEST(ZipFormat, LocalHeaderRoundTrip)
{
    TZipEntryRecord e;
    bool utf8 = false;
    // Has to run before Flag is put together, as it decides whether the UTF-8 bit is needed.
    e.Name = EncodeZipName(QStringLiteral("caf\u00e9.txt"), utf8);
    e.Version = 51;
    e.Flag = ZipFlagEncrypted | ZipFlagSingleCopy | (utf8 ? ZipFlagUtf8 : 0);
    e.Method = ZipMethodAes;
    e.DosTime = 0x5A8C6421;
    e.Crc = 0xDEADBEEF;
    e.AesVersion = 1;
    e.AesMode = 3;
    e.AesMethod = 8;
    // Reserves the ZIP64 sizes even while both are still 0, so the header with the final sizes is
    // as long as the first and can replace it in place.
    e.LocalZip64 = true;
    const QByteArray first = BuildZipLocalHeader(e);
    e.CSize = 0x1'2345'6789LL;
    e.USize = 0x2'0000'0000LL;
    const QByteArray fin = BuildZipLocalHeader(e);
    ASSERT_EQ(first.size(), fin.size());
    Mem m(fin + "data");
    TZipFileInfo info;
    ASSERT_TRUE(ReadZipLocalHeader(&m.buf, info));
    EXPECT_EQ(info.Filename, QStringLiteral("caf\u00e9.txt"));
    EXPECT_EQ(info.Method, ZipMethodAes);
    EXPECT_EQ(info.KeyMode, 3);
    EXPECT_EQ(info.AesVersion, 1);
    EXPECT_EQ(info.AesMethod, 8);
    EXPECT_EQ(info.Crc, 0xDEADBEEFu);
    EXPECT_EQ(info.CSize, e.CSize);
    EXPECT_EQ(info.USize, e.USize);
    EXPECT_EQ(m.buf.pos(), fin.size());

    // AE-2 keeps CRC 0 in both headers; the central one of a single copy carries only big sizes.
    e.AesVersion = 2;
    const QByteArray central = BuildZipCentralHeader(e, true);
    EXPECT_EQ(qFromLittleEndian<quint32>(central.constData() + 16), 0u);
    // 0x123456789 does not fit in 32 bits, so the field holds the marker and the true size moves
    // to the ZIP64 extra field.
    EXPECT_EQ(qFromLittleEndian<quint32>(central.constData() + 20), 0xFFFFFFFFu);
    EXPECT_EQ(qFromLittleEndian<quint32>(central.constData() + 42), 0u);
    // The fixed part of a central header has 46 bytes; the name comes next and then the extra
    // fields.
    const int extraStart = 46 + int(e.Name.size());
    EXPECT_EQ(qFromLittleEndian<quint16>(central.constData() + extraStart), ZipExtraZip64);
    // Two sizes of 8 bytes each, and no header offset.
    EXPECT_EQ(qFromLittleEndian<quint16>(central.constData() + extraStart + 2), 16);
    e.CSize = 100;
    // Still below 0xFFFFFFFF, so neither size needs its 64-bit form.
    e.USize = 0xFF000001LL;
    const QByteArray small = BuildZipCentralHeader(e, true);
    EXPECT_EQ(qFromLittleEndian<quint16>(small.constData() + extraStart + 2), 0); // present, empty

    // At 44 bytes this is long enough for a local header, so it is the central signature that gets
    // it refused.
    Mem bad(QByteArray("PK\x01\x02") + QByteArray(40, 0));
    EXPECT_FALSE(ReadZipLocalHeader(&bad.buf, info));
}

TEST(ZipFormat, EndRecords)
{
    TZipEndInfo i;
    i.EntriesThisDisk = i.TotalEntries = 1;
    i.DirSize = 60;
    i.DirOffset = 1000;
    i.EndOffset = 1060;
    // Small values need just the 22-byte end record.
    EXPECT_EQ(BuildZipEndRecords(i, true).size(), 22);
    i.DirOffset = 0x1'0000'0000LL;
    i.EndOffset = i.DirOffset + 60;
    const QByteArray big = BuildZipEndRecords(i, true);
    // ZIP64 end record, locator and classic end record, in that order; the last one therefore
    // starts at 56 + 20 = 76.
    ASSERT_EQ(big.size(), 56 + 20 + 22);
    const char *end = big.constData() + 76;
    EXPECT_EQ(qFromLittleEndian<quint16>(end + 4), 0);  // disk numbers stay 0
    EXPECT_EQ(qFromLittleEndian<quint16>(end + 10), 1); // entry count stays 1
    EXPECT_EQ(qFromLittleEndian<quint32>(end + 16), 0xFFFFFFFFu);
    // The locator, at byte 56, points to the ZIP64 end record, which starts where the directory
    // ends.
    EXPECT_EQ(qFromLittleEndian<quint64>(big.constData() + 56 + 8), quint64(i.EndOffset));
    TZipEndInfo many;
    many.EntriesThisDisk = many.TotalEntries = 65536;
    const QByteArray m = BuildZipEndRecords(many);
    ASSERT_EQ(m.size(), 98);
    EXPECT_EQ(qFromLittleEndian<quint16>(m.constData() + 76 + 8), 0xFFFF);
    // 0xFFFF in the 16-bit counts means "see the ZIP64 records", so 65,535 entries need them too
    many.EntriesThisDisk = many.TotalEntries = 65535;
    EXPECT_EQ(BuildZipEndRecords(many).size(), 98);
    many.EntriesThisDisk = many.TotalEntries = 65534;
    // 65,534 is the highest count that the 16-bit fields can state themselves.
    EXPECT_EQ(BuildZipEndRecords(many).size(), 22);
}
