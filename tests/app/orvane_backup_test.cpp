// The real orvane runs backup task files named on its command line ("/force") through the backup
// engine, headless, one after another, and ends with the code of the last run.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include "OrvTestPaths.h"
#include "foundation/ProgramContext.h"

namespace {

class OrvaneBackup : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C")}};
    orvtest::TempDir dir;

    // descriptors: the program's limit of open descriptors, soft and hard (0: the test's own).
    int orvane(const QStringList &tasks, rlim_t descriptors = 0)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        const QStringList args = QStringList{QStringLiteral("/force")} + orvtest::headlessOptions(ini) + tasks;
        orvtest::ProgramRun run;
        run.args(args).drives(drives).workDir(dir.path());
        if (descriptors != 0)
            run.process().setChildProcessModifier([descriptors] {
                const rlimit limit{descriptors, descriptors};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            });
        return run.run().exitCode;
    }

    QString sampleTask()
    {
        QFile sample(QStringLiteral(ORV_SOURCE_DIR "/examples/backup-folder.buj"));
        EXPECT_TRUE(sample.open(QIODevice::ReadOnly));
        drives.write(QStringLiteral("C:\\Tasks\\backup-folder.buj"), sample.readAll());
        return QStringLiteral("C:\\Tasks\\backup-folder.buj");
    }
};

} // namespace

