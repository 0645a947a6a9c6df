// Shell services: standard folders.
#include "foundation/WinShell.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Sets or removes one environment variable while it lives and then restores the earlier state. Two
// objects for the same variable may overlap in one block, since the younger one is destroyed
// first.
struct EnvVar
{
    // The old value and whether there was one are read in the initialisers, before the body
    // changes the variable.
    EnvVar(const char *name, const QString &value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        // A null string removes the variable, while an empty one that is not null sets it to
        // nothing.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    ~EnvVar()
    {
        // An unset variable and an empty one both read as an empty value, so only m_had tells
        // which state to bring back.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // Only the pointer is kept, so the name must outlive the object. String literals do.
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

QString winPath(const QString &host)
{
    return win::fromHostPath(host);
}

} // namespace

TEST(ShellFolders, StandardFoldersAreTheUsersFoldersAsWindowsPaths)
{
    const QString home = QDir::homePath();
    // Tests run with HOME and the XDG folders inside the build folder.
    ASSERT_FALSE(home.isEmpty());
    // The base for two entries of the table: the application data folder is this folder itself,
    // and the startup folder is "autostart" inside it.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    struct Case
    {
        QString (*func)();
        QString host;
    } cases[] = {
        {GetDocumentsFolder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)},
        {GetAppDataFolder, config},
        {GetPicturesFolder, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)},
        {GetVideosFolder, QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)},
        {GetMusicFolder, QStandardPaths::writableLocation(QStandardPaths::MusicLocation)},
        {GetDesktopFolder, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)},
        {GetStartupFolder, config + QStringLiteral("/autostart")},
        {GetCommonAppDataFolder, QStringLiteral("/etc/xdg")},
    };
    for (const Case &c : cases) {
        const QString path = c.func();
        EXPECT_EQ(path, winPath(c.host)) << qPrintable(c.host);
        EXPECT_TRUE(path.startsWith(QStringLiteral("C:\\"))) << qPrintable(path);
        EXPECT_FALSE(path.endsWith(u'\\')) << qPrintable(path);
        // The way back must lead to the same folder on the host.
        EXPECT_EQ(win::toHostPath(path), QDir::cleanPath(c.host));
    }
    EXPECT_TRUE(GetFavoritesFolder().isEmpty());
    EXPECT_EQ(GetAppDataFolder(), GetSpecialFolder(26));
    // The extra bit 0x8000 does not change which folder is meant: the result is the one for number
    // 5.
    EXPECT_EQ(GetKnownFolder(win::KnownFolder::Documents), GetSpecialFolder(5 | 0x8000));
    // A number without a folder gives an empty string, so callers have to check before they append
    // a name.
    EXPECT_TRUE(GetSpecialFolder(0x7F).isEmpty());
}

TEST(ShellFolders, FoldersFollowTheDriveTable)
{
    // A drive whose folder holds the home folder: the folders show on that drive; without one
    // they have no Windows path.
    orvtest::TempDrives drives;
    // The new table has no drive that covers the home folder yet, so the result is empty instead
    // of a host path.
    EXPECT_TRUE(GetAppDataFolder().isEmpty());
    // The configuration folder lies below the home folder, so this one drive is enough to give it
    // a Windows path.
    drives.addDrive(QLatin1Char('H'), QDir::homePath());
    EXPECT_TRUE(GetAppDataFolder().startsWith(QStringLiteral("H:\\"))) << qPrintable(GetAppDataFolder());
}

TEST(ShellFolders, ProgramFilesByKind)
{
    // The null strings remove all three variables, so the fixed folders decide and not the
    // environment the test was started in.
    EnvVar x86("ProgramFiles(x86)", QString());
    EnvVar w6432("ProgramW6432", QString());
    EnvVar common("CommonProgramW6432", QString());
    const QString opt = winPath(QStringLiteral("/opt"));
    const QString share = winPath(QStringLiteral("/usr/share"));
    // From 0 to 6 the odd kinds give the shared folder and the even ones the program folder. 0x81
    // answers like 1, so the bit 0x80 does not count, and 0x7F is outside the known kinds and
    // falls back to the answer for 0.
    struct Case
    {
        int kind;
        QString expected;
    } cases[] = {
        {0, opt}, {1, share}, {2, opt}, {3, share}, {4, opt}, {5, share}, {6, opt}, {0x7F, opt}, {0x81, share},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetProgramFilesFolder(c.kind), c.expected) << c.kind;

    // A variable that is set wins over the folder, without its trailing delimiter.
    EnvVar x86set("ProgramFiles(x86)", QStringLiteral("D:\\Programs (x86)\\"));
    // Kind 2 now takes the variable and loses the backslash at its end. Kind 0 does not look at
    // this variable and keeps its folder.
    EXPECT_EQ(GetProgramFilesFolder(2), QStringLiteral("D:\\Programs (x86)"));
    EXPECT_EQ(GetProgramFilesFolder(0), opt);
}

