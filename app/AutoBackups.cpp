/*
 * Manages a list of automatic backup entries: finding, filling and describing them, and working
 * out their next run times. The list is a set of slots that may be null, and an empty TaskName
 * marks a slot as free, so the functions here test slots before use and show positions counted
 * from 1. The settings page gets its visible fields and start values from AutoModeView and
 * AutoModeDefaults, and StoreAutoTask writes its values into an entry. Times are days with a
 * fraction, so one minute is 1/1440. The last part keeps the program's startup link in step with
 * the active entries.
 */
#include "AutoBackups.h"

#include "AutoSchedule.h"
#include "MainWindowModel.h"

#include "foundation/AutoTask.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "tasks/TaskSummary.h"
#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "foundation/WinShell.h"

#include <cmath>

namespace {

// Tests the index before the slot and the slot before the name, so a negative index or a null slot
// gives false.
bool used(const TAutoTaskList &list, int i)
{
    return i >= 0 && size_t(i) < list.size() && list[i] && !list[i]->TaskName.isEmpty();
}

// today + a time of day in whole minutes; tomorrow when that has passed.
TDateTime nextAtTime(TDateTime pickerTime, TDateTime now)
{
    const double frac = pickerTime - std::floor(pickerTime);
    // The small addition makes up for rounding: 08:30 is 510 minutes, but the product may come out
    // just below that and would be cut to 509.
    const int minutes = int(std::floor(frac * 1440 + 1e-6));
    TDateTime t = std::floor(now) + minutes / 1440.0;
    // At 10:00 a picker time of 08:30 gives tomorrow 08:30. An exactly equal time also counts as
    // passed, so the result is later than now.
    if (now >= t)
        t += 1;
    return t;
}

// Fills up with blanks but does not cut, so a text longer than the width pushes the following
// columns to the right.
QString padded(const QString &s, int width) { return s.leftJustified(width, QLatin1Char(' ')); }

} // namespace

// Compares paths without regard to case. To find further entries for the same file, pass the last
// result plus 1 as start; a negative start begins at 0.
int AutoTaskIndexOf(const TAutoTaskList &list, const QString &taskFile, int start)
{
    if (taskFile.isEmpty())
        return -1;
    for (int i = qMax(0, start); size_t(i) < list.size(); ++i)
        if (used(list, i) && list[i]->TaskPath.compare(taskFile, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool AutoTaskIsActive(const TAutoTaskList &list, int index)
{
    return index >= 0 && size_t(index) < list.size() && list[index] && list[index]->BuProcess != TAutoStart::None;
}

// Reuses existing slots only: null ones are skipped, and the list is not enlarged when there is no
// free one.
int GetFreeAutoTask(const TAutoTaskList &list)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->TaskName.isEmpty())
            return int(i);
    return -1;
}

QString GetSchedule(const TAutoTaskList &list, int index)
{
    if (index < 0 || size_t(index) >= list.size() || !list[index])
        return {};
    return list[index]->GetScheduleDesc();
}

QString GetSchedulesAsText(const TAutoTaskList &list)
{
    QStringList parts;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!used(list, int(i)))
            continue;
        const TAutoTask &t = *list[i];
        // The number is the slot's position, not a running count: with slots 0 and 2 in use, the
        // entries are numbered 1 and 3.
        parts << OrdinalText(int(i) + 1) + QStringLiteral(": ") + gtx("Backup task") + QStringLiteral(": ")
                     + t.TaskName + QStringLiteral("\r\n     - ")
                     + (t.IsActive() ? gtx("Next backup: ") : QString()) + t.GetScheduleDesc();
    }
    if (parts.isEmpty())
        return gtx("No automatic backups configured");
    return parts.join(QStringLiteral("\r\n"));
}

TAddSchedule AddScheduleEntry(TAutoTaskList &list, const QString &taskFile, int *index)
{
    // Set first, so that the caller finds -1 after each result other than Added.
    if (index)
        *index = -1;
    if (taskFile.isEmpty())
        return TAddSchedule::Nothing;
    const int free = GetFreeAutoTask(list);
    if (free < 0)
        return TAddSchedule::Full;
    // Only the path and name are filled in; the slot's schedule fields stay as they are. The name
    // is what marks the slot as taken.
    list[free]->TaskPath = taskFile;
    list[free]->TaskName = DelExt(ExtractFileName(taskFile));
    if (index)
        *index = free;
    return TAddSchedule::Added;
}

