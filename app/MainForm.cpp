// The main window: its making, its pages, its window interface for the program start, its keys
// and its closing. Its parts live in files of their own: MainFormControls.cpp (controls, layout,
// language), MainFormTaskList.cpp (the list of backup tasks), MainFormInfoPane.cpp (the pane on
// the selected task), MainFormMenus.cpp and MainFormLogs.cpp (the main menu and its commands),
// MainFormTray.cpp (the notification icon), MainFormRuns.cpp (the runs it starts),
// MainFormAuto.cpp (the automatic backups), MainFormTools.cpp and MainFormSched.cpp (the tools
// and Task Scheduler pages).
#include "MainForm.h"
#include "MainFormParts.h"
#include "PrefsDialog.h"
#include "PrefsRules.h"
#include "UpdateRules.h"
#include "foundation/LanguageList.h"
#include "InstanceManager.h"
#include "StartDlg.h"
#include "MainConsts.h"
#include "MainWindowConsts.h"
#include "AutoBackupsPage.h"
#include "SchedTasksPage.h"
#include "LogViewerCmds.h"
#include "TaskWindowLinks.h"
#include "ToolsPage.h"
#include "foundation/AutoTask.h"
#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/LogNames.h"
#include "foundation/OrvUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/TextViewUtils.h"
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/LogDlg.h"
#include "tasks/ui/TaskLogCmds.h"
#include "tasks/ui/WizardDlg.h"
#include "ui/Application.h"
#include "ui/InputTextDlg.h"
#include "tools/ui/ToolWindows.h"
#include "ui/OrvFormUtils.h"
#include "ui/SelectDlg.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StatusWindow.h"
#include "ui/StartStyle.h"
#include "ui/StyleUtils.h"
#include "foundation/ProgramContext.h"
#include "foundation/InitProg.h"
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QToolButton>

using namespace MainWindowConsts;
using namespace mainform;

TBuMainForm::TBuMainForm(TProgramContext &Context) : m_program(std::make_unique<TProgram>(Context))
{
    setObjectName(QStringLiteral("BuMainForm"));
    m_program->Windows = this;
    SetKeyPreview(true);
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    SetClientSize(m_defWidth, m_defHeight);
    setMinimumSize(m_defWidth * 9 / 10, m_defHeight * 9 / 10);
    setWindowTitle(FormCaptionText(rsControlPanel()));
    TMainWindowMetrics &m = m_program->Config.Metrics;
    m.DefWidth = m_defWidth;
    m.DefHeight = m_defHeight;
    m.MinWidth = m_defWidth * 9 / 10;
    m.MinHeight = m_defHeight * 9 / 10;
    m.Left = m.Top = 50;
    createControls();
    createMenus();
    createTrayReceiver();
    createTray();
    // the task window shows its logs in the program's viewer
    TaskLogViewer().ShowLogViewer = [this](const QString &file, bool allowDelete) {
        return ShowLogViewer(m_program->Context, file, allowDelete);
    };
    TaskLogViewer().ViewLastLog = [this](const QString &last, bool check, bool allowDelete) {
        ViewLastLog(m_program->Context, last, check, allowDelete, true, [this](QString &file) { return selectLogFile(file); });
    };
    watchChildRuns();
    createIconAnimation();
    Control().ShowChildError = [this](const QString &text) { ErrorBox(text); };
    m_program->ShowError = [this](const QString &text) { ErrorBox(text); };
}

TBuMainForm::~TBuMainForm()
{
    removeTrayIcon();
    FreeToolWindows();
    TaskLogViewer() = TTaskLogViewer();
    m_program->Windows = nullptr;
}

void TBuMainForm::FormShow()
{
    TFormPos &pos = m_program->Config.FormPos;
    if (pos.w > 0 && pos.h > 0)
        FitFormToMonitor(pos, this);
    m_program->Scheduler.ScheduleEnabled = false;
    setWindowTitle(FormCaptionText(rsControlPanel()));
    cbSysTray->setChecked(m_program->Config.SysTray);
    UpdateQuitButton();
    fillStatusBar();
    if (m_program->Context.Settings.LogSettings.LogDelSettings.Auto == 2)
        DeleteOldLogs(GetLogFolder(m_program->Context), m_program->Context.Settings.LogSettings.LogDelSettings, Now());
    updateErrorStatus();
}

