#include "SchedTaskList.h"

#include "foundation/GetText.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinTask.h"

namespace {

// The blank-separated items of a command line, quoted items dequoted.
QStringList argumentItems(const QString &arguments)
{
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

bool isOption(const QString &item) { return item.startsWith(QLatin1Char('/')) || item.startsWith(QLatin1Char('-')); }

} // namespace

TSchedTaskItem ScheduledTaskItem(TWinRegisteredTask &task, int folderIndex)
{
    TSchedTaskItem item;
    item.FolderIndex = folderIndex;
    item.Name = task.TaskName();
    try {
        item.LastRun = task.LastRunTimeAsString();
        item.LastResult = task.LastResult();
        item.NextRun = task.NextRunTimeAsString();
    } catch (const EOleSysError &) {
    }
    if (item.LastRun.isEmpty())
        item.LastRun = gtx("Not yet run");
    TWinTask *def = task.Definition();
    if (item.NextRun.isEmpty() && def && def->TriggerCount() > 0) {
        if (def->Triggers(0)->TriggerType() == ttEvent)
            item.NextRun = gtx("on wake up");
        else if (def->Triggers(0)->TriggerType() == ttLogon)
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
    return gtx("%1:s: %0:u schedules").replace(QStringLiteral("%1:s"), name).replace(QStringLiteral("%0:u"), QString::number(count));
}

QString TriggerNumberText(int index, bool enabled)
{
    QString s = gtx("Schedule %u:").replace(QStringLiteral("%u"), QString::number(index + 1));
    if (!enabled)
        s += QStringLiteral(" (") + gtx("Disabled") + QLatin1Char(')');
    return s;
}
