/*
 * Decides from a task's settings, the destination file system and a few system facts which option
 * controls are enabled, visible and checked, and stores the outcome in the task.
 * OptionAvailability leaves the settings untouched and fills the states in order of dependence:
 * compression before the copy options, the copied summary before encryption, the shadow copy
 * before deleting the sources. ApplyOptionStates then writes the decided values back, so an option
 * the rules uncheck is stored unchecked. VssBlockText words the reason for a blocked shadow copy.
 */
#include "OptionRules.h"

#include "foundation/Destinations.h"
#include "foundation/GetText.h"

namespace {

// Checked comes before Visible in the parameters but after it in the struct, so these two change
// places in the initialiser.
TOptionState state(bool Enabled, bool Checked, bool Visible = true) { return TOptionState{Enabled, Visible, Checked}; }

// A box that needs Base and a fitting destination file system (FsOk): disabled without them, and
// unchecked unless only the file system is missing because it is not known yet (a medium that is
// not there must not cost the task its settings).
TOptionState fsDependent(bool Base, bool FsOk, bool Stored, TFileSystem Target)
{
    const bool on = Base && FsOk;
    // With Base and Stored true and Target NotAvailable the box is checked even if FsOk is false,
    // and ApplyOptionStates then stores true again. A known file system that does not fit gives
    // false.
    return state(on, Stored && (on || (Base && Target == TFileSystem::NotAvailable)));
}

} // namespace

TOptionStates OptionAvailability(const TTaskSettings &s, TFileSystem Target, const TOptionContext &ctx)
{
    TOptionStates r;
    const TStorageMode method = s.DestMode;
    r.LocalDest = !s.BuFtp();
    r.ZipMode = method.IsZip();
    r.LocalPlainCopy = !r.ZipMode && r.LocalDest;
    r.BackupMode = BackupModeOf(s, ctx.SourceCount);
    r.BackupModeEnabled = BackupModeSelectable(method, ctx.SourceCount);
    r.SyncPossible = IsSyncPossible(s, ctx.SourceCount);

    // method and archive name
    r.DriveIdPanel = state(true, false, method.HasDriveFolders());
    r.ZipPanel = state(true, false, r.ZipMode);
    r.ZipName = state(method != StorageModes::ZipRoot, false, r.ZipMode);
    r.PhZipBtn = r.ZipName;

    // archive bits
    const bool single = !r.ZipMode;
    // In Update mode and for zip archives the user's own archive bits count. The other modes fix
    // both bits, so the boxes are locked and show what the mode implies.
    if (r.BackupMode == TBackupMode::Update || r.ZipMode) {
        r.UseArchive = state(true, s.UseArchive);
        r.ResetArchive = state(true, s.ResetArchive, s.UseArchive || r.ZipMode);
        r.CompareBtn = state(true, false, !s.UseArchive && single);
        r.ArchiveOnly = state(true, s.ArchiveOnly, single);
    } else {
        r.UseArchive = state(false, ModeUsesArchive(r.BackupMode));
        r.ResetArchive = state(false, ModeResetsArchive(r.BackupMode));
        r.CompareBtn = state(true, false, false);
        r.ArchiveOnly = state(true, s.ArchiveOnly, false);
    }
    // Derived from the mode shown, because s.ClearDest is brought into line with it later, in
    // ApplyOptionStates.
    const bool clearDest = single && r.BackupMode != TBackupMode::Update;
    r.BackupPreview = (r.UseArchive.Checked && (r.ArchiveOnly.Checked || clearDest)) || r.ZipMode;

    // compression
    if (r.ZipMode) {
        // Encryption in a zip archive forces compression: the box is checked and locked, and
        // ApplyOptionStates stores Compress as true.
        r.Compress = state(!s.Encrypt, s.Encrypt || s.Compress);
        r.ZipCompress = state(true, false, false);
    } else {
        r.Compress = state(!(s.ZipCompress && s.Encrypt), s.Compress);
        r.ZipCompress = state(true, s.ZipCompress && s.Compress, s.Compress);
    }
    // Hidden too when Compress is checked but locked, as with an encrypted zip archive.
    r.NoCompList = state(true, false, r.Compress.Checked && r.Compress.Enabled);

    // copy options of a local plain copy
    r.CopySummary = fsDependent(r.LocalPlainCopy && !s.Encrypt && !r.Compress.Checked, IsNtfsClassKind(Target),
                                s.CopySummary, Target);
    r.AltStreams = fsDependent(r.LocalPlainCopy && !r.Compress.Checked, IsNtfsClassKind(Target), s.AltStreams, Target);
    r.CopyPerms = fsDependent(r.LocalPlainCopy, CopiesPermissionsOfKind(Target), s.CopyPerms, Target);
    r.CreationTime = state(r.LocalPlainCopy, r.LocalPlainCopy && s.CreationTime);
    r.NoAttributes = state(r.LocalDest, s.NoAttributes, r.LocalPlainCopy);
    r.Verify = state(true, s.Verify);
    r.DelEmptyDirs = state(true, s.DelEmptyDirs);
    r.ReplGroup = state(true, false, r.LocalDest);
    r.FollowJunctions = [&] {
        const bool on = !s.IgnoreJunctions && s.UseJunctions && method.HasDriveFolders() && r.LocalDest;
        return state(on, on && s.FollowJunctions);
    }();

    // encryption (its panel is locked while a document summary is copied)
    const bool cryptFree = !r.CopySummary.Checked;
    r.Encrypt = state(cryptFree, s.Encrypt);
    r.EncKeyPanel = state(cryptFree, false, s.Encrypt);
    r.EncNames = state(cryptFree && r.ZipMode, r.ZipMode && s.EncNames);
    r.FixPwd = state(cryptFree && s.Encrypt, s.Encrypt && s.FixPwd);
    r.CryptPasswordBtn = state(cryptFree && r.FixPwd.Checked, false);

    // shadow copy and deleting the sources
    if (!ctx.VssAvailable)
        r.VssBlock = TVssBlock::NotAvailable;
    else if (!ctx.IsAdmin)
        r.VssBlock = TVssBlock::NotAdmin;
    else if (!ctx.NativeBitness)
        r.VssBlock = TVssBlock::Bitness;
    else if (!ctx.SourcesOnOneDrive)
        r.VssBlock = TVssBlock::SeveralDrives;
    else if (!IsNtfsOrReFSKind(ctx.SourceType))
        r.VssBlock = TVssBlock::SourceFileSystem;
    // The chain above keeps the first failing condition: without the service and without
    // administrator rights the reason is NotAvailable.
    const bool vss = r.VssBlock == TVssBlock::NotBlocked;
    r.UseVss = state(vss, vss && s.UseVss);
    r.SourceDelete = state(!r.UseVss.Checked, !r.UseVss.Checked && s.SourceDelete);

    // synchronisation and security copies
    r.SyncMode = r.SyncPossible ? s.SyncMode : 0;
    r.Sync = state(r.SyncPossible, r.SyncMode != 0);
    r.SyncWhen = state(r.SyncPossible && r.SyncMode != 0, false);
    // Without synchronisation, security copies need a single unsplit zip archive (MaxZipSize 0) at
    // a local destination.
    const bool bakOn = r.SyncPossible || (method == StorageModes::OneZip && s.MaxZipSize == 0 && r.LocalDest);
    r.KeepBak = state(bakOn, bakOn && s.KeepBak);
    r.BakNameBtn = state(r.KeepBak.Checked, false);
    const bool syncBakOn = r.SyncPossible && r.SyncMode != 0;
    r.KeepSync = state(syncBakOn, syncBakOn && s.KeepSync);
    r.SyncNameBtn = state(r.KeepSync.Checked, false);
    // KeepSync has to be settled first, because keeping security copies rules out the recycle bin.
    r.SyncRecycle = fsDependent(r.LocalDest && r.SyncMode != 0 && !r.KeepSync.Checked,
                                IsNtfsOrReFSKind(Target), s.SyncRecycle, Target);
    return r;
}

