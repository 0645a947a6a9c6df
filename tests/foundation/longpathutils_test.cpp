// The long-path rule.
#include "foundation/LongPathUtils.h"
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
        EXPECT_FALSE(XlForceDirectories(path));
        EXPECT_EQ(win::lastError(), win::ErrorFilenameExcedRange);
        EXPECT_FALSE(XlDirectoryExists(path, false));
    }
    EXPECT_FALSE(QDir(drives.host(QStringLiteral("C:\\d"))).exists());
    // beyond the classic limit but within what the host takes
    const QString fine = deep(3000);
    EXPECT_TRUE(XlForceDirectories(fine));
    EXPECT_TRUE(XlDirectoryExists(fine, false));
}
