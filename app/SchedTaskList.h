// The program's scheduled tasks as the Task Scheduler page lists them, without widgets: which
// tasks belong to the program, the texts of their list columns and detail lines, and the
// scheduled task that names a task file.
#pragma once

#include "foundation/SchedTaskArgs.h"

#include <QByteArray>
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
    QString Status;      // the status text
    int State = 0;       // TWinTaskStatus
    double LastRunTime = 0, NextRunTime = 0;
};

// The order of the page's list: column 0 by name without regard to case, columns 1 and 2 by
// their times, the later one first; descending reverses it. True when a goes before b.
bool SchedItemBefore(const TSchedTaskItem &a, const TSchedTaskItem &b, int column, bool descending);
// The sort state kept by the list: bits 0 to 3 the sort column + 1, bit 4 descending. A click on
// a column sorts by it; a second click on the sort column reverses the order.
int SchedSortClick(int tag, int column);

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

// The item of a comma list of task files that the caret position stands in (quoted items
// dequoted); empty when the text is empty.
QString TaskFileAtCaret(const QString &text, int caret);
// The kind of scheduled task a task file makes by its extension ("vfj", "rsj", "cuj"; else a
// backup task).
TOrvAction OrvActionOfTaskFile(const QString &taskFile);
// The label of the task-file field: "Backup task:", "Verify task:", "Restore task:", "Cleanup task:".
QString TaskKindLabel(const QString &taskFile);
// "Show backup log ..." applies to a backup task file: no extension or "buj".
bool IsBackupTaskFile(const QString &taskFile);
// A definition's XML as an exported file holds it: UTF-16LE with byte-order mark, as its
// declaration says, lines ended by CR LF.
QByteArray TaskXmlFileBytes(const QString &xml);
