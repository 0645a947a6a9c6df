// Drives and volumes from a private drive table: kinds, labels, serials, free space, finding a
// removable drive by its label, and the background free-space query.
#include "foundation/DriveUtils.h"
#include "foundation/NetGetVolThread.h"
#include "platform/WinDrives.h"
#include "support/TempDrives.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// C: fixed, E: a USB disk that reports itself fixed, F: a card reader without medium,
// G: optical, N: a network drive, R: a RAM disk; one share.
class Drives : public ::testing::Test
{
protected:
    Drives()
        : drives({QStringLiteral("C"), QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("G"),
                  QStringLiteral("N"), QStringLiteral("R")})
    {
        drives.setLabel('C', QStringLiteral("SYSTEM"));
        drives.setSerial('C', 0x1A2B3C4D);
        drives.setType('E', win::DriveFixed);
        drives.setUsb('E', true);
        drives.setLabel('E', QStringLiteral("  Backup  "));
        drives.setSerial('E', 0x00C0FFEE);
        drives.setType('F', win::DriveRemovable);
        drives.setMediumPresent('F', false);
        drives.setType('G', win::DriveCdRom);
        drives.setLabel('G', QStringLiteral("BACKUP"));
        drives.setType('N', win::DriveRemote);
        drives.setType('R', win::DriveRamDisk);
        drives.addShare(QStringLiteral("server"), QStringLiteral("data"));
    }
    orvtest::TempDrives drives;
};

} // namespace

TEST_F(Drives, TypesAndKinds)
{
    struct Case
    {
        const char *path;
        int type, kind;
    };
    const Case cases[] = {
        {"C:\\dir\\file", dtFixed, dkLocal},
        {"E:\\", dtRemovable, dkRemovable},     // USB disk reported as fixed
        {"F:\\x", dtRemovable, dkRemovable},    // empty slot: still a removable drive
        {"G:", dtCdRom, dkRemovable},
        {"N:\\share", dtRemote, dkNetwork},
        {"R:\\tmp", dtRamDisk, dkLocal},
        {"Q:\\none", dtNoRootDir, dkUnavailable},
        {"dir\\file", dtNoRootDir, dkNoDrive},
        {"\\\\unknown\\share\\dir", -1, dkNetwork}, // never contacted
        {"\\\\?\\Volume{12345678-1234-1234-1234-123456789abc}\\dir", -1, dkLocal},
        {"\\\\?\\C:\\dir", dtFixed, dkLocal},
        {"\\\\?\\UNC\\server\\data\\x", -1, dkNetwork},
    };
    for (const Case &c : cases) {
        const QString p = QString::fromLatin1(c.path);
        if (c.type >= 0) {
            EXPECT_EQ(GetDriveTypeOf(p), c.type) << c.path;
        }
        EXPECT_EQ(GetPathDriveKind(p), c.kind) << c.path;
    }
    EXPECT_TRUE(IsLocalDrivePath(QStringLiteral("E:\\x")));
    EXPECT_TRUE(IsLocalDrivePath(QStringLiteral("C:\\x")));
    EXPECT_FALSE(IsLocalDrivePath(QStringLiteral("N:\\x")));
    EXPECT_TRUE(IsFixedDrivePath(QStringLiteral("C:\\x")));
    EXPECT_FALSE(IsFixedDrivePath(QStringLiteral("E:\\x")));
    EXPECT_TRUE(IsUsbDrive(QStringLiteral("E:\\")));
    EXPECT_FALSE(IsUsbDrive(QStringLiteral("C:\\")));
    TStorageDeviceDescriptor d;
    EXPECT_FALSE(GetStorageBusType(QStringLiteral("Q:\\"), d));
}

