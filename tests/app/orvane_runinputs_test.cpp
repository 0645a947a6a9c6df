// The real orvane with what a user hands a run beside the files themselves: destinations too long
// for any system, Windows variables in command-line values, a temporary folder that is not there,
// and sparse files, which plain copies keep sparse both ways.
#include "DataTaskFile.h"
#include "foundation/ProgramContext.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class OrvaneRunInputs : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    orvtest::TempDir dir;

    orvtest::ProgramResult orvane(const QStringList &args, const std::function<void(orvtest::ProgramRun &)> &adjust = {})
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        orvtest::ProgramRun run;
        run.args(orvtest::headlessOptions(ini) + args).drives(drives).workDir(dir.path());
        if (adjust)
            adjust(run);
        return run.run();
    }

    // A task that copies C:\data into Dest, all files in one folder, with its own log.
    QString saveTask(const QString &name, const QString &dest, const std::function<void(TTaskSettings &)> &adjust = {})
    {
        return SaveDataTask(drives, name, dest, adjust);
    }

    QString logOf(const QString &name) const
    {
        return QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\") + name + QStringLiteral(".log")));
    }
};

// Blocks the file takes on the disk, in bytes.
qint64 allocated(const QString &hostFile)
{
    struct stat st{};
    if (::stat(QFile::encodeName(hostFile).constData(), &st) != 0)
        return -1;
    return qint64(st.st_blocks) * 512;
}

} // namespace

// Beyond 32,767 characters no system takes a path, and a path whose host form no file system
// holds cannot be made: the run says it cannot write there at once, whatever the length, and
// leaves no folder behind on the way.
TEST_F(OrvaneRunInputs, DestinationsTooLongEndAtOnce)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "a");
    for (const int length : {10000, 40000, 1000000}) {
        SCOPED_TRACE(length);
        QString dest = QStringLiteral("E:\\long");
        while (dest.size() < length)
            dest += QStringLiteral("\\d");
        const QString name = QStringLiteral("long%1").arg(length);
        const QString task = saveTask(name, dest);
        QElapsedTimer took;
        took.start();
        const orvtest::ProgramResult r = orvane({QStringLiteral("/force"), task},
                                                [](orvtest::ProgramRun &p) { p.timeout(30000); });
        ASSERT_TRUE(r.finished) << length;
        EXPECT_LT(took.elapsed(), 15000);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(logOf(name).contains(QStringLiteral("  *** Could not write to path \"E:\\long\\d\\d")));
        EXPECT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("E:\\long"))));
    }
}

// Windows variables in a command-line value are the Windows folders they stand for (and the
// host's TEMP is never taken): "backupdir" stores the files there.
TEST_F(OrvaneRunInputs, WindowsVariablesInCommandLineValues)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha");
    const QString task = saveTask(QStringLiteral("vars"), QStringLiteral("E:\\unused"));
    const QString c = drives.host(QStringLiteral("C:\\x")).chopped(1); // the drive's folder, with "/"
    const QString uid = QString::number(::geteuid());
    struct Case
    {
        const char *value;
        QString stored; // Windows path of the copy
    } cases[] = {
        {"%USERPROFILE%\\bk", QStringLiteral("C:\\home\\bk\\a.txt")},
        {"%userprofile%\\lower", QStringLiteral("C:\\home\\lower\\a.txt")},
        {"%HOMEDRIVE%\\hd", QStringLiteral("C:\\hd\\a.txt")},
        {"%APPDATA%\\ad", QStringLiteral("C:\\home\\cfg\\ad\\a.txt")},
        {"%LOCALAPPDATA%\\ld", QStringLiteral("C:\\home\\data\\ld\\a.txt")},
        {"%TEMP%\\tk", QStringLiteral("C:\\tmp\\orvane-") + uid + QStringLiteral("\\tk\\a.txt")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.value);
        const orvtest::ProgramResult r = orvane(
            {QStringLiteral("/force"), QStringLiteral("/backupdir:") + QLatin1String(k.value), task},
            [&](orvtest::ProgramRun &p) {
                p.env(QStringLiteral("HOME"), c + QStringLiteral("home"))
                    .env(QStringLiteral("XDG_CONFIG_HOME"), c + QStringLiteral("home/cfg"))
                    .env(QStringLiteral("XDG_DATA_HOME"), c + QStringLiteral("home/data"))
                    .env(QStringLiteral("TMPDIR"), c + QStringLiteral("tmp"))
                    .unsetEnv(QStringLiteral("TEMP"))
                    .unsetEnv(QStringLiteral("USERPROFILE"));
                QDir().mkpath(c + QStringLiteral("tmp"));
            });
        EXPECT_EQ(r.exitCode, 0) << qPrintable(logOf(QStringLiteral("vars")));
        EXPECT_EQ(drives.read(k.stored), QByteArray("alpha")) << qPrintable(logOf(QStringLiteral("vars")));
    }
    // no folder is named after a variable (a relative value would lie in the task's destination)
    EXPECT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("E:\\unused"))));
}

