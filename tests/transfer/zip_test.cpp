// The zip archive writer and reader: round trips in every archive form, the bytes the format
// fixes for the entries that matter, failures with their codes, and the segment functions.
#include "ZipSupport.h"

#include "foundation/AesLib.h"
#include "transfer/FileErrors.h"
#include "transfer/ZipUtils.h"

#include <QFileInfo>
#include <QtEndian>
#include <zlib.h>

using namespace zt;

namespace {

// Checks the zip writer, reader, in-memory directory and segment functions against each other and
// against fixed header values. The forms in kForms drive most archives: zipOf builds one from a
// Tree, and a TZipRead on the same name reads it back. Tests pick sample files and forms by
// position, so the order of both lists matters. Failures arrive as exceptions, which zipErrorOf
// turns into codes, with 0 for success. The later tests compare the writer's queue with plain
// AddFile calls, then cover timeout and cancelling.
struct Form
{
    const char *label;
    // Empty means no encryption; the tests check its first character. A maxSize of 0 means a
    // single file.
    const char *password;
    int keyMode;
    bool encNames;
    qint64 maxSize;
};

// Tests refer to these rows by index: 0 plain, 1 AES with key mode 1, 2 encrypted names with key
// mode 3, 3 split, 4 split with encrypted names. New rows belong at the end.
const Form kForms[] = {
    {"plain", "", 0, false, 0},
    {"aes128", "s3cret pass", 1, false, 0},
    {"aes256 names", "s3cret pass", 3, true, 0},
    {"split", "", 0, false, 65536},
    {"split aes names", "pw", 2, true, 100000},
};

// crc32 called with a null buffer gives zlib's starting value, from which the real call goes on.
// The result is compared with the CRC fields of the headers.
quint32 crcOf(const QByteArray &d)
{
    return quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(d.constData()), uInt(d.size())));
}

// Writes the whole tree in the given form and returns the archive name, so the call can be used in
// place of it. The name encryption is set before entries are added, and Verify runs once the
// directory is written. The writer is gone when the function returns.
QString zipOf(const Tree &t, const Form &f, const QString &name = QStringLiteral("C:\\out\\a.zip"))
{
    TZipWrite zip(name, t.src(), f.maxSize, QString::fromUtf8(f.password), f.keyMode, 0);
    zip.SetEncryptNames(f.encNames);
    t.addAll(zip);
    zip.WriteDirectory();
    zip.Verify();
    return name;
}

} // namespace

TEST(Zip, RoundTripInEveryForm)
{
    for (const Form &f : kForms) {
        SCOPED_TRACE(f.label);
        Tree t;
        const QString name = zipOf(t, f);
        if (f.maxSize > 0) {
            // segments x.z01 ... and x.zip, none larger than the maximum, the first with the marker
            const int last = GetLastSegmentNumber(name);
            // Segments count from 0, and the last one carries the .zip name. With last = 2 the set
            // is a.z01, a.z02 and a.zip.
            EXPECT_GE(last, 2);
            for (int i = 0; i <= last; ++i) {
                // The file number is one above the segment number and padded to two digits, so i =
                // 0 gives "a.z01".
                const QString seg = i < last ? t.out(QStringLiteral("a.z%1").arg(i + 1, 2, 10, QLatin1Char('0')))
                                             : name;
                const QFileInfo fi(t.host(seg));
                ASSERT_TRUE(fi.exists()) << seg.toStdString();
                EXPECT_LE(fi.size(), f.maxSize);
            }
            const QByteArray first = t.drives().read(t.out(QStringLiteral("a.z01")));
            EXPECT_EQ(qFromLittleEndian<quint32>(first.constData()), ZipSplitMarker);
            // The sum takes in whatever lies in the output folder. That works because the tree is
            // new for each form and nothing has been extracted there yet.
            EXPECT_EQ(GetZipTotalSize(name), [&] {
                qint64 s = 0;
                for (const QFileInfo &fi : QDir(t.host(QStringLiteral("C:\\out"))).entryInfoList(QDir::Files))
                    s += fi.size();
                return s;
            }());
        }

        TZipRead zip(name, QString::fromUtf8(f.password), 0, 0);
        zip.ReadDirectory();
        // addAll adds two folder entries besides the files: "sub\" comes first and "emptydir\"
        // last.
        ASSERT_EQ(zip.Directory().Count(), t.files().size() + 2);
        EXPECT_EQ(zip.Filename(0), QStringLiteral("sub\\"));
        EXPECT_TRUE(zip.Directory().Header(0).IsDir());
        EXPECT_EQ(zip.Filename(zip.Directory().Count() - 1), QStringLiteral("emptydir\\"));
        for (const SourceFile &s : t.files()) {
            const int i = zip.Directory().IndexOf(s.name);
            ASSERT_GE(i, 0) << s.name.toStdString();
            EXPECT_FALSE(zip.Directory().Header(i).IsDir()) << s.name.toStdString(); // also the empty file
            EXPECT_EQ(zip.IsEncrypted(i), *f.password != 0);
            EXPECT_EQ(extract(zip, s.name), s.data) << s.name.toStdString();
        }
        // to a file: data, write time and attributes; the comparison finds it equal, and a change
        const int r = zip.Directory().IndexOf(QStringLiteral("random.bin"));
        zip.ExtractToFile(r, t.out(QStringLiteral("random.bin")), false);
        EXPECT_EQ(t.drives().read(t.out(QStringLiteral("random.bin"))), t.files()[4].data);
        // The time fields of a zip header count in steps of two seconds, so the restored time may
        // be off by that much.
        EXPECT_NEAR(QFileInfo(t.host(t.out(QStringLiteral("random.bin")))).lastModified().toSecsSinceEpoch(),
                    QFileInfo(t.host(t.src(QStringLiteral("random.bin")))).lastModified().toSecsSinceEpoch(), 2);
        zip.CompareToFile(r, t.src(QStringLiteral("random.bin")));
        QByteArray changed = t.files()[4].data;
        // One flipped bit leaves the size equal, so the difference can be found only by comparing
        // contents.
        changed[1000] = char(changed[1000] ^ 1);
        t.drives().write(t.out(QStringLiteral("changed.bin")), changed);
        // zipErrorOf gives the full code, and CopyErrorNumber takes out of it the part that is
        // compared with ceDifferent.
        EXPECT_EQ(CopyErrorNumber(zipErrorOf([&] { zip.CompareToFile(r, t.out(QStringLiteral("changed.bin"))); })),
                  ceDifferent);
    }
}

