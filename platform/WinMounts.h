// Mount points the system is set up to mount, and whether something is mounted on them now.
//
// A folder that the file-system table names as a mount point ("/etc/fstab"; the environment
// variable ORVANE_FSTAB names another table, for tests) but that has nothing mounted on it shows
// the plain folder of the file system below: usually empty, sometimes holding stray files. To a
// program that reads it, the volume is missing, as a Windows mount folder without its volume.
// Whether a point is mounted comes from the kernel's mount table ("/proc/self/mountinfo").
#pragma once

#include <QString>
#include <QStringList>

namespace win {

// The host folders the file-system table names as mount points ("/" and swap left out),
// cleaned, in table order.
QStringList configuredMountPoints();
// The host folders that have something mounted on them now.
QStringList mountedFolders();
// True when something is mounted on the host folder itself (links followed).
bool isMountPoint(const QString &hostFolder);
// The configured mount point (host folder) at or above the path (a Windows path) that has
// nothing mounted on it now; empty when there is none.
QString unmountedMountPointOf(const QString &path);

} // namespace win
