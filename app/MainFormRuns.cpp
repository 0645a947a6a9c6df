// The runs the main window starts: the selected tasks (directly, or as child runs in sequence or
// in parallel), the automatic backups from the notification menu, and the error status after them.
#include "MainForm.h"
#include "MainFormParts.h"
#include "PrefsDialog.h"
#include "StartDlg.h"
#include "MainConsts.h"
#include "MainWindowConsts.h"
#include "TrayIconImages.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/FormatSettings.h"
#include "foundation/InitProg.h"
#include "foundation/LanguageList.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "tasks/ui/BackupForm.h"
#include "ui/Application.h"
#include "ui/SelectDlg.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"
#include "app/StartImmDlg.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"
#include "foundation/AutoTask.h"
#include <QCursor>
#include <QTimer>
#include <QToolButton>

using namespace MainWindowConsts;
using namespace mainform;

namespace {

// Quotes keep a name with a space or comma together as one entry of the list given to RunTaskList:
// "C:\My Tasks\a.buj" gets them, C:\Tasks\a.buj stays as it is.
QString quoted(const QString &file)
{
    return file.contains(QLatin1Char(' ')) || file.contains(QLatin1Char(','))
               ? QLatin1Char('"') + file + QLatin1Char('"')
               : file;
}

} // namespace

// The child runs are looked at twice a second until the last one has ended.
void TBuMainForm::watchChildRuns()
{
    // The timer is created here but not started. startChildren starts it without a null check, so
    // this method has to run first.
    m_childTimer = new QTimer(this);
    m_childTimer->setInterval(500);
    connect(m_childTimer, &QTimer::timeout, this, [this] {
        // A false result means that no child run is left to watch. updateButtons follows in that
        // case too, so the buttons also reflect the end of the last run.
        if (!Control().PollChildRuns())
            m_childTimer->stop();
        updateButtons();
    });
}

// A single task is run by this program itself, several as child runs. While child runs are active,
// even a single task is started as a child, after the question about sequence or parallel.
void TBuMainForm::StartSelectedTasks()
{
    TMainConfig &c = m_program->Config;
    if (c.CurrentTask.isEmpty() || m_runActive)
        return;
    const QStringList files = selectedTaskFiles();
    if (!Control().ChildRunsActive() && files.size() <= 1) {
        if (!FileExists(c.CurrentTask)) {
            ErrorDialogAt(ControlTopRight(bbBuEditSchedule), SafeFormat(MainConsts::rsFileNotFound(), c.CurrentTask));
            return;
        }
        runDirect(c.CurrentTask);
        return;
    }
    const int r = ShowSelectDialogAt(ControlTopLeft(bbBuScheduler), bbBuStart->text().remove(QLatin1Char('&')),
                                     SafeFormat(rsBackupTasksSelected(), int(files.size())), TMsgDlgType::Confirmation, {},
                                     TButtonArray{rsInSequence(), rsInParallel()},
                                     rsStatusWindow() + QStringLiteral(": ") + rsCloseAutomatically());
    // The low byte is the button, 0 for in sequence and 1 for in parallel, and 256 is added when
    // the box for closing the status window is ticked. So 257 means parallel with automatic
    // closing.
    if (r < 0)
        return;
    QStringList existing;
    // Files that no longer exist are left out without a message, whereas the path for a single
    // task reports them.
    for (const QString &f : files)
        if (FileExists(f))
            existing << f;
    startChildren(existing, (r & 0xFF) == 1, (r & 256) != 0);
    showFocusedEntry();
}

// Returns when the task has ended. m_runActive is set first because StartSelectedTasks,
// runTrayTasks and runAutoEntry test it, which keeps them from starting a second run if events are
// handled during this one.
void TBuMainForm::runDirect(const QString &file)
{
    m_runActive = true;
    setElided(laRunning, rsRunning() + ExtractFileName(file));
    updateButtons();
    StartIconAnimate(QStringLiteral("B"));
    SetProgressInfo(QString(), DelExt(ExtractFileName(file)), 0);
    TRunControl &rc = Control();
    rc.BackupIsRunning = true;
    rc.TaskActive = true;
    rc.RunTaskList(quoted(file), rc.BuThPr, TInteraction::Prompt);
    rc.TaskActive = false;
    rc.BackupIsRunning = false;
    // The animation ends before updateErrorStatus is called, because that method leaves the tray
    // image alone while the animation timer is active.
    StopIconAnimate(true);
    laRunning->clear();
    m_runActive = false;
    updateErrorStatus();
    if (!m_closing)
        ShowTaskInfo(file);
    // a task file handed over while the run was busy opens now
    if (!rc.OpenTaskName.isEmpty()) {
        // The name is copied and cleared before the file is opened, so a name that arrives during
        // the opening is not wiped out.
        const QString handed = rc.OpenTaskName;
        rc.OpenTaskName.clear();
        m_program->OpenTaskFile(handed);
    }
}