TEST(Zip, EntryFieldsAsWritten)
{
    Tree t;
    // plain: empty file stored with CRC 0; every name beyond ASCII in UTF-8
    {
        zipOf(t, kForms[0]);
        TZipRead zip(t.out(QStringLiteral("a.zip")), QString(), 0, 0);
        zip.ReadDirectory();
        const TZipDirectory &d = zip.Directory();
        const TPkHeader &e = d.Header(d.IndexOf(QStringLiteral("empty.txt")));
        EXPECT_EQ(e.CompMethod, ZipMethodStored);
        EXPECT_EQ(e.CRC, 0u);
        EXPECT_EQ(e.CSize, 0);
        EXPECT_EQ(e.PkVersion, 20);
        EXPECT_TRUE(d.Header(d.IndexOf(QStringLiteral("sub\\Grüße.txt"))).GpFlag & ZipFlagUtf8);
        EXPECT_TRUE(d.Header(d.IndexOf(QStringLiteral("sub\\§ and ¶.txt"))).GpFlag & ZipFlagUtf8);
        EXPECT_TRUE(d.Header(d.IndexOf(QStringLiteral("sub\\deeper\\日本.txt"))).GpFlag & ZipFlagUtf8);
        const TPkHeader &x = d.Header(d.IndexOf(QStringLiteral("text.txt")));
        EXPECT_EQ(x.CompMethod, ZipMethodDeflated);
        EXPECT_TRUE(x.GpFlag & ZipFlagDeflated);
        EXPECT_EQ(x.CRC, crcOf(t.files()[3].data));
        // The text has 70000 bytes, so its packed size must stay below 14000. That shows the data
        // was really deflated and not merely marked so.
        EXPECT_LT(x.CSize, x.USize / 5);
        // no split marker without a maximum size
        EXPECT_EQ(qFromLittleEndian<quint32>(t.drives().read(t.out(QStringLiteral("a.zip"))).constData()),
                  ZipLocalSignature);
    }
    // encrypted, key mode 1: AE-2 below 20 bytes with CRC 0, AE-1 from 20 on with the CRC
    {
        zipOf(t, kForms[1], t.out(QStringLiteral("e.zip")));
        // No password is given: with plain names the directory can be read without one, and the
        // header fields are all that is checked.
        TZipRead zip(t.out(QStringLiteral("e.zip")), QString(), 0, 0);
        zip.ReadDirectory();
        const TZipDirectory &d = zip.Directory();
        const TPkHeader &e = d.Header(d.IndexOf(QStringLiteral("empty.txt")));
        // For an encrypted entry the ordinary method field says just AES, and the real method,
        // here stored, moves to EncMeth.
        EXPECT_EQ(e.CompMethod, ZipMethodAes);
        EXPECT_EQ(e.PkVersion, 51);
        EXPECT_EQ(e.EncVers, 2);
        EXPECT_EQ(e.EncMeth, ZipMethodStored);
        // Key mode 1 has 8 bytes of salt, then come 2 bytes of password check and 10 bytes of
        // authentication code. An empty file has no data between them, which leaves 20 bytes.
        EXPECT_EQ(e.CSize, 8 + 2 + 10);
        EXPECT_EQ(e.CRC, 0u);
        // 19 and 20 bytes lie on either side of the limit. Below it the CRC is withheld, because
        // the CRC of very short data would give away much about the content.
        const TPkHeader &n = d.Header(d.IndexOf(QStringLiteral("nineteen.bin")));
        EXPECT_EQ(n.EncVers, 2);
        EXPECT_EQ(n.CRC, 0u);
        const TPkHeader &w = d.Header(d.IndexOf(QStringLiteral("twenty.bin")));
        EXPECT_EQ(w.EncVers, 1);
        EXPECT_EQ(w.EncMeth, ZipMethodDeflated);
        EXPECT_EQ(w.CRC, crcOf(t.files()[2].data));
        // the local header says the same
        QFile f(t.host(t.out(QStringLiteral("e.zip"))));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The offset from the directory leads to the local header, and ReadZipLocalHeader reads
        // from the file's current position.
        f.seek(w.Offset);
        TZipFileInfo li;
        ASSERT_TRUE(ReadZipLocalHeader(&f, li));
        EXPECT_EQ(li.Crc, w.CRC);
        EXPECT_EQ(li.CSize, w.CSize);
        EXPECT_EQ(li.KeyMode, 1);
        EXPECT_EQ(li.AesVersion, 1);
    }
    // encrypted names: numbered entries without the password, the tenth "0000000A"
    {
        zipOf(t, kForms[2], t.out(QStringLiteral("n.zip")));
        TZipRead blind(t.out(QStringLiteral("n.zip")), QString(), 0, 0);
        blind.ReadDirectory();
        // Eight files and two folders. The placeholder names count from 1 in hexadecimal with
        // eight digits, so index 9 is entry 10, "0000000A".
        ASSERT_EQ(blind.Directory().Count(), 10);
        EXPECT_EQ(blind.Filename(0), QStringLiteral("00000001"));
        EXPECT_EQ(blind.Filename(9), QStringLiteral("0000000A"));
        EXPECT_EQ(blind.Directory().Header(9).EncVers, 2); // a folder with an encrypted name
        EXPECT_TRUE(blind.Directory().Header(9).IsDir());
        // The same archive with the password gives the real names at the same indexes: "sub\" at
        // 0, "empty.txt" at 1, "nineteen.bin" at 2.
        TZipRead zip(t.out(QStringLiteral("n.zip")), QStringLiteral("s3cret pass"), 0, 0);
        zip.ReadDirectory();
        EXPECT_EQ(zip.Filename(9), QStringLiteral("emptydir\\"));
        EXPECT_EQ(zip.Filename(2), QStringLiteral("nineteen.bin"));
    }
}

