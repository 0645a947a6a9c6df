// The questions every layer asks about a backup task, each answered by one function: which
// backup mode it runs in ("Update", "Full (new)", "Differential", "Incremental"), whether its
// storage method and backup mode allow synchronisation, and whether the task synchronises. The
// task window's rules, the main window's task pane, the engine and the tools call these; none of
// them computes the answers from the stored numbers itself. The storage method's own questions
// (its layout, whether it writes zip archives) are those of TStorageMode (tasks/StorageMode.h).
#pragma once

#include "tasks/TaskSettings.h"

// The backup modes, as the task window's combo lists them and the engine numbers them.
enum class TBackupMode : int { Update = 0, Full = 1, Differential = 2, Incremental = 3 };

// The archive-bit switches of a mode other than "Update" ("Reset" 1 + "Use" 2): "Full (new)" and
// "Incremental" reset the bit, "Differential" and "Incremental" use it.
inline bool ModeResetsArchive(TBackupMode Mode) { return Mode == TBackupMode::Full || Mode == TBackupMode::Incremental; }
inline bool ModeUsesArchive(TBackupMode Mode) { return Mode == TBackupMode::Differential || Mode == TBackupMode::Incremental; }

// Whether the backup mode of a task can be chosen: not for the zip methods (always "Full (new)")
// nor for one folder holding several source entries (always "Update").
bool BackupModeSelectable(TStorageMode Mode, int SourceCount);

// The backup mode of a task: "Full (new)" for the zip methods, "Update" for one folder with
// several source entries and whenever the destination is not cleared; otherwise the archive-bit
// switches decide ("Reset" 1 + "Use" 2), so a cleared destination without either switch is an
// update as well.
TBackupMode BackupModeOf(const TTaskSettings &Settings, int SourceCount);

// Whether the storage method keeps what a synchronisation compares: separate files per drive,
// in the original structure or by root folder, or one folder for at most one source entry.
bool MethodAllowsSync(TStorageMode Mode, int SourceCount);

// Whether synchronisation may be chosen: the method allows it and the backup mode is "Update".
bool IsSyncPossible(const TTaskSettings &Settings, int SourceCount);

// Whether the task synchronises its destination: a synchronisation mode is chosen and possible.
bool IsSyncAllowed(const TTaskSettings &Settings, int SourceCount);

// Brings the stored switches into the one form the task window shows and the engine runs: the
// destination is cleared only in a mode other than "Update" (never for the zip methods or one
// folder with several entries). A task file is normalised this way when it is loaded, for a run
// as for the window; a stored synchronisation mode stays, IsSyncAllowed tells whether it counts.
// True when a field changed.
bool NormaliseBackupMode(TTaskSettings &Settings, int SourceCount);
