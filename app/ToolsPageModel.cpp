/*
 * Turns a tool's task file into the texts shown for it, orders the entries of recent task files
 * and describes the desktop shortcut of a task. ReadToolSummary starts from the empty summary,
 * lets the fill function of the kind load the settings and join the mode, filter and age texts,
 * then adds the log hint. The list functions work on plain strings compared without regard to
 * case, and ToolListFromEntries turns these back into the stored form and applies the limit. Apart
 * from a constant line break nothing is kept between calls, so folders and the reference day are
 * passed in.
 */
#include "app/ToolsPageModel.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"
#include "foundation/LogNames.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/ProgramContext.h"
#include "tasks/FtpSettings.h"
#include "tasks/ToolAges.h"
#include "tasks/ToolTasks.h"

#include <cmath>

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString quoted(const QString &s) { return u'"' + s + u'"'; }

// The date of an age selection: the stored one, else the day twelve months back.
TDateTime ageDate(const QString &text, TDateTime today)
{
    TDateTime d = 0;
    // Truncating drops the time of day, so both ways out of this function give a whole day.
    if (ReadTaskDate(text.trimmed(), d))
        return std::trunc(d);
    return MonthsBack(std::trunc(today), 12);
}

QString olderThan(const QString &what) { return SafeFormat(gtx("older than %s"), what); }

} // namespace

// The values are filled in by position, so their order must match the fields of TToolPageTraits. A
// new field in the middle of the struct has to be added at the same place in all three returns.
TToolPageTraits ToolPageTraits(TToolKind kind)
{
    // Filter parts alternate between a label and a pattern, separated by "|". The leading bar ends
    // the tool's own pattern before the "all" pair begins.
    const QString all = QStringLiteral("|") + gtx("all") + QStringLiteral("|*.*");
    switch (kind) {
    case TToolKind::Restore:
        return {TToolKind::Restore, QStringLiteral("rsj"), gtx("Restore files"), 3, gtx("Load restore task"),
                SafeFormat(gtx("Restore tasks|*.%s"), QStringLiteral("rsj")) + all, QStringLiteral("Restore"), u'R',
                QStringLiteral("Orv-Rest-"), gtx("Restore task"), gtx("Restore: "), QStringLiteral(" /r /h"), 1};
    case TToolKind::Verify:
        return {TToolKind::Verify, QStringLiteral("vfj"), gtx("Verify files"), 4, gtx("Load verify task"),
                SafeFormat(gtx("Verify tasks|*.%s"), QStringLiteral("vfj")) + all, QStringLiteral("Verify"), u'V',
                QStringLiteral("Orv-Ver-"), gtx("Verify task"), gtx("Verify: "), QStringLiteral(" /v /h"), 2};
    case TToolKind::Cleanup:
        // Clean-up leaves the switch and takes the return below it, which also gives the function
        // a result on every path.
        break;
    }
    return {TToolKind::Cleanup, QStringLiteral("cuj"), gtx("Delete files"), 5, gtx("Load cleanup task"),
            SafeFormat(gtx("Cleanup tasks|*.%s"), QStringLiteral("cuj")) + all, QStringLiteral("Cleanup"), u'C',
            QStringLiteral("Orv-Clean-"), gtx("Cleanup task"), gtx("Cleanup: "), QStringLiteral(" /c /h"), 3};
}

// Modes 1 and 2 have their own text; 0 and every other number read as separated files.
QString RestoreModeText(int mode)
{
    switch (mode) {
    case 1: return gtx("Restore from zip archives per directory:");
    case 2: return gtx("Restore from single zip archive:");
    default: return gtx("Restore separated files from:");
    }
}

QString VerifyModeText(int mode)
{
    switch (mode) {
    case 1: return gtx("Verify zip archives per directory:");
    case 2: return gtx("Verify single zip archive:");
    default: return gtx("Verify separated files from:");
    }
}

// Clean-up has no mode text, so its ModeText stays empty, and Found stays false until
// ReadToolSummary sets it.
TToolSummary EmptyToolSummary(TToolKind kind)
{
    TToolSummary s;
    if (kind == TToolKind::Restore)
        s.ModeText = RestoreModeText(0);
    else if (kind == TToolKind::Verify)
        s.ModeText = VerifyModeText(0);
    return s;
}