void TBuMainForm::showBackupControls(bool on)
{
    for (QWidget *w : QList<QWidget *>{laMyBackups, lbMyBackups, bbBuOpen, bbBuNew, bbComment, bbBuSort, bbBuUp,
                                       bbBuDown, bbBuRemove, bbBuRemAll, paBackupInfo})
        w->setVisible(on);
    if (m_autoPage)
        m_autoPage->setVisible(!on);
    if (m_toolsPage)
        m_toolsPage->hide();
    if (m_schedPage)
        m_schedPage->hide();
}

void TBuMainForm::ShowMainWindow(TMainPage page)
{
    if (page != TMainPage::Backup) {
        ShowToolsPage(page == TMainPage::Restore ? 0 : page == TMainPage::Verify ? 1 : 2);
        return;
    }
    if (m_autoPage && m_autoPage->isVisibleTo(this))
        m_autoPage->StoreCurrent();
    showBackupControls(true);
    sbBackup->setChecked(true);
    laTitle->setText(rsDataBackups());
    if (!isVisible()) {
        show();
    }
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (!m_listLoaded)
        LoadTaskList();
    else if (!m_info.Shown)
        SelectCurrentTask();
}

void TBuMainForm::BringToFront()
{
    raise();
    activateWindow();
}

void TBuMainForm::ShowLog(const QString &logFile) { ShowLogFile(logFile, true); }

int TBuMainForm::ShowStartDialog(const QString &taskFile)
{
    return ::ShowStartDialog(m_program->Context, GetProgramTitle(*m_program->Context.Identity), taskFile, &m_program->Config);
}

int TBuMainForm::OpenToolTask(TToolKind kind, const QString &taskFile)
{
    // a task file opens through its page: a task saved there is listed there
    if (!taskFile.isEmpty() && m_toolsPage)
        return m_toolsPage->Page(kind)->OpenTask(taskFile);
    QString name;
    switch (kind) {
    case TToolKind::Restore:
        ShowRestoreWindow(*m_toolHooks, m_program->Context, taskFile, name);
        return 1;
    case TToolKind::Verify:
        ShowVerifyWindow(*m_toolHooks, m_program->Context, taskFile, name);
        return 2;
    case TToolKind::Cleanup:
        ShowCleanupWindow(*m_toolHooks, m_program->Context, taskFile, name);
        return 3;
    }
    return 4;
}

void TBuMainForm::makeToolWindowHooks()
{
    // the tool windows show their logs, the version and their runs' icon here
    m_toolHooks = std::make_unique<TToolWindowHooks>();
    TToolWindowHooks &hooks = *m_toolHooks;
    hooks.ShowLog = [this](const QString &logFile) { ShowLogFile(logFile, false); };
    hooks.ShowVersionInfo = [this] { ShowVersionInfo(); };
    hooks.IconAnimate = [this](QChar letter, bool on) {
        if (on)
            StartIconAnimate(QString(letter));
        else
            StopIconAnimate(false); // a tool's run ends on its still icon
    };
}

QString TBuMainForm::EditBackupTask(const QString &taskFile)
{
    // The task window edits the task (or a new one when no file is given); a saved task is
    // listed and shown.
    TMainWindowLinks &links = MainWindowLinks();
    linkAutoTasks(links);
    links.StartBackup = [this](const QString &file) {
        if (!m_runActive)
            runDirect(file);
    };
    linkScheduleCommands(links);
    SetTaskCommandLinks(links, m_program->Context, *m_toolHooks);
    // a new task goes through the wizard when the settings say so
    const QString saved = taskFile.isEmpty() && m_program->Context.Settings.OtherSettings.UseWizard
        ? NewTaskWithWizard(m_program->Context, &m_program->Config.TaskWindow, this)
        : ::EditBackupTask(m_program->Context, taskFile, &m_program->Config.TaskWindow, this);
    links = TMainWindowLinks();
    if (m_autoTasksChanged) {
        // the automatic backups run the task under its new name from now on
        m_autoTasksChanged = false;
        SaveConfig();
        BuildTaskMenu();
    }
    if (!saved.isEmpty() && FileExists(saved))
        AddBackupTask(saved);
    return saved;
}

