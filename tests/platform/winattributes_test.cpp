// DOS attributes, the archive bit, file times and folder listings on real host files.
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinKeptNames.h"
#include "platform/WinPath.h"
#include "support/TempDrives.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <unistd.h>

using namespace win;

namespace {

// Checks the Windows-style file calls against real host files under temporary drives. Most tests
// change a file from one side (by path, through a handle, or with plain host calls) and look at it
// from another, often straight at the "user.DOSATTRIB" extended attribute that holds the
// attributes, the stamp of the cleared archive bit and the creation time. The TempDrives object
// comes first in each test, because the C: paths lead into it. lastError() is read directly after
// the call it belongs to, before another call can replace it.
bool appendTo(const QString &path, const QByteArray &data)
{
    Handle h = createFile(path, FileAppendData, ShareRead, OpenExisting);
    if (!h)
        return false;
    qint64 n = 0;
    const bool good = writeFile(h, data.constData(), data.size(), &n);
    return closeHandle(h) && good;
}

// Collects the names a search yields, in the order it yields them. A search that cannot start
// gives one made-up name such as "<error 2>", so a table can expect a failure the same way as a
// listing. The optional errors list grows by one value per name, so both lists share their
// indexes.
QStringList listNames(const QString &pattern, QList<quint32> *errors = nullptr)
{
    QStringList names;
    FindData d;
    FindHandle f = findFirstFile(pattern, &d);
    if (!f)
        return {QStringLiteral("<error %1>").arg(lastError())};
    do {
        names.append(d.name);
        if (errors)
            errors->append(d.error);
    } while (findNextFile(f, &d));
    // Tells a listing that reached its end from one broken off by an error; it has to be asked
    // before findClose, which is a further call into the file layer.
    EXPECT_EQ(lastError(), ErrorNoMoreFiles);
    findClose(f);
    return names;
}

} // namespace

// Each row stores its attributes over those of the row before, so a bit left standing from an
// earlier row would show up as a wrong reading in the next one.
TEST(WinAttributes, StoredInDosAttribAndReadBack)
{
    orvtest::TempDrives drives;
    const QString p = QStringLiteral("C:\\f.txt");
    const QString host = drives.write(p, "x");
    EXPECT_EQ(getFileAttributes(p), quint32(FileAttributeArchive));
    struct Case
    {
        // The two values differ in the last row alone: directory plus archive is stored on a file
        // and archive is read back, since being a folder is a fact of the entry and not a stored
        // bit.
        quint32 set;
        quint32 read;
    } cases[] = {
        {FileAttributeHidden, FileAttributeHidden},
        {FileAttributeHidden | FileAttributeSystem | FileAttributeArchive,
         FileAttributeHidden | FileAttributeSystem | FileAttributeArchive},
        {FileAttributeNormal, FileAttributeNormal},
        {FileAttributeArchive, FileAttributeArchive},
        {FileAttributeReadOnly | FileAttributeNotContentIndexed, FileAttributeReadOnly | FileAttributeNotContentIndexed},
        {FileAttributeTemporary | FileAttributeOffline, FileAttributeTemporary | FileAttributeOffline},
        {FileAttributeDirectory | FileAttributeArchive, FileAttributeArchive},   // not settable
    };
    for (const Case &k : cases) {
        ASSERT_TRUE(setFileAttributes(p, k.set)) << lastError();
        EXPECT_EQ(getFileAttributes(p), k.read) << std::hex << k.set;
    }
    ASSERT_TRUE(setFileAttributes(p, FileAttributeHidden));
    char buf[128];
    const ssize_t n = ::getxattr(QFile::encodeName(host).constData(), "user.DOSATTRIB", buf, sizeof buf);
    ASSERT_GT(n, 0);
    // Constructing the QByteArray from the bare buffer stops at the first zero byte. That leaves
    // just the hexadecimal part of the record, 0x2 for hidden, and cuts off the fields stored
    // behind it.
    EXPECT_EQ(QByteArray(buf), QByteArray("0x2"));
    // folders
    QDir().mkpath(drives.host(QStringLiteral("C:\\dir")));
    // A folder without a record reads as directory alone, while the new file above read as
    // archive.
    EXPECT_EQ(getFileAttributes(QStringLiteral("C:\\dir")), quint32(FileAttributeDirectory));
    ASSERT_TRUE(setFileAttributes(QStringLiteral("C:\\dir"), FileAttributeReadOnly | FileAttributeHidden));
    EXPECT_EQ(getFileAttributes(QStringLiteral("C:\\dir")),
              quint32(FileAttributeDirectory | FileAttributeReadOnly | FileAttributeHidden));
    // The folder is empty, so the refusal comes from its read-only attribute and not from its
    // content.
    EXPECT_FALSE(removeDirectory(QStringLiteral("C:\\dir")));
    EXPECT_EQ(lastError(), ErrorAccessDenied);
    // missing entries
    EXPECT_EQ(getFileAttributes(QStringLiteral("C:\\none")), quint32(InvalidFileAttributes));
    EXPECT_EQ(lastError(), ErrorFileNotFound);
    // A missing last part of the path and a missing folder on the way to it are different errors,
    // and callers can tell them apart by the code.
    EXPECT_EQ(getFileAttributes(QStringLiteral("C:\\none\\x")), quint32(InvalidFileAttributes));
    EXPECT_EQ(lastError(), ErrorPathNotFound);
}

