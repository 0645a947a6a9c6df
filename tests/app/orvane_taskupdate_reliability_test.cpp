// The real orvane updates the task file after a run (counters, run count, last backup). When the
// volume of the task file is full, the file stays whole and the run log says the update failed.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "tasks/TaskFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>
#include "foundation/ProgramContext.h"

namespace {

// Builds a one-folder backup task on a small tmpfs that stands in for drive T, fills that tmpfs,
// then runs the program on the task. Drive C holds the source, the backup and the log, so only the
// task file's volume runs out of room. The fixture keeps the mount path so that its destructor can
// undo the mount however the test ends.
class TaskUpdate : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("T")}};
    orvtest::TempDir dir;
    QString mounted;

    ~TaskUpdate() override
    {
        // Runs before the members are destroyed, so the tmpfs is detached before `dir` goes. An
        // empty path means nothing was mounted, as after a skip.
        if (!mounted.isEmpty())
            ::umount2(mounted.toLocal8Bit().constData(), MNT_DETACH);
    }
};

} // namespace

TEST_F(TaskUpdate, AFullVolumeKeepsTheTaskFileWholeAndTheLogSaysSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small volume needs root";
    const QString mountPoint = dir.file(QStringLiteral("tasks"));
    QDir().mkpath(mountPoint);
    if (::mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    // Set only once the mount has succeeded, so the destructor never unmounts a plain folder.
    mounted = mountPoint;
    drives.setRoot(QLatin1Char('T'), mountPoint);

    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha");
    TTaskFile task(ProgramContext());
    task.ResetTask();
    task.Settings.Destination = QStringLiteral("C:\\backup");
    task.Settings.DestMode = StorageModes::Origin;
    task.Settings.TaskLogMode = 1;
    task.Settings.TaskLogName = QStringLiteral("C:\\logs\\update.log");
    auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
    e->SPath = e->VPath = QStringLiteral("C:\\data");
    task.Sources.Add(std::move(e));
    const QString file = QStringLiteral("T:\\update.buj");
    ASSERT_TRUE(task.SaveTaskFile(file));
    const QByteArray before = drives.read(file);

    // the volume fills up: no room for the rewritten file
    {
        QFile filler(mountPoint + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // 256k holds 64 blocks of 4096 bytes, less what the task file takes. QFile buffers writes,
        // so a full volume may show only at the flush.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

    const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
    const orvtest::ProgramResult r = orvtest::ProgramRun()
                                         .args(QStringList{QStringLiteral("/force")} + orvtest::headlessOptions(ini)
                                               + QStringList{file})
                                         .drives(drives)
                                         .workDir(dir.path())
                                         .run();
    // The backup itself succeeded, so the failed update must not change the exit code.
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\backup\\data\\a.txt")), QByteArray("alpha"));
    EXPECT_EQ(drives.read(file), before);
    const QString log = QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\update.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("  *** Could not update task file: \"T:\\update.buj\""))) << log.toStdString();
}
