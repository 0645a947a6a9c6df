// Single-file storage forms end to end: the backup copy worker writes every form, the unpacking
// workers restore it, the compare worker checks it; wrong passwords and damaged backups never
// touch the file being restored over.
#include "SingleFileSupport.h"

#include "foundation/AesLib.h"
#include "platform/WinAttributes.h"
#include "transfer/BackupFileInfo.h"
#include "transfer/CompareThread.h"
#include "transfer/DecryptThread.h"
#include "transfer/FileErrors.h"
#include "transfer/GUnZipThread.h"
#include "transfer/GzFormat.h"
#include "transfer/UnZipThread.h"
#include "transfer/WinCopyThread.h"
#include "transfer/WorkerQueue.h"
#include "transfer/ZipFormat.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <memory>
#include <set>

using namespace sft;

namespace {

// The form drives three choices in the tests: the copy options in optionsOf, the unpacking worker
// in restorer, and the operation part expected in an error code. A new value has to be sorted into
// encrypted, gzip and zip as well, or it is handled like a plain copy.
enum class Form { Plain, Gz, Gze, ZipStored, ZipDeflated, ZipAes, Enc };

struct FormCase
{
    Form form;
    // Stays 0 for forms without a key. The tests still build a TEncryption for those rows and pass
    // mode 1 in place of 0; backup() then drops the key, so the mode has no effect on the stored
    // file.
    int mode; // key mode when encrypted
    const char *label;
};

// Modes 1, 2 and 3 go with the 128, 192 and 256 in the labels. The label shows up in failure
// traces, and the batch test also builds backup file names from it, so labels must stay unique and
// usable in a file name.
const FormCase kForms[] = {
    {Form::Plain, 0, "plain"},       {Form::Gz, 0, "gz"},          {Form::Gze, 1, "gze-128"},
    {Form::Gze, 3, "gze-256"},       {Form::ZipStored, 0, "zip0"}, {Form::ZipDeflated, 0, "zip8"},
    {Form::ZipAes, 1, "zipaes-128"}, {Form::ZipAes, 2, "zipaes-192"}, {Form::ZipAes, 3, "zipaes-256"},
    {Form::Enc, 1, "enc-128"},       {Form::Enc, 2, "enc-192"},    {Form::Enc, 3, "enc-256"},
};

bool encrypted(Form f) { return f == Form::Gze || f == Form::ZipAes || f == Form::Enc; }
bool gzip(Form f) { return f == Form::Gz || f == Form::Gze; }
bool zip(Form f) { return f == Form::ZipStored || f == Form::ZipDeflated || f == Form::ZipAes; }

// Encryption is not an option here: it comes from the key handed to the worker. Enc therefore gets
// the same flags as Plain, and Gze the same as Gz. A zip form gets ZipCompress, and the deflated
// and AES ones get Compress on top.
TCopyOptions optionsOf(Form f)
{
    TCopyOptions o = TCopyOption::Verify | TCopyOption::Attributes | TCopyOption::TimeStamp
        | TCopyOption::Overwrite;
    if (gzip(f) || f == Form::ZipDeflated || f == Form::ZipAes)
        o |= TCopyOption::Compress;
    if (zip(f))
        o |= TCopyOption::ZipCompress;
    return o;
}

// A plain backup goes through TDecryptThread too, with a null key. The gzip and zip workers
// receive whatever key the caller passes, even for an unencrypted form, so the round trips also
// show that an unneeded key does no harm there.
std::unique_ptr<TCopyThread> restorer(Form f, const QString &backup, const QString &target, TEncryption *enc)
{
    if (gzip(f))
        return std::make_unique<TGUnZipThread>(backup, target, enc, true, 65536);
    if (zip(f))
        return std::make_unique<TUnZipThread>(backup, target, enc, true, 65536);
    return std::make_unique<TDecryptThread>(backup, target, f == Form::Plain ? nullptr : enc, true, 65536);
}

// Googletest builds a new fixture object for each TEST_F, so no test sees the directory object of
// another. Within one test the loops share it, which is why they remove or rename files between
// rounds.
class SingleFile : public ::testing::Test
{
protected:
    Dir dir;

    // Each call writes the same path, so a second call replaces the earlier source. The time is
    // set after the write because writing would move it again. The 13-character file name matters
    // too: HeaderInformation counts its bytes in the gzip header.
    QString source(const QByteArray &data, qint64 time = 1600000000)
    {
        const QString p = dir.write(QStringLiteral("src/data file.txt"), data);
        setMTime(p, time);
        return p;
    }

    // Returns the worker's error code and leaves judging it to the caller. EXPECT_TRUE is used
    // since the fatal ASSERT macros need a function returning void; if the run itself fails, the
    // test is marked failed and the code is returned all the same.
    quint32 backup(const FormCase &c, const QString &src, const QString &dst, TEncryption *enc)
    {
        TWinCopyThread w(winName(src), winName(dst), encrypted(c.form) ? enc : nullptr, optionsOf(c.form), true,
                         65536);
        EXPECT_TRUE(run(w));
        return w.ErrorCode();
    }
};

} // namespace

