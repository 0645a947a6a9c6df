// What the restore, verify and clean-up windows share: the task file commands (load, save, save
// as, the question before unsaved changes are lost), the edit status behind the save button,
// the age controls of a task, the log label, the Start and Close buttons, and the run started
// from the window: the tool's engine runs the window's settings as the command line would run
// its task file, with a person answering (the confirmation window, passwords, certificates).
#pragma once

#include "tasks/ToolTasks.h"
#include "tools/ToolRun.h"
#include "tools/ui/ToolWindowUi.h"
#include "ui/Form.h"

#include <functional>

#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

class TMemIniFile;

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
    // The backup task the shown task was made from (its security-copy names are imported from
    // there by default); empty when the task was loaded from its own file.
    QString BackupTaskFile;
    TEditStatus EditStatus = TEditStatus::Saved;
    TToolWindowUi Ui;
    // The log and windows of the runs (Ui when not set).
    TToolRunOptions RunOptions;
    // The program the window works for (its task folder, settings and log folder); null: none.
    // Its opener hands it in (SetProgram).
    const TProgramContext *Program = nullptr;
    // That program, or the settings' defaults without one.
    const TProgramContext &program() const;
    // The window, its runs and its run windows work for this program from now on.
    void SetProgram(const TProgramContext *NewProgram);
    // The file dialogs of the task file commands: the chosen file (Windows path) or empty.
    std::function<QString(bool Save, const QString &Current)> AskTaskFile;
    // The scheduled-task wizard for a task file (the main window hands it in); null: the
    // button is disabled.
    std::function<void(const QString &TaskFile)> ScheduleTask;
    // The main window's log viewer for a log file; null: the button is disabled.
    std::function<void(const QString &LogFile)> ShowLog;
    // The main window's version information; null: the button is disabled.
    std::function<void()> ShowVersionInfo;

    // How the last run from the window ended (RunTookPlace false: it could not start).
    bool RunTookPlace = false;
    TToolRunResult LastRun;

    // The FTP settings dialog of the task window, when the program has one (null: the FTP
    // settings come from task files only).
    std::function<bool(TFtpParams &Params)> EditFtpSettings;
    // The mail settings dialog of the task window for the task's mail, titled Caption (null:
    // the mail settings come from task files only).
    std::function<bool(TMailData &Data, TMailMode &Mode, const QString &Caption)> EditMailSettings;

    TButton *LoadBtn, *SaveBtn, *SaveAsBtn, *btnSchedTask, *bbtStart, *bbtBack, *bbtShowLog, *bbtInfo;
    QLabel *lbLog;
    // What every tool window shows: the FTP address and button in place of the backup folder,
    // the drive identifier of origin runs, the filter, the names of the security copies, the
    // age of the files and the mail switch.
    QLineEdit *edtFtp = nullptr;
    TButton *btFtp = nullptr, *btnVolume = nullptr, *btnAccount = nullptr, *bbtDriveId = nullptr, *btnBakCopies = nullptr, *FilterBtn = nullptr, *btnLog = nullptr;
    QLabel *laOrigin = nullptr, *FilterText = nullptr, *laBakSec = nullptr, *lasyncSec = nullptr;
    TAgeControls Age;
    QCheckBox *cbMail = nullptr;
    TButton *MailBtn = nullptr;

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

    // The tool's section of the main configuration file: read once, written by SaveToIni.
    void Init(const QString &IniName);
    void SaveToIni();
    // The window shown modally with the settings it holds as a new task, or with a task file.
    // Name: the task file saved meanwhile.
    void ShowNewTask(QString &Name, const QString &FromBackupTask = QString());
    void ShowTaskFile(const QString &File, QString &Name);
    // The unattended run of a task file by the window's engine, with the window's run options.
    TToolRunOptions WindowRunOptions();
    TBuResult RunTaskFile(const QString &File, int WaitTime, int Action, TInteraction Interaction,
                          const TToolRunOptions &Options);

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
    // The parts of the task the window's Filter, log Settings and mail buttons edit: the name
    // filter, the log mode and log file name, the mail report's settings and when it is sent.
    struct TTaskParts
    {
        TToolFilter &Filter;
        int &LogMode;
        QString &LogName;
        TMailData &MailData;
        TMailMode &MailMode;
    };
    virtual TTaskParts taskParts() = 0;
    // A copy of the window's settings record; calling the result puts it back.
    virtual std::function<void()> keepSettings() = 0;
    // The title and the description of the filter dialog.
    virtual void filterDialogTexts(QString &Title, QString &Desc) const = 0;
    // The tool's section of the main configuration file: the settings and the histories.
    virtual void readConfig(const TMemIniFile &Ini) = 0;
    virtual void writeConfig(TMemIniFile &Ini) = 0;

    // The buttons at the bottom and the log group at (x, y).
    void createCommandButtons(int y);
    QGroupBox *createLogGroup(int x, int y, int w);
    // The filter group at (8, y), w wide, with its description.
    QGroupBox *createFilterGroup(const char *Name, int y, int w);
    // The end of a window's construction: the Start button runs, the settings are shown, every
    // control marks a change from now on, and the window starts unchanged.
    void finishControls();
    // The backup location at (10, y) of Group: a history box with the volume name and account
    // buttons and its Select button (w wide up to the Select button) and, in their place, the FTP
    // address with the FTP button, which edits Params. The account button edits Account in the
    // account dialog titled AccountTitle.
    void createLocationRow(QGroupBox *Group, QComboBox *&Box, const char *BoxName, TButton *&Select,
                           const char *SelectName, const QString &SelectHint, const QString &FtpHint, int y, int w,
                           TFtpParams &Params, TToolAccount &Account, const QString &AccountTitle);
    // The drive identifier button at (10, y + 3) of Group, with the note beside it (NoteW wide).
    void createDriveIdRow(QGroupBox *Group, const QString &Hint, int y, int NoteW, QString &DriveId);
    // The names of the security copies from the backup and from the synchronisation, and the
    // Settings button at ButtonX.
    void createSecCopyRows(QGroupBox *Group, int LabelW, int NamesW, int ButtonX, const QString &ButtonHint);
    // The mail switch with the Edit button below it (the group is 78 high).
    void createMailGroup(int x, int y, int w, const QString &EditHint);
    // The location row as the backup kind asks: the folder box and its button, or the FTP
    // address and its button.
    void showLocationRow(QWidget *Box, QWidget *Select, bool Ftp);
    // A folder chosen from the one in Box goes to Box and its history.
    void pickFolder(QComboBox *Box, const QString &Title);
    void showDriveId(const QString &DriveId);
    void showFilter(const TToolFilter &Filter);
    void showSecCopyNames(const TSecSettings &BakSec, const TSecSettings &SyncSec);
    // The switch to an FTP backup needs FTP settings: from the settings dialog, or those the
    // task holds (false: none).
    bool takeFtpSettings(TFtpParams &Params);
    // The age and mail controls from and to a settings record.
    template <class TSettings> void ageAndMailToForm(const TSettings &S)
    {
        setAgeMode(Age, S.AgeMode, S.TimeCount, S.Date);
        cbMail->setChecked(S.MailMode != TMailMode::Off);
    }
    template <class TSettings> void ageAndMailToSettings(TSettings &S) const
    {
        S.AgeMode = ageMode(Age);
        S.TimeCount = Age.Count->value();
        const QDate d = Age.Date->date();
        S.Date = EncodeDate(d.year(), d.month(), d.day());
        S.DateError = false;
        if (!cbMail->isChecked())
            S.MailMode = TMailMode::Off;
        else if (S.MailMode == TMailMode::Off)
            S.MailMode = TMailMode::EveryRun;
    }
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
    // The button of the age group for a choice (null where the group has none).
    static QRadioButton *ageButton(const TAgeControls &A, TAgeChoice Choice);
    void updateAgePages(const TAgeControls &A);

    bool CloseQuery() override;
    void FormShow() override;

private:
    void filterClick();
    void logSettingsClick();
    // The mail settings dialog on the task's mail; true on OK.
    bool editMail();
    void mailCheckClick();

protected:

    TToolEngine &m_engine;
    QString m_title;
    QString m_ext;
    bool m_cleanupAges = false;

private:
    bool m_filling = false;
    QString m_iniName;
};

// The label of the security-copy names of one record: "none", or a line for the folder prefix
// and one for the file suffix of the kinds it selects.
QString SecCopyInfoText(const TSecSettings &S);

// The default file dialogs of the task file commands; they start at Current, else in TaskFolder.
QString AskToolTaskFile(QWidget *Parent, bool Save, const QString &Current, const QString &TaskFolder,
                        const QString &Title, const QString &Filter, const QString &Ext);
// The task folder of a window's program (empty without one).
QString ProgramTaskFolder(const TProgramContext *Program);
