// What a file dialog returned, as the Windows path meant: a Windows path typed into the name box
// (which the dialog joins to the folder it shows) is taken as typed; any other result is the
// host path through the drive table.
#include "support/TempDrives.h"
#include "ui/DialogPaths.h"

#include <gtest/gtest.h>

TEST(DialogPaths, TypedWindowsPathIsMeantAsTyped)
{
    orvtest::TempDrives drives;
    const QString tasks = drives.host(QStringLiteral("C:\\Tasks"));
    const struct
    {
        QString host, expected;
    } cases[] = {
        {tasks + QStringLiteral("/new.buj"), QStringLiteral("C:\\Tasks\\new.buj")},
        {tasks + QStringLiteral("/C:\\Other\\typed name"), QStringLiteral("C:\\Other\\typed name")},
        {tasks + QStringLiteral("/d:\\x.buj"), QStringLiteral("d:\\x.buj")},
        {tasks + QStringLiteral("/\\\\server\\share\\x.buj"), QStringLiteral("\\\\server\\share\\x.buj")},
        // a name with a colon or a backslash that is no Windows path stays a name in the folder
        {tasks + QStringLiteral("/a:b"), QStringLiteral("C:\\Tasks\\a") + QChar(0xF03A) + QStringLiteral("b")},
        {tasks + QStringLiteral("/\\x"), QStringLiteral("C:\\Tasks\\") + QChar(0xF05C) + QStringLiteral("x")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DialogResultPath(c.host), c.expected) << c.host.toStdString();
    EXPECT_EQ(DialogResultPaths({cases[0].host, cases[1].host}), (QStringList{cases[0].expected, cases[1].expected}));
}
