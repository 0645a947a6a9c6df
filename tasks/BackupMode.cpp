#include "tasks/BackupMode.h"

bool BackupModeSelectable(TStorageMode Mode, int SourceCount)
{
    return !Mode.IsZip() && !(Mode.IsOneFolder() && SourceCount > 1);
}

TBackupMode BackupModeOf(const TTaskSettings &S, int SourceCount)
{
    if (S.DestMode.IsZip())
        return TBackupMode::Full;
    if (!BackupModeSelectable(S.DestMode, SourceCount) || !S.ClearDest)
        return TBackupMode::Update;
    return TBackupMode((S.ResetArchive ? 1 : 0) + (S.UseArchive ? 2 : 0));
}

bool MethodAllowsSync(TStorageMode Mode, int SourceCount)
{
    return !Mode.IsZip() && (!Mode.IsOneFolder() || SourceCount <= 1);
}

bool IsSyncPossible(const TTaskSettings &S, int SourceCount)
{
    return MethodAllowsSync(S.DestMode, SourceCount) && BackupModeOf(S, SourceCount) == TBackupMode::Update;
}

bool IsSyncAllowed(const TTaskSettings &S, int SourceCount)
{
    return S.SyncMode > 0 && IsSyncPossible(S, SourceCount);
}

bool NormaliseBackupMode(TTaskSettings &S, int SourceCount)
{
    const TBackupMode mode = BackupModeOf(S, SourceCount);
    const bool clear = BackupModeSelectable(S.DestMode, SourceCount) && mode != TBackupMode::Update;
    bool changed = clear != S.ClearDest;
    if (S.ClearDest && !clear && mode == TBackupMode::Update && !S.UseArchive && S.ArchiveOnly) {
        // a cleared destination without either archive-bit switch is the update it shows, and an
        // update without "Use" keeps no "Only files with archive bit set" (as the loader does)
        S.ArchiveOnly = false;
        changed = true;
    }
    S.ClearDest = clear;
    return changed;
}
