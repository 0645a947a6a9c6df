// The page "Windows Task Scheduler" of the main window: the scheduled tasks that start the
// program, the details and schedules of the selected one, and the commands that create, edit,
// export, import, delete and run them and add or remove single schedules. Creating, editing,
// importing and deleting go through the scheduled-task wizard; the list is read from the task
// service on every update.
#pragma once

#include "foundation/SchedTaskArgs.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QTreeWidget;
class TButton;
class TTaskScheduleDialog;
class TWinRegisteredTask;
class TWinTaskScheduler;

struct TSchedPageLinks
{
    // The connection (null when there is none) and the wizard that works on it.
    std::function<TWinTaskScheduler *()> Scheduler;
    std::function<TTaskScheduleDialog *()> Wizard;
    std::function<QString()> TaskFolder;
    std::function<QString()> CurrentTask;
    // The multi-select dialog of backup task files: full paths, empty when cancelled.
    std::function<QStringList()> ChooseBackupTasks;
    // Opens a task file: tool tasks in their window, backup tasks in the task editor, then the
    // page of that kind.
    std::function<void(const QString &TaskFile)> OpenTaskFile;
    // Shows the log of a backup task file.
    std::function<void(const QString &TaskFile)> ShowTaskLog;
};

class TSchedTasksPage : public QWidget
{
    Q_OBJECT
public:
    TSchedTasksPage(QWidget *parent, TSchedPageLinks links);

    // The program's file name without folder, as the tasks' actions name it.
    QString ProgramName;
    // The save and open dialogs of export and import (tests replace them): a file or empty.
    std::function<QString(const QString &Title, const QString &Folder, const QString &Proposed)> ChooseExportFile;
    std::function<QString(const QString &Title, const QString &Folder)> ChooseImportFile;

    // Refills the list; the number of items, -1 without a connection.
    int UpdateTaskList();
    // Refills the list and shows the scheduled task of that folder index (the first for -1 or
    // when it is gone) at a trigger.
    void UpdateTaskPage(int taskIndex, int triggerIndex);
    // The wizard for a new scheduled task of backup task files (comma list), again while it asks
    // for a retry; false when it was cancelled.
    bool NewScheduledTask(const QString &taskFiles);
    // The wizard on the selected task at a trigger (-1: a new trigger), again while it asks for a
    // retry.
    void EditScheduledTask(int triggerIndex);
    void ShowTaskDetails(TWinRegisteredTask *task, int triggerIndex);
    void ShowTrigger(int index);
    void ClearTriggerDisplay();
    int IndexOfTaskItem(int taskIndex) const;
    // Folder index of the selected task, -1 none.
    int SelectedTaskIndex() const;
    int MaxTrigger = 0;
    int CurrentTrigger = 0;
    // Sort state: bits 0 to 3 the sort column + 1, bit 4 descending.
    int SortTag = 0;

    // The commands.
    void CreateClick();
    void DeleteClick();
    void ExportClick();
    void ImportClick();
    void RunClick();
    void PrevTriggerClick();
    void NextTriggerClick();
    void RemoveTriggerClick();
    void EditTaskClick();
    void ShowLogClick();
    void SortBy(int column);
    // "Show backup log ..." applies to the task file at the caret.
    bool CanShowLog() const;

    QTreeWidget *lvTasks = nullptr;
    QLabel *laBuTask = nullptr, *laTrigger = nullptr, *paTrgNr = nullptr, *laTriggerProp = nullptr;
    QLineEdit *edBuTask = nullptr, *edCreated = nullptr, *edUserAccount = nullptr, *edStatus = nullptr;
    TButton *btnCreateSched = nullptr, *btnEditSched = nullptr, *btnDelSched = nullptr, *btnExpSched = nullptr,
            *btnImpSched = nullptr, *btbRunWinSched = nullptr, *bbEditSchedTask = nullptr;
    TButton *bbPrevTrigger = nullptr, *bbNextTrigger = nullptr, *bbNewTrigger = nullptr, *bbRemTrigger = nullptr;
    QWidget *paTrigger = nullptr;
    QMenu *pmSched = nullptr;

private:
    void createControls();
    TWinRegisteredTask *selectedTask() const;
    QString taskFileAtCaret() const;
    void taskClicked();

    TSchedPageLinks m_links;
    bool m_filling = false;
};
