// The real orvane with the command-line values that change a run: each one must reach the run,
// which the destination and the run log show. Also what a run leaves in its task file
// ("LastBackup") and the version its log names.
#include "DataTaskFile.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/InitProg.h"
#include "foundation/OrvUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "foundation/ProgramContext.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "platform/WinPath.h"
#include "tasks/TaskFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class OrvaneCmdValues : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    orvtest::TempDir dir;

    orvtest::ProgramResult orvane(const QStringList &args)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        return orvtest::ProgramRun().args(orvtest::headlessOptions(ini) + args).drives(drives).workDir(dir.path()).run();
    }

    // A task that copies C:\data into E:\backup, all files in one folder, with its own log.
    QString saveTask(const QString &name, const std::function<void(TTaskSettings &)> &adjust = {})
    {
        return SaveDataTask(drives, name, QStringLiteral("E:\\backup"), [&](TTaskSettings &s) {
            s.TaskBufferSize = 4194304;
            if (adjust)
                adjust(s);
        });
    }

    QString logOf(const QString &name) const
    {
        return QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\") + name + QStringLiteral(".log")));
    }
    bool stored(const QString &file) const
    {
        return QFile::exists(drives.host(QStringLiteral("E:\\backup\\") + file));
    }
    void setAge(const QString &windowsPath, int days)
    {
        QFile f(drives.host(windowsPath));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
    }
    static QString readKey(const QString &hostFile, const QString &section, const QString &key)
    {
        auto ini = TUnicodeIniFile::CreateForRead(win::fromHostPath(hostFile));
        return ini->ReadString(section, key, QStringLiteral("(none)"));
    }
};

} // namespace

TEST_F(OrvaneCmdValues, DirectoryAndReplacedDriveChangeWhatIsRead)
{
    drives.write(QStringLiteral("C:\\data\\task.txt"), "task");
    drives.write(QStringLiteral("C:\\other\\given.txt"), "given");
    drives.write(QStringLiteral("E:\\data\\task.txt"), "from E");
    const QString task = saveTask(QStringLiteral("dir"));
    const QString taskHost = drives.host(task);

    // "directory" backs up the folder given instead of the task's, and leaves the task's
    // counters alone
    orvtest::ProgramResult r = orvane({QStringLiteral("/force"), QStringLiteral("/directory:C:\\other"), task});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText()) << qPrintable(logOf(QStringLiteral("dir")));
    EXPECT_TRUE(stored(QStringLiteral("given.txt"))) << qPrintable(logOf(QStringLiteral("dir")));
    EXPECT_FALSE(stored(QStringLiteral("task.txt")));
    EXPECT_EQ(readKey(taskHost, QStringLiteral("Global"), QStringLiteral("BackupCount")), QStringLiteral("1"));

    // "repldrive" reads the task's source C:\data through E:, and the log names the folder read;
    // so does a task that asks for a shadow copy, which this system cannot make
    const QString shadowTask = saveTask(QStringLiteral("vss"), [](TTaskSettings &s) { s.UseVss = true; });
    for (const QString &name : {QStringLiteral("dir"), QStringLiteral("vss")}) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(drives.host(QStringLiteral("E:\\backup\\task.txt")));
        r = orvane({QStringLiteral("/force"), QStringLiteral("/repldrive:C=E:"), name == QStringLiteral("dir") ? task : shadowTask});
        const QString log = logOf(name);
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText()) << qPrintable(log);
        EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\task.txt")), QByteArray("from E")) << qPrintable(log);
        EXPECT_TRUE(log.contains(QStringLiteral("    Source: C:\\data\r\n          (E:\\data)\r\n"))) << qPrintable(log);
    }
}

// A replacement drive that lacks the source folder (a drive that is not there, a folder that is
// not on it) is a missing source: exit code 3 and a log line naming it, never "OK" with no file.
TEST_F(OrvaneCmdValues, ReplacedDriveWithoutTheSourceIsAMissingSource)
{
    drives.write(QStringLiteral("C:\\data\\task.txt"), "task");
    const QString task = saveTask(QStringLiteral("repl"));
    for (const auto &[option, folder] : {std::pair{"/repldrive:C=Q:", "Q:\\data"}, std::pair{"/repldrive:C=E:", "E:\\data"}}) {
        SCOPED_TRACE(option);
        QFile::remove(drives.host(QStringLiteral("C:\\logs\\repl.log")));
        const orvtest::ProgramResult r = orvane({QStringLiteral("/force"), QLatin1String(option), task});
        const QString log = logOf(QStringLiteral("repl"));
        EXPECT_EQ(r.exitCode, 3) << qPrintable(r.errText()) << qPrintable(log);
        EXPECT_TRUE(log.contains(QStringLiteral("  *** Directory \"%1\" not found!").arg(QLatin1String(folder)))) << qPrintable(log);
        EXPECT_FALSE(log.contains(QStringLiteral("Status: OK"))) << qPrintable(log);
        EXPECT_FALSE(stored(QStringLiteral("task.txt")));
    }
}