// ---------------------------------------------------------------------------------------------

#include "foundation/FileUtils.h"
#include "platform/WinAttributes.h"
#include "platform/WinShellLink.h"
#include "platform/WinTrash.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

namespace {

// A folder in the user's data folder, on the file system of the user's trash.
struct HomeDir
{
    // QTemporaryDir fills in the six X and removes the folder with the object. It does not make
    // parent folders, which is why dataHome() creates the data folder first.
    HomeDir() : dir(dataHome() + QStringLiteral("/shelltest-XXXXXX")) {}
    static QString dataHome()
    {
        const QString d = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QDir().mkpath(d);
        return d;
    }
    QString host(const QString &name) const { return dir.path() + u'/' + name; }
    // The same place as host() but as a Windows path, which the shell functions expect. Without a
    // name it is the folder itself.
    QString path(const QString &name = {}) const
    {
        return win::fromHostPath(name.isEmpty() ? dir.path() : host(name));
    }
    // Makes the folders above the file first, because opening a file does not create them. The
    // returned Windows path can go straight to a shell function.
    QString write(const QString &name, const QByteArray &data) const
    {
        QDir().mkpath(QFileInfo(host(name)).absolutePath());
        QFile f(host(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path(name);
    }
    QTemporaryDir dir;
};

// Reads the record that the trash keeps in "info" for an entry in "files". Both share the entry's
// name, here with ".trashinfo" added.
QByteArray trashInfo(const QString &name)
{
    return orvtest::readFile(win::homeTrashFolder() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
}

} // namespace

TEST(RecycleBin, DeletedFilesAndFoldersLandInTheUsersTrash)
{
    HomeDir home;
    const QString trash = win::homeTrashFolder();
    // Stops the test unless the trash lies inside the user data folder, because files are deleted
    // from it at the end.
    ASSERT_TRUE(trash.startsWith(QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))));
    // The random name of the temporary folder starts the file name. No leftover in the trash can
    // then have the same name, and the first entry gets no number.
    const QString unique = QFileInfo(home.dir.path()).fileName();
    // The blank and the percent sign have to be encoded in the trash record: "report 100%.txt" is
    // stored as "report%20100%25.txt".
    const QString fileName = unique + QStringLiteral(" report 100%.txt");
    const QString file = home.write(fileName, "content");
    ASSERT_EQ(ShellDeleteFile(0, file, true, true), 0);
    EXPECT_FALSE(QFileInfo::exists(home.host(fileName)));
    EXPECT_EQ(orvtest::readFile(trash + QStringLiteral("/files/") + fileName), QByteArray("content"));
    const QByteArray info = trashInfo(fileName);
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=")) << info.constData();
    EXPECT_TRUE(info.contains("Path=" + QUrl::toPercentEncoding(home.host(fileName), "/") + '\n')) << info.constData();
    // Compares the date up to the "T", since the time of day is not known to the test.
    EXPECT_TRUE(info.contains("\nDeletionDate=" + QDate::currentDate().toString(Qt::ISODate).toLatin1() + 'T'));

