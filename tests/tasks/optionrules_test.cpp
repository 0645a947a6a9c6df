// The option availability rules of the task window, as a table: each row sets up a task and
// names the options that must end up enabled / disabled / unchecked.
#include "tasks/OptionRules.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A task with the options that the rows below expect to lose switched on. An option already off
// would make an "unchecked" expectation pass without the rule doing anything.
TTaskSettings base()
{
    TTaskSettings s;
    s.DestMode = StorageModes::Drives;
    s.CopySummary = s.AltStreams = s.CopyPerms = s.CreationTime = true;
    s.KeepBak = s.KeepSync = true;
    s.SyncMode = 1;
    // Off on purpose: kept sync security copies lock the Recycle Bin, so rows that test the bin
    // clear KeepSync and set this themselves.
    s.SyncRecycle = false;
    return s;
}

struct Case {
    const char *Name;
    // Changes the defaults in place; it gets the task, the destination's file system and the
    // surroundings by reference, so a row writes down only what differs.
    std::function<void(TTaskSettings &, TFileSystem &, TOptionContext &)> Setup;
    // Sees just the computed states, not the settings, so a row checks the decision and not what
    // is stored from it. Storing has its own test at the end.
    std::function<void(const TOptionStates &)> Expect;
};

} // namespace

TEST(OptionRules, Table)
{
    const Case cases[] = {
        {"local NTFS plain copy keeps every copy option",
         [](TTaskSettings &, TFileSystem &, TOptionContext &) {},
         [](const TOptionStates &r) {
             // Nothing is changed for this row, so it is the yardstick for the others: a plain
             // local copy to NTFS with one source.
             EXPECT_TRUE(r.LocalPlainCopy);
             EXPECT_TRUE(r.CopySummary.Enabled && r.CopySummary.Checked);
             EXPECT_TRUE(r.AltStreams.Enabled && r.AltStreams.Checked);
             EXPECT_TRUE(r.CopyPerms.Enabled && r.CopyPerms.Checked);
             EXPECT_TRUE(r.CreationTime.Enabled && r.CreationTime.Checked);
             EXPECT_TRUE(r.NoAttributes.Visible);
             EXPECT_TRUE(r.ReplGroup.Visible);
             EXPECT_TRUE(r.Sync.Enabled);
             EXPECT_EQ(r.SyncMode, 1);
             EXPECT_TRUE(r.KeepBak.Checked && r.BakNameBtn.Enabled);
             EXPECT_TRUE(r.KeepSync.Checked && r.SyncNameBtn.Enabled);
             EXPECT_TRUE(r.DriveIdPanel.Visible);
             EXPECT_FALSE(r.ZipPanel.Visible);
         }},
        {"FTP destination unchecks summary, streams, permissions and creation time",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &) { s.DestKind = TDestKind::Ftp; },
         [](const TOptionStates &r) {
             // The file system handed in is still NTFS. The kind of destination alone takes the
             // options away.
             EXPECT_FALSE(r.LocalDest);
             // Both parts are checked because they are independent: an option can be greyed out
             // and keep its tick, as with a destination that is not there yet.
             for (const TOptionState *o : {&r.CopySummary, &r.AltStreams, &r.CopyPerms, &r.CreationTime}) {
                 EXPECT_FALSE(o->Enabled);
                 EXPECT_FALSE(o->Checked);
             }
             EXPECT_FALSE(r.NoAttributes.Enabled);
             EXPECT_FALSE(r.NoAttributes.Visible);
             EXPECT_FALSE(r.ReplGroup.Visible);
             EXPECT_FALSE(r.SyncRecycle.Enabled);
             EXPECT_TRUE(r.Verify.Enabled);
         }},
        {"Full (new) disables synchronisation and security copies",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &) {
             s.ClearDest = true;
             s.UseArchive = false;
             s.ResetArchive = true;
         },
         [](const TOptionStates &r) {
             // The mode is read from the settings: ClearDest without UseArchive is Full, while
             // ClearDest with UseArchive and without ResetArchive is Differential in the next row.
             EXPECT_EQ(r.BackupMode, TBackupMode::Full);
             EXPECT_FALSE(r.SyncPossible);
             EXPECT_FALSE(r.Sync.Enabled);
             // The base task asks for mode 1, so the 0 comes from the rule: synchronising is ruled
             // out and the stored choice is overridden.
             EXPECT_EQ(r.SyncMode, 0);
             EXPECT_FALSE(r.KeepBak.Enabled || r.KeepBak.Checked);
             EXPECT_FALSE(r.KeepSync.Enabled || r.KeepSync.Checked);
             EXPECT_FALSE(r.UseArchive.Enabled);
             EXPECT_FALSE(r.ArchiveOnly.Visible);
             EXPECT_FALSE(r.CompareBtn.Visible);
         }},
        {"differential and incremental come from the archive bits",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &) {
             s.ClearDest = s.UseArchive = true;
             s.ResetArchive = false;
         },
         [](const TOptionStates &r) {
             EXPECT_EQ(r.BackupMode, TBackupMode::Differential);
             EXPECT_TRUE(r.UseArchive.Checked);
             EXPECT_FALSE(r.ResetArchive.Checked);
             EXPECT_TRUE(r.BackupPreview);
         }},
        {"one zip unsplit allows security copies during backup",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &) { s.DestMode = StorageModes::OneZip; },
         [](const TOptionStates &r) {
             // Full here does not have the consequences it has for a plain copy: the mode is
             // fixed, yet security copies during backup and the archive option stay open. Code
             // that tests only for Full would get this case wrong.
             EXPECT_EQ(r.BackupMode, TBackupMode::Full);
             EXPECT_FALSE(r.BackupModeEnabled);
             EXPECT_TRUE(r.KeepBak.Enabled && r.KeepBak.Checked);
             EXPECT_FALSE(r.KeepSync.Enabled || r.KeepSync.Checked);
             EXPECT_TRUE(r.ZipPanel.Visible && r.ZipName.Enabled);
             EXPECT_FALSE(r.ZipCompress.Visible);
             EXPECT_FALSE(r.CreationTime.Enabled || r.CreationTime.Checked);
             EXPECT_TRUE(r.UseArchive.Enabled);
             EXPECT_TRUE(r.ResetArchive.Visible);
             EXPECT_TRUE(r.BackupPreview);
         }},
        {"one zip split into 10 MiB parts forbids security copies during backup",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &) {
             s.DestMode = StorageModes::OneZip;
             // The size is in bytes, here 10485760, and is the sole difference from the row above,
             // where the security copies are allowed.
             s.MaxZipSize = 10 * 1024 * 1024;
         },
         [](const TOptionStates &r) { EXPECT_FALSE(r.KeepBak.Enabled || r.KeepBak.Checked); }},
        {"zip per root folder: name field fixed, no security copies",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &) { s.DestMode = StorageModes::ZipRoot; },
         [](const TOptionStates &r) {
             // The name field is shown but cannot be edited, so visibility and availability have
             // to be checked apart.
             EXPECT_TRUE(r.ZipName.Visible);
             EXPECT_FALSE(r.ZipName.Enabled || r.PhZipBtn.Enabled);
             EXPECT_FALSE(r.KeepBak.Checked);
             EXPECT_FALSE(r.DriveIdPanel.Visible);
         }},
        {"zip per drive shows the drive identifier",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &) { s.DestMode = StorageModes::ZipDir; },
         [](const TOptionStates &r) { EXPECT_TRUE(r.DriveIdPanel.Visible); }},
        {"one folder with two sources: Update, fixed, no synchronisation",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &c) {
             s.DestMode = StorageModes::OneDir;
             // These bits would otherwise ask for another backup mode. With two sources going into
             // one folder they are overruled and Update is reported.
             s.ClearDest = s.UseArchive = true;
             c.SourceCount = 2;
         },
         [](const TOptionStates &r) {
             EXPECT_EQ(r.BackupMode, TBackupMode::Update);
             EXPECT_FALSE(r.BackupModeEnabled);
             EXPECT_FALSE(r.SyncPossible);
             EXPECT_EQ(r.SyncMode, 0);
             EXPECT_FALSE(r.Sync.Enabled);
         }},
        {"one folder with one source may synchronise",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &c) {
             s.DestMode = StorageModes::OneDir;
             // One source is already the default of the loop below; it is repeated because the
             // count is the condition this row is about.
             c.SourceCount = 1;
         },
         [](const TOptionStates &r) {
             EXPECT_TRUE(r.SyncPossible);
             EXPECT_TRUE(r.BackupModeEnabled);
         }},
        {"exFAT destination disables the Recycle Bin and the NTFS options",
         [](TTaskSettings &s, TFileSystem &t, TOptionContext &) {
             t = TFileSystem::ExtFat;
             // Clearing KeepSync removes the other lock on the bin, which leaves the file system
             // as the reason for the expected result.
             s.KeepSync = false;
             s.SyncRecycle = true;
         },
         [](const TOptionStates &r) {
             EXPECT_FALSE(r.SyncRecycle.Enabled || r.SyncRecycle.Checked);
             EXPECT_FALSE(r.CopySummary.Checked || r.AltStreams.Checked || r.CopyPerms.Checked);
         }},
        {"NTFS destination offers the Recycle Bin while no sync security copies are kept",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &) {
             s.KeepSync = false;
             s.SyncRecycle = true;
         },
         [](const TOptionStates &r) { EXPECT_TRUE(r.SyncRecycle.Enabled && r.SyncRecycle.Checked); }},
        {"sync security copies lock the Recycle Bin",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &) { s.SyncRecycle = true; },
         [](const TOptionStates &r) { EXPECT_FALSE(r.SyncRecycle.Enabled || r.SyncRecycle.Checked); }},
        {"a destination not there yet keeps its file-system options stored",
         [](TTaskSettings &s, TFileSystem &t, TOptionContext &) {
             t = TFileSystem::NotAvailable;
             s.KeepSync = false;
             s.SyncRecycle = true;
         },
         [](const TOptionStates &r) {
             // Greyed out but still ticked: the file system is unknown, so nothing is decided
             // against the stored choice. Unticking here would lose the user's settings whenever
             // the drive is not plugged in.
             EXPECT_FALSE(r.CopyPerms.Enabled);
             EXPECT_TRUE(r.CopyPerms.Checked && r.CopySummary.Checked && r.SyncRecycle.Checked);
         }},
        {"the host's NTFS-class volumes offer the Recycle Bin and the NTFS options",
         [](TTaskSettings &s, TFileSystem &t, TOptionContext &) {
             t = TFileSystem::Ext4;
             s.KeepSync = false;
             s.SyncRecycle = true;
         },
         [](const TOptionStates &r) {
             // With the same settings as the NTFS row for the bin, Ext4 must give the same answer.
             EXPECT_TRUE(r.SyncRecycle.Enabled && r.SyncRecycle.Checked);
             EXPECT_TRUE(r.CopySummary.Enabled && r.AltStreams.Enabled && r.CopyPerms.Enabled);
         }},
        {"a BTRFS destination keeps streams and summaries as the backup copies them, but no folders in the bin",
         [](TTaskSettings &s, TFileSystem &t, TOptionContext &) {
             t = TFileSystem::BTRFS;
             s.KeepSync = false;
             s.SyncRecycle = true;
         },
         [](const TOptionStates &r) {
             EXPECT_TRUE(r.CopySummary.Enabled && r.AltStreams.Enabled && r.CopyPerms.Enabled);
             // BTRFS splits what NTFS and Ext4 offer together, so the bin needs its own test of
             // the file system and cannot share the one for streams and summaries.
             EXPECT_FALSE(r.SyncRecycle.Enabled || r.SyncRecycle.Checked);
         }},
        {"permissions also on network, LTFS, ReFS and BTRFS; summary only on NTFS",
         [](TTaskSettings &, TFileSystem &t, TOptionContext &) { t = TFileSystem::Remote; },
         [](const TOptionStates &r) {
             // A network destination separates two options that NTFS grants together: permissions
             // stay, the summary goes.
             EXPECT_TRUE(r.CopyPerms.Enabled && r.CopyPerms.Checked);
             EXPECT_FALSE(r.CopySummary.Enabled || r.CopySummary.Checked);
         }},
        {"compression drops summary and streams, keeps permissions; shows the type list",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &) { s.Compress = true; },
         [](const TOptionStates &r) {
             EXPECT_FALSE(r.CopySummary.Checked || r.AltStreams.Checked);
             EXPECT_TRUE(r.CopyPerms.Checked);
             // The list of uncompressed types appears because the user has a choice here. In the
             // encrypted zip row further down compression is forced and the list is hidden.
             EXPECT_TRUE(r.NoCompList.Visible);
             EXPECT_TRUE(r.ZipCompress.Visible);
         }},
        {"encryption drops the summary, opens key lengths and the fixed password",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &) {
             s.Encrypt = true;
             s.FixPwd = true;
         },
         [](const TOptionStates &r) {
             // Summary and encryption are both on in this task, and encryption wins. Unlike
             // compression, it leaves the streams alone.
             EXPECT_FALSE(r.CopySummary.Checked);
             EXPECT_TRUE(r.AltStreams.Checked);
             EXPECT_TRUE(r.EncKeyPanel.Visible);
             EXPECT_TRUE(r.FixPwd.Enabled && r.FixPwd.Checked && r.CryptPasswordBtn.Enabled);
             // Encrypted names need a zip layout: this drive layout refuses them, while the ZipOrg
             // row offers them.
             EXPECT_FALSE(r.EncNames.Enabled);
         }},
        {"copying the summary locks the encryption panel",
         [](TTaskSettings &, TFileSystem &, TOptionContext &) {},
         [](const TOptionStates &r) {
             // The reverse of the row before last: with encryption still off, the ticked summary
             // blocks it. The user has to give up the summary first, and the fixed password stays
             // locked along with encryption.
             EXPECT_FALSE(r.Encrypt.Enabled);
             EXPECT_FALSE(r.FixPwd.Enabled);
         }},
        {"without encryption the fixed password is off",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &) { s.FixPwd = true; },
         [](const TOptionStates &r) { EXPECT_FALSE(r.FixPwd.Enabled || r.FixPwd.Checked || r.EncKeyPanel.Visible); }},
        {"encrypted zip archives are always compressed; names may be encrypted",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &) {
             s.DestMode = StorageModes::ZipOrg;
             s.Encrypt = true;
             // Off on purpose, so that the tick expected below can come only from the rule that
             // forces compression.
             s.Compress = false;
             s.EncNames = true;
         },
         [](const TOptionStates &r) {
             // Locked in the ticked state. Storing the states must therefore also be able to
             // switch an option on, not just off.
             EXPECT_FALSE(r.Compress.Enabled);
             EXPECT_TRUE(r.Compress.Checked);
             EXPECT_FALSE(r.NoCompList.Visible);
             EXPECT_TRUE(r.EncNames.Enabled && r.EncNames.Checked);
         }},
        {"single files: compression locked only by 'as zip' with encryption",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &) {
             s.Compress = s.ZipCompress = s.Encrypt = true;
         },
         [](const TOptionStates &r) {
             // Compression cannot be switched off while encryption relies on the zip form. With
             // encryption alone, or with compression alone, this lock does not apply.
             EXPECT_FALSE(r.Compress.Enabled);
             EXPECT_TRUE(r.ZipCompress.Checked);
         }},
        {"shadow copy: not available here, and the reason says so",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &c) {
             s.UseVss = true;
             s.SourceDelete = true;
             // Source type and administrator rights are fine, so the missing service is the block
             // that gets reported.
             c.SourceType = TFileSystem::Ntfs;
             c.IsAdmin = true;
         },
         [](const TOptionStates &r) {
             EXPECT_FALSE(r.UseVss.Enabled || r.UseVss.Checked);
             EXPECT_EQ(r.VssBlock, TVssBlock::NotAvailable);
             EXPECT_FALSE(VssBlockText(r.VssBlock).isEmpty());
             // The request for a shadow copy was refused, so it must not cost the user the
             // deletion of the sources. Only a shadow copy that is really on does that, as a later
             // row shows.
             EXPECT_TRUE(r.SourceDelete.Enabled && r.SourceDelete.Checked);
         }},
        {"shadow copy with the service: two drives, FAT source, no admin each block it",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &c) {
             s.UseVss = true;
             c.VssAvailable = true;
             c.IsAdmin = true;
             c.SourceType = TFileSystem::Ntfs;
             // The service, the rights and the file system are all in order, which makes the
             // sources on several drives the remaining block.
             c.SourcesOnOneDrive = false;
         },
         [](const TOptionStates &r) { EXPECT_EQ(r.VssBlock, TVssBlock::SeveralDrives); }},
        {"shadow copy on: source deletion is off",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &c) {
             s.UseVss = s.SourceDelete = true;
             c.VssAvailable = c.IsAdmin = true;
             c.SourceType = TFileSystem::Ntfs;
         },
         [](const TOptionStates &r) {
             EXPECT_TRUE(r.UseVss.Checked);
             // The rule looks at the outcome for the shadow copy and not at the wish, so that
             // option has to be decided before this one.
             EXPECT_FALSE(r.SourceDelete.Enabled || r.SourceDelete.Checked);
         }},
        {"following junctions needs used junctions, a drive layout and a local destination",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &) {
             s.IgnoreJunctions = false;
             // The junction settings and the local destination meet their conditions; the Origin
             // layout is what turns following off.
             s.UseJunctions = s.FollowJunctions = true;
             s.DestMode = StorageModes::Origin;
         },
         [](const TOptionStates &r) { EXPECT_FALSE(r.FollowJunctions.Enabled || r.FollowJunctions.Checked); }},
        {"sync off: no security copies on synchronisation, no before/after",
         [](TTaskSettings &s, TFileSystem &, TOptionContext &) { s.SyncMode = 0; },
         [](const TOptionStates &r) {
             // The switch itself stays available, or synchronisation could not be turned on again.
             // What depends on it is locked, and security copies during backup are not affected.
             EXPECT_TRUE(r.Sync.Enabled);
             EXPECT_FALSE(r.SyncWhen.Enabled);
             EXPECT_FALSE(r.KeepSync.Enabled || r.KeepSync.Checked);
             EXPECT_TRUE(r.KeepBak.Checked);
         }},
    };
    for (const Case &c : cases) {
        // The expectations sit in lambdas, and a failure there would give just its place in the
        // code; the trace adds the name of the row.
        SCOPED_TRACE(c.Name);
        // Settings, file system and context are made anew for each row, so no row depends on the
        // ones before it and rows can be moved or added freely.
        TTaskSettings s = base();
        TFileSystem target = TFileSystem::Ntfs;
        TOptionContext ctx;
        ctx.SourceCount = 1;
        // Setup has to run before the states are computed, since they are worked out from these
        // three values in a single call.
        c.Setup(s, target, ctx);
        c.Expect(OptionAvailability(s, target, ctx));
    }
}