// Every round stores hidden alone, which clears the archive bit, makes one change and expects
// hidden plus archive. The rounds share one file, so their order matters: "12345" grows to
// "123456", becomes "abcde6" when five bytes are written over it, and is then cut to "ab" on the
// host, which leaves something to alter for the two rounds that follow.
TEST(WinAttributes, ArchiveBitComesBackAfterAChange)
{
    orvtest::TempDrives drives;
    const QString p = QStringLiteral("C:\\a.txt");
    const QString host = drives.write(p, "12345");
    struct Case
    {
        const char *what;
        // An ASSERT that fails inside one of these functions leaves that function alone; the loop
        // below still goes on to its own check and to the next row.
        std::function<void()> change;
    } cases[] = {
        {"write through a handle", [&] { ASSERT_TRUE(appendTo(p, "6")); }},
        {"rewritten through a handle, same size, old time set again", [&] {
             // The write time is saved and set again through the same handle that wrote, and five
             // bytes written over six leave the size at six. Neither value can give the change
             // away afterwards.
             quint64 w = 0;
             ASSERT_TRUE(getFileTimes(p, nullptr, nullptr, &w));
             Handle h = createFile(p, GenericWrite, ShareNone, OpenExisting);
             ASSERT_NE(h, InvalidHandle);
             qint64 n = 0;
             writeFile(h, "abcde", 5, &n);
             ASSERT_TRUE(setFileTime(h, nullptr, nullptr, &w));
             closeHandle(h);
         }},
        {"size changed on the host", [&] { ::truncate(QFile::encodeName(host).constData(), 2); }},
        {"rewritten on the host, same size, write time put back", [&] {
             // what a tool that keeps times does; only the inode change time tells
             struct stat before;
             ASSERT_EQ(::stat(QFile::encodeName(host).constData(), &before), 0);
             // Gives the host clock time to move on. File times advance in steps of some
             // milliseconds, and a rewrite within the same step as the storing of the attributes
             // could end with an unchanged inode change time.
             QThread::msleep(20);
             QFile f(host);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             QByteArray data = f.readAll();
             ASSERT_FALSE(data.isEmpty());
             // Flipping the lowest bit makes every byte differ while the length stays the same.
             for (char &c : data)
                 c ^= 1;
             f.seek(0);
             ASSERT_EQ(f.write(data), data.size());
             f.close();
             // The order is access time, then write time, as utimensat expects. The inode change
             // time cannot be set this way; the call itself moves it on.
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(host).constData(), times, 0), 0);
             struct stat after;
             ASSERT_EQ(::stat(QFile::encodeName(host).constData(), &after), 0);
             // These two checks secure the premise of the round: if size or write time differed,
             // the archive bit could come back for a simpler reason than the one under test.
             ASSERT_EQ(after.st_size, before.st_size);
             ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
         }},
        {"replaced by another file", [&] {
             // The copy gets the old file's record byte for byte, stamp included. Since both files
             // exist at the same time their inode numbers differ, so after the rename the stamp
             // names a file that is no longer the one at this path, and it must not keep the
             // archive bit cleared.
             const QString other = host + QStringLiteral(".new");
             QFile::copy(host, other);
             char buf[128];
             const ssize_t n = ::getxattr(QFile::encodeName(host).constData(), "user.DOSATTRIB", buf, sizeof buf);
             ::setxattr(QFile::encodeName(other).constData(), "user.DOSATTRIB", buf, size_t(n), 0);
             ::rename(QFile::encodeName(other).constData(), QFile::encodeName(host).constData());
         }},
    };
    for (const Case &k : cases) {
        ASSERT_TRUE(setFileAttributes(p, FileAttributeHidden));
        ASSERT_EQ(getFileAttributes(p), quint32(FileAttributeHidden)) << k.what;
        k.change();
        EXPECT_EQ(getFileAttributes(p), quint32(FileAttributeHidden | FileAttributeArchive)) << k.what;
    }
    // setting times or reading is no change
    ASSERT_TRUE(setFileAttributes(p, FileAttributeNormal));
    const quint64 t = 133000000000000000ULL;
    // The write time is part of the stamp, so setting it has to leave a stamp that still fits;
    // otherwise this call would look like a change of content and bring the archive bit back.
    ASSERT_TRUE(setFileTimes(p, nullptr, &t, &t));
    QFile f(host);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    f.readAll();
    EXPECT_EQ(getFileAttributes(p), quint32(FileAttributeNormal));
}

// A record is text that copies and other versions of the program read: the attributes in hex,
// then the stamp of the cleared archive bit, the write bits taken by read-only (octal) and the
// creation time, in decimal.
TEST(WinAttributes, TheRecordIsStoredAsText)
{
    orvtest::TempDrives drives;
    const QString p = QStringLiteral("C:\\stamped.txt");
    const QByteArray host = QFile::encodeName(drives.write(p, "12345"));
    const quint64 c = 132000000000000000ULL;
    // The creation time is set first so that the record written below holds btime and bino fields
    // as well.
    ASSERT_TRUE(setFileTimes(p, &c, nullptr, nullptr)) << lastError();
    struct stat before;
    // Taken before read-only is stored, because that removes the write bits from the mode and the
    // record must hold the ones removed. A file of mode 0644 gives 0644 & 0222 = 0200, written as
    // "200".
    ASSERT_EQ(::stat(host.constData(), &before), 0);
    ASSERT_TRUE(setFileAttributes(p, FileAttributeReadOnly | FileAttributeHidden)) << lastError();
    struct stat st;
    ASSERT_EQ(::stat(host.constData(), &st), 0);
    char buf[256];
    const ssize_t n = ::getxattr(host.constData(), "user.DOSATTRIB", buf, sizeof buf);
    ASSERT_GT(n, 0);
    // The length is passed because the record has a zero byte after the hexadecimal part, and
    // everything behind that byte is under test here.
    const QByteArray record(buf, n);
    // The pattern is anchored at both ends, so an additional field or a changed order fails as
    // well. The change time is matched as any number: storing an extended attribute moves the
    // inode change time, so it cannot be foretold like the size, the write time and the inode
    // number.
    const QByteArray expected = QByteArray("0x[0-9a-f]+") + QByteArray(1, '\0') + "orv1;ino=" + QByteArray::number(quint64(st.st_ino))
        + ";size=5;mtime=" + QByteArray::number(qint64(st.st_mtim.tv_sec)) + "\\." + QByteArray::number(qint64(st.st_mtim.tv_nsec))
        + ";ctime=[0-9]+\\.[0-9]+;w=" + QByteArray::number(before.st_mode & 0222, 8) + ";btime="
        + QByteArray::number(c) + ";bino=" + QByteArray::number(quint64(st.st_ino));
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(expected)))
                    .match(QString::fromLatin1(record))
                    .hasMatch())
        << record.toStdString();
    EXPECT_EQ(getFileAttributes(p), quint32(FileAttributeReadOnly | FileAttributeHidden));
}