// An empty result means that the filter is off, and the callers test for that to choose their
// wording. An including filter with the text a.* that is a regular expression gives: matching to
// "a.*" (RE).
QString ToolFilterText(const TToolFilter &filter)
{
    if (filter.Mode == TFilterMode::Off)
        return QString();
    QString s = (filter.Mode == TFilterMode::Include ? gtx("matching to ") : gtx("not matching to ")) + quoted(filter.Text);
    if (filter.Regular)
        s += QStringLiteral(" (RE)");
    return s;
}

// AgeShownOf splits the stored mode into a choice and a unit, and the choice picks the sentence.
// An empty text stands for no age limit.
QString ToolAgeText(TToolKind kind, int mode, int count, const QString &dateText, TDateTime today)
{
    // Called only by the choices that name a day, so a selection by count never reads the stored
    // date.
    const auto date = [&] { return DateToStr(ageDate(dateText, today)); };
    const bool cleanup = kind == TToolKind::Cleanup;
    const TAgeShown shown = AgeShownOf(cleanup, mode);
    QString text;
    switch (shown.Choice) {
    case TAgeChoice::Older: text = olderThan(AgeUnitText(shown.Unit, count)); break;
    case TAgeChoice::Newer: text = SafeFormat(gtx("not older than %s"), AgeUnitText(shown.Unit, count)); break;
    case TAgeChoice::Before: text = olderThan(date()); break;
    case TAgeChoice::Since: text = SafeFormat(gtx("since %s"), date()); break;
    case TAgeChoice::OnDate:
        // Only restore words this choice; for the other kinds the text stays empty, as it does for
        // All.
        if (kind == TToolKind::Restore)
            text = SafeFormat(gtx("from %s"), date());
        break;
    case TAgeChoice::All: break;
    }
    // Clean-up gets the bare condition, possibly empty, because fillCleanupSummary has already
    // named the subject on the line before. The other kinds get "All files" in front, so their
    // result is never just the condition.
    if (cleanup)
        return text;
    return text.isEmpty() ? gtx("All files") : gtx("All files") + u' ' + text;
}

namespace {

// The age selection of a task as the tool reads it; a date the tool cannot read shows the day a
// year back.
template <class S>
QString ageTextOf(TToolKind kind, const S &settings)
{
    // An unreadable or zero date is passed on as an empty text, which leads ageDate to its
    // fallback. The template needs DateError, Date, AgeMode and TimeCount in the settings type.
    const QString date = settings.DateError || settings.Date == 0 ? QString() : TaskDateText(settings.Date);
    return ToolAgeText(kind, settings.AgeMode, settings.TimeCount, date, Today());
}

// Fills From and Info only; To and ModeText keep what EmptyToolSummary gave them. Info grows line
// by line, and a line without content is left out together with its line break.
void fillCleanupSummary(const QString &passwordKey, const QString &file, TToolSummary &s)
{
    TCleanupSettings c;
    LoadCleanupTask(passwordKey, file, c);
    s.From = c.FtpBackup ? GetFtpUrl(c.FtpParams) : c.Directory;
    const QString filter = ToolFilterText(c.Filter);
    const bool filtered = !filter.isEmpty();
    // Subject 1 means root directories, 2 security backups, any other value files. With a filter
    // the wording changes to "Only ..." followed by the filter text.
    if (c.Subject == 1)
        s.Info = filtered ? gtx("Only root directories ") + filter : gtx("All root directories");
    else if (c.Subject == 2)
        s.Info = filtered ? gtx("Only security backups ") + filter : gtx("Security backups");
    else
        s.Info = filtered ? gtx("Only files ") + filter : gtx("All files");
    s.Info += CrLf;
    const QString age = ageTextOf(TToolKind::Cleanup, c);
    if (!age.isEmpty())
        s.Info += age + CrLf;
    // Mode 0 means no restriction by type; 1 lists the types included, any other value the types
    // excluded.
    if (c.TypesMode != 0)
        s.Info += (c.TypesMode == 1 ? gtx("only these file types") : gtx("all except these file types"))
            + QStringLiteral(": ") + quoted(c.TypeList) + CrLf;
    if (c.SyncMode == 1)
        s.Info += gtx("Synchronize with source directory");
    else if (c.SyncMode == 2)
        s.Info += gtx("Synchronize with specified directory");
}

void fillRestoreSummary(const QString &passwordKey, const QString &file, TToolSummary &s)
{
    TRestoreSettings r;
    LoadRestoreTask(passwordKey, file, r);
    s.From = r.FtpBackup ? GetFtpUrl(r.FtpParams) : r.Source;
    // The Origin flag wins over DestDir, so a directory still stored in the task is not shown
    // while the flag is set.
    s.To = r.Origin ? gtx("Orginal source") : r.DestDir;
    s.ModeText = RestoreModeText(r.RestoreMode);
    s.Info = ageTextOf(TToolKind::Restore, r) + CrLf;
    const QString filter = ToolFilterText(r.Filter);
    if (!filter.isEmpty())
        s.Info += filter + CrLf;
    // 0 overwrites everything, 1 only older files, and any other value is shown as overwriting
    // nothing.
    s.Info += r.Overwrite == 0 ? gtx("overwrite all files")
        : r.Overwrite == 1     ? gtx("overwrite older files")
                               : gtx("overwrite no files");
}

void fillVerifySummary(const QString &passwordKey, const QString &file, TToolSummary &s)
{
    TVerifySettings v;
    LoadVerifyTask(passwordKey, file, v);
    s.From = v.FtpBackup ? GetFtpUrl(v.FtpParams) : v.Source;
    s.To = v.Origin ? gtx("Orginal source") : v.DestDir;
    s.ModeText = VerifyModeText(v.VerifyMode);
    // The line break after the age is written even when the filter is off, so Info then ends with
    // it.
    s.Info = ageTextOf(TToolKind::Verify, v) + CrLf + ToolFilterText(v.Filter);
}

} // namespace

