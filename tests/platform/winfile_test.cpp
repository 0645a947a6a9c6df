// Windows file semantics on real host files: handles, rename, delete, folders, errors.
#include "platform/WinAttributes.h"
#include "platform/WinDiskPlace.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinKeptNames.h"
#include "platform/HostFileIo.h"
#include "platform/WinPath.h"
#include "support/TempDrives.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

using namespace win;

namespace {

// Reads through the win layer, so sharing and attribute rules apply, unlike drives.read in the
// tests. A single read into a 64 KiB buffer is enough for the short contents used here; a failed
// open gives a marker text that matches no expected content.
QByteArray readAll(const QString &path)
{
    Handle h = createFile(path, GenericRead, ShareRead, OpenExisting);
    if (!h)
        return "<open failed>";
    QByteArray out(1 << 16, Qt::Uninitialized);
    qint64 n = 0;
    readFile(h, out.data(), out.size(), &n);
    closeHandle(h);
    return out.left(n);
}

// Opens with no sharing and, by default, CreateAlways, so an existing file is emptied first. When
// the open fails, lastError() still holds its reason for the caller to check.
bool writeAll(const QString &path, const QByteArray &data, Disposition disposition = CreateAlways)
{
    Handle h = createFile(path, GenericWrite, ShareNone, disposition);
    if (!h)
        return false;
    qint64 n = 0;
    // A short write counts as a failure, even if writeFile itself reports success.
    const bool good = writeFile(h, data.constData(), data.size(), &n) && n == data.size();
    // closeHandle comes first in the condition so that the handle is closed after a failed write
    // too.
    return closeHandle(h) && good;
}

} // namespace

TEST(WinFile, CreateReadWriteSeekTruncate)
{
    orvtest::TempDrives drives;
    const QString p = QStringLiteral("C:\\f.bin");
    Handle h = createFile(p, GenericRead | GenericWrite, ShareRead, CreateNew);
    ASSERT_NE(h, InvalidHandle) << lastError();
    qint64 n = 0;
    ASSERT_TRUE(writeFile(h, "hello world", 11, &n));
    EXPECT_EQ(n, 11);
    qint64 pos = -1;
    // Offset 6 in "hello world" is the "w". The read then asks for 16 bytes and gets the 5 that
    // are left, which is a success with a smaller count.
    ASSERT_TRUE(setFilePointer(h, 6, FileBegin, &pos));
    EXPECT_EQ(pos, 6);
    char buf[16] = {};
    ASSERT_TRUE(readFile(h, buf, sizeof buf, &n));
    EXPECT_EQ(QByteArray(buf, int(n)), QByteArray("world"));
    // setEndOfFile cuts at the current position, so the seek to 5 decides the new size and leaves
    // "hello".
    ASSERT_TRUE(setFilePointer(h, 5, FileBegin));
    ASSERT_TRUE(setEndOfFile(h));
    qint64 size = 0;
    ASSERT_TRUE(getFileSize(h, &size));
    EXPECT_EQ(size, 5);
    // The position is 5 after the truncation, so moving by -10 would land at -5, before the start
    // of the file.
    EXPECT_FALSE(setFilePointer(h, -10, FileCurrent));
    EXPECT_EQ(lastError(), ErrorNegativeSeek);
    ASSERT_TRUE(closeHandle(h));
    EXPECT_EQ(drives.read(p), QByteArray("hello"));
    // the descriptor is close-on-exec
    h = createFile(p, GenericRead, ShareRead, OpenExisting);
    ASSERT_NE(h, InvalidHandle);
    EXPECT_TRUE(fcntl(hostDescriptor(h), F_GETFD) & FD_CLOEXEC);
    closeHandle(h);
}

