// Saving a whole file in one step, so that a failed save never loses the old file.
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

} // namespace win
