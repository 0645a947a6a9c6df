// Runs that keep security copies of replaced files in every folder layout and delete old dated
// security folders, and runs that clear their destinations first (overlapping entries, once a
// day in archive-bit mode).
#include "EngineFixture.h"

#include "engine/SecurityCopies.h"
#include "foundation/FileUtils.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace orvtest;

namespace {

// Drives whole backup runs from C: to E:\backup and checks what they leave behind: the stored
// files, the security copies of replaced versions, the cleared folders and the log text. A test
// writes sources through change() or drives.write(), adjusts the task settings, calls run() and
// reads the destination back. Settings and destination contents carry over from one run to the
// next inside a test, so the later steps rely on the earlier ones. Call change() before each run
// that has to replace a file, since it gives the source a later write time than before.
class SecurityRunTest : public EngineTest
{
protected:
    // New content with a write time later than the stored copy's.
    void change(const QString &path, const QByteArray &data)
    {
        drives.write(path, data);
        QFile f(drives.host(path));
        // ReadWrite opens the file without truncating it, so the bytes just written survive while
        // the time is set. A failing ASSERT leaves only change(), not the calling test.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The time is set after the write, which would otherwise reset it. The pre-increment puts
        // the first change one hour ahead of now and the second two hours ahead, so versions
        // written within the same second still differ clearly.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(3600 * ++generation),
                                  QFileDevice::FileModificationTime));
    }
    bool exists(const QString &path) { return FileExists(path, false); }
    // Removes the destination folder itself through its host path, so the next run starts with
    // nothing stored.
    void wipeDestination() { QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively(); }
    // Grows through the whole test and is not reset by wipeDestination(); the six layouts with two
    // changes each take it to 12.
    int generation = 0;
};

} // namespace

TEST_F(SecurityRunTest, EveryFolderLayoutOfAReplacedFile)
{
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd");
    struct Case
    {
        TSecDirMode mode;
        QString copy;
    };
    // The stored file is E:\backup\Drive_C\data\sub\b.txt. The layouts differ in the level at
    // which the security folder is inserted, and the levels below that point are repeated inside
    // it: SepDir inserts at the entry's folder and keeps sub, RootDir inserts at E:\backup and
    // keeps Drive_C\data\sub.
    const Case cases[] = {
        {TSecDirMode::None, QStringLiteral("E:\\backup\\Drive_C\\data\\sub\\b.old.txt")},
        {TSecDirMode::SubDir, QStringLiteral("E:\\backup\\Drive_C\\data\\sub\\~bak\\b.old.txt")},
        {TSecDirMode::SepDir, QStringLiteral("E:\\backup\\Drive_C\\data\\~bak\\sub\\b.old.txt")},
        {TSecDirMode::RootDir, QStringLiteral("E:\\backup\\~bak\\Drive_C\\data\\sub\\b.old.txt")},
        {TSecDirMode::RootDate, QStringLiteral("E:\\backup\\Drive_C\\~bak-") + today + QStringLiteral("\\data\\sub\\b.old.txt")},
        {TSecDirMode::RootDrive, QStringLiteral("E:\\backup\\Drive_C\\~bak\\data\\sub\\b.old.txt")},
    };
    addSource(QStringLiteral("C:\\data"));
    // This mode adds the Drive_C level, without which RootDir and RootDrive would expect the same
    // folder.
    task.Settings.DestMode = StorageModes::Drives;
    task.Settings.KeepBak = true;
    task.Settings.BakSec.DirPrefix = QStringLiteral("~");
    task.Settings.BakSec.DirSuffix = QStringLiteral("bak");
    task.Settings.BakSec.FileSuffix = QStringLiteral("old");
    // With one copy and no # in the suffix there is no counter, so the name is plainly b.old.txt.
    task.Settings.BakSec.MaxHist = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.copy.toStdString());
        // Without the wipe, the first run of a case would already replace the "second" left by the
        // case before it, instead of storing a new file.
        wipeDestination();
        task.Settings.BakSec.DirMode = c.mode;
        change(QStringLiteral("C:\\data\\sub\\b.txt"), "first");
        run();
        change(QStringLiteral("C:\\data\\sub\\b.txt"), "second");
        clearLog();
        run();
        EXPECT_EQ(errors, 0) << logText().toStdString();
        EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\Drive_C\\data\\sub\\b.txt")), QByteArray("second"));
        EXPECT_EQ(drives.read(c.copy), QByteArray("first"));
    }

    // Dated folders older than the limit go after the entry; younger ones and other names stay.
    const QString old = QStringLiteral("E:\\backup\\Drive_C\\~bak-") + QDate::currentDate().addDays(-15).toString(u"yyyy-MM-dd");
    // The limit of 2 weeks is 14 days: the folder dated 15 days back is past it, the one dated 6
    // days back is within it.
    const QString young = QStringLiteral("E:\\backup\\Drive_C\\~bak-") + QDate::currentDate().addDays(-6).toString(u"yyyy-MM-dd");
    drives.write(old + QStringLiteral("\\data\\x.txt"), "x");
    drives.write(young + QStringLiteral("\\data\\x.txt"), "x");
    // The loop ended with RootDrive, whose folder names carry no date, so the mode has to return
    // to RootDate for old folders to be searched. The source is unchanged since the last run, so
    // the deletion doesn't depend on a replacement.
    task.Settings.BakSec.DirMode = TSecDirMode::RootDate;
    task.Settings.BakSec.AgeInWeeks = 2;
    clearLog();
    run();
    EXPECT_FALSE(DirectoryExists(old, false)) << logText().toStdString();
    EXPECT_TRUE(DirectoryExists(young, false));
    EXPECT_TRUE(logText().contains(QStringLiteral("Delete directories with security backups older than 2 weeks")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Directory was deleted: \"") + old + QLatin1Char('"')));
}

