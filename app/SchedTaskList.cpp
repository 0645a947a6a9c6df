/*
 * Turns the registered tasks of a scheduler folder into rows for a list, and finds the task files
 * named in their command lines. ProgramScheduledTasks refreshes the folder and builds a row for
 * each task that starts the program; a row keeps its folder index, which holds only as long as the
 * folder's order does. ActionTaskFiles and SchedIndexOfTaskFile split arguments by the same two
 * helpers, so they agree on what is an option and what is a file. The remaining functions work on
 * plain values: texts, sort order, task file kinds and the bytes of a task XML file.
 */
#include "SchedTaskList.h"

#include "foundation/GetText.h"
#include "foundation/OrvConsts.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinTask.h"

namespace {

// The blank-separated items of a command line, quoted items dequoted.
QStringList argumentItems(const QString &arguments)
{
    // Each cut shortens s, which ends the loop; trimming swallows repeated blanks, and empty items
    // are dropped. The line /x "a b.buj" c.buj gives /x, a b.buj and c.buj.
    QStringList items;
    QString s = arguments.trimmed();
    while (!s.isEmpty()) {
        const QString item = CutNextQuotedItem(s, QLatin1Char(' '), QLatin1Char('"'));
        s = s.trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

// Tested after dequoting, so a quoted item that begins with / or - is an option too.
bool isOption(const QString &item) { return item.startsWith(QLatin1Char('/')) || item.startsWith(QLatin1Char('-')); }

} // namespace

TSchedTaskItem ScheduledTaskItem(TWinRegisteredTask &task, int folderIndex)
{
    TSchedTaskItem item;
    item.FolderIndex = folderIndex;
    item.Name = task.TaskName();
    // A scheduler error ends the reading at that point: the values read so far stay, the others
    // keep their defaults, and the task still gets its row.
    try {
        item.State = int(task.Status());
        item.Status = task.StatusAsString();
        item.LastRunTime = task.LastRunTime();
        item.NextRunTime = task.NextRunTime();
        item.LastRun = task.LastRunTimeAsString();
        item.LastResult = task.LastResult();
        item.NextRun = task.NextRunTimeAsString();
    } catch (const EOleSysError &) {
    }
    if (item.LastRun.isEmpty())
        item.LastRun = gtx("Not yet run");
    TWinTask *def = task.Definition();
    // Without a next run time the first trigger alone decides the text; other trigger types leave
    // it empty.
    if (item.NextRun.isEmpty() && def && def->TriggerCount() > 0) {
        if (def->Triggers(0)->TriggerType() == TWinTaskTriggerType::Event)
            item.NextRun = gtx("on wake up");
        else if (def->Triggers(0)->TriggerType() == TWinTaskTriggerType::Logon)
            item.NextRun = gtx("on logon");
    }
    return item;
}

QList<TSchedTaskItem> ProgramScheduledTasks(TWinTaskFolder &folder, const QString &programName)
{
    QList<TSchedTaskItem> items;
    folder.Refresh();
    for (int i = 0; i < folder.TaskCount(); ++i) {
        TWinRegisteredTask *t = folder.Tasks(i);
        t->Refresh();
        // The index passed on is the one in the folder, not in the result: tasks at places 1 and 3
        // become rows 0 and 1 with FolderIndex 1 and 3.
        if (t->IndexOfApp(programName) >= 0)
            items << ScheduledTaskItem(*t, i);
    }
    return items;
}

QString ActionTaskFiles(const QString &arguments, const QString &taskFolder)
{
    QStringList files;
    for (const QString &item : argumentItems(arguments))
        if (!isOption(item))
            files << MakeRelativePath(taskFolder, item);
    return files.join(QLatin1Char(','));
}

// Returns the folder index of the first match, or -1. The name is compared as text, ignoring case
// but without resolving paths, so taskFile must be written as it is in the arguments. The folder
// is not refreshed here.
int SchedIndexOfTaskFile(TWinTaskFolder &folder, const QString &programName, const QString &taskFile)
{
    for (int i = 0; i < folder.TaskCount(); ++i) {
        TWinRegisteredTask *t = folder.Tasks(i);
        const int a = t->IndexOfApp(programName);
        if (a < 0 || !t->Definition())
            continue;
        for (const QString &item : argumentItems(t->Definition()->Actions(a)->Arguments()))
            if (!isOption(item) && item.compare(taskFile, Qt::CaseInsensitive) == 0)
                return i;
    }
    return -1;
}

QString TriggerCountText(const QString &name, int count)
{
    if (count == 0)
        return gtx("%s: No schedule").replace(QStringLiteral("%s"), name);
    if (count == 1)
        return gtx("%s: 1 schedule").replace(QStringLiteral("%s"), name);
    // The placeholders are replaced literally, so a translation may reorder them but must keep
    // their exact spelling.
    return gtx("%1:s: %0:u schedules").replace(QStringLiteral("%1:s"), name).replace(QStringLiteral("%0:u"), QString::number(count));
}

QString TriggerNumberText(int index, bool enabled)
{
    QString s = gtx("Schedule %u:").replace(QStringLiteral("%u"), QString::number(index + 1));
    if (!enabled)
        s += QStringLiteral(" (") + gtx("Disabled") + QLatin1Char(')');
    return s;
}

bool SchedItemBefore(const TSchedTaskItem &a, const TSchedTaskItem &b, int column, bool descending)
{
    int c = 0;
    if (column == 0) {
        c = a.Name.compare(b.Name, Qt::CaseInsensitive);
    } else {
        const double ta = column == 1 ? a.LastRunTime : a.NextRunTime;
        const double tb = column == 1 ? b.LastRunTime : b.NextRunTime;
        // Later times come first in the normal order, unlike names, which run from A to Z.
        c = ta > tb ? -1 : ta < tb ? 1 : 0;
    }
    // Equal rows fall back to their folder order, which keeps the sort result definite. An item
    // compared with itself gives false in both directions, as a sort predicate must.
    if (c == 0)
        c = a.FolderIndex - b.FolderIndex;
    return descending ? c > 0 : c < 0;
}

// The low four bits of the tag hold the sorted column plus one, 0 for none, and 16 is toggled by a
// repeated click. From 0, clicking column 1 gives 2, again 18, again 2; clicking column 0 then
// gives 1.
int SchedSortClick(int tag, int column)
{
    const int sorted = (tag & 15) - 1;
    if (sorted == column)
        return tag ^ 16;
    return (column + 1) & 15;
}

QString TaskFileAtCaret(const QString &text, int caret)
{
    int start = 0;
    bool quoted = false;
    // Runs one step past the last character so that the end of the text closes the last item. In
    // a.buj,"b,c.buj" a caret at 5, on the comma, still belongs to a.buj; at 8 the quoted comma
    // does not split, and the result is b,c.buj.
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) == QLatin1Char('"'))
            quoted = !quoted;
        if (i == text.size() || (text.at(i) == QLatin1Char(',') && !quoted)) {
            if (caret <= i || i == text.size()) {
                QString item = text.mid(start, i - start).trimmed();
                // The length check keeps a lone quote, which both starts and ends the item, from
                // being stripped.
                if (item.size() >= 2 && item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"')))
                    item = item.mid(1, item.size() - 2);
                return item;
            }
            start = i + 1;
        }
    }
    return QString();
}

