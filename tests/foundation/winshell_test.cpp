// Shell services: standard folders.
#include "foundation/WinShell.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

struct EnvVar
{
    EnvVar(const char *name, const QString &value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    ~EnvVar()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

QString winPath(const QString &host)
{
    return win::fromHostPath(host);
}

} // namespace

TEST(ShellFolders, StandardFoldersAreTheUsersFoldersAsWindowsPaths)
{
    const QString home = QDir::homePath();
    // Tests run with HOME and the XDG folders inside the build folder.
    ASSERT_FALSE(home.isEmpty());
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    struct Case
    {
        QString (*func)();
        QString host;
    } cases[] = {
        {GetDocumentsFolder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)},
        {GetAppDataFolder, config},
        {GetPicturesFolder, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)},
        {GetVideosFolder, QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)},
        {GetMusicFolder, QStandardPaths::writableLocation(QStandardPaths::MusicLocation)},
        {GetDesktopFolder, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)},
        {GetStartupFolder, config + QStringLiteral("/autostart")},
        {GetCommonAppDataFolder, QStringLiteral("/etc/xdg")},
    };
    for (const Case &c : cases) {
        const QString path = c.func();
        EXPECT_EQ(path, winPath(c.host)) << qPrintable(c.host);
        EXPECT_TRUE(path.startsWith(QStringLiteral("C:\\"))) << qPrintable(path);
        EXPECT_FALSE(path.endsWith(u'\\')) << qPrintable(path);
        EXPECT_EQ(win::toHostPath(path), QDir::cleanPath(c.host));
    }
    EXPECT_TRUE(GetFavoritesFolder().isEmpty());
    EXPECT_EQ(GetAppDataFolder(), GetSpecialFolder(26));
    EXPECT_EQ(GetKnownFolder(win::KnownFolder::Documents), GetSpecialFolder(5 | 0x8000));
    EXPECT_TRUE(GetSpecialFolder(0x7F).isEmpty());
}

TEST(ShellFolders, FoldersFollowTheDriveTable)
{
    // A drive whose folder holds the home folder: the folders show on that drive; without one
    // they have no Windows path.
    orvtest::TempDrives drives;
    EXPECT_TRUE(GetAppDataFolder().isEmpty());
    drives.addDrive(QLatin1Char('H'), QDir::homePath());
    EXPECT_TRUE(GetAppDataFolder().startsWith(QStringLiteral("H:\\"))) << qPrintable(GetAppDataFolder());
}

TEST(ShellFolders, ProgramFilesByKind)
{
    EnvVar x86("ProgramFiles(x86)", QString());
    EnvVar w6432("ProgramW6432", QString());
    EnvVar common("CommonProgramW6432", QString());
    const QString opt = winPath(QStringLiteral("/opt"));
    const QString share = winPath(QStringLiteral("/usr/share"));
    struct Case
    {
        int kind;
        QString expected;
    } cases[] = {
        {0, opt}, {1, share}, {2, opt}, {3, share}, {4, opt}, {5, share}, {6, opt}, {0x7F, opt}, {0x81, share},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetProgramFilesFolder(c.kind), c.expected) << c.kind;

    // A variable that is set wins over the folder, without its trailing delimiter.
    EnvVar x86set("ProgramFiles(x86)", QStringLiteral("D:\\Programs (x86)\\"));
    EXPECT_EQ(GetProgramFilesFolder(2), QStringLiteral("D:\\Programs (x86)"));
    EXPECT_EQ(GetProgramFilesFolder(0), opt);
}