// A TMPDIR that names no folder: the run works in the system's temporary folder (never in the
// root folder).
TEST_F(OrvaneRunInputs, MissingTemporaryFolderFallsBackToTheSystemOne)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha");
    const QString task = saveTask(QStringLiteral("tmp"), QStringLiteral("E:\\bk"));
    const QString inRoot = QStringLiteral("/orvane-") + QString::number(::geteuid());
    const bool wasInRoot = QFileInfo::exists(inRoot);
    const orvtest::ProgramResult r = orvane({QStringLiteral("/force"), task}, [&](orvtest::ProgramRun &p) {
        p.env(QStringLiteral("TMPDIR"), dir.file(QStringLiteral("no/such/folder")));
    });
    EXPECT_EQ(r.exitCode, 0) << qPrintable(logOf(QStringLiteral("tmp")));
    EXPECT_EQ(drives.read(QStringLiteral("E:\\bk\\a.txt")), QByteArray("alpha"));
    if (!wasInRoot)
        EXPECT_FALSE(QFileInfo::exists(inRoot));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("no"))));
}

// A sparse file (data between holes, and a hole at its end) is stored as a plain copy with its
// holes, with and without verification, and restored with them; every byte is the same.
TEST_F(OrvaneRunInputs, PlainCopiesKeepTheHolesOfSparseFiles)
{
    constexpr qint64 Size = qint64(32) << 20;
    const QString source = drives.host(QStringLiteral("C:\\data\\sparse.img"));
    QDir().mkpath(QFileInfo(source).absolutePath());
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(Size));
        for (const qint64 at : {qint64(0), qint64(10) << 20, (qint64(20) << 20) + 12345}) {
            ASSERT_TRUE(f.seek(at));
            f.write(QByteArray(8192, char('a' + at % 23)));
        }
    }
    if (allocated(source) >= Size / 2)
        GTEST_SKIP() << "the file system here keeps no holes";
    const QByteArray data = orvtest::readFile(source);
    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify);
        const QString name = verify ? QStringLiteral("sparsev") : QStringLiteral("sparse");
        const QString bk = QStringLiteral("E:\\") + name;
        const QString task = saveTask(name, bk, [&](TTaskSettings &s) { s.Verify = verify; });
        const orvtest::ProgramResult r = orvane({QStringLiteral("/force"), task});
        EXPECT_EQ(r.exitCode, 0) << qPrintable(logOf(name));
        const QString stored = drives.host(bk + QStringLiteral("\\sparse.img"));
        EXPECT_EQ(QFileInfo(stored).size(), Size);
        EXPECT_LT(allocated(stored), qint64(4) << 20);
        EXPECT_TRUE(orvtest::readFile(stored) == data);

        TRestoreSettings rs;
        InitRestoreSettings(rs);
        rs.Source = bk;
        rs.DestDir = QStringLiteral("C:\\back") + name;
        rs.UnCompress = 3;
        rs.LogName = QStringLiteral("C:\\logs\\r") + name + QStringLiteral(".log");
        rs.LogMode = 3;
        ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), rs));
        const orvtest::ProgramResult back = orvane({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")});
        EXPECT_EQ(back.exitCode, 0) << qPrintable(logOf(QStringLiteral("r") + name));
        const QString restored = drives.host(QStringLiteral("C:\\back") + name + QStringLiteral("\\sparse.img"));
        EXPECT_EQ(QFileInfo(restored).size(), Size);
        EXPECT_LT(allocated(restored), qint64(4) << 20);
        EXPECT_TRUE(orvtest::readFile(restored) == data);
    }
}

// A task whose stored encryption password does not decipher (damaged, or stored under another
// program key) is no cancel: the run says why it stops and stores nothing unencrypted.
TEST_F(OrvaneRunInputs, AStoredPasswordThatCannotBeReadIsNamed)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha");
    const QString task = saveTask(QStringLiteral("pwd"), QStringLiteral("E:\\bk"), [](TTaskSettings &s) {
        s.Encrypt = true;
        s.FixPwd = true;
        s.SetCryptPwd(QStringLiteral("secret"));
    });
    // task files are UTF-16 with a byte-order mark (which fromUtf16 takes off)
    const QByteArray bytes = drives.read(task);
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    const QRegularExpression stored(QStringLiteral("\nPassword=[^\r\n]*"));
    ASSERT_TRUE(text.contains(stored));
    text.replace(stored, QStringLiteral("\nPassword=!!garbage!!"));
    drives.write(task, QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));

    const orvtest::ProgramResult r = orvane({QStringLiteral("/force"), task});
    const QString log = logOf(QStringLiteral("pwd"));
    EXPECT_EQ(r.exitCode, 6);
    EXPECT_TRUE(log.contains(QStringLiteral("*** The stored encryption password could not be read!")))
        << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("Canceled by user"))) << qPrintable(log);
    EXPECT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("E:\\bk\\a.txt"))));
}
