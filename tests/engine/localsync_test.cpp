// Synchronisation of a local destination inside a backup run: the three modes against a table of
// survivors, renamed synchronisation copies in every layout, the Recycle Bin, and the guards that
// keep a synchronisation from deleting backups it cannot judge.
#include "EngineFixture.h"

#include "engine/DestFileOps.h"
#include "engine/LocalSync.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "platform/WinTrash.h"
#include "support/TestSupport.h"
#include "foundation/ProgramContext.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvtest;

namespace {

// Runs the rest of a scope without root's rights (the folders given are handed to the account
// first), so that denied access is denied also when the tests run as root.
class Unprivileged
{
public:
    explicit Unprivileged(const QStringList &trees)
    {
        if (::geteuid() != 0)
            return;
        for (const QString &t : trees) {
            chownTree(t);
            ::chmod(QFile::encodeName(t).constData(), 0755);
        }
        if (::setegid(kNobody) != 0)
            return;
        m_active = ::seteuid(kNobody) == 0;
        if (!m_active)
            (void)::setegid(0);
    }
    ~Unprivileged()
    {
        if (m_active) {
            (void)::seteuid(0);
            (void)::setegid(0);
        }
    }

private:
    static constexpr uid_t kNobody = 65534;
    static void chownTree(const QString &path)
    {
        (void)::lchown(QFile::encodeName(path).constData(), kNobody, kNobody);
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            (void)::lchown(QFile::encodeName(it.next()).constData(), kNobody, kNobody);
    }
    bool m_active = false;
};

class LocalSyncTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        task.Settings.DestMode = StorageModes::Origin; // C:\src goes to E:\backup\src
        task.Settings.SyncMode = 1;
        ProgramContext().Settings.SecCopySettings.SyncSuffix = QStringLiteral("Old");
    }

    // A destination file written before the run, older than any source file.
    void dest(const QString &rel, const QByteArray &data = "old")
    {
        const QString host = drives.write(QStringLiteral("E:\\backup\\src\\") + rel, data);
        QFile f(host);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTime().addDays(-10), QFileDevice::FileModificationTime);
    }
    void src(const QString &rel, const QByteArray &data = "new") { drives.write(QStringLiteral("C:\\src\\") + rel, data); }
    bool there(const QString &windowsPath) { return QFileInfo::exists(drives.host(windowsPath)); }
    bool inDest(const QString &rel) { return there(QStringLiteral("E:\\backup\\src\\") + rel); }
    QString hostRoot(QChar letter) { return drives.root(letter); }
    QString drivesBase() { return QFileInfo(drives.root('C')).absolutePath(); }
};

// ---- modes -----------------------------------------------------------------------------------------

TEST_F(LocalSyncTest, ModesAgainstATableOfSurvivors)
{
    struct Row
    {
        const char *rel;
        bool mode1, mode2, mode3; // survives the run in that mode
    };
    const Row rows[] = {
        {"a.txt", true, true, true},              // source there
        {"gone.txt", false, false, false},        // no source, selected type
        {"gone.log", false, true, false},         // no source, not selected
        {"other.log", true, true, false},         // source there, not selected
        {"oldsub\\x.txt", false, false, false},   // folder without source
        {"sub\\c.txt", true, true, true},         // source there
        {"sub\\gone.txt", false, false, false},   // no source in a subfolder
        {"excl\\y.txt", true, true, false},       // source there, folder excluded
        {"excl\\gone.txt", false, true, false},   // no source, folder excluded
        {"$TimeStamp.orvu", true, true, true},    // the program's own file
        {"sub\\link.orvlink", true, true, true},  // a link information file
        {"VssBackupDoc.xml", true, true, true},   // the shadow-copy document
    };
    for (int mode = 1; mode <= 3; ++mode) {
        SCOPED_TRACE(mode);
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        QDir(drives.host(QStringLiteral("C:\\src"))).removeRecursively();
        src(QStringLiteral("a.txt"));
        src(QStringLiteral("other.log"));
        src(QStringLiteral("sub\\c.txt"));
        src(QStringLiteral("excl\\y.txt"));
        for (const Row &r : rows)
            dest(QString::fromLatin1(r.rel));
        task.Sources.Clear();
        TExtensionList &e = addSource(QStringLiteral("C:\\src"));
        e.FFilter.SetMode(TFilterMode::Include);
        e.FFilter.SetFilter(QStringLiteral("*.txt"));
        e.SubDirList.Add(QStringLiteral("C:\\src\\excl\\"));
        task.Settings.SyncMode = mode;
        run();
        EXPECT_EQ(host.Exit, 0) << logText().toStdString();
        for (const Row &r : rows) {
            const bool expected = mode == 1 ? r.mode1 : mode == 2 ? r.mode2 : r.mode3;
            EXPECT_EQ(inDest(QString::fromLatin1(r.rel)), expected) << r.rel;
        }
        EXPECT_EQ(e.SyncCount > 0, true);
    }
}