// The summary shows the task as its tool will run it: the values come from the tool's own reader
// of the task file (its defaults, bounds and older forms), not from a second reading of the keys.
TToolSummary ReadToolSummary(const TProgramContext &program, TToolKind kind, const QString &file)
{
    TToolSummary s = EmptyToolSummary(kind);
    const TToolPageTraits traits = ToolPageTraits(kind);
    // Set without looking at the disk: the caller must have made sure that the file exists before
    // asking for its summary.
    s.Found = true;
    s.Task = DelExt(ExtractFileName(file));
    s.TaskHint = file;
    switch (kind) {
    case TToolKind::Cleanup: fillCleanupSummary(program.PasswordKey, file, s); break;
    case TToolKind::Restore: fillRestoreSummary(program.PasswordKey, file, s); break;
    case TToolKind::Verify: fillVerifySummary(program.PasswordKey, file, s); break;
    }
    // The log name depends on the section of the kind, so the same task file name can be looked up
    // per tool.
    s.LogHint = gtx("Show log file") + QStringLiteral(":") + CrLf + LogNameOfTaskFile(program, file, traits.Section);
    return s;
}

// ---- the list of recent task files ------------------------------------------------------------

TTaskList ToolListFromEntries(const QStringList &entries)
{
    // The first spelling of a name wins: "a.rsj", "A.RSJ", "b.rsj" become "a.rsj" and "b.rsj". New
    // entries are unmarked.
    TTaskList list;
    for (const QString &e : entries) {
        if (e.isEmpty())
            continue;
        bool listed = false;
        for (const TTaskListEntry &l : list)
            listed = listed || l.Name.compare(e, Qt::CaseInsensitive) == 0;
        if (!listed)
            list.append({e, false});
        // Tested after the duplicates are dropped, so empty and repeated entries do not use up any
        // of the 25 places.
        if (list.size() == MaxToolHistory)
            break;
    }
    return list;
}

// Marked entries are left out, so a list sent through here and back through ToolListFromEntries
// loses them.
QStringList ToolListEntries(const TTaskList &list)
{
    QStringList out;
    for (const TTaskListEntry &e : list)
        if (!e.Marked)
            out << e.Name;
    return out;
}

