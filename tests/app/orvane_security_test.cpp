// The real orvane keeps security copies of replaced files from the command line: a rotating
// counter over several runs, a raised counter limit, and the age limit with its minimum count.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "foundation/FileUtils.h"
#include "foundation/ProgramContext.h"
#include "tasks/ExtensionList.h"
#include "tasks/SecCopyNames.h"
#include "tasks/TaskFile.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Runs the built program as a separate process against a temporary C: drive and checks which
// numbered copies of one replaced file remain. A step writes a task file with a given suffix
// setting, changes the source file and starts the program, so task settings reach a run only
// through the saved file. The destination carries over from run to run, and each expectation
// therefore depends on all the edits and limits before it.
class OrvaneSecurity : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C")}};
    orvtest::TempDir dir;
    const QString taskName = QStringLiteral("C:\\Tasks\\secure.buj");
    const QString dest = QStringLiteral("C:\\bk\\");
    // Counts the edits so that each one gets a later file time than the one before.
    int generation = 0;

    int orvane()
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        const QStringList args = QStringList{QStringLiteral("/force")} + orvtest::headlessOptions(ini) + QStringList{taskName};
        return orvtest::ProgramRun().args(args).drives(drives).workDir(dir.path()).run().exitCode;
    }

    // The task: C:\data into one folder C:\bk, copies in place with the stored suffix value.
    void writeTask(const QString &storedSuffix)
    {
        TTaskFile task(ProgramContext());
        TTaskSettings &s = task.Settings;
        s.Destination = QStringLiteral("C:\\bk");
        s.DestMode = StorageModes::OneDir;
        s.TaskLogMode = 2;
        s.KeepBak = true;
        s.BakSec.DirMode = TSecDirMode::None;
        s.BakSec.DirPrefix = QStringLiteral("~");
        QString suffix = storedSuffix;
        // The parser takes the limits out of a modifiable copy of the text; FileSuffix is set only
        // afterwards, from what the call leaves in that copy.
        ParseSecSuffix(suffix, s.BakSec.MaxHist, s.BakSec.MinHist, s.BakSec.AgeInWeeks);
        s.BakSec.FileSuffix = suffix;
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = QStringLiteral("C:\\data");
        e->VPath = e->SPath;
        e->Selected = true;
        task.Sources.Add(std::move(e));
        ForceDirectories(QStringLiteral("C:\\Tasks"));
        ASSERT_TRUE(task.SaveTaskFile(taskName));
        // Loading the file again proves that the task can be read back before a run depends on it.
        TTaskFile check(ProgramContext());
        ASSERT_TRUE(check.LoadTaskFile(taskName, true, TInteraction::None));
        ASSERT_EQ(check.Sources.Count(), 1);
        ASSERT_EQ(check.Settings.Destination, s.Destination);
    }

    void edit(const QByteArray &data)
    {
        const QString path = QStringLiteral("C:\\data\\r.txt");
        drives.write(path, data);
        // The first edit is dated one hour ahead, the seventh seven hours, so edits made within
        // the same second still differ in time.
        setAge(path, QDateTime::currentDateTime().addSecs(3600 * ++generation));
    }
    void setAge(const QString &path, const QDateTime &when)
    {
        QFile f(drives.host(path));
        // ReadWrite keeps the content, and the file must be open for its time to be set.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // The number is text because its width matters: "1" and "01" name different files.
    QByteArray copy(const QString &number) { return drives.read(dest + QStringLiteral("r.old-") + number + QStringLiteral(".txt")); }
    bool exists(const QString &name) { return FileExists(dest + name, false); }
};

} // namespace

TEST_F(OrvaneSecurity, RotatingCounterRaisedLimitAndAgeLimit)
{
    writeTask(QStringLiteral("old-#3"));
    edit("v1");
    ASSERT_EQ(orvane(), 0);
    // four edits, three kept versions
    for (const char *v : {"v2", "v3", "v4", "v5"}) {
        // Each run moves the replaced version to copy 1 and shifts the others up; when v5 arrives,
        // v1 falls off the end.
        edit(v);
        ASSERT_EQ(orvane(), 0);
    }
    EXPECT_EQ(drives.read(dest + QStringLiteral("r.txt")), QByteArray("v5"));
    EXPECT_EQ(copy(QStringLiteral("1")), QByteArray("v4"));
    EXPECT_EQ(copy(QStringLiteral("2")), QByteArray("v3"));
    EXPECT_EQ(copy(QStringLiteral("3")), QByteArray("v2"));
    EXPECT_FALSE(exists(QStringLiteral("r.old-4.txt")));

    // five kept, then twelve: the one-digit copies move to two digits
    writeTask(QStringLiteral("old-#5"));
    edit("v6");
    ASSERT_EQ(orvane(), 0);
    // Raising the limit brings nothing back: v5 to v2 now fill copies 1 to 4, and v1 stays lost.
    EXPECT_EQ(copy(QStringLiteral("4")), QByteArray("v2"));
    writeTask(QStringLiteral("old-#12"));
    edit("v7");
    ASSERT_EQ(orvane(), 0);
    EXPECT_EQ(copy(QStringLiteral("01")), QByteArray("v6"));
    EXPECT_EQ(copy(QStringLiteral("02")), QByteArray("v5"));
    EXPECT_EQ(copy(QStringLiteral("05")), QByteArray("v2"));
    // Copy 06 is absent because only five older versions, v6 to v2, are left.
    for (const char *gone : {"r.old-1.txt", "r.old-2.txt", "r.old-3.txt", "r.old-4.txt", "r.old-06.txt"})
        EXPECT_FALSE(exists(QLatin1String(gone))) << gone;

    // an age limit of one week and two kept: old copies go when the file is found up to date,
    // copy 1 stays however old
    writeTask(QStringLiteral("old-#12/1/2"));
    for (const char *n : {"01", "02", "03"})
        setAge(dest + QStringLiteral("r.old-") + QLatin1String(n) + QStringLiteral(".txt"),
               QDateTime::currentDateTime().addDays(-10));
    // No edit comes before this run, so no new copy is made and the numbers do not shift.
    ASSERT_EQ(orvane(), 0);
    EXPECT_EQ(copy(QStringLiteral("01")), QByteArray("v6"));
    EXPECT_FALSE(exists(QStringLiteral("r.old-02.txt")));
    EXPECT_FALSE(exists(QStringLiteral("r.old-03.txt")));
    // Copy 04 was not aged; it keeps its number although 02 and 03 are gone.
    EXPECT_EQ(copy(QStringLiteral("04")), QByteArray("v3"));
}
