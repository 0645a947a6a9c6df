// The task window: one backup task at a time, its source list (folders and single files, added
// from the folder tree, the folder and file dialogs or by drag and drop), its destination, and
// the commands that create, open, save, import and export task files. The rules live in
// tasks/TaskEditor.h and the task file code; the form binds its controls to them.
//
// Entry points for the main window and the command line:
//     QString saved = EditBackupTask(program, file, &config.TaskWindow);   // empty file: a new task
// returns the task file that was saved last while the window was open (empty when none). The
// program context the window is handed (its settings and folders) outlives it.
#pragma once

#include "tasks/TaskEditor.h"
#include "tasks/TaskWindowSettings.h"

#include "ui/Form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>

class TOptionPages;
struct TPreviewContext;
class TSelectionPages;
class TSourceListTools;
struct TBackupTask;
class TShellTreeView;
class TTimer;

class TBackupForm : public TForm, public ITaskCheckPrompter, public IScanHost
{
    Q_OBJECT
public:
    // Program: the program's state (settings, folders) the window and its dialogs read. Settings:
    // the sections the window keeps in the program's settings file (may be null).
    explicit TBackupForm(const TProgramContext &Program, TTaskWindowSettings *Settings = nullptr, QWidget *parent = nullptr);
    ~TBackupForm() override;

    const TProgramContext &Program;
    TTaskEditor Editor;
    // The task file to show at the next show (empty: a new task).
    QString ActTaskName;
    // The file saved last (what EditBackupTask returns).
    QString SavedTaskName;

    // File pickers; tests replace them. Each returns Windows paths, empty when cancelled.
    std::function<QString(const QString &title, const QString &folder)> PickOpenFile;
    std::function<QString(const QString &title, const QString &folder, const QString &name)> PickSaveFile;
    std::function<QStringList(const QString &title, const QString &folder)> PickFiles;
    std::function<QString(const QString &title, const QString &folder)> PickFolder;

    // Controls (object names as here).
    QWidget *paTop;
    QLabel *laTaskName;
    TButton *sbMenu;
    QTabWidget *pcMain;
    QWidget *tsDirectories, *tsSettings, *tsOptions;
    QListWidget *SelectedDirBox;
    QLabel *lblSum;
    TButton *btFolder, *btAddFile, *RemBtn, *UpBtn, *DownBtn, *SortBtn;
    QTabWidget *pcSelection;
    QWidget *pnSelections, *tsSubDir, *tsFiles, *tsTypes;
    QRadioButton *rbExcludeDirs, *rbIncludeDirs;
    TButton *btnUpdate, *FilterBtn;
    QWidget *paRight;
    QTabWidget *pcTools;
    QWidget *tsDirs, *tsFTypes;
    TShellTreeView *ShellTreeView;
    QLineEdit *edFolder;
    TButton *AddBtn;
    QGroupBox *gbDest;
    QRadioButton *rbWin, *rbFtp;
    QComboBox *DestCombo;
    TButton *btnDir;
    QGroupBox *gbDestMode, *gbProcess, *gbOther, *gbSync;
    QLabel *paDriveId;
    // The option controls of "Task settings" and "Other options" (tasks/ui/OptionPages.h).
    TOptionPages *Pages = nullptr;
    // The "Files" and "File types" pages of the selected entry (tasks/ui/SelectionPages.h).
    TSelectionPages *Selection = nullptr;
    // The source list's context menu and tooltip window (tasks/ui/SourceListTools.h).
    TSourceListTools *SourceTools = nullptr;
    // The "Subdirectories" page (tasks/ui/SubDirPage.h).
    class TSubDirPage *SubDirs = nullptr;
    // The named type lists of the folder tool (tasks/ui/TypeListPage.h).
    class TTypeListPage *TypeLists = nullptr;
    // The context menu of the destination box (tasks/ui/DestHistoryMenu.h).
    class TDestHistoryMenu *DestMenu = nullptr;
    TButton *NewTaskBtn, *LoadTaskBtn, *sbSaveTask, *sbSaveTaskAs, *StartBtn, *bbBack;
    QMenu *pmMain, *pmHelper, *pmFiles;
    QAction *itmTbTask = nullptr;
    QAction *itmNew, *itmOpen, *SaveTaskItem, *SaveTaskAsItem, *ImportItem, *ExportItem, *ResetCountItem,
        *itmHelpOverview, *DefaultsizeItem, *itmClose;
    // The commands of the open task (tasks/ui/TaskCommands.cpp): desktop shortcut, Task Scheduler,
    // verify, previews and the jumps to two option pages.
    TButton *PreviewBtn = nullptr;
    QMenu *pmScheduler = nullptr;
    QAction *itmAddSched = nullptr, *itmEditSched = nullptr, *itmVerifyBackup = nullptr, *itmPreview2 = nullptr,
            *itmExcludePreview2 = nullptr, *pmiBackupInfo = nullptr, *pmiLogfileItem = nullptr, *pmiTaskDesc = nullptr;
    // in the source list's menu
    QAction *pmiPreview = nullptr, *pmiExludePreview = nullptr, *pmiBackupPreview = nullptr,
            *pmiNoBackupPreview = nullptr;
    // Checks the drives of the source entries now and then (a drive that comes or goes).
    TTimer *tmDevices;

