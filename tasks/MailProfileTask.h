// A ready-made backup task for the profile folder of the Thunderbird mail client: per-file zip
// compression, a list of types not to compress, and filters that leave out the client's caches,
// logs, crash reports and lock files.
#pragma once

#include <QString>

// Writes the task file (a complete new file). LogBaseName is the program's name for the log
// file (the executable's name when empty). False with the error text when it cannot be written.
bool WriteMailProfileTask(const QString &TaskFile, const QString &ProfileFolder, const QString &DestFolder,
                          const QString &DriveId, QString &Error, const QString &LogBaseName = {});

// Where the profile folder dialog starts: the first of the mail client's usual places that
// exists (the roaming application data folder + "Thunderbird", then the host's own places below
// the home folder); in a folder that holds "profiles.ini", the profile it marks as the default
// when that folder exists. Empty when none exists.
QString MailProfileStartFolder(const QString &AppDataDir, const QString &HomeDir);

// Where the destination dialog starts: the destination text up to its first placeholder
// segment, a volume-label path (":LABEL:\...") on the drive that carries the label now, then the
// nearest existing folder; DocsDir when the label is on no drive or nothing exists.
QString MailProfileDestStart(const QString &DestText, const QString &DocsDir);
