// The real orvane backs a folder up to a real FTP server (pyftpdlib) from a task file named on its
// command line, as files or as an archive per folder, and ends with exit code 2 when the server
// refuses the login.
#include "support/ProgramRun.h"
#include "support/FtpPeer.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "tasks/TaskFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <tuple>
#include "foundation/ProgramContext.h"

namespace {

class OrvaneFtp : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C")}};
    orvtest::TempDir dir, server;
    orvtest::FtpPeer peer;

    int orvane(const QString &task)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        // The work folder (archives for the server are built there) lies on the test drive.
        const QStringList args = QStringList{QStringLiteral("/force")} + orvtest::headlessOptions(ini)
                                 + QStringList{QStringLiteral("/tempdir:C:\\Work"), QStringLiteral("/logdir:C:\\Logs"), task};
        return orvtest::ProgramRun().args(args).drives(drives).workDir(dir.path()).run().exitCode;
    }

    QString ftpTask(const QByteArray &password, TStorageMode destMode = StorageModes::Origin)
    {
        TTaskFile task(ProgramContext());
        TTaskSettings &s = task.Settings;
        s.DestKind = TDestKind::Ftp;
        s.FtpPar.Host = QStringLiteral("127.0.0.1");
        s.FtpPar.Port = peer.Port();
        s.FtpPar.Username = peer.User();
        s.FtpPar.Password = password;
        s.FtpPar.Directory = QStringLiteral("/nightly");
        s.FtpPar.CaseMode = TTextChange::None;
        s.FtpPar.ConnTimeout = 5000;
        s.FtpPar.ResponseTimeOut = 10000;
        s.FtpPar.WriteLog = true;
        s.DestMode = destMode;
        s.ZipName = QStringLiteral("Arch");
        s.DriveId = QStringLiteral("Drive_?");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = QStringLiteral("C:\\data");
        e->VPath = e->SPath;
        e->Selected = true;
        task.Sources.Add(std::move(e));
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        EXPECT_TRUE(task.SaveTaskFile(QStringLiteral("C:\\Tasks\\ftp.buj")));
        return QStringLiteral("C:\\Tasks\\ftp.buj");
    }
};

} // namespace

TEST_F(OrvaneFtp, FolderGoesToTheServerAndARefusedLoginIsExitTwo)
{
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    drives.write(QStringLiteral("C:\\data\\hello.txt"), "hello");
    drives.write(QStringLiteral("C:\\data\\docs\\note.txt"), "note");
    ASSERT_EQ(orvane(ftpTask(peer.Password())), 0);
    EXPECT_EQ(orvtest::readFile(server.file(QStringLiteral("nightly/data/hello.txt"))), QByteArray("hello"));
    EXPECT_EQ(orvtest::readFile(server.file(QStringLiteral("nightly/data/docs/note.txt"))), QByteArray("note"));
    // the protocol of the talk with the server lands in the log folder, not under a name of its
    // own in the folder the program was started from
    EXPECT_TRUE(orvtest::readFile(drives.host(QStringLiteral("C:\\Logs\\OrvFtp.log"))).contains("STOR hello.txt"));
    const QStringList strays = QDir(dir.path()).entryList({QStringLiteral("*OrvFtp.log")}, QDir::Files);
    EXPECT_TRUE(strays.isEmpty()) << strays.join(QLatin1Char(' ')).toStdString();

    EXPECT_EQ(orvane(ftpTask("not-the-password")), 2);
}

TEST_F(OrvaneFtp, EveryFolderGetsItsArchiveInItsRemoteFolder)
{
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    drives.write(QStringLiteral("C:\\data\\hello.txt"), "hello");
    drives.write(QStringLiteral("C:\\data\\docs\\note.txt"), "note");
    ASSERT_EQ(orvane(ftpTask(peer.Password(), StorageModes::ZipOrg)), 0);
    for (const auto &[archive, entry, data] :
         {std::tuple{"nightly/data/Arch.zip", "hello.txt", "hello"}, std::tuple{"nightly/data/docs/Arch.zip", "note.txt", "note"}}) {
        const orvtest::ProgramResult r = orvtest::ProgramRun(QStringLiteral("/usr/bin/unzip"))
                                             .args({QStringLiteral("-p"), server.file(QLatin1String(archive)), QLatin1String(entry)})
                                             .run();
        EXPECT_EQ(r.exitCode, 0) << archive << r.errText().toStdString();
        EXPECT_EQ(r.out, QByteArray(data)) << archive;
    }
    EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("nightly/data/hello.txt"))));
}

