/*
 * Holds the conversions between what the option dialogs show and what a task stores: command
 * lines, log names and modes, filter texts, preview rows and suffix settings. Many functions come
 * in pairs, one that splits or shows a stored value and one that builds it again, and both sides
 * must be changed together. SuffixViewOf with ApplySuffixDialog and FilterTextParts with
 * FilterTextOfParts are examples. The functions keep no state; results come back as values or in
 * the arguments passed by reference.
 */
#include "tasks/OptionDialogRules.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"

// ---- External programs -------------------------------------------------------------------------

QString CommandProgram(const QString &Command)
{
    const QString t = Command.trimmed();
    if (t.startsWith(u'"')) {
        const qsizetype end = t.indexOf(u'"', 1);
        return end < 0 ? t.mid(1) : t.mid(1, end - 1);
    }
    const qsizetype blank = t.indexOf(u' ');
    return blank < 0 ? t : t.left(blank);
}

QString CommandHistoryEntry(const QString &Command)
{
    // Outer quotes are removed only if they are the only two. A command such as "a b" "c" also
    // starts and ends with a quote, but stripping it would leave unpaired ones.
    if (Command.size() >= 2 && Command.startsWith(u'"') && Command.endsWith(u'"') && Command.count(u'"') == 2)
        return Command.mid(1, Command.size() - 2);
    return Command;
}

// Undoes what CommandHistoryEntry took off. With quotes present or no blank there is nothing to
// decide; otherwise it must guess whether the blank belongs to the path or separates arguments.
QString PickedHistoryCommand(const QString &Entry, bool Before)
{
    if (Entry.contains(u'"') || !Entry.contains(u' '))
        return Entry;
    bool quote;
    if (Before) {
        // For a command run before, one dot and neither "-" nor "/" is taken as a bare path: C:\My
        // Tools\a.exe is quoted, C:\a.exe /x is not.
        quote = Entry.count(u'.') == 1 && !Entry.contains(u'-') && !Entry.contains(u'/');
    } else {
        const QString ext = GetExt(Entry);
        // Here the extension decides: a blank inside it means that arguments follow the program
        // name.
        quote = !ext.isEmpty() && !ext.contains(u' ');
    }
    return quote ? QuotedProgramPath(Entry) : Entry;
}

QString QuotedProgramPath(const QString &Path)
{
    return Path.contains(u' ') ? u'"' + Path + u'"' : Path;
}

int PackExternalWait(bool Enabled, int Seconds, bool IgnoreTimeout, bool RunAsAdmin, bool ShowConsole)
{
    // The seconds share one integer with the flags. They are limited first, because a negative
    // number has its high bits set and would switch flags on by itself; -5 becomes 0.
    int w = qBound(0, Seconds, MaxExternalProgWait);
    if (Enabled)
        w |= epEnabled;
    if (IgnoreTimeout)
        w |= epIgnoreTimeout;
    if (RunAsAdmin)
        w |= epRunAsAdmin;
    if (ShowConsole)
        w |= epShowConsole;
    return w;
}

// ---- Log settings ------------------------------------------------------------------------------

QString LogDialogCaption(TLogKind Kind)
{
    switch (Kind) {
    case TLogKind::Verify: return gtx("Settings for Verify log");
    case TLogKind::Restore: return gtx("Settings for Restore log");
    case TLogKind::Cleanup: return gtx("Settings for Cleanup log");
    default: return gtx("Settings for Backup log");
    }
}

QString LogNamePrefix(TLogKind Kind)
{
    switch (Kind) {
    case TLogKind::Verify: return QStringLiteral("V-");
    case TLogKind::Restore: return QStringLiteral("R-");
    case TLogKind::Cleanup: return QStringLiteral("C-");
    default: return QString();
    }
}

QString TaskLogNameOf(TLogKind Kind) { return LogNamePrefix(Kind) + QStringLiteral("%taskname%.log"); }

// Level is masked first, so a complete log mode with its flag bits may be passed. The warning box
// depends on level and kind, the summary box on the level alone.
TLogOptionsView LogOptionsViewOf(int Level, TLogKind Kind)
{
    TLogOptionsView v;
    Level &= lmLevelMask;
    v.OptionsVisible = Level != 0;
    // The order matters: Cleanup never shows the warning box, not even at level 1, where the other
    // kinds show it with the short caption.
    if (Level == 3 || Kind == TLogKind::Cleanup) {
        v.WarningVisible = false;
    } else if (Level == 1) {
        v.WarningVisible = true;
        v.WarningShortCaption = true;
    } else {
        v.WarningVisible = Kind == TLogKind::Backup;
    }
    v.SummaryVisible = Level >= 2;
    return v;
}