    // The same name again gets a number; a folder goes as a whole with the classic operation.
    home.write(fileName, "second");
    ASSERT_EQ(ShFileDelete(0, file, QString(), false, true), 0);
    // The number comes after the whole name, extension included, so the entry ends in ".txt.2".
    // The first entry is left as it was.
    EXPECT_EQ(orvtest::readFile(trash + QStringLiteral("/files/") + fileName + QStringLiteral(".2")), QByteArray("second"));
    EXPECT_FALSE(trashInfo(fileName + QStringLiteral(".2")).isEmpty());
    home.write(QStringLiteral("sub/inner/a.txt"), "a");
    // A folder may be named with a backslash at its end.
    ASSERT_EQ(ShellDeleteDir(0, home.path(QStringLiteral("sub")) + u'\\', true, false), 0);
    EXPECT_FALSE(QFileInfo::exists(home.host(QStringLiteral("sub"))));
    // (the folder's trash name is "sub" or "sub.N" when an earlier run left one)
    // A missing file stays an error, and nothing of it reaches the trash.
    EXPECT_EQ(ShellDeleteFile(0, home.path(QStringLiteral("missing.txt")), true, true), HResultFromWin32(2));
    // Empty what this test put into the trash.
    const QByteArray mine = "Path=" + QUrl::toPercentEncoding(home.dir.path(), "/") + '/';
    // The trash is shared with other runs. Only entries whose record names a path inside this
    // test's folder are removed.
    for (const QString &info : QDir(trash + QStringLiteral("/info")).entryList(QDir::Files)) {
        if (!orvtest::readFile(trash + QStringLiteral("/info/") + info).contains(mine))
            continue;
        // Cuts the 10 characters of ".trashinfo", so "a.txt.trashinfo" gives the entry name
        // "a.txt".
        const QString name = info.chopped(10);
        // The entry may be a folder or a file. This call clears a folder and does nothing for a
        // file, which the next line removes.
        QDir(trash + QStringLiteral("/files/") + name).removeRecursively();
        QFile::remove(trash + QStringLiteral("/files/") + name);
        QFile::remove(trash + QStringLiteral("/info/") + info);
    }
    EXPECT_FALSE(QFileInfo::exists(trash + QStringLiteral("/files/") + fileName));
}

TEST(ShellOperations, CopyMoveAndDeleteForGood)
{
    orvtest::TempDir dir;
    const QString root = win::fromHostPath(dir.path());
    dir.write(QStringLiteral("src/a.txt"), "alpha");
    dir.write(QStringLiteral("src/deep/b.txt"), "beta");
    QDir().mkpath(dir.file(QStringLiteral("dest")));

    // Copy into the folder of Dest under Dest's name; a folder copies as a tree.
    ASSERT_EQ(ShellCopyFile(0, root + QStringLiteral("\\src\\a.txt"), root + QStringLiteral("\\dest\\renamed.txt"), true), 0);
    EXPECT_EQ(orvtest::readFile(dir.file(QStringLiteral("dest/renamed.txt"))), QByteArray("alpha"));
    ASSERT_EQ(ShellCopyFile(0, root + QStringLiteral("\\src"), root + QStringLiteral("\\dest\\copy"), true), 0);
    EXPECT_EQ(orvtest::readFile(dir.file(QStringLiteral("dest/copy/deep/b.txt"))), QByteArray("beta"));
    // An existing target is replaced only without confirmation.
    dir.write(QStringLiteral("src/a.txt"), "alpha 2");
    // Nobody can be asked, so without the last argument the copy is refused with "already exists"
    // (183), and the target keeps its old content.
    EXPECT_EQ(ShellCopyFile(0, root + QStringLiteral("\\src\\a.txt"), root + QStringLiteral("\\dest\\renamed.txt"), false),
              HResultFromWin32(183));
    EXPECT_EQ(orvtest::readFile(dir.file(QStringLiteral("dest/renamed.txt"))), QByteArray("alpha"));
    ASSERT_EQ(ShFileCopy(0, root + QStringLiteral("\\src\\a.txt"), root + QStringLiteral("\\dest\\renamed.txt"), true, QString()), 0);
    EXPECT_EQ(orvtest::readFile(dir.file(QStringLiteral("dest/renamed.txt"))), QByteArray("alpha 2"));
    // The classic copy into an existing folder keeps the name; several sources into one folder,
    // or each to its own destination.
    const QString two = root + QStringLiteral("\\src\\a.txt") + QChar(0) + root + QStringLiteral("\\src\\deep\\b.txt");
    // The sources are one string with a zero character between the paths. With a single existing
    // folder as the destination, both files go into it under their own names.
    ASSERT_EQ(ShFileOperation(0, two, root + QStringLiteral("\\dest"), 0x0614, FoCopy, QString()), 0);
    EXPECT_EQ(orvtest::readFile(dir.file(QStringLiteral("dest/b.txt"))), QByteArray("beta"));
    EXPECT_EQ(orvtest::readFile(dir.file(QStringLiteral("dest/a.txt"))), QByteArray("alpha 2"));
    const QString twoDests =
        root + QStringLiteral("\\dest\\one.txt") + QChar(0) + root + QStringLiteral("\\dest\\new\\two.txt");
    // With as many destinations as sources they are paired in order: a.txt becomes one.txt and
    // b.txt becomes new\two.txt.
    ASSERT_EQ(ShFileCopy(0, two, twoDests, true, QString()), 0);  // makes the missing folder "new"
    EXPECT_EQ(orvtest::readFile(dir.file(QStringLiteral("dest/new/two.txt"))), QByteArray("beta"));
    // Two sources cannot go to one destination that is not an existing folder. The classic
    // functions report this as the plain code 87, while the Shell functions return HRESULT values.
    EXPECT_EQ(ShFileCopy(0, two, root + QStringLiteral("\\dest\\only.txt"), true, QString()), 87);
    // A missing destination folder.
    EXPECT_EQ(ShellCopyFile(0, root + QStringLiteral("\\src\\a.txt"), root + QStringLiteral("\\none\\x.txt"), true),
              HResultFromWin32(3));

    // Move (Op 1).
    ASSERT_EQ(ShellFileOperation(0, root + QStringLiteral("\\dest\\b.txt"), root + QStringLiteral("\\dest\\moved.txt"),
                                 0x2080, FoMove),
              0);
    // A move leaves nothing at the old place.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("dest/b.txt"))));
    EXPECT_EQ(orvtest::readFile(dir.file(QStringLiteral("dest/moved.txt"))), QByteArray("beta"));

    // Deleting for good: a read-only file only without confirmation; a folder with its tree.
    const QString ro = root + QStringLiteral("\\dest\\moved.txt");
    ASSERT_TRUE(win::setFileAttributes(ro, win::FileAttributeReadOnly));
    // Read-only needs a confirmation that cannot be given here, so the call fails and the file
    // must still be there. With the last argument set, the same call deletes it.
    EXPECT_NE(ShellDeleteFile(0, ro, false, false), 0);
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("dest/moved.txt"))));
    EXPECT_EQ(ShellDeleteFile(0, ro, false, true), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("dest/moved.txt"))));
    // A link inside a deleted folder goes as a link; what it points to stays.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("src")), dir.file(QStringLiteral("dest/copy/link"))));
    EXPECT_EQ(ShDirDelete(0, root + QStringLiteral("\\dest\\copy\\"), QString(), true, false), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("dest/copy"))));
    // Would fail if the deletion had followed the link into the source folder.
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("src/deep/b.txt"))));
}

