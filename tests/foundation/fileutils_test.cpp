// File utilities and their long-path wrappers on real temporary trees behind a private drive table.
#include "foundation/ExtFileStream.h"
#include "foundation/FileUtils.h"
#include "foundation/WholeFiles.h"
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ctime>
#include <sys/xattr.h>

namespace {

const QString C = QStringLiteral("C:\\");

// Reads straight from the platform layer and not through FileGetAttr, so the checks on the
// attribute setters do not depend on the getter that is tested beside them. A failed read shows up
// as faInvalid.
quint32 attrOf(const QString &path)
{
    return win::getFileAttributes(path);
}

// The write time in FILETIME units, 100 nanoseconds each. The result of the call is not looked at;
// w starts at 0, so a read that leaves it untouched gives a time that misses the lower bounds used
// below.
quint64 writeTimeOf(const QString &path)
{
    quint64 w = 0;
    win::getFileTimes(path, nullptr, nullptr, &w, false);
    return w;
}

FILETIME fileTimeAt(int y, int mo, int d, int h, int mi, int s)
{
    return DateTimeToFileTime(EncodeDateTime(y, mo, d, h, mi, s));
}

} // namespace

// ---- Pure rules ----------------------------------------------------------------------------------

TEST(FileUtils, AttributeLettersAndReparseBit)
{
    struct Case
    {
        quint32 attr;
        const char *letters;
    };
    // The letters follow the Windows attribute bits: 0x21 is archive 0x20 plus read-only 0x01, so
    // "ra--"; 0x427 adds hidden 0x02, system 0x04 and the reparse bit 0x400, so "rahsL". The four
    // places are filled with dashes, but the L is only appended when its bit is set, so the text
    // has four or five characters. The folder bit 0x10 has no letter.
    const Case cases[] = {
        {0x21, "ra--"}, {0x427, "rahsL"}, {0x00, "----"}, {0x10, "----"},
        {0x06, "--hs"}, {0x420, "-a--L"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AttributeLetters(c.attr), QString::fromLatin1(c.letters)) << c.attr;
    EXPECT_TRUE(AttrIsReparsePoint(0x410));
    EXPECT_FALSE(AttrIsReparsePoint(0x10));
    // This value has the 0x400 bit set, yet it is what Windows returns for attributes that could
    // not be read. A plain bit test would take a missing file for a link.
    EXPECT_FALSE(AttrIsReparsePoint(0xFFFFFFFF));
    EXPECT_TRUE(IsDriveRoot(QStringLiteral("C:")));
    EXPECT_TRUE(IsDriveRoot(QStringLiteral("C:\\")));
    // A share counts as a root just like a drive, with or without the closing backslash and in the
    // long-path form too; one more name behind the share makes it an ordinary path.
    EXPECT_TRUE(IsDriveRoot(QStringLiteral("\\\\srv\\share\\")));
    EXPECT_TRUE(IsDriveRoot(QStringLiteral("\\\\?\\UNC\\srv\\share")));
    EXPECT_FALSE(IsDriveRoot(QStringLiteral("C:\\x")));
    EXPECT_FALSE(IsDriveRoot(QStringLiteral("\\\\srv\\share\\x")));
}

// ---- Facts and attributes ------------------------------------------------------------------------

TEST(FileUtils, MissingPresentAndUnreadable)
{
    orvtest::TempDrives drives({QStringLiteral("C"), QStringLiteral("E")});
    drives.write(QStringLiteral("C:\\dir\\f.txt"), "x");
    struct Case
    {
        QString path;
        bool missing;
        int error; // of reading the attributes
    };
    // E: stays in the drive table and only loses its medium, so its path fails as "not ready" and
    // not as a path that does not exist.
    drives.setMediumPresent('E', false);
    // The codes are Windows errors: 2 when only the last name is absent, 3 when a folder above it
    // is, 123 for a name with a forbidden character, 21 for a drive that is not ready. The first
    // three prove that there is no such file. Code 21 only says that nobody can tell, so
    // FileIsMissing must answer false.
    const Case cases[] = {
        {QStringLiteral("C:\\dir\\f.txt"), false, 0},
        {QStringLiteral("C:\\dir\\none.txt"), true, 2},
        {QStringLiteral("C:\\nodir\\none.txt"), true, 3},
        {QStringLiteral("C:\\dir\\bad|name"), true, 123},
        {QStringLiteral("E:\\f.txt"), false, 21}, // no medium: counts as present
    };
    for (const Case &c : cases) {
        const quint32 a = win::getFileAttributes(c.path);
        // The last error has a meaning only after a failed read, hence the test for faInvalid. It
        // has to be fetched here, before FileIsMissing touches the disk again and may replace it.
        EXPECT_EQ(a == faInvalid ? int(win::lastError()) : 0, c.error) << c.path.toStdString();
        EXPECT_EQ(FileIsMissing(c.path), c.missing) << c.path.toStdString();
        EXPECT_EQ(FileIsMissing(c.path), c.missing) << c.path.toStdString();
    }
    EXPECT_TRUE(PathIsDirectory(QStringLiteral("C:\\dir")));
    EXPECT_FALSE(PathIsDirectory(QStringLiteral("C:\\dir\\f.txt")));
    // Names are found without regard to case, and a folder does not pass as a file. The folder
    // check also accepts a closing backslash.
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\DIR\\F.TXT"), true));
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\dir"), true));
    EXPECT_TRUE(DirectoryExists(QStringLiteral("C:\\dir\\"), true));
    EXPECT_EQ(GetFileSize(QStringLiteral("C:\\dir\\f.txt")), 1);
    // A missing file has size 0, so a caller cannot tell it from an empty one by the size alone.
    EXPECT_EQ(GetFileSize(QStringLiteral("C:\\dir\\none.txt")), 0);
}

TEST(FileUtils, ChangeAndSetAttributes)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\a.txt"), "a");
    const QString a = QStringLiteral("C:\\a.txt");
    // FileSetAttr replaces the set instead of adding to it: archive and system are not in the
    // value and must be absent afterwards. The folder bit and 0x40000 are passed along as well,
    // and the call must still return 0.
    ASSERT_EQ(FileSetAttr(a, faReadOnly | faHidden | faDirectory | 0x40000, false), 0);
    EXPECT_EQ(attrOf(a) & (faReadOnly | faHidden | faArchive | faSysFile), faReadOnly | faHidden);
    // The third argument chooses between taking the bits away (true) and adding them (false); the
    // other bits stay. From read-only and hidden, this leaves hidden, and adding system below
    // gives "--hs".
    EXPECT_EQ(ChangeFileAttr(a, faReadOnly, true, false), 0);
    EXPECT_EQ(attrOf(a) & (faReadOnly | faHidden), faHidden);
    EXPECT_EQ(ChangeFileAttr(a, faSysFile, false, false), 0);
    EXPECT_EQ(AttributeLetters(FileGetAttr(a, false)), QStringLiteral("--hs"));
    EXPECT_EQ(ChangeFileAttr(QStringLiteral("C:\\none"), faHidden, false, false), 2);
    EXPECT_EQ(FileGetAttr(QStringLiteral("C:\\none"), false), faInvalid);
}

