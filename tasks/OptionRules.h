// Which options of a backup task fit together: the enabled, visible and checked state of every
// option control of the task window, from the task settings, the file system of the destination
// and a few facts about the sources and the system. The window only applies the result; what
// the rules uncheck is what the task then stores (ApplyOptionStates).
#pragma once

#include "tasks/BackupMode.h"
#include "tasks/TaskSettings.h"

#include <QString>

// The state of one option control.
struct TOptionState
{
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    constexpr bool operator==(const TOptionState &) const = default;
};

// What the rules need besides the settings.
struct TOptionContext
{
    int SourceCount = 0;                 // source entries of the task
    bool SourcesOnOneDrive = true;       // all entries lie on one drive
    TFileSystem SourceType = TFileSystem::NotAvailable; // file system of the first entry
    bool VssAvailable = false;           // the shadow-copy service is there
    bool IsAdmin = false;                // the program runs with administrator rights
    bool NativeBitness = true;           // the process has the bitness of the system
};

// Zip archives are split into parts of at least 64 KiB; 0 means one part (unlimited). A size
// below that (or a negative one) is no valid part size: the task window refuses it, and a task
// file that holds one is read as unlimited.
constexpr qint64 MinZipPartSize = 65536;
constexpr bool IsValidZipPartSize(qint64 Size) { return Size == 0 || Size >= MinZipPartSize; }

// Why the shadow-copy option is off (empty when it is available).
enum class TVssBlock { NotBlocked, NotAvailable, NotAdmin, Bitness, SeveralDrives, SourceFileSystem };

struct TOptionStates
{
    // Derived conditions.
    bool LocalDest = true;      // not an FTP server
    bool ZipMode = false;       // the storage method writes zip archives
    bool LocalPlainCopy = true; // separate files to a local destination
    bool SyncPossible = true;   // the method and backup mode allow synchronisation

    // Backup mode combo: the index shown and whether it may be changed.
    TBackupMode BackupMode = TBackupMode::Update;
    bool BackupModeEnabled = true;

    // Destination and method ("Task settings").
    TOptionState DriveIdPanel;  // drive identifier (modes 0 and 6)
    TOptionState ZipPanel;      // zip name and size (zip modes)
    TOptionState ZipName;       // name field: disabled showing "<root directory>" in mode 5
    TOptionState PhZipBtn;
    TOptionState UseArchive, ResetArchive, ArchiveOnly, CompareBtn;
    bool BackupPreview = false; // the backup-preview menu items

    // File processing.
    TOptionState Encrypt;
    TOptionState EncKeyPanel;   // key lengths
    TOptionState EncNames;
    TOptionState FixPwd, CryptPasswordBtn;
    TOptionState Compress, ZipCompress, NoCompList;

    // Miscellaneous ("Task settings").
    TOptionState Verify, CopySummary, AltStreams, CopyPerms, CreationTime, NoAttributes, DelEmptyDirs;
    TOptionState UseVss, SourceDelete;
    TVssBlock VssBlock = TVssBlock::NotBlocked;
    TOptionState ReplGroup;     // "Illegal characters in filenames"
    TOptionState FollowJunctions;

    // Synchronisation and security copies ("Other options").
    TOptionState Sync;          // the mode combo; Checked: a mode other than "Off"
    int SyncMode = 0;           // the mode the combo shows
    TOptionState SyncWhen;      // "before" / "after"
    TOptionState SyncRecycle;
    TOptionState KeepBak, BakNameBtn, KeepSync, SyncNameBtn;
};

// The whole rule set. TargetType: the file system of the destination.
TOptionStates OptionAvailability(const TTaskSettings &Settings, TFileSystem TargetType, const TOptionContext &Context);

// Writes what the rules decided back into the settings: every option the rules uncheck is stored
// unchecked, the backup mode shown gives ClearDest and the archive bits, and synchronisation is
// off where it is not possible. True when a field changed.
bool ApplyOptionStates(TTaskSettings &Settings, const TOptionStates &States);

// The text that says why shadow copies cannot be used.
QString VssBlockText(TVssBlock Block);
