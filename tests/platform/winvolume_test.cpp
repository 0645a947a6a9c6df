// Volume facts of the drive table, free space, and a full disk on a small real mount.
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinPath.h"
#include "platform/WinVolume.h"
#include "support/TempDrives.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

using namespace win;

// One drive table is asked through each volume function in turn: E is a removable USB drive, F a
// CD drive without a medium, and the share stands beside the letters. Each query reads the table
// as it is at that moment, so D, added near the end, appears in the drive list only from there on.
TEST(WinVolume, FactsOfTheDriveTable)
{
    orvtest::TempDrives drives({QStringLiteral("C"), QStringLiteral("E"), QStringLiteral("F")});
    drives.setLabel('E', QStringLiteral("BACKUP"));
    drives.setType('E', DriveRemovable);
    drives.setUsb('E', true);
    drives.setSerial('E', 0x1A2B3C4D);
    drives.setFileSystem('E', QStringLiteral("FAT32"));
    drives.setType('F', DriveCdRom);
    drives.setMediumPresent('F', false);
    drives.addShare(QStringLiteral("srv"), QStringLiteral("data"));

    struct Case
    {
        const char *root;
        quint32 type;
        bool usb;
        bool medium;
    } cases[] = {
        {"C:\\", DriveFixed, false, true},
        {"c:", DriveFixed, false, true},
        {"E:\\some\\path", DriveRemovable, true, true},
        {"\\\\?\\E:\\", DriveRemovable, true, true},
        {"F:\\", DriveCdRom, false, false},
        {"Q:\\", DriveNoRootDir, false, false},
        {"\\\\srv\\data\\", DriveRemote, false, true},
        {"\\\\?\\UNC\\srv\\data\\x", DriveRemote, false, true},
        {"\\\\srv\\nothing\\", DriveNoRootDir, false, false},
    };
    for (const Case &k : cases) {
        const QString root = QString::fromUtf8(k.root);
        EXPECT_EQ(getDriveType(root), k.type) << k.root;
        EXPECT_EQ(isUsbDrive(root), k.usb) << k.root;
        // F keeps the type DriveCdRom although its medium is missing; only this answer turns
        // false.
        EXPECT_EQ(isMediumPresent(root), k.medium) << k.root;
    }

    VolumeInformation v;
    ASSERT_TRUE(getVolumeInformation(QStringLiteral("E:\\"), &v));
    EXPECT_EQ(v.label, QStringLiteral("BACKUP"));
    // The text is the 32-bit number in eight hex digits with a dash in the middle, so 0x1A2B3C4D
    // reads 1A2B-3C4D.
    EXPECT_EQ(serialText(v.serial), QStringLiteral("1A2B-3C4D"));
    EXPECT_EQ(v.fileSystem, QStringLiteral("FAT32"));
    EXPECT_FALSE(isNtfsClass(v.fileSystem));
    EXPECT_FALSE(v.flags & FsNamedStreams);
    // v still holds the facts of E here, so the empty label also shows that the call overwrites
    // BACKUP.
    ASSERT_TRUE(getVolumeInformation(QStringLiteral("C:"), &v));
    EXPECT_TRUE(v.label.isEmpty());
    EXPECT_FALSE(v.fileSystem.isEmpty());
    EXPECT_GT(v.maxComponentLength, 0u);
    // The two failures differ: F is in the table but has nothing to read, so it is not ready,
    // while Q does not exist at all and gives path not found.
    EXPECT_FALSE(getVolumeInformation(QStringLiteral("F:\\"), &v));
    EXPECT_EQ(lastError(), ErrorNotReady);
    EXPECT_FALSE(getVolumeInformation(QStringLiteral("Q:\\"), &v));
    EXPECT_EQ(lastError(), ErrorPathNotFound);
    // a drive without medium gives 21 for its files too
    EXPECT_EQ(getFileAttributes(QStringLiteral("F:\\x")), quint32(InvalidFileAttributes));
    EXPECT_EQ(lastError(), ErrorNotReady);

    // serials differ between drives and stay the same between calls
    VolumeInformation c1, c2, d;
    drives.addDrive('D');
    // D and C are both set to 0, yet their serials must differ, so 0 cannot be handed out as the
    // serial itself.
    drives.setSerial('D', 0);
    drives.setSerial('C', 0);
    ASSERT_TRUE(getVolumeInformation(QStringLiteral("C:\\"), &c1));
    ASSERT_TRUE(getVolumeInformation(QStringLiteral("C:\\"), &c2));
    ASSERT_TRUE(getVolumeInformation(QStringLiteral("D:\\"), &d));
    EXPECT_EQ(c1.serial, c2.serial);
    EXPECT_NE(c1.serial, d.serial);

    // Bit 0 stands for A, so C to F are bits 2 to 5: 4 + 8 + 16 + 32 = 60.
    EXPECT_EQ(getLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5));
    EXPECT_EQ(logicalDriveRoots(), QList<QString>({"C:\\", "D:\\", "E:\\", "F:\\"}));
}