TEST_F(SingleFile, EveryFormRoundTripsAndComparesEqual)
{
    // The sizes cover an empty file, two tiny ones and two that do not fit the 65536-byte buffer:
    // 70000 is one full buffer plus 4464 bytes, 300000 is four full buffers plus 37856.
    const QList<QByteArray> contents = {QByteArray(), textBytes(19), textBytes(20), randomBytes(70000),
                                        textBytes(300000)};
    for (const FormCase &c : kForms) {
        for (const QByteArray &data : contents) {
            SCOPED_TRACE(std::string(c.label) + " size " + std::to_string(data.size()));
            TEncryption enc("pass word", c.mode ? c.mode : 1, 65536);
            const QString src = source(data);
            const QString bak = dir.file(QStringLiteral("backup.bin"));
            QFile::remove(bak);
            ASSERT_EQ(backup(c, src, bak, &enc), 0u);

            const QString out = dir.file(QStringLiteral("restored.txt"));
            // The restoring worker is not told to overwrite in this test, so a file left by the
            // previous round would get in its way; RestoreReplacesOnlyWithOverwrite shows the
            // ceCreate that follows.
            QFile::remove(out);
            TEncryption dec("pass word", 1, 4096); // the key mode comes from the backup
            auto r = restorer(c.form, winName(bak), winName(out), &dec);
            ASSERT_TRUE(run(*r));
            ASSERT_EQ(r->ErrorCode(), 0u) << r->SysErrorMsg().toStdString();
            EXPECT_EQ(orvtest::readFile(out), data);
            EXPECT_EQ(mtime(out), 1600000000);

            // The backup comes first and the file it is checked against second. The key is the one
            // the restore has just used, so this also covers using a TEncryption again after
            // another worker is done with it.
            TCompareThread cmp(winName(bak), winName(src), encrypted(c.form) ? &dec : nullptr, gzip(c.form),
                               zip(c.form), true, 4096);
            ASSERT_TRUE(run(cmp));
            EXPECT_EQ(cmp.ErrorCode(), 0u) << cmp.SysErrorMsg().toStdString();
        }
    }
}

// One backup per form is compared with four counterparts: same length but other content, longer,
// reference missing, backup missing. The whole error code is checked, so operation and severity
// count as much as the error number.
TEST_F(SingleFile, CompareFindsDifferences)
{
    for (const FormCase &c : kForms) {
        SCOPED_TRACE(c.label);
        TEncryption enc("pw", c.mode ? c.mode : 1, 65536);
        QByteArray data = textBytes(100000);
        const QString src = source(data);
        const QString bak = dir.file(QStringLiteral("b.bin"));
        QFile::remove(bak);
        ASSERT_EQ(backup(c, src, bak, &enc), 0u);
        // The operation part a compare reports follows the form: a gze backup gives ceOpGunzip, a
        // zip one ceOpZip, an enc one ceOpDecrypt, and a plain one adds nothing. Restoring differs
        // for zip, as the next test shows.
        const quint32 op = zip(c.form) ? ceOpZip : gzip(c.form) ? ceOpGunzip : c.form == Form::Enc ? ceOpDecrypt : 0;

        // Only the last of 100000 bytes changes and the length stays, so a compare that stops
        // before the end would miss it.
        data[data.size() - 1] = 'X';
        dir.write(QStringLiteral("src/data file.txt"), data);
        TCompareThread last(winName(bak), winName(src), encrypted(c.form) ? &enc : nullptr, gzip(c.form), zip(c.form),
                            true, 4096);
        ASSERT_TRUE(run(last));
        EXPECT_EQ(last.ErrorCode(), op | ceSevError | ceDifferent);

        // The source is now 100001 bytes long and still carries the changed byte, so it differs in
        // both content and length. The expected result is ceSize, so the length has to win over
        // ceDifferent.
        dir.write(QStringLiteral("src/data file.txt"), data + "+");
        TCompareThread longer(winName(bak), winName(src), encrypted(c.form) ? &enc : nullptr, gzip(c.form),
                              zip(c.form), true, 4096);
        ASSERT_TRUE(run(longer));
        EXPECT_EQ(longer.ErrorCode(), op | ceSevError | ceSize);

        // Both missing-file cases give ceNotFound, and the severity tells the sides apart:
        // ceSevError when the reference is gone, ceSevError2 when the backup is.
        TCompareThread noRef(winName(bak), winName(dir.file(QStringLiteral("missing"))),
                             encrypted(c.form) ? &enc : nullptr, gzip(c.form), zip(c.form), true, 4096);
        ASSERT_TRUE(run(noRef));
        EXPECT_EQ(noRef.ErrorCode(), op | ceSevError | ceNotFound);
        TCompareThread noBackup(winName(dir.file(QStringLiteral("missing"))), winName(src),
                                encrypted(c.form) ? &enc : nullptr, gzip(c.form), zip(c.form), true, 4096);
        ASSERT_TRUE(run(noBackup));
        EXPECT_EQ(noBackup.ErrorCode(), op | ceSevError2 | ceNotFound);
    }
}

