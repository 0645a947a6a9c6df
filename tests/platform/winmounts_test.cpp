// The file-system table's mount points and whether something is mounted on them.
#include "platform/WinMounts.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// ORVANE_FSTAB names the table to be read, so the tests never depend on the host's own. It is
// unset after each test, as it would otherwise point later ones at a deleted file.
class WinMounts : public ::testing::Test
{
protected:
    void TearDown() override { qunsetenv("ORVANE_FSTAB"); }
    void table(const QByteArray &text) { qputenv("ORVANE_FSTAB", QFile::encodeName(dir.write(QStringLiteral("fstab"), text))); }
    orvtest::TempDir dir;
    orvtest::TempDrives drives;
};

TEST_F(WinMounts, TableLinesAndEscapes)
{
    // Two of these lines count. The root, the swap entry with "none" and the one-word line are
    // dropped; \040 becomes a space, /mnt/a/../b/ is cleaned to /mnt/b, and the last two fields
    // may be absent.
    table("# comment\n\nUUID=1 / ext4 defaults 0 1\n/dev/sdb1\t/media/my\\040disk  vfat noauto 0 0\n"
          "/swapfile none swap sw 0 0\nLABEL=x /mnt/a/../b/ ext4 defaults\nbroken\n");
    EXPECT_EQ(win::configuredMountPoints(), (QStringList{QStringLiteral("/media/my disk"), QStringLiteral("/mnt/b")}));
    qputenv("ORVANE_FSTAB", "/nonexistent/fstab");
    EXPECT_TRUE(win::configuredMountPoints().isEmpty());
}

TEST_F(WinMounts, UnmountedPointCoversItsFolderAndEverythingBelow)
{
    const QString point = drives.host(QStringLiteral("C:\\mnt\\usb"));
    QDir().mkpath(point);
    table("LABEL=USB " + QFile::encodeName(point) + " vfat noauto 0 0\n");
    EXPECT_EQ(win::unmountedMountPointOf(QStringLiteral("C:\\mnt\\usb")), point);
    EXPECT_EQ(win::unmountedMountPointOf(QStringLiteral("C:\\mnt\\usb\\photos")), point);
    EXPECT_TRUE(win::unmountedMountPointOf(QStringLiteral("C:\\mnt")).isEmpty());
    // usb2 begins with the same text as usb but is a different folder, so matching has to stop at
    // a separator.
    EXPECT_TRUE(win::unmountedMountPointOf(QStringLiteral("C:\\mnt\\usb2")).isEmpty());
    // A point that is mounted is no concern.
    QString holder;
    // Finds the innermost mounted folder above the point: the longest match wins, and the added
    // slash keeps /tmp from matching /tmpfoo.
    for (const QString &m : win::mountedFolders())
        if (m != QLatin1String("/") && point.startsWith(m + QLatin1Char('/')) && m.size() > holder.size())
            holder = m;
    if (holder.isEmpty())
        return; // the temporary folder lies on the root file system here
    table("none " + QFile::encodeName(holder) + " auto defaults 0 0\n");
    EXPECT_TRUE(win::unmountedMountPointOf(QStringLiteral("C:\\mnt\\usb")).isEmpty());
}

} // namespace