TEST(FileUtils, InfoRecordsAndTimestamps)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\d\\f.bin"), QByteArray(1234, 'x'));
    const QString f = QStringLiteral("C:\\d\\f.bin");
    const FILETIME t = fileTimeAt(2021, 5, 6, 7, 8, 10);
    TFileTimestamps ts;
    // The flag has to be set by hand: a record that is not valid makes SetFileTimestamps write the
    // current time instead of these values.
    ts.Valid = true;
    ts.CreationTime = fileTimeAt(2020, 1, 2, 3, 4, 6);
    ts.LastAccessTime = t;
    ts.LastWriteTime = t;
    ASSERT_EQ(SetFileTimestamps(f, ts, false, true, true), 0);

    TFileInfo info;
    ASSERT_TRUE(GetFileInfoRec(f, info));
    EXPECT_EQ(info.Name, QStringLiteral("f.bin"));
    EXPECT_EQ(info.Size, 1234);
    // FileTime is the raw time as stored, while DateTime and CreationTime are converted to local
    // time; comparing one kind with the other only works in a zone equal to UTC.
    EXPECT_EQ(FileTimeToU64(info.FileTime), FileTimeToU64(t));
    EXPECT_DOUBLE_EQ(info.DateTime, FileTimeToLocalDateTime(t));
    EXPECT_DOUBLE_EQ(info.CreationTime, FileTimeToLocalDateTime(ts.CreationTime));
    // Folders only when asked for; a missing entry leaves the preset record.
    EXPECT_FALSE(GetFileInfoRec(QStringLiteral("C:\\d"), info, false));
    EXPECT_TRUE(GetFileInfoRec(QStringLiteral("C:\\d"), info, true));
    EXPECT_TRUE(info.Attr & faDirectory);
    // The record still holds the folder from the call before, so the next two checks show that a
    // failed call resets it and does not leave old data to be taken for the missing entry.
    EXPECT_FALSE(GetFileInfoRec(QStringLiteral("C:\\d\\none"), info));
    EXPECT_EQ(info.Attr, faInvalid);
    EXPECT_EQ(info.Size, 0);

    FILETIME w;
    ASSERT_TRUE(GetFileWriteTime(f, w));
    EXPECT_EQ(FileTimeToU64(w), FileTimeToU64(t));
    // The two getters differ in the zone: GetFileWriteDateTime gives the stored time unshifted,
    // GetFileAge gives local time.
    EXPECT_DOUBLE_EQ(GetFileWriteDateTime(f), FileTimeToDateTime(t));
    EXPECT_DOUBLE_EQ(GetFileAge(f, true), FileTimeToLocalDateTime(t));
    EXPECT_DOUBLE_EQ(GetFileAgeOrDefault(QStringLiteral("C:\\d\\none"), 42.0), 42.0);
    EXPECT_DOUBLE_EQ(GetFileAge(QStringLiteral("C:\\d"), true), 0.0); // files only

    // File and folder times are told apart.
    TFileTimestamps got;
    EXPECT_TRUE(GetPathTimestamps(f, false, true, got));
    EXPECT_EQ(FileTimeToU64(got.CreationTime), FileTimeToU64(ts.CreationTime));
    // got is filled from the successful call just before. Asking for a folder's times with the
    // path of a file must fail and also clear Valid, so that the old times cannot be used by
    // mistake.
    EXPECT_FALSE(GetDirTimestamps(f, true, got));
    EXPECT_FALSE(got.Valid);
    EXPECT_TRUE(GetDirTimestamps(QStringLiteral("C:\\d"), true, got));
    EXPECT_GT(GetDirectoryAge(QStringLiteral("C:\\d"), true), 0.0);
    // -1 is the answer for "no such folder", also when the path exists but is a file.
    EXPECT_EQ(GetDirDosDate(f, true), -1);
    EXPECT_NE(GetDirDosDate(QStringLiteral("C:\\d"), true), -1);

    // Local write time and DOS time setters.
    ASSERT_EQ(SetFileWriteTimeLocal(f, DateTimeToFileTime(EncodeDateTime(2022, 2, 3, 4, 5, 6)), true), 0);
    // The setter takes a FILETIME that carries local clock time, and GetFileAge returns local
    // time, so the encoded date comes back unchanged in whatever zone the test runs.
    EXPECT_DOUBLE_EQ(GetFileAge(f, true), EncodeDateTime(2022, 2, 3, 4, 5, 6));
    // DOS times count seconds in steps of two. The even 8 survives the way there and back exactly;
    // an odd second would not, and the comparison below would fail.
    const int dos = DateTimeToDosTime(EncodeDateTime(2023, 3, 4, 5, 6, 8));
    ASSERT_EQ(SetFileDosTime(f, dos, true), 0);
    EXPECT_DOUBLE_EQ(GetFileAge(f, true), EncodeDateTime(2023, 3, 4, 5, 6, 8));
    EXPECT_EQ(SetFileDosTime(QStringLiteral("C:\\d\\none"), dos, true), 2);
}

// The folder creation for a folder just found missing tries the folder first and its parents only
// after that: the outcome, the error and what is left on the disk are those of ForceDirectories.
TEST(FileUtils, ForceNewDirectoriesEndsAsForceDirectories)
{
    struct Case
    {
        const char *path;
        const char *made; // host folder there afterwards ("" when nothing is made)
    };
    // C:\D\Sub must end up in the existing folder d, not in a second one named D. C:\f is a file,
    // so neither it nor a path below it can become a folder. U+F03F is 0xF000 plus 0x3F, and its
    // host name holds the character 0x3F, a question mark. The drive root has no host folder to
    // check, so its entry is empty.
    for (const Case c : {Case{"C:\\d\\new", "d/new"}, Case{"C:\\x\\y\\z\\", "x/y/z"}, Case{"C:\\d", "d"},
                         Case{"C:\\D\\Sub", "d/Sub"}, Case{"C:\\f", ""}, Case{"C:\\f\\sub", ""},
                         Case{"C:\\", ""}, Case{"C:\\d\\a\uF03Fb", "d/a?b"}}) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        bool result[2];
        quint32 error[2];
        for (int road = 0; road < 2; ++road) {
            // Each road gets a fresh drive; on a shared one the second road would find the folders
            // made by the first and prove nothing.
            orvtest::TempDrives drives;
            ASSERT_TRUE(QDir().mkpath(drives.host(QStringLiteral("C:\\d"))));
            drives.write(QStringLiteral("C:\\f"), "x");
            // Cleared so that an error left by the preparation, or by the other road, cannot pass
            // for the result of this call.
            win::setLastError(0);
            result[road] = road == 0 ? ForceDirectories(path) : ForceNewDirectories(path);
            // Read at once, because the checks below and the end of drives may change the last
            // error.
            error[road] = win::lastError();
            if (*c.made) {
                EXPECT_TRUE(QFileInfo(drives.host(QStringLiteral("C:\\")) + QLatin1Char('/') + QString::fromUtf8(c.made)).isDir())
                    << road;
            }
            // Success and the state of the disk must agree: true exactly when the folder is there
            // afterwards, also when it existed before the call.
            EXPECT_EQ(result[road], DirectoryExists(path, true)) << road;
        }
        EXPECT_EQ(result[0], result[1]);
        // The error is compared after a failure only. A call that succeeds may have passed through
        // failed attempts, and the code they leave behind is not part of the result.
        if (!result[0]) {
            EXPECT_EQ(error[0], error[1]);
        }
    }
}