bool ApplyOptionStates(TTaskSettings &s, const TOptionStates &r)
{
    bool changed = false;
    auto set = [&changed](auto &field, auto value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    // Zip or a locked mode turns ClearDest off and leaves the archive bits alone; a selectable
    // mode other than Update sets all three; Update turns ClearDest off and keeps the user's bits.
    if (r.ZipMode || !r.BackupModeEnabled) {
        set(s.ClearDest, false);
    } else if (r.BackupMode != TBackupMode::Update) {
        set(s.ClearDest, true);
        set(s.UseArchive, ModeUsesArchive(r.BackupMode));
        set(s.ResetArchive, ModeResetsArchive(r.BackupMode));
    } else {
        set(s.ClearDest, false);
    }
    set(s.SyncMode, r.SyncMode);
    set(s.Compress, r.Compress.Checked);
    set(s.ZipCompress, r.ZipCompress.Checked);
    set(s.EncNames, r.EncNames.Checked);
    set(s.FixPwd, r.FixPwd.Checked);
    // The password is dropped with encryption itself; clearing FixPwd alone leaves CryptPwd in
    // place.
    if (!s.Encrypt)
        set(s.CryptPwd, QString());
    set(s.CopySummary, r.CopySummary.Checked);
    set(s.AltStreams, r.AltStreams.Checked);
    set(s.CopyPerms, r.CopyPerms.Checked);
    set(s.CreationTime, r.CreationTime.Checked);
    set(s.FollowJunctions, r.FollowJunctions.Checked);
    set(s.UseVss, r.UseVss.Checked);
    set(s.SourceDelete, r.SourceDelete.Checked);
    set(s.KeepBak, r.KeepBak.Checked);
    set(s.KeepSync, r.KeepSync.Checked);
    set(s.SyncRecycle, r.SyncRecycle.Checked);
    return changed;
}

QString VssBlockText(TVssBlock Block)
{
    switch (Block) {
    case TVssBlock::NotBlocked: return {};
    case TVssBlock::NotAvailable: return gtx("Shadow copies are not available on this system");
    case TVssBlock::NotAdmin: return gtx("Shadow copies require administrator rights");
    case TVssBlock::Bitness: return gtx("Shadow copies require the program version matching the system");
    case TVssBlock::SeveralDrives: return gtx("Shadow copies require all source directories on one drive");
    case TVssBlock::SourceFileSystem: return gtx("Shadow copies require an NTFS or ReFS source drive");
    }
    return {};
}
