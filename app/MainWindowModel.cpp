/*
 * Turns task files, schedule entries, key presses and the configuration into the texts, indexes
 * and actions that a main window can show or carry out. ReadTaskInfo resolves a list entry to a
 * file, reads it and fills one record for display, while the list functions edit a TTaskList in
 * place and return the positions to select next. Marked entries divide a list into groups and are
 * never taken for tasks. The schedule functions share one numbering, the position in the automatic
 * task list plus one, with 0 standing for all; TaskMenuItems hands it out, TaskMenuList turns it
 * into "#n", and MakeTrayTip reads that form back.
 */
#include "MainWindowModel.h"
#include "MainWindowConsts.h"

#include "engine/BackupRun.h"
#include "foundation/AutoTask.h"
#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/LogNames.h"
#include "foundation/OrvConsts.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "foundation/ProgramContext.h"
#include "tasks/FtpSettings.h"
#include "tasks/TaskSummary.h"

#include <QCollator>
#include <QDate>

#include <algorithm>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Describes when an automatic task starts. The cases are told apart by their texts rather than by
// the enumerator names: Weekly reads as first logon on the given days, WeekDay as first logoff on
// them.
QString kindText(const TAutoTask &t)
{
    using namespace MainWindowConsts;
    // The whole part of a TDateTime counts days and the fraction is the time of day, so 45000.75
    // leaves 0.75, which is 18:00.
    const QString next = TimeToStr(t.NextTime - int(t.NextTime));
    switch (t.BuProcess) {
    case TAutoStart::None: return rsDeactivated();
    case TAutoStart::Logon: return rsAlwaysOnLogon();
    case TAutoStart::Daily: return rsOncePerDay();
    case TAutoStart::DailyAt: return SafeFormat(rsAtTimeOn(), next, WeekdaySetText(t.WeekDay));
    case TAutoStart::Logoff: return SafeFormat(rsOnLogoffNotBefore(), next);
    case TAutoStart::Weekly: return rsOnFirstLogonOn() + WeekdaySetText(t.WeekDay);
    case TAutoStart::WeekDay: return rsOnFirstLogoffOn() + WeekdaySetText(t.WeekDay);
    case TAutoStart::ByRequest: return rsByRequest();
    }
    // Reached only when BuProcess holds a value outside the listed enumerators; the text is then
    // empty.
    return {};
}

// now minus months, the time of day kept (the day clipped to the month's length).
TDateTime monthsBack(TDateTime now, int months)
{
    int y, m, d, h, mi, s, ms;
    // A time that cannot be decoded is handed back unchanged.
    if (!DecodeDateTime(now, y, m, d, h, mi, s, ms))
        return now;
    // The month is stepped from day 1, which exists in every month, and the real day is clipped
    // afterwards. 31 March less one month goes to 1 February and then to the 28th, or the 29th in
    // a leap year.
    const QDate date = QDate(y, m, 1).addMonths(-months);
    return EncodeDateTime(date.year(), date.month(), std::min(d, date.daysInMonth()), h, mi, s, ms);
}

} // namespace

QString ResolveTaskEntry(const QString &taskFolder, const QString &entry)
{
    // An empty entry stays empty, so it is never expanded into a path inside the task folder.
    return entry.isEmpty() ? QString() : ExpandTaskFilePath(taskFolder, entry, QStringLiteral("buj"));
}