// Records as this program writes them and in the other forms a record may take (a hex digit in
// capitals, blanks, a field of a later version, a number out of range): each reads with the same
// attributes, archive bit and creation time by path and in a folder's listing.
TEST(WinAttributes, RecordsReadAlikeInEveryForm)
{
    orvtest::TempDrives drives;
    const QString p = QStringLiteral("C:\\rec\\file.txt");
    const QByteArray host = QFile::encodeName(drives.write(p, "12345"));
    struct stat st;
    ASSERT_EQ(::stat(host.constData(), &st), 0);
    quint64 hostCreation = 0;
    // Read while the file has no record: this is the creation time the host itself supplies, and
    // the one expected below wherever a record's own creation time does not count.
    ASSERT_TRUE(getFileTimes(p, &hostCreation, nullptr, nullptr));
    const QByteArray ino = QByteArray::number(quint64(st.st_ino));
    // The ctime field acts as an upper limit for the file's change time, not as an exact value.
    // Writing each record with setxattr moves the real change time, so the test uses a limit far
    // in the future that stays valid through all rows.
    const QByteArray stamp = "ino=" + ino + ";size=5;mtime=" + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.'
                             + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ";ctime=9999999999.5";
    // The creation time is tied to the inode number in bino, so a record copied to another file
    // does not pass on the age of the first one.
    const QByteArray created = "btime=132000000000000000;bino=" + ino;
    const quint64 c = 132000000000000000ULL;
    const QByteArray nul(1, '\0');
    struct Case
    {
        const char *what;
        QByteArray record;
        quint32 attributes;
        quint64 creation;
    };
    // Hidden is 0x2, system 0x4 and archive 0x20, so "0x22" is hidden plus archive and "0x6"
    // hidden plus system. Where a record lacks the archive bit, it reads as cleared only if the
    // stamp fits the file: size=6 on a file of five bytes brings the bit back, and so does a
    // record without a stamp. A tag other than orv1 leaves just the hexadecimal part in force. The
    // negative limit costs the record its creation time too, although the btime and bino fields
    // behind it are sound.
    const Case cases[] = {
        {"attributes only", "0x22", FileAttributeHidden | FileAttributeArchive, hostCreation},
        {"as written, no stamp", "0x2" + nul + "orv1;" + created, FileAttributeHidden | FileAttributeArchive, c},
        {"as written, stamped", "0x6" + nul + "orv1;" + stamp + ";w=200;" + created, FileAttributeHidden | FileAttributeSystem, c},
        {"stamp of another size", "0x2" + nul + "orv1;" + QByteArray(stamp).replace("size=5", "size=6"),
         FileAttributeHidden | FileAttributeArchive, hostCreation},
        {"a change time limit without fraction", "0x2" + nul + "orv1;" + stamp.chopped(2), FileAttributeHidden, hostCreation},
        {"hex in capitals", "0X6" + nul + "orv1;" + stamp + ";" + created, FileAttributeHidden | FileAttributeSystem, c},
        {"blanks around the attributes", " 0x6 " + nul + "orv1;" + stamp + ";" + created,
         FileAttributeHidden | FileAttributeSystem, c},
        {"a field of a later version", "0x6" + nul + "orv1;" + stamp + ";later=1;" + created,
         FileAttributeHidden | FileAttributeSystem, c},
        {"a creation file number out of range", "0x2" + nul + "orv1;btime=132000000000000000;bino=99999999999999999999",
         FileAttributeHidden | FileAttributeArchive, hostCreation},
        {"another version's record", "0x4" + nul + "orv9;" + created, FileAttributeSystem | FileAttributeArchive, hostCreation},
        {"a size with leading zeros", "0x6" + nul + "orv1;" + QByteArray(stamp).replace("size=5", "size=0005") + ";" + created,
         FileAttributeHidden | FileAttributeSystem, c},
        {"a negative change time limit", "0x6" + nul + "orv1;" + QByteArray(stamp).replace("ctime=9999999999.5", "ctime=-1.5"),
         FileAttributeHidden | FileAttributeSystem | FileAttributeArchive, hostCreation},
        {"the largest creation time", "0x2" + nul + "orv1;btime=18446744073709551615;bino=" + ino,
         FileAttributeHidden | FileAttributeArchive, 18446744073709551615ULL},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // The size is given explicitly, since most of the records contain a zero byte that would
        // end a C string early.
        ASSERT_EQ(::setxattr(host.constData(), "user.DOSATTRIB", k.record.constData(), size_t(k.record.size()), 0), 0);
        EXPECT_EQ(getFileAttributes(p), k.attributes);
        quint64 creation = 0;
        ASSERT_TRUE(getFileTimes(p, &creation, nullptr, nullptr));
        EXPECT_EQ(creation, k.creation);
        FindData d;
        // Without the dot entries the first result is the single file in this folder. Its data
        // sits in the caller's structure and can be read after the search is closed.
        FindHandle h = findFirstFile(QStringLiteral("C:\\rec\\*"), &d, FindNoDots);
        ASSERT_NE(h, InvalidFindHandle);
        findClose(h);
        EXPECT_EQ(d.attributes, k.attributes);
        EXPECT_EQ(d.creationTime, k.creation);
    }
}