TEST_F(SingleFile, WrongPasswordAndDamageLeaveTheTargetUnchanged)
{
    const QByteArray data = randomBytes(50000, 3);
    const QByteArray existing("the file that is being restored over");
    for (const FormCase &c : kForms) {
        // What remains is compressed, encrypted or both, and the checks below rely on that: an
        // encrypted form has to answer damage with ceDecrypt, a merely compressed one with
        // ceCorrupt or ceRead.
        if (c.form == Form::Plain || c.form == Form::ZipStored)
            continue;
        SCOPED_TRACE(c.label);
        TEncryption enc("right", c.mode ? c.mode : 1, 65536);
        const QString src = source(data);
        const QString bak = dir.file(QStringLiteral("b.bin"));
        QFile::remove(bak);
        ASSERT_EQ(backup(c, src, bak, &enc), 0u);
        // On restore the zip forms report ceOpGunzip just like the gzip ones, unlike a compare,
        // where they report ceOpZip.
        const quint32 op = zip(c.form) || gzip(c.form) ? ceOpGunzip : ceOpDecrypt;
        const QString target = dir.write(QStringLiteral("target.txt"), existing);

        if (encrypted(c.form)) {
            TEncryption wrong("wrong", 1, 4096);
            auto r = restorer(c.form, winName(bak), winName(target), &wrong);
            // With overwriting allowed, the existing target is no reason to refuse. The error and
            // the untouched content therefore have to come from the failed password check, made
            // before the target is replaced.
            r->SetOverwrite(true);
            ASSERT_TRUE(run(*r));
            EXPECT_EQ(r->ErrorCode(), op | ceSevError | ceDecrypt);
            EXPECT_EQ(orvtest::readFile(target), existing);
        }

        // One byte flipped in the middle of the data.
        QByteArray b = orvtest::readFile(bak);
        // XOR with 0x20 turns exactly one bit, so the byte is sure to change. Random data hardly
        // shrinks, so the backup stays near 50000 bytes and its middle lies far behind the header.
        b[b.size() / 2] = char(b[b.size() / 2] ^ 0x20);
        const QString damaged = dir.write(QStringLiteral("damaged.bin"), b);
        TEncryption right("right", 1, 4096);
        auto r = restorer(c.form, winName(damaged), winName(target), &right);
        r->SetOverwrite(true);
        ASSERT_TRUE(run(*r));
        // The low byte of an error code is the error number; the mask drops operation and
        // severity. The 0x110C expected in the batch tests below would give 0x0C.
        const quint32 number = r->ErrorCode() & 0xFF;
        EXPECT_NE(r->ErrorCode(), 0u);
        if (encrypted(c.form)) {
            EXPECT_EQ(r->ErrorCode(), op | ceSevError | ceDecrypt);
        } else {
            // A turned bit in a deflate stream can make decoding stop, or let it run on to a
            // checksum that no longer matches. Which one happens depends on the data, so either
            // number is accepted.
            EXPECT_TRUE(number == ceCorrupt || number == ceRead) << r->ErrorCode();
        }
        EXPECT_EQ(orvtest::readFile(target), existing);
        // Nothing of ours is left beside the target.
        EXPECT_EQ(QDir(dir.path()).entryList(QStringList() << QStringLiteral("target.txt.~*")).size(), 0);
    }
}

// The same backup is restored twice onto an existing file. Without SetOverwrite(true) the worker
// has to fail with ceCreate and leave "old" in place; with it, the content is replaced. So the
// default of a restoring worker is to refuse.
TEST_F(SingleFile, RestoreReplacesOnlyWithOverwrite)
{
    TEncryption enc("pw", 2, 65536);
    const QString src = source("new content");
    const QString bak = dir.file(QStringLiteral("b.enc"));
    ASSERT_EQ(backup({Form::Enc, 2, "enc"}, src, bak, &enc), 0u);
    const QString target = dir.write(QStringLiteral("t.txt"), "old");
    TDecryptThread keep(winName(bak), winName(target), &enc, true, 4096);
    ASSERT_TRUE(run(keep));
    EXPECT_EQ(keep.ErrorCode(), ceOpDecrypt | ceSevError | ceCreate);
    EXPECT_EQ(orvtest::readFile(target), "old");
    TDecryptThread replace(winName(bak), winName(target), &enc, true, 4096);
    replace.SetOverwrite(true);
    ASSERT_TRUE(run(replace));
    EXPECT_EQ(replace.ErrorCode(), 0u);
    EXPECT_EQ(orvtest::readFile(target), "new content");
}

