// Windows path <-> host path, name mapping, case matching and the drive table text.
#include "platform/WinDrives.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinPath.h"
#include "support/TempDrives.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

using namespace win;

namespace {

// Creates an empty host file, with its folders, in exactly the spelling given, so that a test can
// then ask for it in another case. The path needs a slash, as the part before the last one is the
// folder to make; a file already there is emptied. It returns void because ASSERT_TRUE can only
// leave a void function, and a failure here ends touch but not the calling test.
void touch(const QString &hostPath)
{
    QDir().mkpath(hostPath.left(hostPath.lastIndexOf(QLatin1Char('/'))));
    QFile f(hostPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << hostPath.toStdString();
}

} // namespace

TEST(WinPath, PrefixFormsMapToTheSameHostFile)
{
    orvtest::TempDrives drives({QStringLiteral("C"), QStringLiteral("E")});
    drives.addShare(QStringLiteral("srv"), QStringLiteral("data"));
    const QString c = drives.root('C'), e = drives.root('E'), s = drives.shareRoot(QStringLiteral("srv"), QStringLiteral("data"));
    // The test creates none of these files, so the names below the root map as given. In
    // "C:\dir\.\sub\..\file.txt" the "." drops out and ".." cancels "sub"; in "C:\..\..\file.txt"
    // the surplus ".." stop at the root instead of climbing out of the drive's folder. A bare "C:"
    // means the root, and drive letters, server and share names match in either case.
    struct Case
    {
        const char *windows;
        QString host;
    } cases[] = {
        {"C:\\", c},
        {"C:", c},
        {"C:\\dir\\file.txt", c + "/dir/file.txt"},
        {"c:/dir/file.txt", c + "/dir/file.txt"},
        {"C:\\dir\\.\\sub\\..\\file.txt", c + "/dir/file.txt"},
        {"C:\\..\\..\\file.txt", c + "/file.txt"},
        {"\\\\?\\C:\\dir\\file.txt", c + "/dir/file.txt"},
        {"\\\\?\\e:\\x", e + "/x"},
        {"\\\\srv\\data\\dir\\f", s + "/dir/f"},
        {"\\\\SRV\\Data\\dir\\f", s + "/dir/f"},
        {"//srv/data/dir/f", s + "/dir/f"},
        {"\\\\?\\UNC\\srv\\data\\dir\\f", s + "/dir/f"},
        {"\\\\?\\unc\\srv\\data", s},
    };
    for (const Case &k : cases)
        EXPECT_EQ(toHostPath(QString::fromUtf8(k.windows)), k.host) << k.windows;
}

TEST(WinPath, FailuresGiveTheirErrors)
{
    orvtest::TempDrives drives;
    drives.addShare(QStringLiteral("srv"), QStringLiteral("data"));
    // F: stays in the table but has no medium, which must give a different error from Q:, which is
    // not in the table at all. The two network cases are split the same way: an unknown server,
    // and a known server without that share.
    drives.addDrive('F');
    drives.setMediumPresent('F', false);
    // The last entry has parts of 200 and 70 characters, so neither is long by itself; the whole
    // path counts 3 + 200 + 1 + 70 = 274 and passes the limit of 260. The "\\?\" entry fails
    // because ".." is not resolved in that form and so counts as an invalid name.
    struct Case
    {
        QString windows;
        quint32 error;
    } cases[] = {
        {QStringLiteral("Q:\\x"), ErrorPathNotFound},
        {QStringLiteral("F:\\x"), ErrorNotReady},
        {QStringLiteral("\\\\nobody\\data\\x"), ErrorBadNetPath},
        {QStringLiteral("\\\\srv\\other\\x"), ErrorBadNetName},
        {QStringLiteral("C:\\a*b"), ErrorInvalidName},
        {QStringLiteral("C:\\a?b\\c"), ErrorInvalidName},
        {QStringLiteral("C:\\a|b"), ErrorInvalidName},
        {QStringLiteral("C:\\a:b"), ErrorInvalidName},
        {QStringLiteral("\\\\?\\C:\\a\\..\\b"), ErrorInvalidName},
        {QStringLiteral("C:\\") + QString(300, QLatin1Char('x')), ErrorFilenameExcedRange},
        {QStringLiteral("C:\\") + QString(200, QLatin1Char('x')) + QStringLiteral("\\") + QString(70, QLatin1Char('y')),
         ErrorFilenameExcedRange},
    };
    for (const Case &k : cases) {
        // Cleared for each case, so that an error left by the case before cannot pass for this
        // one's.
        setLastError(0);
        EXPECT_TRUE(toHostPath(k.windows).isEmpty()) << k.windows.toStdString();
        EXPECT_EQ(lastError(), k.error) << k.windows.toStdString();
    }
    // the long form has no 260 limit
    const QString longName = QString(200, QLatin1Char('x')) + QStringLiteral("\\") + QString(70, QLatin1Char('y'));
    EXPECT_FALSE(toHostPath(QStringLiteral("\\\\?\\C:\\") + longName).isEmpty());
}

TEST(WinPath, ForbiddenCharactersMoveToPrivateUseArea)
{
    struct Case
    {
        QString host;
        QString windows;
    } cases[] = {
        {QStringLiteral("a:b"), QStringLiteral("a\uF03Ab")},
        {QStringLiteral("a\\b"), QStringLiteral("a\uF05Cb")},
        {QStringLiteral("what?*"), QStringLiteral("what\uF03F\uF02A")},
        {QStringLiteral("<\"|>"), QStringLiteral("\uF03C\uF022\uF07C\uF03E")},
        {QStringLiteral("tab\there"), QStringLiteral("tab\uF009here")},
        {QStringLiteral("plain name.txt"), QStringLiteral("plain name.txt")},
        {QStringLiteral("umlaut \u00e4\u00df"), QStringLiteral("umlaut \u00e4\u00df")},
    };
    for (const Case &k : cases) {
        // Both directions are checked because a name listed from the host must lead back to the
        // same file. The mapped name must also pass as valid, or paths built from it would be
        // refused.
        EXPECT_EQ(hostNameToWindows(k.host), k.windows);
        EXPECT_EQ(windowsNameToHost(k.windows), k.host);
        EXPECT_TRUE(isValidWindowsName(k.windows));
    }
    EXPECT_FALSE(isValidWindowsName(QStringLiteral("a:b")));
    EXPECT_FALSE(isValidWindowsName(QString()));
}

TEST(WinPath, HostToWindowsTakesTheLongestRoot)
{
    orvtest::TempDrives drives;
    // E: lies inside the folder of C:, so a host path below it fits two roots and the longer one
    // has to win.
    drives.addDrive('E', drives.root('C') + QStringLiteral("/mnt/usb"));
    drives.addShare(QStringLiteral("srv"), QStringLiteral("data"));
    const QString c = drives.root('C');
    EXPECT_EQ(fromHostPath(c + "/dir/a:b"), QStringLiteral("C:\\dir\\a\uF03Ab"));
    EXPECT_EQ(fromHostPath(c), QStringLiteral("C:\\"));
    EXPECT_EQ(fromHostPath(c + "/mnt/usb/x"), QStringLiteral("E:\\x"));
    // "usbx" starts with the text of E:'s root but is a different folder: a root counts only when
    // it ends at a separator, so this path belongs to C:.
    EXPECT_EQ(fromHostPath(c + "/mnt/usbx"), QStringLiteral("C:\\mnt\\usbx"));
    EXPECT_EQ(fromHostPath(drives.shareRoot(QStringLiteral("srv"), QStringLiteral("data")) + "/d/f"),
              QStringLiteral("\\\\srv\\data\\d\\f"));
    setLastError(0);
    EXPECT_TRUE(fromHostPath(QStringLiteral("/nowhere/at/all")).isEmpty());
    EXPECT_EQ(lastError(), ErrorPathNotFound);
    // round trip of a name Windows forbids
    touch(c + "/odd/x:y\\z");
    // Colon and backslash are ordinary characters in a host name. Going out they become U+F03A and
    // U+F05C, so the backslash is not taken for a separator on the way back.
    EXPECT_EQ(toHostPath(fromHostPath(c + "/odd/x:y\\z")), c + "/odd/x:y\\z");
}

TEST(WinPath, NamesMatchWithoutCaseButNeverMerge)
{
    orvtest::TempDrives drives;
    const QString c = drives.root('C');
    touch(c + "/Docs/Report.TXT");
    // An existing file comes back in its host spelling, for the folder as well as for the name.
    EXPECT_EQ(toHostPath(QStringLiteral("C:\\docs\\report.txt")), c + "/Docs/Report.TXT");
    // Only the parts that exist take the host's spelling. "DOCS" is found as "Docs", while
    // "new.txt", and in the next line "sub" and what follows it, are kept as given, since a caller
    // may be about to create them.
    EXPECT_EQ(toHostPath(QStringLiteral("C:\\DOCS\\new.txt")), c + "/Docs/new.txt");
    EXPECT_EQ(toHostPath(QStringLiteral("C:\\docs\\sub\\new.txt")), c + "/Docs/sub/new.txt");
    // two host names differing only in case: exact spelling works, anything else is an error
    touch(c + "/Docs/clash");
    touch(c + "/Docs/Clash");
    EXPECT_EQ(toHostPath(QStringLiteral("C:\\docs\\clash")), c + "/Docs/clash");
    EXPECT_EQ(toHostPath(QStringLiteral("C:\\docs\\Clash")), c + "/Docs/Clash");
    setLastError(0);
    // "CLASH" fits both files and equals neither, so the look-up fails rather than choosing one.
    // This needs a host file system that tells case apart; otherwise the two touch calls would
    // make a single file.
    EXPECT_TRUE(toHostPath(QStringLiteral("C:\\docs\\CLASH")).isEmpty());
    EXPECT_EQ(lastError(), ErrorCaseDifferingNames);
}

// The listings kept for matching follow this process's own creations, renames and deletions.
TEST(WinPath, MatchingFollowsRenamesAndDeletions)
{
    orvtest::TempDrives drives;
    const QString c = drives.root('C');
    touch(c + "/Dir/a.txt");
    // a miss reads the folder
    EXPECT_EQ(toHostPath(QStringLiteral("C:\\DIR\\New.txt")), c + "/Dir/New.txt");
    // The steps build on each other, so their order matters: each starts from the files the
    // previous one left. The changes go through the Windows file functions, as it is this
    // process's own changes the kept listings must follow. Where a name no longer exists, the
    // expected path repeats the spelling asked for: "B.TXT" after the rename shows that "b.txt" is
    // forgotten.
    struct Step
    {
        const char *what;
        std::function<bool()> change;
        const char *ask;      // a spelling in other case
        QString found;        // its host path; "new" names map as given
    } steps[] = {
        {"create", [] { return closeHandle(createFile(QStringLiteral("C:\\Dir\\b.txt"), GenericWrite, ShareNone, CreateNew)); },
         "C:\\DIR\\B.TXT", c + "/Dir/b.txt"},
        {"rename in the folder",
         [] { return moveFile(QStringLiteral("C:\\Dir\\b.txt"), QStringLiteral("C:\\Dir\\c.txt")); },
         "C:\\DIR\\C.TXT", c + "/Dir/c.txt"},
        {"the old name is gone", [] { return true; }, "C:\\DIR\\B.TXT", c + "/Dir/B.TXT"},
        {"rename in case only",
         [] { return moveFile(QStringLiteral("C:\\Dir\\c.txt"), QStringLiteral("C:\\Dir\\C.txt")); },
         "C:\\dir\\c.TXT", c + "/Dir/C.txt"},
        {"delete", [] { return deleteFile(QStringLiteral("C:\\Dir\\C.txt")); }, "C:\\DIR\\c.txt",
         c + "/Dir/c.txt"},
        {"rename into another folder",
         [] {
             // The target folder must exist before the move; if creating it fails, && skips the
             // move and the step reports the failure.
             return createDirectory(QStringLiteral("C:\\Other"))
                    && moveFile(QStringLiteral("C:\\Dir\\a.txt"), QStringLiteral("C:\\Other\\a.txt"));
         },
         "C:\\OTHER\\A.TXT", c + "/Other/a.txt"},
        {"and gone from the first", [] { return true; }, "C:\\DIR\\A.TXT", c + "/Dir/A.TXT"},
    };
    for (const Step &s : steps) {
        // A failed change ends the test, because the later steps would start from the wrong files.
        ASSERT_TRUE(s.change()) << s.what << ": " << lastError();
        EXPECT_EQ(toHostPath(QString::fromLatin1(s.ask)), s.found) << s.what;
    }
    // the same file opened by a spelling in other case right after its creation
    Handle h = createFile(QStringLiteral("C:\\Dir\\Fresh.dat"), GenericWrite, ShareRead, CreateNew);
    ASSERT_NE(h, InvalidHandle);
    // If the other spelling did not lead to the file just created, CreateNew would succeed and
    // leave a second file beside it. The expected error is that the file exists, not a sharing
    // conflict, though the first handle is still open and shares reading only.
    EXPECT_EQ(createFile(QStringLiteral("C:\\DIR\\FRESH.DAT"), GenericWrite, ShareRead, CreateNew), InvalidHandle);
    EXPECT_EQ(lastError(), ErrorFileExists);
    closeHandle(h);
}

TEST(WinPath, SearchPatternsMatchFoldersWithoutCaseWhateverErrnoHolds)
{
    orvtest::TempDrives drives;
    touch(drives.root('C') + "/Docs/Report.TXT");
    // A successful library call need not reset errno, so a value left by earlier code must not be
    // taken for a failure of this search.
    for (int leftover : {0, ENOENT, ENOTDIR}) {
        errno = leftover;
        FindData data;
        FindHandle h = findFirstFile(QStringLiteral("C:\\docs\\*.txt"), &data);
        ASSERT_NE(h, InvalidFindHandle) << "errno " << leftover << ", error " << lastError();
        // Both the folder "docs" and the pattern "*.txt" match in another case, but the name
        // reported is the host's own spelling.
        EXPECT_EQ(data.name, QStringLiteral("Report.TXT"));
        findClose(h);
    }
}

TEST(WinPath, CommandLineBoundaryRule)
{
    // In this table a host path has a slash after its first character: "dir/task.buj" has one,
    // while "/force", "task.buj" and "/" have not. "C:/x/y" and "/ini:/home/u/x.ini" have one too,
    // but a colon comes before it, which marks a drive or a switch with a value.
    struct Case
    {
        const char *arg;
        bool host;
    } cases[] = {
        {"/home/u/task.buj", true}, {"./task.buj", true}, {"/force", false}, {"-lang:de", false},
        {"/ini:/home/u/x.ini", false}, {"C:/x/y", false}, {"task.buj", false}, {"dir/task.buj", true},
        {"/", false},
    };
    for (const Case &k : cases)
        EXPECT_EQ(isHostPathArgument(QString::fromUtf8(k.arg)), k.host) << k.arg;
}

TEST(WinPath, UserPathsBecomeWindowsPaths)
{
    orvtest::TempDrives drives;
    const QString c = drives.root('C');
    EXPECT_EQ(userPathToWindows(c + "/a/b"), QStringLiteral("C:\\a\\b"));
    EXPECT_EQ(userPathToWindows(QStringLiteral("file://") + c + "/a%20b"), QStringLiteral("C:\\a b"));
    EXPECT_EQ(userPathToWindows(QStringLiteral("D:\\x")), QStringLiteral("D:\\x"));
    // A path already in Windows form is returned as given; no share of this name is registered
    // here.
    EXPECT_EQ(userPathToWindows(QStringLiteral("\\\\srv\\s\\x")), QStringLiteral("\\\\srv\\s\\x"));
}

TEST(WinPath, VolumeKeys)
{
    orvtest::TempDrives drives;
    drives.addShare(QStringLiteral("srv"), QStringLiteral("data"));
    // The key is the drive or the server and share in upper case, without the "\\?\" prefix and
    // the rest of the path, so different spellings of one volume compare equal.
    EXPECT_EQ(volumeKey(QStringLiteral("c:\\x")), QStringLiteral("C:"));
    EXPECT_EQ(volumeKey(QStringLiteral("\\\\?\\C:\\x")), QStringLiteral("C:"));
    EXPECT_EQ(volumeKey(QStringLiteral("\\\\srv\\Data\\x")), QStringLiteral("\\\\SRV\\DATA"));
    EXPECT_EQ(volumeKey(QStringLiteral("\\\\?\\UNC\\srv\\data\\x")), QStringLiteral("\\\\SRV\\DATA"));
}

TEST(DriveTable, TextFormRoundTrips)
{
    QList<Drive> d;
    QList<Share> s;
    bool autoTok = false;
    // Entries are separated by semicolons, and the options of an entry follow its root after
    // commas. The word "auto" is no drive but sets the flag. The serial is hexadecimal with a dash
    // in the middle: 1A2B-3C4D is read as 0x1A2B3C4D.
    ASSERT_TRUE(parseDriveTable(QStringLiteral("C:=/tmp/x;E:=/tmp/usb,label=BACKUP,type=removable,usb=1,serial=1A2B-3C4D;"
                                               "\\\\srv\\data=/mnt/d,user=bob,password=secret;auto"),
                                &d, &s, &autoTok));
    EXPECT_TRUE(autoTok);
    // Checked with ASSERT because the lines below index into the list.
    ASSERT_EQ(d.size(), 2);
    EXPECT_EQ(d[1].letter, QLatin1Char('E'));
    EXPECT_EQ(d[1].root, QStringLiteral("/tmp/usb"));
    EXPECT_EQ(d[1].label, QStringLiteral("BACKUP"));
    EXPECT_EQ(d[1].type, quint32(DriveRemovable));
    EXPECT_TRUE(d[1].usb);
    EXPECT_EQ(d[1].serial, 0x1A2B3C4Du);
    ASSERT_EQ(s.size(), 1);
    EXPECT_FALSE(s[0].passwordDigest.contains(QStringLiteral("secret")));
    // The user name matches without case, the password only exactly.
    EXPECT_TRUE(checkShareCredentials(s[0], QStringLiteral("BOB"), QStringLiteral("secret")));
    EXPECT_FALSE(checkShareCredentials(s[0], QStringLiteral("bob"), QStringLiteral("Secret")));
    EXPECT_FALSE(checkShareCredentials(s[0], QStringLiteral("eve"), QStringLiteral("secret")));

    QList<Drive> d2;
    QList<Share> s2;
    // The tables are written out and parsed again. The digest must come back unchanged; a parser
    // that took it for a password and digested it once more would fail here.
    ASSERT_TRUE(parseDriveTable(driveTableText(d, s), &d2, &s2));
    ASSERT_EQ(d2.size(), 2);
    EXPECT_EQ(d2[1].label, d[1].label);
    EXPECT_EQ(d2[1].serial, d[1].serial);
    EXPECT_EQ(s2[0].passwordDigest, s[0].passwordDigest);
    // A drive name of two letters or an unknown option makes the whole parse fail instead of being
    // skipped.
    EXPECT_FALSE(parseDriveTable(QStringLiteral("CC:=/x"), &d2, &s2));
    EXPECT_FALSE(parseDriveTable(QStringLiteral("C:=/x,colour=red"), &d2, &s2));
}

TEST(DriveTable, EnvironmentReplacesTheDefaults)
{
    qputenv("ORVANE_DRIVES", "C:=/tmp/orv-c;K:=/tmp/orv-k,label=KEY,type=removable");
    // A change of the variable is followed by a reload, which makes the look-ups below use the new
    // text.
    reloadDriveTable();
    Drive k;
    EXPECT_TRUE(findDrive('k', &k));
    EXPECT_EQ(k.label, QStringLiteral("KEY"));
    Drive c;
    ASSERT_TRUE(findDrive('C', &c));
    EXPECT_EQ(c.root, QStringLiteral("/tmp/orv-c"));
    // With "auto" the default C: at "/" is there beside the listed K:; in the first table the
    // listed C: stood in its place.
    qputenv("ORVANE_DRIVES", "auto;K:=/tmp/orv-k");
    reloadDriveTable();
    ASSERT_TRUE(findDrive('C', &c));
    EXPECT_EQ(c.root, QStringLiteral("/"));
    EXPECT_TRUE(findDrive('K', &k));
    // Without the variable only the defaults count: C: is at "/" again and K: is gone, and the
    // tests that follow in this process do not inherit this table.
    qunsetenv("ORVANE_DRIVES");
    reloadDriveTable();
    ASSERT_TRUE(findDrive('C', &c));
    EXPECT_EQ(c.root, QStringLiteral("/"));
    EXPECT_FALSE(findDrive('K', &k));
}