TEST(WinVolume, VolumeGuidPathsLeadBackToTheDrive)
{
    orvtest::TempDrives drives({QStringLiteral("C"), QStringLiteral("E")});
    const QString guidC = volumeGuidPath(QStringLiteral("C:\\"));
    const QString guidE = volumeGuidPath(QStringLiteral("E:\\"));
    EXPECT_TRUE(guidC.startsWith(QStringLiteral("\\\\?\\Volume{")));
    EXPECT_TRUE(guidC.endsWith(QStringLiteral("}\\")));
    // The length is fixed: 11 characters up to and including the brace, 36 for the GUID and 2 for
    // the closing brace and backslash make 49.
    EXPECT_EQ(guidC.size(), 49);
    EXPECT_NE(guidC, guidE);
    EXPECT_EQ(volumeGuidPath(QStringLiteral("C:\\")), guidC);
    EXPECT_TRUE(volumeGuidPath(QString()).isEmpty());
    drives.write(QStringLiteral("E:\\dir\\f.txt"), "e");
    // guidE ends in a backslash, so a relative path can be appended directly and must lead to the
    // same host file as the drive letter.
    EXPECT_EQ(toHostPath(guidE + QStringLiteral("dir\\f.txt")), drives.host(QStringLiteral("E:\\dir\\f.txt")));
    EXPECT_EQ(getDriveType(guidE), quint32(DriveFixed));
}

// Two steps are checked in a row: the host's type name becomes the shown name, and the class is
// then decided from the shown name. Thus vfat is shown as FAT32 and is not in the class, while
// ext4 keeps its name and is.
TEST(WinVolume, NtfsClassByCapability)
{
    struct Case
    {
        const char *hostType;
        const char *shown;
        bool ntfsClass;
    } cases[] = {
        {"ext4", "ext4", true}, {"xfs", "xfs", true}, {"btrfs", "btrfs", true}, {"tmpfs", "tmpfs", true},
        {"vfat", "FAT32", false}, {"msdos", "FAT", false}, {"exfat", "exFAT", false}, {"ntfs3", "NTFS", true},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(fileSystemDisplayName(QString::fromUtf8(k.hostType)), QString::fromUtf8(k.shown));
        EXPECT_EQ(isNtfsClass(QString::fromUtf8(k.shown)), k.ntfsClass) << k.shown;
    }
}