// A restore whose owner knows the target's name is free takes it in one rename without a look;
// where an entry lies there after all, it goes the usual road: a file is replaced (read-only
// too), a folder is refused and stays. The copy's write time, attributes and creation time are
// the backup's either way, set before the rename, and nothing of the worker is left beside
// the target. The same where the owner does not know (the target is looked at once, when the
// worker opens it, and replaced by what that look saw).
TEST_F(SingleFile, RestoreOntoANameTheOwnerHoldsFreeFallsBackWhereItIsTaken)
{
    // What lies at the target's path before the restore starts. Only Folder makes the restore
    // fail; the other three end with the backup's content there.
    enum class There { Nothing, File, ReadOnlyFile, Folder };
    const struct
    {
        Form form;
        There there;
        bool restored;
        // Rows with three values keep this default and pass true to SetDestAbsent. In rows such as
        // Plain with File that is untrue on purpose, to drive the worker into its fallback; the
        // rows with a fourth value pass false.
        bool toldFree = true;
    } cases[] = {
        {Form::Plain, There::Nothing, true}, {Form::Plain, There::File, true}, {Form::Plain, There::ReadOnlyFile, true},
        {Form::Plain, There::Folder, false}, {Form::Gz, There::Nothing, true}, {Form::Gz, There::File, true},
        {Form::Gz, There::Folder, false},
        {Form::Plain, There::Nothing, true, false}, {Form::Plain, There::ReadOnlyFile, true, false},
        {Form::Gz, There::File, true, false}, {Form::Plain, There::Folder, false, false},
    };
    const QByteArray data = textBytes(5000);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.form)) + " / " + std::to_string(int(c.there)) + " / " + std::to_string(c.toldFree));
        const QString src = source(data, 1500000000);
        const QString bak = dir.file(QStringLiteral("stored.bin"));
        QFile::remove(bak);
        ASSERT_EQ(backup({c.form, 0, "form"}, src, bak, nullptr), 0u);
        // the backup's attributes come back on the copy
        ASSERT_TRUE(win::setFileAttributes(winName(bak), win::FileAttributeHidden | win::FileAttributeArchive));
        const QString out = dir.file(QStringLiteral("out/target.txt"));
        // The target gets a folder of its own, emptied for each case, so that the listing after
        // the run can demand exactly one entry and a leftover of any name would show.
        QDir(dir.file(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(dir.file(QStringLiteral("out")));
        // The folder is given a subfolder, so finding "inside" afterwards proves that the original
        // folder stayed and was not removed and made again.
        if (c.there == There::Folder)
            QDir().mkpath(out + QStringLiteral("/inside"));
        else if (c.there != There::Nothing)
            dir.write(QStringLiteral("out/target.txt"), "older");
        if (c.there == There::ReadOnlyFile)
            ASSERT_TRUE(win::setFileAttributes(winName(out), win::FileAttributeReadOnly));
        auto r = restorer(c.form, winName(bak), winName(out), nullptr);
        r->SetOverwrite(true);
        r->SetDestAbsent(c.toldFree);
        r->SetCopyCreationTime(true);
        ASSERT_TRUE(run(*r));
        // QDir::Hidden is needed because the restored file takes over the hidden attribute of the
        // backup; without the flag the target itself would be absent from the list, and so would a
        // hidden leftover.
        EXPECT_EQ(QDir(dir.file(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("target.txt")});
        if (!c.restored) {
            // Only the error number is compared, since the operation part differs between the
            // plain and the gzip worker. The loop then moves on, because the target is a folder
            // and the content checks below do not apply.
            EXPECT_EQ(CopyErrorNumber(r->ErrorCode()), ceCreate);
            EXPECT_TRUE(QFileInfo(out + QStringLiteral("/inside")).isDir());
            continue;
        }
        ASSERT_EQ(r->ErrorCode(), 0u) << r->SysErrorMsg().toStdString();
        EXPECT_EQ(orvtest::readFile(out), data);
        // This time has travelled twice: from the source to the backup through the TimeStamp
        // option, then from the backup to the restored copy.
        EXPECT_EQ(mtime(out), 1500000000);
        EXPECT_EQ(win::getFileAttributes(winName(out)), win::FileAttributeHidden | win::FileAttributeArchive);
        // The creation time is compared with that of the backup file and not of the source, as the
        // backup is what the restoring worker reads it from. The null arguments leave out the
        // times that are not needed.
        quint64 storedCreation = 0, restoredCreation = 0;
        ASSERT_TRUE(win::getFileTimes(winName(bak), &storedCreation, nullptr, nullptr));
        ASSERT_TRUE(win::getFileTimes(winName(out), &restoredCreation, nullptr, nullptr));
        EXPECT_EQ(restoredCreation, storedCreation);
    }
}

// The form is recognised by the first bytes written, not by asking the worker. No options and no
// key give the bare content; a key alone gives the KXE form; ZipCompress with a key gives the AES
// method even without Compress.
TEST_F(SingleFile, OptionsChooseTheStorageForm)
{
    const QString src = source(textBytes(5000));
    TEncryption enc("pw", 3, 65536);
    struct Case
    {
        TCopyOptions options;
        bool withEnc;
        const char *expect; // first bytes of the backup
        // Read only for rows whose backup starts with PK; it is 0 and unused in the others.
        quint16 zipMethod;
        quint32 errorType;
    } cases[] = {
        {{}, false, "line", 0, ceOpCopy},
        {TCopyOption::Compress, false, "\x1f\x8b", 0, ceOpGzip},
        {TCopyOption::Compress, true, "\x1f\x8b", 0, ceOpGzip},
        {{}, true, "KXE", 0, ceOpEncrypt},
        {TCopyOption::ZipCompress, false, "PK\x03\x04", ZipMethodStored, ceOpZip},
        {TCopyOption::ZipCompress | TCopyOption::Compress, false, "PK\x03\x04", ZipMethodDeflated, ceOpZip},
        {TCopyOption::ZipCompress, true, "PK\x03\x04", ZipMethodAes, ceOpZip},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(i);
        // Each case needs a new file name, o0.bin to o6.bin, because no row sets Overwrite and a
        // name used before would end in ceCreate. The increment sits here, after the trace has
        // taken the index.
        const QString bak = dir.file(QStringLiteral("o%1.bin").arg(i++));
        TWinCopyThread w(winName(src), winName(bak), c.withEnc ? &enc : nullptr, c.options, true, 65536);
        // Asked before the run, so the operation part has to be settled by the constructor
        // arguments alone.
        EXPECT_EQ(w.ErrorType(), c.errorType);
        ASSERT_TRUE(run(w));
        ASSERT_EQ(w.ErrorCode(), 0u);
        const QByteArray b = orvtest::readFile(bak);
        EXPECT_TRUE(b.startsWith(c.expect));
        if (b.startsWith("PK")) {
            // In a zip local file header the flags are the 16-bit little-endian value at offset 6
            // and the compression method the one at offset 8.
            EXPECT_EQ(qFromLittleEndian<quint16>(b.constData() + 8), c.zipMethod);
            EXPECT_TRUE(qFromLittleEndian<quint16>(b.constData() + 6) & ZipFlagSingleCopy);
        }
        if (b.startsWith("\x1f\x8b")) {
            // Byte 3 of a gzip header holds the flags. Bit 0x20 has to be set exactly when a key
            // was given, since the first two bytes are the same for both gzip forms.
            EXPECT_EQ(bool(b[3] & 0x20), c.withEnc);
        }
        // True for two rows, the bare copy and the one with only a key. The second run goes
        // without a key in both, so it reports ceOpCopy even where the file in its way is an
        // encrypted one.
        if (c.options.isEmpty()) {
            // No attributes, no time stamps, no replacing.
            EXPECT_NE(mtime(bak), 1600000000);
            TWinCopyThread again(winName(src), winName(bak), nullptr, TCopyOptions(), true, 65536);
            ASSERT_TRUE(run(again));
            EXPECT_EQ(again.ErrorCode(), ceOpCopy | ceSevError | ceCreate);
        }
    }
}

// The header readers are checked against files made with few options. Neither worker is given
// TimeStamp, yet both headers have to hold the source's time: that option governs the time of the
// backup file, not the one stored inside it.
TEST_F(SingleFile, HeaderInformation)
{
    const QString src = source(textBytes(12345), 1650000000);
    TEncryption enc("pw", 2, 65536);
    const QString gz = dir.file(QStringLiteral("x.gz"));
    TWinCopyThread g(winName(src), winName(gz), nullptr, TCopyOption::Compress, true, 65536);
    ASSERT_TRUE(run(g));
    ASSERT_EQ(g.ErrorCode(), 0u);
    EXPECT_LT(g.Ratio(), 200);
    TGzFileInfo info;
    ASSERT_TRUE(GetGzFileInfo(winName(gz), info));
    EXPECT_EQ(info.Filename, QStringLiteral("data file.txt"));
    EXPECT_EQ(info.UnixTime, 1650000000u);
    EXPECT_EQ(info.USize, 12345);
    // The gzip header here is 10 fixed bytes, 2 for the length of the extra field, 20 of extra
    // field and 14 for "data file.txt" with its ending zero, 46 in all. With the 8-byte trailer,
    // CSize is the file size less 54.
    EXPECT_EQ(info.CSize, QFileInfo(gz).size() - (10 + 2 + 20 + 14) - 8); // header with the name, trailer
    EXPECT_FALSE(info.Encrypted);
    // a name given for the header takes the place of the source's
    {
        const QString named = dir.file(QStringLiteral("named.gz"));
        TWinCopyThread n(winName(src), winName(named), nullptr, TCopyOption::Compress, true, 65536);
        n.SetFilename(QStringLiteral("other name.txt"));
        ASSERT_TRUE(run(n));
        ASSERT_EQ(n.ErrorCode(), 0u);
        TGzFileInfo ni;
        ASSERT_TRUE(GetGzFileInfo(winName(named), ni));
        EXPECT_EQ(ni.Filename, QStringLiteral("other name.txt"));
    }

    const QString e = dir.file(QStringLiteral("x.enc"));
    TWinCopyThread w(winName(src), winName(e), &enc, TCopyOption::Attributes, true, 65536);
    ASSERT_TRUE(run(w));
    ASSERT_EQ(w.ErrorCode(), 0u);
    // The form adds 34 bytes to the content with key mode 2, giving 12379. The middle term depends
    // on the mode: the empty copy below uses mode 3 and has 16 in its place.
    EXPECT_EQ(QFileInfo(e).size(), 12345 + 10 + 12 + 12);
    TGzFileInfo ei;
    ASSERT_TRUE(GetEncFileInfo(winName(e), ei));
    EXPECT_EQ(ei.USize, 12345);
    EXPECT_EQ(ei.UnixTime, 1650000000u);
    // Each reader has to return false for the other's format, and the gzip one for a missing file
    // too, so a caller can try them in turn to find out what a file is.
    TGzFileInfo none;
    EXPECT_FALSE(GetGzFileInfo(winName(e), none));
    EXPECT_FALSE(GetEncFileInfo(winName(gz), none));
    EXPECT_FALSE(GetGzFileInfo(winName(dir.file(QStringLiteral("nothing"))), none));
}

TEST_F(SingleFile, EmptyEncryptedCopyRestoresTimeAndAttributes)
{
    TEncryption enc("pw", 3, 65536);
    const QString src = source(QByteArray(), 1500000000);
    const QString bak = dir.file(QStringLiteral("e.enc"));
    ASSERT_EQ(backup({Form::Enc, 3, "enc"}, src, bak, &enc), 0u);
    // With no content, what remains is the fixed cost of the form: 38 bytes for key mode 3.
    EXPECT_EQ(QFileInfo(bak).size(), 10 + 16 + 12);
    const QString out = dir.file(QStringLiteral("e.txt"));
    TDecryptThread d(winName(bak), winName(out), &enc, true, 4096);
    ASSERT_TRUE(run(d));
    EXPECT_EQ(d.ErrorCode(), 0u);
    EXPECT_EQ(QFileInfo(out).size(), 0);
    // This also proves that the file was created: QFileInfo gives size 0 for a missing file as
    // well, so the size check alone would pass without one.
    EXPECT_EQ(mtime(out), 1500000000);
}

// The source is 2 MiB, or 512 buffers of 4096 bytes, so a cancel at the third report comes long
// before the end. The expected code has no severity part, only the operation and ceUserBreak.
TEST_F(SingleFile, CancelledBackupReportsUserBreak)
{
    const QString src = source(randomBytes(2 << 20));
    TEncryption enc("pw", 1, 4096);
    const QString bak = dir.file(QStringLiteral("c.enc"));
    TWinCopyThread w(winName(src), winName(bak), &enc, TCopyOptions(), true, 4096);
    int reports = 0;
    w.SetOnProgress([&](TFileAction, qint64 n, bool) {
        // Counts of zero or less are skipped, because a negative one announces the start of an
        // action and not progress. The cancel comes from within the worker's own report, which has
        // to be allowed.
        if (n > 0 && ++reports == 3)
            w.CancelThread();
    });
    ASSERT_TRUE(run(w));
    EXPECT_EQ(w.ErrorCode(), ceOpEncrypt | ceUserBreak);
}

// ---- verified copies through the run's queue: written in a batch, then flushed and read back ----

namespace {

// Waits for a queued worker as the engine does (its reports delivered meanwhile).
bool waitQueued(TWorkerQueue &queue, TCopyThread &w, int limitMs = 60000)
{
    QElapsedTimer t;
    t.start();
    // Short waits alternate with delivering reports, since the callbacks of the tests run from
    // there and some of them cancel workers or change files.
    while (!queue.WaitFor(&w, 5)) {
        w.Done();
        QCoreApplication::processEvents();
        // The limit turns a queue that never finishes into a failed assertion instead of a test
        // that hangs.
        if (t.elapsed() > limitMs)
            return false;
    }
    return true;
}

// One started action of one worker, known by its index. The comparison is what lets whole
// sequences be checked with a single EXPECT_EQ, order included.
struct Report
{
    int worker;
    TFileAction action;
    bool operator==(const Report &o) const { return worker == o.worker && action == o.action; }
};

} // namespace

TEST_F(SingleFile, EveryFormVerifiedInABatchRoundTrips)
{
    const QList<QByteArray> contents = {QByteArray(), textBytes(19), randomBytes(3000), textBytes(40000),
                                        randomBytes(70000)};
    for (const FormCase &c : kForms) {
        SCOPED_TRACE(c.label);
        TEncryption enc("pass word", c.mode ? c.mode : 1, 65536);
        // Declared before the workers, and so destroyed after them: locals go in reverse order,
        // and the workers are given a pointer to the queue. The key above is shared in the same
        // way and has to outlive them too.
        TWorkerQueue queue;
        std::vector<std::unique_ptr<TWinCopyThread>> workers;
        for (int i = 0; i < contents.size(); ++i) {
            const QString src = dir.write(QStringLiteral("src/f%1.txt").arg(i), contents[i]);
            setMTime(src, 1600000000 + i);
            workers.push_back(std::make_unique<TWinCopyThread>(
                winName(src), winName(dir.file(QStringLiteral("bak/%1-%2.bin").arg(QLatin1String(c.label)).arg(i))),
                encrypted(c.form) ? &enc : nullptr, optionsOf(c.form), true, 65536));
            // A worker with these options, Verify among them, has to say before it starts that it
            // can write and verify in separate parts, which is what the queue builds on.
            ASSERT_TRUE(workers.back()->RunsInParts());
            workers.back()->SetQueue(&queue);
        }
        QDir().mkpath(dir.file(QStringLiteral("bak")));
        // All workers are started before the first wait, so that several are queued at once and
        // can share a batch. The target folder has to exist by now, which is why it is made just
        // above.
        for (auto &w : workers)
            w->Start();
        for (int i = 0; i < contents.size(); ++i) {
            ASSERT_TRUE(waitQueued(queue, *workers[size_t(i)]));
            ASSERT_EQ(workers[size_t(i)]->ErrorCode(), 0u) << i << " " << workers[size_t(i)]->SysErrorMsg().toStdString();
        }
        // Restoring begins once the whole batch is done. Content and time differ per index, for
        // example 3000 bytes and 1600000002 for index 2, so two copies mixed up in the batch would
        // be noticed.
        for (int i = 0; i < contents.size(); ++i) {
            const QString out = dir.file(QStringLiteral("restored.txt"));
            QFile::remove(out);
            TEncryption dec("pass word", 1, 4096);
            auto r = restorer(c.form, workers[size_t(i)]->DestName, winName(out), &dec);
            ASSERT_TRUE(run(*r));
            ASSERT_EQ(r->ErrorCode(), 0u) << i << " " << r->SysErrorMsg().toStdString();
            EXPECT_EQ(orvtest::readFile(out), contents[i]) << i;
            EXPECT_EQ(mtime(out), 1600000000 + i);
        }
    }
}

TEST_F(SingleFile, BatchedVerificationFindsACopyChangedAfterItsFlushAndStopsOnCancel)
{
    const int n = 6;
    QStringList sources;
    for (int i = 0; i < n; ++i)
        sources << dir.write(QStringLiteral("src/f%1.bin").arg(i), randomBytes(2000 + 1000 * i, quint32(i + 1)));
    QDir().mkpath(dir.file(QStringLiteral("bak")));
    const TCopyOptions options = optionsOf(Form::Plain);
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "damage");
        TWorkerQueue queue;
        std::vector<std::unique_ptr<TWinCopyThread>> workers;
        std::vector<Report> reports;
        for (int i = 0; i < n; ++i) {
            // The pass is part of the name, f2-0.bin for damage and f2-1.bin for cancel, so the
            // second pass does not meet copies of the first.
            const QString dest = dir.file(QStringLiteral("bak/f%1-%2.bin").arg(i).arg(cancel));
            workers.push_back(
                std::make_unique<TWinCopyThread>(winName(sources[i]), winName(dest), nullptr, options, true, 65536));
            TWinCopyThread *w = workers.back().get();
            w->SetQueue(&queue);
            // The index and the path are captured by value, as both are gone when the report
            // arrives; the rest is captured by reference and outlives the workers' runs. Negative
            // counts mark the start of an action, so each start is recorded once.
            w->SetOnProgress([&, i, dest](TFileAction a, qint64 count, bool) {
                if (count >= 0)
                    return;
                reports.push_back({i, a});
                if (!cancel && i == 2 && a == TFileAction::Verify) {
                    // flushed and dropped from the cache: the read-back starts now
                    QFile f(dest);
                    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                    ASSERT_TRUE(f.seek(1500));
                    char b = 0;
                    ASSERT_TRUE(f.getChar(&b));
                    // Reading the byte has moved the position to 1501, so it is set back before
                    // writing. The complement differs from any byte, and offset 1500 lies within
                    // file 2, which has 4000 bytes.
                    ASSERT_TRUE(f.seek(1500));
                    ASSERT_TRUE(f.putChar(char(~b)));
                }
                if (cancel && i == 3 && a == TFileAction::Copy) {
                    // The cancel goes to all six workers, those with a written copy as well, so 0
                    // to 2 have to end in ceUserBreak too and not in success.
                    for (auto &other : workers)
                        other->CancelThread();
                }
            });
        }
        for (auto &w : workers)
            w->Start();
        for (auto &w : workers)
            ASSERT_TRUE(waitQueued(queue, *w));
        if (!cancel) {
            // every file written before the first is read back; each read back after its copy
            std::vector<Report> expected;
            for (int i = 0; i < n; ++i)
                expected.push_back({i, TFileAction::Copy});
            for (int i = 0; i < n; ++i)
                expected.push_back({i, TFileAction::Verify});
            EXPECT_EQ(reports, expected);
            // The damage must stay with its own copy: only worker 2 fails, although its neighbours
            // were flushed and read back in the same batch.
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(workers[size_t(i)]->ErrorCode(), i == 2 ? 0x110Cu : 0u) << i;
            EXPECT_TRUE(FormatCopyError(workers[2]->ErrorCode(), QStringLiteral("f2.bin"))
                            .contains(QStringLiteral("Verification failed")));
        } else {
            // the copies written before the cancel are neither flushed nor read back
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(workers[size_t(i)]->ErrorCode(), ceOpCopy | ceUserBreak) << i;
            for (const Report &r : reports)
                EXPECT_NE(r.action, TFileAction::Verify) << r.worker;
            EXPECT_EQ(reports.size(), 4u); // 0-3 started, 4 and 5 cancelled before their turn
        }
    }
}