QStringList NoteLines(const QString &note)
{
    QStringList lines = SplitCommaText(note);
    // Callers get at least one line, if only an empty one, even for an empty note.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

QString LinesToNote(const QStringList &lines)
{
    QString note = CommaTextOf(lines);
    // Replaces every double quote in the comma text, whether it came from quoting an item or from
    // the text itself, so the returned note contains none.
    note.replace(QLatin1Char('"'), QLatin1Char('#'));
    return note;
}

// Has three outcomes. An empty entry or a missing file gives an untouched record, an unreadable
// file gives ReadError with the path and an error text as the name but leaves Shown alone, and a
// readable one sets Shown and fills in the rest.
TTaskInfo ReadTaskInfo(const TProgramContext &program, const QString &entry)
{
    using namespace MainWindowConsts;
    TTaskInfo info;
    if (entry.isEmpty())
        return info;
    const QString file = ResolveTaskEntry(program.TaskFolder, entry);
    const TTaskSummary task = ReadTaskSummary(program, file);
    if (!task.Exists)
        return info;
    if (!task.Read) {
        info.ReadError = true;
        info.File = file;
        info.Name = rsErrorReadingTask();
        return info;
    }
    const TTaskSettings &s = task.Settings;
    info.File = file;
    info.Shown = true;
    info.Name = DelExt(ExtractFileName(file));
    info.Note = s.TaskNote;
    info.Description = NoteLines(info.Note);

    // The combined case has to be tested first, or a task that does both would be reported as
    // compressing only. With neither setting, image and hint keep their initial values.
    if (s.Compress && s.Encrypt) {
        info.ModeImage = 2;
        info.ModeHint = rsEncryptAndCompress();
    } else if (s.Compress) {
        info.ModeImage = 1;
        info.ModeHint = rsCompressFiles();
    } else if (s.Encrypt) {
        info.ModeImage = 0;
        info.ModeHint = rsEncryptFiles();
    }
    info.HasUser = !s.UserAccount.isEmpty();
    info.HasExec = ExtActive(s.BuPreCmd.Wait, s.BuPostCmd.Wait);
    info.HasMail = s.MailMode != TMailMode::Off;
    info.HasSec = s.KeepSync || s.KeepBak;

    const QString zip = task.ZipFileName();
    info.Ftp = s.BuFtp();
    // An FTP destination gets its status directly, without a call to DestinationStatusText.
    // DestTag becomes 2 here and 1 for a zip file in a folder; for a plain folder it keeps its
    // initial value.
    if (info.Ftp) {
        info.Destination = GetFtpUrl(s.FtpPar);
        info.DestTag = 2;
        if (!zip.isEmpty())
            info.Destination += QLatin1Char('/') + zip;
        info.DestStatus = dsServer;
        info.StatusText = rsDestOnFtpServer();
    } else {
        info.Destination = s.Destination;
        if (!zip.isEmpty()) {
            info.Destination = AddPathDelimiter(info.Destination) + zip;
            info.DestTag = 1;
        }
        // Fills DestStatus and StatusText through its arguments. It runs after the zip name has
        // been added, so the status is asked for the complete path.
        DestinationStatusText(info.Destination, info.DestStatus, info.StatusText);
    }
    info.LogMode = task.LogMode;
    info.DestHint = rsDirectoriesToBackUp() + QLatin1Char(':') + CrLf + TaskSourcesText(task);
    info.MethodText = rsMethod() + DirModeText(DestModeNumber(s.DestMode), s.MaxZipSize);
    info.LogText = rsLogPrefix() + LogModeText(info.LogMode);
    info.SyncText = TaskModeText(task);
    info.LogFile = TaskLogFileName(program, task);
    // Depends on DestStatus being set above. A log kept under %dest% cannot be reached while the
    // destination is unavailable, so the hint then shows the name as configured instead of the
    // resolved path.
    if (info.DestStatus == dsNotAvailable && s.TaskLogName.startsWith(QLatin1String("%dest%"), Qt::CaseInsensitive))
        info.LogHint = rsLogNotAvailable() + QLatin1Char(':') + CrLf + s.TaskLogName;
    else
        info.LogHint = rsShowLogFile() + QLatin1Char(':') + CrLf + info.LogFile;
    if (!s.LastBuTime.isEmpty())
        info.LastBackupText = rsLastBackedUp() + QLatin1Char(' ') + s.LastBuTime;
    return info;
}

// Each status has two values, the lighter one for a dark background. Any status other than the two
// named ones gets green.
TColor DestStatusColor(int status, bool dark)
{
    switch (status) {
    case dsServer: return dark ? TColor(0xE6D8AD) : TColor(0xFF0000);
    case dsNotAvailable: return dark ? TColor(0x7AA0FF) : TColor(0x0000FF);
    default: return dark ? TColor(0x90EE90) : TColor(0x008000);
    }
}

QString AutoKindText(const TAutoTask &t) { return kindText(t); }

// Lists the schedule entries that belong to one task file. Each line starts with a running number
// and ends with the position in the whole list: matches at indexes 2 and 5 give "1: ... (3)" and
// "2: ... (6)", and entries receives 3 and 6. The optional entries list is cleared first and stays
// parallel to the lines. The elements are dereferenced directly, so none may be null.
QStringList ScheduleLines(const std::vector<std::unique_ptr<TAutoTask>> &autoTasks, const QString &taskFile,
                          QList<int> *entries)
{
    QStringList lines;
    if (entries)
        entries->clear();
    int n = 0;
    for (size_t i = 0; i < autoTasks.size(); ++i) {
        const TAutoTask &t = *autoTasks[i];
        if (t.TaskName.isEmpty() || t.TaskPath.compare(taskFile, Qt::CaseInsensitive) != 0)
            continue;
        ++n;
        lines << QStringLiteral("%1: %2 (%3)").arg(n).arg(kindText(t)).arg(i + 1);
        if (entries)
            *entries << int(i) + 1;
    }
    return lines;
}

// ---- task list ---------------------------------------------------------------------------------

void SortTaskGroups(TTaskList &list)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto less = [&collator](const TTaskListEntry &a, const TTaskListEntry &b) {
        return collator.compare(a.Name, b.Name) < 0;
    };
    qsizetype start = 0;
    while (start < list.size()) {
        if (list[start].Marked) {
            ++start;
            continue;
        }
        qsizetype end = start;
        while (end < list.size() && !list[end].Marked)
            ++end;
        std::stable_sort(list.begin() + start, list.begin() + end, less);
        start = end;
    }
}