TEST_F(LocalSyncTest, IncludeSelectionDeletesRootFilesAndUnselectedFoldersInModeThree)
{
    src(QStringLiteral("top.txt"));
    src(QStringLiteral("in\\a.txt"));
    src(QStringLiteral("out\\b.txt"));
    dest(QStringLiteral("top.txt"));
    dest(QStringLiteral("in\\a.txt"));
    dest(QStringLiteral("in\\gone.txt"));
    dest(QStringLiteral("out\\b.txt"));
    TExtensionList &e = addSource(QStringLiteral("C:\\src"));
    e.IncludeDirs = true;
    e.SubDirList.Add(QStringLiteral("C:\\src\\in\\"));

    task.Settings.SyncMode = 2;
    run();
    // mode 2 keeps what is not selected, also the files of the root
    EXPECT_TRUE(inDest(QStringLiteral("top.txt")));
    EXPECT_TRUE(inDest(QStringLiteral("out\\b.txt")));
    EXPECT_TRUE(inDest(QStringLiteral("in\\a.txt")));
    EXPECT_FALSE(inDest(QStringLiteral("in\\gone.txt")));

    task.Settings.SyncMode = 3;
    run();
    EXPECT_FALSE(inDest(QStringLiteral("top.txt")));
    EXPECT_FALSE(inDest(QStringLiteral("out"))); // not selected, no subfolders: removed though its source exists
    EXPECT_TRUE(inDest(QStringLiteral("in\\a.txt")));
}

TEST_F(LocalSyncTest, CompressedAndSecurityCopiesMapToTheirSources)
{
    task.Settings.KeepBak = true;
    task.Settings.BakSec.DirMode = TSecDirMode::None;
    task.Settings.BakSec.FileSuffix = QStringLiteral("old");
    task.Settings.BakSec.DirPrefix = QStringLiteral("Sec");
    src(QStringLiteral("a.txt"));
    dest(QStringLiteral("a.txt"));
    dest(QStringLiteral("a.old.txt"));     // in-place security copy, original there
    dest(QStringLiteral("z.old.txt"));     // its original is gone
    dest(QStringLiteral("BakOld\\q.txt")); // not a security folder: goes
    addSource(QStringLiteral("C:\\src"));
    run();
    EXPECT_TRUE(inDest(QStringLiteral("a.old.txt")));
    EXPECT_FALSE(inDest(QStringLiteral("z.old.txt")));
    EXPECT_FALSE(inDest(QStringLiteral("BakOld")));

    // Security folders of the backup survive a synchronisation without its own copies.
    task.Settings.BakSec.DirMode = TSecDirMode::SubDir;
    task.Settings.BakSec.DirPrefix = QStringLiteral("Bak");
    dest(QStringLiteral("BakOld\\q.txt"));
    run();
    EXPECT_TRUE(inDest(QStringLiteral("BakOld\\q.txt")));
}

