// The real orvane keeps an archive per folder, locally and on a real FTP server (pyftpdlib): a
// folder that has no file to back up any more keeps no archive of the files it had (a restore
// would bring them back), while a folder whose files all failed to go in keeps its previous one.
#include "PeerFtpTask.h"
#include "support/FtpPeer.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "foundation/ProgramContext.h"
#include "tasks/TaskFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class OrvaneZipFolders : public orvtest::PeerBackupTest
{
protected:
    QString saveTask(bool ftp)
    {
        TTaskFile task(ProgramContext());
        TTaskSettings &s = task.Settings;
        setDestination(s, ftp);
        s.DestMode = StorageModes::ZipOrg;
        s.ZipName = QStringLiteral("Arch");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\data");
        e->Selected = true;
        task.Sources.Add(std::move(e));
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        const QString name = ftp ? QStringLiteral("C:\\Tasks\\ftp.buj") : QStringLiteral("C:\\Tasks\\local.buj");
        EXPECT_TRUE(task.SaveTaskFile(name));
        return name;
    }

    // The entries of an archive as unzip lists them; empty when there is none.
    static QString entries(const QString &archive)
    {
        if (!QFile::exists(archive))
            return QString();
        const orvtest::ProgramResult r =
            orvtest::ProgramRun(QStringLiteral("/usr/bin/unzip")).args({QStringLiteral("-Z1"), archive}).run();
        return QString::fromUtf8(r.out).trimmed();
    }

    void emptiedAndFailedFolders(bool ftp)
    {
        drives.write(QStringLiteral("C:\\data\\top.txt"), "top");
        drives.write(QStringLiteral("C:\\data\\gone\\old.txt"), "deleted by the user");
        drives.write(QStringLiteral("C:\\data\\failing\\kept.txt"), "stored before");
        drives.write(QStringLiteral("C:\\data\\steady\\s.txt"), "steady");
        const QString task = saveTask(ftp);
        auto archive = [&](const char *folder) {
            return ftp ? server.file(QStringLiteral("nightly/data/") + QLatin1String(folder) + QStringLiteral("Arch.zip"))
                       : drives.host(QStringLiteral("C:\\backup\\data\\") + QLatin1String(folder) + QStringLiteral("Arch.zip"));
        };
        ASSERT_EQ(orvane(task), 0);
        ASSERT_EQ(entries(archive("gone/")), QStringLiteral("old.txt"));
        ASSERT_EQ(entries(archive("failing/")), QStringLiteral("kept.txt"));

        // the user deletes the one file of "gone"; the file of "failing" becomes one that cannot
        // be read (a link whose file has gone)
        ASSERT_TRUE(QFile::remove(drives.host(QStringLiteral("C:\\data\\gone\\old.txt"))));
        const QString kept = drives.host(QStringLiteral("C:\\data\\failing\\kept.txt"));
        ASSERT_TRUE(QFile::remove(kept));
        ASSERT_TRUE(QFile::link(drives.host(QStringLiteral("C:\\nowhere\\kept.txt")), kept));
        EXPECT_NE(orvane(task), 0); // the failed file is an error of the run

        EXPECT_FALSE(QFile::exists(archive("gone/")));
        EXPECT_EQ(entries(archive("failing/")), QStringLiteral("kept.txt"));
        EXPECT_EQ(entries(archive("steady/")), QStringLiteral("s.txt"));
        EXPECT_EQ(entries(archive("")), QStringLiteral("top.txt"));
    }
};

} // namespace

TEST_F(OrvaneZipFolders, LocalEmptiedFolderLosesItsArchiveAFailedOneKeepsIt)
{
    emptiedAndFailedFolders(false);
}

TEST_F(OrvaneZipFolders, FtpEmptiedFolderLosesItsArchiveAFailedOneKeepsIt)
{
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    emptiedAndFailedFolders(true);
}
