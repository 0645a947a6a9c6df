// The window of OrvStarter: one backup group at a time (chosen in the group box), its account,
// password, task files and run options, and the buttons that run it, show its logs, and make
// desktop shortcuts and scheduled tasks for groups. The group rules live in StarterGroups.h,
// the runs in StarterRun.h and the shortcut command lines in StarterShortcuts.h; the form binds.
#pragma once

#include "StarterGroups.h"
#include "StarterRun.h"
#include "StarterSettings.h"

#include "ui/Form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>
#include <memory>

class TRadioGroup;
class TTaskScheduleDialog;
class TWinTaskScheduler;

class TMainForm : public TForm
{
    Q_OBJECT
public:
    // The settings, folders and run machinery belong to the caller and outlive the form.
    TMainForm(TStarterSettings &settings, const TStarterPaths &paths, TStarterRun &run, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Where the starter itself lies (the target of shortcuts and scheduled tasks).
    QString StarterExe;
    // The starter's build date (the about box).
    QString BuildDate;
    // Desktop folder for the shortcuts (the user's desktop by default).
    QString DesktopFolder;
    // The Task Scheduler connection (null when it is not available) and its opening result.
    TWinTaskScheduler *TaskScheduler = nullptr;
    quint32 TaskSchedStatus = 0;
    // The scheduled-task wizard on the connection above (made on first use); tests answer it.
    TTaskScheduleDialog *Wizard();
    // Prepares the application dialog before it runs (tests answer its pickers); may be empty.
    std::function<void(class TAppDialog &)> OnAppDialog;
    // The task-file picker (multi-select); replaceable for tests.
    std::function<QStringList(const QString &title, const QString &filter, const QString &folder)> PickTaskFiles;

    int TaskIndex = -1;         // the shown group, -1 for none
    QString UserPwd;            // password entered for the shown group

    void ShowGroup(int index);
    void StoreGroup();
    void UpdateDelayControls();
    // Stores the shown group and writes the settings file; an error box when that fails.
    void SaveSettings();

    // Controls (object names as here).
    QComboBox *cbTasks;
    TButton *bbNewGroup, *bbEditGroups;
    QLineEdit *leUser;
    QGroupBox *gbPwd;
    QRadioButton *rbPwdPrompt, *rbPwdFixed;
    TButton *btnUserPwd;
    QListWidget *lbTasks;
    TButton *bbAddTask, *bbRemTask, *UpBtn, *DownBtn, *bbEditTask;
    TRadioGroup *rgStatus;
    QWidget *pnDelay;
    QSpinBox *seDelay;
    QCheckBox *cbNoSplash, *cbSound, *cbParallel, *cbRunAs, *cbDelay;
    QSpinBox *seStartDelay;
    QLineEdit *leLogDir;
    TButton *bbLogDir;
    QCheckBox *cbMail;
    TButton *bbMail;
    TButton *bbStartApp;
    TButton *bbStart, *bbShowOrvLog, *bbShowLog, *bbDesktop, *bbNewWinTask, *bbEditWinTask, *bbInfo, *bbQuit;
    QLabel *laVersion;

    // Handlers (also called by tests).
    void bbNewGroupClick();
    void bbEditGroupsClick();
    void cbTasksCloseUp(int index);
    void btnUserPwdClick();
    void rbPwdFixedClick();
    void rbPwdPromptClick();
    void bbAddTaskClick();
    void bbRemTaskClick();
    void UpBtnClick();
    void DownBtnClick();
    void rgStatusClick();
    void cbDelayClick();
    void bbLogDirClick();
    void cbMailClick();
    void MailBtnClick();
    void bbStartClick();
    void lbTasksDblClick();
    void bbShowOrvLogClick();
    void bbShowLogClick();
    void bbDesktopClick();
    void bbNewWinTaskClick();
    void bbEditWinTaskClick();
    void bbInfoClick();
    void bbStartAppClick();

    // F11: a radio button shows its group's caption, an edit its hint or else its label.
    QString HintOf(QWidget *control) const override;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The constructor's steps: the controls group by group from the top, the tab order, the
    // task-file picker, the handlers.
    void createGroupControls();
    void createAccountControls();
    void createTaskListControls();
    void createRunOptionControls();
    void createLogAndMailControls();
    void createCommandButtons();
    void setLayoutTabOrder();
    void installTaskFilePicker();
    void connectControls();
    TTaskProperties *shown() const;
    QString groupCommandLine() const;
    QStringList groupNames() const;
    void fillGroupBox();
    void moveTask(int step);
    bool m_filling = false;
    bool m_closed = false;
    std::unique_ptr<TTaskScheduleDialog> m_wizard;
    TStarterSettings &m_settings;
    TStarterPaths m_paths;
    TStarterRun &m_run;
};
