// "Scheduled Task Wizard": creates and edits the scheduled tasks that start the program (backup
// task files, one restore, verify or clean-up task file), with the program page, one trigger
// (daily, weekly, monthly, once, at log-on, on waking up), its advanced settings and the
// account, and registers the definition with the task service. The form is created once and
// kept; the rules it applies live in TaskSchedUtils. Its controls are made in
// TaskSchedDlgPages.cpp, shown and read in TaskSchedDlgValues.cpp; its sessions are in
// TaskSchedDlgSession.cpp.
#pragma once

#include "TaskSchedUtils.h"

#include "ui/Form.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class TCheckComboBox;
class TWinTask;
class TWinTaskScheduler;

class TTaskScheduleDialog : public TForm
{
    Q_OBJECT
public:
    TTaskScheduleDialog();
    ~TTaskScheduleDialog() override;

    void InitTaskScheduler(TWinTaskScheduler *scheduler) { TaskSchedule = scheduler; }
    bool IsAvailable() const { return TaskSchedule != nullptr; }
    // The running program's file as the task's program action names it (tests give their own).
    void SetProgramFile(const QString &file) { FProgramFile = file; }
    // The multi-select open dialog of the task-file picker (tests replace it): chosen full paths.
    std::function<QStringList(const QString &Title, const QString &Filter, const QString &Folder)> ChooseTaskFiles;
    // The text dialog of the wake-up query (tests replace it): true on OK.
    std::function<bool(const QPoint &Pos, const QString &Title, const QString &Prompt, QString &Text)> EditQueryText;
    // The starter's own dialog for a picked starter task (its name, and its arguments in and
    // out; Groups: the starter's group names as comma text); false when cancelled. Null: the
    // arguments are kept as they are.
    std::function<bool(const QString &TaskName, QString &Arguments, const QString &Groups)> EditStarterTask;
    // The wake-up query the next save writes.
    QString WakeUpQuery() const { return wut; }

    // aIndex: -2 imports the XML file named by aTask, -1 a new task (or the one of that name),
    // n >= 1 the folder's task n - 1 at trigger aTrgIndex. Results: 1 registered, 2 nothing
    // done or an error shown, 4 registration failed for an account or parameter reason.
    int Execute(int aIndex, int aTrgIndex, TOrvAction kind, const QString &aPath, const QString &aTask,
                const QString &aOptions, int &aTaskNr, int &aTrgNr, bool retry);
    int Execute(int aIndex, TOrvAction kind, const QString &aPath, const QString &aTask, const QString &aOptions,
                int &aTaskNr, int &aTrgNr, bool retry);
    int Execute(int aIndex, TOrvAction kind, const QString &aPath, const QString &aTask, const QString &aOptions);
    // Deletes a trigger of the task at a position counted from 1 and registers the task again.
    int DeleteTrigger(int aIndex, int aTrgIndex);
    // Position counted from 1 of the first task whose definition data is the kind's word + "-"
    // + name (case ignored), 0 when none.
    int GetUserTask(TOrvAction kind, const QString &name);
    QString GetStatus(int aIndex);
    void RunTask(int aIndex);
    void DeleteTask(int aIndex);

    // ---- controls ----
    QLineEdit *edJobName = nullptr;
    QStackedWidget *pcPages = nullptr;
    QWidget *tsProgram = nullptr, *tsSchedule = nullptr;
    QLabel *laTasks = nullptr;
    QLineEdit *edTasks = nullptr, *edWorkDir = nullptr, *edOptions = nullptr, *edIniFile = nullptr, *edUserOptions = nullptr;
    TButton *btnTask = nullptr, *btWorkDir = nullptr, *bbErrorAction = nullptr;
    QCheckBox *cbHide = nullptr, *cbParallel = nullptr;
    QComboBox *cbxPrompt = nullptr, *cbxPriority = nullptr, *cbLog = nullptr;
    QSpinBox *reWait = nullptr;
    QGroupBox *rgEnd = nullptr;
    QRadioButton *rbEnd[6] = {};

