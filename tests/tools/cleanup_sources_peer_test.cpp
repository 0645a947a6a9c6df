// Clean-up rules over both kinds of backup location, a local folder and a directory of a real FTP
// server (pyftpdlib): the same task selects the same files in both.
#include "FtpToolSupport.h"
#include "foundation/PasswordCipher.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/PathUtils.h"
#include "tasks/SecCopyNames.h"
#include "tools/CleanupTool.h"

#include <QDateTime>

using namespace tt;

namespace {

qint64 daysAgo(int days)
{
    return QDateTime::currentSecsSinceEpoch() - qint64(days) * 86400 - 3600;
}

// Parameter: the backup lies on the FTP server (else in the local folder F:\bak).
class CleanupSources : public FtpToolFixture, public ::testing::WithParamInterface<bool>
{
protected:
    TCleanupSettings settings()
    {
        TCleanupSettings s;
        InitCleanupSettings(s);
        s.LogMode = 3;
        if (GetParam()) {
            startServer(false);
            s.FtpBackup = true;
            s.FtpParams = params(QStringLiteral("/bak"));
        } else
            s.Directory = QStringLiteral("F:\\bak");
        return s;
    }

    int run(const TCleanupSettings &s, KeptLog &log)
    {
        const QString task = QStringLiteral("C:\\Tasks\\c.cuj");
        EXPECT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), task, s));
        return RunCleanupTaskFile(ToolRequest(task), options(&log)).ExitCode;
    }
};

} // namespace

// "Delete files" keeps every security copy: files named as copies and the copy folders, in both
// kinds of location (the FTP clean-up deleted them).
TEST_P(CleanupSources, DeleteFilesKeepsSecurityCopies)
{
    const FILETIME ft = DateTimeToFileTime(EncodeDateTime(2020, 5, 1, 10, 0, 0));
    write(QStringLiteral("F:\\bak\\old.txt"), "o", daysAgo(40));
    write(QStringLiteral("F:\\bak\\new.txt"), "n", daysAgo(1));
    write(QStringLiteral("F:\\bak\\") + InsertNameSuffix(QStringLiteral("old.txt"), QStringLiteral(".bak")), "b",
          daysAgo(40));
    write(QStringLiteral("F:\\bak\\sub\\") + MakeSyncCopyName(QStringLiteral("x.txt"), QStringLiteral("+old"), ft), "s",
          daysAgo(40));
    write(QStringLiteral("F:\\bak\\sub\\old.dat"), "d", daysAgo(40));
    write(QStringLiteral("F:\\bak\\~bak\\kept.txt"), "k", daysAgo(40));

    TCleanupSettings s = settings();
    s.Subject = 0;
    s.AgeMode = 2; // older than 4 weeks
    s.TimeCount = 4;
    s.BakSec.Selection = {TSecSelection::Dirs, TSecSelection::Files};
    s.BakSec.DirPrefix = QStringLiteral("~bak");
    s.SyncSec.Selection = {TSecSelection::Files};
    s.SyncSec.FileSuffix = QStringLiteral("+old");
    s.RetainEmptyDirs = true;
    KeptLog log;
    EXPECT_EQ(run(s, log), 0) << joined(log).toStdString();
    EXPECT_EQ(treeOf(host(QStringLiteral("F:\\bak"))).keys(),
              QStringList({"new.txt", "old.bak.txt", "sub/x.txt.old", "~bak/kept.txt"}))
        << joined(log).toStdString();
    EXPECT_TRUE(hasLine(log.kept, QStringLiteral("2 files deleted"))) << joined(log).toStdString();
}

// Synchronising with the origin: a packed zip copy whose own stored name is a file of the origin
// is the user's zip file backed up as it is, never "missing at the origin" (the local clean-up
// looked only at the name inside the archive).
TEST_P(CleanupSources, ZipFileOfTheOriginIsNotMissingThere)
{
    write(QStringLiteral("C:\\Other\\inner.txt"), QByteArray("inner\n").repeated(50));
    ASSERT_EQ(backupFile(Form::Zip, QStringLiteral("C:\\Other\\inner.txt"), QStringLiteral("C:\\Data\\arch.zip")), 0u);
    write(QStringLiteral("C:\\Data\\kept.txt"), "kept");
    drives.write(QStringLiteral("F:\\bak\\arch.zip"), drives.read(QStringLiteral("C:\\Data\\arch.zip")));
    backup(Form::Zip, QStringLiteral("C:\\Data\\kept.txt"), QStringLiteral("\\bak\\kept.txt"));
    backup(Form::Zip, QStringLiteral("C:\\Other\\inner.txt"), QStringLiteral("\\bak\\gone.txt"));

    TCleanupSettings s = settings();
    s.Subject = 0;
    s.SyncMode = 2;
    s.SyncDir = QStringLiteral("C:\\Data");
    s.AgeMode = 0; // every age
    s.Compressed = true;
    s.RetainEmptyDirs = true;
    KeptLog log;
    EXPECT_EQ(run(s, log), 0) << joined(log).toStdString();
    EXPECT_EQ(treeOf(host(QStringLiteral("F:\\bak"))).keys(), QStringList({"arch.zip", "kept.txt.zip"}))
        << joined(log).toStdString();
}

// "Free space" takes the oldest files until their size reaches the amount, in both kinds of
// location (the FTP clean-up took every file), and refuses a size it cannot read.
TEST_P(CleanupSources, FreeSpaceTakesTheOldestFiles)
{
    write(QStringLiteral("F:\\bak\\a.txt"), QByteArray(5000, 'a'), daysAgo(30));
    write(QStringLiteral("F:\\bak\\sub\\b.txt"), QByteArray(5000, 'b'), daysAgo(20));
    write(QStringLiteral("F:\\bak\\c.txt"), QByteArray(1000, 'c'), daysAgo(10));
    write(QStringLiteral("F:\\bak\\d.txt"), QByteArray(100, 'd'), daysAgo(5));
    TCleanupSettings s = settings();
    s.Subject = 0;
    s.AgeMode = 0; // every age
    s.FreeSpace = true;
    s.SpaceSize = 10000;
    s.RetainEmptyDirs = true;
    KeptLog log;
    EXPECT_EQ(run(s, log), 0) << joined(log).toStdString();
    EXPECT_EQ(treeOf(host(QStringLiteral("F:\\bak"))).keys(), QStringList({"d.txt"})) << joined(log).toStdString();

    s.SpaceSize = 0;
    KeptLog bad;
    EXPECT_EQ(run(s, bad), 6) << joined(bad).toStdString();
}

INSTANTIATE_TEST_SUITE_P(LocalAndFtp, CleanupSources, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Ftp" : "Local"; });