void TBuMainForm::SetCurrentTask(const QString &taskFile)
{
    if (!FileExists(taskFile))
        return;
    AddBackupTask(taskFile);
}

void TBuMainForm::SelectTask(const QString &taskFile) { SetCurrentTask(taskFile); }

void TBuMainForm::ApplyStartStyle(bool darkOption, bool darkSetting)
{
    SetDarkStyleName(DarkStyleName);
    ::ApplyStartStyle(darkOption, darkSetting);
}

void TBuMainForm::KeepGlyphSizes(bool keep)
{
    // the application's tag is the flag the dialogs look at after their construction
    Application().SetTag(keep ? 1 : 0);
}

void TBuMainForm::FirstStart()
{
    const QString text = gtx("The program was started for the first time on your computer.\r\n"
                             "Do you want to use the default program preferences\r\n"
                             "or import formerly exported program preferences and task files?");
    const int r = ShowSelectDialog(FormCaptionText(QString()), text, TMsgDlgType::Confirmation, {},
                                   TButtonArray{gtx("Default"), gtx("Import")},
                                   gtx("Customize the program preferences"));
    if (r >= 0) {
        if ((r & 0xFF) == 1)
            ImportSettings(true);
        if ((r & 256) != 0)
            EditSettings(Ord(TPrefsPage::Copy));
    }
    // Saved at once, whatever the answer (cancelling goes on with the defaults, which the end of
    // the program would save anyway): a second start while this one runs, a scheduled one say,
    // finds the settings and asks no first-start question.
    SaveConfig();
}

void TBuMainForm::CloseForSessionEnd()
{
    // the active (modal) window first, then every other window of the program but this one,
    // which stays for the backups and their end
    if (QWidget *active = QApplication::activeModalWidget())
        active->close();
    else if (QWidget *w = QApplication::activeWindow(); w && w != this)
        w->close();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->isWindow())
            w->close();
}

void TBuMainForm::ErrorBox(const QString &text) { ErrorDialog(text); }

void TBuMainForm::KeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5 && m_schedPage && m_schedPage->isVisible()) {
        ShowSchedulerPage(m_schedPage->SelectedTaskIndex());
        event->accept();
        return;
    }
    const TMainKeyAction a =
        MainKeyAction(event->key(), event->modifiers(), sbBackup->isChecked(), focusWidget() == paTaskLog);
    switch (a.Kind) {
    case TMainKey::None: return;
    case TMainKey::AutoPage: ShowAutoBackups(); break;
    case TMainKey::ShowAutoBackup: ShowAutoBackups(a.Arg); break;
    case TMainKey::ToolsPage: ShowToolsPage(a.Arg); break;
    case TMainKey::EditTask:
        if (m_info.Shown && !m_info.File.isEmpty())
            EditBackupTask(m_info.File);
        break;
    case TMainKey::MoveDown: moveDown(); break;
    case TMainKey::MoveUp: moveUp(); break;
    case TMainKey::StartSelected: StartSelectedTasks(); break;
    case TMainKey::ShowTaskLog: showCurrentLog(); break;
    case TMainKey::BackupPage: ShowMainWindow(TMainPage::Backup); break;
    case TMainKey::OpenMenu: sbMenu->click(); break;
    case TMainKey::HelpOverview: ShowHelpTopic(); break;
    case TMainKey::HelpContext: ShowHelpTopic(QStringLiteral("orv-panel.html")); break;
    case TMainKey::CloseWindow: close(); break;
    case TMainKey::SchedulerPage: ShowSchedulerPage(-1); break;
    default: return; // the pages of later versions
    }
    event->accept();
}

