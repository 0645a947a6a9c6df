// The short roads of folder look-ups: a listing opens its folder as spelt and matches the names
// along the path without case only when that is not there; "is it a folder" takes one look; a
// folder that is no mount root reads its attributes without its parent. Each answer is the one
// the long road gives.
#include "platform/HostFileIo.h"
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinKeptNames.h"
#include "platform/WinPath.h"
#include "support/TempDrives.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace win;

namespace {

struct Listed
{
    QStringList names;
    quint32 error = 0;
};

Listed list(const QString &pattern)
{
    Listed l;
    FindData d;
    FindHandle h = findFirstFile(pattern, &d, FindNoDots);
    if (h == InvalidFindHandle) {
        l.error = lastError();
        return l;
    }
    do
        l.names.append(d.name);
    while (findNextFile(h, &d));
    findClose(h);
    return l;
}

// The long road: the directory attribute of the path, or of what its link points to.
bool folderByAttributes(const QString &path)
{
    FileAttributeData d;
    if (!getFileAttributesEx(path, &d, false))
        return false;
    if (d.attributes & FileAttributeReparsePoint) {
        FileAttributeData t;
        return getFileAttributesEx(path, &t, true) && (t.attributes & FileAttributeDirectory);
    }
    return d.attributes & FileAttributeDirectory;
}

} // namespace

TEST(WinFolderLookups, ListingsFindTheirFolderInAnySpellingAndFailAsBefore)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\Data\\Sub\\one.txt"), "1");
    drives.write(QStringLiteral("C:\\Data\\Sub\\Two.txt"), "2");
    drives.write(QStringLiteral("C:\\Data\\file.txt"), "f");
    // two folders that differ only by case: neither spelling of another case can be told apart
    QDir().mkpath(drives.host(QStringLiteral("C:\\Twin\\abc")));
    QDir().mkpath(drives.host(QStringLiteral("C:\\Twin\\ABC")));
    drives.write(QStringLiteral("C:\\Twin\\abc\\low.txt"), "l");
    // a folder reached through a link
    ASSERT_EQ(::symlink(qPrintable(drives.host(QStringLiteral("C:\\Data\\Sub"))),
                        qPrintable(drives.host(QStringLiteral("C:\\Link")))),
              0);

    const QStringList sub{QStringLiteral("one.txt"), QStringLiteral("Two.txt")};
    struct Case
    {
        const char *pattern;
        QStringList names;
        quint32 error;
    };
    const Case cases[] = {
        {"C:\\Data\\Sub\\*", sub, 0},
        {"C:\\DATA\\sub\\*", sub, 0},           // every folder of the path in another case
        {"C:\\data\\Sub\\*.TXT", sub, 0},
        {"C:\\Data\\SUB\\t*", {QStringLiteral("Two.txt")}, 0},
        {"C:\\link\\*", sub, 0},
        {"C:\\Twin\\abc\\*", {QStringLiteral("low.txt")}, 0}, // the exact spelling of the two
        {"C:\\Twin\\Abc\\*", {}, ErrorCaseDifferingNames},
        {"C:\\Data\\none\\*", {}, ErrorPathNotFound},
        {"C:\\Data\\FILE.txt\\*", {}, ErrorPathNotFound},
        {"C:\\Data\\Sub\\x*", {}, ErrorFileNotFound},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        const Listed l = list(QString::fromLatin1(c.pattern));
        EXPECT_EQ(l.names, c.names);
        EXPECT_EQ(l.error, c.error);
    }
}

