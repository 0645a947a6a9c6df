// The main window of orvane: the page buttons, the list "My backup tasks" with the information
// pane of the selected task, the main menu with its log commands, the notification icon and its
// menu, and the status bar. It owns the program body (and with it the run controller) and is the
// program's window layer for the start-up actions; every run it starts goes through the
// controller. Windows that come later (task window, tools, schedules, preferences) are reached
// through items that stay disabled until they exist. MainForm.cpp names the files of its parts.
#pragma once

#include "MainWindowModel.h"
#include "ProgramStart.h"
#include "ProgramWindows.h"

#include "ui/Form.h"

#include <QPointer>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QIcon;
class TMessageReceiver;
class QTimer;
class QToolButton;
class TButton;
class TLanguageList;
class TAutoBackupsPage;
class TToolsPage;
class TSchedTasksPage;
class TUpdateFlow;
struct TToolWindowHooks;

class TBuMainForm : public TForm, public TProgramWindows
{
    Q_OBJECT
public:
    // Context: the program's state, owned by the program's entry (tests: their own).
    explicit TBuMainForm(TProgramContext &Context);
    ~TBuMainForm() override;

    TProgram &Program() { return *m_program; }
    TRunControl &Control() { return m_program->Control; }

    // ---- the window interface of the program start ----------------------------------------------
    void ShowLog(const QString &logFile) override;
    int ShowStartDialog(const QString &taskFile) override;
    int OpenToolTask(TToolKind kind, const QString &taskFile) override;
    QString EditBackupTask(const QString &taskFile) override;
    void SetCurrentTask(const QString &taskFile) override;
    void SelectTask(const QString &taskFile) override;
    void ShowMainWindow(TMainPage page) override;
    void CloseForSessionEnd() override;
    void ApplyStartStyle(bool darkOption, bool darkSetting) override;
    void KeepGlyphSizes(bool keep) override;
    void FirstStart() override;
    bool AddNotifyIcon(const QString &title, const QString &text, const QString &tip) override;
    bool ShowNotification(const QString &title, const QString &text, const QString &tip) override;
    void BringToFront() override;
    bool TaskWindowOpen() const override { return false; }
    void ErrorBox(const QString &text) override;
    void AutoCheckForUpdate() override;
    // The update check of this window (made on first use).
    TUpdateFlow *UpdateFlow();

    // ---- the backup page -------------------------------------------------------------------------
    // Fills the list from the configuration and selects the current task.
    void LoadTaskList();
    // Selects the current task in the list (else the first task entry) and shows it; false when
    // the list holds no task entry.
    bool SelectCurrentTask();
    // Fills the information pane (an entry text or a file name; empty: no task).
    bool ShowTaskInfo(const QString &entry);
    // Puts a task file at the top of the list and makes it the current task.
    void AddBackupTask(const QString &taskFile);
    const TTaskInfo &TaskInfo() const { return m_info; }
    // Starts the selected tasks: one directly, several in sequence or in parallel (asked).
    void StartSelectedTasks();
    // Shows a log in the log viewer (empty: the program's default log); modal when asked.
    void ShowLogFile(const QString &logFile, bool modal);
    // Deletes the "*.log" files of the log folder older than the chosen date (asked).
    void DeleteOldLogsAsked();
    // The preferences dialog on a page (0 view .. 8 other); OK applies and saves the settings.
    void EditSettings(int page);
    // Stores the configuration (placement, lists, current task).
    bool SaveConfig();
    // "Tasks and preferences" > "Export" / "Import" (SettingsTransferUi.cpp): the questions, the
    // archive work and the reports. ImportSettings asks for the archive; false when none was chosen.
    void ExportSettingsAsked();
    void ImportSettingsAsked();
    bool ImportSettings(bool withPrefs);
    // The utilities menu (UtilsMenu.cpp): starts a program (a bare name from the program folder;
    // a missing one is reported), and edits the user's list of utility programs.
    void StartProgram(const QString &name, const QString &arguments = QString());
    void EditUtilityPrograms();
    // A run is under way (started from this window).
    bool RunActive() const { return m_runActive; }

    // ---- notification icon ------------------------------------------------------------------------
    QMenu *TrayMenu() const { return m_trayMenu; }
    QMenu *MainMenu() const { return m_mainMenu; }
    void BuildTaskMenu();
    void StartIconAnimate(const QString &letter);
    void StopIconAnimate(bool normal);
    void SetProgressInfo(const QString &action, const QString &name, int percent);
    QString ProgressInfo() const { return m_progressInfo; }
    // The name of the image the notification icon shows (see TrayIconImages.h).
    QString TrayImage() const { return m_trayImage; }
    // The notification icon is shown.
    bool InTaskBar() const { return m_inTaskBar; }
    // The task-bar button has no progress on this desktop: both do nothing.
    void SetTaskBarState(int state) { (void)state; }
    void UpdateTaskBar(qint64 value, qint64 maximum) { (void)value, (void)maximum; }
    void ShowVersionInfo();

