// The real orvane with "Delete source files after backup" to a real FTP server (pyftpdlib): a
// source goes only when its copy on the server is whole, as files and as archives.
#include "PeerFtpTask.h"
#include "support/FtpPeer.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "tasks/TaskFile.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include "foundation/ProgramContext.h"

namespace {

// Each test starts the FTP peer over the server folder, creates the sources on the mapped C:
// drive, writes move.buj and runs the program on it as a child process. It then compares the files
// below the server folder with what is left in C:\data. The peer is started before writeTask,
// which derives the task's destination from it.
class OrvaneMoveFtp : public ::testing::Test
{
protected:
    orvtest::TempDrives drives;
    orvtest::TempDir dir, server;
    orvtest::FtpPeer peer;
    // Error text and exit code of the latest run, printed when an expectation on that run fails.
    QString last;

    // Runs the task that writeTask saved. A run that does not finish is recorded as a failure, but
    // the exit code is still returned so that the caller's own checks follow.
    int orvane()
    {
        const QStringList args = QStringList{QStringLiteral("/force")}
                                 + orvtest::headlessOptions(QStringLiteral("C:\\cfg\\orvane.ini"))
                                 + QStringList{QStringLiteral("/tempdir:C:\\Work"), QStringLiteral("C:\\Tasks\\move.buj")};
        const auto r = orvtest::ProgramRun().args(args).drives(drives).homeBelow(dir.path()).workDir(dir.path()).run();
        EXPECT_TRUE(r.finished);
        last = r.errText() + QString::number(r.exitCode);
        return r.exitCode;
    }
    void writeTask(TStorageMode mode)
    {
        TTaskFile task(ProgramContext());
        TTaskSettings &s = task.Settings;
        orvtest::SetPeerDestination(s, peer, QStringLiteral("/nightly"));
        s.DestMode = mode;
        s.ZipName = QStringLiteral("Arch");
        s.DriveId = QStringLiteral("Drive_?");
        s.Verify = true;
        s.SourceDelete = true;
        // With this value the second test expects both the emptied subfolder and C:\data itself to
        // go.
        s.DelSourceDelDir = 3;
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\data");
        e->Selected = true;
        task.Sources.Add(std::move(e));
        // QDir works on the host's file system and needs the mapped path, while SaveTaskFile is
        // given the Windows path.
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        ASSERT_TRUE(task.SaveTaskFile(QStringLiteral("C:\\Tasks\\move.buj")));
    }
    void makeSources()
    {
        drives.write(QStringLiteral("C:\\data\\big.bin"), QByteArray(300000, 'x'));
        drives.write(QStringLiteral("C:\\data\\sub\\note.txt"), QByteArray(200000, 'n'));
    }
    bool exists(const QString &windowsPath) const { return QFileInfo::exists(drives.host(windowsPath)); }
};

TEST_F(OrvaneMoveFtp, SourcesStayWhenTheServerKeepsOnlyPartOfTheirCopies)
{
    // The sources are 300000 and 200000 bytes long, far above the 1000 given here, so no upload
    // can end up whole.
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path(), nullptr, {QStringLiteral("--keep-upload"), QStringLiteral("1000")}))
        << peer.Errors().toStdString();
    for (const TStorageMode mode : {StorageModes::Origin, StorageModes::OneZip, StorageModes::ZipOrg}) {
        SCOPED_TRACE(DestModeNumber(mode));
        // Sources and task are written anew for each mode, so a source lost in one round cannot
        // fail the next.
        makeSources();
        writeTask(mode);
        // errors during backup: the copies on the server do not match their sources
        EXPECT_EQ(orvane(), 4) << qPrintable(last);
        EXPECT_EQ(drives.read(QStringLiteral("C:\\data\\big.bin")), QByteArray(300000, 'x'));
        EXPECT_EQ(drives.read(QStringLiteral("C:\\data\\sub\\note.txt")), QByteArray(200000, 'n'));
        // Clears the partial copies so that the next mode starts with an empty destination.
        QDir(server.file(QStringLiteral("nightly"))).removeRecursively();
    }
}

TEST_F(OrvaneMoveFtp, SourcesAndTheirEmptiedFoldersGoOnceTheCopiesAreWhole)
{
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    makeSources();
    writeTask(StorageModes::Origin);
    EXPECT_EQ(orvane(), 0) << qPrintable(last);
    EXPECT_EQ(orvtest::readFile(server.file(QStringLiteral("nightly/data/big.bin"))), QByteArray(300000, 'x'));
    EXPECT_EQ(orvtest::readFile(server.file(QStringLiteral("nightly/data/sub/note.txt"))), QByteArray(200000, 'n'));
    EXPECT_FALSE(exists(QStringLiteral("C:\\data\\big.bin")));
    EXPECT_FALSE(exists(QStringLiteral("C:\\data\\sub")));
    EXPECT_FALSE(exists(QStringLiteral("C:\\data")));
}

} // namespace