TEST(Zip, DirectoryGivesBackEveryEntryAsAdded)
{
    // the directory keeps its entries packed, with the names in one buffer; each comes back as
    // it was added, whatever form its name takes
    struct Case
    {
        // Name is the text that Name() and the header must return, encoded the bytes as stored in
        // an archive. Both have to come back unchanged, even where one cannot be derived from the
        // other.
        QString name;
        QByteArray encoded;
        QByteArray block; // encrypted-name block
    };
    // The lone surrogate has no UTF-8 form, so "?x" cannot be turned back into its name. The
    // literal with "\x9f" is broken in two because the "e" after it would be read as another hex
    // digit. The block holds a zero byte and is therefore given its length.
    const Case cases[] = {
        {QStringLiteral("sub\\file.txt"), "sub/file.txt", {}},            // the encoded name with "\\"
        {QStringLiteral("sub\\"), "sub/", {}},                            // a folder
        {QStringLiteral("a/b"), "a/b", {}},                                 // a "/" of its own
        {QStringLiteral("x.txt"), "C:x.txt", {}},                           // a drive taken off
        {QStringLiteral("S\\Grüße.txt"), "S/Gr\xc3\xbc\xc3\x9f" "e.txt", {}}, // Latin-1 text
        {QStringLiteral("日本\\\u00e9.txt"), "\xe6\x97\xa5\xe6\x9c\xac/\xc3\xa9.txt", {}},
        {QString(QChar(0xD800)) + QStringLiteral("x"), "?x", {}},             // a lone surrogate
        {QStringLiteral("secret\\name.doc"), "00000008", QByteArray("\x01\x02\x00\x03", 4)},
        {QString(), QByteArray(), {}},
    };
    TZipDirectory d;
    // Most fields are computed from i, so a value that ended up with the wrong entry would be
    // noticed. The same call can also repeat a row exactly after it was removed.
    auto add = [&](int i) {
        const Case &c = cases[i];
        TPkHeader h;
        h.Name = c.name;
        h.FName = c.encoded;
        h.EBuffer = c.block;
        h.TimeStamp = 0x5A2B0000u + quint32(i);
        h.CRC = 0xDEADBEEFu - quint32(i);
        h.PkVersion = quint16(45 + i);
        h.GpFlag = quint16(0x0801 ^ i);
        h.Attr = 0x20u + quint32(i);
        h.CompMethod = ZipMethodAes;
        // Above 65,535, so a segment number kept in 16 bits would come back changed.
        h.Segment = 70000 + i;
        h.EncMode = 3;
        // The low byte is 2, the AE-2 version. Kept in one byte, 0x0102 would turn into 2 and
        // IsAE2() would wrongly say yes.
        h.EncVers = 0x0102; // not AE-2 whatever its low byte says
        h.EncMeth = ZipMethodDeflated;
        // Offset and sizes lie beyond 32 bits. The cast comes before the shift, as shifting an int
        // that far would be undefined.
        h.Offset = (qint64(5) << 32) + i;
        h.CSize = (qint64(1) << 33) + i;
        h.USize = (qint64(1) << 34) + i;
        h.LocalZip64 = i % 2 == 0;
        d.Add(h);
    };
    const int n = int(std::size(cases));
    for (int i = 0; i < n; ++i)
        add(i);
    // the last one taken back and added again: its name and block leave nothing behind
    d.RemoveLast();
    // The two removals take off the empty name and then the entry with the encrypted-name block,
    // so the name buffer and the block storage both have to shrink correctly. Rows 7 and 8 are
    // added again below.
    d.RemoveLast();
    ASSERT_EQ(d.Count(), n - 2);
    add(n - 2);
    add(n - 1);
    ASSERT_EQ(d.Count(), n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const TPkHeader h = d.Header(i);
        EXPECT_EQ(h.Name, cases[i].name);
        EXPECT_EQ(d.Name(i), cases[i].name);
        EXPECT_EQ(h.FName, cases[i].encoded);
        EXPECT_EQ(h.EBuffer, cases[i].block);
        EXPECT_EQ(h.TimeStamp, 0x5A2B0000u + quint32(i));
        EXPECT_EQ(h.CRC, 0xDEADBEEFu - quint32(i));
        EXPECT_EQ(h.PkVersion, 45 + i);
        EXPECT_EQ(h.GpFlag, 0x0801 ^ i);
        EXPECT_EQ(h.Attr, 0x20u + quint32(i));
        EXPECT_EQ(h.CompMethod, ZipMethodAes);
        EXPECT_EQ(h.Segment, 70000 + i);
        EXPECT_EQ(h.EncMode, 3);
        EXPECT_EQ(h.EncVers, 0x0102);
        EXPECT_FALSE(h.IsAE2());
        EXPECT_EQ(h.EncMeth, ZipMethodDeflated);
        EXPECT_EQ(h.Offset, (qint64(5) << 32) + i);
        EXPECT_EQ(h.CSize, (qint64(1) << 33) + i);
        EXPECT_EQ(h.USize, (qint64(1) << 34) + i);
        EXPECT_EQ(h.LocalZip64, i % 2 == 0);
    }
    EXPECT_TRUE(d.Header(1).IsDir());
    // found without regard to case, the first of equal names
    add(0);
    // add(0) has put a second "sub\file.txt" at index 9, and the search must still return 0.
    EXPECT_EQ(d.IndexOf(QStringLiteral("SUB\\File.TXT")), 0);
    // "SS" does not count as "ß": case is compared character by character, without expanding one
    // letter into two. "Ü" and "ü" do match, which the next line shows.
    EXPECT_EQ(d.IndexOf(QStringLiteral("s\\grÜSSe.txt")), -1);
    EXPECT_EQ(d.IndexOf(QStringLiteral("s\\GRÜßE.TXT")), 4);
    EXPECT_EQ(d.IndexOf(QStringLiteral("none")), -1);
    // After Clear the numbering starts at 0 again. Row 4 has no block, so its empty EBuffer shows
    // that nothing of the old entries remains.
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
    add(4);
    EXPECT_EQ(d.Name(0), cases[4].name);
    EXPECT_TRUE(d.Header(0).EBuffer.isEmpty());
}

