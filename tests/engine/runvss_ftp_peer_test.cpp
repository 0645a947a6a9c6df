// A backup run with a shadow copy into a folder on a real FTP server (pyftpdlib): the copy is made
// and released and its components document lands in the remote tree root.
#include "EngineFixture.h"
#include "VssFakes.h"

#include "engine/VssApi.h"
#include "support/FtpPeer.h"
#include "support/TestSupport.h"

using namespace orvtest;
using namespace vssfake;

namespace {

TEST_F(EngineTest, ShadowCopyIntoAnFtpFolder)
{
    TempDir server;
    FtpPeer peer;
    ASSERT_TRUE(peer.Start(FtpPeer::Plain, server.path())) << peer.Errors().toStdString();
    task.Settings.BuFtp = true;
    task.Settings.FtpPar.Host = QStringLiteral("127.0.0.1");
    task.Settings.FtpPar.Port = peer.Port();
    task.Settings.FtpPar.Username = peer.User();
    task.Settings.FtpPar.Password = peer.Password();
    task.Settings.FtpPar.Directory = QStringLiteral("/backup");
    task.Settings.FtpPar.ConnTimeout = 5000;
    task.Settings.FtpPar.ResponseTimeOut = 10000;
    task.Settings.FtpPar.ConnAttempts = 1;
    task.Settings.DestMode = dmDrives;
    task.Settings.UseVss = true;

    drives.addDrive(QChar(u'F'));
    auto service = std::make_shared<FakeService>();
    service->device = QStringLiteral("F:");
    TVssFunctions fns;
    fns.CreateVssBackupComponentsInternal = [service](IVssBackupComponentsPtr &c) {
        c = service;
        return S_OK;
    };
    fns.VssFreeSnapshotPropertiesInternal = [](TVssSnapshotProp &) {};
    fns.CoInitializeSecurity = [] { return S_OK; };
    fns.CoInitialize = [] { return S_OK; };
    fns.CoUninitialize = [] {};
    fns.GetVolumePathName = [](const QString &p, QString &m) {
        m = p.left(3);
        return true;
    };
    fns.GetVolumeGuidPath = [](const QString &) { return VolC; };
    fns.GetVolumePathNamesForVolumeName = [](const QString &, QStringList &paths) {
        paths = {QStringLiteral("C:\\")};
        return true;
    };
    SetVssFunctions(&fns);
    drives.write(QStringLiteral("C:\\src\\a.txt"), "live a");
    drives.write(QStringLiteral("F:\\src\\a.txt"), "frozen a");
    addSource(QStringLiteral("C:\\src"));
    run();
    SetVssFunctions(nullptr);
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    EXPECT_FALSE(readFile(server.file(QStringLiteral("backup/Drive_C/src/a.txt"))).isEmpty());
    EXPECT_EQ(readFile(server.file(QStringLiteral("backup/Drive_C/VssBackupDoc.xml"))),
              QByteArray("<\0D\0o\0c\0 \0\xe4\0/\0>\0", 16));
    EXPECT_TRUE(logText().contains(QStringLiteral("  ### Deleting Volume Shadow Copy for drive C:")));
}

} // namespace