TEST_F(OrvaneCmdValues, TimeSlotSelectsTheFilesAndAnInvalidOneEndsTheRun)
{
    drives.write(QStringLiteral("C:\\data\\new.txt"), "new");
    drives.write(QStringLiteral("C:\\data\\old.txt"), "old");
    setAge(QStringLiteral("C:\\data\\old.txt"), 30);
    const QString task = saveTask(QStringLiteral("slot"));

    // the run stops before it copies anything; the run log says why
    orvtest::ProgramResult r = orvane({QStringLiteral("/force"), QStringLiteral("/timeslot:+20241301"), task});
    EXPECT_EQ(r.exitCode, 4) << qPrintable(r.errText());
    EXPECT_TRUE(logOf(QStringLiteral("slot")).contains(QStringLiteral("  *** Invalid time slot from command line!")))
        << qPrintable(logOf(QStringLiteral("slot")));
    EXPECT_FALSE(stored(QStringLiteral("new.txt")));

    // the last seven days: only the new file
    r = orvane({QStringLiteral("/force"), QStringLiteral("/gap:D7"), task});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText()) << qPrintable(logOf(QStringLiteral("slot")));
    EXPECT_TRUE(stored(QStringLiteral("new.txt")));
    EXPECT_FALSE(stored(QStringLiteral("old.txt")));
    // without a slot both
    r = orvane({QStringLiteral("/force"), task});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    EXPECT_TRUE(stored(QStringLiteral("old.txt")));
}

TEST_F(OrvaneCmdValues, UserOfTheCommandLineConnectsTheDestination)
{
    drives.addShare(QStringLiteral("srv"), QStringLiteral("bak"), QStringLiteral("bob"), QStringLiteral("s3cret:x"));
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha");
    const QString task = saveTask(QStringLiteral("share"), [](TTaskSettings &s) {
        s.Destination = QStringLiteral("\\\\srv\\bak\\out");
    });
    const QString copy = drives.shareRoot(QStringLiteral("srv"), QStringLiteral("bak")) + QStringLiteral("/out/a.txt");

    // a wrong password on the command line: the share refuses the account
    orvtest::ProgramResult r = orvane({QStringLiteral("/force"), QStringLiteral("/user:bob:wrong"), task});
    EXPECT_EQ(r.exitCode, 2) << qPrintable(r.errText()) << qPrintable(logOf(QStringLiteral("share")));
    EXPECT_FALSE(QFile::exists(copy));

    // the account of the command line (its password holds a colon) is the one the run uses;
    // the task file does not store it
    r = orvane({QStringLiteral("/force"), QStringLiteral("/user:bob:s3cret:x"), task});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText()) << qPrintable(logOf(QStringLiteral("share")));
    EXPECT_EQ(orvtest::readFile(copy), QByteArray("alpha"));
    EXPECT_EQ(readKey(drives.host(task), QStringLiteral("User"), QStringLiteral("Username")), QString());
}

TEST_F(OrvaneCmdValues, LastBackupIsTheStartOfTheRun)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha");
    const QString task = saveTask(QStringLiteral("last"));
    const TDateTime before = Now() - 2.0 / 86400;
    const orvtest::ProgramResult r = orvane({QStringLiteral("/force"), task});
    const TDateTime after = Now() + 2.0 / 86400;
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    const QString text = readKey(drives.host(task), QStringLiteral("Global"), QStringLiteral("LastBackup"));
    TDateTime last = 0;
    ASSERT_TRUE(TryStrToDateTime(text, last)) << qPrintable(text);
    EXPECT_GE(last, before) << qPrintable(text);
    EXPECT_LE(last, after) << qPrintable(text);
    EXPECT_EQ(text, DateTimeToStr(last));
}

TEST_F(OrvaneCmdValues, TheLogNamesTheVersionOfTheBuild)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha");
    const QString task = saveTask(QStringLiteral("version"));
    const QString expected = QStringLiteral("Orvane") + BitnessSuffix() + QStringLiteral(" (Version ") + BuildVersion()
                             + QStringLiteral(") [");
    EXPECT_EQ(BuildVersion().count(QLatin1Char('.')), 3);
    // The program's own folder lies outside this drive table; then inside the default table.
    orvtest::ProgramResult r = orvane({QStringLiteral("/force"), task});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    EXPECT_TRUE(logOf(QStringLiteral("version")).startsWith(expected)) << qPrintable(logOf(QStringLiteral("version")));

    drives.addDrive(QLatin1Char('D'), QStringLiteral("/"));
    QFile::remove(drives.host(QStringLiteral("C:\\logs\\version.log")));
    r = orvane({QStringLiteral("/force"), task});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    EXPECT_TRUE(logOf(QStringLiteral("version")).startsWith(expected)) << qPrintable(logOf(QStringLiteral("version")));
}