// Whole files by Windows path: appending makes a missing file and keeps what was there; a
// failure (no folder, read-only file, a folder) leaves nothing behind and names its reason.
TEST(FileUtils, AppendToFileWriteWholeFileAndReadWholeFile)
{
    orvtest::TempDrives drives;
    const QString log = QStringLiteral("C:\\logs\\run.log");
    // A missing file is made, a missing folder is not: until C:\logs exists the append fails with
    // "path not found".
    EXPECT_EQ(AppendToFile(log, "a"), int(win::ErrorPathNotFound));
    ASSERT_TRUE(ForceDirectories(QStringLiteral("C:\\logs")));
    EXPECT_EQ(AppendToFile(log, QByteArray()), 0); // made empty
    EXPECT_EQ(drives.read(log), QByteArray());
    EXPECT_EQ(AppendToFile(log, "one\r\n"), 0);
    EXPECT_EQ(AppendToFile(log, "two\r\n"), 0);
    // Filled beforehand, so that the read has to replace the content of the buffer and not append
    // to it.
    QByteArray data("stale");
    EXPECT_EQ(ReadWholeFile(log, data), 0);
    EXPECT_EQ(data, QByteArray("one\r\ntwo\r\n"));

    // more than one read's worth, with every byte value
    QByteArray big;
    // 7 and 256 have no common factor, so i * 7 runs through all 256 byte values in every stretch
    // of 256 bytes, zero and line ends included. A read that stopped at a zero byte or changed
    // line ends would be noticed.
    for (int i = 0; i < 200000; ++i)
        big.append(char(i * 7));
    drives.write(QStringLiteral("C:\\big.bin"), big);
    EXPECT_EQ(ReadWholeFile(QStringLiteral("C:\\big.bin"), data), 0);
    EXPECT_EQ(data, big);

    data = "stale";
    EXPECT_EQ(ReadWholeFile(QStringLiteral("C:\\logs\\missing.log"), data), int(win::ErrorFileNotFound));
    // On failure the buffer is emptied, so a caller that overlooks the code does not go on with
    // old content.
    EXPECT_TRUE(data.isEmpty());
    EXPECT_NE(ReadWholeFile(QStringLiteral("C:\\logs"), data), 0);
    ASSERT_EQ(FileSetAttr(log, faReadOnly, false), 0);
    EXPECT_EQ(AppendToFile(log, "three"), int(win::ErrorAccessDenied));
    EXPECT_EQ(drives.read(log), QByteArray("one\r\ntwo\r\n"));

    // a whole new content: made where missing, replacing a longer one, never a read-only file
    const QString doc = QStringLiteral("C:\\logs\\doc.xml");
    EXPECT_EQ(WriteWholeFile(doc, "longer content"), 0);
    // The new text is shorter than the old one. Without cutting the file first, the result would
    // be "shortr content".
    EXPECT_EQ(WriteWholeFile(doc, "short"), 0);
    EXPECT_EQ(drives.read(doc), QByteArray("short"));
    EXPECT_EQ(WriteWholeFile(doc, QByteArray()), 0);
    EXPECT_EQ(drives.read(doc), QByteArray());
    // The log is still read-only from the append check above; the refusal has to come before its
    // content is cut.
    EXPECT_EQ(WriteWholeFile(log, "x"), int(win::ErrorAccessDenied));
    EXPECT_EQ(drives.read(log), QByteArray("one\r\ntwo\r\n"));
    EXPECT_EQ(WriteWholeFile(QStringLiteral("C:\\none\\doc.xml"), "x"), int(win::ErrorPathNotFound));
}

// A time is clamped when it lies more than a day after the local time: in a zone far west of
// UTC that is only twelve hours after the current UTC time, in one far east 38 hours.
TEST(FileUtils, FutureTimesAreClampedAgainstTheLocalTimeOfTheZone)
{
    // TZ belongs to the whole process, and other tests work with local times, so it is put back at
    // the end. hadZone tells a variable that was not set from one set to an empty text.
    const QByteArray oldZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // 3600 seconds of ten million units of 100 nanoseconds each.
    constexpr quint64 Hour = 36000000000ULL;
    constexpr quint64 Minute = Hour / 60;
    struct Case
    {
        const char *zone;
        int offsetHours; // local time minus UTC
    };
    // The POSIX form of TZ counts west of UTC as positive, so AAA12 is UTC minus 12 and BBB-14 is
    // UTC plus 14, the reverse of offsetHours.
    for (const Case c : {Case{"AAA12", -12}, Case{"UTC0", 0}, Case{"BBB-14", 14}}) {
        SCOPED_TRACE(c.zone);
        qputenv("TZ", c.zone);
        // The C library takes over a changed TZ only when told to; without this call the local
        // time could still be that of the zone before.
        tzset();
        const quint64 now = win::currentFileTime();
        // Gives now plus 12, 24 and 38 hours for the three zones. The sum is at least 12, so the
        // conversion to an unsigned number cannot wrap.
        const quint64 limit = now + quint64(24 + c.offsetHours) * Hour; // a day after local now
        // One hour ahead lies below every limit and 48 hours above every one. The two times ten
        // minutes on either side pin the limit itself, with room for the moments that pass before
        // the function reads the clock again.
        for (const quint64 t : {now + Hour, limit - 10 * Minute, limit + 10 * Minute, now + 48 * Hour}) {
            TFileTimestamps ts;
            ts.Valid = true;
            ts.CreationTime = ts.LastAccessTime = U64ToFileTime(now);
            ts.LastWriteTime = U64ToFileTime(t);
            quint64 cr = 0, ac = 0, wr = 0;
            // Works on the record alone and touches no file, so the three times can be compared
            // directly. Creation and access time are the current time and must come through
            // unchanged even when the write time is clamped.
            FileTimestampsToSet(ts, true, &cr, &ac, &wr);
            EXPECT_EQ(cr, now);
            EXPECT_EQ(ac, now);
            if (t < limit)
                EXPECT_EQ(wr, t) << (t - now) / Minute << " minutes ahead";
            else
                EXPECT_LT(wr, now + Hour) << (t - now) / Minute << " minutes ahead"; // the current time
        }
    }
    // A variable that was not set before is removed again, since an empty TZ is not the same as
    // none. The second tzset makes the old zone count for the tests that follow.
    if (hadZone)
        qputenv("TZ", oldZone);
    else
        qunsetenv("TZ");
    tzset();
}