// Moves the selected entries up by one place and returns their new positions in ascending order.
// Each index should be passed once, since every occurrence causes its own swap.
QList<int> MoveEntriesUp(TTaskList &list, QList<int> selected)
{
    std::sort(selected.begin(), selected.end());
    QList<int> result;
    // The first position not yet held by a selected entry that has reached the top. It stops a
    // selected block from swapping within itself: with 0, 1 and 3 selected, 0 and 1 stay and raise
    // the limit to 2, then 3 moves to 2.
    int limit = 0;
    for (const int i : selected) {
        if (i < 0 || i >= list.size())
            continue;
        int target = i;
        if (i > limit) {
            list.swapItemsAt(i, i - 1);
            target = i - 1;
        }
        if (target == limit)
            ++limit;
        result << target;
    }
    return result;
}

QList<int> MoveEntriesDown(TTaskList &list, QList<int> selected)
{
    // Mirrors MoveEntriesUp from the bottom, so the highest index has to go first to make room for
    // the one above it. The returned positions are therefore in descending order.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    QList<int> result;
    int limit = int(list.size()) - 1;
    for (const int i : selected) {
        if (i < 0 || i >= list.size())
            continue;
        int target = i;
        if (i < limit) {
            list.swapItemsAt(i, i + 1);
            target = i + 1;
        }
        if (target == limit)
            --limit;
        result << target;
    }
    return result;
}