// Mounts a 256 KiB tmpfs over a temporary folder for each test, which gives a disk small enough to
// fill and a mount that can be taken away. Without root or the right to mount, the test is skipped
// rather than failed.
class SmallMount : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small file system needs root";
        ASSERT_TRUE(m_dir.isValid());
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=256k,mode=0700") != 0)
            GTEST_SKIP() << "cannot mount tmpfs here";
        m_mounted = true;
    }
    void TearDown() override
    {
        // TearDown also runs after a skip, hence the flag. The lazy detach works even while a file
        // is still open, and it must come before m_dir removes its folder, which cannot be deleted
        // while it is a mount point.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

TEST_F(SmallMount, FullDiskGives112)
{
    orvtest::TempDrives drives;
    drives.addDrive('F', m_dir.path());
    quint64 freeBytes = 0, total = 0;
    ASSERT_TRUE(getDiskFreeSpace(QStringLiteral("F:\\"), &freeBytes, &total));
    EXPECT_EQ(total, 256u * 1024u);
    VolumeInformation v;
    ASSERT_TRUE(getVolumeInformation(QStringLiteral("F:\\"), &v));
    EXPECT_EQ(v.fileSystem, QStringLiteral("tmpfs"));
    EXPECT_TRUE(isNtfsClass(v.fileSystem));

    Handle h = createFile(QStringLiteral("F:\\big.bin"), GenericWrite, ShareNone, CreateNew);
    ASSERT_NE(h, InvalidHandle);
    const QByteArray block(64 * 1024, 'x');
    qint64 written = 0, total64 = 0;
    bool good = true;
    // Sixteen blocks of 64 KiB are 1 MiB, four times the disk, so a write must fail by the fifth
    // round at the latest; the bound only keeps the loop finite if none does.
    for (int i = 0; i < 16 && good; ++i) {
        good = writeFile(h, block.constData(), block.size(), &written);
        // The failing round is added too, so writeFile has to set the count on failure as well:
        // after four full blocks a stale 64 KiB would give 320 KiB and break the limit of 256 KiB
        // below.
        total64 += written;
    }
    EXPECT_FALSE(good);
    EXPECT_EQ(lastError(), ErrorDiskFull);
    EXPECT_LT(total64, 16 * block.size());
    EXPECT_LE(total64, qint64(total));
    closeHandle(h);
    ASSERT_TRUE(getDiskFreeSpace(QStringLiteral("F:\\"), &freeBytes, &total));
    EXPECT_LT(freeBytes, quint64(block.size()));
    // a rename from the full drive to another letter is no copy
    EXPECT_FALSE(moveFile(QStringLiteral("F:\\big.bin"), QStringLiteral("C:\\big.bin")));
    EXPECT_EQ(lastError(), ErrorNotSameDevice);
    // The delete succeeds only if the refused move left the source in place.
    EXPECT_TRUE(deleteFile(QStringLiteral("F:\\big.bin")));
}

// A missing folder on an existing drive and a missing drive must give the same error, so the free
// space of the drive is not reported for a path that does not exist.
TEST(WinVolume, FreeSpaceOfMissingFolders)
{
    orvtest::TempDrives drives;
    quint64 f = 0, t = 0;
    EXPECT_TRUE(getDiskFreeSpace(QStringLiteral("C:\\"), &f, &t));
    EXPECT_GT(t, 0u);
    EXPECT_FALSE(getDiskFreeSpace(QStringLiteral("C:\\no\\such\\folder\\"), &f, &t));
    EXPECT_EQ(lastError(), ErrorPathNotFound);
    EXPECT_FALSE(getDiskFreeSpace(QStringLiteral("Q:\\"), &f, &t));
    EXPECT_EQ(lastError(), ErrorPathNotFound);
}

// A removable, network or CD drive and a share stand for a mounted volume: a plain folder in
// their place reads as a drive without its volume, never as an empty one. A fixed drive, and an
// entry whose mount is not checked, take their folder as it is.
TEST(WinVolume, UnmountedVolumesAreNotReady)
{
    orvtest::TempDrives drives({"C", "E"});
    // The file really exists in the folder, so when E is refused below, the cause is the mount
    // check and not a missing file.
    drives.write(QStringLiteral("E:\\stray.txt"), "left on the folder below the mount");
    drives.addShare(QStringLiteral("nas"), QStringLiteral("data"));
    struct Case
    {
        quint32 type;
        bool checked;
        bool available;
    } cases[] = {
        {DriveFixed, true, true},       {DriveRamDisk, true, true},     {DriveRemovable, true, false},
        {DriveRemote, true, false},     {DriveCdRom, true, false},      {DriveRemovable, false, true},
        {DriveRemote, false, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << " checked " << k.checked);
        // The same E is reused in each round, so both the type and the check are set anew. For a
        // checked DriveRemovable the folder is no mount point: the type becomes DriveNoRootDir and
        // the host path is empty.
        drives.setType('E', k.type);
        drives.setMountChecked('E', k.checked);
        EXPECT_EQ(getDriveType(QStringLiteral("E:\\")), k.available ? k.type : quint32(DriveNoRootDir));
        VolumeInformation v;
        EXPECT_EQ(getVolumeInformation(QStringLiteral("E:\\"), &v), k.available);
        EXPECT_EQ(isMediumPresent(QStringLiteral("E:\\")), k.available);
        const QString host = toHostPath(QStringLiteral("E:\\stray.txt"));
        EXPECT_EQ(host.isEmpty(), !k.available);
        if (!k.available) {
            // This error belongs to the toHostPath call above; another win call in between could
            // replace it.
            EXPECT_EQ(lastError(), ErrorNotReady);
            EXPECT_EQ(getFileAttributes(QStringLiteral("E:\\stray.txt")), InvalidFileAttributes);
            EXPECT_EQ(createFile(QStringLiteral("E:\\new.txt"), GenericWrite, ShareNone, CreateNew), InvalidHandle);
            EXPECT_EQ(lastError(), ErrorNotReady);
            FindData d;
            EXPECT_EQ(findFirstFile(QStringLiteral("E:\\*"), &d), InvalidFindHandle);
        }
    }
    // createFile is tried only in the refused rounds, so the file could exist only if one of them
    // had written into the bare folder.
    EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("E:\\new.txt"))));

    // the share: reachable as it is, out of reach when its folder is no mount point
    const QString share = QStringLiteral("\\\\nas\\data\\");
    EXPECT_EQ(getDriveType(share), quint32(DriveRemote));
    EXPECT_FALSE(toHostPath(share + QStringLiteral("x.txt")).isEmpty());
    drives.setShareMountChecked(QStringLiteral("nas"), QStringLiteral("data"), true);
    EXPECT_EQ(getDriveType(share), quint32(DriveNoRootDir));
    EXPECT_TRUE(toHostPath(share + QStringLiteral("x.txt")).isEmpty());
    // A share out of reach reports a bad network path, where a drive letter reports not ready.
    EXPECT_EQ(lastError(), ErrorBadNetPath);
    VolumeInformation v;
    EXPECT_FALSE(getVolumeInformation(share, &v));

    // a real mount point is a mounted volume
    drives.addDrive('R', QStringLiteral("/"));
    // The host's root folder is always a mount point, so the check can pass here without root
    // rights or a mount of its own.
    drives.setType('R', DriveRemovable);
    drives.setMountChecked('R', true);
    EXPECT_EQ(getDriveType(QStringLiteral("R:\\")), quint32(DriveRemovable));
}

