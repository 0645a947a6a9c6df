// The Task Scheduler page of the main window: its links to the task service, the wizard and the
// task windows.
#include "MainForm.h"
#include "DesktopIconDlg.h"
#include "AutoBackupsPage.h"
#include "SchedTaskList.h"
#include "SchedTasksPage.h"
#include "TaskSchedCmds.h"
#include "TaskSchedDlg.h"

#include "MainWindowConsts.h"

#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvConsts.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinTask.h"
#include "platform/WinPath.h"
#include "tasks/TaskSummary.h"
#include "tasks/ui/BackupForm.h"
#include "foundation/WinShell.h"
#include "ui/Anchors.h"
#include "ui/ShowMessageDlg.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>

// Builds the scheduler page hidden and gives it lambdas through which it reaches the program's
// configuration, file dialogs and log windows; the other methods show that page, look up or create
// scheduled tasks, and fill the command links. The work hangs on ProgramTaskScheduler: a null
// result means no connection, and its status becomes a readable text for a hint or an error box.
// createSchedPage must have run before ShowSchedulerPage and NewScheduledTask, which go straight
// to m_schedPage, while GetSchedIndex answers -1 as long as there is no page.
void TBuMainForm::createSchedPage()
{
    TSchedPageLinks links;
    links.Scheduler = [] { return ProgramTaskScheduler(); };
    links.Wizard = []() -> TTaskScheduleDialog * {
        TWinTaskScheduler *scheduler = ProgramTaskScheduler();
        // Null goes back to the caller instead of a wizard with no scheduler to work on.
        if (!scheduler)
            return nullptr;
        TTaskScheduleDialog *wizard = TaskScheduleDialog();
        wizard->InitTaskScheduler(scheduler);
        return wizard;
    };
    // The configuration is read at each call, so a later change of folder or current task reaches
    // the page without rebuilding it.
    links.TaskFolder = [this] { return m_program->Context.TaskFolder; };
    links.CurrentTask = [this] { return m_program->Config.CurrentTask; };
    links.ChooseBackupTasks = [this] {
        const QString current = m_program->Config.CurrentTask;
        const QString start = current.isEmpty() ? m_program->Context.TaskFolder : ExtractFilePath(current);
        // A text such as "Tasks|*.buj" becomes "Tasks (*.buj)", the notation Qt's file dialog
        // expects.
        const QString filter =
            SafeFormat(MainWindowConsts::rsBackupTasksFilter(), QStringLiteral("buj")).replace(QLatin1Char('|'), QStringLiteral(" ("))
            + QStringLiteral(")");
        QStringList files;
        // The dialog works with host paths and the program with its own, hence the conversion both
        // ways; a cancelled dialog gives an empty list.
        for (const QString &h : QFileDialog::getOpenFileNames(this, MainWindowConsts::rsSelectBackupTask(), win::toHostPath(start), filter))
            files << win::fromHostPath(h);
        return files;
    };
    links.OpenTaskFile = [this](const QString &file) { m_program->OpenTaskFile(file); };
    links.ShowTaskLog = [this](const QString &taskFile) { ShowLogFile(TaskLogFileName(m_program->Context, taskFile), false); };
    m_schedPage = new TSchedTasksPage(this, links);
    // The bare file name without folder; GetSchedIndex passes it on when it looks for a task
    // file's entry.
    m_schedPage->ProgramName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    SetBounds(m_schedPage, 140, 48, m_defWidth - 148, 454);
    SetAnchors(m_schedPage, akAll);
    m_schedPage->hide();
    // the page needs a connection to the task service
    quint32 status = 0;
    // The page exists even without a connection; only its button is disabled, with the reason as
    // hint.
    if (!ProgramTaskScheduler(&status)) {
        QString text;
        GetTaskSchedulerErrorText(status, text);
        sbTaskScheduler->setEnabled(false);
        SetHint(sbTaskScheduler, text);
    }
}

void TBuMainForm::ShowSchedulerPage(int index)
{
    if (!isVisible())
        show();
    if (isMinimized())
        showNormal();
    quint32 status = 0;
    // Tested before any page is switched, so a failure leaves the page that was showing in place.
    if (!ProgramTaskScheduler(&status)) {
        QString text;
        GetTaskSchedulerErrorText(status, text);
        ErrorDialog(text);
        return;
    }
    // Must come before the hide() below, after which isVisibleTo() would be false and the entries
    // would not be stored.
    if (m_autoPage && m_autoPage->isVisibleTo(this))
        m_autoPage->StoreCurrent();
    showBackupControls(false);
    if (m_autoPage)
        m_autoPage->hide();
    sbTaskScheduler->setChecked(true);
    laTitle->setText(gtx("Windows Task Scheduler"));
    m_schedPage->show();
    m_schedPage->UpdateTaskPage(index, 0);
    raise();
    activateWindow();
}

int TBuMainForm::GetSchedIndex(const QString &taskFile) const
{
    TWinTaskScheduler *scheduler = ProgramTaskScheduler();
    if (!scheduler || !scheduler->TaskFolder() || !m_schedPage)
        return -1;
    return SchedIndexOfTaskFile(*scheduler->TaskFolder(), m_schedPage->ProgramName, taskFile);
}

bool TBuMainForm::NewScheduledTask(const QStringList &taskFiles)
{
    quint32 status = 0;
    if (!ProgramTaskScheduler(&status)) {
        QString text;
        GetTaskSchedulerErrorText(status, text);
        ErrorDialog(text);
        return false;
    }
    return m_schedPage->NewScheduledTask(TaskFileList(taskFiles));
}

void TBuMainForm::linkScheduleCommands(TMainWindowLinks &links)
{
    links.AddSchedule = [this](const QPoint &pos, const QString &file, bool chosen) {
        // "Add" chosen in the task window needs no second question
        return AddSchedule(pos, file, chosen);
    };
    links.ShowAutoBackups = [this](int index) { ShowAutoBackups(index); };
    links.NewScheduledTask = [this](const QString &file) { return NewScheduledTask(QStringList{file}); };
    links.CreateShortcut = [this](const QString &file) { return CreateTaskShortcut(file); };
    links.CreateMultiShortcut = [this](const QString &name, const QString &description, const QString &tasks) {
        TShortcutTarget target;
        // A ShortcutFolder that is set takes the place of the desktop.
        target.DesktopFolder = ShortcutFolder.isEmpty() ? GetDesktopFolder() : ShortcutFolder;
        target.ProgramFile = win::fromHostPath(QCoreApplication::applicationFilePath());
        target.TaskFolder = m_program->Context.TaskFolder;
        // The leading :: names the function at global scope, so no member of the form can be
        // picked instead.
        return ::CreateMultiShortcut(name, description, tasks, target);
    };
}