// Moves an entry to another task file and keeps its schedule, unlike SetAutoTaskEntry, which
// replaces it.
void RepointAutoTaskEntry(TAutoTaskList &list, int index, const QString &taskFile)
{
    if (index < 0 || size_t(index) >= list.size() || !list[index] || taskFile.isEmpty())
        return;
    list[index]->TaskPath = taskFile;
    list[index]->TaskName = DelExt(ExtractFileName(taskFile));
}

void SetAutoTaskEntry(TAutoTaskList &list, int index, const QString &taskFile, TAutoStart mode, TDateTime time,
                      quint32 days, bool resume)
{
    if (index < 0 || size_t(index) >= list.size() || !list[index])
        return;
    TAutoTask &t = *list[index];
    t.TaskPath = taskFile;
    t.TaskName = DelExt(ExtractFileName(taskFile));
    // The schedule fields are assigned after Reset, so whatever it clears cannot undo them.
    t.Reset();
    t.BuProcess = mode;
    t.NextTime = time;
    t.WeekDay = days;
    t.RunIfMissed = resume;
}

// Combines the modes of the used entries. Logoff and WeekDay set all three flags, DailyAt sets
// AutoActive and WaitActive, and the other modes except None set AutoActive alone.
TAutoFlags UpdateAutoFlags(const TAutoTaskList &list)
{
    TAutoFlags f;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!used(list, int(i)))
            continue;
        const TAutoStart p = list[i]->BuProcess;
        f.AutoActive |= p != TAutoStart::None;
        f.WaitActive |= p == TAutoStart::DailyAt || p == TAutoStart::Logoff || p == TAutoStart::WeekDay;
        f.LogOffActive |= p == TAutoStart::Logoff || p == TAutoStart::WeekDay;
    }
    return f;
}

// Each used entry gives two rows, a heading and its schedule. Both carry the slot number in Data,
// to which the second row adds the marks for active and failed.
QList<TScheduleRow> ScheduleRows(const TAutoTaskList &list)
{
    QList<TScheduleRow> rows;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!used(list, int(i)))
            continue;
        const TAutoTask &t = *list[i];
        const int n = int(i) + 1;
        TScheduleRow head;
        head.Caption = OrdinalText(n);
        head.Text = gtx("Backup task: ") + t.TaskName;
        head.Data = n;
        head.Head = true;
        rows << head;
        TScheduleRow detail;
        detail.Text = t.GetScheduleDesc();
        detail.Data = n;
        if (t.IsActive()) {
            detail.Data += SchedActiveBit;
            const QString alt = t.GetAltSchedDesc();
            if (!alt.isEmpty())
                detail.Extra = QStringLiteral(" (") + alt + QLatin1Char(')');
        }
        if (t.ErrStatus > 0)
            detail.Data += SchedErrorBit;
        rows << detail;
    }
    if (rows.isEmpty()) {
        TScheduleRow none;
        none.Text = gtx("No automatic backups configured");
        rows << none;
    }
    return rows;
}

// Position 0 stands for normal and for priorities without a position of their own, so
// PriorityFromIndex turns those into Normal when they are stored.
int PriorityIndex(int threadPriority)
{
    switch (TThreadPriority(threadPriority)) {
    case TThreadPriority::Lowest: return 1;
    case TThreadPriority::Lower: return 2;
    case TThreadPriority::Higher: return 3;
    default: return 0;
    }
}

int PriorityFromIndex(int index)
{
    switch (index) {
    case 1: return Ord(TThreadPriority::Lowest);
    case 2: return Ord(TThreadPriority::Lower);
    case 3: return Ord(TThreadPriority::Higher);
    default: return Ord(TThreadPriority::Normal);
    }
}

