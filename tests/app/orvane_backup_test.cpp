// The real orvane runs backup task files named on its command line ("/force") through the backup
// engine, headless, one after another, and ends with the code of the last run.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class OrvaneBackup : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C")}};
    orvtest::TempDir dir;

    int orvane(const QStringList &tasks)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        const QStringList args = QStringList{QStringLiteral("/force")} + orvtest::headlessOptions(ini) + tasks;
        return orvtest::ProgramRun().args(args).drives(drives).workDir(dir.path()).run().exitCode;
    }

    QString sampleTask()
    {
        QFile sample(QStringLiteral(ORV_SOURCE_DIR "/examples/backup-folder.buj"));
        EXPECT_TRUE(sample.open(QIODevice::ReadOnly));
        drives.write(QStringLiteral("C:\\Tasks\\backup-folder.buj"), sample.readAll());
        return QStringLiteral("C:\\Tasks\\backup-folder.buj");
    }
};

} // namespace

TEST_F(OrvaneBackup, SampleTaskBacksUpAFolderAndASecondRunCopiesNothingNew)
{
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt"), "hello");
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\docs\\note.txt"), "note");
    const QString task = sampleTask();
    ASSERT_EQ(orvane({task}), 0);
    const QString dest = QStringLiteral("C:\\tmp\\orvane-example\\backup\\tmp\\orvane-example\\data\\");
    EXPECT_EQ(drives.read(dest + QStringLiteral("hello.txt")), QByteArray("hello"));
    EXPECT_EQ(drives.read(dest + QStringLiteral("docs\\note.txt")), QByteArray("note"));

    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt"), "hello again");
    {
        // a later change than the copy's time, beyond the task's time tolerance
        QFile changed(drives.host(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt")));
        ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
        ASSERT_TRUE(changed.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(orvane({task}), 0);
    EXPECT_EQ(drives.read(dest + QStringLiteral("hello.txt")), QByteArray("hello again"));
}

TEST_F(OrvaneBackup, BatchEndsWithTheCodeOfItsLastRun)
{
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt"), "hello");
    const QString task = sampleTask();
    // a missing task file is code 1
    EXPECT_EQ(orvane({task, QStringLiteral("C:\\Tasks\\missing.buj")}), 1);
    // the source folder gone: code 3
    QDir(drives.host(QStringLiteral("C:\\tmp\\orvane-example\\data"))).removeRecursively();
    EXPECT_EQ(orvane({task}), 3);
}