TEST_F(OrvaneBackup, SampleTaskBacksUpAFolderAndASecondRunCopiesNothingNew)
{
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt"), "hello");
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\docs\\note.txt"), "note");
    const QString task = sampleTask();
    ASSERT_EQ(orvane({task}), 0);
    const QString dest = QStringLiteral("C:\\tmp\\orvane-example\\backup\\tmp\\orvane-example\\data\\");
    EXPECT_EQ(drives.read(dest + QStringLiteral("hello.txt")), QByteArray("hello"));
    EXPECT_EQ(drives.read(dest + QStringLiteral("docs\\note.txt")), QByteArray("note"));

    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt"), "hello again");
    {
        // a later change than the copy's time, beyond the task's time tolerance
        QFile changed(drives.host(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt")));
        ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
        ASSERT_TRUE(changed.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(orvane({task}), 0);
    EXPECT_EQ(drives.read(dest + QStringLiteral("hello.txt")), QByteArray("hello again"));
}

// Directory patterns stored with an entry ("DirFilter") leave the folders they match out of an
// unattended run, as the task window shows them.
TEST_F(OrvaneBackup, DirectoryPatternsOfTheTaskLeaveTheirFoldersOut)
{
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt"), "hello");
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\docs\\note.txt"), "note");
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\docs\\tmp\\junk.txt"), "junk");
    const QString task = sampleTask();
    {
        TTaskFile t(ProgramContext());
        ASSERT_TRUE(t.LoadTaskFile(task, true, TInteraction::Quiet));
        ASSERT_EQ(t.Sources.Count(), 1);
        t.Settings.MaskExprs = QStringList{QStringLiteral("tmp")};
        t.Sources[0].DirMask = QStringList{QStringLiteral("tmp")};
        ASSERT_TRUE(t.SaveTaskFile(task));
    }
    ASSERT_EQ(orvane({task}), 0);
    const QString dest = QStringLiteral("C:\\tmp\\orvane-example\\backup\\tmp\\orvane-example\\data\\");
    EXPECT_EQ(drives.read(dest + QStringLiteral("hello.txt")), QByteArray("hello"));
    EXPECT_EQ(drives.read(dest + QStringLiteral("docs\\note.txt")), QByteArray("note"));
    EXPECT_FALSE(QFileInfo::exists(drives.host(dest + QStringLiteral("docs\\tmp\\junk.txt"))));
}

TEST_F(OrvaneBackup, BatchEndsWithTheCodeOfItsLastRun)
{
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt"), "hello");
    const QString task = sampleTask();
    // a missing task file is code 1
    EXPECT_EQ(orvane({task, QStringLiteral("C:\\Tasks\\missing.buj")}), 1);
    // the source folder gone: code 3
    QDir(drives.host(QStringLiteral("C:\\tmp\\orvane-example\\data"))).removeRecursively();
    EXPECT_EQ(orvane({task}), 3);
}

// A verified backup: the copies of one block go through the run's queue, where they are written,
// flushed, dropped from the cache and read back in batches; a larger file has a worker of its
// own. Folders of more files than a batch holds, and of one file, all end up stored whole under
// their names, with no temporary copy left, and the next run replaces nothing. The first run has
// a low limit of open descriptors that it cannot raise: its batches (a descriptor per copy until
// the read-back) shrink to fit, instead of copies failing for want of one.
TEST_F(OrvaneBackup, VerifiedBackupStoresEveryFileWhole)
{
    const QString src = QStringLiteral("C:\\data\\"), dst = QStringLiteral("C:\\backup\\data\\");
    const QString taskFile = QStringLiteral("C:\\Tasks\\verified.buj");
    QRandomGenerator g(23);
    QStringList names;
    auto add = [&](const QString &rel, qsizetype size) {
        QByteArray data(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            data[i] = char(g.bounded(256));
        drives.write(src + rel, data);
        names << rel;
    };
    for (int i = 0; i < 1500; ++i) // more than the descriptors the first run may have
        add(QStringLiteral("many\\f%1.bin").arg(i), 1 + g.bounded(4000));
    add(QStringLiteral("one\\only.bin"), 3000);
    add(QStringLiteral("big\\large.bin"), 5 << 20); // above the task's buffer
    for (int i = 0; i < 5; ++i)
        add(QStringLiteral("f%1.txt").arg(i), 100 * i);

    TTaskFile task(ProgramContext());
    task.Settings.Destination = QStringLiteral("C:\\backup");
    task.Settings.DestMode = StorageModes::Origin;
    task.Settings.Verify = true;
    auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
    e->SPath = e->VPath = QStringLiteral("C:\\data");
    task.Sources.Add(std::move(e));
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    ASSERT_TRUE(task.SaveTaskFile(taskFile));

    ASSERT_EQ(orvane({taskFile}, 320), 0);
    for (const QString &rel : std::as_const(names))
        EXPECT_EQ(drives.read(dst + rel), drives.read(src + rel)) << rel.toStdString();
    QStringList stored;
    QDirIterator it(drives.host(QStringLiteral("C:\\backup")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        stored << it.next();
    EXPECT_EQ(stored.size(), names.size()) << stored.join(QLatin1Char('\n')).toStdString();

    // the second run replaces no stored copy
    auto inodes = [&] {
        std::vector<ino_t> r;
        for (const QString &rel : std::as_const(names)) {
            struct stat st{};
            r.push_back(::stat(QFile::encodeName(drives.host(dst + rel)).constData(), &st) == 0 ? st.st_ino : 0);
        }
        return r;
    };
    const std::vector<ino_t> before = inodes();
    ASSERT_EQ(orvane({taskFile}), 0);
    EXPECT_EQ(inodes(), before);
}

// A verified backup under a limit of 64 open descriptors, which leaves few beside what the
// program holds by itself: the batches held open until their check, and the folder listings kept,
// take their share of what the limit leaves, and every file of a few folders is copied and
// verified, none failing for want of a descriptor.
TEST_F(OrvaneBackup, VerifiedBackupUnderALowDescriptorLimitVerifiesEveryFile)
{
    const QString src = QStringLiteral("C:\\data\\"), dst = QStringLiteral("C:\\backup\\data\\");
    QRandomGenerator g(29);
    QStringList names;
    for (int folder = 0; folder < 4; ++folder)
        for (int i = 0; i < 75; ++i) {
            const QString rel = QStringLiteral("d%1\\f%2.bin").arg(folder).arg(i);
            QByteArray data(1 + g.bounded(3000), Qt::Uninitialized);
            for (char &c : data)
                c = char(g.bounded(256));
            drives.write(src + rel, data);
            names << rel;
        }
    TTaskFile task(ProgramContext());
    task.Settings.Destination = QStringLiteral("C:\\backup");
    task.Settings.DestMode = StorageModes::Origin;
    task.Settings.Verify = true;
    task.Settings.TaskLogMode = 3;
    task.Settings.TaskLogName = QStringLiteral("C:\\logs\\low.log");
    auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
    e->SPath = e->VPath = QStringLiteral("C:\\data");
    task.Sources.Add(std::move(e));
    const QString taskFile = QStringLiteral("C:\\Tasks\\low.buj");
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    ASSERT_TRUE(task.SaveTaskFile(taskFile));

    const int exitCode = orvane({taskFile}, 64);
    const QString log = QString::fromUtf8(drives.read(task.Settings.TaskLogName));
    EXPECT_EQ(exitCode, 0) << log.toStdString();
    EXPECT_EQ(log.count(QLatin1String("Copied and verified: ")), names.size()) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("300 files copied and verified"))) << log.toStdString();
    for (const QString &rel : std::as_const(names))
        EXPECT_EQ(drives.read(dst + rel), drives.read(src + rel)) << rel.toStdString();
}

// Permissions are copied from every file system the platform counts as NTFS-class: a private
// folder stays private, and a private file keeps its mode and its access list.
TEST_F(OrvaneBackup, CopiedPermissionsKeepModesAndAccessLists)
{
    for (const char *fs : {"ext4", "tmpfs", "xfs"}) {
        SCOPED_TRACE(fs);
        orvtest::TempDrives table({QStringLiteral("C"), QStringLiteral("E")});
        table.setFileSystem('C', QString::fromLatin1(fs));
        table.setFileSystem('E', QString::fromLatin1(fs));
        const QString file = table.write(QStringLiteral("C:\\data\\private\\secret.txt"), "secret");
        const QString folder = QFileInfo(file).path();
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
        if (QProcess::execute(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:65534:r"), file}) != 0)
            GTEST_SKIP() << "no access lists here";
        struct stat fileBefore{};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &fileBefore), 0);
        char acl[512];
        const ssize_t aclSize = ::getxattr(QFile::encodeName(file).constData(), "system.posix_acl_access", acl, sizeof acl);
        ASSERT_GT(aclSize, 0);

        TTaskFile task(ProgramContext());
        task.ResetTask();
        task.Settings.Destination = QStringLiteral("E:\\backup");
        task.Settings.DriveId = QStringLiteral("Drive_?");
        task.Settings.DestMode = StorageModes::OneDir;
        task.Settings.CopyPerms = true;
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\data");
        e->Selected = true;
        task.Sources.Add(std::move(e));
        QDir().mkpath(table.host(QStringLiteral("C:\\Tasks")));
        ASSERT_TRUE(task.SaveTaskFile(QStringLiteral("C:\\Tasks\\perms.buj")));
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        ASSERT_EQ(orvtest::ProgramRun()
                      .args(QStringList{QStringLiteral("/force")} + orvtest::headlessOptions(ini)
                            + QStringList{QStringLiteral("C:\\Tasks\\perms.buj")})
                      .drives(table)
                      .workDir(dir.path())
                      .run()
                      .exitCode,
                  0);
        const QString copy = table.host(QStringLiteral("E:\\backup\\private\\secret.txt"));
        ASSERT_EQ(table.read(QStringLiteral("E:\\backup\\private\\secret.txt")), QByteArray("secret"));
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(copy).path()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, fileBefore.st_mode & 07777);
        char copied[512];
        const ssize_t copiedSize = ::getxattr(QFile::encodeName(copy).constData(), "system.posix_acl_access", copied, sizeof copied);
        ASSERT_EQ(copiedSize, aclSize);
        EXPECT_EQ(QByteArray(copied, int(copiedSize)), QByteArray(acl, int(aclSize)));
    }
}

// A destination inside the folder it backs up: the walk never takes the backup (or an archive
// being written) as source, so every run stores each source file once and ends without errors,
// in every layout and with the synchronisation on.
TEST_F(OrvaneBackup, DestinationInsideTheSourceIsNeverBackedUpIntoItself)
{
    struct Case
    {
        const char *name;
        TStorageMode mode;
        const char *entryFolder; // below the destination
    };
    for (const Case &c : {Case{"origin", StorageModes::Origin, "tmp\\orvane-example\\data\\"},
                          Case{"one folder", StorageModes::OneDir, ""}, Case{"root folder", StorageModes::Root, "data\\"},
                          Case{"drive folders", StorageModes::Drives, "Drive_C\\tmp\\orvane-example\\data\\"}}) {
        SCOPED_TRACE(c.name);
        const QString src = QStringLiteral("C:\\tmp\\orvane-example\\data");
        QDir(drives.host(src)).removeRecursively();
        drives.write(src + QStringLiteral("\\hello.txt"), "hello");
        drives.write(src + QStringLiteral("\\docs\\note.txt"), "note");
        const QString task = sampleTask();
        {
            TTaskFile t(ProgramContext());
            ASSERT_TRUE(t.LoadTaskFile(task, true, TInteraction::Quiet));
            t.Settings.Destination = src + QStringLiteral("\\backup");
            t.Settings.DestMode = c.mode;
            t.Settings.SyncMode = 1;
            ASSERT_TRUE(t.SaveTaskFile(task));
        }
        for (int pass = 1; pass <= 2; ++pass) {
            SCOPED_TRACE(pass);
            ASSERT_EQ(orvane({task}), 0);
        }
        const QString dest = drives.host(src + QStringLiteral("\\backup\\") + QLatin1String(c.entryFolder));
        EXPECT_EQ(orvtest::readFile(dest + QStringLiteral("hello.txt")), QByteArray("hello"));
        EXPECT_EQ(orvtest::readFile(dest + QStringLiteral("docs/note.txt")), QByteArray("note"));
        QStringList stored;
        QDirIterator it(drives.host(src + QStringLiteral("\\backup")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            if (!it.fileName().startsWith(QLatin1Char('$')))
                stored << p.mid(drives.host(src).size());
        }
        EXPECT_EQ(stored.size(), 2) << stored.join(QLatin1Char(' ')).toStdString();
    }
}

// Two source names that differ only in case: the second one is reported and left out, and the
// first is stored under its own name (compressed or not), comes back under it from a restore,
// and is up to date for the next run.
TEST_F(OrvaneBackup, OfTwoNamesDifferingInCaseTheCopiedOneKeepsItsName)
{
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        const QString tag = compress ? QStringLiteral("gz") : QStringLiteral("plain");
        const QString src = QStringLiteral("C:\\src-") + tag;
        const QString dst = QStringLiteral("C:\\backup-") + tag;
        const QString out = QStringLiteral("C:\\out-") + tag;
        drives.write(src + QStringLiteral("\\A.txt"), "upper");
        drives.write(src + QStringLiteral("\\a.txt"), "lower");
        drives.write(src + QStringLiteral("\\b.txt"), "other");
        TTaskFile t(ProgramContext());
        t.ResetTask();
        t.Settings.Destination = dst;
        t.Settings.DestMode = StorageModes::OneDir;
        t.Settings.Compress = compress;
        t.Settings.TaskLogMode = 2;
        t.Settings.TaskLogName = QStringLiteral("C:\\logs\\") + tag + QStringLiteral(".log");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = src;
        e->Selected = true;
        t.Sources.Add(std::move(e));
        const QString task = QStringLiteral("C:\\Tasks\\") + tag + QStringLiteral(".buj");
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        ASSERT_TRUE(t.SaveTaskFile(task));
        auto log = [&] { return QString::fromUtf8(drives.read(t.Settings.TaskLogName)); };

        EXPECT_EQ(orvane({task}), 4) << log().toStdString(); // the name left out is an error
        const QString suffix = compress ? QStringLiteral(".gz") : QString();
        const QStringList stored = QDir(drives.host(dst)).entryList(QDir::Files, QDir::Name);
        ASSERT_EQ(stored.size(), 2) << stored.join(QLatin1Char(' ')).toStdString();
        // the copied one is the one the log does not name as left out
        const QString copied = stored.first().chopped(suffix.size());
        ASSERT_TRUE(copied == QLatin1String("A.txt") || copied == QLatin1String("a.txt"))
            << stored.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(stored, QStringList({copied + suffix, QStringLiteral("b.txt") + suffix}));
        const QString other = copied == QLatin1String("A.txt") ? QStringLiteral("a.txt") : QStringLiteral("A.txt");
        EXPECT_TRUE(log().contains(src + QLatin1Char('\\') + other)) << log().toStdString();

        // a second run finds the copy up to date: nothing new is stored
        EXPECT_EQ(orvane({task}), 4) << log().toStdString();
        EXPECT_EQ(QDir(drives.host(dst)).entryList(QDir::Files, QDir::Name), stored);
        EXPECT_TRUE(log().contains(QLatin1String("Status: No files copied"))) << log().toStdString();

        // the restore brings the file back under its own name
        TRestoreSettings r;
        InitRestoreSettings(r);
        r.Source = dst;
        r.DestDir = out;
        r.LogMode = 2;
        r.LogName = QStringLiteral("C:\\logs\\restore-") + tag + QStringLiteral(".log");
        ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        EXPECT_EQ(orvtest::ProgramRun()
                      .args(orvtest::headlessOptions(ini) + QStringList{QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")})
                      .drives(drives)
                      .workDir(dir.path())
                      .run()
                      .exitCode,
                  0);
        EXPECT_EQ(QDir(drives.host(out)).entryList(QDir::Files, QDir::Name), QStringList({copied, QStringLiteral("b.txt")}));
        EXPECT_EQ(drives.read(out + QLatin1Char('\\') + copied),
                  drives.read(src + QLatin1Char('\\') + copied));
    }
}

// A source the system cannot read as a file (a named pipe) is an error with the system's own
// code in every storage mode: the zip modes say what the copy to a folder says.
TEST_F(OrvaneBackup, UnreadableSourceShowsTheSystemsCodeInEveryMode)
{
    drives.write(QStringLiteral("C:\\src\\a.txt"), "alpha");
    ASSERT_EQ(::mkfifo(drives.host(QStringLiteral("C:\\src\\pipe")).toLocal8Bit().constData(), 0600), 0);
    for (const int mode : {2, 4, 6}) {
        SCOPED_TRACE(mode);
        TTaskFile t(ProgramContext());
        t.ResetTask();
        t.Settings.Destination = QStringLiteral("C:\\backup%1").arg(mode);
        t.Settings.DestMode = StorageModeFromNumber(mode);
        t.Settings.TaskLogMode = 3;
        t.Settings.TaskLogName = QStringLiteral("C:\\logs\\pipe%1.log").arg(mode);
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\src");
        e->Selected = true;
        t.Sources.Add(std::move(e));
        const QString task = QStringLiteral("C:\\Tasks\\pipe%1.buj").arg(mode);
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        ASSERT_TRUE(t.SaveTaskFile(task));
        EXPECT_EQ(orvane({task}), 4);
        const QString log = QString::fromUtf8(drives.read(t.Settings.TaskLogName));
        EXPECT_TRUE(log.contains(QLatin1String("(0x00000780)"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QLatin1String("0x00070780"))) << log.toStdString();
    }
}

// A destination that lies inside the source only by the host's real paths: the drive of the
// backup mounted inside the source's folder (a whole drive backed up to a stick mounted below
// it), or the destination folder a link into the source. Its folder is never walked as source,
// in the separate-file and the zip modes alike, and the next run finds everything up to date.
TEST_F(OrvaneBackup, DestinationInsideTheSourceByItsRealPathIsNeverBackedUpIntoItself)
{
    struct Case
    {
        const char *name;
        bool linkedFolder; // else the drive is mounted inside the source
        int mode;
    };
    for (const Case &c : {Case{"drive inside the source", false, 2}, Case{"linked folder", true, 2},
                          Case{"drive inside the source, one zip", false, 4}, Case{"linked folder, zip per folder", true, 7}}) {
        SCOPED_TRACE(c.name);
        orvtest::TempDrives table({QStringLiteral("C"), QStringLiteral("E")});
        table.write(QStringLiteral("C:\\Data\\a.txt"), "alpha");
        table.write(QStringLiteral("C:\\Data\\docs\\b.txt"), "beta");
        const QString inside = table.host(QStringLiteral("C:\\Data\\stick"));
        QDir().mkpath(inside);
        if (c.linkedFolder)
            ASSERT_TRUE(QFile::link(inside, table.host(QStringLiteral("E:\\Bak"))));
        else
            table.setRoot('E', inside);

        TTaskFile t(ProgramContext());
        t.ResetTask();
        t.Settings.Destination = QStringLiteral("E:\\Bak");
        t.Settings.DestMode = StorageModeFromNumber(c.mode);
        t.Settings.Compress = t.Settings.DestMode.IsZip();
        t.Settings.UserZipName = t.Settings.ZipName = QStringLiteral("all");
        t.Settings.TaskLogMode = 2;
        t.Settings.TaskLogName = QStringLiteral("C:\\logs\\inside.log");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\Data");
        e->Selected = true;
        t.Sources.Add(std::move(e));
        QDir().mkpath(table.host(QStringLiteral("C:\\Tasks")));
        ASSERT_TRUE(t.SaveTaskFile(QStringLiteral("C:\\Tasks\\inside.buj")));
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        for (int pass = 1; pass <= 2; ++pass) {
            SCOPED_TRACE(pass);
            const orvtest::ProgramResult r = orvtest::ProgramRun()
                                                 .args(QStringList{QStringLiteral("/force")} + orvtest::headlessOptions(ini)
                                                       + QStringList{QStringLiteral("C:\\Tasks\\inside.buj")})
                                                 .drives(table)
                                                 .workDir(dir.path())
                                                 .run();
            EXPECT_EQ(r.exitCode, 0) << table.read(t.Settings.TaskLogName).toStdString();
            // nothing of the backup below the backup
            QStringList nested;
            QDirIterator it(inside, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString p = it.next().mid(inside.size());
                if (p.contains(QLatin1String("stick/")))
                    nested << p;
            }
            EXPECT_EQ(nested.mid(0, 3), QStringList()) << nested.size() << " paths";
        }
        if (c.mode == 2) {
            EXPECT_EQ(table.read(QStringLiteral("E:\\Bak\\a.txt")), QByteArray("alpha"));
            EXPECT_EQ(table.read(QStringLiteral("E:\\Bak\\docs\\b.txt")), QByteArray("beta"));
        }
    }
}