// More copies than one batch: the flushers work on one batch while the next is written, and
// each copy still reports its own result; the ones changed on the disk before their read-back
// fail their check, the others around them pass.
TEST_F(SingleFile, BatchesFlushedSideBySideReportEachCopysOwnResult)
{
    const int n = int(TWorkerQueue::MaxTrailing()) + 8;
    // The changed copies sit inside the first batch, at its last place and inside the next one, so
    // a result assigned to the wrong copy at the border between batches would show.
    const std::set<int> damaged = {3, int(TWorkerQueue::MaxTrailing()) - 1, int(TWorkerQueue::MaxTrailing()) + 5};
    QDir().mkpath(dir.file(QStringLiteral("bak")));
    TWorkerQueue queue;
    std::vector<std::unique_ptr<TWinCopyThread>> workers;
    std::vector<QByteArray> contents;
    for (int i = 0; i < n; ++i) {
        // The sizes start at 1000 bytes, so offset 700, where the callback changes a byte, exists
        // in each copy. Size and seed differ per index, so no two contents are alike.
        contents.push_back(randomBytes(1000 + 300 * i, quint32(100 + i)));
        const QString src = dir.write(QStringLiteral("src/b%1.bin").arg(i), contents.back());
        const QString dest = dir.file(QStringLiteral("bak/b%1.bin").arg(i));
        workers.push_back(std::make_unique<TWinCopyThread>(winName(src), winName(dest), nullptr,
                                                           optionsOf(Form::Plain), true, 65536));
        TWinCopyThread *w = workers.back().get();
        w->SetQueue(&queue);
        w->SetOnProgress([&, i, dest](TFileAction a, qint64 count, bool) {
            if (count >= 0 || a != TFileAction::Verify || !damaged.count(i))
                return;
            QFile f(dest);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.seek(700));
            char b = 0;
            ASSERT_TRUE(f.getChar(&b));
            ASSERT_TRUE(f.seek(700));
            ASSERT_TRUE(f.putChar(char(~b)));
        });
    }
    for (auto &w : workers)
        w->Start();
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(waitQueued(queue, *workers[size_t(i)])) << i;
        EXPECT_EQ(workers[size_t(i)]->ErrorCode(), damaged.count(i) ? 0x110Cu : 0u) << i;
        if (!damaged.count(i)) {
            EXPECT_EQ(orvtest::readFile(dir.file(QStringLiteral("bak/b%1.bin").arg(i))), contents[size_t(i)]) << i;
        }
    }
}

