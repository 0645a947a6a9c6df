// A backup run with a shadow copy of its source drive: with the in-process provider the run
// makes the copy, reads the files through it, stores the components document with the backup and
// releases the copy at the end; with the system binding of this host (no provider) it logs the
// failure and backs up the live files.
#include "EngineFixture.h"
#include "support/VssFakes.h"

#include "engine/VssApi.h"
#include "support/TestSupport.h"
#include "foundation/ProgramContext.h"

using namespace orvtest;
using namespace vssfake;

namespace {

class RunVssTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        drives.addDrive(QChar(u'F'));
        service = std::make_shared<FakeService>();
        // The "shadow device" is drive F:, which holds the files as they were frozen.
        SetUpSystemWriterProvider(fns, service, QStringLiteral("F:"));
        program.Settings.OtherSettings.VssLog = true;
        task.Settings.UseVss = true;
        task.Settings.DestMode = StorageModes::Drives;
        drives.write(QStringLiteral("C:\\src\\a.txt"), "live a");
        drives.write(QStringLiteral("C:\\src\\new.txt"), "made after the snapshot");
        drives.write(QStringLiteral("F:\\src\\a.txt"), "frozen a");
        addSource(QStringLiteral("C:\\src"));
    }
    void TearDown() override
    {
        SetVssFunctions(nullptr);
        EngineTest::TearDown();
    }

    QString vssLog() { return QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\OrvVss.log"))); }

    std::shared_ptr<FakeService> service;
    TVssFunctions fns;
};

TEST_F(RunVssTest, RunReadsThroughTheShadowCopyAndReleasesIt)
{
    SetVssFunctions(&fns);
    QString duringRun;
    Prepare = [&](TBackupRun &r) {
        display.Hook = [&] {
            if (duringRun.isEmpty() && !r.ReplSourceDrv.isEmpty())
                duringRun = r.ReplSourceDrv;
        };
    };
    EXPECT_EQ(run(), TBuResult::OK);
    EXPECT_EQ(host.Exit, 0);
    EXPECT_EQ(duringRun, QStringLiteral("C=F:"));
    // the per-file bar slides while the copy is made
    EXPECT_EQ(display.StepStyles, QList<int>({2, 0}));

    // the file as frozen, and nothing that only the live drive has
    const QString dest = QStringLiteral("E:\\backup\\Drive_C\\src\\");
    EXPECT_EQ(drives.read(dest + QStringLiteral("a.txt")), QByteArray("frozen a"));
    EXPECT_FALSE(FileExists(dest + QStringLiteral("new.txt"), false));
    EXPECT_EQ(copied, 1);
    // the components document beside the backup (UTF-16LE)
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\Drive_C\\VssBackupDoc.xml")),
              QByteArray("<\0D\0o\0c\0 \0\xe4\0/\0>\0", 16));

    const QString text = logText();
    const qsizetype created = text.indexOf(QStringLiteral("  ### Creating a Volume Shadow Copy for drive C:"));
    const qsizetype done = text.indexOf(QStringLiteral("  ### Volume Shadow Copy was created: F:"));
    const qsizetype source = text.indexOf(QStringLiteral("(F:\\src)"));
    const qsizetype deleting = text.indexOf(QStringLiteral("  ### Deleting Volume Shadow Copy for drive C:"));
    const qsizetype end = text.indexOf(QStringLiteral("  ==> End: "));
    EXPECT_TRUE(created >= 0 && created < done && done < source && source < deleting && deleting < end)
        << text.toStdString();
    EXPECT_TRUE(host.Mail.contains(QStringLiteral("  ### Creating a Volume Shadow Copy for drive C:")));
    // completed with success, then released
    const qsizetype succeeded = service->calls.indexOf(QStringLiteral("SetBackupSucceeded {i-sys} Sys 1"));
    EXPECT_GT(succeeded, service->calls.indexOf(QStringLiteral("DoSnapshotSet")));
    EXPECT_GT(service->calls.indexOf(QStringLiteral("BackupComplete")), succeeded);
    EXPECT_TRUE(vssLog().contains(QStringLiteral("Orvane is creating a Volume Shadow Copy: ")));
}

TEST_F(RunVssTest, FailedWriterLeavesTheRunOnLiveFiles)
{
    service->failedStates.insert(QStringLiteral("System"), VSS_WS_FAILED_AT_PREPARE_BACKUP);
    SetVssFunctions(&fns);
    EXPECT_EQ(run(), TBuResult::OK);
    EXPECT_EQ(host.Exit, 0);
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\Drive_C\\src\\a.txt")), QByteArray("live a"));
    EXPECT_EQ(copied, 2);
    const QString text = logText();
    EXPECT_TRUE(text.contains(QStringLiteral("  *** Creating of Volume Shadow Copy for drive C: failed!")));
    EXPECT_FALSE(text.contains(QStringLiteral("Deleting Volume Shadow Copy")));
    EXPECT_FALSE(FileExists(QStringLiteral("E:\\backup\\Drive_C\\VssBackupDoc.xml"), false));
    EXPECT_TRUE(vssLog().contains(QStringLiteral("\r\nSnapshot creation failed")));
    EXPECT_EQ(display.StepStyles, QList<int>({2, 0}));
}

TEST_F(RunVssTest, NoProviderOnThisHost)
{
    // the system binding: no shadow-copy service here
    SetVssFunctions(nullptr);
    EXPECT_EQ(run(), TBuResult::OK);
    EXPECT_EQ(host.Exit, 0);
    EXPECT_EQ(copied, 2);
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\Drive_C\\src\\a.txt")), QByteArray("live a"));
    EXPECT_TRUE(logText().contains(QStringLiteral("  *** Creating of Volume Shadow Copy for drive C: failed!")));
    EXPECT_TRUE(host.Mail.contains(QStringLiteral("  *** Creating of Volume Shadow Copy for drive C: failed!")));
    EXPECT_TRUE(vssLog().contains(QStringLiteral("Volume Shadow Copy could not be initialized on this system!")));
}

} // namespace
