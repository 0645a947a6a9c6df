// A ready-made backup task for the profile folder of the Thunderbird mail client: per-file zip
// compression, a list of types not to compress, and filters that leave out the client's caches,
// logs, crash reports and lock files.
#pragma once

#include <QString>

// Writes the task file (a complete new file). LogBaseName is the program's name for the log
// file (the executable's name when empty). False with the error text when it cannot be written.
bool WriteMailProfileTask(const QString &TaskFile, const QString &ProfileFolder, const QString &DestFolder,
                          const QString &DriveId, QString &Error, const QString &LogBaseName = {});
