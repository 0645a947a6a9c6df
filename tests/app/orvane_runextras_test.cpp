// The real orvane with a backup task that asks for a shadow copy (none can be made on this host:
// the run logs the failure and backs up the live files) and with a program before the backup
// that fails (the run is not carried out and ends with code 4).
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

namespace {

class OrvaneRunExtras : public ::testing::Test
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

    // The sample task with more lines in its section "Global", logging into C:\Logs\run.log.
    QString sampleTask(const QString &globalLines)
    {
        QFile sample(QStringLiteral(ORV_SOURCE_DIR "/examples/backup-folder.buj"));
        EXPECT_TRUE(sample.open(QIODevice::ReadOnly));
        const QByteArray raw = sample.readAll();
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData() + 2), (raw.size() - 2) / 2);
        text.replace(QStringLiteral("[Global]\r\n"), QStringLiteral("[Global]\r\n") + globalLines);
        text.replace(QStringLiteral("LogName=orvane-example.log"), QStringLiteral("LogName=C:\\Logs\\run.log"));
        QByteArray out("\xff\xfe", 2);
        out += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        drives.write(QStringLiteral("C:\\Tasks\\backup-folder.buj"), out);
        return QStringLiteral("C:\\Tasks\\backup-folder.buj");
    }

    QString logs() const { return QString::fromUtf8(drives.read(QStringLiteral("C:\\Logs\\run.log"))); }
};

} // namespace

TEST_F(OrvaneRunExtras, ShadowCopyAskedForGoesOnFromLiveFiles)
{
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt"), "hello");
    const QString task = sampleTask(QStringLiteral("UseVss=1\r\n"));
    ASSERT_EQ(orvane({task}), 0);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\tmp\\orvane-example\\backup\\tmp\\orvane-example\\data\\hello.txt")),
              QByteArray("hello"));
    const QString text = logs();
    EXPECT_TRUE(text.contains(QStringLiteral("  ### Creating a Volume Shadow Copy for drive C:"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("  *** Creating of Volume Shadow Copy for drive C: failed!")));
}

TEST_F(OrvaneRunExtras, FailingProgramBeforeTheBackupEndsWithCodeFour)
{
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt"), "hello");
    const QString script = drives.write(QStringLiteral("C:\\Tasks\\pre.sh"), "#!/bin/sh\nexit 3\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner | QFile::ExeUser);
    const QString task =
        sampleTask(QStringLiteral("PreCommand=C:\\Tasks\\pre.sh\r\nPreWait=8192\r\nPreErrorLevel=2\r\n"));
    ASSERT_EQ(orvane({task}), 4);
    EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("C:\\tmp\\orvane-example\\backup"))));
    const QString text = logs();
    EXPECT_TRUE(text.contains(QStringLiteral("  ### Error executing: C:\\Tasks\\pre.sh -> Returned errorlevel = 3")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("  ==> End: ")));
}