TEST(WinFolderLookups, ALongListingIsReadWhole)
{
    // more names than one read of the folder's entries takes
    orvtest::TempDrives drives;
    QDir().mkpath(drives.host(QStringLiteral("C:\\many")));
    QSet<QString> made;
    for (int i = 0; i < 1500; ++i) {
        const QString name = QStringLiteral("%1-").arg(i, 4, 10, QLatin1Char('0')) + QString(60, QLatin1Char('n'));
        QFile f(drives.host(QStringLiteral("C:\\many\\") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        made.insert(name);
    }
    const Listed l = list(QStringLiteral("C:\\MANY\\*"));
    EXPECT_EQ(l.error, 0u);
    EXPECT_EQ(l.names.size(), made.size());
    EXPECT_EQ(QSet<QString>(l.names.begin(), l.names.end()), made);
}

TEST(WinFolderLookups, PathIsFolderAnswersAsTheDirectoryAttribute)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\Dir\\file.txt"), "f");
    QDir().mkpath(drives.host(QStringLiteral("C:\\Dir\\Inner")));
    auto link = [&](const char *target, const char *name) {
        ASSERT_EQ(::symlink(qPrintable(drives.host(QString::fromLatin1(target))),
                            qPrintable(drives.host(QString::fromLatin1(name)))),
                  0);
    };
    link("C:\\Dir\\Inner", "C:\\Dir\\toFolder");
    link("C:\\Dir\\file.txt", "C:\\Dir\\toFile");
    link("C:\\Dir\\gone", "C:\\Dir\\dangling");
    struct Case
    {
        const char *path;
        bool folder;
    };
    const Case cases[] = {
        {"C:\\Dir", true},          {"C:\\dir\\INNER", true},       {"C:\\Dir\\Inner\\", true},
        {"C:\\", true},             {"C:\\Dir\\file.txt", false},   {"C:\\Dir\\toFolder", true},
        {"C:\\Dir\\toFile", false}, {"C:\\Dir\\dangling", false},   {"C:\\Dir\\none", false},
        {"C:\\Dir\\file.txt\\x", false}, {"C:\\Dir\\a*b", false},   {"Q:\\Dir", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QString p = QString::fromLatin1(c.path);
        EXPECT_EQ(pathIsFolder(p), c.folder);
        EXPECT_EQ(pathIsFolder(p), folderByAttributes(p));
    }
}

TEST(WinFolderLookups, MountPointsStillReadAsSuch)
{
    // The folders of the root: a mount point among them reads as a reparse point exactly when
    // it lies on another device than its parent, whether or not the host says it is a mount root.
    orvtest::TempDrives drives;
    drives.addDrive(QLatin1Char('R'), QStringLiteral("/"));
    struct stat root;
    ASSERT_EQ(::stat("/", &root), 0);
    int checked = 0;
    for (const QString &name : QDir(QStringLiteral("/")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        struct stat st;
        if (::lstat(qPrintable(QStringLiteral("/") + name), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        SCOPED_TRACE(qPrintable(name));
        const quint32 a = getFileAttributes(QStringLiteral("R:\\") + name);
        if (a == InvalidFileAttributes)
            continue; // not readable here
        EXPECT_EQ((a & FileAttributeReparsePoint) != 0, st.st_dev != root.st_dev);
        ++checked;
    }
    EXPECT_GT(checked, 3);
}

// A name the kept listing of its folder does not hold is taken as missing without a look at the
// name, but only while the folder is still as listed (or as this process changed it): a file
// another program made there since, in any spelling, or a folder put in the listed one's place,
// is found as before.
TEST(WinFolderLookups, NamesMissingFromAKeptListingAreMissingOnlyWhileTheFolderIsAsListed)
{
    struct Case
    {
        const char *what;
        std::function<void(orvtest::TempDrives &)> outside; // after the listing was kept
        const char *host;                                   // the host name "new.txt" opens, or empty
    };
    const QList<Case> cases = {
        {"nothing changed", [](orvtest::TempDrives &) {}, ""},
        {"made outside as spelt", [](orvtest::TempDrives &d) { d.write(QStringLiteral("C:\\dir\\new.txt"), "o"); }, "new.txt"},
        {"made outside in other case", [](orvtest::TempDrives &d) { d.write(QStringLiteral("C:\\dir\\NEW.Txt"), "o"); }, "NEW.Txt"},
        {"folder replaced",
         [](orvtest::TempDrives &d) {
             ASSERT_TRUE(QDir().rename(d.host(QStringLiteral("C:\\dir")), d.host(QStringLiteral("C:\\gone"))));
             d.write(QStringLiteral("C:\\dir\\New.txt"), "o");
         },
         "New.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        orvtest::TempDrives drives;
        drives.write(QStringLiteral("C:\\dir\\Old.txt"), "1");
        FindData d;
        FindHandle f = findFirstFileKeepingNames(QStringLiteral("C:\\dir\\*"), &d, FindNoDots);
        ASSERT_NE(f, InvalidFindHandle);
        findClose(f);
        // names this process makes and renames there keep the listing current
        Handle h = createFile(QStringLiteral("C:\\dir\\Made.tmp"), GenericWrite, ShareRead, CreateNew);
        ASSERT_NE(h, InvalidHandle);
        closeHandle(h);
        ASSERT_TRUE(moveFile(QStringLiteral("C:\\dir\\made.TMP"), QStringLiteral("C:\\dir\\Made.dat")));
        EXPECT_EQ(getFileAttributes(QStringLiteral("C:\\dir\\made.tmp")), InvalidFileAttributes);
        EXPECT_EQ(lastError(), ErrorFileNotFound);
        EXPECT_NE(getFileAttributes(QStringLiteral("C:\\dir\\MADE.DAT")), InvalidFileAttributes);
        QThread::msleep(10); // the folder's change time moves on coarse clocks too
        c.outside(drives);
        const QString p = QStringLiteral("C:\\dir\\new.txt");
        h = createFile(p, GenericRead, ShareRead, OpenExisting);
        if (*c.host) {
            EXPECT_NE(h, InvalidHandle) << lastError();
            EXPECT_EQ(toHostPath(p), drives.root('C') + QStringLiteral("/dir/") + QLatin1String(c.host));
            // and a new file never takes the name beside it
            Handle n = createFile(QStringLiteral("C:\\dir\\NEW.txt"), GenericWrite, ShareRead, CreateNew);
            EXPECT_EQ(n, InvalidHandle);
            EXPECT_EQ(lastError(), ErrorFileExists);
            if (n)
                closeHandle(n);
        } else {
            EXPECT_EQ(h, InvalidHandle);
            EXPECT_EQ(lastError(), ErrorFileNotFound);
            // a missing folder on the way stays "path not found"
            EXPECT_EQ(getFileAttributes(QStringLiteral("C:\\dir\\none\\new.txt")), InvalidFileAttributes);
            EXPECT_EQ(lastError(), ErrorPathNotFound);
        }
        if (h)
            closeHandle(h);
    }
}

// A folder this process has just made keeps its names (none) without a listing read; a name put
// in before that, or a folder there only in another spelling, leaves nothing kept, and the names
// are then looked up as ever.
TEST(WinFolderLookups, AFolderJustMadeKeepsItsNamesOnlyWhileItHoldsNone)
{
    struct Case
    {
        const char *what;
        std::function<void(orvtest::TempDrives &)> before; // between the make and the keep
        bool make;                                          // made by this process
        bool kept;
    };
    const QList<Case> cases = {
        {"nothing put in", [](orvtest::TempDrives &) {}, true, true},
        {"a name put in at once", [](orvtest::TempDrives &d) { d.write(QStringLiteral("C:\\top\\new\\X.Txt"), "o"); }, true,
         false},
        {"not there", [](orvtest::TempDrives &) {}, false, false},
        {"there in another spelling",
         [](orvtest::TempDrives &d) { ASSERT_TRUE(QDir().mkpath(d.host(QStringLiteral("C:\\top\\NEW")))); }, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        orvtest::TempDrives drives;
        drives.write(QStringLiteral("C:\\top\\a.txt"), "1");
        const QString folder = QStringLiteral("C:\\top\\new");
        if (c.make) {
            ASSERT_TRUE(createDirectory(folder)) << lastError();
        }
        c.before(drives);
        EXPECT_EQ(keepNamesOfNewFolder(folder), c.kept);
        if (!c.make)
            continue;
        // the names there are seen in any case and never doubled, kept or not
        Handle h = createFile(folder + QStringLiteral("\\x.txt"), GenericWrite, ShareRead, CreateNew);
        if (c.kept) {
            ASSERT_NE(h, InvalidHandle) << lastError();
            closeHandle(h);
        } else {
            EXPECT_EQ(h, InvalidHandle);
            EXPECT_EQ(lastError(), ErrorFileExists);
        }
        Handle twin = createFile(folder + QStringLiteral("\\X.TXT"), GenericWrite, ShareRead, CreateNew);
        EXPECT_EQ(twin, InvalidHandle);
        EXPECT_EQ(lastError(), ErrorFileExists);
        // a name put in from outside later moves the kept stamp
        QThread::msleep(10); // the folder's change time moves on coarse clocks too
        drives.write(folder + QStringLiteral("\\Later.txt"), "l");
        Handle later = createFile(folder + QStringLiteral("\\later.TXT"), GenericRead, ShareRead, OpenExisting);
        EXPECT_NE(later, InvalidHandle) << lastError();
        if (later)
            closeHandle(later);
        EXPECT_EQ(QDir(drives.host(folder)).entryList(QDir::Files).size(), 2);
    }
    releaseKeptFolders();
}

// A kept listing holds its folder open and takes the stamp after each change this process makes
// through that descriptor. The folder it holds is only trusted while the path still names it: a
// folder removed or moved away and another one made under the name, with a name in another case
// in it, is read again; and a process that keeps many folders' listings in turn holds no more
// folders open than the listings it keeps, and none once it lets go of them.
TEST(WinFolderLookups, AKeptListingsOpenFolderNeverStandsForAnotherFolderUnderItsName)
{
    // The folder's names kept, then a new file made in it (a change of this process's own, its
    // stamp taken through the open folder).
    const auto keepAndCreate = [](const QString &folder, const QString &name) {
        FindData d;
        FindHandle f = findFirstFileKeepingNames(folder + QStringLiteral("\\*"), &d, FindNoDots);
        ASSERT_NE(f, InvalidFindHandle);
        findClose(f);
        Handle h = createFile(folder + QLatin1Char('\\') + name, GenericWrite, ShareRead, CreateNew);
        ASSERT_NE(h, InvalidHandle);
        closeHandle(h);
    };
    struct Case
    {
        const char *what;
        const char *folder;
        std::function<void(orvtest::TempDrives &)> replace;
    };
    const QList<Case> cases = {
        {"removed and made again", "C:\\dir",
         [](orvtest::TempDrives &d) {
             ASSERT_TRUE(QDir(d.host(QStringLiteral("C:\\dir"))).removeRecursively());
             ASSERT_TRUE(QDir().mkpath(d.host(QStringLiteral("C:\\dir"))));
         }},
        {"moved away and made again", "C:\\dir",
         [](orvtest::TempDrives &d) {
             ASSERT_TRUE(QDir().rename(d.host(QStringLiteral("C:\\dir")), d.host(QStringLiteral("C:\\gone"))));
             ASSERT_TRUE(QDir().mkpath(d.host(QStringLiteral("C:\\dir"))));
         }},
        {"parent moved away and made again", "C:\\top\\dir",
         [](orvtest::TempDrives &d) {
             ASSERT_TRUE(QDir().rename(d.host(QStringLiteral("C:\\top")), d.host(QStringLiteral("C:\\gone"))));
             ASSERT_TRUE(QDir().mkpath(d.host(QStringLiteral("C:\\top\\dir"))));
         }},
    };
    for (const Case &c : cases) {
        const QString folder = QString::fromLatin1(c.folder);
        SCOPED_TRACE(c.what);
        orvtest::TempDrives drives;
        drives.write(folder + QStringLiteral("\\Old.txt"), "1");
        keepAndCreate(folder, QStringLiteral("Made.tmp"));
        ASSERT_TRUE(moveFile(folder + QStringLiteral("\\Made.tmp"), folder + QStringLiteral("\\Made.dat")));
        QThread::msleep(10);
        c.replace(drives);
        drives.write(folder + QStringLiteral("\\NEW.Txt"), "o");
        // the name in the folder now under the name is seen, in any case, and never doubled
        Handle n = createFile(folder + QStringLiteral("\\new.txt"), GenericWrite, ShareRead, CreateNew);
        EXPECT_EQ(n, InvalidHandle);
        EXPECT_EQ(lastError(), ErrorFileExists);
        if (n)
            closeHandle(n);
        EXPECT_FALSE(moveFile(folder + QStringLiteral("\\Old.txt"), folder + QStringLiteral("\\new.TXT")));
        EXPECT_EQ(lastError(), ErrorFileNotFound);
        Handle h = createFile(folder + QStringLiteral("\\Other.tmp"), GenericWrite, ShareRead, CreateNew);
        ASSERT_NE(h, InvalidHandle);
        closeHandle(h);
        EXPECT_FALSE(moveFile(folder + QStringLiteral("\\Other.tmp"), folder + QStringLiteral("\\new.txt")));
        EXPECT_EQ(lastError(), ErrorAlreadyExists);
        EXPECT_TRUE(QFile::exists(drives.host(folder + QStringLiteral("\\Other.tmp"))));
        EXPECT_EQ(getFileAttributes(folder + QStringLiteral("\\made.dat")), InvalidFileAttributes);
    }

    // many folders kept in turn: the open folders stay bounded by the listings kept
    orvtest::TempDrives drives;
    auto openDescriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(); };
    releaseKeptFolders(); // those of the cases above
    const qsizetype before = openDescriptors();
    for (int i = 0; i < 300; ++i) {
        const QString folder = QStringLiteral("C:\\many\\f%1").arg(i);
        drives.write(folder + QStringLiteral("\\a.txt"), "1");
        keepAndCreate(folder, QStringLiteral("b.tmp"));
    }
    EXPECT_LE(openDescriptors() - before, 70);
    EXPECT_GE(openDescriptors() - before, 1);
    // and none once let go of; the names stay kept and current
    releaseKeptFolders();
    EXPECT_EQ(openDescriptors(), before);
    const QString last = QStringLiteral("C:\\many\\f299");
    Handle h = createFile(last + QStringLiteral("\\c.tmp"), GenericWrite, ShareRead, CreateNew);
    ASSERT_NE(h, InvalidHandle);
    closeHandle(h);
    EXPECT_TRUE(moveFile(last + QStringLiteral("\\c.tmp"), last + QStringLiteral("\\C.dat")));
    drives.write(last + QStringLiteral("\\D.txt"), "o");
    EXPECT_EQ(createFile(last + QStringLiteral("\\d.TXT"), GenericWrite, ShareRead, CreateNew), InvalidHandle);
    EXPECT_EQ(lastError(), ErrorFileExists);
    EXPECT_EQ(openDescriptors(), before);
}

// A folder made for work of the process's own keeps its names as they are, without a look at the
// folder: the names the process makes and renames there are found in any case and never doubled,
// also when it works in more folders than the listings it keeps; a name put in from outside is
// seen once the work there is let go of.
TEST(WinFolderLookups, AFolderOfTheProcesssOwnWorkIsTakenAsListedUntilLetGoOf)
{
    orvtest::TempDrives drives;
    QStringList folders;
    for (int i = 0; i < 150; ++i) {
        folders.append(QStringLiteral("C:\\own\\f%1").arg(i));
        ASSERT_TRUE(createDirectory(QStringLiteral("C:\\own")) || lastError() == ErrorAlreadyExists);
        ASSERT_TRUE(createDirectory(folders.last())) << lastError();
        ASSERT_TRUE(keepNamesOfOwnFolder(folders.last()));
    }
    for (const QString &folder : std::as_const(folders)) {
        SCOPED_TRACE(folder.toStdString());
        Handle h = createFile(folder + QStringLiteral("\\Made.tmp"), GenericWrite, ShareRead, CreateNew);
        ASSERT_NE(h, InvalidHandle) << lastError();
        closeHandle(h);
        EXPECT_EQ(createFile(folder + QStringLiteral("\\MADE.tmp"), GenericWrite, ShareRead, CreateNew), InvalidHandle);
        EXPECT_EQ(lastError(), ErrorFileExists);
        ASSERT_TRUE(moveFile(folder + QStringLiteral("\\made.TMP"), folder + QStringLiteral("\\Made.dat")));
        EXPECT_EQ(getFileAttributes(folder + QStringLiteral("\\made.tmp")), InvalidFileAttributes);
        EXPECT_EQ(lastError(), ErrorFileNotFound);
        EXPECT_NE(getFileAttributes(folder + QStringLiteral("\\MADE.DAT")), InvalidFileAttributes);
        h = createFile(folder + QStringLiteral("\\Other.tmp"), GenericWrite, ShareRead, CreateNew);
        ASSERT_NE(h, InvalidHandle);
        closeHandle(h);
        EXPECT_FALSE(moveFile(folder + QStringLiteral("\\Other.tmp"), folder + QStringLiteral("\\made.DAT")));
        EXPECT_EQ(lastError(), ErrorAlreadyExists);
        EXPECT_EQ(QDir(drives.host(folder)).entryList(QDir::Files).size(), 2);
    }
    // The listings of own work are kept past the limit of the others' (where the process may hold
    // that many folders open): the first of the folders is still taken as listed.
    const bool manyOpen = openFileLimit() >= 8192;
    const QString first = folders.first() + QStringLiteral("\\Outside.txt");
    if (manyOpen) {
        QThread::msleep(10); // the folder's change time moves on coarse clocks too
        drives.write(first, "o");
        EXPECT_EQ(getFileAttributes(folders.first() + QStringLiteral("\\outside.TXT")), InvalidFileAttributes);
    }
    // from outside, in another case: not seen while the folder is the process's own work, seen
    // and never doubled once it is let go of
    const QString folder = QStringLiteral("C:\\own\\last");
    ASSERT_TRUE(createDirectory(folder));
    ASSERT_TRUE(keepNamesOfOwnFolder(folder));
    Handle made = createFile(folder + QStringLiteral("\\Made.dat"), GenericWrite, ShareRead, CreateNew);
    ASSERT_NE(made, InvalidHandle);
    closeHandle(made);
    QThread::msleep(10); // the folder's change time moves on coarse clocks too
    drives.write(folder + QStringLiteral("\\Outside.txt"), "o");
    EXPECT_EQ(getFileAttributes(folder + QStringLiteral("\\outside.TXT")), InvalidFileAttributes);
    releaseKeptFolders();
    EXPECT_NE(getFileAttributes(folder + QStringLiteral("\\outside.TXT")), InvalidFileAttributes);
    if (manyOpen) {
        EXPECT_NE(getFileAttributes(folders.first() + QStringLiteral("\\outside.TXT")), InvalidFileAttributes);
    }
    EXPECT_EQ(createFile(folder + QStringLiteral("\\OUTSIDE.txt"), GenericWrite, ShareRead, CreateNew), InvalidHandle);
    EXPECT_EQ(lastError(), ErrorFileExists);
    EXPECT_EQ(QDir(drives.host(folder)).entryList(QDir::Files).size(), 2);
}

// The listings of own work hold a bounded number of names together: past it the folders worked in
// longest ago are let go of (looked at again, a name put there from outside is seen) while the
// folder being worked in keeps its listing; the names made in either are found and never doubled.
TEST(WinFolderLookups, OwnWorkKeepsTheNamesOfTheFoldersItIsInOnly)
{
    orvtest::TempDrives drives;
    if (openFileLimit() < 8192)
        GTEST_SKIP() << "the listings of own work count with the others here";
    ASSERT_TRUE(createDirectory(QStringLiteral("C:\\big")));
    const QStringList folders = {QStringLiteral("C:\\big\\a"), QStringLiteral("C:\\big\\b"), QStringLiteral("C:\\big\\c")};
    auto fill = [](const QString &folder, int count) {
        for (int i = 0; i < count; ++i) {
            Handle h = createFile(folder + QStringLiteral("\\File%1.dat").arg(i), GenericWrite, ShareRead, CreateNew);
            ASSERT_NE(h, InvalidHandle) << lastError();
            closeHandle(h);
        }
    };
    for (const QString &folder : folders) {
        ASSERT_TRUE(createDirectory(folder));
        ASSERT_TRUE(keepNamesOfOwnFolder(folder));
        fill(folder, folder.endsWith(u'c') ? 10 : 4500);
    }
    QThread::msleep(10); // the folders' change times move on coarse clocks too
    for (const QString &folder : folders)
        drives.write(folder + QStringLiteral("\\Outside.txt"), "o");
    // the first folder was let go of when the third came (9,000 names held), the last is kept
    EXPECT_NE(getFileAttributes(folders[0] + QStringLiteral("\\outside.TXT")), InvalidFileAttributes);
    EXPECT_EQ(getFileAttributes(folders[2] + QStringLiteral("\\outside.TXT")), InvalidFileAttributes);
    for (const QString &folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_NE(getFileAttributes(folder + QStringLiteral("\\FILE7.DAT")), InvalidFileAttributes);
        EXPECT_EQ(createFile(folder + QStringLiteral("\\file9.dat"), GenericWrite, ShareRead, CreateNew), InvalidHandle);
        EXPECT_EQ(lastError(), ErrorFileExists);
    }
    releaseKeptFolders();
    EXPECT_NE(getFileAttributes(folders[2] + QStringLiteral("\\outside.TXT")), InvalidFileAttributes);
}