TEST(ShellLinks, MissingLinksAndForeignEntries)
{
    orvtest::TempDir dir;
    const QString root = win::fromHostPath(dir.path());
    // All results start filled, so the checks show that a failed read empties them and does not
    // just leave them alone.
    QString target = QStringLiteral("x"), args = QStringLiteral("x"), work = QStringLiteral("x"), descr = QStringLiteral("x");
    bool runAs = true;
    // A missing link gives the plain code 2 and not a negative HRESULT. Callers that test only for
    // negative values take it for success.
    EXPECT_EQ(ReadShellLink(root + QStringLiteral("\\none.lnk"), target, args, work, descr, runAs), 2);
    EXPECT_TRUE(target.isEmpty() && args.isEmpty() && work.isEmpty() && descr.isEmpty());
    EXPECT_FALSE(runAs);
    EXPECT_TRUE(ReadShortcut(root + QStringLiteral("\\none.lnk"), target, args, work, descr));  // 2 is not negative
    // A link without a target is refused with a negative code. So is the next one, because its
    // folder does not exist and is not created.
    EXPECT_LT(CreateShellLink(root + QStringLiteral("\\x.lnk"), QString(), QString(), QString(), QString(), QString(), 0, false), 0);
    EXPECT_LT(CreateShellLink(root + QStringLiteral("\\no folder\\x.lnk"), QStringLiteral("C:\\x"), QString(), QString(),
                              QString(), QString(), 0, false),
              0);
    // A desktop entry written by someone else reads from its Exec line.
    dir.write(QStringLiteral("other.desktop"),
              "[Desktop Entry]\nType=Application\nName=Other\nComment=Some tool\n"
              "Exec=/usr/bin/tool \"arg with blank\" --flag=\"a\\\\\\\\b\" %U\nPath=/usr\n");
    // The .lnk name is looked up as other.desktop, so entries of other programs can be read as
    // links as well.
    ASSERT_EQ(ReadShellLink(root + QStringLiteral("\\other.lnk"), target, args, work, descr, runAs), 0);
    EXPECT_EQ(target, win::fromHostPath(QStringLiteral("/usr/bin")) + QStringLiteral("\\tool"));
    // The file has four backslashes between a and b. Reading the entry's value halves them to two,
    // and undoing the Exec quoting leaves one. Quotes come back only around the argument with
    // blanks, and the field code %U is dropped.
    EXPECT_EQ(args, QStringLiteral("\"arg with blank\" --flag=a\\b"));
    EXPECT_EQ(work, win::fromHostPath(QStringLiteral("/usr")));
    EXPECT_EQ(descr, QStringLiteral("Some tool"));
    // Exec quoting round trip.
    for (const QString &a : {QStringLiteral("plain"), QStringLiteral("with blank"), QStringLiteral("q\"u`o$t\\e"),
                             QStringLiteral("100%"), QString()})
        EXPECT_EQ(win::splitExecLine(win::quoteExecArgument(a)), QStringList{a});
}