TEST(Zip, FailuresGiveTheirCodes)
{
    Tree t;
    zipOf(t, kForms[1], t.out(QStringLiteral("aes.zip")));
    zipOf(t, kForms[2], t.out(QStringLiteral("names.zip")));
    zipOf(t, kForms[4], t.out(QStringLiteral("split.zip")));
    {
        // stored entry for the damage test
        TZipWrite w(t.out(QStringLiteral("stored.zip")), t.src(), QString(), 0, 0);
        // Stored without compression, so a changed byte reaches the CRC check instead of breaking
        // the inflating first.
        w.AddFile(t.src(QStringLiteral("text.txt")), false);
        w.WriteDirectory();
    }
    // Flips bits of one byte inside an entry's data, in the host file. The reader is used just to
    // find where the entry begins.
    auto damage = [&](const QString &zipName, const QString &entry, const QString &password) {
        TZipRead r(zipName, password, 0, 0);
        r.ReadDirectory();
        const TPkHeader &h = r.Directory().Header(r.Directory().IndexOf(entry));
        QFile f(t.host(zipName));
        f.open(QIODevice::ReadWrite);
        // A local header has 30 fixed bytes, then the name, then for AES an extra field of 11
        // bytes. For "text.txt" with its 8 letters this gives 249 bytes past the entry's offset
        // with AES. For the stored entry the 11 is taken off again, which gives 238.
        f.seek(h.Offset + 30 + h.FName.size() + 11 + 200 + (h.CompMethod == ZipMethodAes ? 0 : -11));
        char c;
        f.getChar(&c);
        // getChar has moved on by one, so the position goes back to overwrite the same byte. XOR
        // with 0x55 is sure to change it, whatever it was.
        f.seek(f.pos() - 1);
        f.putChar(char(c ^ 0x55));
    };
    // The damage is done to copies, as the intact originals are used by other cases below.
    QFile::copy(t.host(t.out(QStringLiteral("aes.zip"))), t.host(t.out(QStringLiteral("aesbad.zip"))));
    damage(t.out(QStringLiteral("aesbad.zip")), QStringLiteral("text.txt"), QStringLiteral("s3cret pass"));
    QFile::copy(t.host(t.out(QStringLiteral("stored.zip"))), t.host(t.out(QStringLiteral("storedbad.zip"))));
    damage(t.out(QStringLiteral("storedbad.zip")), QStringLiteral("text.txt"), QString());
    {
        // a one-byte archive comment, and bytes after the end record
        QByteArray z = t.drives().read(t.out(QStringLiteral("stored.zip")));
        QByteArray c = z;
        // The last two bytes of the end record hold the comment length, low byte first. Setting it
        // to 1 and appending "x" gives a well-formed comment, which the reader refuses all the
        // same.
        c[c.size() - 2] = 1;
        t.drives().write(t.out(QStringLiteral("comment.zip")), c + "x");
        t.drives().write(t.out(QStringLiteral("appended.zip")), z + "trailing bytes");
        t.drives().write(t.out(QStringLiteral("cut.zip")), z.left(z.size() - 5));
    }
    // Gives the error code of opening, reading the directory and extracting one entry. An empty
    // entry name stops after the directory, so such a case fails before any data is read.
    auto read = [&](const QString &zipName, const QString &password, const QString &entry) {
        return zipErrorOf([&] {
            TZipRead r(t.out(zipName), password, 0, 0);
            r.ReadDirectory();
            if (!entry.isEmpty()) {
                QBuffer b;
                b.open(QIODevice::ReadWrite);
                r.ExtractToStream(entry, &b);
            }
        });
    };
    struct Case
    {
        const char *label;
        // The cases are stored as functions, so nothing is read until the loop calls them.
        std::function<quint32()> run;
        quint32 code;
    };
    const Case cases[] = {
        {"intact", [&] { return read(QStringLiteral("aes.zip"), QStringLiteral("s3cret pass"), QStringLiteral("text.txt")); }, 0},
        {"wrong password", [&] { return read(QStringLiteral("aes.zip"), QStringLiteral("wrong"), QStringLiteral("text.txt")); }, 0x410B},
        {"wrong password, encrypted names", [&] { return read(QStringLiteral("names.zip"), QStringLiteral("wrong"), QString()); }, 0x410B},
        {"no password", [&] {
             // The directory has plain names and loads without a password, so the error has to
             // come from the extraction. Index 3 is "twenty.bin", after "sub\", "empty.txt" and
             // "nineteen.bin".
             return zipErrorOf([&] {
                 TZipRead r(t.out(QStringLiteral("aes.zip")), QString(), 0, 0);
                 r.ReadDirectory();
                 r.ExtractToFile(3, t.out(QStringLiteral("x")), false);
             });
         }, 0x410B},
        {"damaged AES entry", [&] { return read(QStringLiteral("aesbad.zip"), QStringLiteral("s3cret pass"), QStringLiteral("text.txt")); }, 0x410B},
        {"damaged stored entry", [&] { return read(QStringLiteral("storedbad.zip"), QString(), QStringLiteral("text.txt")); }, 0x410C},
        {"archive comment", [&] { return read(QStringLiteral("comment.zip"), QString(), QString()); }, 0x4120},
        {"appended bytes", [&] { return read(QStringLiteral("appended.zip"), QString(), QString()); }, 0x4120},
        {"cut archive", [&] { return read(QStringLiteral("cut.zip"), QString(), QString()); }, 0x4120},
        {"missing archive", [&] { return read(QStringLiteral("none.zip"), QString(), QString()); }, 0x4102},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.run(), c.code) << c.label;
    // an extraction that failed leaves an existing destination as it was
    t.drives().write(t.out(QStringLiteral("keep.txt")), "old content");
    // storedbad.zip has a single entry at index 0, and its damage shows only in the CRC after the
    // data was read.
    EXPECT_NE(zipErrorOf([&] {
        TZipRead r(t.out(QStringLiteral("storedbad.zip")), QString(), 0, 0);
        r.ReadDirectory();
        r.ExtractToFile(0, t.out(QStringLiteral("keep.txt")), false);
    }), 0u);
    EXPECT_EQ(t.drives().read(t.out(QStringLiteral("keep.txt"))), QByteArray("old content"));

    // split set: a missing part, then a cut part
    const QString split = t.out(QStringLiteral("split.zip"));
    // Opened and listed while the set is complete, so the errors below come from extracting and
    // not from reading the directory.
    TZipRead whole(split, QStringLiteral("pw"), 0, 0);
    whole.ReadDirectory();
    const int r = whole.Directory().IndexOf(QStringLiteral("random.bin"));
    // Segments count from 0 and NumberOfSegments() gives the number of the last, so random.bin
    // must begin in a part before the .zip file.
    ASSERT_LT(whole.Directory().Header(r).Segment, whole.NumberOfSegments());
    // Segment s lies in the file numbered s + 1, so s + 2 names the part after the one where the
    // entry begins. An entry starting in segment 0 gives "split.z02".
    const QString part = t.host(t.out(QStringLiteral("split.z%1").arg(whole.Directory().Header(r).Segment + 2, 2, 10,
                                                                        QLatin1Char('0'))));
    // Kept in memory, because the first third of it is written back after the file is removed.
    const QByteArray keep = orvtest::readFile(part);
    QFile::remove(part);
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    EXPECT_EQ(zipErrorOf([&] { whole.ExtractToStream(r, &b); }), 0x4124u);
    QFile cut(part);
    cut.open(QIODevice::WriteOnly);
    cut.write(keep.left(keep.size() / 3));
    cut.close();
    // No exact code is expected here, unlike for the missing part: it is enough that a shortened
    // part does not pass.
    EXPECT_NE(zipErrorOf([&] { whole.ExtractToStream(r, &b); }), 0u);
}

