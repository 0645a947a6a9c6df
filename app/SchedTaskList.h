// The program's scheduled tasks as the Task Scheduler page lists them, without widgets: which
// tasks belong to the program, the texts of their list columns and detail lines, and the
// scheduled task that names a task file.
#pragma once

#include <QList>
#include <QString>

class TWinRegisteredTask;
class TWinTaskFolder;

struct TSchedTaskItem
{
    int FolderIndex = -1;
    QString Name;
    QString LastRun;     // date and time, or "Not yet run"
    int LastResult = 0;
    QString NextRun;     // date and time, "on wake up", "on logon" or empty
};

// A task belongs to the program when one of its actions starts the program's file (name
// without folder).
QList<TSchedTaskItem> ProgramScheduledTasks(TWinTaskFolder &folder, const QString &programName);
TSchedTaskItem ScheduledTaskItem(TWinRegisteredTask &task, int folderIndex);
// The plain (non-option) arguments of an action, each relative to the task folder when it lies
// in it, joined by ",".
QString ActionTaskFiles(const QString &arguments, const QString &taskFolder);
// Folder index of the first of the program's tasks whose arguments name the task file as a
// plain argument (file names compared without regard to case); -1 when none.
int SchedIndexOfTaskFile(TWinTaskFolder &folder, const QString &programName, const QString &taskFile);
// "%s: No schedule", "%s: 1 schedule", "%s: n schedules".
QString TriggerCountText(const QString &name, int count);
// "Schedule n:" with " (Disabled)" for a disabled trigger.
QString TriggerNumberText(int index, bool enabled);
