// What the task window's "Verify backup" command hands to the verify tool: where the backup of
// the open task lies, which folder it is compared with and the base folder of its archives, by
// the task's storage method and its first source folder.
#pragma once

#include "tasks/StorageMode.h"

#include <QString>

struct TVerifyTargetInput
{
    TStorageMode DestMode;
    QString FirstFolder;  // the folder of the first source entry (empty: no entries)
    QString Destination;  // the destination text of the window
    QString ZipName;      // the zip name text of the window (with placeholders)
    QString FirstVolume;  // the volume name of the first source entry
    int BackupCount = 1;
    QString DriveId;
    QString DocsDir;      // the user's documents folder
};

struct TVerifyTarget
{
    QString BackupPath;   // the backup folder, or the zip archive
    QString SourceRoot;   // the folder the backup is compared with (empty: the origin of each file)
    QString DestFolder;   // the base folder of the archives per folder (empty for the other methods)
};

TVerifyTarget VerifyTargetOf(const TVerifyTargetInput &In);