TEST(Zip, FoldersAndEmptyFiles)
{
    Tree t;
    TZipWrite zip(t.out(QStringLiteral("d.zip")), t.src(), QString(), 0, 0);
    zip.AddDir(t.src(QStringLiteral("emptydir")));
    // RemLastDir takes the last entry back if it is a folder and returns its name, otherwise it
    // returns an empty string. Afterwards the archive counts as empty and its position is 0 again,
    // so the folder's header is gone as well.
    EXPECT_EQ(zip.RemLastDir(), QStringLiteral("emptydir\\"));
    EXPECT_TRUE(zip.IsEmpty());
    EXPECT_EQ(zip.FilePosition(), 0);
    zip.AddFile(t.src(QStringLiteral("empty.txt")), true);
    EXPECT_EQ(zip.RemLastDir(), QString()); // an empty file is no folder
    zip.AddFile(t.src(QStringLiteral("text.txt")), true);
    EXPECT_EQ(zip.RemLastDir(), QString());
    int count = 0;
    QStringList errors;
    // The two files directly in "sub" match. The one in "sub\deeper" is not counted, so the call
    // does not go into subfolders. "S" replaces "sub" in the stored names.
    zip.AddFiles(t.src(QStringLiteral("sub")), QStringLiteral("*.txt;*.bin"), QStringLiteral("S"), count, &errors);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(errors.isEmpty());
    zip.WriteDirectory();
    zip.Verify();
    TZipRead r(t.out(QStringLiteral("d.zip")), QString(), 0, 0);
    r.ReadDirectory();
    ASSERT_EQ(r.Directory().Count(), 4);
    EXPECT_EQ(r.Filename(0), QStringLiteral("empty.txt"));
    EXPECT_EQ(r.Filename(2), QStringLiteral("S\\Grüße.txt"));
}

