// The real orvane synchronises a local destination after the copy of a backup task file run from
// its command line, keeps the examined-file counter in the task file, and leaves the destination
// alone when the source folder is gone.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "tasks/TaskFile.h"

#include "ToolRunFixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include "foundation/ProgramContext.h"

namespace {

class OrvaneSync : public ToolRunTest
{
protected:
    int orvane(const QString &task) { return ToolRunTest::orvane(QStringLiteral("force"), task); }

    QString makeTask()
    {
        TTaskFile task(ProgramContext());
        task.Settings.Destination = QStringLiteral("E:\\backup");
        task.Settings.DestMode = StorageModes::Origin;
        task.Settings.SyncMode = 1;
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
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
    ASSERT_TRUE(stored.LoadTaskFile(task, true, TInteraction::Quiet));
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

// A destination folder that holds the source itself (a task written by hand, or a destination
// that reaches the source's parent through a link): neither the synchronisation nor the clearing
// of the destination ever deletes a file of the source, and the run does not end as a success.
TEST_F(OrvaneSync, ADestinationHoldingTheSourceIsNeitherSynchronisedNorCleared)
{
    struct Case
    {
        const char *name;
        const char *destination;
        bool link;  // E:\backup is a link to C:\data
        bool clear; // clear the destination instead of synchronising it
    };
    for (const Case &c : {Case{"parent by name, synchronised", "C:\\data", false, false},
                          Case{"parent through a link, synchronised", "E:\\backup", true, false},
                          Case{"parent by name, cleared", "C:\\data", false, true},
                          Case{"parent through a link, cleared", "E:\\backup", true, true}}) {
        SCOPED_TRACE(c.name);
        QDir(drives.host(QStringLiteral("C:\\data"))).removeRecursively();
        QFile::remove(drives.host(QStringLiteral("E:\\backup")));
        drives.write(QStringLiteral("C:\\data\\docs\\precious.txt"), "precious");
        drives.write(QStringLiteral("C:\\data\\other.txt"), "other");
        if (c.link) {
            ASSERT_TRUE(QFile::link(drives.host(QStringLiteral("C:\\data")), drives.host(QStringLiteral("E:\\backup"))));
        }
        TTaskFile task(ProgramContext());
        task.Settings.Destination = QString::fromLatin1(c.destination);
        task.Settings.DestMode = StorageModes::OneDir;
        task.Settings.SyncMode = c.clear ? 0 : 1;
        task.Settings.ClearDest = c.clear; // "Full (new)"
        task.Settings.ResetArchive = c.clear;
        task.Settings.TaskLogMode = 2;
        task.Settings.TaskLogName = QStringLiteral("C:\\logs\\held.log");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\data\\docs");
        e->Selected = true;
        task.Sources.Add(std::move(e));
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        ASSERT_TRUE(task.SaveTaskFile(QStringLiteral("C:\\Tasks\\held.buj")));
        EXPECT_NE(orvane(QStringLiteral("C:\\Tasks\\held.buj")), 0);
        EXPECT_EQ(drives.read(QStringLiteral("C:\\data\\docs\\precious.txt")), QByteArray("precious"))
            << drives.read(task.Settings.TaskLogName).toStdString();
        EXPECT_EQ(drives.read(QStringLiteral("C:\\data\\other.txt")), QByteArray("other"));
        EXPECT_TRUE(drives.read(task.Settings.TaskLogName).contains("Overlapping directory was not"))
            << drives.read(task.Settings.TaskLogName).toStdString();
        QFile::remove(drives.host(task.Settings.TaskLogName));
    }
}
