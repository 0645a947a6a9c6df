// The real orvane program runs restore, verify and clean-up task files named on its command line
// ("/restore", "/verify", "/clean") headless, and its exit code is the run's result code.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "foundation/BuConsts.h"
#include "platform/WinPath.h"
#include "tools/ToolTasks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class OrvaneTools : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    orvtest::TempDir dir;

    int orvane(const QString &action, const QString &task)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        const QStringList args = QStringList{u'/' + action} + orvtest::headlessOptions(ini) + QStringList{task};
        return orvtest::ProgramRun().args(args).drives(drives).workDir(dir.path()).run().exitCode;
    }

    QString task(const QString &name)
    {
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        return QStringLiteral("C:\\Tasks\\") + name;
    }
};

} // namespace

TEST_F(OrvaneTools, RestoreVerifyAndCleanFromTheCommandLine)
{
    drives.write(QStringLiteral("E:\\Bak\\a.txt"), "alpha");
    drives.write(QStringLiteral("E:\\Bak\\sub\\b.txt"), "beta");
    drives.write(QStringLiteral("C:\\Data\\a.txt"), "alpha");
    drives.write(QStringLiteral("C:\\Data\\sub\\b.txt"), "beta");

    TRestoreSettings r;
    InitRestoreSettings(r);
    r.Source = QStringLiteral("E:\\Bak");
    r.DestDir = QStringLiteral("C:\\Out");
    ASSERT_TRUE(SaveRestoreTask(task(QStringLiteral("r.rsj")), r));
    EXPECT_EQ(orvane(QStringLiteral("restore"), task(QStringLiteral("r.rsj"))), 0);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\sub\\b.txt")), QByteArray("beta"));

    TVerifySettings v;
    InitVerifySettings(v);
    v.Source = QStringLiteral("E:\\Bak");
    v.Origin = false;
    v.DestDir = QStringLiteral("C:\\Data");
    ASSERT_TRUE(SaveVerifyTask(task(QStringLiteral("v.vfj")), v));
    EXPECT_EQ(orvane(QStringLiteral("verify"), task(QStringLiteral("v.vfj"))), 0);
    drives.write(QStringLiteral("C:\\Data\\sub\\b.txt"), "betA");
    EXPECT_EQ(orvane(QStringLiteral("verify"), task(QStringLiteral("v.vfj"))), 4);

    TCleanupSettings c;
    InitCleanupSettings(c);
    c.Directory = QStringLiteral("E:\\Bak");
    c.AgeMode = 0;
    ASSERT_TRUE(SaveCleanupTask(task(QStringLiteral("c.cuj")), c));
    EXPECT_EQ(orvane(QStringLiteral("clean"), task(QStringLiteral("c.cuj"))), 0);
    EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("E:\\Bak\\a.txt"))));

    // a location that does not exist
    r.Source = QStringLiteral("E:\\Gone");
    ASSERT_TRUE(SaveRestoreTask(task(QStringLiteral("r.rsj")), r));
    EXPECT_EQ(orvane(QStringLiteral("restore"), task(QStringLiteral("r.rsj"))), 3);
}

// A gzip file from GNU gzip whose stored name is Latin-1 (OS byte 3) restores under that name.
TEST_F(OrvaneTools, RestoreTakesTheLatin1NameOfAGnuGzipFile)
{
    const QByteArray data("notes of a r\xc3\xa9sum\xc3\xa9\n");
    const QString folder = dir.file(QStringLiteral("gnu"));
    QDir().mkpath(folder);
    const QByteArray raw = QFile::encodeName(folder) + "/R\xe9sum\xe9.txt"; // Latin-1 bytes
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
    ::close(fd);
    const orvtest::ProgramResult gz = orvtest::ProgramRun(QStringLiteral("/bin/sh"))
                                          .args({QStringLiteral("-c"), QStringLiteral("gzip -c *")})
                                          .workDir(folder)
                                          .run();
    ::unlink(raw.constData());
    ASSERT_EQ(gz.exitCode, 0);
    ASSERT_EQ(quint8(gz.out.at(9)), 3);
    const QString resume = QStringLiteral("R\u00e9sum\u00e9.txt");
    drives.write(QStringLiteral("E:\\Bak\\") + resume + QStringLiteral(".gz"), gz.out);

    TRestoreSettings r;
    InitRestoreSettings(r);
    r.Source = QStringLiteral("E:\\Bak");
    r.DestDir = QStringLiteral("C:\\Out");
    ASSERT_TRUE(SaveRestoreTask(task(QStringLiteral("r.rsj")), r));
    EXPECT_EQ(orvane(QStringLiteral("restore"), task(QStringLiteral("r.rsj"))), 0);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\") + resume), data);
    EXPECT_EQ(QDir(drives.host(QStringLiteral("C:\\Out"))).entryList(QDir::Files), QStringList{resume});
}