TEST(FileUtils, ClampingFutureTimes)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\f"), "x");
    const QString f = QStringLiteral("C:\\f");
    // The distance is in days: 2.0 lies beyond the limit of one day and is clamped, while 1.0 / 24
    // is one hour and is kept.
    const auto ahead = [](double days) {
        return DateTimeToFileTime(Now() + days);
    };
    TFileTimestamps ts;
    ts.Valid = true;
    ts.CreationTime = ts.LastAccessTime = ts.LastWriteTime = ahead(2.0);
    // Taken just before the first call as the lower bound for "now". The later checks use it too,
    // so their upper bound of one minute also covers the time this test has spent by then.
    const quint64 before = win::currentFileTime();
    ASSERT_EQ(SetFileTimestamps(f, ts, true, true, true), 0);
    EXPECT_GE(writeTimeOf(f), before);
    EXPECT_LT(writeTimeOf(f), before + 600000000ULL); // within a minute of now

    ts.LastWriteTime = ahead(1.0 / 24);
    ASSERT_EQ(SetFileTimestamps(f, ts, true, true, false), 0);
    EXPECT_EQ(writeTimeOf(f), FileTimeToU64(ts.LastWriteTime));

    // Without clamp the future stays.
    ts.LastWriteTime = ahead(2.0);
    ASSERT_EQ(SetFileTimestamps(f, ts, false, true, false), 0);
    EXPECT_EQ(writeTimeOf(f), FileTimeToU64(ts.LastWriteTime));

    // Invalid times become the current time.
    ts.Reset();
    // Clamping is off here, so the current time comes from the cleared record and not from the
    // limit.
    ASSERT_EQ(SetFileTimestamps(f, ts, false, true, true), 0);
    EXPECT_GE(writeTimeOf(f), before);
    ASSERT_EQ(SetFileWriteTime(f, ahead(3.0), true), 0);
    EXPECT_LT(writeTimeOf(f), before + 600000000ULL);

    // A drive root is skipped.
    TFileTimestamps old;
    ASSERT_TRUE(GetDirTimestamps(C, false, old));
    ts.Valid = true;
    ts.CreationTime = ts.LastAccessTime = ts.LastWriteTime = fileTimeAt(2001, 1, 1, 0, 0, 0);
    // Skipping is reported as success. The root is recognised with its backslash here and without
    // it in the next call, and its write time must be the one read before both.
    EXPECT_EQ(SetDirTimestamps(C, ts, false, true), 0);
    EXPECT_EQ(SetDirectoryTime(QStringLiteral("C:"), ts.LastWriteTime, false), 0);
    TFileTimestamps now;
    ASSERT_TRUE(GetDirTimestamps(C, false, now));
    EXPECT_EQ(FileTimeToU64(now.LastWriteTime), FileTimeToU64(old.LastWriteTime));
}

// ---- Copying -------------------------------------------------------------------------------------

TEST(FileUtils, CopyFileWithAttributesCopiesDataTimeAndAttributes)
{
    orvtest::TempDrives drives;
    QByteArray data(300000, Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    drives.write(QStringLiteral("C:\\src.bin"), data);
    const QString src = QStringLiteral("C:\\src.bin");
    const FILETIME t = fileTimeAt(2019, 9, 9, 9, 9, 9);
    ASSERT_EQ(SetFileWriteTime(src, t, false), 0);
    ASSERT_EQ(FileSetAttr(src, faHidden | faArchive, false), 0);

    // Source attributes (negative value) and a buffer smaller than the file.
    CopyFileWithAttributes(src, QStringLiteral("C:\\dst.bin"), -1, 65536);
    // The 300000 bytes need four full buffers of 65536, together 262144, and a last one with
    // 37856. A copy that wrote whole buffers to the end would make the file too long.
    EXPECT_EQ(drives.read(QStringLiteral("C:\\dst.bin")), data);
    EXPECT_EQ(writeTimeOf(QStringLiteral("C:\\dst.bin")), FileTimeToU64(t));
    EXPECT_EQ(attrOf(QStringLiteral("C:\\dst.bin")) & (faHidden | faReadOnly), faHidden);

    // Given attributes; a read-only destination is replaced; a buffer that divides the size.
    CopyFileWithAttributes(src, QStringLiteral("C:\\ro.bin"), faReadOnly, 1000);
    // With a buffer of 1000 the file is exactly 300 blocks, so no short last block marks the end.
    EXPECT_TRUE(attrOf(QStringLiteral("C:\\ro.bin")) & faReadOnly);
    drives.write(QStringLiteral("C:\\small.bin"), "tiny");
    // The destination is read-only and much longer than the source. It must be opened up, cut to
    // four bytes and made read-only again.
    CopyFileWithAttributes(QStringLiteral("C:\\small.bin"), QStringLiteral("C:\\ro.bin"), faReadOnly, 1000);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\ro.bin")), QByteArray("tiny"));

    // Empty file.
    drives.write(QStringLiteral("C:\\empty"), QByteArray());
    // Without a single block to write, the destination must still be created.
    CopyFileWithAttributes(QStringLiteral("C:\\empty"), QStringLiteral("C:\\empty2"), 0x20, 4096);
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\empty2"), false));
    EXPECT_EQ(GetFileSize(QStringLiteral("C:\\empty2")), 0);

    // The same name in other case: nothing happens, nothing raises.
    EXPECT_NO_THROW(CopyFileWithAttributes(src, QStringLiteral("C:\\SRC.BIN"), -1, 4096));
    // Both names mean one file. Opening the destination for writing would empty the source before
    // it was read, so the content is checked as well as the missing exception.
    EXPECT_EQ(drives.read(src), data);
}

TEST(FileUtils, CopyFileWithAttributesMessagesAndCodes)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\src.txt"), "abc");
    struct Case
    {
        QString source, dest, message;
        int code;
    };
    // The code says why, the message which side failed. An empty destination is answered like a
    // missing source, with code 2, although C:\src.txt exists. A missing folder (3) and a
    // forbidden character (123) are both reported as errors in creating the destination.
    const Case cases[] = {
        {QStringLiteral("C:\\none.txt"), QStringLiteral("C:\\d.txt"),
         QStringLiteral("File not found: \"C:\\none.txt\""), 2},
        {QStringLiteral("C:\\src.txt"), QString(), QStringLiteral("File not found: \"C:\\src.txt\""), 2},
        {QStringLiteral("C:\\src.txt"), QStringLiteral("C:\\nodir\\d.txt"),
         QStringLiteral("Error creating \"C:\\nodir\\d.txt\""), 3},
        {QStringLiteral("C:\\src.txt"), QStringLiteral("C:\\bad|name.txt"),
         QStringLiteral("Error creating \"C:\\bad|name.txt\""), 123},
    };
    for (const Case &c : cases) {
        try {
            CopyFileWithAttributes(c.source, c.dest, -1, 4096);
            // Reached only when nothing was thrown; without it a copy that wrongly succeeds would
            // pass the test. An exception of another type is not caught here and fails the test
            // too.
            ADD_FAILURE() << "no exception for " << c.dest.toStdString();
        } catch (const ECopyError &e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.ErrorCode, c.code) << c.message.toStdString();
        }
    }
    // A source held open without sharing cannot be opened.
    win::Handle h = win::createFile(QStringLiteral("C:\\src.txt"), win::GenericRead, win::ShareNone,
                                    win::OpenExisting);
    ASSERT_NE(h, win::InvalidHandle);
    try {
        CopyFileWithAttributes(QStringLiteral("C:\\src.txt"), QStringLiteral("C:\\d.txt"), -1, 4096);
        ADD_FAILURE() << "no exception for a locked source";
    } catch (const ECopyError &e) {
        // The file is there but cannot be opened, so the message speaks of opening and the code is
        // 32, a sharing violation, instead of "not found".
        EXPECT_EQ(e.Message(), QStringLiteral("Error opening \"C:\\src.txt\""));
        EXPECT_EQ(e.ErrorCode, 32);
    }
    win::closeHandle(h);
}

