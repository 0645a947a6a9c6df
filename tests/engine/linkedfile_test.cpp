// A symbolic link to a file among the sources is backed up with the file it points to, and its
// copy follows that file: a change of the file reaches the next run's copy, an unchanged file is
// up to date, in the separate-file modes and in the archive-bit mode.
#include "EngineFixture.h"

#include "foundation/FileUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

using namespace orvtest;

namespace {

using LinkedFileTest = EngineTest;

TEST_F(LinkedFileTest, TheCopyOfALinkedFileFollowsTheFile)
{
    struct Case
    {
        const char *name;
        bool compress, archiveBit;
        const char *stored;
    };
    for (const Case &c : {Case{"plain copies", false, false, "E:\\backup\\link.txt"},
                          Case{"gzip copies", true, false, "E:\\backup\\link.txt.gz"},
                          Case{"archive bit", false, true, "E:\\backup\\link.txt"}}) {
        SCOPED_TRACE(c.name);
        QDir(drives.host(QStringLiteral("C:\\data"))).removeRecursively();
        QDir(drives.host(QStringLiteral("C:\\elsewhere"))).removeRecursively();
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        const QString target = drives.write(QStringLiteral("C:\\elsewhere\\notes.txt"), "first notes");
        drives.write(QStringLiteral("C:\\data\\plain.txt"), "plain");
        ASSERT_TRUE(QFile::link(target, drives.host(QStringLiteral("C:\\data\\link.txt"))));
        task.Sources.Clear();
        addSource(QStringLiteral("C:\\data"));
        task.Settings.DestMode = StorageModes::OneDir;
        task.Settings.Compress = c.compress;
        task.Settings.UseArchive = c.archiveBit;
        task.Settings.ResetArchive = c.archiveBit;
        task.Settings.NoCompressTypes.clear();

        host.Exit = 0;
        run();
        ASSERT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(copied, 2);
        if (!c.compress) {
            EXPECT_EQ(drives.read(QString::fromLatin1(c.stored)), QByteArray("first notes"));
        }

        // the user edits the file through its other name
        drives.write(QStringLiteral("C:\\elsewhere\\notes.txt"), "second notes, longer");
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
        }
        clearLog();
        run();
        ASSERT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(copied, 1) << logText().toStdString();
        if (!c.compress) {
            EXPECT_EQ(drives.read(QString::fromLatin1(c.stored)), QByteArray("second notes, longer"));
        }

        // unchanged: nothing to copy
        clearLog();
        run();
        ASSERT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(copied, 0) << logText().toStdString();
    }
}

} // namespace