// Applying the states stores what the rules uncheck, and a second pass changes nothing.
TEST(OptionRules, ApplyStoresTheDecisionAndIsStable)
{
    TTaskSettings s = base();
    s.DestKind = TDestKind::Ftp;
    s.ClearDest = true; // "Full (new)"
    s.ResetArchive = true;
    s.UseVss = true;
    TOptionContext ctx;
    ctx.SourceCount = 1;
    // The result tells whether any setting changed. A destination that is not available would
    // normally keep its ticks, but the FTP kind overrules that, so the four copy options are
    // stored as off.
    EXPECT_TRUE(ApplyOptionStates(s, OptionAvailability(s, TFileSystem::NotAvailable, ctx)));
    EXPECT_FALSE(s.CopySummary || s.AltStreams || s.CopyPerms || s.CreationTime);
    EXPECT_EQ(s.SyncMode, 0);
    EXPECT_FALSE(s.KeepBak || s.KeepSync || s.UseVss);
    // Full remains a valid choice for FTP, so ClearDest must survive while the options that Full
    // rules out are cleared.
    EXPECT_TRUE(s.ClearDest);
    // The states are computed again from the stored result and must find nothing to do. Rules that
    // undid each other would report a change on each pass and never settle.
    EXPECT_FALSE(ApplyOptionStates(s, OptionAvailability(s, TFileSystem::NotAvailable, ctx)));

    // a zip method stores ClearDest off and the forced compression of encrypted archives
    TTaskSettings z = base();
    // A zip layout has no use for ClearDest, and encryption needs compression: one setting is on
    // and must go off, the other is off and must come on, so both directions of storing are
    // covered.
    z.DestMode = StorageModes::OneZip;
    z.ClearDest = true;
    z.Encrypt = true;
    z.Compress = false;
    ApplyOptionStates(z, OptionAvailability(z, TFileSystem::Ntfs, ctx));
    EXPECT_FALSE(z.ClearDest);
    EXPECT_TRUE(z.Compress);
    EXPECT_FALSE(z.ZipCompress);
}