TEST(FileUtils, CopyFileBlocksStreamsAndSecurity)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\a"), "content");
    // Seven bytes in blocks of three go over as 3, 3 and 1.
    EXPECT_EQ(CopyFileBlocks(QStringLiteral("C:\\a"), QStringLiteral("C:\\b"), 3), 0);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\b")), QByteArray("content"));
    EXPECT_EQ(CopyFileBlocks(QStringLiteral("C:\\a"), QStringLiteral("C:\\A"), 3), 0);
    // A missing source has to be noticed before the destination is created, or an empty C:\c would
    // stay behind.
    EXPECT_EQ(CopyFileBlocks(QStringLiteral("C:\\none"), QStringLiteral("C:\\c"), 3), 2);
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\c"), false));

    // Without named streams: 0.
    EXPECT_EQ(CopyAlternateStreams(QStringLiteral("C:\\a"), QStringLiteral("C:\\b")), 0);
    // With two (one holding "$" in its name).
    if (setxattr(QFile::encodeName(drives.host(QStringLiteral("C:\\a"))).constData(), "user.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "no extended attributes here";
    // The probe only shows whether the file system can hold extended attributes; it goes again so
    // that the file carries nothing but the two streams written next.
    removexattr(QFile::encodeName(drives.host(QStringLiteral("C:\\a"))).constData(), "user.probe");
    // ASSERT_NE inside the lambda leaves only the lambda. The test is then marked as failed but
    // runs on to the copy.
    const auto writeStream = [](const QString &path, const QByteArray &data) {
        win::Handle h = win::createFile(path, win::GenericWrite, win::ShareNone, win::CreateAlways);
        ASSERT_NE(h, win::InvalidHandle) << win::lastError();
        qint64 n = 0;
        win::writeFile(h, data.constData(), data.size(), &n);
        win::closeHandle(h);
    };
    writeStream(QStringLiteral("C:\\a:tag"), "one");
    writeStream(QStringLiteral("C:\\a:price$eur"), "two");
    ASSERT_EQ(CopyAlternateStreams(QStringLiteral("C:\\a"), QStringLiteral("C:\\b")), 0);
    TExtFileStream s1(QStringLiteral("C:\\b:tag"), fmOpenRead);
    EXPECT_EQ(s1.readAll(), QByteArray("one"));
    TExtFileStream s2(QStringLiteral("C:\\b:price$eur"), fmOpenRead);
    EXPECT_EQ(s2.readAll(), QByteArray("two"));
    // Writing named streams to C:\b must leave its main content alone.
    EXPECT_EQ(drives.read(QStringLiteral("C:\\b")), QByteArray("content"));

    // Permissions go along.
    const QString ha = drives.host(QStringLiteral("C:\\a")), hb = drives.host(QStringLiteral("C:\\b"));
    QFile::setPermissions(ha, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(CopyFileSecurity(QStringLiteral("C:\\a"), QStringLiteral("C:\\b")), 0);
    // In Qt's permission flags 0x0777 covers the current user, the group and all others. The
    // separate owner bits in 0x7000 are left out of the comparison.
    EXPECT_EQ(QFileInfo(hb).permissions() & 0x0777, QFileInfo(ha).permissions() & 0x0777);
    EXPECT_NE(CopyFileSecurity(QStringLiteral("C:\\none"), QStringLiteral("C:\\b")), 0);
}

TEST(FileUtils, ExtFileStreamCodesAndMessages)
{
    orvtest::TempDrives drives;
    try {
        TExtFileStream s(QStringLiteral("C:\\none.txt"), fmOpenRead | fmShareDenyNone);
        ADD_FAILURE() << "opened a missing file";
    } catch (const EExtFileStreamError &e) {
        EXPECT_EQ(e.ErrorCode, 2);
        // Only the beginning is fixed; the text after it is not compared.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot open file \"C:\\none.txt\". ")));
    }
    try {
        TExtFileStream s(QStringLiteral("C:\\nodir\\x.txt"), fmCreate);
        ADD_FAILURE() << "created in a missing folder";
    } catch (const EExtFileStreamError &e) {
        EXPECT_EQ(e.ErrorCode, 3);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create file \"C:\\nodir\\x.txt\". ")));
    }
    {
        TExtFileStream s(QStringLiteral("C:\\x.txt"), fmCreate | 0xFF);
        qint64 n = 0;
        EXPECT_EQ(s.Write("hello", 5, n), 0);
        EXPECT_EQ(n, 5);
        // Exclusive: a second open fails with a sharing violation.
        try {
            TExtFileStream other(QStringLiteral("C:\\x.txt"), fmOpenRead | fmShareDenyNone);
            ADD_FAILURE() << "exclusive file opened twice";
        } catch (const EExtFileStreamError &e) {
            // The second open allows every kind of sharing, but the first one decides: it holds
            // the file exclusively, so the code is 32.
            EXPECT_EQ(e.ErrorCode, 32);
        }
        EXPECT_EQ(s.size(), 5);
        // After the write the position is 5. From position 1 a request for eight bytes finds four;
        // a short read at the end of the file is no error, and n tells how much of buf is filled.
        ASSERT_TRUE(s.seek(1));
        char buf[8];
        EXPECT_EQ(s.Read(buf, 8, n), 0);
        EXPECT_EQ(QByteArray(buf, int(n)), QByteArray("ello"));
    }
    // The exclusive stream was closed at the end of the block above; while it lived, this open
    // would fail with a sharing violation.
    TExtFileStream r(QStringLiteral("C:\\x.txt"), fmOpenRead | fmShareDenyWrite);
    qint64 n = 0;
    // A failed write sets the count to -1, which differs from a write of zero bytes. The content
    // read below shows that nothing was changed.
    EXPECT_NE(r.Write("x", 1, n), 0);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(r.readAll(), QByteArray("hello"));

    EXPECT_EQ(CreateUtf8File(QStringLiteral("C:\\u.txt")), 0);
    // The three bytes are the UTF-8 byte order mark; the new file holds nothing else.
    EXPECT_EQ(drives.read(QStringLiteral("C:\\u.txt")), QByteArray("\xEF\xBB\xBF"));
    EXPECT_EQ(CreateUtf8File(QStringLiteral("C:\\nodir\\u.txt")), 3);
}

