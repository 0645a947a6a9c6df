// Volume facts of the drives and shares of the drive table (WinDrives.h): drive type, label,
// serial number, file-system name and capabilities, USB and medium-present flags, free and total
// space, and the volume GUID path.
//
// "root" arguments take a drive ("C:", "C:\"), any path on it, or a share path
// ("\\server\share\..."), with or without the "\\?\" prefixes.
#pragma once

#include <QList>
#include <QString>

namespace win {

// File-system capability flags (as GetVolumeInformation reports them).
enum : quint32 {
    FsCaseSensitiveSearch = 0x00000001,
    FsCasePreservedNames = 0x00000002,
    FsUnicodeOnDisk = 0x00000004,
    FsPersistentAcls = 0x00000008,
    FsNamedStreams = 0x00040000,
    FsSupportsReparsePoints = 0x00000080,
    FsSupportsHardLinks = 0x00400000,
    FsSupportsExtendedAttributes = 0x00800000,
    FsReadOnlyVolume = 0x00080000,
};

struct VolumeInformation
{
    QString label;              // empty: the volume has no name
    quint32 serial = 0;
    quint32 maxComponentLength = 255;
    quint32 flags = 0;
    QString fileSystem;         // "NTFS", "FAT32", "exFAT", "ext4", "xfs", "btrfs", "tmpfs", ...
};

// Drive type of the root (DriveNoRootDir for an unknown letter or share).
quint32 getDriveType(const QString &root);
// Volume facts; false with 21 when no medium is present, 3 for an unknown drive, 53/67 for
// an unknown share.
bool getVolumeInformation(const QString &root, VolumeInformation *info);
// Bytes free to the caller, total bytes and free bytes of the volume holding the path.
bool getDiskFreeSpace(const QString &path, quint64 *freeToCaller, quint64 *total, quint64 *totalFree = nullptr);
bool isUsbDrive(const QString &root);
bool isMediumPresent(const QString &root);
// "\\?\Volume{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}\" of a drive root; empty on failure.
QString volumeGuidPath(const QString &root);

// Letters of the drive table as a bit mask (bit 0 = A:) and as roots ("C:\", "E:\", ...).
quint32 getLogicalDrives();
QList<QString> logicalDriveRoots();

// Serial number as Windows shows it: "1A2B-3C4D".
QString serialText(quint32 serial);
// The Windows name of a host file-system type ("vfat" -> "FAT32", "ntfs3" -> "NTFS", "ext4").
QString fileSystemDisplayName(const QString &hostType);
// True for file systems with what backups use of NTFS (named streams, links, ACLs, large files):
// NTFS, ReFS, ext2/3/4, xfs, btrfs, tmpfs, zfs, f2fs. FAT and exFAT are not.
bool isNtfsClass(const QString &fileSystem);
// True for the FAT family (FAT, FAT12, FAT16, FAT32, vfat, msdos, exFAT): no permissions, no
// named streams, files below 4 GiB (exFAT aside), times in 2-second steps.
bool isFatClass(const QString &fileSystem);

} // namespace win