// Deletes the selected entries and returns the index to select next, or -1 if the list is now
// empty.
int RemoveEntries(TTaskList &list, QList<int> selected)
{
    // Going from the highest index down keeps the remaining ones valid. Duplicates must go too, or
    // a second removal at the same index would hit the entry that has just moved up.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    int first = -1;
    for (const int i : selected) {
        if (i < 0 || i >= list.size())
            continue;
        list.removeAt(i);
        // Ends up as the smallest index removed, because the loop runs downwards.
        first = i;
    }
    if (list.isEmpty())
        return -1;
    if (first < 0)
        return 0;
    // Selects the entry that took the place of the first one removed, or the last entry if the
    // tail went: removing 3 and 4 from five entries leaves three and gives 2.
    return std::min(first, int(list.size()) - 1);
}

// Finds a task whether its entry is stored as a relative name or in another form that resolves to
// the same file. Case is ignored, and -1 means not found.
int IndexOfTask(const QString &taskFolder, const TTaskList &list, const QString &taskFile)
{
    const QString name = TaskRelativeName(taskFolder, taskFile);
    for (qsizetype i = 0; i < list.size(); ++i)
        if (!list[i].Marked
            && (list[i].Name.compare(name, Qt::CaseInsensitive) == 0
                || ResolveTaskEntry(taskFolder, list[i].Name).compare(taskFile, Qt::CaseInsensitive) == 0))
            return int(i);
    return -1;
}

// Makes sure the task is in the list once and returns its position. A negative index means the
// front, and an existing entry is then moved there; with any other index an existing entry stays
// where it is.
int InsertTask(const QString &taskFolder, TTaskList &list, const QString &taskFile, int index)
{
    const int found = IndexOfTask(taskFolder, list, taskFile);
    if (found >= 0) {
        if (index < 0 && found > 0) {
            list.move(found, 0);
            return 0;
        }
        return found;
    }
    // An index past the end is cut to the list size, which appends the entry.
    const int at = index < 0 ? 0 : std::min<int>(index, int(list.size()));
    list.insert(at, TTaskListEntry{TaskRelativeName(taskFolder, taskFile), false});
    return at;
}

// ---- deleting task files ---------------------------------------------------------------------

TTaskFileKind TaskFileKindOf(const QString &file)
{
    const QString ext = QLatin1Char('.') + GetExt(file);
    const auto is = [&](const char *e) { return ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0; };
    if (is(".buj"))
        return TTaskFileKind::Backup;
    if (is(".rsj"))
        return TTaskFileKind::Restore;
    if (is(".cuj"))
        return TTaskFileKind::Cleanup;
    if (is(".vfj"))
        return TTaskFileKind::Verify;
    return TTaskFileKind::Other;
}

QString TaskFileKindText(TTaskFileKind kind)
{
    using namespace MainWindowConsts;
    switch (kind) {
    case TTaskFileKind::Backup: return rsBackupTask();
    case TTaskFileKind::Restore: return OrvConsts::rsRestoreTask();
    case TTaskFileKind::Cleanup: return OrvConsts::rsCleanupTask();
    case TTaskFileKind::Verify: return OrvConsts::rsVerifyTask();
    case TTaskFileKind::Other: break;
    }
    return rsFileKind();
}

// Removes the backup tasks with a schedule from files and returns them, so that files keeps only
// those without one. Other kinds of task are never taken.
QStringList TakeScheduledTasks(QStringList &files, const std::vector<std::unique_ptr<TAutoTask>> &autoTasks)
{
    QStringList taken;
    // Runs backwards so that takeAt does not shift entries still to be checked. The result is in
    // reverse order: if a and c of a, b, c are scheduled, it is c, a.
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        if (TaskFileKindOf(files[i]) != TTaskFileKind::Backup)
            continue;
        const bool scheduled = std::any_of(autoTasks.begin(), autoTasks.end(), [&](const auto &t) {
            return t && !t->TaskName.isEmpty() && t->TaskPath.compare(files[i], Qt::CaseInsensitive) == 0;
        });
        if (scheduled)
            taken << files.takeAt(i);
    }
    return taken;
}

