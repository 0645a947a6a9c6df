// The finishing of new copies in a first backup: times and attributes reach the stored copy
// through the copy's own handle, and the copy takes a name the destination's listing did not hold
// in one rename that never replaces. A file that takes that name while the copy is made is never
// overwritten, and a temporary copy that is gone meanwhile is reported as before.
#include "EngineFixture.h"

#include "foundation/FileUtils.h"
#include "platform/WinAttributes.h"
#include "platform/WinFile.h"
#include "platform/WinPath.h"
#include "transfer/WinCopyThread.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <functional>

using namespace orvtest;

namespace {

// A real copy worker with something happening beside it: before (or after) its copy.
class MeddledWorker : public TWinCopyThread
{
public:
    MeddledWorker(const TCopyProps &p, TCopyOptions flags, std::function<void(const TCopyProps &)> before,
                  std::function<void(const TCopyProps &)> after, bool named)
        : TWinCopyThread(p.RName, p.TName, nullptr, flags, true, 65536), FProps(p), FBefore(std::move(before)),
          FAfter(std::move(after)), FNamed(named)
    {
    }

protected:
    void Execute() override
    {
        // (made under its temporary name, as where the system makes no file without a name)
        if (FNamed)
            SetUnnamedUntilDone(false);
        if (FBefore)
            FBefore(FProps);
        TWinCopyThread::Execute();
    }
    // Between the written copy and the name it takes (the last step of a copy made under its
    // temporary name; one made without a name has taken it already).
    void FinishCopy(quint32 code) override
    {
        if (FAfter)
            FAfter(FProps);
        TWinCopyThread::FinishCopy(code);
    }

private:
    TCopyProps FProps;
    std::function<void(const TCopyProps &)> FBefore, FAfter;
    bool FNamed;
};

class FirstCopyTest : public EngineTest
{
};

quint64 timeOf(int daysBack, int second) { return 133000000000000000ULL - quint64(daysBack) * 864000000000ULL + quint64(second) * 10000000ULL; }

} // namespace

TEST_F(FirstCopyTest, NewCopiesCarryTheSourceTimesAndAttributes)
{
    struct Source
    {
        const char *name;
        quint32 attributes;
        int daysBack;
    };
    const Source sources[] = {
        {"plain.txt", faArchive, 3},
        {"hidden.txt", faArchive | faHidden, 40},
        {"readonly.txt", faReadOnly, 400},
        {"system.dat", faSysFile | faArchive, 1},
    };
    addSource(QStringLiteral("C:\\data"));
    // A verified copy is read back after its times were set: the read must not move the access
    // time it was given.
    const std::pair<bool, bool> runs[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const auto &[creation, verify] : runs) {
        SCOPED_TRACE(std::string(creation ? "with creation times" : "write times only") + (verify ? ", verified" : ""));
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        task.Settings.CreationTime = creation;
        task.Settings.Verify = verify;
        for (const Source &s : sources) {
            const QString p = QStringLiteral("C:\\data\\") + QLatin1String(s.name);
            if (FileExists(p, false))
                ChangeFileAttr(p, faReadOnly, true, false);
            drives.write(p, QByteArray(1000, s.name[0]));
            const quint64 c = timeOf(s.daysBack + 5, 1), a = timeOf(s.daysBack, 7), w = timeOf(s.daysBack, 3);
            ASSERT_TRUE(win::setFileTimes(p, &c, &a, &w));
            ASSERT_EQ(FileSetAttr(p, s.attributes, false), 0);
        }
        clearLog();
        host.Exit = 0;
        run();
        ASSERT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(copied, 4);
        for (const Source &s : sources) {
            SCOPED_TRACE(s.name);
            const QString src = QStringLiteral("C:\\data\\") + QLatin1String(s.name);
            const QString copy = QStringLiteral("E:\\backup\\Drive_C\\data\\") + QLatin1String(s.name);
            // (the times first: reading the files below may move their access times)
            quint64 sc = 0, sw = 0, dc = 0, da = 0, dw = 0;
            ASSERT_TRUE(win::getFileTimes(src, &sc, nullptr, &sw));
            ASSERT_TRUE(win::getFileTimes(copy, &dc, &da, &dw));
            EXPECT_EQ(dw, sw);
            if (creation) {
                EXPECT_EQ(dc, sc);
                EXPECT_EQ(da, timeOf(s.daysBack, 7)); // the source's, as listed before its copy read it
            }
            EXPECT_EQ(drives.read(copy), drives.read(src));
            EXPECT_EQ(FileGetAttr(copy, false), FileGetAttr(src, false));
            EXPECT_TRUE(logText().contains(QStringLiteral("File was renamed: \"%1.tmp\" to \"%1\"").arg(QLatin1String(s.name))))
                << logText().toStdString();
        }
        EXPECT_EQ(temporaries(), QStringList());
        // Nothing to do on the next run: times and attributes are what the comparison expects.
        clearLog();
        run();
        EXPECT_EQ(copied, 0) << logText().toStdString();
        EXPECT_FALSE(logText().contains(QStringLiteral("Attributes changed"))) << logText().toStdString();
    }
}

