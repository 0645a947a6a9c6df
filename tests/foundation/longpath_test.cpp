// The long-path rule.
#include "foundation/FileUtils.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"
#include "support/TempDrives.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(LongPath, Rule)
{
    const QString drive247 = QStringLiteral("C:\\") + QString(244, QLatin1Char('a'));
    const QString drive248 = drive247 + QLatin1Char('b');
    ASSERT_EQ(drive247.length(), 247);
    const QString relative300 = QStringLiteral("dir\\") + QString(296, QLatin1Char('x'));
    struct Case
    {
        QString in, out;
    };
    const Case cases[] = {
        {QStringLiteral("\\\\server\\share"), QStringLiteral("\\\\?\\UNC\\server\\share")},
        {QStringLiteral("\\\\server\\share\\dir\\f.txt"), QStringLiteral("\\\\?\\UNC\\server\\share\\dir\\f.txt")},
        {QStringLiteral("\\\\?\\C:\\x"), QStringLiteral("\\\\?\\C:\\x")},
        {QStringLiteral("\\\\?\\UNC\\server\\share"), QStringLiteral("\\\\?\\UNC\\server\\share")},
        {drive247, drive247},
        {drive248, QStringLiteral("\\\\?\\") + drive248},
        {QStringLiteral("C:\\short"), QStringLiteral("C:\\short")},
        {QStringLiteral("dir\\file"), QStringLiteral("dir\\file")},
        {relative300, relative300},
        {QString(), QString()},
        {QStringLiteral("C"), QStringLiteral("C")},
        // no normalisation: "/" is an ordinary character
        {QStringLiteral("C:/a/b"), QStringLiteral("C:/a/b")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LongPath(c.in), c.out) << c.in.left(40).toStdString();
}

// Paths the system cannot take are refused at once, with "the file name is too long", and
// creating the folders of one makes none of them; a long path the host takes still works.
TEST(LongPath, TooLongPathsAreRefusedAtOnce)
{
    orvtest::TempDrives drives;
    auto deep = [](int length) {
        QString p = QStringLiteral("\\\\?\\C:\\d");
        while (p.size() < length)
            p += QStringLiteral("\\abcdefghi");
        return p.left(length);
    };
    for (int length : {5000, 10000, 32767, 32768, 40000, 100000}) {
        SCOPED_TRACE(length);
        const QString path = deep(length);
        EXPECT_TRUE(win::toHostPath(path).isEmpty());
        EXPECT_EQ(win::lastError(), win::ErrorFilenameExcedRange);
        EXPECT_FALSE(ForceDirectories(path));
        EXPECT_EQ(win::lastError(), win::ErrorFilenameExcedRange);
        EXPECT_FALSE(DirectoryExists(path, false));
    }
    EXPECT_FALSE(QDir(drives.host(QStringLiteral("C:\\d"))).exists());
    // beyond the classic limit but within what the host takes
    const QString fine = deep(3000);
    EXPECT_TRUE(ForceDirectories(fine));
    EXPECT_TRUE(DirectoryExists(fine, false));
}

// The file API applies the rule itself: paths beyond the classic limit are given as they are,
// while the platform refuses them without "\\?\".
TEST(LongPath, TheFileApiTakesLongPathsAsTheyAre)
{
    orvtest::TempDrives drives;
    QString folder = QStringLiteral("C:\\long");
    while (folder.size() < 300)
        folder += QStringLiteral("\\abcdefghijklmnopqrstuvwxyz");
    const QString file = folder + QStringLiteral("\\f.txt");
    EXPECT_TRUE(win::toHostPath(file).isEmpty());
    EXPECT_EQ(win::lastError(), win::ErrorFilenameExcedRange);

    ASSERT_TRUE(ForceDirectories(folder));
    EXPECT_TRUE(DirectoryExists(folder, false));
    ASSERT_EQ(CreateUtf8File(file), 0);
    EXPECT_TRUE(FileExists(file, false));
    EXPECT_EQ(GetFileSize(file), 3);
    EXPECT_EQ(FileSetAttr(file, faReadOnly, false), 0);
    EXPECT_EQ(RemoveFile(file, false), 5);
    EXPECT_EQ(RenameFile(file, folder + QStringLiteral("\\g.txt")), 0);
    EXPECT_EQ(RemoveFile(folder + QStringLiteral("\\g.txt"), true), 0);
    EXPECT_TRUE(DirectoryIsEmpty(folder));
    EXPECT_EQ(RemoveEmptyDirectory(folder), 0);
    EXPECT_FALSE(DirectoryExists(folder, false));
}