// Each row opens one path with one disposition and checks three things: whether a handle comes
// back, the last error, and what the file holds afterwards. The error matters on success too:
// OpenAlways and CreateAlways report ErrorAlreadyExists when the file was there and ErrorSuccess
// when they made it.
TEST(WinFile, DispositionsAndTheirErrors)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\have.txt"), "old");
    struct Case
    {
        const char *path;
        Disposition disposition;
        bool succeeds;
        quint32 error;
        // A null array ({}) means there is no file to compare, while "" means the file must exist
        // and be empty. The two differ only in isNull(), so they can't be swapped.
        QByteArray contentAfter;
    } cases[] = {
        {"C:\\have.txt", CreateNew, false, ErrorFileExists, "old"},
        {"C:\\have.txt", OpenExisting, true, ErrorSuccess, "old"},
        {"C:\\have.txt", OpenAlways, true, ErrorAlreadyExists, "old"},
        {"C:\\have.txt", CreateAlways, true, ErrorAlreadyExists, ""},
        {"C:\\missing.txt", OpenExisting, false, ErrorFileNotFound, {}},
        {"C:\\nodir\\missing.txt", OpenExisting, false, ErrorPathNotFound, {}},
        {"C:\\nodir\\new.txt", CreateAlways, false, ErrorPathNotFound, {}},
        {"C:\\missing.txt", TruncateExisting, false, ErrorFileNotFound, {}},
        {"C:\\new.txt", OpenAlways, true, ErrorSuccess, ""},
    };
    for (const Case &k : cases) {
        // Puts the content back before each row, since the CreateAlways row empties the file and
        // later rows must not depend on that.
        drives.write(QStringLiteral("C:\\have.txt"), "old");
        const QString p = QString::fromUtf8(k.path);
        Handle h = createFile(p, GenericRead | GenericWrite, ShareRead, k.disposition);
        EXPECT_EQ(h != InvalidHandle, k.succeeds) << k.path << " " << k.disposition;
        EXPECT_EQ(lastError(), k.error) << k.path << " " << k.disposition;
        if (h)
            closeHandle(h);
        if (!k.contentAfter.isNull()) {
            EXPECT_EQ(drives.read(p), k.contentAfter) << k.path;
        }
    }
    // a folder needs backup semantics
    QDir().mkpath(drives.host(QStringLiteral("C:\\dir")));
    EXPECT_EQ(createFile(QStringLiteral("C:\\dir"), GenericRead, ShareRead, OpenExisting), InvalidHandle);
    EXPECT_EQ(lastError(), ErrorAccessDenied);
    // This open asks only for attribute access and adds FlagBackupSemantics; with both, the folder
    // gives a handle.
    Handle d = createFile(QStringLiteral("C:\\dir"), FileWriteAttributes, ShareNone, OpenExisting, FlagBackupSemantics);
    ASSERT_NE(d, InvalidHandle);
    closeHandle(d);
}

// Sharing is checked both ways: the second handle's access must be allowed by the first one's
// share mode, and the first one's access by the second's. A writer that shares reading therefore
// still keeps out a reader that shares only reading, because that reader doesn't allow the write
// access already held.
TEST(WinFile, ShareModesBetweenHandles)
{
    orvtest::TempDrives drives;
    const QString p = QStringLiteral("C:\\shared.txt");
    drives.write(p, "x");
    struct Case
    {
        quint32 firstAccess, firstShare, secondAccess, secondShare;
        bool secondOpens;
    } cases[] = {
        {GenericRead, ShareRead, GenericRead, ShareRead, true},
        {GenericRead, ShareRead, GenericWrite, ShareRead, false},
        {GenericWrite, ShareNone, GenericRead, ShareAll, false},
        {GenericWrite, ShareRead, GenericRead, ShareRead, false},   // second must share write
        {GenericWrite, ShareRead, GenericRead, ShareRead | ShareWrite, true},
        {GenericRead, ShareNone, FileWriteAttributes, ShareNone, true}, // attributes only: no data access
    };
    for (const Case &k : cases) {
        // The first handle must always open; it is closed at the end of the row, so nothing
        // carries over into the next one.
        Handle a = createFile(p, k.firstAccess, k.firstShare, OpenExisting);
        ASSERT_NE(a, InvalidHandle);
        Handle b = createFile(p, k.secondAccess, k.secondShare, OpenExisting);
        EXPECT_EQ(b != InvalidHandle, k.secondOpens);
        if (!b) {
            EXPECT_EQ(lastError(), ErrorSharingViolation);
        } else {
            closeHandle(b);
        }
        closeHandle(a);
    }
    // an open file without delete sharing can be neither deleted nor renamed
    Handle a = createFile(p, GenericRead, ShareRead, OpenExisting);
    // The handle shares reading only, and both deleting and renaming need delete sharing. The same
    // deleteFile succeeds below once the handle is closed, which shows that the handle alone was
    // in the way.
    EXPECT_FALSE(deleteFile(p));
    EXPECT_EQ(lastError(), ErrorSharingViolation);
    EXPECT_FALSE(moveFile(p, QStringLiteral("C:\\other.txt")));
    EXPECT_EQ(lastError(), ErrorSharingViolation);
    closeHandle(a);
    EXPECT_TRUE(deleteFile(p));
}

