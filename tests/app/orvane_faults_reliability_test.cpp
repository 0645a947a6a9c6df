// Faults met by whole runs of the real program: a destination volume that fills up during a
// backup, a removable volume that is not mounted, restore and verify runs given the wrong
// password, and a temporary folder that no drive holds. None may damage what is already there,
// and none may end as a success.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>

#include <sys/mount.h>
#include <unistd.h>
#include "foundation/ProgramContext.h"

namespace {

class RunFaults : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    orvtest::TempDir dir;
    QString mounted;

    ~RunFaults() override
    {
        if (!mounted.isEmpty())
            ::umount2(mounted.toLocal8Bit().constData(), MNT_DETACH);
    }

    int orvane(const QStringList &args)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        return orvtest::ProgramRun().args(orvtest::headlessOptions(ini) + args).drives(drives).workDir(dir.path()).run().exitCode;
    }

    QString saveBackupTask(const QString &name, int destMode, bool compress, const QString &password,
                           const QString &source = QStringLiteral("C:\\data"),
                           const QString &destination = QStringLiteral("E:\\backup"), int syncMode = 0,
                           const std::function<void(TTaskSettings &)> &adjust = {})
    {
        TTaskFile task(ProgramContext());
        task.ResetTask();
        TTaskSettings &s = task.Settings;
        s.Destination = destination;
        s.SyncMode = syncMode;
        s.DriveId = QStringLiteral("Drive_?");
        s.TaskBufferSize = 4194304; // what a new task gets from the program's defaults
        s.DestMode = StorageModeFromNumber(destMode);
        s.Compress = compress;
        s.Encrypt = !password.isEmpty();
        if (s.Encrypt) {
            s.FixPwd = true;
            s.SetCryptPwd(password);
        }
        s.TaskLogMode = 2;
        s.TaskLogName = QStringLiteral("C:\\logs\\") + name + QStringLiteral(".log");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = source;
        e->Selected = true;
        task.Sources.Add(std::move(e));
        if (adjust)
            adjust(s);
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        const QString path = QStringLiteral("C:\\Tasks\\") + name + QStringLiteral(".buj");
        EXPECT_TRUE(task.SaveTaskFile(path));
        return path;
    }

    void touch(const QString &windowsPath, qint64 secs)
    {
        QFile f(drives.host(windowsPath));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(secs), QFileDevice::FileModificationTime));
    }

    // Every file below a host folder with its content.
    static QMap<QString, QByteArray> snapshot(const QString &hostFolder)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(hostFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            QFile f(p);
            files.insert(p.mid(hostFolder.size()), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
        }
        return files;
    }

    // Makes drive E: a volume of 2 MiB; says why it cannot, or nothing.
    QString mountSmallDestination()
    {
        if (::geteuid() != 0)
            return QStringLiteral("mounting a small volume needs root");
        const QString mountPoint = dir.file(QStringLiteral("small"));
        QDir().mkpath(mountPoint);
        if (::mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, "size=2m") != 0)
            return QStringLiteral("tmpfs cannot be mounted here");
        mounted = mountPoint;
        drives.setRoot(QLatin1Char('E'), mountPoint);
        return QString();
    }

    QString logOf(const QString &name) { return QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\") + name)); }
};

QByteArray randomData(int size, quint32 seed)
{
    QByteArray d(size, Qt::Uninitialized);
    QRandomGenerator g(seed);
    for (char &c : d)
        c = char(g.bounded(256));
    return d;
}

} // namespace

