// The real orvane with "Delete source files after backup": the sources go once they are backed
// up, and the emptied folders go as the task's folder options ask, in separate files and in zip
// archives of the run, of each entry and of each folder.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The tests write C:\data and a task file as plain text, run the program, and look at C:\data and
// C:\bk afterwards. The mapped drives last for a whole test, so each round of a loop has to clear
// both folders itself.
class OrvaneMoveSource : public ::testing::Test
{
protected:
    orvtest::TempDrives drives;
    orvtest::TempDir dir;

    void makeSources()
    {
        drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha");
        drives.write(QStringLiteral("C:\\data\\sub\\b.txt"), "beta");
    }
    // Fills the markers in ascending order: %1 the storage method, %2 the folder option, %3 the
    // filter. The filter goes in last, so a percent sign in it cannot be taken for a later marker.
    void writeTask(int destMode, int deleteDirs, const QString &filter = QStringLiteral("*"))
    {
        const QString text = QStringLiteral("[Global]\r\nDestination=C:\\bk\r\nDestMode=%1\r\nVerify=1\r\nLogFile=3\r\n"
                                            "DeleteFile=1\r\nDeleteDirs=%2\r\nDirCount=1\r\n"
                                            "[Dir000]\r\nEnabled=1\r\nSource=C:\\data\r\nFilter=%3\r\nBackupMode=1\r\n")
                                 .arg(destMode)
                                 .arg(deleteDirs)
                                 .arg(filter);
        drives.write(QStringLiteral("C:\\Tasks\\move.buj"), text.toUtf8());
    }
    orvtest::ProgramResult run()
    {
        return orvtest::ProgramRun()
            .args(QStringList{QStringLiteral("/force")} + orvtest::headlessOptions(QStringLiteral("C:\\cfg\\orvane.ini"))
                  + QStringList{QStringLiteral("C:\\Tasks\\move.buj")})
            .drives(drives)
            .homeBelow(dir.path())
            .workDir(dir.path())
            .run();
    }
    bool exists(const QString &windowsPath) const { return QFileInfo::exists(drives.host(windowsPath)); }
    // Every file below the backup folder, with the members of the zip archives it holds.
    QString backedUp() const
    {
        QStringList all;
        const QString root = drives.host(QStringLiteral("C:\\bk"));
        // Folders still to be listed. Subfolders are appended and taken from the front, so the
        // walk needs no recursion.
        QStringList pending{root};
        while (!pending.isEmpty()) {
            const QString d = pending.takeFirst();
            for (const QFileInfo &f : QDir(d).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (f.isDir()) {
                    pending << f.filePath();
                } else if (f.suffix() == QLatin1String("zip")) {
                    QProcess unzip;
                    // The -Z1 option prints one member name per line. If unzip cannot run, nothing
                    // is added and the caller's search for the names fails.
                    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), f.filePath()});
                    unzip.waitForFinished(30000);
                    all << QString::fromLocal8Bit(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                } else {
                    all << f.fileName();
                }
            }
        }
        // Plain files appear by bare name and zip members by the path stored in the archive, so
        // callers search the text for a name instead of comparing it whole.
        return all.join(QLatin1Char(' '));
    }
};

// Folder option bit 0: the subfolders the run emptied; bit 1: the entry's own folder.
TEST_F(OrvaneMoveSource, EmptiedFoldersGoAsAskedInEveryStorageMethod)
{
    // Five storage methods with four folder options each give twenty runs.
    for (const int mode : {1, 2, 4, 5, 6}) {
        for (const int dirs : {0, 1, 2, 3}) {
            SCOPED_TRACE(QStringLiteral("DestMode %1, DeleteDirs %2").arg(mode).arg(dirs).toStdString());
            // Without this, copies left by the previous round would satisfy the check of the
            // stored names.
            QDir(drives.host(QStringLiteral("C:\\bk"))).removeRecursively();
            makeSources();
            writeTask(mode, dirs);
            const auto r = run();
            ASSERT_TRUE(r.finished);
            EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
            const QString stored = backedUp();
            EXPECT_TRUE(stored.contains(QStringLiteral("a.txt")) && stored.contains(QStringLiteral("b.txt")))
                << qPrintable(stored);
            EXPECT_FALSE(exists(QStringLiteral("C:\\data\\a.txt")));
            EXPECT_FALSE(exists(QStringLiteral("C:\\data\\sub\\b.txt")));
            // Bit 0 alone decides about sub, which is empty once b.txt has gone.
            EXPECT_EQ(exists(QStringLiteral("C:\\data\\sub")), (dirs & 1) == 0);
            // C:\data goes only with both bits set. With option 2 the folder sub stays, so C:\data
            // is not empty and stays too; with option 3 sub goes first and C:\data can follow.
            EXPECT_EQ(exists(QStringLiteral("C:\\data")), (dirs & 2) == 0 || (dirs & 1) == 0);
            // Removes folders that the option left standing, so the next round starts from fresh
            // sources.
            QDir(drives.host(QStringLiteral("C:\\data"))).removeRecursively();
        }
    }
}

TEST_F(OrvaneMoveSource, AFolderStillHoldingFilesStays)
{
    for (const int mode : {2, 4}) {
        SCOPED_TRACE(mode);
        QDir(drives.host(QStringLiteral("C:\\bk"))).removeRecursively();
        makeSources();
        // This file does not match the filter *.txt, so it is neither backed up nor deleted and
        // keeps C:\data from becoming empty.
        drives.write(QStringLiteral("C:\\data\\keep.doc"), "not selected");
        writeTask(mode, 3, QStringLiteral("*.txt"));
        const auto r = run();
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
        EXPECT_FALSE(exists(QStringLiteral("C:\\data\\a.txt")));
        // The only file in sub matched the filter, so that folder is emptied and goes although its
        // parent stays.
        EXPECT_FALSE(exists(QStringLiteral("C:\\data\\sub")));
        EXPECT_EQ(drives.read(QStringLiteral("C:\\data\\keep.doc")), QByteArray("not selected"));
        QDir(drives.host(QStringLiteral("C:\\data"))).removeRecursively();
    }
}

} // namespace
