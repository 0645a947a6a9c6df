// The key of the stored passwords is a setting of the configuration file ("PasswordKey" of
// section "Config"): the program reads a task and a restore task written under the configured key
// and runs them with their passwords; without the setting the same task's password does not read.
// The key itself is never shown in the program's output or its log.
#include "support/ProgramRun.h"
#include "support/PasswordKeyString.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "foundation/PasswordCipher.h"
#include "foundation/ProgramContext.h"
#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class PasswordKey : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    orvtest::TempDir dir; // working folder, settings and home of the program
    QByteArray output;

    // Runs the program with its settings (and so its configuration file "orvane.cfg") in the
    // folder Cfg of drive C:.
    int orvane(const QString &Cfg, const QStringList &args)
    {
        orvtest::ProgramRun program;
        program.args(orvtest::headlessOptions(QStringLiteral("C:\\") + Cfg + QStringLiteral("\\orvane.ini")) + args);
        program.drives(drives).homeBelow(dir.path()).workDir(dir.path()).mergeOutput();
        const orvtest::ProgramResult r = program.run();
        output += r.out;
        return r.exitCode;
    }
};

TEST_F(PasswordKey, TheProgramReadsAndRunsTasksUnderTheConfiguredKey)
{
    const QByteArray keyText = "Own key 42";
    const QString keyString = PasswordKeyStringOf(keyText);
    QString decoded;
    DecodeStoredKey(keyString, decoded);
    ASSERT_EQ(decoded, QString::fromLatin1(keyText));
    drives.write(QStringLiteral("C:\\keyed\\orvane.cfg"), "[Config]\r\nPasswordKey=" + keyString.toLatin1() + "\r\n");
    drives.write(QStringLiteral("C:\\plain\\orvane.cfg"), "[Config]\r\nDarkMode=0\r\n");
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha");
    drives.write(QStringLiteral("C:\\data\\sub\\b.txt"), "beta");

    // an encrypted backup with its fixed password, written under the configured key
    TProgramContext keyed;
    keyed.PasswordKey = QString::fromLatin1(keyText);
    TTaskFile task(keyed);
    task.ResetTask();
    task.Settings.Destination = QStringLiteral("E:\\backup");
    task.Settings.DestMode = StorageModes::OneDir;
    task.Settings.Compress = true;
    task.Settings.Encrypt = true;
    task.Settings.FixPwd = true;
    task.Settings.SetCryptPwd(QStringLiteral("crypt-secret-4"));
    task.Settings.TaskLogMode = 3;
    task.Settings.TaskLogName = QStringLiteral("C:\\logs\\backup.log");
    auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
    e->SPath = e->VPath = QStringLiteral("C:\\data");
    e->Selected = true;
    task.Sources.Add(std::move(e));
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    ASSERT_TRUE(task.SaveTaskFile(QStringLiteral("C:\\Tasks\\keyed.buj")));

    // without the setting the fixed password does not read: the unattended run has none
    EXPECT_NE(orvane(QStringLiteral("plain"), {QStringLiteral("/force"), QStringLiteral("C:\\Tasks\\keyed.buj")}), 0)
        << output.toStdString();
    EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("E:\\backup\\a.txt.gze"))));

    ASSERT_EQ(orvane(QStringLiteral("keyed"), {QStringLiteral("/force"), QStringLiteral("C:\\Tasks\\keyed.buj")}), 0)
        << output.toStdString() << drives.read(QStringLiteral("C:\\logs\\backup.log")).toStdString();
    ASSERT_TRUE(QFile::exists(drives.host(QStringLiteral("E:\\backup\\sub\\b.txt.gze"))));

    // a restore whose password its task file keeps under the same key
    TRestoreSettings r;
    InitRestoreSettings(r);
    r.Source = QStringLiteral("E:\\backup");
    r.DestDir = QStringLiteral("C:\\restored");
    r.Password = QStringLiteral("crypt-secret-4");
    r.LogMode = 3;
    r.LogName = QStringLiteral("C:\\logs\\restore.log");
    ASSERT_TRUE(SaveRestoreTask(QString::fromLatin1(keyText), QStringLiteral("C:\\Tasks\\r.rsj"), r));
    EXPECT_EQ(orvane(QStringLiteral("keyed"), {QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")}), 0)
        << output.toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\restored\\sub\\b.txt")), QByteArray("beta"));

    // the key is never shown: not in the output, not in the logs
    const QByteArray logs = drives.read(QStringLiteral("C:\\logs\\backup.log")) + drives.read(QStringLiteral("C:\\logs\\restore.log"));
    for (const QString &secret : {QString::fromLatin1(keyText), keyString}) {
        EXPECT_FALSE(output.contains(secret.toLatin1())) << secret.toStdString();
        EXPECT_FALSE(logs.contains(secret.toLatin1())) << secret.toStdString();
        EXPECT_FALSE(logs.contains(QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2)))
            << secret.toStdString();
    }
    EXPECT_FALSE(drives.read(QStringLiteral("C:\\logs\\backup.log")).isEmpty());
    // the setting is read, never written back or changed
    EXPECT_TRUE(drives.read(QStringLiteral("C:\\keyed\\orvane.cfg")).contains("PasswordKey=" + keyString.toLatin1()));
}

} // namespace