TEST_F(LocalSyncTest, CompressedCopiesAndPlainFilesWhereACompressedCopyIsExpected)
{
    task.Settings.Compress = true;
    task.Settings.SetNoComp({QStringLiteral("GZ")});
    task.Settings.SyncBefore = true; // the copy would replace the plain file itself
    src(QStringLiteral("b.txt"));
    src(QStringLiteral("c.gz"));
    src(QStringLiteral("sub\\other.txt"));
    dest(QStringLiteral("sub\\a.txt.gz"));
    dest(QStringLiteral("b.txt"));  // plain where the compressed copy is the backup
    dest(QStringLiteral("c.gz"));   // a source that is itself a .gz, stored as it is
    addSource(QStringLiteral("C:\\src"));
    run();
    EXPECT_FALSE(inDest(QStringLiteral("sub\\a.txt.gz")));
    EXPECT_FALSE(inDest(QStringLiteral("b.txt")));
    EXPECT_TRUE(inDest(QStringLiteral("b.txt.gz")));
    EXPECT_TRUE(inDest(QStringLiteral("c.gz")));
    EXPECT_TRUE(logText().contains(QStringLiteral("-> File was deleted: \"sub\\a.txt.gz\""))) << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("-> File was deleted: \"b.txt\"")));
}

// ---- synchronisation copies ---------------------------------------------------------------------

TEST_F(LocalSyncTest, RenamedCopiesInEveryLayoutAndLeftAloneOnTheNextRun)
{
    const QString date = FormatDateTime(QStringLiteral("yyyy-mm-dd"), Now());
    struct Row
    {
        TSecDirMode mode;
        QString file;   // where sub\gone.txt goes
        QString folder; // where the folder oldsub goes
    };
    const QList<Row> rows = {
        {TSecDirMode::None, "E:\\backup\\src\\sub\\gone." + date + ".txt", "E:\\backup\\src\\Syncoldsub"},
        {TSecDirMode::SubDir, "E:\\backup\\src\\sub\\SyncOld\\gone." + date + ".txt", "E:\\backup\\src\\SyncOld\\oldsub"},
        {TSecDirMode::SepDir, "E:\\backup\\src\\SyncOld\\sub\\gone." + date + ".txt", "E:\\backup\\src\\SyncOld\\oldsub"},
        {TSecDirMode::RootDir, "E:\\backup\\SyncOld\\src\\sub\\gone." + date + ".txt", "E:\\backup\\SyncOld\\src\\oldsub"},
        {TSecDirMode::RootDate, "E:\\backup\\SyncOld\\src\\sub\\gone." + date + ".txt", "E:\\backup\\SyncOld\\src\\oldsub"},
        {TSecDirMode::RootDrive, "E:\\backup\\src\\SyncOld\\sub\\gone." + date + ".txt", "E:\\backup\\SyncOld\\src\\oldsub"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.mode));
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        QDir(drives.host(QStringLiteral("C:\\src"))).removeRecursively();
        src(QStringLiteral("sub\\keep.txt"));
        dest(QStringLiteral("sub\\keep.txt"));
        dest(QStringLiteral("sub\\gone.txt"), "gone");
        dest(QStringLiteral("oldsub\\x.txt"));
        task.Sources.Clear();
        TExtensionList &e = addSource(QStringLiteral("C:\\src"));
        task.Settings.KeepSync = true;
        task.Settings.SyncSec.DirMode = r.mode;
        task.Settings.SyncSec.DirPrefix = QStringLiteral("Sync");
        task.Settings.SyncSec.DirSuffix.clear();
        task.Settings.SyncSec.FileSuffix = QStringLiteral("%bdate%");
        run();
        EXPECT_EQ(drives.read(r.file), QByteArray("gone")) << logText().toStdString();
        EXPECT_TRUE(there(r.folder + QStringLiteral("\\x.txt")));
        EXPECT_FALSE(inDest(QStringLiteral("sub\\gone.txt")));
        EXPECT_FALSE(inDest(QStringLiteral("oldsub")));
        EXPECT_TRUE(inDest(QStringLiteral("sub\\keep.txt")));

        // The next run recognises its copies and changes nothing.
        e.SyncCount = 0;
        clearLog();
        run();
        EXPECT_EQ(drives.read(r.file), QByteArray("gone"));
        EXPECT_TRUE(there(r.folder + QStringLiteral("\\x.txt")));
        EXPECT_FALSE(logText().contains(QStringLiteral("was renamed"))) << logText().toStdString();
        EXPECT_EQ(host.Exit, 0);
    }
}