// The creation time set through the handle of a new file makes a record; the handle reports what
// a fresh look at the file reports, also once attributes were stored by path meanwhile, and the
// close keeps both the times and the archive bit.
TEST(WinAttributes, CreationTimeThroughTheHandleOfANewFile)
{
    orvtest::TempDrives drives;
    // Three different times, so that one stored in the place of another is noticed.
    const quint64 c = 132000000000000000ULL, a = 132500000000000000ULL, w = 133000000000000000ULL;
    struct Case
    {
        const char *what;
        std::function<void(const QString &)> meanwhile; // while the handle is open, after the times
        quint32 attributes;                             // what the handle and the file report then
    };
    const Case cases[] = {
        {"nothing else", [](const QString &) {}, FileAttributeArchive},
        {"hidden stored by path", [](const QString &p) { ASSERT_TRUE(setFileAttributes(p, FileAttributeHidden)); },
         FileAttributeHidden | FileAttributeArchive},
        {"read-only stored by path",
         [](const QString &p) { ASSERT_TRUE(setFileAttributes(p, FileAttributeReadOnly | FileAttributeArchive)); },
         FileAttributeReadOnly | FileAttributeArchive},
    };
    int i = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const QString p = QStringLiteral("C:\created%1.txt").arg(++i);
        Handle h = createFile(p, GenericWrite, ShareNone, CreateNew, FileAttributeNormal);
        ASSERT_NE(h, InvalidHandle) << lastError();
        qint64 n = 0;
        ASSERT_TRUE(writeFile(h, "abcd", 4, &n));
        // Has to follow the write, which would otherwise move the write time on again.
        ASSERT_TRUE(setFileTime(h, &c, &a, &w)) << lastError();
        // The handle was opened without sharing, yet storing attributes by path is expected to
        // work while it is open.
        k.meanwhile(p);
        FileAttributeData basic;
        // The handle must not answer from what it knew at its creation, since the record may have
        // been replaced by path in the meantime.
        ASSERT_TRUE(getFileBasicInformation(h, &basic));
        EXPECT_EQ(basic.attributes, k.attributes);
        EXPECT_EQ(basic.creationTime, c);
        EXPECT_EQ(basic.lastWriteTime, w);
        ASSERT_TRUE(closeHandle(h));
        // The same values are asked for once more after the close, this time from the file, which
        // shows that closing wrote nothing that undoes them.
        EXPECT_EQ(getFileAttributes(p), k.attributes);
        quint64 cc = 0, ww = 0;
        ASSERT_TRUE(getFileTimes(p, &cc, nullptr, &ww));
        EXPECT_EQ(cc, c);
        EXPECT_EQ(ww, w);
    }
}

// A new file without attributes of its own carries no record; "normal" is no stored bit; records
// written that way before still read right; attributes stored while a handle of a new file is
// open are what that handle reports.
TEST(WinAttributes, NewFilesWithoutOwnAttributesCarryNoRecord)
{
    orvtest::TempDrives drives;
    const QString p = QStringLiteral("C:\\new.txt");
    const QByteArray host = QFile::encodeName(drives.host(p));
    char buf[128];
    Handle h = createFile(p, GenericWrite, ShareNone, CreateNew, FileAttributeNormal);
    ASSERT_NE(h, InvalidHandle) << lastError();
    // A negative result from getxattr means that there is nothing to read: "normal" at creation
    // asks for no record.
    EXPECT_LT(::getxattr(host.constData(), "user.DOSATTRIB", buf, sizeof buf), 0);
    qint64 n = 0;
    ASSERT_TRUE(writeFile(h, "abc", 3, &n));
    const quint64 t = 133000000000000000ULL;
    ASSERT_TRUE(setFileTime(h, nullptr, nullptr, &t));
    FileAttributeData basic;
    ASSERT_TRUE(getFileBasicInformation(h, &basic));
    EXPECT_EQ(basic.attributes, quint32(FileAttributeArchive));
    EXPECT_EQ(basic.lastWriteTime, t);
    EXPECT_EQ(basic.size, 3);
    // stored by path while the handle is open: the handle sees them
    ASSERT_TRUE(setFileAttributes(p, FileAttributeHidden));
    FileInformation info;
    ASSERT_TRUE(getFileInformationByHandle(h, &info));
    // Hidden was stored without the archive bit, but the handle has written the file and is still
    // open, so the bit is reported along with it, before and after the close.
    EXPECT_EQ(info.attributes, quint32(FileAttributeHidden | FileAttributeArchive));
    ASSERT_TRUE(closeHandle(h));
    EXPECT_EQ(getFileAttributes(p), quint32(FileAttributeHidden | FileAttributeArchive));
    quint64 w = 0;
    ASSERT_TRUE(getFileTimes(p, nullptr, nullptr, &w));
    EXPECT_EQ(w, t);

    // replaced by a new content: no record again
    h = createFile(p, GenericWrite, ShareNone, CreateAlways, FileAttributeNormal | FileAttributeHidden);
    ASSERT_NE(h, InvalidHandle) << lastError();
    ASSERT_TRUE(closeHandle(h));
    // Archive alone is what a file without a record reads as anyway. Storing it therefore needs no
    // record, and the next check expects that none exists.
    ASSERT_TRUE(setFileAttributes(p, FileAttributeArchive));
    EXPECT_LT(::getxattr(host.constData(), "user.DOSATTRIB", buf, sizeof buf), 0);
    h = createFile(p, GenericWrite, ShareNone, CreateAlways, FileAttributeNormal);
    ASSERT_NE(h, InvalidHandle) << lastError();
    ASSERT_TRUE(closeHandle(h));
    EXPECT_LT(::getxattr(host.constData(), "user.DOSATTRIB", buf, sizeof buf), 0);
    EXPECT_EQ(getFileAttributes(p), quint32(FileAttributeArchive));

    // "normal" clears the others and stores no bit of its own
    ASSERT_TRUE(setFileAttributes(p, FileAttributeNormal));
    EXPECT_EQ(getFileAttributes(p), quint32(FileAttributeNormal));
    const ssize_t len = ::getxattr(host.constData(), "user.DOSATTRIB", buf, sizeof buf);
    ASSERT_GT(len, 0);
    // Here a record is needed although no bit is set: without one the file would read as archive,
    // as it did a few lines above, and the cleared archive bit would be lost.
    EXPECT_EQ(QByteArray(buf), QByteArray("0x0"));

    // records holding the normal bit, as files carry them from before
    ASSERT_EQ(::setxattr(host.constData(), "user.DOSATTRIB", "0xa0\0orv1", 9, 0), 0);
    // 0xa0 is 0x80 for normal plus 0x20 for archive, and the normal bit is dropped in reading. The
    // 9 bytes stored are four characters, the zero byte and "orv1"; 0xa2 below adds 0x2 for
    // hidden.
    EXPECT_EQ(getFileAttributes(p), quint32(FileAttributeArchive));
    ASSERT_EQ(::setxattr(host.constData(), "user.DOSATTRIB", "0xa2\0orv1", 9, 0), 0);
    EXPECT_EQ(getFileAttributes(p), quint32(FileAttributeArchive | FileAttributeHidden));
}