// The pairing of kind and field has to match the one in ForgetDeletedTask, so a new kind needs a
// case in both.
QString CurrentTaskOfKind(const TMainConfig &config, TTaskFileKind kind)
{
    switch (kind) {
    case TTaskFileKind::Backup: return config.CurrentTask;
    case TTaskFileKind::Restore: return config.CurrentRest;
    case TTaskFileKind::Cleanup: return config.CurrentClean;
    case TTaskFileKind::Verify: return config.CurrentVerify;
    case TTaskFileKind::Other: break;
    }
    return QString();
}

QString DeleteTaskQuestion(const QString &file, bool current)
{
    using namespace MainWindowConsts;
    return SafeFormat(current ? rsDeleteOpenedTask() : rsDeleteTaskFile(), TaskFileKindText(TaskFileKindOf(file)), file);
}

// Removes the references to a task file from the configuration: its entries in the list of its
// kind, the current task if it is this one, and for backup tasks the recent list. The file itself
// is not touched.
void ForgetDeletedTask(TMainConfig &config, const QString &file)
{
    const TTaskFileKind kind = TaskFileKindOf(file);
    TTaskList *list = nullptr;
    QString *current = nullptr;
    switch (kind) {
    case TTaskFileKind::Backup: list = &config.BackupList; current = &config.CurrentTask; break;
    case TTaskFileKind::Restore: list = &config.RestoreList; current = &config.CurrentRest; break;
    case TTaskFileKind::Cleanup: list = &config.CleanupList; current = &config.CurrentClean; break;
    case TTaskFileKind::Verify: list = &config.VerifyList; current = &config.CurrentVerify; break;
    // Leaving here guarantees that both pointers are set in the code below.
    case TTaskFileKind::Other: return;
    }
    // The tool lists hold their files with their own extension; compare them resolved.
    const QString relative = TaskRelativeName(config.Program.TaskFolder, file);
    // Goes through the whole list backwards, so that every matching entry is removed and none is
    // skipped after a removal.
    for (qsizetype i = list->size() - 1; i >= 0; --i) {
        const TTaskListEntry &e = list->at(i);
        if (e.Marked)
            continue;
        if (e.Name.compare(relative, Qt::CaseInsensitive) == 0
            || ExpandTaskFilePath(config.Program.TaskFolder, e.Name, GetExt(file)).compare(file, Qt::CaseInsensitive) == 0)
            list->removeAt(i);
    }
    if (current->compare(file, Qt::CaseInsensitive) == 0)
        current->clear();
    if (kind == TTaskFileKind::Backup) {
        QStringList &recent = config.TaskWindow.RecentTasks;
        for (qsizetype i = recent.size() - 1; i >= 0; --i)
            if (recent[i].compare(relative, Qt::CaseInsensitive) == 0
                || ExpandTaskFilePath(config.Program.TaskFolder, recent[i], QStringLiteral("buj")).compare(file, Qt::CaseInsensitive) == 0)
                recent.removeAt(i);
    }
}

// ---- keys --------------------------------------------------------------------------------------

