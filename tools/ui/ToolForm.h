// What the restore, verify and clean-up windows share: the task file commands (load, save, save
// as, the question before unsaved changes are lost), the edit status behind the save button,
// the age controls of a task, the log label, the Start and Close buttons, and the run started
// from the window: the tool's engine runs the window's settings as the command line would run
// its task file, with a person answering (the confirmation window, passwords, certificates).
#pragma once

#include "tools/ToolRun.h"
#include "tools/ui/ToolWindowUi.h"
#include "ui/Form.h"

#include <functional>

#include "foundation/BuConsts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

// The age controls of a task: the radio buttons that exist, a count, a unit box and a date.
struct TAgeControls
{
    QGroupBox *Group = nullptr;
    QRadioButton *All = nullptr, *Before = nullptr, *Since = nullptr, *Older = nullptr, *Newer = nullptr,
                 *OnDate = nullptr;
    QSpinBox *Count = nullptr;
    QComboBox *Units = nullptr;
    QDateEdit *Date = nullptr;
};

class TToolForm : public TForm
{
    Q_OBJECT
public:
    // Ext: "rsj", "vfj" or "cuj"; Kind: "restore", "verify" or "cleanup" (the texts of the task
    // file commands).
    TToolForm(TToolEngine &Engine, const QString &Title, const QString &Ext, QWidget *parent = nullptr);
    ~TToolForm() override;

    QString TaskFile;
    TEditStatus EditStatus = esSaved;
    TToolWindowUi Ui;
    // The log and windows of the runs (Ui when not set).
    TToolRunOptions RunOptions;
    // The file dialogs of the task file commands: the chosen file (Windows path) or empty.
    std::function<QString(bool Save, const QString &Current)> AskTaskFile;
    // The scheduled-task wizard for a task file (the main window hands it in); null: the
    // button is disabled.
    std::function<void(const QString &TaskFile)> ScheduleTask;
    // The main window's log viewer for a log file; null: the button is disabled.
    std::function<void(const QString &LogFile)> ShowLog;

    // How the last run from the window ended (RunTookPlace false: it could not start).
    bool RunTookPlace = false;
    TToolRunResult LastRun;

    TButton *LoadBtn, *SaveBtn, *SaveAsBtn, *btnSchedTask, *bbtStart, *bbtBack, *bbtShowLog;
    QLabel *lbProt;

    bool LoadTaskFile(const QString &File);
    bool SaveTaskFile(const QString &File);
    bool LoadTaskDialog();
    bool SaveTaskAsDialog();
    void SaveClick();
    // 0 go on, 1 not saved (no task file), 2 cancel.
    int QuerySaveTask();
    void StartClick();
    void SetEditStatus(TEditStatus Status);
    // Shows the settings record in the controls (without marking a change).
    void ShowSettings();

protected:
    virtual bool readTask(const QString &File) = 0;
    virtual bool writeTask(const QString &File, QString &Error) = 0;
    virtual void settingsToForm() = 0;
    virtual void formToSettings() = 0;
    // The checks before a run (error boxes); false: no run.
    virtual bool checkStart() = 0;
    // The question's text: "Save restore task", ...
    virtual QString saveQuestion() const = 0;
    virtual QString loadTitle() const = 0;
    virtual QString saveTitle() const = 0;
    virtual QString filterText() const = 0;
    virtual int taskLogMode() const = 0;
    virtual QString taskLogName() const = 0;

    // The buttons at the bottom and the log group at (x, y).
    void createCommandButtons(int y);
    QGroupBox *createLogGroup(int x, int y, int w);
    // Every check box, radio button, box, edit and date of the window marks a change.
    void watchChanges();
    void updateCaption();
    void updateLogLabel();
    bool filling() const { return m_filling; }

    // The age controls: radio buttons by the mode (restore and verify: 0 all, 1 before, 2 since,
    // 3..10 older (odd) / newer (even) than N units, 11 only this date).
    void createAgeGroup(TAgeControls &A, int x, int y, int w, bool Cleanup);
    void setAgeMode(const TAgeControls &A, int Mode, int Count, TDateTime Date);
    int ageMode(const TAgeControls &A) const;
    void updateAgePages(const TAgeControls &A);

    bool CloseQuery() override;
    void FormShow() override;

    TToolEngine &m_engine;
    QString m_title;
    QString m_ext;
    bool m_cleanupAges = false;

private:
    bool m_filling = false;
};

// The default file dialogs of the task file commands.
QString AskToolTaskFile(QWidget *Parent, bool Save, const QString &Current, const QString &Title,
                        const QString &Filter, const QString &Ext);
