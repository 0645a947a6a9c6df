// The task window's buttons that reach the main window's schedules and shortcuts: "Time
// schedule" (an automatic backup for the task, or the one it has), "Task Scheduler" (a scheduled
// task for it), "Shortcut" (a desktop shortcut for it) and the main menu's desktop shortcut of
// several tasks. They work on the
// saved task only: a changed task is offered for saving first.
#pragma once

#include <QStringList>

#include <functional>

class TBackupForm;
class TButton;

// Creates the buttons in the window's header, left of the menu button.
void AddScheduleButtons(TBackupForm &form);
// The task is saved (or was just saved on request): the buttons may act on it.
bool TaskSavedForSchedule(TBackupForm &form);
// "Time schedule": the existing schedule is offered for editing, else (or on "Add") a new one is
// added; the window closes when either was done.
void TimeScheduleClick(TBackupForm &form, TButton *button);
// "Task Scheduler": a scheduled task for the saved task.
void TaskSchedulerClick(TBackupForm &form);
// "Shortcut" and "for current task ...": the desktop shortcut of the task.
void ThisTaskShortcutClick(TBackupForm &form);
// "for several tasks ...": the chosen backup task files in one desktop shortcut.
void SeveralTasksShortcutClick(TBackupForm &form);
// The multi-select open dialog of "for several tasks ..." (tests replace it): full paths.
extern std::function<QStringList(const QString &Title, const QString &Folder)> ChooseShortcutTasks;
// The shortcut's name, description and task list of chosen task files.
void SeveralTasksShortcutTexts(const QStringList &files, QString &name, QString &description, QString &tasks);