TEST_F(SecurityRunTest, CounterThroughRunsAndTheLog)
{
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::OneDir;
    task.Settings.TaskLogMode = 2; // long log: the moved copy gets its own line
    task.Settings.KeepBak = true;
    task.Settings.BakSec.DirMode = TSecDirMode::SubDir;
    task.Settings.BakSec.DirPrefix = QStringLiteral("$");
    task.Settings.BakSec.DirSuffix = QStringLiteral("sec");
    task.Settings.BakSec.FileSuffix = QStringLiteral("v#");
    // Two is the smallest limit at which the # counts; a limit of 1 isn't treated as a numbered
    // history.
    task.Settings.BakSec.MaxHist = 2;
    // Run 1 stores "1" and has nothing to replace. Run 2 moves "1" to r.v1.txt. Run 3 moves that
    // copy on to r.v2.txt and puts "2" in r.v1.txt, so the lowest number is the newest copy.
    for (const char *v : {"1", "2", "3"}) {
        change(QStringLiteral("C:\\data\\r.txt"), v);
        clearLog();
        run();
    }
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\$sec\\r.v1.txt")), QByteArray("2"));
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\$sec\\r.v2.txt")), QByteArray("1"));
    EXPECT_TRUE(logText().contains(QStringLiteral("File \"r.txt\" was moved to: \"$sec\\r.v1.txt\"")))
        << logText().toStdString();
}

