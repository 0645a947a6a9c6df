// A stored copy is replaced without a moment in which its name holds nothing: the final rename
// of a new copy (or archive) is refused here, which a run killed at that point would look like
// from the outside, and the old copy must still be there, whole. The next run then puts the new
// copy in place and leaves no temporary file.
#include "EngineFixture.h"

#include "foundation/FileUtils.h"
#include "platform/WinFile.h"
#include "platform/WinPath.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>

using namespace orvtest;

namespace {

// A worker that writes the whole new copy and keeps it open without delete sharing, so that
// the copy cannot be renamed until the test lets go of it.
win::Handle g_held = win::InvalidHandle;

class HoldingWorker : public TCopyThread
{
public:
    HoldingWorker(const QString &Source, const QString &Dest) : TCopyThread(Source, Dest, true, 65536) {}

protected:
    void Execute() override
    {
        QFile in(win::toHostPath(SourceName));
        if (!in.open(QIODevice::ReadOnly)) {
            FinishCopy(0x100 | 4);
            return;
        }
        const QByteArray data = in.readAll();
        win::Handle h = win::createFile(DestName, win::GenericWrite, win::ShareRead, win::CreateAlways);
        qint64 written = 0;
        if (h == win::InvalidHandle || !win::writeFile(h, data.constData(), data.size(), &written)) {
            FinishCopy(0x100 | 5);
            return;
        }
        g_held = h;
        FinishCopy(0);
    }
};

void release()
{
    if (g_held != win::InvalidHandle)
        win::closeHandle(g_held);
    g_held = win::InvalidHandle;
}

class ReplaceTest : public EngineTest
{
protected:
    void TearDown() override
    {
        release();
        EngineTest::TearDown();
    }

    void touchNewer(const QString &file, const QByteArray &data)
    {
        drives.write(file, data);
        SetFileWriteTime(file, UnixTimeToFileTime(quint32(QDateTime::currentSecsSinceEpoch() + 100 + ++bumps * 10)),
                         false);
    }

    int bumps = 0;
};

struct RefusedCase
{
    const char *label;
    bool compressSecond;    // the second run stores another form of the file
    const char *storedNew;  // the stored copy of the second form
};

TEST_F(ReplaceTest, OldCopyStaysWhenTheNewCopyCannotTakeItsName)
{
    const RefusedCase cases[] = {
        {"same form replaced", false, "E:\\backup\\Drive_C\\data\\report.txt"},
        {"plain copy followed by gzip", true, "E:\\backup\\Drive_C\\data\\report.txt.gz"},
    };
    const QString src = QStringLiteral("C:\\data\\report.txt");
    const QString oldCopy = QStringLiteral("E:\\backup\\Drive_C\\data\\report.txt");
    addSource(QStringLiteral("C:\\data"));
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.label);
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        task.Settings.Compress = false;
        Prepare = nullptr;
        touchNewer(src, "old version");
        run();
        ASSERT_EQ(drives.read(oldCopy), QByteArray("old version"));

        // The new copy is complete under its temporary name, but the rename is refused.
        touchNewer(src, "new version, longer");
        task.Settings.Compress = c.compressSecond;
        Prepare = [](TBackupRun &r) {
            r.Copies().WorkerFactory = [](const TCopyProps &p, TCopyOptions) -> TCopyThread * {
                return new HoldingWorker(p.RName, p.TName);
            };
        };
        host.Exit = 0;
        run();
        EXPECT_NE(host.Exit, 0);
        EXPECT_GT(errors, 0);
        EXPECT_EQ(drives.read(oldCopy), QByteArray("old version")) << logText().toStdString();

        // Once nothing holds the new copy, the next run puts it in place.
        release();
        Prepare = nullptr;
        host.Exit = 0;
        run();
        EXPECT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_TRUE(FileExists(QLatin1String(c.storedNew), false));
        if (!c.compressSecond)
            EXPECT_EQ(drives.read(oldCopy), QByteArray("new version, longer"));
        else
            EXPECT_FALSE(FileExists(oldCopy, false)); // the other form went with the new copy in place
        EXPECT_EQ(temporaries(), QStringList());
    }
}

TEST_F(ReplaceTest, ReplacedCopyLogsAsBeforeAndReadOnlyCopiesAreReplacedToo)
{
    const QString src = QStringLiteral("C:\\data\\r.txt");
    const QString copy = QStringLiteral("E:\\backup\\Drive_C\\data\\r.txt");
    addSource(QStringLiteral("C:\\data"));
    touchNewer(src, "one");
    run();
    ASSERT_EQ(drives.read(copy), QByteArray("one"));
    ASSERT_EQ(ChangeFileAttr(copy, faReadOnly, false, false), 0);
    touchNewer(src, "two");
    clearLog();
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    EXPECT_EQ(drives.read(copy), QByteArray("two"));
    const QString t = logText();
    EXPECT_TRUE(t.contains(QStringLiteral("Temporary file was copied successfully: \"") + copy + QStringLiteral(".tmp\"")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("File was deleted: \"") + copy + QLatin1Char('"'))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("File was renamed: \"r.txt.tmp\" to \"r.txt\""))) << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("replacement file")));
    EXPECT_EQ(temporaries(), QStringList());
}

TEST_F(ReplaceTest, PreviousArchiveStaysWhenTheNewOneCannotTakeItsName)
{
    addSource(QStringLiteral("C:\\data"));
    task.Settings.ZipName = QStringLiteral("Whole");
    task.Settings.Compress = true;
    task.Settings.Verify = true; // the verification of the finished archive lets the hook in
    for (const TStorageMode mode : {StorageModes::OneZip, StorageModes::ZipOrg}) {
        SCOPED_TRACE(DestModeNumber(mode));
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        drives.write(QStringLiteral("C:\\data\\a.txt"), QByteArray(3000, 'a'));
        task.Settings.DestMode = mode;
        const QString archive = mode == StorageModes::OneZip ? QStringLiteral("E:\\backup\\Whole.zip")
                                                 : QStringLiteral("E:\\backup\\data\\Whole.zip");
        display.Hook = nullptr;
        host.Exit = 0;
        run();
        ASSERT_EQ(host.Exit, 0) << logText().toStdString();
        const QByteArray before = drives.read(archive);
        ASSERT_FALSE(before.isEmpty());

        // The temporary archive is held open without delete sharing from the moment it exists.
        drives.write(QStringLiteral("C:\\data\\a.txt"), QByteArray(5000, 'n'));
        display.Hook = [this] {
            if (g_held != win::InvalidHandle)
                return;
            for (const QString &f : temporaries()) {
                if (!f.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
                    continue;
                const QString rel = QDir(drives.root(QLatin1Char('E'))).relativeFilePath(f).replace(QLatin1Char('/'), QLatin1Char('\\'));
                g_held = win::createFile(QStringLiteral("E:\\") + rel, win::GenericRead, win::ShareRead | win::ShareWrite,
                                         win::OpenExisting);
            }
        };
        host.Exit = 0;
        run();
        ASSERT_NE(g_held, win::InvalidHandle) << "the temporary archive was never seen";
        EXPECT_NE(host.Exit, 0);
        EXPECT_EQ(drives.read(archive), before) << logText().toStdString();

        release();
        display.Hook = nullptr;
        host.Exit = 0;
        run();
        EXPECT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_NE(drives.read(archive), before) << logText().toStdString();
        EXPECT_EQ(temporaries(), QStringList());
    }
}

} // namespace
