// Whole files in one step: saving, so that a failed save never loses the old file, reading
// the files of the program's own package, and appending to the logs that tests name by host path.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace win {

// Writes data as the new content of a host file. The bytes go to a temporary file beside it,
// which replaces the old file only after every byte was written, flushed and synced; on any
// failure the temporary file is removed and the old file stays as it was.
// An existing file keeps its permission bits, its DOS attributes (with the archive bit set,
// as after any write) and its creation time; a new file gets newFilePermissions.
// Returns 0 or a Windows error code (112 for a full disk, 5 for access denied, 3 for a
// missing folder); *errorText (when given) gets the system's text of the failure.
quint32 saveHostFile(const QString &hostPath, const QByteArray &data,
                     QFileDevice::Permissions newFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                     QString *errorText = nullptr);

// The same for a file named by its Windows path. An existing file with the read-only attribute,
// or one the user may not write, keeps its content (5).
quint32 saveFile(const QString &windowsPath, const QByteArray &data,
                 QFileDevice::Permissions newFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                 QString *errorText = nullptr);

// Appends data to a host file, creating it (mode 0600) when it is missing: the logs that stand
// in for a desktop service in tests, named by host path in an environment variable. 0 or a
// Windows error code.
quint32 appendToHostFile(const QString &hostPath, const QByteArray &data);

// The whole content of a file of the program's package (message catalogues below the program's
// folder), named by its host path: the program's own folder needs no drive. 0 or a Windows
// error code; 8 (not enough memory) for a file larger than maxSize bytes.
quint32 readPackageFile(const QString &hostPath, QByteArray *data, qint64 maxSize);

} // namespace win