// The steps build on each other: the refused moves must leave a.txt and b.txt as they were, the
// replacing move then leaves only b.txt with "A", and that file becomes B.txt for the remaining
// checks.
TEST(WinFile, RenameNeverReplacesUnlessAsked)
{
    orvtest::TempDrives drives({QStringLiteral("C"), QStringLiteral("D")});
    drives.write(QStringLiteral("C:\\a.txt"), "A");
    drives.write(QStringLiteral("C:\\b.txt"), "B");
    EXPECT_FALSE(moveFile(QStringLiteral("C:\\a.txt"), QStringLiteral("C:\\b.txt")));
    EXPECT_EQ(lastError(), ErrorAlreadyExists);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\b.txt")), QByteArray("B"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\a.txt")), QByteArray("A"));
    // the target in other case is the same name
    EXPECT_FALSE(moveFile(QStringLiteral("C:\\a.txt"), QStringLiteral("C:\\B.TXT")));
    EXPECT_EQ(lastError(), ErrorAlreadyExists);
    // across drive letters, even on one host file system
    EXPECT_FALSE(moveFile(QStringLiteral("C:\\a.txt"), QStringLiteral("D:\\a.txt")));
    EXPECT_EQ(lastError(), ErrorNotSameDevice);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\a.txt")), QByteArray("A"));
    // asked to replace
    EXPECT_TRUE(moveFile(QStringLiteral("C:\\a.txt"), QStringLiteral("C:\\b.txt"), MoveReplaceExisting));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\b.txt")), QByteArray("A"));
    EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("C:\\a.txt"))));
    // a change of case only
    EXPECT_TRUE(moveFile(QStringLiteral("C:\\b.txt"), QStringLiteral("C:\\B.txt")));
    EXPECT_TRUE(QFile::exists(drives.host(QStringLiteral("C:\\B.txt"))));
    EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("C:\\b.txt"))));
    // missing source and missing target folder
    EXPECT_FALSE(moveFile(QStringLiteral("C:\\none.txt"), QStringLiteral("C:\\x.txt")));
    EXPECT_EQ(lastError(), ErrorFileNotFound);
    EXPECT_FALSE(moveFile(QStringLiteral("C:\\B.txt"), QStringLiteral("C:\\nodir\\x.txt")));
    EXPECT_EQ(lastError(), ErrorPathNotFound);
    // replacing a read-only file is refused
    drives.write(QStringLiteral("C:\\ro.txt"), "RO");
    ASSERT_TRUE(setFileAttributes(QStringLiteral("C:\\ro.txt"), FileAttributeReadOnly));
    // MoveReplaceExisting doesn't override the read-only attribute of the target, and the target's
    // content must survive the refusal.
    EXPECT_FALSE(moveFile(QStringLiteral("C:\\B.txt"), QStringLiteral("C:\\ro.txt"), MoveReplaceExisting));
    EXPECT_EQ(lastError(), ErrorAccessDenied);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\ro.txt")), QByteArray("RO"));
}