QString ToolEntryOf(const QString &taskFolder, const QString &file) { return TaskRelativeName(taskFolder, file); }

QString ToolEntryPath(const QString &taskFolder, const QString &entry, const QString &ext)
{
    return ExpandTaskFilePath(taskFolder, entry, ext);
}

// An entry matches by its relative name or, failing that, by the full path it resolves to. The
// second test finds entries written in another form than ToolEntryOf would give.
int ToolEntryRow(const QString &taskFolder, const QStringList &entries, const QString &current, const QString &ext)
{
    if (current.isEmpty())
        return -1;
    const QString rel = ToolEntryOf(taskFolder, current);
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].compare(rel, Qt::CaseInsensitive) == 0
            || ToolEntryPath(taskFolder, entries[i], ext).compare(current, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ToolEntryToTop(const QString &taskFolder, QStringList &entries, const QString &file)
{
    const QString rel = ToolEntryOf(taskFolder, file);
    // Runs backwards so that a removal does not shift the rows still to be looked at; all
    // duplicates go, not just the first. The length is not limited here.
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
        if (entries[i].compare(rel, Qt::CaseInsensitive) == 0)
            entries.removeAt(i);
    entries.prepend(rel);
}

int ToolEntriesInsert(const QString &taskFolder, QStringList &entries, int focused, const QStringList &files)
{
    // Nothing chosen leaves both the entries and the focus as they were.
    if (files.isEmpty())
        return focused;
    const auto rowOf = [&entries](const QString &rel) {
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].compare(rel, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    if (files.size() == 1) {
        const QString rel = ToolEntryOf(taskFolder, files.first());
        const int listed = rowOf(rel);
        if (listed >= 0)
            return listed;
        // A focus equal to the size is allowed and appends. With five entries and focus 2 the new
        // one becomes row 2 and the old row 2 moves to 3; a focus out of range falls back to the
        // top.
        const int at = focused < 0 || focused > entries.size() ? 0 : focused;
        entries.insert(at, rel);
        return at;
    }
    // Each file goes to the top in turn, so going from last to first keeps the chosen order: A, B,
    // C are placed as C, then B C, then A B C. Files already listed move up.
    for (qsizetype i = files.size() - 1; i >= 0; --i)
        ToolEntryToTop(taskFolder, entries, files[i]);
    return 0;
}

// ---- desktop shortcuts ------------------------------------------------------------------------

TToolShortcut ToolShortcutFor(TToolKind kind, const QString &taskFile, const QString &desktopFolder,
                              const QString &programFile, const QString &taskFolder)
{
    const TToolPageTraits traits = ToolPageTraits(kind);
    TToolShortcut s;
    s.TaskName = DelExt(ExtractFileName(taskFile));
    s.Name = traits.LinkPrefix + s.TaskName;
    s.LinkFile = AddPathDelimiter(desktopFolder) + s.Name + QStringLiteral(".lnk");
    s.Data.Target = programFile;
    // The quotes keep a path with spaces together as one argument; LinkArgs brings its own leading
    // space.
    s.Data.Arguments = quoted(taskFile) + traits.LinkArgs;
    s.Data.Description = traits.LinkDescPrefix + s.TaskName;
    s.Data.WorkingDir = taskFolder;
    s.Data.IconFile = ExtractFilePath(programFile) + QStringLiteral("OrvIcons.dll");
    s.Data.IconIndex = 2;
    s.Data.RunAsAdmin = false;
    return s;
}

bool ToolShortcutExists(const QString &linkFile)
{
    win::ShellLinkData data;
    // Only the result 2 counts as no shortcut. Any other result, another failure included, counts
    // as existing, so the user is asked about replacing.
    return win::loadShellLink(linkFile, &data) != 2;
}

QString ToolShortcutQuestion(TToolKind kind, const TToolShortcut &link, bool exists)
{
    // An existing link is named with its prefix, as on the desktop; a new one is named by the task
    // alone.
    const QString q = exists ? SafeFormat(gtx("Replace existing desktop shortcut \"%s\"?"), link.Name)
                             : SafeFormat(gtx("Create desktop shortcut for \"%s\"?"), link.TaskName);
    return ToolPageTraits(kind).LinkTitle + CrLf + q;
}
