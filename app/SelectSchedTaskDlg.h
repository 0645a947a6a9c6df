// "Select Scheduled Task": picks one of the program's scheduled tasks for the scheduled-task
// wizard. Lists the tasks with their live status (refreshed by a timer while the state of a task
// changes), shows the details and schedules of the selected one, and enables or disables, runs or
// stops and deletes it.
#pragma once

#include "ui/Form.h"

#include <QList>

enum class TWinTaskStatus;

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class TTimer;
class TWinTaskScheduler;

class TSelectSchedTaskDialog : public TForm
{
    Q_OBJECT
public:
    TSelectSchedTaskDialog();

    // Results: 7 when the program has no scheduled task; 6 when none is selected or a task was
    // deleted; else the modal result (1 "Edit task", 2 "Close"). taskIndex gets the folder index
    // of the selected task, triggerIndex the selected schedule (0 none selected, -1 none exists).
    int Execute(const QString &title, TWinTaskScheduler *scheduler, int &triggerIndex, int &taskIndex,
                const QString &filter);
    // Refills the list (from the service when refresh is set); the number of items.
    int FillTaskList(bool refresh);
    // The timer's tick: refills when the state of a task changed since the last fill.
    void UpdateTick();

    int SelectedTaskIndex = -1;
    bool Changed = false;

    QTreeWidget *lvTasks = nullptr;
    QGroupBox *gbDetails = nullptr;
    QCheckBox *tsEnabled = nullptr;
    QLineEdit *edUser = nullptr, *edDescription = nullptr, *edCreator = nullptr, *edCreated = nullptr,
              *edApplication = nullptr, *edParameters = nullptr, *edWorkDir = nullptr;
    QListWidget *lbTriggers = nullptr;
    TButton *btnDelete = nullptr, *btnEdit = nullptr, *btnClose = nullptr, *btnRun = nullptr;
    TTimer *tmUpdate = nullptr;

protected:
    bool CloseQuery() override;
    void KeyDown(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showSelected();
    void clearDetails();
    void updateRunButton();
    void enabledClicked(bool on);
    void runClicked();
    void deleteClicked();

    TWinTaskScheduler *FWinTask = nullptr;
    QString FFilter;
    QList<TWinTaskStatus> LastStatus;
    bool m_filling = false;
};

// Creates the dialog, runs it and frees it.
int SelectScheduledTask(const QString &title, TWinTaskScheduler *scheduler, const QString &filter, int &triggerIndex,
                        int &taskIndex);