// The list positions are the enum's own values up to QuietError, so the order of the list has to
// follow the enum. Values beyond that fall back to position 1.
int InteractionIndex(TInteraction interaction) { return interaction <= TInteraction::QuietError ? int(interaction) : 1; }

TInteraction InteractionFromIndex(int index)
{
    return index >= 0 && index <= int(TInteraction::QuietError) ? TInteraction(index) : TInteraction::Delay;
}

void StoreAutoTask(TAutoTask &entry, const TAutoPageValues &page, TDateTime now)
{
    entry.TaskName = page.TaskName;
    // Has to be worked out before the mode and days are overwritten below, as it compares the
    // stored entry with the page.
    const bool changed = entry.BuProcess != page.Mode || entry.WeekDay != page.Days;
    entry.BuProcess = page.Mode;
    switch (page.Mode) {
    case TAutoStart::Weekly:
    case TAutoStart::WeekDay:
        entry.WeekDay = page.Days;
        entry.RunIfMissed = page.RunIfMissed;
        // Storing the page with the same mode and days keeps the planned time instead of
        // calculating it anew.
        if (changed)
            entry.NextTime = NextRunTime(page.Days, page.Mode == TAutoStart::WeekDay, now);
        break;
    case TAutoStart::DailyAt:
        entry.WeekDay = page.Days;
        entry.RunIfMissed = page.RunIfMissed;
        break;
    case TAutoStart::ByRequest:
        entry.WeekDay = page.Days;
        entry.RunIfMissed = false;
        break;
    // Takes the modes not named above, Logoff among them: the next occurrence of the picker's time
    // is stored, and WeekDay is left alone.
    default:
        entry.RunIfMissed = false;
        entry.NextTime = nextAtTime(page.PickerTime, now);
        break;
    }
    entry.AutoEnd = InteractionFromIndex(page.Interaction);
    entry.ThPr = PriorityFromIndex(page.Priority);
}

// Shared by the page and the calculations: AutoModeDefaults and PickerNextTime rely on these
// flags, so a change here also alters default values and run times.
TAutoModeView AutoModeView(TAutoStart mode)
{
    TAutoModeView v;
    v.TimeVisible = mode == TAutoStart::DailyAt || mode == TAutoStart::Logoff;
    v.NotBefore = mode == TAutoStart::Logoff;
    v.DaysVisible = mode == TAutoStart::DailyAt || mode == TAutoStart::Weekly || mode == TAutoStart::WeekDay || mode == TAutoStart::ByRequest;
    v.RunIfMissedVisible = v.DaysVisible && mode != TAutoStart::ByRequest;
    return v;
}

TAutoModeDefaults AutoModeDefaults(TAutoStart mode, TDateTime now)
{
    TAutoModeDefaults d;
    if (mode == TAutoStart::DailyAt) {
        const double frac = now - std::floor(now);
        // Cuts the current time to whole minutes: 14:07:45 becomes minute 847, which is 14:07.
        d.PickerTime = int(std::floor(frac * 1440 + 1e-6)) / 1440.0;
    } else if (mode == TAutoStart::Logoff) {
        d.PickerTime = 8 / 24.0;
    }
    // 0x7F sets the seven lowest bits of the day mask, 1 only the lowest.
    d.Days = mode == TAutoStart::DailyAt || mode == TAutoStart::ByRequest ? 0x7F : 1;
    d.RunIfMissed = AutoModeView(mode).RunIfMissedVisible;
    d.Interaction = mode == TAutoStart::DailyAt || mode == TAutoStart::Logoff || mode == TAutoStart::WeekDay ? 1 : 0;
    return d;
}

TDateTime PickerNextTime(TAutoStart mode, TDateTime pickerTime, quint32 days, TDateTime now)
{
    const TAutoModeView v = AutoModeView(mode);
    TDateTime t;
    if (v.TimeVisible) {
        t = nextAtTime(pickerTime, now);
    } else {
        // Modes without a time field start a tenth of a second after midnight today; Weekly starts
        // a day later, so Wednesday 15:00 leads to Thursday 00:00:00.1.
        t = std::floor(now) + 0.1 / 86400;
        if (mode == TAutoStart::Weekly)
            t += 1;
    }
    // The time found so far is only the starting point here; NextRunTime applies the day mask to
    // it. Logoff has no days and returns it directly.
    if (v.DaysVisible)
        return NextRunTime(days, true, t);
    return t;
}