    QGroupBox *rgCycle = nullptr;
    QRadioButton *rbCycle[6] = {};
    QCheckBox *cbEnabled = nullptr;
    QLabel *laTrigger = nullptr;
    QStackedWidget *pcSteps = nullptr;
    QWidget *tsDaily = nullptr, *tsWeekly = nullptr, *tsMonthly = nullptr, *tsOneTime = nullptr, *tsEvent = nullptr,
            *tsUser = nullptr;
    QDateEdit *dpStart[5] = {};
    QTimeEdit *tpStart[5] = {};
    QRadioButton *rbEveryDay = nullptr, *rbEveryN = nullptr;
    QSpinBox *edDays = nullptr, *edWeeks = nullptr;
    QCheckBox *cbWeekDay[7] = {};
    QRadioButton *rbMonthDays = nullptr, *rbMonthOn = nullptr;
    TCheckComboBox *ccMonthDays = nullptr, *ccMonthStart = nullptr, *ccWeekdays = nullptr;
    QCheckBox *cbMonth[12] = {};
    QCheckBox *cbRandom = nullptr, *cbActivate = nullptr, *cbDelay = nullptr;
    QSpinBox *edRandom = nullptr, *edDelay = nullptr;
    QComboBox *cbxRandomUnit = nullptr, *cbxDelayUnit = nullptr;
    QLabel *laEvent = nullptr, *laUser = nullptr;
    TButton *btEventReset = nullptr, *btEventEdit = nullptr;
    TButton *btAdvanced[5] = {};
    QLineEdit *leDesc = nullptr, *edUser = nullptr, *edPassword = nullptr;
    QRadioButton *rbLoggedOn = nullptr, *rbWithPassword = nullptr;
    QCheckBox *cbHighest = nullptr;
    TButton *btBack = nullptr, *btNext = nullptr, *btCancel = nullptr;

    // What the last session left (tests look at it).
    TAdvancedSettings AdvSet;
    int ActErr = 0;

private:
    // The controls (TaskSchedDlgPages.cpp).
    void buildProgramPage();
    void buildSchedulePage();
    void buildDayWeekSteps();
    void buildMonthStep();
    void buildDelaySteps();
    void buildUserStep();
    QWidget *stepPage(int index, const QString &name, bool withStart);
    void resetSchedule(TDateTime start);
    void resetProgramPage();
    void fillProgramPage(const QString &arguments);
    TSchedProgramPage programPage() const;
    void showProgramPage(const TSchedProgramPage &page);
    TSchedTriggerValues triggerValues() const;
    void showTriggerValues(const TSchedTriggerValues &v);
    void updateOptions();
    void updateEnabled();
    void showStep(int cycleStep);
    int cycle() const;
    void nextClicked();
    void backClicked();
    bool checkTasks();
    void syncStart(int from);
    void pickTaskFiles();
    void editWakeUpQuery();
    void showDelay(QSpinBox *edit, QComboBox *unit, const TUnitNumber &n);
    // The steps of a session (TaskSchedDlgSession.cpp). A step that ends the session gives
    // Execute's result.
    struct TSession;
    QString prepareForKind(TOrvAction kind, const QString &aPath, const QString &aTask);
    bool openListedTask(int aIndex, int aTrgIndex, TSession &session);
    std::optional<int> pickListedTask(TOrvAction kind, const QString &word, const QString &aOptions, TSession &session,
                                      int &aTaskNr, int &aTrgNr, bool &asNew);
    std::optional<int> makeNewTask(int aIndex, TOrvAction kind, const QString &word, const QString &aTask,
                                   const QString &aOptions, TSession &session);
    bool fillControls(TSession &session, bool retry);
    int runSession(TSession &session, int &aTaskNr, int &aTrgNr);
    int save(TWinTask &task, const QString &taskName, int &taskNr, int &trgNr);

    TWinTaskScheduler *TaskSchedule = nullptr;
    TOrvAction OrvAction = TOrvAction::Backup;
    QString FPath;
    QString FTask;
    QString FProgramFile;
    QString FKeptArguments;
    QString wut;
    bool ShowProgPage = true;
    bool m_onUser = false;
    int m_trigger = -1;
};

// The form the main window keeps.
TTaskScheduleDialog *TaskScheduleDialog();
