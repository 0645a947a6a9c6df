// The task window's commands for its log ("Logs" in its menu): show the log of the open task
// (offering to switch logging on first when it is off), delete it, and show another log file.
// The viewer is the program's shared log viewer, which lives with the main window: the main
// window hands its two commands over once (TaskLogViewer); without them the items are disabled.
#pragma once

#include <QString>

#include <functional>

class QMenu;
class TBackupForm;

struct TTaskLogViewer
{
    // Shows a log file (empty: the default log); false when it does not exist.
    std::function<bool(const QString &FileName, bool AllowDelete)> ShowLogViewer;
    // Shows the log of the task, or offers another one when it does not exist.
    std::function<void(const QString &LastLog, bool CheckEnabled, bool AllowDelete)> ViewLastLog;
};
TTaskLogViewer &TaskLogViewer();

// The file the delete command works on: the task's log when it exists, else the default log when
// that exists, else none.
QString TaskLogToDelete(const QString &LastLog, const QString &DefaultLog);
// The log the task window offers after a deletion: the default log when it (still) exists.
QString TaskLogAfterDelete(const QString &DefaultLog);

// The "Logs" submenu of the task window's menu: "Current log" with "Show ..." (ShowLogItem) and
// "Delete ..." (DeleteLogItem), and "Show other ..." (ViewLogFileItem).
QMenu *AddTaskLogMenu(TBackupForm &Form, QMenu &Menu);
void TaskLogViewClick(TBackupForm &Form);
void TaskLogDeleteClick(TBackupForm &Form);
void TaskLogShowOtherClick(TBackupForm &Form);