// The counterpart for storing: the level sits in the bits of lmLevelMask and each ticked box adds
// its flag. Other bits in Level are dropped, so an old mode cannot carry its flags over.
int LogModeFromControls(int Level, bool Warning, bool Print, bool ErrorSummary, bool DeletePrevious)
{
    int m = Level & lmLevelMask;
    if (Print)
        m |= lmPrint;
    if (Warning)
        m |= lmDetails;
    if (ErrorSummary)
        m |= lmErrorSummary;
    if (DeletePrevious)
        m |= lmDeletePrevious;
    return m;
}

namespace {

// A colon anywhere counts, which covers drive letters as well as paths that begin with a volume
// label.
bool isAbsoluteLogName(const QString &Name) { return Name.startsWith(u'\\') || Name.contains(u':'); }

} // namespace

// Makes a complete name relative to the log folder where both are on the same drive. With folder
// C:\Logs\A, the name C:\Logs\B\x.log shares two parts, needs one step up and becomes ..\B\x.log.
QString StoredLogName(const QString &Typed, const QString &LogFolder)
{
    QString name = Typed.trimmed();
    if (name.isEmpty())
        return name;
    if (GetExt(name) != QLatin1String("log"))
        name += QStringLiteral(".log");
    // Names below %dest% and names that are already relative stay as typed, as does a complete
    // name when no log folder is given to measure from.
    if (name.startsWith(QLatin1String("%dest%"), Qt::CaseInsensitive) || !isAbsoluteLogName(name) || LogFolder.isEmpty())
        return name;
    // No chain of ".." steps leads to another drive, so such a name stays complete.
    if (ExtractFileDrive(name).compare(ExtractFileDrive(LogFolder), Qt::CaseInsensitive) != 0)
        return name;
    // relative to the folder, with ".." steps where the name lies beside it
    const QStringList base = RemovePathDelimiter(LogFolder).split(u'\\', Qt::SkipEmptyParts);
    const QStringList parts = name.split(u'\\', Qt::SkipEmptyParts);
    qsizetype common = 0;
    // The last part of the name is the file and must not count as a shared folder, hence the size
    // less one. Folders are compared without regard to case.
    while (common < base.size() && common < parts.size() - 1 &&
           base[common].compare(parts[common], Qt::CaseInsensitive) == 0)
        ++common;
    QStringList out;
    for (qsizetype i = common; i < base.size(); ++i)
        out << QStringLiteral("..");
    out << parts.mid(common);
    return out.join(u'\\');
}

// The result is the folder to put before the name; it is empty when the name is complete or begins
// with %dest%.
QString LogNameFolder(const QString &Name, const QString &LogFolder)
{
    if (Name.startsWith(QLatin1String("%dest%"), Qt::CaseInsensitive) || isAbsoluteLogName(Name))
        return QString();
    return LogFolder;
}

// ---- Filter dialog -----------------------------------------------------------------------------

QString FilterTextWithEval(const QString &Text, bool And)
{
    // A leading "+" marks a text whose parts are joined by And. It is added only when absent, so
    // calling this twice does not double it.
    if (And)
        return Text.startsWith(u'+') ? Text : u'+' + Text;
    return Text.startsWith(u'+') ? Text.mid(1) : Text;
}

// Swaps only the text that matches everything, "*" as a wildcard and "." as a regular expression;
// a mask of the user's own is left alone.
QString FilterTextForRegular(const QString &Text, bool Regular)
{
    if (Regular && Text == QLatin1String("*"))
        return QStringLiteral(".");
    if (!Regular && Text == QLatin1String("."))
        return QStringLiteral("*");
    return Text;
}

QString InvalidFilterText(bool Regular)
{
    const QString fmt = dgtx("dialogs", "Invalid filter mask!\r\nShould resemble %s or %s");
    return Regular ? SafeFormat(fmt, {QStringLiteral("\\D"), QStringLiteral("A+[bc].")})
                   : SafeFormat(fmt, {QStringLiteral("*"), QStringLiteral("[ab]*")});
}

QStringList FilterTextParts(const QString &Text)
{
    const QString t = Text.startsWith(u'+') ? Text.mid(1) : Text;
    // Splitting an empty text would give one empty part, so it is answered with an empty list.
    // "+a|b" gives a and b; the And mark is lost and must be handed to FilterTextOfParts
    // separately.
    return t.isEmpty() ? QStringList() : t.split(u'|');
}

QString FilterTextOfParts(const QStringList &Parts, bool And)
{
    const QString t = Parts.join(u'|');
    return And ? u'+' + t : t;
}

