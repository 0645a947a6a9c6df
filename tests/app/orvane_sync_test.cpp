// The real orvane synchronises a local destination after the copy of a backup task file run from
// its command line, keeps the examined-file counter in the task file, and leaves the destination
// alone when the source folder is gone.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "tasks/TaskFile.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include "foundation/ProgramContext.h"

namespace {

class OrvaneSync : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    orvtest::TempDir dir;

    int orvane(const QString &task)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        const QStringList args = QStringList{QStringLiteral("/force")} + orvtest::headlessOptions(ini) + QStringList{task};
        return orvtest::ProgramRun().args(args).drives(drives).workDir(dir.path()).run().exitCode;
    }

    QString makeTask()
    {
        TTaskFile task(ProgramContext());
        task.Settings.Destination = QStringLiteral("E:\\backup");
        task.Settings.DestMode = StorageModes::Origin;
        task.Settings.SyncMode = 1;
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), sdmNormal);
        e->SPath = QStringLiteral("C:\\data");
        e->VPath = e->SPath;
        task.Sources.Add(std::move(e));
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        EXPECT_TRUE(task.SaveTaskFile(QStringLiteral("C:\\Tasks\\sync.buj")));
        return QStringLiteral("C:\\Tasks\\sync.buj");
    }
    bool inDest(const QString &rel) { return QFileInfo::exists(drives.host(QStringLiteral("E:\\backup\\data\\") + rel)); }
};

} // namespace

TEST_F(OrvaneSync, OrphansGoAndTheCounterIsKept)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "a");
    drives.write(QStringLiteral("C:\\data\\docs\\b.txt"), "b");
    const QString task = makeTask();
    ASSERT_EQ(orvane(task), 0);
    EXPECT_TRUE(inDest(QStringLiteral("a.txt")));
    EXPECT_TRUE(inDest(QStringLiteral("docs\\b.txt")));

    QFile::remove(drives.host(QStringLiteral("C:\\data\\a.txt")));
    QDir(drives.host(QStringLiteral("C:\\data\\docs"))).removeRecursively();
    drives.write(QStringLiteral("C:\\data\\c.txt"), "c");
    ASSERT_EQ(orvane(task), 0);
    EXPECT_FALSE(inDest(QStringLiteral("a.txt")));
    EXPECT_FALSE(inDest(QStringLiteral("docs")));
    EXPECT_TRUE(inDest(QStringLiteral("c.txt")));
    TTaskFile stored(ProgramContext());
    ASSERT_TRUE(stored.LoadTaskFile(task, true, iaQuiet));
    EXPECT_EQ(stored.Sources[0].SyncCount, 3u); // a.txt, c.txt, and the file of docs, which went as a whole
}

TEST_F(OrvaneSync, MissingSourceLeavesTheBackup)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "a");
    const QString task = makeTask();
    ASSERT_EQ(orvane(task), 0);
    QDir(drives.host(QStringLiteral("C:\\data"))).removeRecursively();
    EXPECT_EQ(orvane(task), 3);
    EXPECT_TRUE(inDest(QStringLiteral("a.txt")));
}