QString ScheduleListText(const TAutoTaskList &list, const QString &programTitle)
{
    const QString title = programTitle + QStringLiteral(" - ") + gtx("Automatic backups");
    QStringList lines;
    lines << title << QString(title.size(), QLatin1Char('='));
    lines << QString(5, QLatin1Char(' ')) + padded(gtx("Backup task"), 25) + gtx("Schedule");
    // Entries are collected apart from the heading because the dashed line above them is as long
    // as the longest one, which is known only after the loop.
    QStringList entries;
    int longest = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!used(list, int(i)))
            continue;
        const TAutoTask &t = *list[i];
        QString sched = AutoKindText(t);
        const QString alt = t.IsActive() ? t.GetAltSchedDesc() : QString();
        // The second description starts at column 65, after 5 for the number, 25 for the name and
        // 35 for the schedule, as long as those texts fit their widths.
        if (!alt.isEmpty())
            sched = padded(sched, 35) + alt;
        const QString line = padded(QStringLiteral("%1:").arg(int(i) + 1, 2, 10, QLatin1Char('0')), 5)
                             + padded(t.TaskName, 25) + sched;
        longest = qMax(longest, int(line.size()));
        entries << line;
    }
    lines << QString(longest, QLatin1Char('-'));
    lines << entries;
    return lines.join(QStringLiteral("\r\n"));
}

// A task that does not exist gives 0, the same as a task whose log mode is 0.
int ReadTaskLogMode(const TProgramContext &program, const QString &taskFile)
{
    const TTaskSummary task = ReadTaskSummary(program, taskFile);
    return task.Exists ? task.LogMode : 0;
}

bool ActiveTaskUsesShadowCopies(const TProgramContext &program, const TAutoTaskList &list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        // The order of the tests matters for cost: a task summary is read only for used, active
        // entries, and the search ends at the first hit.
        if (used(list, int(i)) && list[i]->IsActive() && ReadTaskSummary(program, list[i]->TaskPath).Settings.UseVss)
            return true;
    }
    return false;
}

// Removes the link when neither automatic backups nor KeepRunning need it, and otherwise keeps or
// writes it. The result tells the caller which of these happened.
TStartupLink UpdateStartupShortcut(const TStartupLinkSpec &spec)
{
    if (spec.LinkFile.isEmpty())
        return TStartupLink::Failed;
    if (!spec.AutoActive && !spec.KeepRunning) {
        QString target, args, dir, desc;
        bool admin = false;
        // With the result 2 nothing is deleted; after other results, failed reads included, both
        // files are removed.
        if (ReadShellLink(spec.LinkFile, target, args, dir, desc, admin) == 2)
            return TStartupLink::Kept;
        // the link stands as a desktop entry beside the name it was given
        const QString entry = DelExt(spec.LinkFile) + QStringLiteral(".desktop");
        RemoveFileIfExists(entry);
        RemoveFileIfExists(spec.LinkFile);
        return TStartupLink::Removed;
    }
    QString target, args, dir, desc;
    bool admin = false;
    const HRESULT hr = ReadShellLink(spec.LinkFile, target, args, dir, desc, admin);
    // If AutoActive is false here, KeepRunning must be true, since the case with neither has
    // already returned; that is why "/stay" needs no test of its own.
    const QString wantArgs = spec.AutoActive ? QStringLiteral("/auto") : QStringLiteral("/auto /stay");
    if (hr == 0 && target.compare(spec.ProgramFile, Qt::CaseInsensitive) == 0 && admin == spec.Elevated)
        return TStartupLink::Kept;
    if (MakeShellLink(spec.ProgramFile, wantArgs, spec.LinkFile, spec.Description, spec.ProfileFolder, spec.Elevated)
        != 0)
        return TStartupLink::Failed;
    return TStartupLink::Written;
}