TEST(Zip, TimeOutIsAFailure)
{
    Tree t;
    // Random data hardly compresses, so about 8 MiB have to pass through the writer.
    t.drives().write(t.src(QStringLiteral("big.bin")), randomBytes(8 << 20, 9));
    TZipWrite zip(t.out(QStringLiteral("t.zip")), t.src(), QString(), 0, 65536);
    int asked = 0;
    // Answers true the first time it is asked, which makes the writer give up.
    zip.SetOnTimeout([&] { return ++asked >= 1; });
    // A pause of one millisecond at each report stretches the time the file takes.
    zip.SetOnProgress([](TFileAction, qint64, bool) { QThread::msleep(1); });
    const quint32 code = zipErrorOf([&] { zip.AddFile(t.src(QStringLiteral("big.bin")), true); });
    // Masks off the higher bits, so just the severity and the error number in the low 12 bits are
    // compared.
    EXPECT_EQ(code & 0xFFF, ceSevError | ceTimeout);
    // the archive is not used on after a worker was given up
    zip.SetOnTimeout(nullptr);
    EXPECT_NE(zipErrorOf([&] { zip.AddFile(t.src(QStringLiteral("text.txt")), true); }), 0u);
    EXPECT_NE(zipErrorOf([&] { zip.WriteDirectory(); }), 0u);
}

TEST(Zip, ArchiveFunctions)
{
    Tree t;
    const QString split = zipOf(t, kForms[3], t.out(QStringLiteral("s.zip")));
    const int last = GetLastSegmentNumber(split);
    // Names are worked out without any file existing. Number 0 gives "z01", and 99 gives "z100",
    // where the two-digit padding simply grows.
    EXPECT_EQ(GetSegmentName(QStringLiteral("C:\\x\\name.zip"), 0), QStringLiteral("C:\\x\\name.z01"));
    EXPECT_EQ(GetSegmentName(QStringLiteral("C:\\x\\name.zip"), 99), QStringLiteral("C:\\x\\name.z100"));
    // IsZipEncrypted returns the key mode through this argument: 0 for no encryption, otherwise
    // the mode the archive was written with.
    int mode = 0;
    EXPECT_FALSE(IsZipEncrypted(split, mode));
    EXPECT_EQ(mode, 0);
    const QString aes = zipOf(t, kForms[2], t.out(QStringLiteral("e.zip")));
    // its first entry is a folder: an encrypted name marks the archive as encrypted
    EXPECT_TRUE(IsZipEncrypted(aes, mode));
    EXPECT_EQ(mode, 3);
    // Here the first entry is a folder with a plain name, so the function must look further than
    // that to find an encrypted file.
    const QString aesFiles = zipOf(t, kForms[1], t.out(QStringLiteral("f.zip")));
    EXPECT_TRUE(IsZipEncrypted(aesFiles, mode));
    EXPECT_EQ(mode, 1);

    TGzFileInfo info;
    // The result is 1 for a zip archive and 2 for a missing file, and the details go into info.
    EXPECT_EQ(GetZipFileInfo(aes, info), 1);
    EXPECT_EQ(info.Count, 10);
    EXPECT_TRUE(info.Encrypted);
    EXPECT_EQ(GetZipFileInfo(t.out(QStringLiteral("missing.zip")), info), 2);
    {
        TZipWrite one(t.out(QStringLiteral("one.zip")), t.src(), QString(), 0, 0);
        one.AddFile(t.src(QStringLiteral("text.txt")), true);
        one.WriteDirectory();
    }
    EXPECT_EQ(GetZipFileInfo(t.out(QStringLiteral("one.zip")), info), 1); // an ordinary archive of one entry
    EXPECT_EQ(info.USize, 70000);
    EXPECT_FALSE(TestZipArchive(t.out(QStringLiteral("one"))));

    // This opens the .zip part alone. The end record sits in the last segment and counts the
    // entries of the whole set.
    QFile g(t.host(split));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(GetZipEntryCount(&g), t.files().size() + 2);

    // copy, rename and delete the whole set
    QDir().mkpath(t.host(QStringLiteral("C:\\copy")));
    // These functions return 0 on success and 2 when the source set is missing.
    EXPECT_EQ(CopyZipSegments(split, QStringLiteral("C:\\copy")), 0);
    EXPECT_EQ(CopyZipSegments(t.out(QStringLiteral("none.zip")), QStringLiteral("C:\\copy")), 2);
    const QString copied = QStringLiteral("C:\\copy\\s.zip");
    EXPECT_EQ(GetZipTotalSize(copied), GetZipTotalSize(split));
    EXPECT_EQ(RenameZipSegments(copied, QStringLiteral("C:\\copy\\r.zip"), 0), 0);
    // The first rename has taken the old name away, so the same call no longer finds its source.
    EXPECT_EQ(RenameZipSegments(copied, QStringLiteral("C:\\copy\\r.zip"), 0), 2);
    {
        // Extracting random.bin under the new name needs the other parts too, so they must have
        // been renamed along with the .zip file.
        TZipRead r(QStringLiteral("C:\\copy\\r.zip"), QString(), 0, 0);
        r.ReadDirectory();
        EXPECT_EQ(extract(r, QStringLiteral("random.bin")), t.files()[4].data);
        EXPECT_EQ(last, r.NumberOfSegments());
    }
    EXPECT_EQ(DeleteZipSegments(QStringLiteral("C:\\copy\\r.zip")), 0);
    EXPECT_TRUE(QDir(t.host(QStringLiteral("C:\\copy"))).entryList(QDir::Files).isEmpty());
    // Deleting a set that is already gone counts as success, unlike copying or renaming one.
    EXPECT_EQ(DeleteZipSegments(QStringLiteral("C:\\copy\\r.zip")), 0);
}

