// The tools page of the main window: its links to the restore, verify and clean-up windows.
#include "MainForm.h"
#include "ToolsPage.h"
#include "AutoBackupsPage.h"
#include "DesktopIconDlg.h"
#include "TaskSchedCmds.h"
#include "TaskSchedDlg.h"

#include "foundation/AutoTask.h"
#include "foundation/WinShell.h"
#include "platform/WinPath.h"

#include "foundation/ProgramSettings.h"
#include "foundation/OrvUtils.h"
#include "foundation/WinTask.h"
#include "ui/ShowMessageDlg.h"
#include "tools/ui/CleanupDlg.h"
#include "tools/ui/RestoreDlg.h"
#include "tools/ui/ToolWindows.h"
#include "tools/ui/VerifyDlg.h"
#include "ui/Anchors.h"

#include <QCoreApplication>
#include <QLabel>
#include <QToolButton>

// Builds the tools page hidden and gives it lambdas that create, edit, run and schedule restore,
// verify and clean-up tasks, each picking the window for the tool kind it is given. The windows
// share m_toolHooks, which is made first and also receives the scheduling lambda, so that page and
// windows open the same wizard. ShowToolsPage later swaps the page in for the backup controls and
// needs createToolsPage to have run. CreateTaskShortcut stands apart and gathers what a desktop
// shortcut to a backup task needs.
void TBuMainForm::createToolsPage()
{
    makeToolWindowHooks();
    TToolPageLinks links;
    // Creates a task and returns the name that the tool's window writes into its reference
    // argument.
    links.NewTask = [this](TToolKind kind, const QString &backupTask) {
        QString name;
        switch (kind) {
        case TToolKind::Restore:
            // Hooks and context go to the window before it is used. EditTask has no such call
            // because it passes both to the Show functions.
            m_toolHooks->Apply(*RestoreWindow(), m_program->Context);
            NewRestoreTask(backupTask, name);
            break;
        case TToolKind::Verify:
            m_toolHooks->Apply(*VerifyWindow(), m_program->Context);
            NewVerifyTask(backupTask, name);
            break;
        case TToolKind::Cleanup:
            m_toolHooks->Apply(*CleanupWindow(), m_program->Context);
            NewCleanupTask(backupTask, name);
            break;
        }
        return name;
    };
    links.EditTask = [this](TToolKind kind, const QString &taskFile) {
        QString name;
        switch (kind) {
        case TToolKind::Restore: ShowRestoreWindow(*m_toolHooks, m_program->Context, taskFile, name); break;
        case TToolKind::Verify: ShowVerifyWindow(*m_toolHooks, m_program->Context, taskFile, name); break;
        case TToolKind::Cleanup: ShowCleanupWindow(*m_toolHooks, m_program->Context, taskFile, name); break;
        }
        return name;
    };
    links.RunTask = [this](TToolKind kind, const QString &taskFile) {
        // Read at each run, so a changed waiting time counts from the next run on.
        const int wait = m_program->Context.Settings.ViewSettings.AutoWaitTime;
        switch (kind) {
        case TToolKind::Restore:
            m_toolHooks->Apply(*RestoreWindow(), m_program->Context);
            return RunRestoreTask(taskFile, wait, 0, TInteraction::Prompt);
        case TToolKind::Verify:
            m_toolHooks->Apply(*VerifyWindow(), m_program->Context);
            return RunVerifyTask(taskFile, LogModeFor(m_program->Context.Settings, 8), wait, 0, TInteraction::Prompt);
        // Clean-up leaves the switch and runs below it, which gives the lambda a return value on
        // every path.
        case TToolKind::Cleanup:
            break;
        }
        m_toolHooks->Apply(*CleanupWindow(), m_program->Context);
        return RunCleanupTask(taskFile, wait, 0, TInteraction::Prompt);
    };
    links.PerformAction = [this](TBuResult action) { m_program->PerformAction(action); };
    links.ScheduleTask = [this](TToolKind kind, const QString &taskFile) {
        // the scheduled-task wizard for a new task of the tool's kind
        quint32 status = 0;
        TWinTaskScheduler *scheduler = ProgramTaskScheduler(&status);
        if (!scheduler) {
            QString text;
            GetTaskSchedulerErrorText(status, text);
            ErrorDialog(text);
            return;
        }
        TTaskScheduleDialog *wizard = TaskScheduleDialog();
        wizard->InitTaskScheduler(scheduler);
        // Execute needs variables for these two numbers; they are not read afterwards.
        int taskNr = 0, trgNr = 0;
        wizard->Execute(-1, kind == TToolKind::Restore ? TOrvAction::Restore : kind == TToolKind::Verify ? TOrvAction::Verify : TOrvAction::Cleanup,
                        m_program->Context.TaskFolder, taskFile, QString(), taskNr, trgNr, false);
    };
    // the tool windows' own "Scheduled tasks" button opens the same wizard for their task file
    m_toolHooks->ScheduleTask = [schedule = links.ScheduleTask](QChar kind, const QString &taskFile) {
        // 'R' means restore, 'V' verify, and every other letter clean-up.
        schedule(kind == u'R' ? TToolKind::Restore : kind == u'V' ? TToolKind::Verify : TToolKind::Cleanup, taskFile);
    };
    links.ShowLog = [this](const QString &logFile) { ShowLogFile(logFile, false); };
    links.CurrentBackupTask = [this] { return m_program->Config.CurrentTask; };
    m_toolsPage = new TToolsPage(this, m_program->Config, links);
    // The folder is worked out when a page asks for it, so a ShortcutFolder set later still
    // counts.
    for (int i = 0; i < 3; ++i)
        m_toolsPage->Page(i)->DesktopFolder = [this] {
            return ShortcutFolder.isEmpty() ? GetDesktopFolder() : ShortcutFolder;
        };
    m_toolsPage->PageShown = [this] {
        // The callback does nothing until both the title label and the page exist.
        if (laTitle && m_toolsPage)
            laTitle->setText(m_toolsPage->Title());
    };
    // The right edge lies at 140 + m_defWidth - 148, which is 8 pixels short of the default width.
    // The scheduler page has the same bounds, so the two take turns in one place.
    SetBounds(m_toolsPage, 140, 48, m_defWidth - 148, 454);
    SetAnchors(m_toolsPage, akAll);
    m_toolsPage->hide();
}