TEST(WinAttributes, TimesRoundTripTo100Nanoseconds)
{
    orvtest::TempDrives drives;
    const QString p = QStringLiteral("C:\\t.txt");
    drives.write(p, "t");
    QDir().mkpath(drives.host(QStringLiteral("C:\\dir")));
    // Times count steps of 100 nanoseconds from the year 1601. The values lie on both sides of the
    // host's zero in 1970, so negative host seconds have to come through the conversion without a
    // rounding error.
    const quint64 times[] = {
        133457890123456789ULL,  // 2023
        116444736000000001ULL,  // 100 ns after 1970
        100000000000000000ULL,  // 1917: before the host epoch
        150000000000000000ULL,  // 2076
    };
    for (const QString &path : {p, QStringLiteral("C:\\dir")}) {
        for (quint64 t : times) {
            // The three times differ, the creation time by 1.234567 seconds and the access time by
            // a single step, the smallest difference the format can express.
            const quint64 c = t - 12345670, a = t + 1;
            ASSERT_TRUE(setFileTimes(path, &c, &a, &t)) << lastError();
            quint64 c2 = 0, a2 = 0, w2 = 0;
            ASSERT_TRUE(getFileTimes(path, &c2, &a2, &w2));
            EXPECT_EQ(w2, t);
            EXPECT_EQ(a2, a);
            EXPECT_EQ(c2, c);
        }
    }
    // through a handle; nullptr and 0 keep a time
    Handle h = createFile(p, FileWriteAttributes, ShareNone, OpenExisting);
    ASSERT_NE(h, InvalidHandle);
    const quint64 w = 133457890123456700ULL, zero = 0;
    ASSERT_TRUE(setFileTime(h, nullptr, &zero, &w));
    quint64 w2 = 0, a2 = 0;
    ASSERT_TRUE(getFileTime(h, nullptr, &a2, &w2));
    EXPECT_EQ(w2, w);
    // The zero passed for the access time kept what the loop stored last for this file: the fourth
    // value plus one step.
    EXPECT_EQ(a2, times[3] + 1);
    closeHandle(h);
    // the write time is the host's mtime
    struct stat st;
    ::stat(QFile::encodeName(drives.host(p)).constData(), &st);
    // Turns the host's seconds and nanoseconds into steps since 1601; 116444736000000000 is the
    // distance from 1601 to 1970. For the time set above the host holds 1701315412 seconds and
    // 345670000 nanoseconds, which makes 17013154120000000 + 3456700 steps before the distance is
    // added.
    EXPECT_EQ(quint64(st.st_mtim.tv_sec) * 10000000ULL + quint64(st.st_mtim.tv_nsec) / 100 + 116444736000000000ULL, w);
    // a new file's creation time is now (birth time where the host has it)
    const quint64 before = currentFileTime();
    drives.write(QStringLiteral("C:\\new.txt"), "n");
    quint64 created = 0;
    ASSERT_TRUE(getFileTimes(QStringLiteral("C:\\new.txt"), &created, nullptr, nullptr));
    // Allows 20000000 steps, or two seconds, for a host whose file times are coarser than its
    // clock.
    EXPECT_GE(created + 20000000, before);
    EXPECT_LE(created, currentFileTime());
}

TEST(WinAttributes, LinksKeepTheirAttributesInTheFallbackStore)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\target.txt"), "t");
    ASSERT_TRUE(createSymbolicLink(QStringLiteral("C:\\link"), QStringLiteral("target.txt")));
    // the host refuses user extended attributes on links
    ASSERT_TRUE(setFileAttributes(QStringLiteral("C:\\link"), FileAttributeHidden | FileAttributeReadOnly));
    EXPECT_EQ(getFileAttributes(QStringLiteral("C:\\link")),
              quint32(FileAttributeReparsePoint | FileAttributeHidden | FileAttributeReadOnly));
    // The attributes went to the link and not through it: the target still reads as a plain file.
    EXPECT_EQ(getFileAttributes(QStringLiteral("C:\\target.txt")), quint32(FileAttributeArchive));
    // Read-only on the link itself blocks the delete, so the attribute has to be cleared before
    // the link can go. The target must survive that, as the last check shows.
    EXPECT_FALSE(deleteFile(QStringLiteral("C:\\link")));
    EXPECT_EQ(lastError(), ErrorAccessDenied);
    ASSERT_TRUE(setFileAttributes(QStringLiteral("C:\\link"), FileAttributeNormal));
    EXPECT_TRUE(deleteFile(QStringLiteral("C:\\link")));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\target.txt")), QByteArray("t"));
}