void AddSelectedFileNames(QStringList &List, const QStringList &Names)
{
    // The test runs against the growing list, so names that repeat within Names, also in other
    // letter case, are added once.
    for (const QString &n : Names)
        if (!n.isEmpty() && !List.contains(n, Qt::CaseInsensitive))
            List.append(n);
}

// ---- Selection preview -------------------------------------------------------------------------

QList<int> PreviewRows(const TPreviewList &List, TPreviewDirChoice Choice)
{
    QList<int> rows;
    rows.reserve(List.size());
    for (int i = 0; i < List.size(); ++i) {
        const QString &t = List[i].Text;
        const QChar m = t.isEmpty() ? QChar() : t[0];
        bool take = true;
        if (Choice == TPreviewDirChoice::Selected)
            take = m != u'#';
        else if (Choice == TPreviewDirChoice::NotEmpty)
            take = m != u'#' && !(m == u'*' && List[i].Count == 0);
        if (take)
            rows.append(i);
    }
    return rows;
}

QString PreviewFileCountText(int Count)
{
    return CountText(gtx("No files"), gtx("1 file"), gtx("%u files"), Count, true);
}

// The marker is cut off for every kind of line. Lines without "*" or "#" hold name, time and size
// separated by "|"; value() gives an empty text for a missing part, so a short line does no harm.
TPreviewRow PreviewRowOf(const TPreviewLine &Line, bool Exclude)
{
    TPreviewRow r;
    const QChar m = Line.Text.isEmpty() ? QChar() : Line.Text[0];
    const QString rest = Line.Text.mid(1);
    if (m == u'*') {
        r.Icon = 1;
        r.Name = rest;
        r.Time = PreviewFileCountText(Line.Count);
    } else if (m == u'#') {
        r.Icon = 2;
        r.Name = rest;
        r.Time = Exclude ? gtx("not excluded") : gtx("excluded");
    } else {
        const QStringList parts = rest.split(u'|');
        r.Name = parts.value(0);
        r.Time = parts.value(1);
        r.Size = parts.value(2);
    }
    return r;
}

// Plain text is searched for anywhere in the line; once the user types a wildcard, the mask is
// used as it stands.
QString PreviewSearchMask(const QString &Text)
{
    if (Text.contains(u'*') || Text.contains(u'?'))
        return Text;
    return u'*' + Text + u'*';
}

// Next is where a repeated search should go on: one past the hit, or the row count after a miss.
// The search does not wrap, so starting again from the top means passing 0. The mask is matched
// against the stored text, marker and columns included.
int FindPreviewRow(const TPreviewList &List, const QList<int> &Rows, const QString &Mask, int From, int &Next)
{
    for (int r = qMax(0, From); r < Rows.size(); ++r) {
        Next = r + 1;
        if (MatchesFileMask(List[Rows[r]].Text, Mask))
            return r;
    }
    Next = int(Rows.size());
    return -1;
}

QString PreviewSummaryText(int Count, qint64 Bytes)
{
    return CountTextArg(gtx("No files"), gtx("1 file totaling %s"), gtx("%u files totaling %s"), Count,
                        SizeText(Bytes));
}

// ---- Time comparison ---------------------------------------------------------------------------

int CompareModeShown(int Mode) { return (Mode >= 1 && Mode <= 3) ? Mode : 0; }

// ---- Security copies ---------------------------------------------------------------------------

TSecLocation SecLocationOf(TSecDirMode Mode)
{
    switch (Mode) {
    case TSecDirMode::SubDir: return TSecLocation::SubDir;
    case TSecDirMode::SepDir: return TSecLocation::SepDir;
    case TSecDirMode::RootDir:
    case TSecDirMode::RootDate:
    case TSecDirMode::RootDrive: return TSecLocation::RootDir;
    default: return TSecLocation::Nowhere;
    }
}

// Prepares a stored setting for the dialog, first replacing modes that the present options do not
// offer. S itself is not changed; a replaced mode is stored only when the dialog is applied.
TSuffixView SuffixViewOf(const TSecSettings &S, TBakOptions Options, bool DriveSeparation)
{
    TSecDirMode mode = S.DirMode;
    // This relies on the order of TSecDirMode: SepDir and whatever follows it become SubDir for
    // FTP.
    if (Options == TBakOptions::FTP && mode >= TSecDirMode::SepDir)
        mode = TSecDirMode::SubDir;
    if (!DriveSeparation && mode == TSecDirMode::RootDrive)
        mode = TSecDirMode::RootDir;
    TSuffixView v;
    v.Location = SecLocationOf(mode);
    v.RootBoxesShown = mode == TSecDirMode::RootDate || mode == TSecDirMode::RootDrive;
    v.RootDate = mode == TSecDirMode::RootDate;
    // Ticked for RootDate too; ApplySuffixDialog looks at the date box first, so the pair still
    // reads back as RootDate.
    v.RootDrive = v.RootBoxesShown;
    QString text = S.FileSuffix;
    // Takes off the numbering part that ApplySuffixDialog adds, so that it does not pile up:
    // "bak-#" is shown as "bak", and "#" alone as empty.
    if (S.MaxHist >= 2) {
        while (text.endsWith(u'#'))
            text.chop(1);
        while (text.endsWith(u'-'))
            text.chop(1);
    }
    v.SuffixText = text;
    return v;
}