TEST_F(LocalSyncTest, RecycleBinTakesFilesAndFolders)
{
    // The user's trash of this test: a private data folder.
    TempDir data;
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    struct Restore
    {
        QByteArray value;
        ~Restore() { qputenv("XDG_DATA_HOME", value); }
    } restore{savedData};
    task.Settings.SyncRecycle = true;
    drives.setFileSystem('E', QStringLiteral("NTFS"));
    dest(QStringLiteral("binned.txt"));
    dest(QStringLiteral("binneddir\\f.txt"));
    src(QStringLiteral("keep.txt"));
    addSource(QStringLiteral("C:\\src"));
    run();
    EXPECT_FALSE(inDest(QStringLiteral("binned.txt")));
    EXPECT_FALSE(inDest(QStringLiteral("binneddir")));
    // Both are in the user's trash (a test home), with where they came from.
    const QString trash = win::homeTrashFolder();
    ASSERT_TRUE(trash.startsWith(data.path())) << trash.toStdString();
    int found = 0;
    QDirIterator it(trash + QStringLiteral("/info"), {QStringLiteral("*.trashinfo")}, QDir::Files);
    while (it.hasNext()) {
        const QString text = QString::fromUtf8(readFile(it.next()));
        if (text.contains(QString::fromUtf8(QUrl::toPercentEncoding(drives.host(QStringLiteral("E:\\backup\\src\\binned.txt")), "/")))
            || text.contains(QString::fromUtf8(QUrl::toPercentEncoding(drives.host(QStringLiteral("E:\\backup\\src\\binneddir")), "/"))))
            ++found;
    }
    EXPECT_EQ(found, 2);
    EXPECT_TRUE(logText().contains(QStringLiteral("File was moved to Recycle Bin: \"binned.txt\"")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Directory was moved to Recycle Bin: \"binneddir\" (1 file)")));

    // The host's own NTFS-class volumes stand for NTFS: a folder goes to the bin whole there too,
    // as the task window offers it.
    drives.setFileSystem('E', QStringLiteral("ext4"));
    dest(QStringLiteral("extdir\\f.txt"));
    run();
    EXPECT_FALSE(inDest(QStringLiteral("extdir")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Directory was moved to Recycle Bin: \"extdir\" (1 file)")))
        << logText().toStdString();

    // Folders on a FAT volume are deleted, not recycled.
    drives.setFileSystem('E', QStringLiteral("FAT32"));
    dest(QStringLiteral("fatdir\\f.txt"));
    run();
    EXPECT_FALSE(inDest(QStringLiteral("fatdir")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Directory was deleted: \"fatdir\" (1 file)"))) << logText().toStdString();
}

// ---- guards ---------------------------------------------------------------------------------------

TEST_F(LocalSyncTest, MissingSourceRootDeletesNothing)
{
    dest(QStringLiteral("a.txt"));
    dest(QStringLiteral("sub\\b.txt"));
    addSource(QStringLiteral("C:\\src")); // never made
    task.Settings.SyncBefore = true;
    run();
    EXPECT_EQ(host.Exit, 3);
    EXPECT_TRUE(inDest(QStringLiteral("a.txt")));
    EXPECT_TRUE(inDest(QStringLiteral("sub\\b.txt")));

    // The walk itself refuses as well.
    TDestFileOps ops(log, display);
    TLocalSyncContext c{task.Settings, log, display, ops, program};
    c.BaseDir = QStringLiteral("E:\\backup");
    TLocalSync sync(c);
    int deleted = 0, count = 0;
    EXPECT_FALSE(sync.SyncDirectory(QStringLiteral("C:\\src"), QStringLiteral("E:\\backup\\src"), QString(), false,
                                    deleted, count, task.Sources[0]));
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(inDest(QStringLiteral("a.txt")));
}