// A plain copy whose owner limits no rate goes through the kernel in steps that grow while they
// are quick: far fewer reports than buffers, the same bytes, and a cancel still ends it.
TEST_F(SingleFile, LongKernelStepsReportLessOftenAndCopyTheSameBytes)
{
    const QByteArray data = randomBytes(24 << 20, 3);
    const QString src = source(data);
    // Verify is left out here, so the counts come from copying alone and can be held against the
    // number of buffers.
    const TCopyOptions plain = TCopyOption::Attributes | TCopyOption::TimeStamp | TCopyOption::Overwrite;
    for (const bool longSteps : {false, true}) {
        SCOPED_TRACE(longSteps ? "long steps" : "one buffer per step");
        const QString dst = dir.file(longSteps ? QStringLiteral("long.bin") : QStringLiteral("short.bin"));
        TWinCopyThread w(winName(src), winName(dst), nullptr, plain, true, 65536);
        w.SetLongKernelSteps(longSteps);
        QList<qint64> counts;
        w.SetOnProgress([&](TFileAction, qint64 n, bool) {
            if (n > 0)
                counts.append(n);
        });
        ASSERT_TRUE(run(w));
        EXPECT_EQ(w.ErrorCode(), 0u);
        ASSERT_FALSE(counts.isEmpty());
        // The counts are running totals, not step sizes: they never fall, and the last one equals
        // the file size.
        EXPECT_EQ(counts.last(), qint64(data.size()));
        EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
        // 24 MiB are 384 buffers of 65536 bytes. One report per buffer gives exactly 384; with
        // growing steps there have to be fewer than 100.
        if (longSteps)
            EXPECT_LT(counts.size(), 100);
        else
            EXPECT_EQ(counts.size(), data.size() / 65536);
        QFile copy(dst);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // Wrapping the comparison in EXPECT_TRUE keeps a mismatch from printing two arrays of 24
        // MiB each.
        EXPECT_TRUE(copy.readAll() == data);
        EXPECT_EQ(mtime(dst), mtime(src));
    }

    TWinCopyThread w(winName(src), winName(dir.file(QStringLiteral("cut.bin"))), nullptr, plain, true, 65536);
    w.SetLongKernelSteps(true);
    int reports = 0;
    w.SetOnProgress([&](TFileAction, qint64 n, bool) {
        if (n > 0 && ++reports == 2)
            w.CancelThread();
    });
    ASSERT_TRUE(run(w));
    EXPECT_EQ(w.ErrorCode(), ceOpCopy | ceUserBreak);
    // No further progress may be reported after the cancel, even though a long step could have
    // been next.
    EXPECT_EQ(reports, 2);
}