TEST(Zip, WriterDeletesAndRenamesItsSegments)
{
    Tree t;
    {
        TZipWrite zip(t.out(QStringLiteral("w.zip")), t.src(), 65536, QString(), 0, 0);
        t.addAll(zip);
        zip.WriteDirectory();
        // Renames the finished set while the writer still exists. The next writer uses "w.zip"
        // again, so any part left behind under the old name would be seen in the last check.
        zip.RenameZipFile(t.out(QStringLiteral("v.zip")));
    }
    TZipRead r(t.out(QStringLiteral("v.zip")), QString(), 0, 0);
    r.ReadDirectory();
    EXPECT_EQ(extract(r, QStringLiteral("text.txt")), t.files()[3].data);
    {
        TZipWrite zip(t.out(QStringLiteral("w.zip")), t.src(), 65536, QString(), 0, 0);
        t.addAll(zip);
        zip.DeleteZipFile();
    }
    // Looks at every file in the folder, so a forgotten w.z01 fails the test as well as w.zip
    // would.
    for (const QString &n : QDir(t.host(QStringLiteral("C:\\out"))).entryList(QDir::Files))
        EXPECT_TRUE(n.startsWith(QLatin1Char('v'))) << n.toStdString();
}

// Queued files are compressed several at once but land in the archive in queue order, byte for
// byte as AddFile writes them (split archives take the AddFile road inside the queue; encrypted
// ones differ only in their random salts, so they are read back); a file that fails reports its
// error and leaves no trace.
TEST(Zip, QueuedFilesGiveTheArchiveOfAddFile)
{
    // Eight sample files and two more make ten: text.txt is at index 3, the file in "sub\deeper"
    // at 7 and stored.bin at 9. The positions checked below follow from this.
    QList<SourceFile> files = sampleTree();
    files << SourceFile{QStringLiteral("multi.txt"), textBytes(1300000)} // more than one buffer
          << SourceFile{QStringLiteral("stored.bin"), randomBytes(5000, 5)};
    for (const Form &f : kForms) {
        SCOPED_TRACE(f.label);
        const bool encrypted = QByteArray(f.password).size() > 0;
        Tree t(files);
        // Writes the same entries in the same order, either through AddFile or through the queue,
        // and returns the bytes of the .zip file. For a split set that is the last segment alone.
        auto build = [&](const QString &name, bool queued, int workers) -> QByteArray {
            TZipWrite zip(name, t.src(), f.maxSize, QString::fromUtf8(f.password), f.keyMode, 262144);
            zip.SetEncryptNames(f.encNames);
            zip.SetMaxWorkers(workers);
            // The callbacks write to these lists, which are destroyed before zip because they are
            // declared after it. The queue therefore has to be finished before this function
            // returns.
            QStringList order;
            QStringList errors;
            zip.AddDir(t.src(QStringLiteral("sub")));
            for (const SourceFile &s : t.files()) {
                // One file goes in uncompressed, so the queue's path without deflating is compared
                // too.
                const bool compress = s.name != QLatin1String("stored.bin");
                if (s.name == QStringLiteral("sub\\deeper\\日本.txt")) {
                    // a folder entry between the files, in its place
                    if (queued)
                        zip.QueueDir(t.src(QStringLiteral("sub\\deeper")), [&](const QString &source, int, const EZipError *e) {
                            order << source;
                            if (e)
                                errors << e->Message();
                        });
                    else
                        zip.AddDir(t.src(QStringLiteral("sub\\deeper")));
                }
                if (!queued) {
                    zip.AddFile(t.src(s.name), s.name, compress);
                    continue;
                }
                zip.QueueFile(t.src(s.name), s.name, compress, [&](const QString &source, int, const EZipError *e) {
                    order << source;
                    if (e)
                        errors << e->Message();
                });
                // Queued between two good files, so its failure must neither stop the queue nor
                // shift the entries after it.
                if (s.name == QLatin1String("text.txt")) // a file that is gone when its turn comes
                    zip.QueueFile(t.src(QStringLiteral("missing.txt")), QStringLiteral("missing.txt"), true,
                                  [&](const QString &source, int ratio, const EZipError *e) {
                                      order << source;
                                      // A failed file reports a ratio of -1 together with the
                                      // error, while a success passes a null pointer for e.
                                      EXPECT_EQ(ratio, -1);
                                      EXPECT_TRUE(e && e->ZipError == 0x410Eu);
                                  });
            }
            zip.AddDir(t.src(QStringLiteral("emptydir"))); // finishes the queue first
            zip.WriteDirectory();
            if (queued) {
                EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
                // Ten files, the missing one and the queued folder make 12 callbacks. They come in
                // queue order: four files take 0 to 3, the missing one is 4, three more files
                // follow, and the folder is 8.
                EXPECT_EQ(order.size(), t.files().size() + 2);
                EXPECT_EQ(order.value(4), t.src(QStringLiteral("missing.txt")));
                EXPECT_EQ(order.value(8), t.src(QStringLiteral("sub\\deeper")));
            }
            return t.drives().read(name);
        };
        if (encrypted) {
            // random salts: no two encrypted archives are alike; the entries read back
            build(t.out(QStringLiteral("q4.zip")), true, 4);
            TZipRead r(t.out(QStringLiteral("q4.zip")), QString::fromUtf8(f.password), 0, 0);
            r.ReadDirectory();
            // The three extra entries are "sub\", "sub\deeper\" and "emptydir\". The missing file
            // must not appear, so the count is 13.
            ASSERT_EQ(r.Directory().Count(), t.files().size() + 3);
            for (const SourceFile &s : t.files())
                EXPECT_EQ(extract(r, s.name), s.data) << s.name.toStdString();
            EXPECT_EQ(r.Filename(8), QStringLiteral("sub\\deeper\\"));
            continue;
        }
        // Written without the queue, and the measure for the queued archives. The source files are
        // the same, so names, times and attributes in the headers agree.
        const QByteArray reference = build(t.out(QStringLiteral("one.zip")), false, 1);
        ASSERT_FALSE(reference.isEmpty());
        if (f.maxSize == 0) {
            EXPECT_EQ(build(t.out(QStringLiteral("q1.zip")), true, 1), reference);
            EXPECT_EQ(build(t.out(QStringLiteral("q4.zip")), true, 4), reference);
        } else {
            // the archive file and its first segment
            const QByteArray firstSeg = t.drives().read(t.out(QStringLiteral("one.z01")));
            EXPECT_EQ(build(t.out(QStringLiteral("one.zip")), true, 4), reference);
            EXPECT_EQ(t.drives().read(t.out(QStringLiteral("one.z01"))), firstSeg);
        }
    }
}

