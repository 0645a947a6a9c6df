// The rules of the task option dialogs (external programs, log settings, filters, selection
// preview, file comparison, security copies), without widgets: what a dialog shows for a record
// and what it makes of its controls on OK. The forms in tasks/ui/ only bind controls to these.
#pragma once

#include "foundation/EnumSet.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Ordinals.h"
#include "tasks/ExternalProg.h"
#include "tasks/SelectionPreview.h"

#include <QList>
#include <QString>
#include <QStringList>

// ---- External programs -------------------------------------------------------------------------

// The program of a command line: its first item, quotation marks honoured.
QString CommandProgram(const QString &Command);
// The history form of a command: without the enclosing quotation marks when the whole text is one
// quoted string.
QString CommandHistoryEntry(const QString &Command);
// A command picked from the history: a bare program path with a blank is put in quotation marks.
// Before the backup: when it holds a blank, exactly one "." and neither "-" nor "/"; after the
// backup: when it has an extension without a blank and holds a blank anywhere.
QString PickedHistoryCommand(const QString &Entry, bool Before);
// A file chosen in the picker as a command: in quotation marks when it holds a blank.
QString QuotedProgramPath(const QString &Path);
// The packed Wait value of the dialog's controls. Seconds 0 waits until the program ends.
int PackExternalWait(bool Enabled, int Seconds, bool IgnoreTimeout, bool RunAsAdmin, bool ShowConsole);

// ---- Log settings ------------------------------------------------------------------------------

enum class TLogKind { Backup, FtpBackup, Verify, Restore, Cleanup };

// Caption and name prefix of the dialog by kind.
QString LogDialogCaption(TLogKind Kind);
QString LogNamePrefix(TLogKind Kind);
// The name "Set to name of task" gives: prefix + "%taskname%.log".
QString TaskLogNameOf(TLogKind Kind);

// What the options group shows for a level (0..3) and kind.
struct TLogOptionsView
{
    bool OptionsVisible = false;
    bool WarningVisible = false;
    bool WarningShortCaption = false; // "Show skipped files in log" (else the warnings caption)
    bool SummaryVisible = false;
};
TLogOptionsView LogOptionsViewOf(int Level, TLogKind Kind);
// The mode rebuilt from the controls alone (other bits of the old mode are not kept).
int LogModeFromControls(int Level, bool Warning, bool Print, bool ErrorSummary, bool DeletePrevious);
// A log name as typed made storable: ".log" added when it lacks exactly this extension, then
// expressed relative to the log folder (same drive: relative; another drive or relative: as is).
QString StoredLogName(const QString &Typed, const QString &LogFolder);
// The folder a name is shown with: none for a name beginning with "%dest%" or an absolute name
// (beginning with "\" or holding ":"), else the log folder.
QString LogNameFolder(const QString &Name, const QString &LogFolder);

// ---- Filter dialog -----------------------------------------------------------------------------

// "AND operation" puts a "+" before the text when it has none; "OR operation" removes it.
QString FilterTextWithEval(const QString &Text, bool And);
// Switching regular expressions on turns "*" into "."; off turns "." into "*".
QString FilterTextForRegular(const QString &Text, bool Regular);
// The error shown for a filter text that cannot be used.
QString InvalidFilterText(bool Regular);
// The parts of a filter text for the list editor (without a leading "+"), and back.
QStringList FilterTextParts(const QString &Text);
QString FilterTextOfParts(const QStringList &Parts, bool And);
// Appends the names not yet in the list (compared without regard to case).
void AddSelectedFileNames(QStringList &List, const QStringList &Names);

// ---- Selection preview -------------------------------------------------------------------------

enum class TPreviewDirChoice { All = 0, Selected = 1, NotEmpty = 2 };
// What the preview window shows: the selection inverted, the non-empty folders chosen first, no
// choice of folders, the creation times (bit i = option i).
enum class TPreviewOption { Exclude, NotEmpty, NoDirChoice, ShowCreationTime };
using TPreviewOptions = TEnumSet<TPreviewOption>;

// The list positions shown for a directory choice.
QList<int> PreviewRows(const TPreviewList &List, TPreviewDirChoice Choice);
// Icon (0 file, 1 selected directory, 2 directory not selected) and the three column texts.
struct TPreviewRow
{
    int Icon = 0;
    QString Name, Time, Size;
};
TPreviewRow PreviewRowOf(const TPreviewLine &Line, bool Exclude);
// "No files", "1 file", "%u files" (grouped from 10000 on).
QString PreviewFileCountText(int Count);
// The search mask of a search text: between "*" and "*" when it holds neither "*" nor "?".
QString PreviewSearchMask(const QString &Text);
// The first shown row from From on whose list entry matches the mask; -1 when none.
// Next becomes the row after the last one tried.
int FindPreviewRow(const TPreviewList &List, const QList<int> &Rows, const QString &Mask, int From, int &Next);
// The summary line of a preview: "No files", "1 file totaling %s", "%u files totaling %s".
QString PreviewSummaryText(int Count, qint64 Bytes);

// ---- Time comparison ---------------------------------------------------------------------------

// The compare mode a dialog opens with: 1, 2, 3 stay, anything else is 0.
int CompareModeShown(int Mode);

// ---- Security copies ---------------------------------------------------------------------------

enum class TBakOptions { Default, FTP, Zip };

// The location radio buttons of both dialogs.
enum class TSecLocation { Nowhere, SubDir, SepDir, RootDir };

// What the backup dialog opens with (the mode adapted to the destination kind).
struct TSuffixView
{
    TSecLocation Location = TSecLocation::Nowhere;
    bool RootDate = false;     // "Separated by backup date"
    bool RootDrive = false;    // "Separated by drive"
    bool RootBoxesShown = false;
    QString SuffixText;
};
TSuffixView SuffixViewOf(const TSecSettings &S, TBakOptions Options, bool DriveSeparation);
// Whether a suffix may be stored: empty only with a move location, else a valid file name part.
bool IsValidBakSuffixText(const QString &Text, bool MoveLocation);
// The settings of the backup dialog's controls on OK (MaxHist, MinHist, AgeInWeeks, DirPrefix,
// FileSuffix, DirMode). Prefix is the prefix field; Names the program's security-copy names.
void ApplySuffixDialog(TSecSettings &S, const TOrvSecCopySettings &Names, TSecLocation Location, bool RootDate,
                       bool RootDrive, const QString &SuffixText, const QString &Prefix, int MaxHist, int MinHist,
                       int AgeInWeeks);

// The synchronisation dialog's mode on opening: for FTP TSecDirMode::SepDir becomes TSecDirMode::SubDir, without drive
// separation TSecDirMode::RootDrive becomes TSecDirMode::RootDir. Location and "Separated by drive" of a mode.
TSecDirMode SyncModeShown(TSecDirMode Mode, bool Ftp, bool DriveSeparation);
TSecLocation SecLocationOf(TSecDirMode Mode);
// The settings of the synchronisation dialog's controls on OK (MaxHist, MinHist, AgeInWeeks stay).
// Names: the program's security-copy names.
void ApplySyncSuffixDialog(TSecSettings &S, const TOrvSecCopySettings &Names, TSecLocation Location, bool RootDrive,
                           const QString &FileSuffix, const QString &Prefix, const QString &DirSuffix);