bool TBuMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // The keys of the table come to KeyDown before any mnemonic or shortcut takes them.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (MainKeyAction(key->key(), key->modifiers(), sbBackup->isChecked(), focusWidget() == paTaskLog).Kind
            != TMainKey::None)
            event->accept();
    }
    if (meBackupDesc && watched == meBackupDesc->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        editDescription();
        return true;
    }
    return TForm::eventFilter(watched, event);
}

bool TBuMainForm::CloseQuery() { return !m_runActive; }

void TBuMainForm::closeEvent(QCloseEvent *event)
{
    if (m_runActive) {
        event->ignore();
        return;
    }
    m_program->Config.SysTray = cbSysTray->isChecked();
    if (isVisible()) {
        if (m_autoPage && m_autoPage->isVisibleTo(this))
            m_autoPage->StoreCurrent();
        UpdateStartupShortcut();
    }
    if (!m_closing && keepsRunningInBackground()) {
        // keeps running in the notification area: what the window changed is saved, and the
        // automatic backups that wait for their time start again
        SaveConfig();
        hide();
        BuildTaskMenu();
        AddNotifyIcon(MainConsts::rsOrvane(), MainConsts::rsRemainsActive(), ProgramVersionText(3));
        m_program->Scheduler.ScheduleEnabled = Control().WaitActive;
        event->ignore();
        return;
    }
    SaveConfig();
    TForm::closeEvent(event);
    if (event->isAccepted()) {
        m_closing = true;
        m_program->EndProgram();
    }
}

void TBuMainForm::EditSettings(int page)
{
    TPrefsContext context{m_program->Config.DefTaskDir, m_program->UserDataDir, m_program->ProgramName};
    const TSettingsPlace old = CurrentSettingsPlace(m_program->Context);
    if (!ShowPrefsDialog(page, m_program->Context, context))
        return;
    lbMyBackups->viewport()->update();
    QString message;
    if (!MoveSettingsFolder(m_program->Context, old, message))
        ErrorDialog(message);
    Control().IniName = m_program->Context.IniName;
    // the update check and its proxy live beside the language, not in the configuration
    if (m_program->Context.Settings.StartSettings.UpdateChg) {
        try {
            SaveUpdateSettings(m_program->Context.CfgFileName, m_program->Context.PasswordKey, m_program->Context.Settings.StartSettings);
        } catch (const std::exception &e) {
            ErrorDialog(QString::fromLocal8Bit(e.what()));
        }
    }
    if (SaveConfig())
        SavePrinterSettings(m_program->Context.IniName, QStringLiteral("Printer"), m_program->Context.Settings.PrinterSettings);
    if (m_program->Context.Settings.ViewSettings.WindowActions.contains(TWindowAction::ToolTips))
        SetShowHintAll(this, m_program->Context.Settings.ViewSettings.ShowToolTips);
    ApplyFolderSettings(m_program->Context, m_program->Config.DefTaskDir);
    fillStatusBar();
}

bool TBuMainForm::SaveConfig()
{
    syncListFromWidget();
    if (isVisible())
        SaveFormPosition(m_program->Config.FormPos, this);
    QString error;
    if (!m_program->Config.SaveToIni(Control(), error)) {
        ErrorDialog(error);
        return false;
    }
    SaveToolWindowSettings();
    return true;
}

bool TBuMainForm::keepsRunningInBackground() const
{
    // the box is usable only where a notification area can hold the program
    return cbSysTray && cbSysTray->isEnabled() && cbSysTray->isChecked();
}

void TBuMainForm::UpdateQuitButton()
{
    if (!sbExit || !cbSysTray)
        return;
    const bool background = keepsRunningInBackground();
    const QString hint = background ? gtx("Move Orvane to background") : gtx("Close Orvane");
    sbExit->setText(background ? gtx("Standby") : gtx("End"));
    SetHint(sbExit, hint);
    if (m_mainMenu)
        if (QAction *a = m_mainMenu->findChild<QAction *>(QStringLiteral("pmiClose")))
            a->setText(hint);
}

void TBuMainForm::EndProgram()
{
    m_closing = true;
    if (isVisible()) {
        close();
    } else {
        SaveConfig();
        m_program->EndProgram();
    }
}
