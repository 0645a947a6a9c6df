// The private temporary folder: ours, closed to others, never the shared folder when the usual
// name is taken, and reachable with or without a drive that holds it.
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinPath.h"
#include "platform/WinSystem.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points the host's temporary folder at a folder of the test while it lives.
class TempBase
{
public:
    TempBase() : m_old(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(dir.path())); }
    ~TempBase() { qputenv("TMPDIR", m_old); }
    QString usual() const { return dir.path() + QStringLiteral("/orvane-") + QString::number(::geteuid()); }
    orvtest::TempDir dir;

private:
    QByteArray m_old;
};

void expectPrivate(const QString &folder, const QString &base)
{
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_NE(QDir::cleanPath(folder), QDir::cleanPath(base));
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 077, 0u);
}

} // namespace

TEST(TempFolder, UsualNameWhenItIsOurs)
{
    TempBase t;
    const QString folder = win::hostTempFolder();
    EXPECT_EQ(folder, t.usual());
    expectPrivate(folder, t.dir.path());
    // a folder of ours that others could enter is closed again
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadOther | QFile::ExeOther));
    EXPECT_EQ(win::hostTempFolder(), t.usual());
    expectPrivate(folder, t.dir.path());
}

TEST(TempFolder, TakenNameGivesAnotherPrivateFolderNeverTheSharedOne)
{
    orvtest::TempDir elsewhere;
    const struct
    {
        const char *name;
        std::function<void(const QString &)> take;
    } rows[] = {
        {"a link to another folder", [&](const QString &usual) { QFile::link(elsewhere.path(), usual); }},
        {"a file", [](const QString &usual) {
             QFile f(usual);
             f.open(QIODevice::WriteOnly);
         }},
        {"a folder of another user", [](const QString &usual) {
             QDir().mkpath(usual);
             if (::chown(QFile::encodeName(usual).constData(), 65534, 65534) != 0)
                 QFile::remove(usual);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TempBase t;
        row.take(t.usual());
        if (!QFileInfo(t.usual()).exists() && !QFileInfo(t.usual()).isSymLink())
            continue; // giving a folder away needs the right to
        const QString folder = win::hostTempFolder();
        expectPrivate(folder, t.dir.path());
        EXPECT_NE(folder, t.usual());
        EXPECT_TRUE(folder.startsWith(t.usual() + u'-'));
        // the same folder for the rest of the run
        EXPECT_EQ(win::hostTempFolder(), folder);
        EXPECT_TRUE(win::tempPath().endsWith(u'\\'));
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    }
}

TEST(TempFolder, ReachableWithoutADriveScratchFilesOnlyForTheOwner)
{
    TempBase t;
    orvtest::TempDrives drives;      // "C:" is a folder of its own: no drive holds the temporary folder
    const QString host = win::hostTempFolder();
    ASSERT_FALSE(host.isEmpty());
    const QString temp = win::tempPath();
    EXPECT_EQ(temp, win::tempVolumeRoot());
    EXPECT_EQ(win::fromHostPath(host + QStringLiteral("/sub/x.tmp")), temp + QStringLiteral("sub\\x.tmp"));
    EXPECT_EQ(win::toHostPath(temp + QStringLiteral("x.tmp")), host + QStringLiteral("/x.tmp"));
    const mode_t umask = ::umask(0);
    ::umask(umask);
    const struct
    {
        quint32 flags;
        unsigned mode;
    } rows[] = {{win::FlagOwnerOnly, 0600}, {0, 0666 & ~unsigned(umask)}};
    int n = 0;
    for (const auto &row : rows) {
        const QString name = temp + QStringLiteral("scratch-%1.tmp").arg(++n);
        win::Handle h = win::createFile(name, win::GenericRead | win::GenericWrite, win::ShareNone, win::CreateNew,
                                        row.flags | 0x80);
        ASSERT_NE(h, win::InvalidHandle) << win::lastError();
        qint64 written = 0;
        EXPECT_TRUE(win::writeFile(h, "secret", 6, &written));
        EXPECT_TRUE(win::closeHandle(h));
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(host + QStringLiteral("/scratch-%1.tmp").arg(n)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, row.mode);
        EXPECT_TRUE(win::deleteFile(name));
    }
    // with a drive that holds it, through that drive
    drives.addDrive('T', t.dir.path());
    EXPECT_EQ(win::tempPath(), QStringLiteral("T:\\") + QFileInfo(host).fileName() + QStringLiteral("\\"));
}