// A file above the size that the queue compresses in memory goes straight into the archive when
// its turn comes, between queued ones, as AddFile writes it.
TEST(Zip, QueuedFileAboveTheMemoryLimitGoesStraightIn)
{
    // The middle file is 8 MiB and one byte, between two small ones, so the small file after it
    // may be compressed before the large one is written.
    Tree t({{QStringLiteral("a.txt"), textBytes(5000)},
            {QStringLiteral("large.txt"), textBytes((8 << 20) + 1)},
            {QStringLiteral("b.bin"), randomBytes(3000, 8)}});
    auto build = [&](const QString &name, bool queued) {
        TZipWrite zip(name, t.src(), QString(), 0, 65536);
        zip.SetMaxWorkers(2);
        int done = 0;
        for (const SourceFile &s : t.files()) {
            if (queued)
                zip.QueueFile(t.src(s.name), s.name, true, [&](const QString &, int, const EZipError *e) {
                    EXPECT_EQ(e, nullptr);
                    ++done;
                });
            else
                zip.AddFile(t.src(s.name), s.name, true);
        }
        // There is no FlushQueue call, so WriteDirectory has to finish the queue itself. The count
        // of three callbacks right after it relies on that.
        zip.WriteDirectory();
        if (queued) {
            EXPECT_EQ(done, 3);
        }
        return t.drives().read(name);
    };
    const QByteArray reference = build(t.out(QStringLiteral("one.zip")), false);
    ASSERT_FALSE(reference.isEmpty());
    EXPECT_EQ(build(t.out(QStringLiteral("q.zip")), true), reference);
}

// A queue that OnTimeout gives up on (its workers paused) reports every queued file as timed out,
// those no thread had taken as well, and the archive goes on without them.
TEST(Zip, QueueGivenUpByTheTimeOut)
{
    Tree t;
    TZipWrite zip(t.out(QStringLiteral("t.zip")), t.src(), QString(), 0, 65536);
    zip.SetMaxWorkers(1);
    int asked = 0;
    // The first question is answered with "wait on", the second with "give up".
    zip.SetOnTimeout([&] { return ++asked >= 2; });
    // Suspended before anything is queued, so no file can be finished ahead of the timeout.
    zip.Suspend(); // files queued while suspended wait as well
    QStringList failed;
    for (const QString &name : {QStringLiteral("text.txt"), QStringLiteral("random.bin"), QStringLiteral("sub\\Grüße.txt")})
        zip.QueueFile(t.src(name), name, true, [&](const QString &source, int ratio, const EZipError *e) {
            EXPECT_EQ(ratio, -1);
            // Stops the callback before e is used, if it should be null.
            ASSERT_NE(e, nullptr);
            // Compares the error number in the low byte and leaves the other bits of the code
            // open.
            EXPECT_EQ(e->ZipError & 0xFF, ceTimeout);
            failed << source;
        });
    // Returns although the workers are paused, because the timeout callback ends the wait. By then
    // the three files must have reported.
    zip.FlushQueue();
    EXPECT_EQ(failed.size(), 3);
    EXPECT_GE(asked, 2);
    // Workers go on and the callback is removed before the next file, which would otherwise be
    // paused or given up as well.
    zip.Resume();
    zip.SetOnTimeout(nullptr);
    zip.AddFile(t.src(QStringLiteral("twenty.bin")), QStringLiteral("twenty.bin"), true);
    zip.WriteDirectory();
    TZipRead r(t.out(QStringLiteral("t.zip")), QString(), 0, 0);
    r.ReadDirectory();
    // The single entry shows that the three files given up left nothing in the directory.
    ASSERT_EQ(r.Directory().Count(), 1);
    EXPECT_EQ(extract(r, QStringLiteral("twenty.bin")), t.files().at(2).data);
}

TEST(Zip, CancelEndsTheQueuedFiles)
{
    QList<SourceFile> files;
    // Sizes run from 200000 to 200023, so no two files are equal, and 24 of them give two workers
    // enough left to cancel.
    for (int i = 0; i < 24; ++i)
        files << SourceFile{QStringLiteral("f%1.txt").arg(i), textBytes(200000 + i)};
    Tree t(files);
    TZipWrite zip(t.out(QStringLiteral("c.zip")), t.src(), QString(), 0, 4096);
    zip.SetMaxWorkers(2);
    int written = 0, cancelled = 0;
    for (const SourceFile &s : t.files())
        zip.QueueFile(t.src(s.name), s.name, true, [&](const QString &, int, const EZipError *e) {
            if (!e) {
                // Cancels from inside a callback, after the third file that succeeded. The checks
                // below use the counted number and not 3, so they do not depend on how far the
                // workers had got.
                if (++written == 3)
                    zip.Cancel();
            } else {
                EXPECT_EQ(e->ZipError, 0x4080u);
                ++cancelled;
            }
        });
    zip.FlushQueue();
    // A queued file must report either success or the cancel error, so none may be dropped
    // silently.
    EXPECT_EQ(written + cancelled, 24);
    EXPECT_GE(cancelled, 1);
    // The archive can still be closed after Cancel, and its directory must list exactly the files
    // reported as written.
    zip.WriteDirectory();
    TZipRead r(t.out(QStringLiteral("c.zip")), QString(), 0, 0);
    r.ReadDirectory();
    EXPECT_EQ(r.Directory().Count(), written);
}
