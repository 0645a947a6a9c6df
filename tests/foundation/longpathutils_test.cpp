// The long-path rule.
#include "foundation/LongPathUtils.h"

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
