// Backup runs with a shadow copy into a folder on a real FTP server (pyftpdlib): the files are
// uploaded as the snapshot holds them, the copy is made and released, and its components document
// lands in the remote tree root, or inside the one archive of the run.
#include "EngineFixture.h"
#include "support/VssFakes.h"

#include "engine/VssApi.h"
#include "support/FtpPeer.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

using namespace orvtest;
using namespace vssfake;

namespace {

// Entry names in the archives hold backslashes, which unzip's name patterns take doubled.
ProgramResult unzip(const QStringList &args)
{
    return ProgramRun(QStringLiteral("/usr/bin/unzip")).args(args).run();
}

class RunVssFtpTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        task.Settings.DestKind = TDestKind::Ftp;
        task.Settings.FtpPar.Host = QStringLiteral("127.0.0.1");
        task.Settings.FtpPar.Directory = QStringLiteral("/backup");
        task.Settings.FtpPar.ConnTimeout = 5000;
        task.Settings.FtpPar.ResponseTimeOut = 10000;
        task.Settings.FtpPar.ConnAttempts = 1;
        task.Settings.UseVss = true;
        // The shadow device is drive F:, which holds the files as they were frozen.
        drives.addDrive(QChar(u'F'));
        drives.write(QStringLiteral("C:\\src\\a.txt"), "live a, changed after the snapshot");
        drives.write(QStringLiteral("C:\\src\\new.txt"), "made after the snapshot");
        drives.write(QStringLiteral("C:\\src\\sub\\b.txt"), "live b");
        drives.write(QStringLiteral("F:\\src\\a.txt"), "frozen a");
        drives.write(QStringLiteral("F:\\src\\sub\\b.txt"), "frozen b");
        addSource(QStringLiteral("C:\\src"));
        InstallRunProvider(fns, service, QStringLiteral("F:"));
    }
    void TearDown() override
    {
        SetVssFunctions(nullptr);
        EngineTest::TearDown();
    }
    bool start()
    {
        if (!peer.Start(FtpPeer::Mode::Plain, server.path()))
            return false;
        task.Settings.FtpPar.Port = peer.Port();
        task.Settings.FtpPar.Username = peer.User();
        task.Settings.FtpPar.Password = peer.Password();
        return true;
    }
    QString remote(const QString &rel) { return server.file(QStringLiteral("backup/") + rel); }

    TempDir server;
    FtpPeer peer;
    std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
    TVssFunctions fns;
};

TEST_F(RunVssFtpTest, UploadsReadTheSnapshot)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    task.Settings.DestMode = StorageModes::Drives;
    task.Settings.Verify = true;
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    // the bytes as frozen, also below the root, and nothing that only the live drive has
    EXPECT_EQ(readFile(remote(QStringLiteral("Drive_C/src/a.txt"))), QByteArray("frozen a"));
    EXPECT_EQ(readFile(remote(QStringLiteral("Drive_C/src/sub/b.txt"))), QByteArray("frozen b"));
    EXPECT_FALSE(QFileInfo::exists(remote(QStringLiteral("Drive_C/src/new.txt"))));
    EXPECT_EQ(copied, 2);
    EXPECT_EQ(errors, 0) << logText().toStdString();
    EXPECT_EQ(readFile(remote(QStringLiteral("Drive_C/VssBackupDoc.xml"))), QByteArray("<\0D\0o\0c\0 \0\xe4\0/\0>\0", 16));
    const QString text = logText();
    EXPECT_TRUE(text.contains(QStringLiteral("(F:\\src)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("  ### Deleting Volume Shadow Copy for drive C:")));
    EXPECT_GT(service->calls.indexOf(QStringLiteral("BackupComplete")), 0);
}

TEST_F(RunVssFtpTest, OneArchiveOfTheRunHoldsTheDocument)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    task.Settings.DestMode = StorageModes::OneZip;
    task.Settings.ZipName = QStringLiteral("Nightly");
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    const QString archive = remote(QStringLiteral("Nightly.zip"));
    ASSERT_TRUE(QFileInfo::exists(archive)) << logText().toStdString();
    const ProgramResult list = unzip({QStringLiteral("-l"), archive});
    ASSERT_EQ(list.exitCode, 0) << list.out.toStdString();
    const QString names = QString::fromUtf8(list.out);
    EXPECT_TRUE(names.contains(QStringLiteral(" VssBackupDoc.xml\n"))) << names.toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("new.txt"))) << names.toStdString();
    EXPECT_EQ(unzip({QStringLiteral("-p"), archive, QStringLiteral("src/a.txt")}).out,
              QByteArray("frozen a"));
    EXPECT_EQ(unzip({QStringLiteral("-p"), archive, QStringLiteral("VssBackupDoc.xml")}).out,
              QByteArray("<\0D\0o\0c\0 \0\xe4\0/\0>\0", 16));
    // the document is in the archive only, not beside it
    EXPECT_FALSE(QFileInfo::exists(remote(QStringLiteral("VssBackupDoc.xml"))));
}

} // namespace
