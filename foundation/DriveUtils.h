// Drives and volumes: what kind of drive a path lies on, volume labels, serial numbers and
// file-system names, finding a drive by its label, free and total space.
// All functions are thread-safe.
#pragma once

#include <QString>

// Drive types (GetDriveTypeOf).
enum : int {
    dtUnknown = 0,
    dtNoRootDir = 1,
    dtRemovable = 2,
    dtFixed = 3,
    dtRemote = 4,
    dtCdRom = 5,
    dtRamDisk = 6,
};

// Drive kinds (GetPathDriveKind).
enum : int {
    dkUnavailable = 0,
    dkLocal = 1,
    dkNoDrive = 2,
    dkRemovable = 3,
    dkNetwork = 4,
};

// Modes of GetVolumeInfoText.
enum : int {
    viLabel = 0,
    viSerial = 1,
    viFileSystem = 2,
    viMaxNameLength = 3,
};

// The storage device facts that GetStorageBusType returns (the standard device descriptor).
struct TStorageDeviceDescriptor
{
    quint32 Version = 0;
    quint32 Size = 0;
    quint8 DeviceType = 0;
    quint8 DeviceTypeModifier = 0;
    bool RemovableMedia = false;
    bool CommandQueueing = false;
    quint32 VendorIdOffset = 0;
    quint32 ProductIdOffset = 0;
    quint32 ProductRevisionOffset = 0;
    quint32 SerialNumberOffset = 0;
    quint32 BusType = 0; // 7 = USB
    quint32 RawPropertiesLength = 0;
};

constexpr quint32 BusTypeUsb = 7;

int GetDriveTypeOf(const QString &path);
int GetPathDriveKind(const QString &path);
bool IsLocalDrivePath(const QString &path);
bool IsFixedDrivePath(const QString &path);
// The trimmed label of the path's drive root; on failure "not available" and false.
bool GetVolumeLabel(const QString &path, QString &label);
bool IsVolumeAvailable(const QString &path);
// Root ("X:\") of the first present drive from firstDrive (0 = A:) to Z: whose label is name
// (without regard to case); empty when none.
QString FindDriveByVolumeName(const QString &name, int firstDrive);
bool GetStorageBusType(const QString &path, TStorageDeviceDescriptor &descriptor);
bool IsUsbDrive(const QString &path);
// Free space for the caller and total size of the path's volume; 0 when it cannot be queried.
qint64 GetFreeSpace(const QString &path);
qint64 GetTotalSpace(const QString &path);
// Both at once; false when the volume cannot be queried.
bool QueryDiskSpace(const QString &path, qint64 &freeBytes, qint64 &totalBytes);
bool GetVolumeInfoText(const QString &root, int mode, QString &text);
QString GetVolumeName(const QString &root);
QString GetFileSystemName(const QString &root);
QString GetVolumeGuidPath(const QString &mountPoint);

// The drive part of a path with a trailing "\" (a drive letter with ":", or "\\server\share");
// empty for a relative path.
QString DrivePartOf(const QString &path);
// "1A2B-3C4D": the high 16 bits, "-", the low 16 bits, upper-case hexadecimal.
QString VolumeSerialText(quint32 serial);