TEST(WinVolume, MountCheckPassesThroughTheTableText)
{
    QList<Drive> d;
    QList<Share> s;
    // An entry without mountcheck has the check on, and mountcheck=0 turns it off. Drives and
    // shares have the two cases in opposite order, so flags mixed up between the lists would show.
    ASSERT_TRUE(parseDriveTable(QStringLiteral("E:=/media/usb,type=removable;F:=/srv/f,type=removable,mountcheck=0;"
                                               "\\\\nas\\data=/mnt/nas/data,mountcheck=0;\\\\nas\\home=/mnt/home"),
                                &d, &s));
    ASSERT_EQ(d.size(), 2);
    ASSERT_EQ(s.size(), 2);
    EXPECT_TRUE(d[0].checkMount);
    EXPECT_FALSE(d[1].checkMount);
    EXPECT_FALSE(s[0].checkMount);
    EXPECT_TRUE(s[1].checkMount);
    QList<Drive> d2;
    QList<Share> s2;
    // Writing the lists out and parsing them again must keep both values, the default as well as
    // the 0.
    ASSERT_TRUE(parseDriveTable(driveTableText(d, s), &d2, &s2));
    EXPECT_EQ(d2[0].checkMount, true);
    EXPECT_EQ(d2[1].checkMount, false);
    EXPECT_EQ(s2[0].checkMount, false);
    EXPECT_EQ(s2[1].checkMount, true);
}

TEST_F(SmallMount, RemovableDriveGoneWhenItsVolumeIsUnmounted)
{
    orvtest::TempDrives drives;
    drives.addDrive('E', m_dir.path());
    drives.setType('E', DriveRemovable);
    drives.setMountChecked('E', true);
    ASSERT_EQ(getDriveType(QStringLiteral("E:\\")), quint32(DriveRemovable));
    Handle h = createFile(QStringLiteral("E:\\backup.txt"), GenericWrite, ShareNone, CreateNew);
    ASSERT_NE(h, InvalidHandle);
    closeHandle(h);
    // After this the path is the plain, empty folder that lay under the mount. Clearing m_mounted
    // keeps TearDown from unmounting a second time.
    ASSERT_EQ(::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH), 0);
    m_mounted = false;
    EXPECT_EQ(getDriveType(QStringLiteral("E:\\")), quint32(DriveNoRootDir));
    EXPECT_EQ(getFileAttributes(QStringLiteral("E:\\")), InvalidFileAttributes);
    EXPECT_EQ(lastError(), ErrorNotReady);
    // backup.txt went away with the volume, so CreateNew would find the name free in the bare
    // folder; only the mount check can refuse it, and the folder must stay empty.
    EXPECT_EQ(createFile(QStringLiteral("E:\\backup.txt"), GenericWrite, ShareNone, CreateNew), InvalidHandle);
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
}