void TBuMainForm::startChildren(const QStringList &files, bool parallel, bool closeStatus)
{
    QString program = m_program->Context.Identity->HostFile;
    if (program.isEmpty())
        program = m_program->Context.Identity->File;
    const QString prefix = ChildCommandPrefix(program, closeStatus ? QStringLiteral("delay") : QStringLiteral("wait"),
                                              Control().IniName);
    if (Control().StartChildRuns(prefix, files, parallel))
        m_childTimer->start();
}

void TBuMainForm::runTrayTasks(int number)
{
    const QString list = TaskMenuList(number, int(m_program->Config.AutoTasks.size()));
    if (list.isEmpty() || m_runActive)
        return;
    // confirmed at the mouse: backups only, or backups and then standby or hibernation
    const auto &autoTasks = m_program->Config.AutoTasks;
    // 0 stands for all entries and the others count from 1, so number 3 is autoTasks[2].
    const QString name = number == 0 ? gtx("all") : autoTasks[size_t(number - 1)]->TaskName;
    const int answer = ShowStartImmDialog(QCursor::pos(), name);
    if (answer == siCancel)
        return;
    m_runActive = true;
    Control().TaskActive = true;
    m_program->Scheduler.RunBackups(list, okRequest, Control().BuThPr, TInteraction::Delay);
    Control().TaskActive = false;
    m_runActive = false;
    // a run requested from the notification area while the program waits in the background
    // leaves the automatic backups waiting for their time
    if (!isVisible())
        m_program->Scheduler.ScheduleEnabled = Control().WaitActive;
    updateErrorStatus();
    // The error status is already up to date at this point, and the mode has to be set before
    // SuspendSystem is called.
    if (answer == siStandby || answer == siHibernate) {
        Control().SuspendMode = answer == siStandby ? TSuspendMode::Standby : TSuspendMode::Hibernate;
        m_program->SuspendSystem();
    }
}

// "Run unscheduled backup" of the automatic backups page: the page has asked already.
void TBuMainForm::runAutoEntry(int number)
{
    const QString list = TaskMenuList(number, int(m_program->Config.AutoTasks.size()));
    if (list.isEmpty() || m_runActive)
        return;
    // The same flags as in runTrayTasks guard the run, but it uses Prompt instead of Delay and no
    // standby follows.
    m_runActive = true;
    Control().TaskActive = true;
    m_program->Scheduler.RunBackups(list, okRequest, Control().BuThPr, TInteraction::Prompt);
    Control().TaskActive = false;
    m_runActive = false;
    updateErrorStatus();
}

void TBuMainForm::updateErrorStatus()
{
    sbErrorStatus->setVisible(m_program->Context.ErrorCount >= 1);
    // A stored value outside 0 to 2 falls back to 0: with 5, the item for 0 is ticked and its icon
    // is used.
    const int choice = m_program->Config.OldIcon >= 0 && m_program->Config.OldIcon <= 2 ? m_program->Config.OldIcon : 0;
    for (QAction *a : m_iconColourItems)
        a->setChecked(a->data().toInt() == choice);
    // Errors take precedence over the chosen icon. Without an animation timer the image is set at
    // once.
    if (!m_animTimer || !m_animTimer->isActive())
        setTrayImage(m_program->Context.ErrorCount > 0 ? QStringLiteral("BICA") : NotifyIconName(choice));
}

void TBuMainForm::errorStatusClicked()
{
    const int r = ShowSelectDialogAt(ControlBottomLeft(sbErrorStatus), ProgramVersionText(0), rsErrorsOccurred(),
                                     TMsgDlgType::Warning, {}, TButtonArray{rsYes(), rsIgnore()});
    if (r < 0)
        return;
    // Both buttons clear the count, so the status button is hidden before the log opens; leaving
    // the dialog without an answer keeps it.
    m_program->Context.ErrorCount = 0;
    updateErrorStatus();
    if ((r & 0xFF) == 0)
        showProgramLog(QStringLiteral("OrvErrors.log"));
}