TEST_F(FirstCopyTest, ANameTakenOrATemporaryCopyGoneMeanwhileIsHandledAsBefore)
{
    const QString src = QStringLiteral("C:\\data\\report.txt");
    const QString stored = QStringLiteral("E:\\backup\\Drive_C\\data\\report.txt");
    addSource(QStringLiteral("C:\\data"));
    struct Case
    {
        const char *what;
        std::function<void(const TCopyProps &)> before, after;
        bool stored;        // the new copy is under the stored name
        const char *dup;    // or under this replacement name
        bool error;
        bool named = false; // the copy is made under its temporary name (else without a name)
    };
    const auto writeStored = [this](const TCopyProps &p) { drives.write(p.EName, "appeared meanwhile"); };
    const Case cases[] = {
        {"nothing happens", nullptr, nullptr, true, nullptr, false},
        {"another file takes the stored name", writeStored, nullptr, false,
         "E:\\backup\\Drive_C\\data\\report-dup.txt", false},
        {"another file takes the stored name of a named copy", writeStored, nullptr, false,
         "E:\\backup\\Drive_C\\data\\report-dup.txt", false, true},
        {"the temporary copy is gone", nullptr, [](const TCopyProps &p) { RemoveFile(p.TName, true); }, false, nullptr,
         true, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        drives.write(src, "the source's data");
        Prepare = [&k](TBackupRun &r) {
            r.Copies().WorkerFactory = [&k](const TCopyProps &p, TCopyOptions flags) -> TCopyThread * {
                return new MeddledWorker(p, flags, k.before, k.after, k.named);
            };
        };
        clearLog();
        host.Exit = 0;
        run();
        if (k.error)
            EXPECT_GT(errors, 0) << logText().toStdString();
        else
            EXPECT_EQ(errors, 0) << logText().toStdString();
        if (k.stored) {
            EXPECT_EQ(drives.read(stored), QByteArray("the source's data"));
        } else if (k.before) {
            // the file that took the name is never overwritten
            EXPECT_EQ(drives.read(stored), QByteArray("appeared meanwhile"));
        } else {
            EXPECT_FALSE(FileExists(stored, false));
        }
        if (k.dup) {
            EXPECT_EQ(drives.read(QLatin1String(k.dup)), QByteArray("the source's data")) << logText().toStdString();
        }
        EXPECT_EQ(temporaries(), QStringList());
    }
}

// A folder of the backup where the source now has a file of that name (the user replaced the
// folder by a file): the folder is the stored item of the old kind and gives way, so the file is
// stored under its own name, the run ends without errors, and no temporary copy stays.
TEST_F(FirstCopyTest, AFolderHoldingTheStoredNameGivesWayToTheFile)
{
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::OneDir;
    drives.write(QStringLiteral("E:\\backup\\notes\\old.txt"), "the folder's file");
    drives.write(QStringLiteral("C:\\data\\notes"), "now a file");
    drives.write(QStringLiteral("C:\\data\\other.txt"), "other");
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        clearLog();
        host.Exit = 0;
        run();
        EXPECT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(errors, 0);
        EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\notes")), QByteArray("now a file")) << logText().toStdString();
        EXPECT_FALSE(FileExists(QStringLiteral("E:\\backup\\notes-dup"), false));
        EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\other.txt")), QByteArray("other"));
        EXPECT_EQ(temporaries(), QStringList());
    }
}