TEST_F(LocalSyncTest, UnreadableSourceRootDeletesNothing)
{
    src(QStringLiteral("a.txt"));
    dest(QStringLiteral("a.txt"));
    dest(QStringLiteral("gone.txt"));
    addSource(QStringLiteral("C:\\src"));
    ::chmod(QFile::encodeName(drives.host(QStringLiteral("C:\\src"))).constData(), 0);
    {
        Unprivileged user({drivesBase()});
        if (::geteuid() == 0)
            GTEST_SKIP() << "the rights of root cannot be dropped here";
        ::chmod(QFile::encodeName(drives.host(QStringLiteral("C:\\src"))).constData(), 0);
        run();
    }
    ::chmod(QFile::encodeName(drives.host(QStringLiteral("C:\\src"))).constData(), 0755);
    EXPECT_EQ(host.Exit, 3);
    EXPECT_TRUE(inDest(QStringLiteral("gone.txt")));
    EXPECT_TRUE(inDest(QStringLiteral("a.txt")));
}

TEST_F(LocalSyncTest, EmptyUnmountedMountPointDeletesNothing)
{
    // The source folder is where the system mounts a volume, and nothing is mounted there.
    QDir().mkpath(drives.host(QStringLiteral("C:\\mnt\\usb")));
    TempDir fstab;
    const QString table = fstab.write(QStringLiteral("fstab"),
                                      "# test table\nUUID=1234 / ext4 defaults 0 1\nLABEL=USB "
                                          + QFile::encodeName(drives.host(QStringLiteral("C:\\mnt\\usb")))
                                          + " vfat noauto,user 0 0\n/swapfile none swap sw 0 0\n");
    qputenv("ORVANE_FSTAB", QFile::encodeName(table));
    task.Settings.DestMode = StorageModes::Root; // C:\mnt\usb goes to E:\backup\usb
    drives.write(QStringLiteral("E:\\backup\\usb\\photo.jpg"), "precious");
    drives.write(QStringLiteral("E:\\backup\\usb\\albums\\a.jpg"), "precious");
    addSource(QStringLiteral("C:\\mnt\\usb"));
    run();
    qunsetenv("ORVANE_FSTAB");
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\usb\\photo.jpg")), QByteArray("precious"));
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\usb\\albums\\a.jpg")), QByteArray("precious"));
    EXPECT_TRUE(logText().contains(QStringLiteral("Synchronize - Error accessing directory: \"C:\\mnt\\usb\"")))
        << logText().toStdString();
    EXPECT_EQ(host.Exit, 4);

    // Without the table's line the same empty folder is an ordinary source.
    run();
    EXPECT_FALSE(there(QStringLiteral("E:\\backup\\usb\\photo.jpg")));
}

TEST_F(LocalSyncTest, UnmountedMountPointBelowTheSourceKeepsItsBackup)
{
    // A volume mounted below the source folder, backed up by an entry of its own, and nothing
    // mounted there now: the source's synchronisation leaves that backup alone.
    src(QStringLiteral("a.txt"));
    QDir().mkpath(drives.host(QStringLiteral("C:\\src\\usb")));
    dest(QStringLiteral("a.txt"));
    dest(QStringLiteral("gone.txt"));
    dest(QStringLiteral("usb\\photo.jpg"), "precious");
    dest(QStringLiteral("usb\\albums\\a.jpg"), "precious");
    TempDir fstab;
    const QString table = fstab.write(QStringLiteral("fstab"), "LABEL=USB " + QFile::encodeName(drives.host(QStringLiteral("C:\\src\\usb")))
                                                                   + " vfat noauto,user 0 0\n");
    qputenv("ORVANE_FSTAB", QFile::encodeName(table));
    addSource(QStringLiteral("C:\\src"));
    run();
    qunsetenv("ORVANE_FSTAB");
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\src\\usb\\photo.jpg")), QByteArray("precious")) << logText().toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\src\\usb\\albums\\a.jpg")), QByteArray("precious"));
    EXPECT_FALSE(inDest(QStringLiteral("gone.txt")));

    // An ordinary empty folder of the same name is synchronised as it is.
    run();
    EXPECT_FALSE(inDest(QStringLiteral("usb\\photo.jpg")));
}