// An empty suffix is allowed only when the copies go to another location. Otherwise control
// characters and those that Windows forbids in file names are refused.
bool IsValidBakSuffixText(const QString &Text, bool MoveLocation)
{
    if (Text.isEmpty())
        return MoveLocation;
    for (const QChar c : Text) {
        if (c.unicode() < 32)
            return false;
        if (QStringLiteral("\"*/:<>?\\|").contains(c))
            return false;
    }
    return true;
}

namespace {

QString withoutLeadingDots(const QString &Text)
{
    qsizetype i = 0;
    while (i < Text.size() && Text[i] == u'.')
        ++i;
    return Text.mid(i);
}

} // namespace

void ApplySuffixDialog(TSecSettings &S, const TOrvSecCopySettings &Names, TSecLocation Location, bool RootDate,
                       bool RootDrive, const QString &SuffixText,
                       const QString &Prefix, int MaxHist, int MinHist, int AgeInWeeks)
{
    S.MaxHist = MaxHist;
    S.MinHist = MinHist;
    // Below 2 the text is stored as typed. From 2 on a number mark is needed to tell the copies
    // apart: ".bak" becomes "bak-#" and an empty text "#".
    if (MaxHist < 2) {
        S.FileSuffix = SuffixText;
    } else {
        const QString t = withoutLeadingDots(SuffixText);
        S.FileSuffix = t.isEmpty() ? QStringLiteral("#") : t + QStringLiteral("-#");
    }
    S.AgeInWeeks = AgeInWeeks;
    switch (Location) {
    case TSecLocation::SubDir: S.DirMode = TSecDirMode::SubDir; break;
    case TSecLocation::SepDir: S.DirMode = TSecDirMode::SepDir; break;
    case TSecLocation::RootDir:
        if (RootDate) {
            S.DirMode = TSecDirMode::RootDate;
            // This must come after the suffix was set above: with dated folders the files keep
            // their plain names, and the suffix is dropped.
            S.FileSuffix.clear();
        } else {
            S.DirMode = RootDrive ? TSecDirMode::RootDrive : TSecDirMode::RootDir;
        }
        break;
    default: S.DirMode = TSecDirMode::None; break;
    }
    // Without a location the prefix from the dialog is ignored; the stored one is kept and only
    // filled from the defaults when empty.
    if (S.DirMode != TSecDirMode::None)
        S.DirPrefix = Prefix;
    else if (S.DirPrefix.isEmpty())
        S.DirPrefix = Names.BakPrefix;
}

// Like the mode replacement in SuffixViewOf, but for FTP only SepDir is changed here and the root
// modes stay.
TSecDirMode SyncModeShown(TSecDirMode Mode, bool Ftp, bool DriveSeparation)
{
    if (Ftp && Mode == TSecDirMode::SepDir)
        Mode = TSecDirMode::SubDir;
    if (!DriveSeparation && Mode == TSecDirMode::RootDrive)
        Mode = TSecDirMode::RootDir;
    return Mode;
}

void ApplySyncSuffixDialog(TSecSettings &S, const TOrvSecCopySettings &Names, TSecLocation Location, bool RootDrive,
                           const QString &FileSuffix,
                           const QString &Prefix, const QString &DirSuffix)
{
    switch (Location) {
    case TSecLocation::SubDir: S.DirMode = TSecDirMode::SubDir; break;
    case TSecLocation::SepDir: S.DirMode = TSecDirMode::SepDir; break;
    case TSecLocation::RootDir: S.DirMode = RootDrive ? TSecDirMode::RootDrive : TSecDirMode::RootDir; break;
    default: S.DirMode = TSecDirMode::None; break;
    }
    // Dots are removed before the test, so a suffix of dots alone counts as empty. It may stay
    // empty when the copies have their own location; beside the originals the default suffix keeps
    // the names distinct.
    S.FileSuffix = withoutLeadingDots(FileSuffix);
    if (S.FileSuffix.isEmpty() && S.DirMode == TSecDirMode::None)
        S.FileSuffix = Names.SyncSuffix;
    S.DirPrefix = Prefix.isEmpty() ? Names.SyncPrefix : Prefix;
    S.DirSuffix = DirSuffix;
}