void TBuMainForm::ShowToolsPage(int page)
{
    if (!isVisible())
        show();
    if (isMinimized())
        showNormal();
    // isVisibleTo() ignores whether the window itself is shown, so the automatic backups page
    // counts as open even in a hidden window. Its entries are stored before it is hidden.
    if (m_autoPage && m_autoPage->isVisibleTo(this))
        m_autoPage->StoreCurrent();
    showBackupControls(false);
    if (m_autoPage)
        m_autoPage->hide();
    sbTools->setChecked(true);
    m_toolsPage->show();
    m_toolsPage->ShowPage(page);
    raise();
    activateWindow();
}

bool TBuMainForm::CreateTaskShortcut(const QString &taskFile)
{
    if (taskFile.isEmpty())
        return false;
    // the automatic backups that have a task, by number
    QList<TAutoBackupName> autos;
    const auto &list = m_program->Config.AutoTasks;
    // A slot can be null or lack a task and is then skipped, but the numbers still follow the
    // slots: with slots 0 and 2 filled the list holds 1 and 3.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && !list[i]->TaskPath.isEmpty())
            autos.append({int(i) + 1, list[i]->TaskName});
    TShortcutTarget target;
    target.DesktopFolder = ShortcutFolder.isEmpty() ? GetDesktopFolder() : ShortcutFolder;
    target.ProgramFile = win::fromHostPath(QCoreApplication::applicationFilePath());
    target.TaskFolder = m_program->Context.TaskFolder;
    return CreateBackupShortcut(taskFile, AutoBackupList(autos), target);
}