TEST(WinFind, ListsFoldersInNameOrderWithWindowsNames)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\dir\\b.txt"), "bb");
    drives.write(QStringLiteral("C:\\dir\\A.doc"), "a");
    drives.write(QStringLiteral("C:\\dir\\c.TXT"), "c");
    QDir().mkpath(drives.host(QStringLiteral("C:\\dir\\sub")));
    // Made with a host call, because a colon and a question mark cannot stand in a Windows name.
    // The listing shows them as the characters 0xF000 + 0x3A and 0xF000 + 0x3F, that is U+F03A and
    // U+F03F.
    QFile odd(drives.root('C') + QStringLiteral("/dir/x:y?"));
    ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
    odd.close();
    // The pattern *.* also matches names without a dot, such as "sub", and both patterns and
    // folder names ignore case. The root of a drive has no dot entries. A pattern without a match
    // gives error 2, a missing folder error 3.
    struct Case
    {
        const char *pattern;
        QStringList names;
    } cases[] = {
        {"C:\\dir\\*", {".", "..", "A.doc", "b.txt", "c.TXT", "sub", QStringLiteral("x\uF03Ay\uF03F")}},
        {"C:\\dir\\*.*", {".", "..", "A.doc", "b.txt", "c.TXT", "sub", QStringLiteral("x\uF03Ay\uF03F")}},
        {"C:\\DIR\\*.txt", {"b.txt", "c.TXT"}},
        {"C:\\dir\\?.doc", {"A.doc"}},
        {"C:\\dir\\B.TXT", {"b.txt"}},
        {"C:\\*", {"dir"}},
        {"C:\\dir\\none*", {"<error 2>"}},
        {"C:\\nodir\\*", {"<error 3>"}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(listNames(QString::fromUtf8(k.pattern)), k.names) << k.pattern;
    // the mapped name opens again
    Handle h = createFile(QStringLiteral("C:\\dir\\x\uF03Ay\uF03F"), GenericRead, ShareRead, OpenExisting);
    EXPECT_NE(h, InvalidHandle);
    closeHandle(h);

    FindData d;
    FindHandle f = findFirstFile(QStringLiteral("C:\\dir\\b.txt"), &d);
    ASSERT_NE(f, InvalidFindHandle);
    EXPECT_EQ(d.size, 2);
    EXPECT_EQ(d.attributes, quint32(FileAttributeArchive));
    findClose(f);
}

// A folder listing reads each entry's stored attributes relative to the open folder: what it
// reports is what the path of each entry reports, for records written now and files with none
// (written before, or by another program), including names the host spells with mapped characters.
TEST(WinFind, ListingReportsWhatEachPathReports)
{
    orvtest::TempDrives drives;
    const quint64 created = 130000000000000000ULL;
    struct Case
    {
        QString name;
        quint32 attributes;    // set by name; 0: none set (no record)
        bool creation;         // a creation time set by name
    } cases[] = {
        {QStringLiteral("plain.txt"), 0, false},
        {QStringLiteral("hidden.txt"), FileAttributeHidden, false},
        {QStringLiteral("sys.txt"), FileAttributeSystem | FileAttributeArchive, false},
        {QStringLiteral("normal.txt"), FileAttributeNormal, false},
        {QStringLiteral("ro.txt"), FileAttributeReadOnly, false},
        {QStringLiteral("born.txt"), 0, true},
        {QStringLiteral("both.txt"), FileAttributeHidden, true},
        {QStringLiteral("x\uF03Ay.txt"), FileAttributeHidden, false},
    };
    for (const Case &k : cases) {
        const QString p = QStringLiteral("C:\\dir\\") + k.name;
        if (k.name == QLatin1String("plain.txt")) { // written by another program
            drives.write(p, "x");
            continue;
        }
        Handle h = createFile(p, GenericWrite, ShareRead, CreateAlways);
        ASSERT_NE(h, InvalidHandle) << qPrintable(k.name);
        closeHandle(h);
        // The creation time comes before the attributes, so for "both.txt" the second call has to
        // keep what the first one put into the record.
        if (k.creation) {
            ASSERT_TRUE(setFileTimes(p, &created, nullptr, nullptr)) << qPrintable(k.name);
        }
        if (k.attributes) {
            ASSERT_TRUE(setFileAttributes(p, k.attributes)) << qPrintable(k.name);
        }
    }
    int seen = 0;
    FindData d;
    FindHandle f = findFirstFile(QStringLiteral("C:\\dir\\*"), &d);
    ASSERT_NE(f, InvalidFindHandle);
    do {
        if (d.name == QLatin1String(".") || d.name == QLatin1String(".."))
            continue;
        ++seen;
        FileAttributeData byPath;
        // Opens the entry under the very name the listing gave, so a wrongly mapped name fails
        // here too.
        ASSERT_TRUE(getFileAttributesEx(QStringLiteral("C:\\dir\\") + d.name, &byPath)) << qPrintable(d.name);
        EXPECT_EQ(d.attributes, byPath.attributes) << qPrintable(d.name);
        EXPECT_EQ(d.creationTime, byPath.creationTime) << qPrintable(d.name);
        for (const Case &k : cases) {
            if (k.name != d.name)
                continue;
            // Normal is left out because it stands for the absence of other attributes; the
            // comparison with the path's answer above covers that file. For the others the stored
            // bits must be present, and further bits may be.
            if (k.attributes && k.attributes != FileAttributeNormal) {
                EXPECT_EQ(d.attributes & k.attributes, k.attributes) << qPrintable(d.name);
            }
            if (k.creation) {
                EXPECT_EQ(d.creationTime, created) << qPrintable(d.name);
            }
        }
    } while (findNextFile(f, &d));
    findClose(f);
    // Guards against entries missing from the listing, which the checks inside the loop would not
    // notice.
    EXPECT_EQ(seen, int(std::size(cases)));
}

// A listing kept for later lookups answers them as the folder does: names without regard to
// case, names this process creates or renames there, and names another program made after it.
TEST(WinFind, KeptNamesAnswerLookupsAsTheFolderDoes)
{
    // Both rounds have the same expectations: the one without kept names shows what the folder
    // answers, and the one with them must not differ from it.
    for (const bool keep : {false, true}) {
        orvtest::TempDrives drives;
        drives.write(QStringLiteral("C:\\dir\\Mixed.TXT"), "m");
        drives.write(QStringLiteral("C:\\dir\\twin.txt"), "1");
        drives.write(QStringLiteral("C:\\dir\\TWIN.txt"), "2");
        FindData d;
        FindHandle f = keep ? findFirstFileKeepingNames(QStringLiteral("C:\\dir\\*"), &d)
                             : findFirstFile(QStringLiteral("C:\\dir\\*"), &d);
        ASSERT_NE(f, InvalidFindHandle);
        // The kept names have to outlast the search, since all lookups below come after its close.
        findClose(f);
        // made after the listing: by this process, and by another program
        Handle h = createFile(QStringLiteral("C:\\dir\\New.tmp"), GenericWrite, ShareRead, CreateNew);
        ASSERT_NE(h, InvalidHandle);
        closeHandle(h);
        // The source is asked for in another case than it was created in a moment ago, so a name
        // made after the listing must already be found without regard to case.
        ASSERT_TRUE(moveFile(QStringLiteral("C:\\dir\\new.TMP"), QStringLiteral("C:\\dir\\Final.dat")));
        QThread::msleep(10); // the folder's change time moves on coarse clocks too
        drives.write(QStringLiteral("C:\\dir\\Outside.txt"), "o");
        // "Twin.txt" fits both "twin.txt" and "TWIN.txt" without case and neither of them exactly,
        // so it is refused rather than opened at random. An exact spelling decides for itself,
        // which is why "twin.txt" opens.
        struct Case
        {
            const char *name;
            const char *host;   // the host name it opens, or empty
            quint32 error;      // when it does not open
        } cases[] = {
            {"mixed.txt", "Mixed.TXT", 0},
            {"FINAL.DAT", "Final.dat", 0},
            {"new.tmp", "", ErrorFileNotFound},
            {"outside.TXT", "Outside.txt", 0},
            {"Twin.txt", "", ErrorCaseDifferingNames},
            {"twin.txt", "twin.txt", 0},
        };
        for (const Case &k : cases) {
            const QString p = QStringLiteral("C:\\dir\\") + QLatin1String(k.name);
            h = createFile(p, GenericRead, ShareRead, OpenExisting);
            if (*k.host) {
                EXPECT_NE(h, InvalidHandle) << k.name << " keep " << keep << " error " << lastError();
                // Checks the spelling on the host as well as the success, so that opening the
                // wrong one of two similar names would be seen.
                EXPECT_EQ(toHostPath(p), drives.root('C') + QStringLiteral("/dir/") + QLatin1String(k.host)) << k.name;
            } else {
                EXPECT_EQ(h, InvalidHandle) << k.name << " keep " << keep;
                EXPECT_EQ(lastError(), k.error) << k.name << " keep " << keep;
            }
            if (h)
                closeHandle(h);
        }
        // a new name this process takes there, in another case than asked for later
        ASSERT_TRUE(moveFile(QStringLiteral("C:\\dir\\final.dat"), QStringLiteral("C:\\dir\\Last.Dat")));
        // The host has no entry spelled "LAST.DAT" and would let the rename pass; the refusal has
        // to come from the name taken one line earlier in another case.
        EXPECT_FALSE(moveFile(QStringLiteral("C:\\dir\\mixed.txt"), QStringLiteral("C:\\dir\\LAST.DAT")));
        EXPECT_EQ(lastError(), ErrorAlreadyExists) << "keep " << keep;
    }
}

TEST(WinFind, NamesDifferingOnlyInCaseAreAnErrorForTheSecond)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\dir\\Readme"), "1");
    drives.write(QStringLiteral("C:\\dir\\readme"), "2");
    drives.write(QStringLiteral("C:\\dir\\zz"), "3");
    QList<quint32> errors;
    EXPECT_EQ(listNames(QStringLiteral("C:\\dir\\*"), &errors),
              QStringList({".", "..", "Readme", "readme", "zz"}));
    // The values line up with the names, the two dot entries first. "Readme" sorts before "readme"
    // because capitals have the lower codes, and the error goes to the later of the pair, while
    // the entry after it is not affected.
    EXPECT_EQ(errors, QList<quint32>({0, 0, 0, ErrorCaseDifferingNames, 0}));
}