TEST_F(SecurityRunTest, ClearingSparesOverlapsAndUnavailableEntries)
{
    drives.write(QStringLiteral("C:\\src\\a.txt"), "a");
    drives.write(QStringLiteral("C:\\src\\inner\\b.txt"), "b");
    drives.write(QStringLiteral("C:\\other\\c.txt"), "c");
    addSource(QStringLiteral("C:\\src"));
    // This entry's destination lies inside that of the first, so clearing it again would delete
    // files the first entry has just stored.
    addSource(QStringLiteral("C:\\src\\inner"));
    // No such folder is created, which makes this the unavailable entry: its earlier backup must
    // stay, as there is nothing to replace it with.
    addSource(QStringLiteral("C:\\missing"));
    task.Settings.DestMode = StorageModes::Origin;
    task.Settings.ClearDest = true;
    drives.write(QStringLiteral("E:\\backup\\src\\stale.txt"), "old");
    drives.write(QStringLiteral("E:\\backup\\src\\inner\\stale.txt"), "old");
    drives.write(QStringLiteral("E:\\backup\\missing\\keep.txt"), "keep");
    run();
    const QString log = logText();
    EXPECT_FALSE(exists(QStringLiteral("E:\\backup\\src\\stale.txt")));
    EXPECT_FALSE(exists(QStringLiteral("E:\\backup\\src\\inner\\stale.txt"))); // cleared with the first entry
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\src\\inner\\b.txt")), QByteArray("b"));
    EXPECT_TRUE(log.contains(QStringLiteral("Overlapping directory was not deleted: \"E:\\backup\\src\\inner\"")));
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\missing\\keep.txt")), QByteArray("keep"));
    // The count includes subfolders: stale.txt in src and stale.txt in src\inner.
    EXPECT_TRUE(log.contains(QStringLiteral("Contents of directory was deleted: \"E:\\backup\\src\" (2 files)")))
        << log.toStdString();

    // One folder for all entries: the second entry never clears what the first one wrote.
    task.Sources.Clear();
    addSource(QStringLiteral("C:\\src"));
    addSource(QStringLiteral("C:\\other"));
    task.Settings.DestMode = StorageModes::OneDir;
    // Drops the src and missing folders left by the first half, so only stale.txt is there to be
    // cleared.
    wipeDestination();
    drives.write(QStringLiteral("E:\\backup\\stale.txt"), "old");
    clearLog();
    run();
    EXPECT_FALSE(exists(QStringLiteral("E:\\backup\\stale.txt")));
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\a.txt")), QByteArray("a"));
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\c.txt")), QByteArray("c"));
    // Two entries with the very same destination count as overlapping too, not just nested ones.
    EXPECT_TRUE(logText().contains(QStringLiteral("Overlapping directory was not deleted: \"E:\\backup\"")));
}

TEST_F(SecurityRunTest, ClearingOnceADayInArchiveBitMode)
{
    drives.write(QStringLiteral("C:\\src\\a.txt"), "a");
    addSource(QStringLiteral("C:\\src"));
    task.Settings.DestMode = StorageModes::Origin;
    task.Settings.ClearDest = true;
    task.Settings.UseArchive = true;
    drives.write(QStringLiteral("E:\\backup\\src\\stale1.txt"), "old");
    run();
    EXPECT_FALSE(exists(QStringLiteral("E:\\backup\\src\\stale1.txt")));
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\src\\a.txt")), QByteArray("a"));

    // the same day: the time-stamp file of the first run says it was cleared today
    drives.write(QStringLiteral("E:\\backup\\src\\stale2.txt"), "old");
    run();
    EXPECT_TRUE(exists(QStringLiteral("E:\\backup\\src\\stale2.txt")));

    // a stamp of yesterday: cleared again
    ASSERT_TRUE(WriteTimestampFile(QStringLiteral("E:\\backup"), Now() - 1));
    // TDateTime counts in days, so the stamp is exactly one day back. stale2.txt is still there
    // from the run before, so the same file shows both the skipped and the repeated clearing.
    run();
    EXPECT_FALSE(exists(QStringLiteral("E:\\backup\\src\\stale2.txt")));

    // without archive bits every run clears
    task.Settings.UseArchive = false;
    // The run before has just cleared on this same day, so only the switched-off archive mode can
    // explain that this file goes.
    drives.write(QStringLiteral("E:\\backup\\src\\stale3.txt"), "old");
    run();
    EXPECT_FALSE(exists(QStringLiteral("E:\\backup\\src\\stale3.txt")));
}

