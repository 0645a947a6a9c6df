// Security-copy names as the restore, verify and clean-up tools know them: the two naming records
// of a tool (copies made when a backup replaced a file, copies made by synchronisation), their
// keys in the tool's section of a task or configuration file, taking them over from a backup task
// file, and the masks by which the tools recognise such copies.
//
// The masks follow the names the backup engine writes (tasks/SecCopyNames.h): a copy of
// "report.txt" is "report.<suffix>.txt" (plus its storage extension, "report.<suffix>.txt.gz"),
// a synchronisation copy with a suffix "+<rest>" is "report.txt.<rest>", a numbered copy carries
// digits where its suffix has "#".
#pragma once

#include "foundation/BuConsts.h"

#include <QString>
#include <QStringList>

class TMemIniFile;
class TTextFilter;

// Both kinds selected, the program-wide prefixes; DirSuffix and FileSuffix the program-wide
// suffixes of backups and synchronisations.
void InitToolSecSettings(TSecSettings &Bak, TSecSettings &Sync);

// Section "Restore": the four Booleans are stored negated (true = kind not selected, default
// true); DirMode becomes sdNone.
void ReadRestoreSecSettings(const TMemIniFile &Ini, TSecSettings &Bak, TSecSettings &Sync);
void WriteRestoreSecSettings(TMemIniFile &Ini, const TSecSettings &Bak, const TSecSettings &Sync);
// Section "Verify": only the four texts; both kinds always selected.
void ReadVerifySecSettings(const TMemIniFile &Ini, TSecSettings &Bak, TSecSettings &Sync);
void WriteVerifySecSettings(TMemIniFile &Ini, const TSecSettings &Bak, const TSecSettings &Sync);
// Section "Cleanup": the Booleans stored plainly (default false); the date separators derived.
void ReadCleanupSecSettings(const TMemIniFile &Ini, TSecSettings &Bak, TSecSettings &Sync);
void WriteCleanupSecSettings(TMemIniFile &Ini, const TSecSettings &Bak, const TSecSettings &Sync);

// The names from section "Global" of a backup task file: prefixes followed by the program-wide
// suffix, the backup suffix cut behind its "#" or before its "/". Selections empty, sdNone.
void ReadTaskSecCopySettings(const TMemIniFile &Ini, TSecSettings &Bak, TSecSettings &Sync);

// The wildcard masks (without the "*." in front and the "*" behind) of one suffix setting, one
// per ";"-separated part: placeholders become "?" patterns, a "#" and what follows it is dropped,
// a leading "+" (synchronisation copy behind the whole name) is dropped.
QStringList SecSuffixMaskParts(const QString &FileSuffix);
// The "|"-separated file masks "*." + part + "*" of the suffix parts; empty for an empty suffix.
QString SecSuffixFileMask(const QString &FileSuffix);
// Folder mask of a security-folder prefix: the prefix as a mask + "*"; empty for an empty prefix.
QString SecDirMask(const QString &DirPrefix);

// Masks by which a tool recognises security copies.
struct TSecCopyMasks
{
    QString FileMask;    // "|"-separated wildcard masks; "<.*" (matches nothing) or empty
    QString BakDirMask;  // empty: none
    QString SyncDirMask;
    // True when a folder name is a security folder.
    bool IsSecDir(const QString &Name) const;
};

// The verify tool's masks: the file masks of both records when ssFiles is selected, the folder
// masks when ssDirs is selected; "<.*" when only folder masks result.
TSecCopyMasks VerifySecCopyMasks(const TSecSettings &Bak, const TSecSettings &Sync);
// The restore tool's masks: the same for the kinds NOT selected (those are left out of the
// restore; selected kinds are restored as older versions).
TSecCopyMasks RestoreSecCopyMasks(const TSecSettings &Bak, const TSecSettings &Sync);
// Sets up an exclusion filter (plain masks, case ignored) from a mask: exclude, or off when empty.
void SetExclusionFilter(TTextFilter &Filter, const QString &FileMask);

// The name of the file a security copy was made of: the copy part ("." + expanded suffix, at the
// place the engine puts it) removed; the name unchanged when it holds none.
QString RemoveSecCopySuffix(const QString &FileName, const QString &FileSuffix);
// Drops every folder component of a relative path that begins with Prefix (case ignored).
// Changed tells whether one was dropped.
QString RemoveSecDirNames(const QString &RelPath, const QString &Prefix, bool &Changed);