// ---- Deleting and walks --------------------------------------------------------------------------

TEST(FileUtils, DeletingFiles)
{
    orvtest::TempDrives drives;
    // The goal is that the file is gone, so one that was never there counts as success.
    // RemoveFile, in contrast, reports a missing file as an error further down.
    EXPECT_TRUE(RemoveFileForced(QStringLiteral("C:\\none")));
    EXPECT_EQ(RemoveFileIfExists(QStringLiteral("C:\\none")), 0);
    drives.write(QStringLiteral("C:\\ro"), "x");
    ASSERT_EQ(FileSetAttr(QStringLiteral("C:\\ro"), faReadOnly | faHidden | faSysFile, false), 0);
    // Without force the read-only attribute stops the deletion with 5, access denied, and the file
    // stays.
    EXPECT_EQ(RemoveFile(QStringLiteral("C:\\ro"), false), 5);
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\ro"), false));
    EXPECT_TRUE(RemoveFileForced(QStringLiteral("C:\\ro")));
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\ro"), false));

    drives.write(QStringLiteral("C:\\ro2"), "x");
    FileSetAttr(QStringLiteral("C:\\ro2"), faReadOnly, false);
    EXPECT_EQ(RemoveFileIfExists(QStringLiteral("C:\\ro2"), true), 0);
    EXPECT_EQ(RemoveFileIfExists(QStringLiteral("C:\\ro2"), true), 0);
    EXPECT_NE(RemoveFile(QStringLiteral("C:\\ro2"), false), 0);

    // By mask, and older than a date; folders and other names stay.
    for (const char *n : {"a.tmp", "b.tmp", "c.txt", "sub.tmp\\inner"})
        drives.write(QStringLiteral("C:\\m\\") + QLatin1String(n), "x");
    FileSetAttr(QStringLiteral("C:\\m\\b.tmp"), faReadOnly | faHidden, false);
    // a.tmp goes, and so does b.tmp although it is read-only and hidden. The folder sub.tmp fits
    // the mask as well but is neither deleted nor counted, hence 2.
    EXPECT_EQ(DeleteFilesByMask(QStringLiteral("C:\\m"), QStringLiteral("*.tmp")), 2);
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\m\\c.txt"), false));
    EXPECT_TRUE(DirectoryExists(QStringLiteral("C:\\m\\sub.tmp"), false));

    drives.write(QStringLiteral("C:\\o\\old.log"), "x");
    drives.write(QStringLiteral("C:\\o\\new.log"), "x");
    SetFileWriteTimeLocal(QStringLiteral("C:\\o\\old.log"), DateTimeToFileTime(EncodeDate(2020, 1, 1)), false);
    SetFileWriteTimeLocal(QStringLiteral("C:\\o\\new.log"), DateTimeToFileTime(EncodeDate(2020, 1, 3)), false);
    // The limit lies one day from each file, January 1 and January 3, so only old.log is older.
    EXPECT_EQ(DeleteFilesOlderThan(QStringLiteral("C:\\o"), QStringLiteral("*.log"), EncodeDate(2020, 1, 2)), 1);
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\o\\old.log"), false));
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\o\\new.log"), false));
}

// A tree with hidden, system and read-only files, and links to a folder and a file outside it:
// the tree goes, the links go as links, everything outside stays.
TEST(FileUtils, DeleteDirectoryTreeNeverFollowsLinks)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\outside\\keep.txt"), "keep");
    drives.write(QStringLiteral("C:\\outside\\deep\\keep2.txt"), "keep");
    drives.write(QStringLiteral("C:\\outfile.txt"), "keep");
    drives.write(QStringLiteral("C:\\tree\\a.txt"), "a");
    drives.write(QStringLiteral("C:\\tree\\h.txt"), "h");
    drives.write(QStringLiteral("C:\\tree\\sub\\s.txt"), "s");
    drives.write(QStringLiteral("C:\\tree\\sub\\deeper\\d.txt"), "d");
    ASSERT_EQ(FileSetAttr(QStringLiteral("C:\\tree\\h.txt"), faHidden | faSysFile | faReadOnly, false), 0);
    ASSERT_EQ(FileSetAttr(QStringLiteral("C:\\tree\\sub\\s.txt"), faReadOnly, false), 0);
    ASSERT_EQ(FileSetAttr(QStringLiteral("C:\\tree\\sub"), faReadOnly | faHidden, false), 0);
    ASSERT_TRUE(win::createSymbolicLink(QStringLiteral("C:\\tree\\dirlink"), QStringLiteral("C:\\outside"),
                                        win::SymbolicLinkDirectory));
    ASSERT_EQ(CreateJunction(QStringLiteral("C:\\tree\\sub\\junction"), QStringLiteral("C:\\outside")), 0);
    ASSERT_TRUE(win::createSymbolicLink(QStringLiteral("C:\\tree\\filelink"), QStringLiteral("C:\\outfile.txt")));
    ASSERT_TRUE(win::createSymbolicLink(QStringLiteral("C:\\tree\\dangling"), QStringLiteral("C:\\nothing")));

    // Sizes and counts do not walk into the links either.
    qint64 size = 0;
    int count = 0;
    GetDirectorySize(QStringLiteral("C:\\tree"), QString(), QString(), size, count, true);
    // A lower bound for the four real files; how the links count is left open here. The exact
    // number follows with the extension filter.
    EXPECT_GE(count, 4);
    // a, h, s and d. Walking into dirlink and junction would find keep.txt and keep2.txt twice
    // over and give 8. The extension may be written with the dot or, as in the next call, without
    // it.
    EXPECT_EQ(CountDirectoryFiles(QStringLiteral("C:\\tree"), true, QStringLiteral(".txt")), 4);
    EXPECT_EQ(CountDirectoryFiles(QStringLiteral("C:\\tree"), false, QStringLiteral("txt")), 2);

    int errors = 0, files = 0, folders = 0;
    DeleteDirectoryTree(QStringLiteral("C:\\tree"), QString(), false, errors, files, folders);
    EXPECT_EQ(errors, 0);
    // The links are dirlink, junction, filelink and dangling. Those that lead to folders are
    // counted among the files, not the folders, and one without a target is deleted like the
    // others.
    EXPECT_EQ(files, 4 + 4); // four files and four links
    EXPECT_EQ(folders, 2);   // sub and sub\deeper; the root stays
    EXPECT_TRUE(DirectoryExists(QStringLiteral("C:\\tree"), false));
    EXPECT_TRUE(DirectoryIsEmpty(QStringLiteral("C:\\tree")));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\outside\\keep.txt")), QByteArray("keep"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\outside\\deep\\keep2.txt")), QByteArray("keep"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\outfile.txt")), QByteArray("keep"));

    // A tree whose root is itself a link: the link goes, the target stays whole.
    ASSERT_TRUE(win::createSymbolicLink(QStringLiteral("C:\\rootlink"), QStringLiteral("C:\\outside"),
                                        win::SymbolicLinkDirectory));
    EXPECT_TRUE(RemoveDirectoryTree(QStringLiteral("C:\\rootlink"), true));
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\rootlink"), false));
    EXPECT_FALSE(DirectoryExists(QStringLiteral("C:\\rootlink"), false));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\outside\\keep.txt")), QByteArray("keep"));
    // ... and without the delete-root flag nothing happens to it at all.
    ASSERT_TRUE(win::createSymbolicLink(QStringLiteral("C:\\rootlink"), QStringLiteral("C:\\outside"),
                                        win::SymbolicLinkDirectory));
    // True means that no error occurred, not that something was deleted. The link stays and the
    // files behind it are not touched.
    EXPECT_TRUE(RemoveDirectoryTree(QStringLiteral("C:\\rootlink"), false));
    EXPECT_TRUE(DirectoryExists(QStringLiteral("C:\\rootlink"), true));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\outside\\keep.txt")), QByteArray("keep"));

    // With the root; a missing folder does nothing.
    EXPECT_TRUE(RemoveDirectoryTree(QStringLiteral("C:\\tree"), true));
    EXPECT_FALSE(DirectoryExists(QStringLiteral("C:\\tree"), false));
    // The folder went with the call before, and deleting it once more still succeeds.
    EXPECT_TRUE(RemoveDirectoryTree(QStringLiteral("C:\\tree"), true));
}