    // The new-task wizard (ShowWizardDialog when empty; tests replace it).
    std::function<int(TBackupTask &)> RunWizard;
    // The main page shown when the window opens (0 sources, 1 task settings, 2 other options).
    int ShowPageIndex = 0;

    // Commands (also called by tests).
    void NewTaskItemClick();
    // A new task: with UseWizard the wizard runs (6: the task it made is saved and shown, 7: an
    // empty task), without it an empty task (7); any other result changes nothing.
    int NewTask(const QString &TargetDir, bool FtpTarget, const TFtpParams &FtpSettings, bool UseWizard);
    // The ready-made task for a mail-client profile: profile folder, destination and task file
    // chosen, the file written. Name: the start name, then the file written.
    bool NewTbTask(QString &Name);
    void TbTaskItemClick();
    // The open task's file when it exists (what the entry points return).
    QString ShownTaskName() const;
    void OpenTaskItemClick();
    bool OpenTaskFile(const QString &FileName);
    void SaveTaskItemClick();
    void SaveTaskAsItemClick();
    // "Start backup": the task is saved (asked when it is new or changed), checked, and run by
    // the main window from its file; the window then shows the file again with the counters the
    // run wrote.
    void StartBtnClick();
    // ask: the fixed-password question first (the "Save as" command; not when a save falls back
    // to it).
    bool SaveTaskAs(bool AskFixedPassword = true);
    // 0 retain, 1 edit, 2 clear the task's fixed encryption password; negative: cancelled.
    int AskFixedPasswordHandling();
    void ImportItemClick();
    void ExportItemClick();
    void ResetCountItemClick();
    void AddBtnClick();
    void AddDirBtnClick();
    void btAddFileClick();
    void RemBtnClick();
    void UpBtnClick();
    void DownBtnClick();
    void SortBtnClick();
    void btnDirClick();
    // The name filter of the selected entry (its single files for a files entry), and the
    // preview of the files the selected entry backs up (Ctrl+Shift+B).
    void FilterBtnClick();
    void BackupPreviewClick();
    void UpdateSourceStates();
    // The selection page changed: the types are counted anew after mark changes, the tool page
    // follows.
    void pcSelectionChange();
    // The commands of the open task.
    void itmEditSchedClick();
    void sbMenuClick();
    void itmVerifyBackupClick();
    void pmiLogfileItemClick();
    void pmiTaskDescClick();
    void PreviewBtnClick();
    void pmiExludePreviewClick();
    void pmiBackupPreviewClick();
    void pmiNoBackupPreviewClick();
    void pmiBackupInfoClick();
    // Files and folders dropped (Windows paths).
    void DropPaths(const QStringList &Paths);
    // The Windows paths of what a file manager dropped (host paths through the drive table).
    static QStringList DroppedPaths(const class QMimeData *Data);
    // The save question: 0 go on, 1 go on without saving a new task, 2 cancel.
    int QuerySaveChanges();
    // Re-reads the whole list from the task.
    void FillSourceList();
    // The layout and histories into the settings record.
    void StoreSettings();

    // ITaskCheckPrompter: the window's message boxes, at the group "File processing".
    void ErrorBox(const QString &Text) override;
    bool ErrorConfirm(const QString &Text) override;
    bool Confirm(const QString &Text) override;
    bool EditFtpSettings(TFtpParams &Params) override;
    bool SelectFolder(const QString &Title, const QString &StartDir, QString &Folder) override;