TMainKeyAction MainKeyAction(int key, Qt::KeyboardModifiers modifiers, bool backupPage, bool logPanelFocused)
{
    // Has to be read from the full modifiers, because the mask below drops the keypad flag.
    // Dropping it lets the keypad's Enter count as a key without modifiers.
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    const Qt::KeyboardModifiers m = modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    // digits; the shifted digits of a US layout count as the digit
    static const QString shifted = QStringLiteral(")!@#$%^&*(");
    int digit = -1;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        digit = key - Qt::Key_0;
    else if (m.testFlag(Qt::ShiftModifier) && key < 0x80 && shifted.contains(QChar(key)))
        digit = int(shifted.indexOf(QChar(key)));

    if (m == Qt::AltModifier) {
        if (keypad && digit >= 1 && digit <= 6)
            return {TMainKey::ShowAutoBackup, 9 + digit};
        switch (key) {
        case Qt::Key_Down: return {TMainKey::MoveDown, 0};
        case Qt::Key_Up: return {TMainKey::MoveUp, 0};
        case Qt::Key_B: return backupPage ? TMainKeyAction{TMainKey::StartSelected, 0} : TMainKeyAction{};
        case Qt::Key_L: return backupPage ? TMainKeyAction{TMainKey::ShowTaskLog, 0} : TMainKeyAction{};
        default: return {};
        }
    }
    if (m == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (digit >= 1 && digit <= 6)
            return {TMainKey::ShowAutoBackup, 9 + digit};
        return {};
    }
    if (m == Qt::ControlModifier) {
        if (digit >= 1)
            return {TMainKey::ShowAutoBackup, digit - 1};
        // Tested separately from the case above because digit is -1, not 0, when no digit was
        // pressed.
        if (digit == 0)
            return {TMainKey::ShowAutoBackup, 9};
        switch (key) {
        case Qt::Key_A: return {TMainKey::AutoPage, 0};
        case Qt::Key_B: return {TMainKey::BackupPage, 0};
        case Qt::Key_P: return {TMainKey::SchedulerPage, 0};
        case Qt::Key_R: return {TMainKey::ToolsPage, 0};
        case Qt::Key_V: return {TMainKey::ToolsPage, 1};
        case Qt::Key_C: return {TMainKey::ToolsPage, 2};
        case Qt::Key_E: return {TMainKey::EditTask, 0};
        default: return {};
        }
    }
    if (m == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_F10: return {TMainKey::OpenMenu, 0};
        case Qt::Key_F2: return {TMainKey::HelpOverview, 0};
        case Qt::Key_F1: return {TMainKey::HelpContext, 0};
        case Qt::Key_Escape: return {TMainKey::CloseWindow, 0};
        case Qt::Key_Return:
        case Qt::Key_Enter: return logPanelFocused ? TMainKeyAction{TMainKey::ShowTaskLog, 0} : TMainKeyAction{};
        default: return {};
        }
    }
    return {};
}

// ---- old logs ----------------------------------------------------------------------------------

TDateTime LogDeleteDate(const TDateSelection &selection, TDateTime now)
{
    switch (selection.Mode) {
    case 1: return now - selection.Count;
    case 2: return now - 7.0 * selection.Count;
    case 3: return monthsBack(now, selection.Count);
    case 4: return monthsBack(now, 12 * selection.Count);
    default: return selection.Date;
    }
}

// Sets Date to a starting value that suits the mode: 7 days, 28 days, 12 months, or 6 months for
// mode 3 and the rest. Mode and Count stay as they are, and the caller's own selection is
// unchanged because it is passed by value.
TDateSelection PresetLogDeleteSelection(TDateSelection selection, TDateTime now)
{
    switch (selection.Mode) {
    case 1: selection.Date = now - 7.0; break;
    case 2: selection.Date = now - 28.0; break;
    case 4: selection.Date = monthsBack(now, 12); break;
    default: selection.Date = monthsBack(now, 6); break;
    }
    return selection;
}

int DeleteOldLogs(const QString &folder, const TDateSelection &selection, TDateTime now)
{
    // Without a folder nothing is searched and the count is 0.
    if (folder.isEmpty())
        return 0;
    return DeleteFilesOlderThan(folder, QStringLiteral("*.log"), LogDeleteDate(selection, now));
}

QString DeletedLogsText(const QString &folder, int count)
{
    using namespace MainWindowConsts;
    return folder + CrLf + CountText(rsNoFilesDeleted(), rsOneFileDeleted(), rsFilesDeleted(), count);
}

// ---- notification icon -------------------------------------------------------------------------