TEST(Executables, KindsByHeader)
{
    orvtest::TempDir dir;
    // Writes a file and returns its Windows path. With a subsystem of 0 or more it first adds the
    // smallest PE header that the check needs; otherwise the data goes out as given.
    auto exe = [&](const QString &name, QByteArray data, int subsystem = -1) {
        if (subsystem >= 0) {
            // Pads the file to 512 bytes, so that the offsets written below exist.
            data.resize(0x200, '\0');
            // At 0x3C stands the offset of the new header, low byte first, here 0x80. The length
            // is given because the bytes contain zeros, and a plain literal would end at the first
            // one.
            data.replace(0x3C, 4, QByteArray("\x80\0\0\0", 4));
            data.replace(0x80, 4, QByteArray("PE\0\0", 4));
            // The signature and file header take 4 + 20 = 24 bytes, and the subsystem lies 68
            // bytes into the optional header. That makes byte 128 + 24 + 68 = 220.
            data[0x80 + 24 + 68] = char(subsystem);
        }
        return win::fromHostPath(dir.write(name, data));
    };
    QByteArray ne(0x100, '\0');
    ne.replace(0, 2, "MZ");
    // The same pointer as in a PE file, but it leads to "NE" at 0x40, the mark of a 16-bit
    // program.
    ne.replace(0x3C, 4, QByteArray("\x40\0\0\0", 4));
    ne.replace(0x40, 2, "NE");
    // The table fixes the result numbers: 0 for no program or a missing file, 2 for DOS, 3 for
    // 16-bit, 4 for a window program and 5 for a console program. The DOS file has zeros at 0x3C,
    // so no newer header is found.
    struct Case
    {
        QString file;
        int type;
    } cases[] = {
        {exe(QStringLiteral("gui.exe"), "MZ", 2), 4},
        {exe(QStringLiteral("console.exe"), "MZ", 3), 5},
        {exe(QStringLiteral("dos.com"), QByteArray("MZ") + QByteArray(100, '\0')), 2},
        {exe(QStringLiteral("win16.exe"), ne), 3},
        {exe(QStringLiteral("text.txt"), "just text"), 0},
        {win::fromHostPath(QCoreApplication::applicationFilePath()), 5},   // this test: a console program
        {win::fromHostPath(QStringLiteral("/bin/sh")), 5},
        {win::fromHostPath(dir.file(QStringLiteral("missing.exe"))), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetExeType(c.file), c.type) << qPrintable(c.file);
    EXPECT_TRUE(IsConsoleProgram(win::fromHostPath(QStringLiteral("/bin/sh"))));
    // A script with "#!" counts as a console program when it may run.
    const QString script = dir.write(QStringLiteral("run.sh"), "#!/bin/sh\necho hi\n");
    EXPECT_EQ(GetExeType(win::fromHostPath(script)), 0);
    // setPermissions replaces the whole set, so the current rights are read and the execute right
    // is added to them.
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    EXPECT_EQ(GetExeType(win::fromHostPath(script)), 5);
}

TEST(ShellLibraries, EachLibraryHoldsItsFolder)
{
    // The list is not empty at the start, which shows that the call adds its folder at the end and
    // keeps what is there.
    QStringList folders{QStringLiteral("kept")};
    ASSERT_TRUE(GetLibraryFolders(QStringLiteral("documents"), folders));
    EXPECT_EQ(folders, (QStringList{QStringLiteral("kept"), GetDocumentsFolder()}));
    EXPECT_FALSE(GetLibraryFolders(QStringLiteral("Podcasts"), folders));
    // Starts at 0, so the -1 expected below must come from the call. It stands for no taskbar
    // position.
    int edge = 0;
    TShellRect rect;
    GetTaskbarPos(edge, rect);
    EXPECT_EQ(edge, -1);
}