TEST(RestoreTempName, FitsIn255BytesBesideTheTarget)
{
    struct Case
    {
        const char *what;
        QString name;
    };
    // Each long name is a legal one by itself but has no room for the ending: 246 + 4 = 250 bytes,
    // 125 * 2 + 4 = 254 and 62 * 4 + 4 = 252. The last two have only 129 and 128 UTF-16 units, so
    // counting characters instead of UTF-8 bytes would let them grow too long.
    const Case cases[] = {
        {"short", QStringLiteral("a.txt")},
        {"250 ASCII bytes", QString(246, u'n') + QStringLiteral(".txt")},
        {"two-byte letters", QString(125, QChar(0x00E9)) + QStringLiteral(".txt")},
        {"surrogate pairs", QString::fromUtf8("\xF0\x9F\x98\x80").repeated(62) + QStringLiteral(".txt")},
    };
    const QString folder = QStringLiteral("C:\\Out\\sub\\");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString temp = RestoreTempName(folder + c.name);
        if (temp.startsWith(QStringLiteral("\\\\?\\")))
            temp = temp.mid(4); // the long-path form of a long name
        ASSERT_TRUE(temp.startsWith(folder)) << temp.toStdString();
        const QString name = temp.mid(folder.size());
        EXPECT_LE(name.toUtf8().size(), 255);
        EXPECT_TRUE(name.endsWith(QStringLiteral(".tmp")));
        // A replacement character would mean that the name was cut in the middle of a letter and
        // then decoded again. Shortening has to stop at a whole character, for surrogate pairs as
        // well.
        EXPECT_FALSE(name.contains(QChar(0xFFFD)));
        EXPECT_FALSE(name.at(0).isLowSurrogate());
        // as much of the target's name as fits; the same name for the same target (the next restore
        // finds what a killed one left), another one for each alternative
        QString start = name.left(name.indexOf(QStringLiteral(".~restore")));
        // "a.txt" fits and is kept whole, so nothing is cut off here. For a shortened name, the
        // digest has to go before the rest can be checked as a beginning of the target's name.
        if (start != c.name)
            start = start.left(start.lastIndexOf(u'~')); // a shortened name ends in a digest
        EXPECT_FALSE(start.isEmpty());
        EXPECT_TRUE(c.name.startsWith(start)) << name.toStdString();
        EXPECT_EQ(RestoreTempName(folder + c.name), RestoreTempName(folder + c.name));
        EXPECT_NE(RestoreTempName(folder + c.name, 1), RestoreTempName(folder + c.name));
    }
}