// Entries come in the order of their names without case (UTF-16 units of the folded names),
// names alike without case in their exact order; also names alike in their first eight
// characters, and names of eight or fewer.
TEST(WinFind, EntriesComeInTheOrderOfTheirNamesWithoutCase)
{
    orvtest::TempDrives drives;
    // After the shared "abcdefgh" the next character decides: the dot (0x2E) comes before "2"
    // (0x32), and that before "i" (0x69). The two names with umlauts fold to the same first
    // letter, so their second letters put the small one first, behind "b".
    const char *const made[] = {"b", "\u00c4b", "abcdefgh.txt", "abcdefghi", "abcdefgh", "ABCDEFGHIJ",
                                "\u00e4a", "abcdefgH2", "Abcdefgh", "abcdefg"};
    for (const char *name : made)
        drives.write(QStringLiteral("C:\\dir\\") + QString::fromUtf8(name), "x");
    QList<quint32> errors;
    EXPECT_EQ(listNames(QStringLiteral("C:\\dir\\*"), &errors),
              QStringList({".", "..", "abcdefg", "Abcdefgh", "abcdefgh", "abcdefgh.txt", "abcdefgH2", "abcdefghi",
                           "ABCDEFGHIJ", "b", QStringLiteral("\u00e4a"), QStringLiteral("\u00c4b")}));
    EXPECT_EQ(errors, QList<quint32>({0, 0, 0, 0, ErrorCaseDifferingNames, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(WinFind, LinksAreListedNotFollowed)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\target\\big.bin"), QByteArray(1000, 'x'));
    QDir().mkpath(drives.host(QStringLiteral("C:\\dir")));
    ASSERT_TRUE(createSymbolicLink(QStringLiteral("C:\\dir\\link"), QStringLiteral("C:\\target")));
    // The target is relative to the folder that holds the link, so it leads from C:\dir to
    // C:\target.
    ASSERT_TRUE(createSymbolicLink(QStringLiteral("C:\\dir\\flink"), QStringLiteral("..\\target\\big.bin")));
    FindData d;
    FindHandle f = findFirstFile(QStringLiteral("C:\\dir\\flink"), &d);
    ASSERT_NE(f, InvalidFindHandle);
    EXPECT_EQ(d.attributes & (FileAttributeReparsePoint | FileAttributeDirectory), quint32(FileAttributeReparsePoint));
    EXPECT_EQ(d.reparseTag, quint32(ReparseTagSymlink));
    // The size is that of the link entry and not the 1000 bytes behind it, which appear further
    // down once FindFollowLinks is passed.
    EXPECT_EQ(d.size, 0);
    findClose(f);
    f = findFirstFile(QStringLiteral("C:\\dir\\link"), &d);
    ASSERT_NE(f, InvalidFindHandle);
    // A link to a folder carries the directory bit beside the reparse bit, so a caller has to test
    // for the reparse bit first if it must not walk into the target.
    EXPECT_EQ(d.attributes & (FileAttributeReparsePoint | FileAttributeDirectory),
              quint32(FileAttributeReparsePoint | FileAttributeDirectory));
    findClose(f);
    f = findFirstFile(QStringLiteral("C:\\dir\\flink"), &d, FindFollowLinks);
    ASSERT_NE(f, InvalidFindHandle);
    EXPECT_EQ(d.attributes & FileAttributeReparsePoint, 0u);
    EXPECT_EQ(d.size, 1000);
    findClose(f);
}

// A folder listing, with the record or without: names of plain ASCII and of other characters
// come as the host spells them, in the order of their case-folded names (a letter beyond ASCII
// after "z"), and links in it carry the kind of what they point to.
TEST(WinFind, FolderListingNamesInFoldedOrderAndLinksByTheirTargets)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\target\\big.bin"), QByteArray(1000, 'x'));
    for (const char *name : {"b.txt", "Zebra.txt", "\u00c4rger.txt", "\u00e42.txt"})
        drives.write(QStringLiteral("C:\\dir\\") + QString::fromUtf8(name), "n");
    QDir().mkpath(drives.host(QStringLiteral("C:\\dir\\\u00fcber")));
    ASSERT_TRUE(createSymbolicLink(QStringLiteral("C:\\dir\\alink"), QStringLiteral("C:\\target")));
    ASSERT_TRUE(createSymbolicLink(QStringLiteral("C:\\dir\\flink"), QStringLiteral("..\\target\\big.bin")));
    const QStringList expected = {QStringLiteral("alink"), QStringLiteral("b.txt"), QStringLiteral("flink"),
                                  QStringLiteral("Zebra.txt"), QStringLiteral("\u00e42.txt"),
                                  QStringLiteral("\u00c4rger.txt"), QStringLiteral("\u00fcber")};
    // One value per name in the expected list, in the same order: "alink" points to a folder,
    // "flink" to a file.
    const quint32 kinds[] = {FileAttributeReparsePoint | FileAttributeDirectory, 0, FileAttributeReparsePoint, 0, 0, 0,
                             FileAttributeDirectory};
    // The second pass does without the stored attributes. Names, order, kinds and sizes must not
    // depend on them, so both passes share one set of expectations.
    for (const quint32 flags : {quint32(FindNoDots), quint32(FindNoDots | FindNoAttributes)}) {
        SCOPED_TRACE(flags);
        QStringList names;
        QList<quint32> kindsSeen;
        FindData d;
        FindHandle f = findFirstFile(QStringLiteral("C:\\dir\\*"), &d, flags);
        ASSERT_NE(f, InvalidFindHandle);
        do {
            names.append(d.name);
            // The mask removes bits such as archive, on which the two passes need not agree.
            kindsSeen.append(d.attributes & (FileAttributeReparsePoint | FileAttributeDirectory));
            // Links and folders count as size 0, and the files hold the single byte "n".
            EXPECT_EQ(d.size, d.attributes & (FileAttributeReparsePoint | FileAttributeDirectory) ? 0 : 1)
                << qPrintable(d.name);
        } while (findNextFile(f, &d));
        findClose(f);
        EXPECT_EQ(names, expected);
        EXPECT_EQ(kindsSeen, QList<quint32>(std::begin(kinds), std::end(kinds)));
    }
}