// A file the server refuses to store fails the run, and the run log names it in every log mode.
TEST_F(OrvaneFtp, ARefusedUploadIsNamedInTheLogOfEveryMode)
{
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path(), nullptr, {QStringLiteral("--refuse-stor"), QStringLiteral("refused")}))
        << peer.Errors().toStdString();
    drives.write(QStringLiteral("C:\\data\\hello.txt"), "hello");
    drives.write(QStringLiteral("C:\\data\\refused.txt"), "not taken");
    for (const int logMode : {1, 2, 3}) {
        SCOPED_TRACE(logMode);
        const QString task = ftpTask(peer.Password());
        TTaskFile t(ProgramContext());
        ASSERT_TRUE(t.LoadTaskFile(task, true, TInteraction::Quiet));
        t.Settings.TaskLogMode = logMode;
        t.Settings.TaskLogName = QStringLiteral("C:\\Logs\\ftp.log");
        ASSERT_TRUE(t.SaveTaskFile(task));
        QFile::remove(drives.host(QStringLiteral("C:\\Logs\\ftp.log")));
        EXPECT_EQ(orvane(task), 4);
        EXPECT_EQ(orvtest::readFile(server.file(QStringLiteral("nightly/data/hello.txt"))), QByteArray("hello"));
        const QString log = QString::fromUtf8(orvtest::readFile(drives.host(QStringLiteral("C:\\Logs\\ftp.log"))));
        const QStringList lines = log.split(QStringLiteral("\r\n")).filter(QStringLiteral("refused.txt"));
        EXPECT_FALSE(lines.filter(QStringLiteral("*** Error")).isEmpty()) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("1 error during backup"))) << log.toStdString();
    }
}

// A server whose TLS the run refuses (its certificate is not the one the task names, or it wants
// a client certificate the program has none of) ends the run with exit code 2 and nothing sent;
// the run's log and the error log say why, once, and never that a folder was not found.
TEST_F(OrvaneFtp, ARefusedServerIsNamedWithItsReasonOnce)
{
    orvtest::TempDir certs;
    orvtest::TlsFiles tls;
    QString error;
    ASSERT_TRUE(orvtest::MakeTlsFiles(certs.path(), tls, &error)) << error.toStdString();
    drives.write(QStringLiteral("C:\\data\\hello.txt"), "hello");
    const struct
    {
        const char *name;
        QStringList serverArgs;
        QString fingerprint;
    } rows[] = {
        {"another certificate", {}, QStringLiteral("00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff")},
        {"client certificate wanted", {QStringLiteral("--client-ca"), tls.clientCert}, tls.serverMd5},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        orvtest::FtpPeer tlsPeer;
        ASSERT_TRUE(tlsPeer.Start(orvtest::FtpPeer::Mode::Required, server.path(), &tls, row.serverArgs))
            << tlsPeer.Errors().toStdString();
        const QString task = ftpTask(peer.Password());
        TTaskFile t(ProgramContext());
        ASSERT_TRUE(t.LoadTaskFile(task, true, TInteraction::Quiet));
        t.Settings.FtpPar.Port = tlsPeer.Port();
        t.Settings.FtpPar.Username = tlsPeer.User();
        t.Settings.FtpPar.Password = tlsPeer.Password();
        t.Settings.FtpPar.SecureMode = 2;
        t.Settings.FtpPar.CertVerify = 2;
        t.Settings.FtpPar.Fingerprint = row.fingerprint;
        t.Settings.TaskLogMode = 2;
        t.Settings.TaskLogName = QStringLiteral("C:\\Logs\\ftp.log");
        ASSERT_TRUE(t.SaveTaskFile(task));
        QDir(drives.host(QStringLiteral("C:\\Logs"))).removeRecursively();

        EXPECT_EQ(orvane(task), 2);
        EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("nightly/data/hello.txt"))));
        const QString log = QString::fromUtf8(drives.read(QStringLiteral("C:\\Logs\\ftp.log")));
        const QString errors = QString::fromUtf8(drives.read(QStringLiteral("C:\\Logs\\OrvErrors.log")));
        for (const auto &[name, text] : {std::pair{"run log", log}, std::pair{"error log", errors}}) {
            SCOPED_TRACE(name);
            const QStringList failed = text.split(QStringLiteral("\r\n")).filter(QStringLiteral("*** Connection to FTP server failed ("));
            EXPECT_EQ(failed.size(), 1) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("not found"))) << text.toStdString();
        }
    }
}