QString MakeTrayTip(const QString &title, const QString &kindText, const QString &tasks)
{
    using namespace MainWindowConsts;
    QString s = title + CrLf + kindText + QStringLiteral(": ");
    if (tasks.startsWith(QLatin1Char('#'))) {
        // Reads at most two digits after the '#', so "#12" gives 12. "#0" gives 0 and so names all
        // automatic backups.
        const int n = tasks.mid(1, 2).toInt();
        if (n > 0)
            s += CrLf + QStringLiteral("- ") + SafeFormat(rsAutomaticBackupN(), n);
        else
            s += CrLf + QStringLiteral("- ") + rsAll() + QLatin1Char(' ') + rsAutomaticBackups();
        return s;
    }
    for (const QString &item : SplitCommaText(tasks)) {
        const QString line = CrLf + QStringLiteral("- ") + item;
        // an item that does not fit is left out and marked; a later, shorter one may still fit
        // (one mark for items left out in a row: the balloon holds 255 characters)
        if (s.size() + line.size() < 245)
            s += line;
        else if (!s.endsWith(QLatin1String(" ff.")))
            s += QStringLiteral(" ff.");
    }
    return s;
}

QString ProgressInfoText(const QString &action, const QString &name, int percent)
{
    // Built from the back to the front: " - 40%" first, then the name on its own line before it,
    // then the action before that. Empty parts are left out along with their separators.
    QString s = QStringLiteral(" - %1%").arg(percent);
    if (!name.isEmpty())
        s = CrLf + name + s;
    if (!action.isEmpty())
        s = QStringLiteral(" - ") + action + s;
    return s;
}

QList<TTaskMenuItem> TaskMenuItems(const std::vector<std::unique_ptr<TAutoTask>> &autoTasks)
{
    QList<TTaskMenuItem> items;
    for (size_t i = 0; i < autoTasks.size(); ++i) {
        if (autoTasks[i]->TaskName.isEmpty())
            continue;
        // The entry for all tasks, with number 0, is added only once a named task is found, so a
        // list without any gives an empty menu.
        if (items.isEmpty())
            items << TTaskMenuItem{0, MainWindowConsts::rsAllByRequest()};
        // The number is the position in the whole list, so unnamed entries leave gaps. The text
        // shows it in hexadecimal, with "a" for 10, while the item itself carries the plain
        // number.
        items << TTaskMenuItem{int(i) + 1, QStringLiteral("%1 - %2").arg(i + 1, 0, 16).arg(autoTasks[i]->TaskName)};
    }
    return items;
}

QString TaskMenuList(int number, int autoTaskCount)
{
    // Zero is accepted even when there are no automatic tasks. A number outside the list gives an
    // empty string.
    if (number == 0)
        return QStringLiteral("#0");
    if (number >= 1 && number <= autoTaskCount)
        return QLatin1Char('#') + QString::number(number);
    return {};
}

// ---- child processes ---------------------------------------------------------------------------

QString ChildCommandPrefix(const QString &program, const QString &prompt, const QString &iniName)
{
    QString p = program;
    // A path with a space needs quotes, or the command line would be split inside it.
    if (p.contains(QLatin1Char(' ')))
        p = QLatin1Char('"') + p + QLatin1Char('"');
    return p + SwitchText(QStringLiteral("force")) + SwitchText(QStringLiteral("noaction"))
           + SwitchWithValue(QStringLiteral("prompt"), prompt) + SwitchWithValue(QStringLiteral("ini"), iniName)
           + SwitchText(QStringLiteral("hide"));
}

QString SequenceArguments(const QStringList &files)
{
    QString s;
    for (const QString &f : files)
        s += QLatin1Char(' ') + (f.contains(QLatin1Char(' ')) ? QLatin1Char('"') + f + QLatin1Char('"') : f);
    return s;
}

// Fills each line with as many words as fit the width in pixels. Runs of spaces shrink to one, and
// blank text gives an empty string.
QString WrapCaption(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The test for an empty line lets a word wider than the width stand alone, without an
        // empty line being added before it.
        if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n'));
}