TEST_F(RunFaults, AFullDestinationEndsWithCode5AndKeepsThePreviousBackup)
{
    if (const QString why = mountSmallDestination(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();

    for (int i = 0; i < 8; ++i) {
        drives.write(QStringLiteral("C:\\data\\f%1.bin").arg(i), randomData(100 * 1024, 10 + i));
        touch(QStringLiteral("C:\\data\\f%1.bin").arg(i), 1600000000);
    }
    const QString task = saveBackupTask(QStringLiteral("full"), 2, false, {});
    ASSERT_EQ(orvane({QStringLiteral("/force"), task}), 0);
    const QString dest = drives.host(QStringLiteral("E:\\backup"));
    const auto before = snapshot(dest);
    ASSERT_EQ(before.size(), 8);

    // every file changes and grows past what the volume holds
    for (int i = 0; i < 8; ++i) {
        drives.write(QStringLiteral("C:\\data\\f%1.bin").arg(i), randomData(400 * 1024, 100 + i));
        touch(QStringLiteral("C:\\data\\f%1.bin").arg(i), 1600005000);
    }
    EXPECT_EQ(orvane({QStringLiteral("/force"), task}), 5) << logOf(QStringLiteral("full.log")).toStdString();
    EXPECT_EQ(logOf(QStringLiteral("full.log")).count(QLatin1String("*** Canceled because of full destination volume")), 1)
        << logOf(QStringLiteral("full.log")).toStdString();

    // what is at the destination under a final name is the old copy or the whole new one
    const auto after = snapshot(dest);
    for (auto i = after.cbegin(); i != after.cend(); ++i) {
        if (i.key().endsWith(QLatin1String(".tmp")))
            continue;
        const int n = i.key().section(QLatin1Char('f'), -1).section(QLatin1Char('.'), 0, 0).toInt();
        const bool old = before.value(i.key()) == i.value();
        const bool whole = i.value() == randomData(400 * 1024, 100 + n);
        EXPECT_TRUE(old || whole) << i.key().toStdString();
    }
    for (auto i = before.cbegin(); i != before.cend(); ++i)
        EXPECT_TRUE(after.contains(i.key())) << "lost: " << i.key().toStdString();
}

// The zip storage modes on a volume that fills: the archive that cannot be completed is not
// created, and the log says so once; no line of it tells of files copied.
TEST_F(RunFaults, AFullDestinationInZipModesReportsNoFileAsCopied)
{
    if (const QString why = mountSmallDestination(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // incompressible: four files the volume holds only two of
    for (int i = 0; i < 4; ++i)
        drives.write(QStringLiteral("C:\\data\\f%1.bin").arg(i), randomData(700 * 1024, 40 + i));

    for (const int mode : {4, 5, 6, 7}) {
        SCOPED_TRACE(mode);
        const QString name = QStringLiteral("zipfull%1").arg(mode);
        const QString task = saveBackupTask(name, mode, false, {}, QStringLiteral("C:\\data"),
                                            QStringLiteral("E:\\backup"), 0, [](TTaskSettings &s) {
                                                s.Verify = true;
                                                s.ZipName = QStringLiteral("Arch.zip");
                                            });
        EXPECT_EQ(orvane({QStringLiteral("/force"), task}), 5);
        const QString log = logOf(name + QStringLiteral(".log"));
        EXPECT_EQ(log.count(QLatin1String("*** Canceled because of full destination volume")), 1) << log.toStdString();
        // the entry's status line and the totals agree: nothing is stored
        EXPECT_TRUE(log.contains(QLatin1String("=> Status: No files copied"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QLatin1String("Backup: 0 of 4 files copied"))) << log.toStdString();
        const auto left = snapshot(drives.host(QStringLiteral("E:\\backup")));
        EXPECT_TRUE(left.isEmpty()) << QStringList(left.keys()).join(QLatin1Char(' ')).toStdString();
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
    }
}

// Every form of single-file copy stops on a full volume as a plain copy does: exit code 5, the
// line once, and what the volume holds under a stored name is whole (a verified plain copy:
// byte for byte its source). The volume takes the first two files whichever form they are
// stored in: copies written at the same time by several threads must not fill it so that none
// of them is kept.
TEST_F(RunFaults, AFullDestinationStopsEveryFormOfCopy)
{
    if (const QString why = mountSmallDestination(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // incompressible: four files the volume holds only two of
    for (int i = 0; i < 4; ++i)
        drives.write(QStringLiteral("C:\\data\\f%1.bin").arg(i), randomData(700 * 1024, 60 + i));
    struct Form
    {
        const char *name;
        bool compress;
        const char *password;
        bool asZip;
        bool verify = false;
    };
    for (const Form &f : {Form{"gzip", true, "", false}, Form{"encrypted", false, "full-7", false},
                          Form{"gzip encrypted", true, "full-7", false}, Form{"zip per file", true, "", true},
                          Form{"verified", false, "", false, true}}) {
        SCOPED_TRACE(f.name);
        const QString name = QStringLiteral("formfull");
        const QString task = saveBackupTask(name, 1, f.compress, QLatin1String(f.password), QStringLiteral("C:\\data"),
                                            QStringLiteral("E:\\backup"), 0,
                                            [&](TTaskSettings &s) {
                                                s.ZipCompress = f.asZip;
                                                s.Verify = f.verify;
                                            });
        EXPECT_EQ(orvane({QStringLiteral("/force"), task}), 5);
        const QString log = logOf(name + QStringLiteral(".log"));
        EXPECT_EQ(log.count(QLatin1String("*** Canceled because of full destination volume")), 1) << log.toStdString();
        EXPECT_FALSE(log.contains(QLatin1String("Encryption failed"))) << log.toStdString();
        const auto left = snapshot(drives.host(QStringLiteral("E:\\backup")));
        int stored = 0;
        for (auto i = left.cbegin(); i != left.cend(); ++i) {
            EXPECT_FALSE(i.key().contains(QLatin1String("tmp"))) << i.key().toStdString();
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("/f(\\d)\\.bin")).match(i.key());
            if (m.hasMatch())
                ++stored;
            if (f.verify && m.hasMatch())
                EXPECT_EQ(i.value(), randomData(700 * 1024, 60 + m.captured(1).toUInt())) << i.key().toStdString();
        }
        EXPECT_GE(stored, 1) << log.toStdString() << QStringList(left.keys()).join(QLatin1Char(' ')).toStdString();
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        QFile::remove(drives.host(QStringLiteral("C:\\logs\\formfull.log")));
    }
}

// A wrong fixed password fails restore and verify and leaves their targets as they were, for
// encrypted gzip copies and for zip archives whose names are encrypted (one for the run, one per
// folder); the right password restores.
TEST_F(RunFaults, AWrongPasswordLeavesRestoreAndVerifyTargetsUntouched)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha, the backed-up version");
    drives.write(QStringLiteral("C:\\data\\sub\\b.bin"), randomData(70000, 3));
    struct Case
    {
        const char *label;
        int destMode;
        QString source;    // what restore and verify read
        int toolMode;      // 0 separate files, 1 archive per folder, 2 one archive
        QString target;    // where the files of C:\data come back below C:\out
        QString reference; // what verify compares with
    };
    const Case cases[] = {
        {"gzip copies", 2, QStringLiteral("E:\\backup"), 0, QStringLiteral("C:\\out\\"), QStringLiteral("C:\\data")},
        {"one archive", 4, QStringLiteral("E:\\backup\\Z.zip"), 2, QStringLiteral("C:\\out\\data\\"), QStringLiteral("C:\\")},
        {"archive per folder", 7, QStringLiteral("E:\\backup\\data\\Z.zip"), 1, QStringLiteral("C:\\out\\"),
         QStringLiteral("C:\\data")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        QDir(drives.host(QStringLiteral("C:\\out"))).removeRecursively();
        const QString task = saveBackupTask(QStringLiteral("crypt"), c.destMode, true, QStringLiteral("right password"),
                                            QStringLiteral("C:\\data"), QStringLiteral("E:\\backup"), 0,
                                            [](TTaskSettings &s) {
                                                s.ZipName = QStringLiteral("Z");
                                                s.EncNames = true;
                                            });
        ASSERT_EQ(orvane({QStringLiteral("/force"), task}), 0);
        if (c.toolMode == 0)
            ASSERT_TRUE(QFile::exists(drives.host(QStringLiteral("E:\\backup\\a.txt.gze"))));
        else
            ASSERT_TRUE(QFile::exists(drives.host(c.source)));

        // a restore target that already holds other versions of the files
        drives.write(c.target + QStringLiteral("a.txt"), "alpha, what the user has now");
        drives.write(c.target + QStringLiteral("sub\\b.bin"), "beta, what the user has now");
        const auto target = snapshot(drives.host(QStringLiteral("C:\\out")));
        const auto backup = snapshot(drives.host(QStringLiteral("E:\\backup")));

        TRestoreSettings r;
        InitRestoreSettings(r);
        r.Source = c.source;
        r.RestoreMode = c.toolMode;
        r.DestDir = QStringLiteral("C:\\out");
        r.Overwrite = 0; // replace everything
        r.Password = QStringLiteral("wrong password");
        r.LogMode = 2;
        r.LogName = QStringLiteral("C:\\logs\\restore.log");
        QFile::remove(drives.host(r.LogName));
        ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
        EXPECT_NE(orvane({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")}), 0);
        EXPECT_EQ(snapshot(drives.host(QStringLiteral("C:\\out"))), target);
        EXPECT_TRUE(logOf(QStringLiteral("restore.log")).contains(QLatin1String("Decryption failed")))
            << logOf(QStringLiteral("restore.log")).toStdString();

        TVerifySettings v;
        InitVerifySettings(v);
        v.Source = c.source;
        v.VerifyMode = c.toolMode;
        v.Origin = false;
        v.DestDir = c.reference;
        v.Password = QStringLiteral("wrong password");
        v.LogMode = 2;
        v.LogName = QStringLiteral("C:\\logs\\verify.log");
        QFile::remove(drives.host(v.LogName));
        ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\v.vfj"), v));
        EXPECT_NE(orvane({QStringLiteral("/verify"), QStringLiteral("C:\\Tasks\\v.vfj")}), 0);
        EXPECT_EQ(snapshot(drives.host(QStringLiteral("E:\\backup"))), backup);
        EXPECT_TRUE(logOf(QStringLiteral("verify.log")).contains(QLatin1String("Decryption failed")))
            << logOf(QStringLiteral("verify.log")).toStdString();

        // the right password restores and verifies
        r.Password = QStringLiteral("right password");
        ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
        EXPECT_EQ(orvane({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")}), 0);
        EXPECT_EQ(drives.read(c.target + QStringLiteral("a.txt")), QByteArray("alpha, the backed-up version"));
        v.Password = QStringLiteral("right password");
        ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\v.vfj"), v));
        EXPECT_EQ(orvane({QStringLiteral("/verify"), QStringLiteral("C:\\Tasks\\v.vfj")}), 0);
    }
}

// A removable drive whose volume is not mounted (its folder is no mount point) is missing, never
// an empty folder: as a source the backup ends with 3 and its synchronisation keeps the backup;
// as a destination the run ends with 2 and writes nothing; the restore run that reads it fails
// and the clean-up run that compares with it deletes nothing. A fixed drive on a plain folder
// is used as it is.
TEST_F(RunFaults, UnmountedRemovableDriveIsMissingNeverEmpty)
{
    drives.addDrive('F');
    drives.setType('F', win::DriveRemovable);
    drives.write(QStringLiteral("F:\\data\\a.txt"), "alpha");
    drives.write(QStringLiteral("F:\\data\\sub\\b.txt"), "beta");
    drives.write(QStringLiteral("C:\\data\\c.txt"), "gamma");
    const QString fromF = saveBackupTask(QStringLiteral("fromf"), 2, false, {}, QStringLiteral("F:\\data"),
                                         QStringLiteral("E:\\backup"), 1);
    const QString toF = saveBackupTask(QStringLiteral("tof"), 2, false, {}, QStringLiteral("C:\\data"),
                                       QStringLiteral("F:\\backup"), 1);
    // mounted (the mount is not checked): whole backups both ways
    ASSERT_EQ(orvane({QStringLiteral("/force"), fromF}), 0) << logOf(QStringLiteral("fromf.log")).toStdString();
    ASSERT_EQ(orvane({QStringLiteral("/force"), toF}), 0) << logOf(QStringLiteral("tof.log")).toStdString();
    const auto backupE = snapshot(drives.host(QStringLiteral("E:\\backup")));
    ASSERT_EQ(backupE.size(), 2);
    ASSERT_TRUE(QFile::exists(drives.host(QStringLiteral("F:\\backup\\c.txt"))));

    // the volume goes; its folder stays, empty but for what was written there before
    drives.setMountChecked('F', true);
    const auto folderF = snapshot(drives.root('F'));
    EXPECT_EQ(orvane({QStringLiteral("/force"), fromF}), 3) << logOf(QStringLiteral("fromf.log")).toStdString();
    EXPECT_EQ(snapshot(drives.host(QStringLiteral("E:\\backup"))), backupE);
    drives.write(QStringLiteral("C:\\data\\d.txt"), "delta");
    EXPECT_EQ(orvane({QStringLiteral("/force"), toF}), 2) << logOf(QStringLiteral("tof.log")).toStdString();
    EXPECT_EQ(snapshot(drives.root('F')), folderF);

    // restore from it into a folder it would synchronise
    drives.write(QStringLiteral("C:\\out\\mine.txt"), "the user's own");
    const auto out = snapshot(drives.host(QStringLiteral("C:\\out")));
    TRestoreSettings r;
    InitRestoreSettings(r);
    r.Source = QStringLiteral("F:\\backup");
    r.DestDir = QStringLiteral("C:\\out");
    r.Overwrite = 0;
    r.SyncMode = true;
    r.LogMode = 2;
    r.LogName = QStringLiteral("C:\\logs\\restore.log");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
    EXPECT_NE(orvane({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")}), 0)
        << logOf(QStringLiteral("restore.log")).toStdString();
    EXPECT_EQ(snapshot(drives.host(QStringLiteral("C:\\out"))), out);

    // a clean-up that synchronises the backup with the missing source
    TCleanupSettings c;
    InitCleanupSettings(c);
    c.Directory = QStringLiteral("E:\\backup");
    c.AgeMode = 0;
    c.SyncMode = 2;
    c.SyncDir = QStringLiteral("F:\\data");
    c.LogMode = 2;
    c.LogName = QStringLiteral("C:\\logs\\cleanup.log");
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\c.cuj"), c));
    // no origin to compare with: nothing done of what was asked, which is no success
    EXPECT_EQ(orvane({QStringLiteral("/clean"), QStringLiteral("C:\\Tasks\\c.cuj")}), 3)
        << logOf(QStringLiteral("cleanup.log")).toStdString();
    EXPECT_EQ(snapshot(drives.host(QStringLiteral("E:\\backup"))), backupE);
    EXPECT_TRUE(logOf(QStringLiteral("cleanup.log")).contains(QLatin1String("Origin not found or empty")))
        << logOf(QStringLiteral("cleanup.log")).toStdString();

    // a fixed drive on a plain folder is used as it is
    drives.setType('F', win::DriveFixed);
    EXPECT_EQ(orvane({QStringLiteral("/force"), fromF}), 0) << logOf(QStringLiteral("fromf.log")).toStdString();
    EXPECT_EQ(snapshot(drives.host(QStringLiteral("E:\\backup"))), backupE);
}

// The private temporary folder lies outside every drive: large files compressed and encrypted
// are backed up and restored through it, and nothing is left in it or in the working folder.
TEST_F(RunFaults, LargeEncryptedCopiesWithATemporaryFolderNoDriveHolds)
{
    QByteArray big;
    big.reserve(51 * 1024 * 1024);
    for (int i = 0; big.size() < 51 * 1024 * 1024; ++i)
        big += QByteArray::number(i) + " some text that compresses well\n";
    drives.write(QStringLiteral("C:\\data\\big.txt"), big);
    const QString tmp = dir.file(QStringLiteral("hosttmp"));
    QDir().mkpath(tmp);
    const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
    auto run = [&](const QStringList &args) {
        return orvtest::ProgramRun()
            .args(orvtest::headlessOptions(ini) + args)
            .drives(drives)
            .env(QStringLiteral("TMPDIR"), tmp)
            .workDir(dir.path())
            .run()
            .exitCode;
    };
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    const QString task = saveBackupTask(QStringLiteral("bigcrypt"), 2, true, QStringLiteral("pass word"));
    ASSERT_EQ(run({QStringLiteral("/force"), task}), 0) << logOf(QStringLiteral("bigcrypt.log")).toStdString();
    ASSERT_TRUE(QFile::exists(drives.host(QStringLiteral("E:\\backup\\big.txt.gze"))));

    TRestoreSettings r;
    InitRestoreSettings(r);
    r.Source = QStringLiteral("E:\\backup");
    r.DestDir = QStringLiteral("C:\\out");
    r.Password = QStringLiteral("pass word");
    r.LogMode = 2;
    r.LogName = QStringLiteral("C:\\logs\\restore.log");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
    EXPECT_EQ(run({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")}), 0)
        << logOf(QStringLiteral("restore.log")).toStdString();
    EXPECT_TRUE(drives.read(QStringLiteral("C:\\out\\big.txt")) == big);

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    QDirIterator left(tmp, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList leftovers;
    while (left.hasNext())
        leftovers.append(left.next());
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(QLatin1Char(' ')).toStdString();
}