// A file made without a name (FlagUnnamedUntilLinked) shows under no name until linkUnnamed gives
// it one, which never replaces an entry (in any case of its name); closed without one it is gone.
// The name it takes is known to the folder's kept names at once, in a folder whose names the
// process keeps without looking at the disk too.
TEST(WinFile, UnnamedFileShowsOnlyUnderTheNameItIsGiven)
{
    orvtest::TempDrives drives({QStringLiteral("C"), QStringLiteral("D")});
    // Runs the same steps twice, in a plain folder and in one registered with
    // keepNamesOfOwnFolder, because the results must not depend on how the folder's names are
    // known.
    for (const bool ownFolder : {false, true}) {
        SCOPED_TRACE(ownFolder ? "own folder" : "folder");
        const QString dir = ownFolder ? QStringLiteral("C:\\own") : QStringLiteral("C:\\dir");
        ASSERT_TRUE(createDirectory(dir));
        if (ownFolder) {
            ASSERT_TRUE(keepNamesOfOwnFolder(dir));
        }
        const QString host = drives.host(dir);
        // The name passed here must not appear in the folder; the file gets its visible name only
        // from linkUnnamed.
        const auto make = [&](const QString &name) {
            return createFile(dir + QLatin1Char('\\') + name, GenericWrite, ShareNone, CreateNew,
                              FlagUnnamedUntilLinked | FileAttributeNormal);
        };
        ASSERT_TRUE(writeAll(dir + QStringLiteral("\\taken.dat"), "taken", CreateNew));
        Handle h = make(QStringLiteral("new.tmp"));
        ASSERT_NE(h, InvalidHandle) << lastError();
        // The remaining steps make sense only for a file that really has no name, so the test
        // stops here if the host file system can't make one.
        ASSERT_TRUE(isUnnamed(h)) << "the file system makes no file without a name";
        qint64 n = 0;
        ASSERT_TRUE(writeFile(h, "data", 4, &n));
        // Looks at the host folder directly, while the next check asks the win layer, so neither
        // the disk nor the kept names may show the file.
        EXPECT_EQ(QDir(host).entryList(QDir::Files), QStringList{QStringLiteral("taken.dat")});
        EXPECT_EQ(getFileAttributes(dir + QStringLiteral("\\new.tmp")), InvalidFileAttributes);
        // never on another drive, even on one host file system
        EXPECT_FALSE(linkUnnamed(h, QStringLiteral("D:\\new.dat")));
        EXPECT_EQ(lastError(), ErrorNotSameDevice);
        // never in place of an entry, whatever its case
        EXPECT_FALSE(linkUnnamed(h, dir + QStringLiteral("\\TAKEN.DAT")));
        EXPECT_EQ(lastError(), ErrorAlreadyExists);
        EXPECT_EQ(drives.read(dir + QStringLiteral("\\taken.dat")), QByteArray("taken"));
        ASSERT_TRUE(linkUnnamed(h, dir + QStringLiteral("\\Final.dat"))) << lastError();
        EXPECT_FALSE(isUnnamed(h));
        // a handle with a name gets no other
        EXPECT_FALSE(linkUnnamed(h, dir + QStringLiteral("\\other.dat")));
        EXPECT_EQ(lastError(), ErrorInvalidHandle);
        // the handle goes on under it
        ASSERT_TRUE(writeFile(h, "+", 1, &n));
        const quint64 wt = 132000000000000000ull;
        // The time is set after the last write, as a later write would move it on. Reading it back
        // after the close shows that closing leaves it alone.
        ASSERT_TRUE(setFileTime(h, nullptr, nullptr, &wt));
        ASSERT_TRUE(closeHandle(h));
        EXPECT_EQ(readAll(dir + QStringLiteral("\\final.DAT")), QByteArray("data+"));
        quint64 c = 0, a = 0, w = 0;
        ASSERT_TRUE(getFileTimes(dir + QStringLiteral("\\Final.dat"), &c, &a, &w));
        EXPECT_EQ(w, wt);
        // the name is known at once: a second file cannot take it
        EXPECT_EQ(createFile(dir + QStringLiteral("\\FINAL.dat"), GenericWrite, ShareNone, CreateNew), InvalidHandle);
        EXPECT_EQ(lastError(), ErrorFileExists);
        h = make(QStringLiteral("second.tmp"));
        ASSERT_NE(h, InvalidHandle);
        EXPECT_FALSE(linkUnnamed(h, dir + QStringLiteral("\\final.dat")));
        EXPECT_EQ(lastError(), ErrorAlreadyExists);
        // closed without a name: gone
        ASSERT_TRUE(closeHandle(h));
        QStringList names = QDir(host).entryList(QDir::Files);
        // The sort compares by character code, so the capital F comes before the small t in the
        // expected list.
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("Final.dat"), QStringLiteral("taken.dat")}));
    }
    // The process, not the TempDrives object, holds the kept names, so they are let go before the
    // temporary folders disappear.
    releaseKeptFolders();
}

