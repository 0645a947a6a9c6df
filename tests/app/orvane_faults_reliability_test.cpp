// Faults met by whole runs of the real program: a destination volume that fills up during a
// backup, and restore and verify runs given the wrong password. Neither may damage what is
// already there, and neither may end as a success.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "tasks/TaskFile.h"
#include "tools/ToolTasks.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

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

    QString saveBackupTask(const QString &name, int destMode, bool compress, const QString &password)
    {
        TTaskFile task;
        task.ResetTask();
        TTaskSettings &s = task.Settings;
        s.Destination = QStringLiteral("E:\\backup");
        s.DriveId = QStringLiteral("Drive_?");
        s.TaskBufferSize = 4194304; // what a new task gets from the program's defaults
        s.DestMode = destMode;
        s.Compress = compress;
        s.Encrypt = !password.isEmpty();
        if (s.Encrypt) {
            s.FixPwd = true;
            s.SetCryptPwd(password);
        }
        s.TaskProtMode = 2;
        s.TaskLogName = QStringLiteral("C:\\logs\\") + name + QStringLiteral(".log");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), sdmNormal);
        e->SPath = e->VPath = QStringLiteral("C:\\data");
        e->Selected = true;
        task.Sources.Add(std::move(e));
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
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small volume needs root";
    const QString mountPoint = dir.file(QStringLiteral("small"));
    QDir().mkpath(mountPoint);
    if (::mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    mounted = mountPoint;
    drives.setRoot(QLatin1Char('E'), mountPoint);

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

TEST_F(RunFaults, AWrongPasswordLeavesRestoreAndVerifyTargetsUntouched)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha, the backed-up version");
    drives.write(QStringLiteral("C:\\data\\sub\\b.bin"), randomData(70000, 3));
    const QString task = saveBackupTask(QStringLiteral("crypt"), 2, true, QStringLiteral("right password"));
    ASSERT_EQ(orvane({QStringLiteral("/force"), task}), 0);
    ASSERT_TRUE(QFile::exists(drives.host(QStringLiteral("E:\\backup\\a.txt.gze"))));

    // a restore target that already holds other versions of the files
    drives.write(QStringLiteral("C:\\out\\a.txt"), "alpha, what the user has now");
    drives.write(QStringLiteral("C:\\out\\sub\\b.bin"), "beta, what the user has now");
    const auto target = snapshot(drives.host(QStringLiteral("C:\\out")));
    const auto backup = snapshot(drives.host(QStringLiteral("E:\\backup")));

    TRestoreSettings r;
    InitRestoreSettings(r);
    r.Source = QStringLiteral("E:\\backup");
    r.DestDir = QStringLiteral("C:\\out");
    r.Overwrite = 0; // replace everything
    r.Password = QStringLiteral("wrong password");
    r.LogMode = 2;
    r.LogName = QStringLiteral("C:\\logs\\restore.log");
    ASSERT_TRUE(SaveRestoreTask(QStringLiteral("C:\\Tasks\\r.rsj"), r));
    EXPECT_NE(orvane({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")}), 0);
    EXPECT_EQ(snapshot(drives.host(QStringLiteral("C:\\out"))), target);
    EXPECT_TRUE(logOf(QStringLiteral("restore.log")).contains(QLatin1String("Decryption failed")))
        << logOf(QStringLiteral("restore.log")).toStdString();

    TVerifySettings v;
    InitVerifySettings(v);
    v.Source = QStringLiteral("E:\\backup");
    v.Origin = false;
    v.DestDir = QStringLiteral("C:\\data");
    v.Password = QStringLiteral("wrong password");
    ASSERT_TRUE(SaveVerifyTask(QStringLiteral("C:\\Tasks\\v.vfj"), v));
    EXPECT_NE(orvane({QStringLiteral("/verify"), QStringLiteral("C:\\Tasks\\v.vfj")}), 0);
    EXPECT_EQ(snapshot(drives.host(QStringLiteral("E:\\backup"))), backup);

    // the right password restores
    r.Password = QStringLiteral("right password");
    ASSERT_TRUE(SaveRestoreTask(QStringLiteral("C:\\Tasks\\r.rsj"), r));
    EXPECT_EQ(orvane({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")}), 0);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\out\\a.txt")), QByteArray("alpha, the backed-up version"));
}