TOrvAction OrvActionOfTaskFile(const QString &taskFile)
{
    const QString ext = GetExt(taskFile).toLower();
    if (ext == QLatin1String("vfj"))
        return TOrvAction::Verify;
    if (ext == QLatin1String("rsj"))
        return TOrvAction::Restore;
    if (ext == QLatin1String("cuj"))
        return TOrvAction::Cleanup;
    return TOrvAction::Backup;
}

QString TaskKindLabel(const QString &taskFile)
{
    switch (OrvActionOfTaskFile(taskFile)) {
    case TOrvAction::Verify: return OrvConsts::rsVerifyTask() + QLatin1Char(':');
    case TOrvAction::Restore: return OrvConsts::rsRestoreTask() + QLatin1Char(':');
    case TOrvAction::Cleanup: return OrvConsts::rsCleanupTask() + QLatin1Char(':');
    default: break;
    }
    return OrvConsts::rsBackupTask() + QLatin1Char(':');
}

bool IsBackupTaskFile(const QString &taskFile)
{
    const QString ext = GetExt(taskFile).toLower();
    return !taskFile.isEmpty() && (ext.isEmpty() || ext == QLatin1String("buj"));
}

QByteArray TaskXmlFileBytes(const QString &xml)
{
    QString text = xml;
    // Reduces CRLF to LF first; otherwise the next step would turn an existing CRLF into CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The byte order mark of little-endian UTF-16, followed by the text at two bytes per QString
    // unit.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}