// The row order matters. The failing rows leave C:\dir and f.txt in place; the last four make and
// remove the subfolder, delete the file, and only then can C:\dir itself go. Several rows use
// another case for the name and must reach the same entry.
TEST(WinFile, DeleteAndFolders)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\dir\\f.txt"), "f");
    struct Case
    {
        bool (*op)(const QString &);
        const char *path;
        bool succeeds;
        // A missing last part gives ErrorFileNotFound, as for removing C:\nodir; a missing parent
        // gives ErrorPathNotFound, as for creating C:\nodir\sub.
        quint32 error;
    } cases[] = {
        {deleteFile, "C:\\dir\\none.txt", false, ErrorFileNotFound},
        {deleteFile, "C:\\nodir\\none.txt", false, ErrorPathNotFound},
        {deleteFile, "C:\\dir", false, ErrorAccessDenied},
        {removeDirectory, "C:\\dir", false, ErrorDirNotEmpty},
        {removeDirectory, "C:\\dir\\f.txt", false, ErrorDirectory},
        {removeDirectory, "C:\\nodir", false, ErrorFileNotFound},
        {createDirectory, "C:\\dir", false, ErrorAlreadyExists},
        {createDirectory, "C:\\DIR", false, ErrorAlreadyExists},
        {createDirectory, "C:\\nodir\\sub", false, ErrorPathNotFound},
        {createDirectory, "C:\\dir\\sub", true, ErrorSuccess},
        {removeDirectory, "C:\\dir\\SUB", true, ErrorSuccess},
        {deleteFile, "C:\\DIR\\F.TXT", true, ErrorSuccess},
        {removeDirectory, "C:\\dir", true, ErrorSuccess},
    };
    for (const Case &k : cases) {
        // Puts in a value no row expects, so a row with ErrorSuccess passes only if the call
        // itself sets the last error, also when it succeeds.
        setLastError(12345);
        EXPECT_EQ(k.op(QString::fromUtf8(k.path)), k.succeeds) << k.path;
        EXPECT_EQ(lastError(), k.error) << k.path;
    }
}