    QString HintOf(QWidget *control) const override;

protected:
    void FormShow() override;
    void KeyDown(QKeyEvent *event) override;
    bool CloseQuery() override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void updateCaption();
    void updateTotals();
    void updateSaveCommands(TEditStatus Status);
    void updateButtons();
    QString itemText(const TExtensionList &Entry, bool Fit) const;
    void selectEntry(int Index);
    void sourceRowChanged(int Row);
    void sourceItemChanged(QListWidgetItem *Item);
    void treeFolderChanged();
    void destChanged();
    bool checkTask(const QString &Suffix);
    bool checkTaskPassword();
    bool applyFixedPasswordHandling(int answer);
    // Offers the automatic backups that ran the old task file to the new one.
    void retargetAutomaticBackups(const QString &oldName, const QString &newName);
    QPoint processPos() const;
    QString dialogFolder() const;
    void showSourcePages();
    void fillDestination();
    void selectionChanged();
    // The box that has the keyboard is left and taken back: a value typed into it that is taken
    // over only when the box is left (a size, a split size) reaches the task before a save.
    void takeOverTypedValue();
    void buildTaskCommands();
    void createHeader();
    void createPages();
    void createSourceList();
    void createSelectionPages();
    void createFolderTools();
    void createSettingsPage();
    void createCommandButtons();
    void createMenus();
    void connectControls();
    void setTabOrders();
    void loadWindowSettings();
    void previewSelected(const QString &Title, bool Inverse, bool ArchiveMode, bool NotEmpty);
    TPreviewContext previewContext() const;
    bool previewArchiveMode() const;
    void showOptionRow(int Row);

    TTaskWindowSettings *m_settings;
    bool m_filling = false;
    bool m_firstShow = true;
    bool m_prepared = false; // the task was set up before the first show (NewTask)
};

// What the task window asks of the main window; the main window fills it, without one the
// functions stay empty and the window goes without.
struct TMainWindowLinks
{
    // The 1-based numbers of the automatic backups that run a task file.
    std::function<QList<int>(const QString &taskFile)> AutoTasksOf;
    // An automatic backup runs another task file from now on.
    std::function<void(int number, const QString &taskFile)> RetargetAutoTask;
    // The first free automatic-backup entry (0-based), -1 when all are used.
    std::function<int()> FreeAutoTask;
    // A task made in the new-task wizard is run by automatic-backup entry index from now on.
    std::function<void(int index, const QString &taskFile, TAutoStart mode, TDateTime time, quint32 days,
                       bool resume)> SetAutoTask;
    // The main window's schedules and shortcuts (see tasks/ui/ScheduleButtons.h): a new automatic
    // backup for the task (asked at a point unless chosen; true when one was added), the page of
    // an automatic backup (0-based), a scheduled task for the task, the desktop shortcut of the
    // task and that of several tasks (shortcut name, description, task list).
    std::function<bool(const QPoint &pos, const QString &taskFile, bool chosen)> AddSchedule;
    std::function<void(int index)> ShowAutoBackups;
    std::function<bool(const QString &taskFile)> NewScheduledTask;
    std::function<bool(const QString &taskFile)> CreateShortcut;
    std::function<bool(const QString &name, const QString &description, const QString &tasks)> CreateMultiShortcut;
    // The verify window for the backup of a task in a folder (backup folder or zip archive, the
    // base folder of archives per folder, the folder it is compared with) or on an FTP server.
    std::function<void(const QString &taskFile, const QString &backupPath, const QString &destFolder,
                       const QString &sourceRoot, const QString &driveId, TStorageMode destMode, bool compressed)>
        VerifyForDir;
    std::function<void(const TFtpParams &ftp, const QString &taskFile, const QString &sourceRoot,
                       const QString &driveId)>
        VerifyForFtp;
    // The scheduled-task wizard for a task file.
    std::function<void(const QString &taskFile)> EditScheduledTask;
    // Runs a backup task file as the main window's start command does (returns when it ended).
    std::function<void(const QString &taskFile)> StartBackup;
    // Whether the shadow-copy service is there (the backup engine's answer); none: not there.
    std::function<bool()> ShadowCopiesAvailable;
};
TMainWindowLinks &MainWindowLinks();

// Opens the task window on a task file (empty: a new task) at a main page (0 sources, 1 task
// settings, 2 other options) and returns when it is closed: the task file shown then when it
// exists (saved under another name: the new name), else empty. Settings may be null.
QString EditBackupTask(const TProgramContext &Program, const QString &TaskFile, TTaskWindowSettings *Settings = nullptr,
                       QWidget *Parent = nullptr, int Page = 0);
// A new task (TBackupForm::NewTask: the wizard when UseWizard is set; Wizard replaces it in
// tests), then the window unless the wizard was cancelled. Returns as EditBackupTask, empty when
// cancelled.
QString NewBackupTask(const TProgramContext &Program, TTaskWindowSettings *Settings, QWidget *Parent, const QString &TargetDir, bool FtpTarget,
                      const TFtpParams &FtpSettings, bool UseWizard,
                      const std::function<int(TBackupTask &)> &Wizard = {});
// The ready-made task for a mail-client profile made from outside the window (the window's
// NewTbTask with its dialogs); true with Name set when a task file was written.
bool NewMailProfileTask(const TProgramContext &Program, TTaskWindowSettings *Settings, QWidget *Parent, QString &Name);
// The task the wizard made, saved through the editor, its schedule handed to the main window.
bool MakeWizardTask(TTaskEditor &Editor, const TBackupTask &Task);