    // ---- automatic backups ------------------------------------------------------------------------
    // Opens the page "Backup schedules" on an entry (-1: the current or first used one).
    void ShowAutoBackups(int index = -1);
    TAutoBackupsPage *AutoPage() const { return m_autoPage; }
    // ---- the tools page ---------------------------------------------------------------------------
    // Shows the tools page on sub-page 0, 1, 2 (restore, verify, clean-up) or the active one (-1).
    void ShowToolsPage(int page = -1);
    TToolsPage *ToolsPage() const { return m_toolsPage; }
    // The desktop shortcut dialog for a backup task, then the shortcut.
    bool CreateTaskShortcut(const QString &taskFile);
    // Where shortcuts go (tests redirect it; empty: the desktop).
    QString ShortcutFolder;

    // ---- the Task Scheduler page (MainFormSched.cpp) -----------------------------------------------
    // Shows the page on the program's scheduled task of that folder index (-1: the first).
    void ShowSchedulerPage(int index = -1);
    TSchedTasksPage *SchedPage() const { return m_schedPage; }
    // Folder index of the program's first scheduled task that names the task file; -1 none.
    int GetSchedIndex(const QString &taskFile) const;
    // The wizard for a new scheduled task of task files, then the page shows it.
    bool NewScheduledTask(const QStringList &taskFiles);

    // Adds a schedule for a task file (asked unless silent); false when none was added.
    bool AddSchedule(const QPoint &pos, const QString &taskFile, bool silent);
    // Writes or removes the autostart entry of the program (see AutoBackups.h).
    void UpdateStartupShortcut();