TEST_F(LocalSyncTest, LinksAtTheDestinationAreNeverWalked)
{
    TempDir outside;
    outside.write(QStringLiteral("kept.txt"), "outside");
    outside.write(QStringLiteral("deep/kept.txt"), "outside");
    src(QStringLiteral("a.txt"));
    src(QStringLiteral("linked\\other.txt")); // a source folder of the link's name
    dest(QStringLiteral("a.txt"));
    QDir().mkpath(drives.host(QStringLiteral("E:\\backup\\src")));
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(),
                        QFile::encodeName(drives.host(QStringLiteral("E:\\backup\\src\\linked"))).constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(),
                        QFile::encodeName(drives.host(QStringLiteral("E:\\backup\\src\\orphanlink"))).constData()),
              0);
    addSource(QStringLiteral("C:\\src"));
    task.Settings.SyncBefore = true; // the walk does not copy into the link first
    run();
    // The orphan link went as a link; nothing outside was touched.
    EXPECT_FALSE(QFileInfo(drives.host(QStringLiteral("E:\\backup\\src\\orphanlink"))).isSymLink());
    EXPECT_TRUE(QFileInfo(drives.host(QStringLiteral("E:\\backup\\src\\linked"))).isSymLink());
    EXPECT_EQ(readFile(outside.file(QStringLiteral("kept.txt"))), QByteArray("outside"));
    EXPECT_EQ(readFile(outside.file(QStringLiteral("deep/kept.txt"))), QByteArray("outside"));
}

