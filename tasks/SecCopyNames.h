// Names of security copies: when a backup replaces a file in the destination, or when
// synchronisation removes an item that no longer exists in the source, the old item can be kept
// under a name with a suffix, or moved into a separate folder. These functions form and recognise
// such names and convert the stored text form of the suffix settings. They keep no state; the
// current date and time come from the placeholder sources (foundation/Placeholders.h).
//
// Suffix placeholders (found without regard to case, every occurrence):
//   "%fdate%"  time stamp of the file   "yyyy-mm-dd-hh-nn"   mask "????-??-??-??-??"
//   "%bdate%"  date of the backup       "yyyy-mm-dd"         mask "????-??-??"
//   "%btime%"  time of the backup       "hh-nn-ss"           mask "??-??-??"
// A numbered copy's suffix ends in "#", which stands for the copy's number. A synchronisation
// suffix with a leading "+" is appended after the full name instead of before the extension.
#pragma once

#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"

#include <QString>
#include <QStringList>

class TMemIniFile;
class TTextFilter;

// Splits a stored suffix value ("old-#5/4/2": suffix "old-#", five copies, removed after four
// weeks, at least two kept). Unreadable numbers give 0 (age) or 1 (counts); a negative age or a
// count below 1 is taken as the default as well.
void ParseSecSuffix(QString &Text, int &MaxHist, int &MinHist, int &AgeInWeeks);
// The stored value: the suffix, MaxHist when 2 or more, then "/age/min" when the age is above 0.
QString BuildSecSuffix(const QString &FileSuffix, int MaxHist, int MinHist, int AgeInWeeks);

// Defaults of a task's settings for replaced files / for synchronisation, from the program's
// security-copy names.
void InitBakSecSettings(TSecSettings &Settings, const TOrvSecCopySettings &Names);
void InitSyncSecSettings(TSecSettings &Settings, const TOrvSecCopySettings &Names);

// The text before the first "%"; without one, before the first "#"; else the whole suffix.
QString FixedSuffixPart(const QString &Suffix);
// The suffix with each placeholder replaced by its mask form.
QString BakSuffixToMask(const QString &Suffix);
// As BakSuffixToMask, but an empty suffix gives the program's synchronisation suffix.
QString SyncSuffixToMask(const QString &Suffix);
// Whether "." + the fixed part occurs in the name (without its extension when asked);
// false for an empty fixed part.
bool ContainsBakSuffix(const QString &FileName, const QString &Suffix, bool WithoutExt);
// The name without its security-copy part: from "." + the fixed part up to the next ".".
QString RemoveBakSuffix(const QString &FileName, const QString &Suffix);

// "%bdate%" and "%btime%" expanded; an empty suffix gives the program's backup suffix.
QString ExpandBakSuffix(const QString &Suffix);
// All three placeholders expanded, "%fdate%" with the file time as it stands (no zone
// conversion); an empty suffix gives the program's backup suffix.
QString ExpandBakFileSuffix(const QString &Suffix, const FILETIME &FileTime);
// "-" + the suffix with all three placeholders expanded; empty for an empty suffix.
QString ExpandSyncFileSuffix(const QString &Suffix, const FILETIME &TimeStamp);
// "-" + the suffix with "%bdate%" and "%btime%" expanded; empty for an empty suffix.
QString ExpandSyncSuffix(const QString &Suffix);

// Whether the name is not a synchronisation security copy made with the suffix (and, for "+"
// suffixes, stored as zip, gzip or encrypted copy).
bool IsNotSyncCopy(const QString &FileName, const QString &Suffix, bool Zip, bool Gzip, bool Encrypted);
// The name of the synchronisation security copy of a file: "data.txt" with "old" gives
// "data.old.txt", with "+old" "data.txt.old". An empty suffix stands for the program's
// synchronisation suffix, so that the copy is recognised as one.
QString MakeSyncCopyName(const QString &FileName, const QString &Suffix, const FILETIME &FileTime);

// Reads "yyyy-mm-dd" at the 1-based position: four digits of the year, two of the month at
// position + 5, two of the day at position + 8. False (and 0) when one is not a number or the
// three are no valid date.
bool TryParseIsoDate(const QString &Text, int Position, TDateTime &Date);
// The same date as whole seconds since 1970-01-01 (0 on failure).
bool TryIsoDateToUnixTime(const QString &Text, int Position, qint64 &UnixTime);

// ---- Security copies in the restore, verify and clean-up tools -------------------------------
//
// The two naming records of a tool (copies made when a backup replaced a file, copies made by
// synchronisation), their keys in the tool's section of a task or configuration file, taking them
// over from a backup task, and the masks by which the tools recognise such copies. The masks
// follow the names the backup writes (above): a copy of "report.txt" is "report.<suffix>.txt"
// (plus its storage extension, "report.<suffix>.txt.gz"), a synchronisation copy with a suffix
// "+<rest>" is "report.txt.<rest>", a numbered copy carries digits where its suffix has "#".

// Both kinds selected, the program-wide prefixes; DirSuffix and FileSuffix the program-wide
// suffixes of backups and synchronisations.
void InitToolSecSettings(TSecSettings &Bak, TSecSettings &Sync);

// Section "Restore": the four Booleans are stored negated (true = kind not selected, default
// true); DirMode becomes TSecDirMode::None.
void ReadRestoreSecSettings(const TMemIniFile &Ini, TSecSettings &Bak, TSecSettings &Sync);
void WriteRestoreSecSettings(TMemIniFile &Ini, const TSecSettings &Bak, const TSecSettings &Sync);
// Section "Verify": only the four texts; both kinds always selected.
void ReadVerifySecSettings(const TMemIniFile &Ini, TSecSettings &Bak, TSecSettings &Sync);
void WriteVerifySecSettings(TMemIniFile &Ini, const TSecSettings &Bak, const TSecSettings &Sync);
// Section "Cleanup": the Booleans stored plainly (default false); the date separators derived.
void ReadCleanupSecSettings(const TMemIniFile &Ini, TSecSettings &Bak, TSecSettings &Sync);
void WriteCleanupSecSettings(TMemIniFile &Ini, const TSecSettings &Bak, const TSecSettings &Sync);

// The names a tool takes over from the settings of a backup task (TaskBak, TaskSync as the task
// file reader gives them): the prefixes followed by the program-wide suffix, the suffixes as the
// task has them. Selections empty, TSecDirMode::None.
void TaskSecCopySettingsForTools(const TSecSettings &TaskBak, const TSecSettings &TaskSync, TSecSettings &Bak,
                                 TSecSettings &Sync);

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

// The verify tool's masks: the file masks of both records when TSecSelection::Files is selected, the folder
// masks when TSecSelection::Dirs is selected; "<.*" when only folder masks result.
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