TEST(WinFile, ReadOnlyFilesAreNeitherDeletedNorOverwritten)
{
    orvtest::TempDrives drives;
    const QString p = QStringLiteral("C:\\keep.txt");
    drives.write(p, "keep");
    ASSERT_TRUE(setFileAttributes(p, FileAttributeReadOnly));
    EXPECT_TRUE(getFileAttributes(p) & FileAttributeReadOnly);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(drives.host(p)).constData(), &st), 0);
    // The attribute shows on the host as mode bits: 0222 covers the write bits of owner, group and
    // others, and none may be left.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_FALSE(deleteFile(p));
    EXPECT_EQ(lastError(), ErrorAccessDenied);
    EXPECT_EQ(createFile(p, GenericWrite, ShareNone, OpenExisting), InvalidHandle);
    EXPECT_EQ(lastError(), ErrorAccessDenied);
    // The default CreateAlways must be refused before it truncates, which the check for "keep"
    // below confirms.
    EXPECT_FALSE(writeAll(p, "new"));
    EXPECT_EQ(lastError(), ErrorAccessDenied);
    EXPECT_EQ(drives.read(p), QByteArray("keep"));
    // reading works; clearing the attribute gives the write bits back
    EXPECT_EQ(readAll(p), QByteArray("keep"));
    ASSERT_TRUE(setFileAttributes(p, FileAttributeNormal));
    ASSERT_EQ(::stat(QFile::encodeName(drives.host(p)).constData(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    EXPECT_TRUE(deleteFile(p));
    // read-only also follows the write bits set on the host
    drives.write(p, "x");
    ::chmod(QFile::encodeName(drives.host(p)).constData(), 0444);
    // The chmod to 0444 went past the win layer, so the attribute has to come from the host mode
    // and not only from what setFileAttributes stored.
    EXPECT_TRUE(getFileAttributes(p) & FileAttributeReadOnly);
    EXPECT_FALSE(deleteFile(p));
    // hidden files are overwritten only by a create that keeps them hidden
    const QString hid = QStringLiteral("C:\\hidden.txt");
    drives.write(hid, "h");
    ASSERT_TRUE(setFileAttributes(hid, FileAttributeHidden));
    // CreateAlways on an existing hidden file must name the hidden attribute again; asking for
    // FileAttributeNormal is refused, and the same call with FileAttributeHidden goes through.
    EXPECT_EQ(createFile(hid, GenericWrite, ShareNone, CreateAlways, FileAttributeNormal), InvalidHandle);
    EXPECT_EQ(lastError(), ErrorAccessDenied);
    Handle h = createFile(hid, GenericWrite, ShareNone, CreateAlways, FileAttributeHidden);
    ASSERT_NE(h, InvalidHandle);
    closeHandle(h);
    EXPECT_TRUE(getFileAttributes(hid) & FileAttributeHidden);
}

// A stream written as "file:name" is kept as the extended attribute "user.name" of the host file,
// beside the main content and not in it.
TEST(WinFile, NamedStreamsAreExtendedAttributes)
{
    orvtest::TempDrives drives;
    const QString p = QStringLiteral("C:\\s.txt");
    drives.write(p, "main");
    ASSERT_TRUE(writeAll(p + QStringLiteral(":Zone.Identifier"), "[ZoneTransfer]\r\nZoneId=3\r\n"));
    // The stream is found in another case and with the explicit ":$DATA" type, and both spellings
    // must lead to the same data.
    EXPECT_EQ(readAll(p + QStringLiteral(":zone.identifier:$DATA")), QByteArray("[ZoneTransfer]\r\nZoneId=3\r\n"));
    EXPECT_EQ(readAll(p), QByteArray("main"));
    QByteArray raw(256, 0);
    // Reads past the win layer: the attribute keeps the spelling used at creation, and its value
    // is the bare stream content with no header of its own.
    const ssize_t n = ::getxattr(QFile::encodeName(drives.host(p)).constData(), "user.Zone.Identifier", raw.data(), raw.size());
    EXPECT_EQ(QByteArray(raw.constData(), int(n)), QByteArray("[ZoneTransfer]\r\nZoneId=3\r\n"));
    EXPECT_EQ(createFile(p + QStringLiteral(":nothere"), GenericRead, ShareRead, OpenExisting), InvalidHandle);
    EXPECT_EQ(lastError(), ErrorFileNotFound);

    FindStreamData s;
    FindHandle f = findFirstStream(p, &s);
    ASSERT_NE(f, InvalidFindHandle);
    // The unnamed main stream comes first, with the size of the file content, 4 bytes for "main".
    // Named streams follow, and the end is reported as ErrorHandleEof.
    EXPECT_EQ(s.name, QStringLiteral("::$DATA"));
    EXPECT_EQ(s.size, 4);
    ASSERT_TRUE(findNextStream(f, &s));
    EXPECT_EQ(s.name, QStringLiteral(":Zone.Identifier:$DATA"));
    EXPECT_FALSE(findNextStream(f, &s));
    EXPECT_EQ(lastError(), ErrorHandleEof);
    findClose(f);
    // the attributes record is no stream
    ASSERT_TRUE(setFileAttributes(p, FileAttributeHidden));
    // Setting the hidden attribute must not add an entry, so the walk again gives the main stream,
    // the named one and then the end.
    f = findFirstStream(p, &s);
    ASSERT_TRUE(findNextStream(f, &s));
    EXPECT_FALSE(findNextStream(f, &s));
    findClose(f);
}

// Covers an absolute link to a folder and a relative link to a file. Queries about a link describe
// the link itself, while opening a path through it reaches the target.
TEST(WinFile, SymbolicLinksAreReparsePoints)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\target\\f.txt"), "t");
    ASSERT_TRUE(createSymbolicLink(QStringLiteral("C:\\abs"), QStringLiteral("C:\\target"), SymbolicLinkDirectory));
    ASSERT_TRUE(createSymbolicLink(QStringLiteral("C:\\rel"), QStringLiteral("target\\f.txt")));
    EXPECT_FALSE(createSymbolicLink(QStringLiteral("C:\\rel"), QStringLiteral("target")));
    EXPECT_EQ(lastError(), ErrorAlreadyExists);
    QString t;
    ASSERT_TRUE(readSymbolicLink(QStringLiteral("C:\\abs"), &t));
    EXPECT_EQ(t, QStringLiteral("C:\\target"));
    ASSERT_TRUE(readSymbolicLink(QStringLiteral("C:\\rel"), &t));
    // The target comes back as it was given, so a relative link stays relative and isn't turned
    // into a full path.
    EXPECT_EQ(t, QStringLiteral("target\\f.txt"));
    EXPECT_FALSE(readSymbolicLink(QStringLiteral("C:\\target"), &t));
    EXPECT_EQ(lastError(), ErrorNotAReparsePoint);
    // finalPathName follows a link in the middle of the path too: C:\abs becomes C:\target and the
    // rest is kept.
    ASSERT_TRUE(finalPathName(QStringLiteral("C:\\abs\\f.txt"), &t));
    EXPECT_EQ(t, QStringLiteral("C:\\target\\f.txt"));

    // The folder link carries both the reparse point and the directory attribute; the second is
    // why it is removed with removeDirectory and refused by deleteFile.
    const quint32 a = getFileAttributes(QStringLiteral("C:\\abs"));
    EXPECT_TRUE(a & FileAttributeReparsePoint);
    EXPECT_TRUE(a & FileAttributeDirectory);
    FileAttributeData d;
    ASSERT_TRUE(getFileAttributesEx(QStringLiteral("C:\\abs"), &d));
    EXPECT_EQ(d.reparseTag, quint32(ReparseTagSymlink));
    EXPECT_EQ(readAll(QStringLiteral("C:\\rel")), QByteArray("t"));
    // a folder link is removed as a folder, never what it points to
    EXPECT_FALSE(deleteFile(QStringLiteral("C:\\abs")));
    EXPECT_TRUE(removeDirectory(QStringLiteral("C:\\abs")));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\target\\f.txt")), QByteArray("t"));
    EXPECT_TRUE(deleteFile(QStringLiteral("C:\\rel")));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\target\\f.txt")), QByteArray("t"));
}

// Two paths overlap where they lie on the disk, whatever names reach them: through a link, through
// a second drive letter over the same folder, or as a folder still to be made below one of them.
TEST(WinFile, PathsOverlapWhereTheyLieOnTheDisk)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\data\\sub\\f.txt"), "f");
    drives.write(QStringLiteral("C:\\other\\g.txt"), "g");
    ASSERT_TRUE(createSymbolicLink(QStringLiteral("C:\\lnk"), QStringLiteral("C:\\data"), SymbolicLinkDirectory));
    // F: now stands for the same host folder as C:\data, so F:\sub and C:\data\sub are one place
    // under two names.
    drives.addDrive(u'F', drives.host(QStringLiteral("C:\\data")));
    const struct
    {
        const char *a, *b;
        bool overlap;
    } rows[] = {
        {"C:\\data", "C:\\data", true},
        {"C:\\lnk", "C:\\data\\sub", true},          // through a link
        {"C:\\data\\sub", "C:\\lnk", true},          // either way round
        {"F:\\sub", "C:\\data", true},               // another drive over the same folder
        {"C:\\lnk\\new\\deeper", "F:\\", true},      // still to be made, below the folder
        {"C:\\other", "C:\\data", false},
        {"C:\\data2", "C:\\data", false},            // a name that only begins alike
        {"C:\\lnk", "C:\\other\\g.txt", false},
        {"Q:\\data", "C:\\data", false},             // no such drive
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.a) + " / " + r.b);
        EXPECT_EQ(pathsOverlapOnDisk(QString::fromLatin1(r.a), QString::fromLatin1(r.b)), r.overlap);
    }
}