TEST_F(SecurityRunTest, FileDateSuffixAndAFolderThatCannotBeMade)
{
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::OneDir;
    task.Settings.KeepBak = true;
    task.Settings.BakSec.DirMode = TSecDirMode::None;
    task.Settings.BakSec.FileSuffix = QStringLiteral("%fdate%");
    task.Settings.BakSec.MaxHist = 1;
    change(QStringLiteral("C:\\data\\r.txt"), "one");
    run();
    // Read before the next run, which moves this file away under a name built from this very time.
    const QDateTime stored = QFileInfo(drives.host(QStringLiteral("E:\\backup\\r.txt"))).lastModified();
    change(QStringLiteral("C:\\data\\r.txt"), "two");
    run();
    // the replaced copy's own write time, not the run's date
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\r.") + stored.toString(u"yyyy-MM-dd-HH-mm") + QStringLiteral(".txt")),
              QByteArray("one"));

    // A file stands where the security folder should be: the replaced version stays, the new
    // one is stored beside it, and both the folder and the replacement are reported.
    task.Settings.BakSec.DirMode = TSecDirMode::SubDir;
    task.Settings.BakSec.DirPrefix = QStringLiteral("~");
    task.Settings.BakSec.DirSuffix = QStringLiteral("bak");
    // A plain file holding the folder's name makes creating the folder fail.
    drives.write(QStringLiteral("E:\\backup\\~bak"), "in the way");
    change(QStringLiteral("C:\\data\\r.txt"), "three");
    clearLog();
    run();
    // The older version keeps its name and content, so a failed security copy costs neither
    // version.
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\r.txt")), QByteArray("two"));
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\r-dup.txt")), QByteArray("three"));
    EXPECT_TRUE(logText().contains(QStringLiteral("Could not create directory: \"E:\\backup\\~bak\"")))
        << logText().toStdString();
}

TEST_F(SecurityRunTest, OldDatedFoldersOfAnEntryInTheDestinationFolderItself)
{
    // One folder for all entries: a file of a subfolder keeps its dated copies below that
    // subfolder, and those folders age out too.
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::OneDir;
    task.Settings.KeepBak = true;
    task.Settings.BakSec.DirMode = TSecDirMode::RootDate;
    task.Settings.BakSec.DirPrefix = QStringLiteral("~");
    task.Settings.BakSec.DirSuffix = QStringLiteral("bak");
    // With no file suffix the copy keeps the name s.txt; the dated folder alone tells it from the
    // stored file.
    task.Settings.BakSec.FileSuffix.clear();
    task.Settings.BakSec.AgeInWeeks = 1;
    change(QStringLiteral("C:\\data\\sub\\s.txt"), "1");
    run();
    change(QStringLiteral("C:\\data\\sub\\s.txt"), "2");
    run();
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd");
    // The dated folder sits one level below the destination, which is Drive_C in the drive layout
    // but the subfolder sub here.
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\sub\\~bak-") + today + QStringLiteral("\\s.txt")), QByteArray("1"));

    // Eight days is just past the limit of one week.
    const QString old = QStringLiteral("~bak-") + QDate::currentDate().addDays(-8).toString(u"yyyy-MM-dd");
    drives.write(QStringLiteral("E:\\backup\\sub\\") + old + QStringLiteral("\\s.txt"), "x");
    // The second place to search: the destination folder itself, beside the subfolder's own dated
    // folder.
    drives.write(QStringLiteral("E:\\backup\\") + old + QStringLiteral("\\t.txt"), "x");
    run();
    EXPECT_FALSE(DirectoryExists(QStringLiteral("E:\\backup\\sub\\") + old, false));
    EXPECT_FALSE(DirectoryExists(QStringLiteral("E:\\backup\\") + old, false));
    // Today's folder is in the same place as the deleted one, so the date decides and not the
    // location.
    EXPECT_TRUE(DirectoryExists(QStringLiteral("E:\\backup\\sub\\~bak-") + today, false));
}