TEST_F(Drives, LabelsSerialsAndFindingByLabel)
{
    QString label;
    EXPECT_TRUE(GetVolumeLabel(QStringLiteral("E:\\some\\folder"), label));
    EXPECT_EQ(label, QStringLiteral("Backup")); // trimmed
    EXPECT_FALSE(GetVolumeLabel(QStringLiteral("F:\\"), label));
    EXPECT_EQ(label, QStringLiteral("not available"));
    EXPECT_FALSE(IsVolumeAvailable(QStringLiteral("F:\\")));
    EXPECT_FALSE(IsVolumeAvailable(QStringLiteral("Q:\\")));
    EXPECT_TRUE(IsVolumeAvailable(QStringLiteral("C:\\")));

    // The first present drive with that label from the index on, without regard to case.
    EXPECT_EQ(FindDriveByVolumeName(QStringLiteral("backup"), 0), QStringLiteral("E:\\"));
    EXPECT_EQ(FindDriveByVolumeName(QStringLiteral("BACKUP"), 5), QStringLiteral("G:\\"));
    EXPECT_EQ(FindDriveByVolumeName(QStringLiteral("nothing"), 0), QString());
    // ... and the removable one told apart from the optical disc of the same label by its serial.
    QString serial;
    ASSERT_TRUE(GetVolumeInfoText(FindDriveByVolumeName(QStringLiteral("backup"), 0), viSerial, serial));
    EXPECT_EQ(serial, QStringLiteral("00C0-FFEE"));
    EXPECT_EQ(GetPathDriveKind(FindDriveByVolumeName(QStringLiteral("backup"), 0)), dkRemovable);

    // Serial as two groups of four upper-case hexadecimal digits; roots in every accepted form.
    struct Case
    {
        const char *root;
        int mode;
        const char *text;
        bool ok;
    };
    const Case cases[] = {
        {"C", viSerial, "1A2B-3C4D", true},
        {"C:", viSerial, "1A2B-3C4D", true},
        {"C:\\", viLabel, "SYSTEM", true},
        {"G", viLabel, "BACKUP", true},
        {"C:\\", viMaxNameLength, "255", true},
        {"", viLabel, "", false},
        {"F:\\", viLabel, "", false},
        {"Q", viLabel, "", false},
    };
    for (const Case &c : cases) {
        QString text = QStringLiteral("old");
        EXPECT_EQ(GetVolumeInfoText(QString::fromLatin1(c.root), c.mode, text), c.ok) << c.root;
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.root;
    }
    EXPECT_EQ(VolumeSerialText(0x0000ABCD), QStringLiteral("0000-ABCD"));
    EXPECT_FALSE(GetFileSystemName(QStringLiteral("C:\\")).isEmpty());
    EXPECT_EQ(GetVolumeName(QStringLiteral("\\\\server\\data\\\\")), GetVolumeName(QStringLiteral("\\\\server\\data")));
    EXPECT_TRUE(GetVolumeGuidPath(QStringLiteral("C:\\")).startsWith(QStringLiteral("\\\\?\\Volume{")));
    EXPECT_TRUE(GetVolumeGuidPath(QStringLiteral("C:\\")).endsWith(QLatin1Char('\\')));
    EXPECT_EQ(GetVolumeGuidPath(QString()), QString());
}

TEST_F(Drives, FreeAndTotalSpace)
{
    EXPECT_GT(GetFreeSpace(QStringLiteral("C:\\")), 0);
    EXPECT_GE(GetTotalSpace(QStringLiteral("C:")), GetFreeSpace(QStringLiteral("C:")));
    EXPECT_GT(GetFreeSpace(QStringLiteral("\\\\server\\data")), 0);
    EXPECT_EQ(GetFreeSpace(QStringLiteral("F:\\")), 0); // empty card-reader slot
    EXPECT_EQ(GetTotalSpace(QStringLiteral("F:\\")), 0);
    EXPECT_EQ(GetFreeSpace(QStringLiteral("\\\\nobody\\none")), 0);
}

TEST_F(Drives, BackgroundFreeSpaceQuery)
{
    struct Result
    {
        bool done = false, success = false;
        qint64 free = 0, total = 0;
    };
    for (const auto &[path, expectOk] : {std::pair{QStringLiteral("\\\\server\\data"), true},
                                        std::pair{QStringLiteral("\\\\nobody\\none"), false}}) {
        Result res;
        // The owner reads the results and frees the thread in the callback.
        new TNetGetVolThread(path, [&res](TNetGetVolThread *thread) {
            res.done = true;
            res.success = thread->Success();
            res.free = thread->FreeSpace();
            res.total = thread->TotalSpace();
            delete thread;
        });
        QElapsedTimer timer;
        timer.start();
        while (!res.done && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(res.done);
        QCoreApplication::processEvents(); // the relay goes after the callback
        EXPECT_GE(timer.elapsed(), 150); // the query waits for the caller first
        EXPECT_EQ(res.success, expectOk);
        EXPECT_EQ(res.free > 0, expectOk);
        EXPECT_GE(res.total, res.free);
    }
}
