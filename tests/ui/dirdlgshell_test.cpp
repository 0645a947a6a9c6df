// The folder picker's shell services: the target of a link folder.
#include "foundation/WinShell.h"
#include "support/TempDrives.h"
#include "ui/DirDlgShell.h"

#include <QDir>

#include <gtest/gtest.h>

// What makes Backups a link folder here is the target.lnk inside it. The path is asked for with
// and without a trailing backslash, and both must give the same target.
TEST(DirDlgShell, LinkFolderGivesItsShortcutTarget)
{
    orvtest::TempDrives drives;
    QDir().mkpath(drives.host(QStringLiteral("C:\\Links\\Backups")));
    QDir().mkpath(drives.host(QStringLiteral("C:\\Data")));
    // Zero means success. The test stops otherwise, since the lookups below need the link.
    ASSERT_EQ(CreateShellLink(QStringLiteral("C:\\Links\\Backups\\target.lnk"), QStringLiteral("C:\\Data"), QString(),
                              QString(), QString(), QString(), 0, false),
              0);
    EXPECT_EQ(DirDlgFolderShortcutTarget(QStringLiteral("C:\\Links\\Backups")), QStringLiteral("C:\\Data"));
    EXPECT_EQ(DirDlgFolderShortcutTarget(QStringLiteral("C:\\Links\\Backups\\")), QStringLiteral("C:\\Data"));
    // An ordinary folder has none.
    EXPECT_TRUE(DirDlgFolderShortcutTarget(QStringLiteral("C:\\Data")).isEmpty());
}
