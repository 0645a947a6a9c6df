// Second runs over more folders than the walk reads ahead: every folder's changes are seen
// whether its listings were read ahead (the first subfolders of the next folder too) or when the
// walk came to it (a destination folder there
// only in another case is read the ordinary way), and the run's own destination inside the
// source is never read as source.
#include "EngineFixture.h"

#include "foundation/FileUtils.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

using namespace orvtest;

namespace {

struct ReadAheadTest : EngineTest
{
    // A run over the tree of `files` files that copies `copies` of them, without an error.
    void runCopying(int files, int copies)
    {
        clearLog();
        run();
        ASSERT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(copied, copies) << logText().toStdString();
        EXPECT_EQ(processed, files + 1);
        EXPECT_EQ(errors, 0);
    }
};

void setTime(const QString &path, qint64 seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << qPrintable(path);
}

TEST_F(ReadAheadTest, EveryFolderOfASecondRunIsComparedWithItsOwnDestination)
{
    // 12 folders of 3 files, each with a subfolder of one file: more than the folders read ahead
    // at every level.
    const int folders = 12;
    const int files = writeFolderTree(folders);
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::Origin;
    run();
    ASSERT_EQ(host.Exit, 0) << logText().toStdString();
    ASSERT_EQ(copied, files);

    run();
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(processed, files);

    // Changes in the first folder, in folders well behind the first ones read ahead, and in a
    // subfolder; a destination folder (and one below it) renamed to another case stays the copy.
    const QString dst = drives.host(QStringLiteral("E:\\backup\\data"));
    drives.write(QStringLiteral("C:\\data\\f00\\n1.txt"), "changed in the first folder");
    setTime(dst + QStringLiteral("/f00/n1.txt"), 1500000000); // the copy is older
    drives.write(QStringLiteral("C:\\data\\f10\\n2.txt"), "changed behind the folders read ahead");
    setTime(dst + QStringLiteral("/f10/n2.txt"), 1500000000); // the copy is older
    drives.write(QStringLiteral("C:\\data\\f09\\sub\\deep.txt"), "changed deeper");
    setTime(dst + QStringLiteral("/f09/sub/deep.txt"), 1500000000); // the copy is older
    ASSERT_TRUE(QFile::remove(dst + QStringLiteral("/f07/n0.txt")));
    drives.write(QStringLiteral("C:\\data\\f11\\new.txt"), "new");
    ASSERT_TRUE(QDir().rename(dst + QStringLiteral("/f05"), dst + QStringLiteral("/F05")));
    ASSERT_TRUE(QDir().rename(dst + QStringLiteral("/f06/sub"), dst + QStringLiteral("/f06/SUB")));
    ASSERT_NO_FATAL_FAILURE(runCopying(files, 5));
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\data\\f00\\n1.txt")), "changed in the first folder");
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\data\\f10\\n2.txt")), "changed behind the folders read ahead");
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\data\\f09\\sub\\deep.txt")), "changed deeper");
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\data\\f07\\n0.txt")), "file 70");
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\data\\f11\\new.txt")), "new");
    // the folders in another case were compared, not copied into a second spelling
    EXPECT_FALSE(QFileInfo::exists(dst + QStringLiteral("/f05")));
    EXPECT_FALSE(QFileInfo::exists(dst + QStringLiteral("/f06/sub")));
    EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(QLatin1Char(' ')).toStdString();

    runCopying(files, 0);
}

TEST_F(ReadAheadTest, FirstSubfoldersOfTheNextFolderReadEarlySeeTheirChanges)
{
    // 3 folders of 7 subfolders of 2 files: the walk reads the first subfolders of each next
    // folder while it is in the last subfolders of the one before.
    for (int d = 0; d < 3; ++d)
        for (int g = 0; g < 7; ++g)
            for (int i = 0; i < 2; ++i)
                drives.write(QStringLiteral("C:\\data\\d%1\\g%2\\n%3.txt").arg(d).arg(g).arg(i),
                             QByteArray("file ") + QByteArray::number(d * 100 + g * 10 + i));
    const int files = 3 * 7 * 2;
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::Origin;
    run();
    ASSERT_EQ(host.Exit, 0) << logText().toStdString();
    ASSERT_EQ(copied, files);

    // In the first subfolders of the second and third folders: a changed file, a copy removed,
    // a new file, a destination folder removed and one in another case.
    const QString dst = drives.host(QStringLiteral("E:\\backup\\data"));
    drives.write(QStringLiteral("C:\\data\\d1\\g0\\n1.txt"), "changed");
    setTime(dst + QStringLiteral("/d1/g0/n1.txt"), 1500000000); // the copy is older
    ASSERT_TRUE(QFile::remove(dst + QStringLiteral("/d1/g1/n0.txt")));
    drives.write(QStringLiteral("C:\\data\\d2\\g0\\new.txt"), "new");
    ASSERT_TRUE(QDir(dst + QStringLiteral("/d2/g1")).removeRecursively());
    ASSERT_TRUE(QDir().rename(dst + QStringLiteral("/d2/g2"), dst + QStringLiteral("/d2/G2")));
    ASSERT_NO_FATAL_FAILURE(runCopying(files, 5));
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\data\\d1\\g0\\n1.txt")), "changed");
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\data\\d1\\g1\\n0.txt")), "file 110");
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\data\\d2\\g0\\new.txt")), "new");
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\data\\d2\\g1\\n1.txt")), "file 211");
    // the folder in another case was compared, not copied into a second spelling
    EXPECT_FALSE(QFileInfo::exists(dst + QStringLiteral("/d2/g2")));

    runCopying(files, 0);
}

TEST_F(ReadAheadTest, OwnDestinationInsideTheSourceIsNotWalked)
{
    for (int f = 0; f < 8; ++f)
        drives.write(QStringLiteral("C:\\data\\f%1\\a.txt").arg(f), "a");
    addSource(QStringLiteral("C:\\data"));
    task.Settings.Destination = QStringLiteral("C:\\data\\f3\\backup");
    task.Settings.DestMode = StorageModes::Origin;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        run();
        ASSERT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(copied, pass == 0 ? 8 : 0);
        EXPECT_EQ(processed, 8);
    }
    EXPECT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("C:\\data\\f3\\backup\\data\\f3\\backup"))));
}

} // namespace