TEST_F(LocalSyncTest, FailingSubfolderLeavesItsAncestorsFiles)
{
    src(QStringLiteral("sub\\deeper\\keep.txt"));
    dest(QStringLiteral("gone.txt"));
    dest(QStringLiteral("sub\\gone.txt"));
    dest(QStringLiteral("sub\\deeper\\keep.txt"));
    // Two names in one folder that differ only in case: the folder cannot be synchronised.
    dest(QStringLiteral("sub\\deeper\\Clash.txt"));
    dest(QStringLiteral("sub\\deeper\\clash.txt"));
    addSource(QStringLiteral("C:\\src"));
    task.Settings.SyncBefore = true;
    run();
    EXPECT_TRUE(inDest(QStringLiteral("gone.txt")));
    EXPECT_TRUE(inDest(QStringLiteral("sub\\gone.txt")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Warning: There were errors during synchronization!")));
    EXPECT_EQ(host.Exit, 0); // a synchronisation warning leaves the exit code

    // Once the folder is fine again, the run catches up.
    QFile::remove(drives.host(QStringLiteral("E:\\backup\\src\\sub\\deeper\\clash.txt")));
    run();
    EXPECT_FALSE(inDest(QStringLiteral("gone.txt")));
    EXPECT_FALSE(inDest(QStringLiteral("sub\\gone.txt")));
    EXPECT_TRUE(inDest(QStringLiteral("sub\\deeper\\keep.txt")));
}

TEST_F(LocalSyncTest, SourcesThatCannotBeCheckedCountAsThere)
{
    src(QStringLiteral("locked\\f.txt"));
    src(QStringLiteral("a.txt"));
    dest(QStringLiteral("locked\\f.txt"));
    dest(QStringLiteral("gone.txt"));
    addSource(QStringLiteral("C:\\src"));
    task.Settings.SyncBefore = true;
    {
        Unprivileged user({drivesBase()});
        if (::geteuid() == 0)
            GTEST_SKIP() << "the rights of root cannot be dropped here";
        ::chmod(QFile::encodeName(drives.host(QStringLiteral("C:\\src\\locked"))).constData(), 0);
        run();
        ::chmod(QFile::encodeName(drives.host(QStringLiteral("C:\\src\\locked"))).constData(), 0755);
    }
    EXPECT_TRUE(inDest(QStringLiteral("locked\\f.txt")));
    EXPECT_FALSE(inDest(QStringLiteral("gone.txt")));
}

TEST_F(LocalSyncTest, FolderWithCopyErrorsIsNotSynchronisedAfterTheCopy)
{
    src(QStringLiteral("a.txt"));
    src(QStringLiteral("unreadable.txt"));
    dest(QStringLiteral("gone.txt"));
    addSource(QStringLiteral("C:\\src"));
    {
        Unprivileged user({drivesBase()});
        if (::geteuid() == 0)
            GTEST_SKIP() << "the rights of root cannot be dropped here";
        ::chmod(QFile::encodeName(drives.host(QStringLiteral("C:\\src\\unreadable.txt"))).constData(), 0);
        run();
        ::chmod(QFile::encodeName(drives.host(QStringLiteral("C:\\src\\unreadable.txt"))).constData(), 0644);
    }
    EXPECT_EQ(host.Exit, 4);
    EXPECT_TRUE(inDest(QStringLiteral("gone.txt")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Directory was not synchronized because of errors during backup")));
}

TEST_F(LocalSyncTest, SharedDestinationOfTwoEntriesKeepsBothBackups)
{
    // Two folders of the same name go to one destination folder: neither deletes the other's files.
    task.Settings.DestMode = StorageModes::Root;
    drives.write(QStringLiteral("C:\\a\\data\\one.txt"), "1");
    drives.write(QStringLiteral("C:\\b\\data\\two.txt"), "2");
    addSource(QStringLiteral("C:\\a\\data"));
    addSource(QStringLiteral("C:\\b\\data"));
    run();
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\data\\one.txt")), QByteArray("1"));
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\data\\two.txt")), QByteArray("2"));
    EXPECT_TRUE(logText().contains(QStringLiteral("Overlapping directory was not synchronized: \"E:\\backup\\data\"")));

    // Nested entries whose destinations nest the same way are synchronised.
    task.Sources.Clear();
    task.Settings.DestMode = StorageModes::Origin;
    src(QStringLiteral("sub\\keep.txt"));
    dest(QStringLiteral("sub\\gone.txt"));
    addSource(QStringLiteral("C:\\src"));
    addSource(QStringLiteral("C:\\src\\sub"));
    clearLog();
    run();
    EXPECT_FALSE(inDest(QStringLiteral("sub\\gone.txt")));
    EXPECT_TRUE(inDest(QStringLiteral("sub\\keep.txt")));
    EXPECT_FALSE(logText().contains(QStringLiteral("Overlapping directory")));
}

// ---- counter ---------------------------------------------------------------------------------------

TEST_F(LocalSyncTest, SyncCountIsStoredBackInTheTaskFile)
{
    src(QStringLiteral("a.txt"));
    src(QStringLiteral("sub\\b.txt"));
    dest(QStringLiteral("gone.txt"));
    addSource(QStringLiteral("C:\\src")).VPath = QStringLiteral("C:\\src");
    ForceDirectoriesFor(QStringLiteral("C:\\tasks\\t.buj"));
    ASSERT_TRUE(task.SaveTaskFile(QStringLiteral("C:\\tasks\\t.buj")));
    log.Hooks.ResultCode = [this] { return host.Exit; };
    EXPECT_EQ(int(runJob(QStringLiteral("C:\\tasks\\t.buj"), 0, TInteraction::Quiet)), int(TBuResult::OK))
        << drives.read(QStringLiteral("C:\\cfg\\default.log")).toStdString();
    EXPECT_FALSE(inDest(QStringLiteral("gone.txt")));
    TTaskFile again(program);
    ASSERT_TRUE(again.LoadTaskFile(QStringLiteral("C:\\tasks\\t.buj"), true, TInteraction::Quiet));
    ASSERT_EQ(again.Sources.Count(), 1);
    // the copies of a.txt and b.txt and the orphan were examined
    EXPECT_EQ(again.Sources[0].SyncCount, 3u);
}

} // namespace