    // Child runs are looked at by this timer; tests fire it.
    QTimer *ChildTimer() const { return m_childTimer; }
    // The window closes for good (not only hides into the notification area).
    void EndProgram();
    // The quit button follows "Keep running in background": "End" or "Standby".
    void UpdateQuitButton();
    // "Keep running in background" is ticked where a notification area holds the program:
    // closing the window hides it there.
    bool keepsRunningInBackground() const;

protected:
    void FormShow() override;
    void KeyDown(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool CloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void createControls();
    void createPageButtons();
    void createTitleRow();
    int createTaskList();
    void createInfoPane(int paneLeft);
    void createInfoButtons(int pw);
    void createStatusBar();
    void setMainTabOrder();
    void createMenus();
    void addTaskItems(QMenu *menu);
    void addLogsMenu(QMenu *menu);
    void addSettingsMenus(QMenu *menu);
    void addHelpMenu(QMenu *menu);
    void createTray();
    void createTrayReceiver();
    void createIconAnimation();
    void removeTrayIcon();
    void addTrayToolMenus(QMenu *menu);
    void addTrayEndMenus(QMenu *menu);
    void addTrayIconMenu(QMenu *menu);
    void showTrayMenu();
    void deleteControls();
    void layoutControls();
    void fillStatusBar();
    void fillList();
    void syncListFromWidget();
    QList<int> selectedRows() const;
    // The task files of the selected entries (comment lines left out).
    QStringList selectedTaskFiles() const;
    void selectRows(const QList<int> &rows, int focus);
    void showFocusedEntry();
    void updateButtons();
    void updateErrorStatus();
    void paintInfo();
    // The actions of the buttons.
    void openTasks();
    void insertComment();
    void editComment(int row);
    void sortTasks();
    void moveUp();
    void moveDown();
    void removeSelected();
    void removeAll();
    void editDescription();
    // The log mode and log file of the shown task, in its file.
    void editTaskLog();
    void runDirect(const QString &file);
    void watchChildRuns();
    void startChildren(const QStringList &files, bool parallel, bool closeStatus);
    void errorStatusClicked();
    // Logs.
    void showCurrentLog();
    void deleteCurrentLog();
    void selectAndShowLog();
    void showProgramLog(const QString &fileName);
    void deleteProgramLog(const QString &fileName, const QString &question);
    bool selectLogFile(QString &fileName);
    void resetWindows(int bits);
    // Deletes chosen task files of every kind (asked for each), not those of automatic backups.
    void deleteTaskFiles();
    // The language menu's choice: switches the translation; the window is then made again in it.
    void setLanguage(const QString &code);
    void rebuildInLanguage();
    // The notification icon shows the image of a name of TrayIconImages.h.
    void setTrayImage(const QString &name);
    // "Taskbar icon": 0 white arrow, 1 yellow arrow, 2 old style; stored at once.
    void setIconColour(int choice);
    void openWebPage(const QString &url);
    // A mouse message of the notification icon (see ui/TrayIcons.h).
    void trayActivated(int mouse);
    // The image the notification icon shows now (the name of setTrayImage).
    QIcon trayIcon() const;
    void runTrayTasks(int number);
    void runAutoEntry(int number);
    void fillRecentToolTasks(QMenu *menu, TToolKind kind);
    QPoint infoPaneBottomLeft() const;
    void createUtilsMenu();
    // The companion programs' items of the utilities menu and of the notification menu's submenu.
    void addCompanionItems(QMenu *menu, bool tray);
    int m_utilsMenuSize = 0;

    std::unique_ptr<TProgram> m_program;
    TTaskInfo m_info;
    bool m_runActive = false;
    TUpdateFlow *m_updateFlow = nullptr;
    bool m_listLoaded = false;
    bool m_closing = false;
    QString m_progressInfo;
    QString m_animTitle; // the tooltip's title while the icon is animated
    QString m_iconLetter;
    int m_iconFrame = 0;
    int m_defWidth = 840, m_defHeight = 540;

public:
    // Controls (object names as below).
    QToolButton *sbBackup = nullptr, *sbAuto = nullptr, *sbTaskScheduler = nullptr, *sbTools = nullptr;
    QToolButton *sbMenu = nullptr, *sbUtils = nullptr, *sbExit = nullptr, *sbErrorStatus = nullptr;
    QCheckBox *cbSysTray = nullptr;
    QLabel *laTitle = nullptr, *laMyBackups = nullptr;
    QListWidget *lbMyBackups = nullptr;
    TButton *bbBuOpen = nullptr, *bbBuNew = nullptr, *bbComment = nullptr, *bbBuSort = nullptr;
    TButton *bbBuUp = nullptr, *bbBuDown = nullptr, *bbBuRemove = nullptr, *bbBuRemAll = nullptr;
    QWidget *paBackupInfo = nullptr;
    QLabel *laTaskName = nullptr;
    QPlainTextEdit *meBackupDesc = nullptr;
    QLabel *imgMode = nullptr, *imgExec = nullptr, *imgMail = nullptr, *imgSec = nullptr, *imgUser = nullptr;
    QLabel *laDest = nullptr;
    QLineEdit *edBuDest = nullptr;
    QLabel *pbInfo = nullptr, *laMethod = nullptr, *laSync = nullptr, *laLastBuTime = nullptr, *laRunning = nullptr;
    QPushButton *paTaskLog = nullptr;
    QListWidget *lbTimeSched = nullptr;
    TButton *bbBuEdit = nullptr, *bbBuStart = nullptr, *bbBuViewLog = nullptr, *bbBuScheduler = nullptr;
    TButton *bbBuShortcut = nullptr, *bbBuAddSchedule = nullptr, *bbBuEditSchedule = nullptr;
    QLabel *stVersion = nullptr, *stUser = nullptr, *stPrinter = nullptr;
    QWidget *paStatus = nullptr;

private:
    QMenu *m_mainMenu = nullptr;
    QMenu *m_trayMenu = nullptr;
    QMenu *m_taskMenu = nullptr;
    QMenu *m_utilsMenu = nullptr;
    // The notification icon reports to this receiver; m_trayHost: the desktop has a notification
    // area (the icon holds the program's menu), m_inTaskBar: the icon is shown.
    TMessageReceiver *m_trayReceiver = nullptr;
    bool m_trayHost = false;
    bool m_inTaskBar = false;
    std::unique_ptr<TLanguageList> m_languages;
    bool m_rebuildPending = false;
    bool m_autoTasksChanged = false;
    QString m_trayImage;
    QList<QAction *> m_iconColourItems;
    QTimer *m_childTimer = nullptr;
    QTimer *m_animTimer = nullptr;
    TAutoBackupsPage *m_autoPage = nullptr;
    void createAutoPage();
    TToolsPage *m_toolsPage = nullptr;
    // What this window hands the restore, verify and clean-up windows it opens.
    std::unique_ptr<TToolWindowHooks> m_toolHooks;
    void createToolsPage();
    TSchedTasksPage *m_schedPage = nullptr;
    void createSchedPage();
    // The task window's links to the schedules and shortcuts of this window.
    void linkScheduleCommands(struct TMainWindowLinks &links);
    void linkAutoTasks(struct TMainWindowLinks &links);
    void makeToolWindowHooks();
    void showBackupControls(bool on);
};