TEST(FileUtils, DeleteDirectoryTreeSubPathAndCounters)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\r\\x\\1"), "1");
    drives.write(QStringLiteral("C:\\r\\x\\y\\2"), "2");
    drives.write(QStringLiteral("C:\\r\\keep"), "k");
    int errors = 1, files = 10, folders = 100; // counters are added to
    // The root stays here, but that means C:\r: the sub-path x itself is deleted. Two files turn
    // 10 into 12, the folders x and x\y turn 100 into 102, and the error count keeps its 1.
    DeleteDirectoryTree(QStringLiteral("C:\\r"), QStringLiteral("x"), false, errors, files, folders);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(files, 12);
    EXPECT_EQ(folders, 102);
    EXPECT_FALSE(DirectoryExists(QStringLiteral("C:\\r\\x"), false));
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\r\\keep"), false));
}

TEST(FileUtils, FolderQueries)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\e\\f.txt"), "12345");
    drives.write(QStringLiteral("C:\\e\\g.dat"), "123");
    drives.write(QStringLiteral("C:\\e\\s\\h.txt"), "1");
    ASSERT_TRUE(ForceDirectories(QStringLiteral("C:\\empty\\a\\b")));
    EXPECT_TRUE(ForceDirectories(QStringLiteral("C:\\empty\\a\\b\\")));
    EXPECT_TRUE(DirectoryIsEmpty(QStringLiteral("C:\\empty\\a\\b")));
    EXPECT_FALSE(DirectoryIsEmpty(QStringLiteral("C:\\e")));
    // True is therefore no proof that the folder exists; a caller who needs to know must ask for
    // that separately.
    EXPECT_TRUE(DirectoryIsEmpty(QStringLiteral("C:\\none"))); // cannot be listed
    EXPECT_FALSE(HasNoSubDirectories(QStringLiteral("C:\\e")));
    EXPECT_TRUE(HasNoSubDirectories(QStringLiteral("C:\\e\\s")));

    // Starts at -1, so the 0 below must have been written by the successful call.
    int error = -1;
    EXPECT_TRUE(IsDirectoryReadable(QStringLiteral("C:\\e"), error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(IsDirectoryReadable(QStringLiteral("C:\\none"), error));
    EXPECT_EQ(error, 3);
    EXPECT_FALSE(IsDirectoryReadable(QStringLiteral("C:\\e\\f.txt")));

    qint64 size = 0;
    int count = 0;
    // f.txt with 5 bytes and h.txt in the subfolder with 1 make 6; g.dat has another extension.
    GetDirectorySize(QStringLiteral("C:\\e"), QString(), QStringLiteral("txt"), size, count, true);
    EXPECT_EQ(size, 6);
    EXPECT_EQ(count, 2);
    size = 0;
    count = 0;
    // The star takes every extension, but without the subfolders: 5 and 3 make 8, and h.txt is
    // left out.
    GetDirectorySize(QStringLiteral("C:\\e"), QString(), QStringLiteral("*"), size, count, false);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(count, 2);

    // 145 means that the folder is not empty. The missing folder in the next call gives 2, whereas
    // listing the same path above gives 3, because there the folder is the part of the path that
    // is absent.
    EXPECT_EQ(RemoveEmptyDirectory(QStringLiteral("C:\\e")), 145);
    EXPECT_EQ(RemoveEmptyDirectory(QStringLiteral("C:\\none")), 2);
    ASSERT_EQ(FileSetAttr(QStringLiteral("C:\\empty\\a\\b"), faReadOnly, false), 0);
    EXPECT_EQ(RemoveEmptyDirectory(QStringLiteral("C:\\empty\\a\\b"), true), 0);
    EXPECT_FALSE(DirectoryExists(QStringLiteral("C:\\empty\\a\\b"), false));

    // Search records skip hidden entries and folders unless asked for.
    FileSetAttr(QStringLiteral("C:\\e\\g.dat"), faHidden, false);
    TSearchRec sr;
    QStringList names;
    // FindFirst delivers the first entry itself, so the loop uses the record before it calls
    // FindNext, and any code other than 0 ends it. Each search is closed before sr is used for the
    // next one.
    for (int r = FindFirst(QStringLiteral("C:\\e\\*"), faArchive | faReadOnly, sr); r == 0; r = FindNext(sr))
        names << sr.Name;
    FindClose(sr);
    EXPECT_EQ(names, QStringList{QStringLiteral("f.txt")});
    names.clear();
    // With every attribute allowed, the entries "." and ".." may come along and are filtered out.
    // The hidden g.dat and the folder s now appear.
    for (int r = FindFirst(QStringLiteral("C:\\e\\*"), faAnyFile, sr); r == 0; r = FindNext(sr))
        if (sr.Name != QLatin1String(".") && sr.Name != QLatin1String(".."))
            names << sr.Name;
    FindClose(sr);
    EXPECT_EQ(names, (QStringList{QStringLiteral("f.txt"), QStringLiteral("g.dat"), QStringLiteral("s")}));
    EXPECT_EQ(FindFirst(QStringLiteral("C:\\none\\*"), faAnyFile, sr), 3);
}

TEST(FileUtils, RenameAndRenameSetAttr)
{
    orvtest::TempDrives drives({QStringLiteral("C"), QStringLiteral("D")});
    drives.write(QStringLiteral("C:\\a"), "a");
    drives.write(QStringLiteral("C:\\b"), "b");
    // 183 means that the name is taken: an existing file is never overwritten by a rename.
    EXPECT_EQ(RenameFile(QStringLiteral("C:\\a"), QStringLiteral("C:\\b")), 183);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\b")), QByteArray("b"));
    // 17 is the code for another drive; the rename does not fall back to copying. After both
    // failures C:\a is still there for the next call.
    EXPECT_EQ(RenameFile(QStringLiteral("C:\\a"), QStringLiteral("D:\\a")), 17);
    EXPECT_EQ(RenameFileSetAttr(QStringLiteral("C:\\a"), QStringLiteral("C:\\c"), faHidden | faReadOnly), 0);
    EXPECT_EQ(attrOf(QStringLiteral("C:\\c")) & (faHidden | faReadOnly), faHidden | faReadOnly);
    EXPECT_EQ(RenameFileSetAttr(QStringLiteral("C:\\none"), QStringLiteral("C:\\d"), faHidden), 2);
}

// ---- Links ---------------------------------------------------------------------------------------

TEST(FileUtils, JunctionsAndLinkTargets)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\target\\f.txt"), "f");
    drives.write(QStringLiteral("C:\\full\\x.txt"), "x");
    drives.write(QStringLiteral("C:\\file.txt"), "x");

    // A missing target fails and leaves nothing behind, also when the link folder existed.
    EXPECT_EQ(CreateJunction(QStringLiteral("C:\\links\\j1"), QStringLiteral("C:\\missing")), 3);
    // The parent folder made on the way to the link must go as well, not just the link folder.
    EXPECT_FALSE(DirectoryExists(QStringLiteral("C:\\links"), false));
    EXPECT_EQ(CreateJunction(QStringLiteral("C:\\j0"), QString()), 3);
    // 267 says that the target exists but is not a folder, in contrast to 3 for a missing or empty
    // one.
    EXPECT_EQ(CreateJunction(QStringLiteral("C:\\j0"), QStringLiteral("C:\\file.txt")), 267);
    EXPECT_FALSE(DirectoryExists(QStringLiteral("C:\\j0"), false));
    // Into a non-empty folder: 145 and nothing changes.
    EXPECT_EQ(CreateJunction(QStringLiteral("C:\\full"), QStringLiteral("C:\\target")), 145);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\full\\x.txt")), QByteArray("x"));
    EXPECT_FALSE(IsReparsePoint(QStringLiteral("C:\\full")));

    // Into a new folder with missing parents, and into an existing empty one ("\??\" form).
    ASSERT_EQ(CreateJunction(QStringLiteral("C:\\links\\j1"), QStringLiteral("C:\\target")), 0);
    ASSERT_TRUE(ForceDirectories(QStringLiteral("C:\\emptydir")));
    // The prefix may be given with the target but must not come back: the loop expects the plain
    // C:\target for both links.
    ASSERT_EQ(CreateJunction(QStringLiteral("C:\\emptydir"), QStringLiteral("\\??\\C:\\target")), 0);
    for (const QString &link : {QStringLiteral("C:\\links\\j1"), QStringLiteral("C:\\emptydir")}) {
        EXPECT_TRUE(IsReparsePoint(link));
        EXPECT_TRUE(FileExists(link + QStringLiteral("\\f.txt"), true));
        const quint32 a = FileGetAttr(link, false);
        EXPECT_EQ(AttributeLetters(a).right(1), QStringLiteral("L"));
        QString target;
        int kind = -1;
        // The attributes passed in are those of the link itself, since the reparse bit in them
        // marks it as a link. An ordinary folder and faInvalid are both refused further down.
        ASSERT_TRUE(GetLinkTarget(link, a, target, kind));
        EXPECT_GE(kind, 1);
        EXPECT_EQ(target.compare(QStringLiteral("C:\\target"), Qt::CaseInsensitive), 0) << target.toStdString();
        EXPECT_TRUE(LinkTargetOf(link + QLatin1Char('\\'), a, target));
    }
    QString target;
    int kind = -1;
    EXPECT_FALSE(GetLinkTarget(QStringLiteral("C:\\full"), FileGetAttr(QStringLiteral("C:\\full"), false),
                               target, kind));
    EXPECT_FALSE(GetLinkTarget(QStringLiteral("C:\\none"), faInvalid, target, kind));

    // Following links: times and attributes of the target.
    const FILETIME t = fileTimeAt(2018, 8, 8, 8, 8, 8);
    // The target is relative, so it is looked up from the folder that holds the link.
    ASSERT_TRUE(win::createSymbolicLink(QStringLiteral("C:\\flink"), QStringLiteral("file.txt")));
    ASSERT_EQ(SetFileWriteTime(QStringLiteral("C:\\file.txt"), t, false), 0);
    // The last argument follows the link, so the file behind it becomes hidden.
    EXPECT_EQ(ChangeFileAttr(QStringLiteral("C:\\flink"), faHidden, false, true), 0);
    EXPECT_TRUE(attrOf(QStringLiteral("C:\\file.txt")) & faHidden);
    FILETIME w;
    ASSERT_TRUE(GetFileWriteTime(QStringLiteral("C:\\flink"), w));
    EXPECT_EQ(FileTimeToU64(w), FileTimeToU64(t));
    TWin32FileAttributeData d;
    // With true the data are those of the file, which has no reparse bit; with false, below, those
    // of the link, which has it.
    ASSERT_EQ(GetFileInfo(QStringLiteral("C:\\flink"), d, true), 0);
    EXPECT_FALSE(d.attributes & faReparsePoint);
    ASSERT_EQ(GetFileInfo(QStringLiteral("C:\\flink"), d, false), 0);
    EXPECT_TRUE(d.attributes & faReparsePoint);
    // Deleting the link leaves the file.
    EXPECT_TRUE(RemoveFileForced(QStringLiteral("C:\\flink")));
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\file.txt"), false));
}

TEST(FileUtils, HandleNames)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\Dir\\F.txt"), "x");
    // Opened with another spelling than the one on the disk. The name found for the handle is
    // compared without regard to case, so either spelling will do.
    win::Handle h = win::createFile(QStringLiteral("C:\\dir\\f.txt"), win::GenericRead, win::ShareAll,
                                    win::OpenExisting);
    ASSERT_NE(h, win::InvalidHandle);
    QString p;
    ASSERT_TRUE(FinalPathOfHandle(h, p));
    EXPECT_EQ(p.compare(QStringLiteral("C:\\Dir\\F.txt"), Qt::CaseInsensitive), 0) << p.toStdString();
    EXPECT_FALSE(FileNameFromHandle(h).isEmpty());
    win::closeHandle(h);
    // Turns the host path behind the drive back into the drive path. Here the comparison is exact,
    // so the upper and lower case of the names must be kept.
    EXPECT_EQ(DevicePathToDrive(drives.host(QStringLiteral("C:\\Dir\\F.txt"))), QStringLiteral("C:\\Dir\\F.txt"));
}
