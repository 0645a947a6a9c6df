// The page "Backup schedules" of the main window: its links to the automatic backups of the
// configuration, the schedules added from the information pane, the autostart entry.
#include "MainForm.h"
#include "MainFormParts.h"
#include "PrefsDialog.h"
#include "MainWindowConsts.h"
#include "AutoBackupsPage.h"
#include "TaskWindowLinks.h"
#include "foundation/ProgramSettings.h"
#include "foundation/GetText.h"
#include "foundation/FormatSettings.h"
#include "foundation/LanguageList.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinShell.h"
#include "platform/WinPath.h"
#include "tasks/ui/BackupForm.h"
#include "ui/Application.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"
#include "foundation/AutoTask.h"

#include <QCoreApplication>
#include <QToolButton>

using namespace MainWindowConsts;
using namespace mainform;

// Builds the page hidden and gives it its links as lambdas on this window, so it needs nothing of
// TBuMainForm itself. It must run after createInfoPane, since the two schedule buttons connected
// at the end are made there.
void TBuMainForm::createAutoPage()
{
    TAutoPageLinks links;
    // The check box pointer is null while the controls are made anew for another language, so both
    // links test it: a call in that time gets false or does nothing.
    links.KeepRunning = [this] { return cbSysTray && cbSysTray->isChecked(); };
    links.SetKeepRunning = [this](bool on) {
        if (cbSysTray)
            cbSysTray->setChecked(on);
    };
    links.RunEntry = [this](int number) { runAutoEntry(number); };
    links.EditTask = [this](const QString &file) { return EditBackupTask(file); };
    links.ShowLog = [this](const QString &file) { ShowLogFile(file, false); };
    links.OpenBackupPage = [this](const QString &file) {
        AddBackupTask(file);
        ShowMainWindow(TMainPage::Backup);
    };
    // A schedule added, changed or removed shows in the pane of the task it starts at once.
    links.Changed = [this] {
        BuildTaskMenu();
        showFocusedEntry();
    };
    m_autoPage = new TAutoBackupsPage(this, m_program->Config.AutoTasks, m_program->Context, links);
    // The right margin is 8: with a default width of 800 the page is 652 wide and ends at 792, as
    // the information pane does.
    SetBounds(m_autoPage, 140, 48, m_defWidth - 148, 454);
    SetAnchors(m_autoPage, akAll);
    m_autoPage->hide();
    connect(bbBuAddSchedule, &QPushButton::clicked, this, [this] {
        AddSchedule(ControlBottomLeft(bbBuAddSchedule), m_info.File, false);
    });
    connect(bbBuEditSchedule, &QPushButton::clicked, this, [this] {
        // the entry chosen in the task's list of schedules
        QList<int> entries;
        // The list holds only text, so the entry numbers are fetched again, parallel to the lines.
        // They count from 1: with entries 3 and 7, row 1 gives number 7 and thus index 6.
        ScheduleLines(m_program->Config.AutoTasks, m_info.File, &entries);
        const int row = lbTimeSched->currentRow();
        // The line shown for a task without schedules also has a row, so a row of 0 alone does not
        // prove that an entry exists.
        if (row >= 0 && row < entries.size()) {
            RepointAutoTaskEntry(m_program->Config.AutoTasks, entries[row] - 1, m_info.File);
            ShowAutoBackups(entries[row] - 1);
        }
    });
}

void TBuMainForm::ShowAutoBackups(int index)
{
    if (!isVisible())
        show();
    if (isMinimized())
        showNormal();
    // Needed because calls also come from the pane and after a language change, not just from a
    // click on the button; being auto-exclusive, it releases the other page buttons.
    sbAuto->setChecked(true);
    laTitle->setText(gtx("Backup schedules"));
    showBackupControls(false);
    m_autoPage->Open(index);
    raise();
    activateWindow();
}

// Returns true only when an entry was added and its page opened. With silent set the question is
// skipped, but a full list is still reported by a message.
bool TBuMainForm::AddSchedule(const QPoint &pos, const QString &taskFile, bool silent)
{
    if (taskFile.isEmpty())
        return false;
    if (!silent && !ConfirmDialogAt(pos, gtx("Add new schedule for this backup?")))
        return false;
    // What is being edited on the open page is stored before the list of entries changes and the
    // page moves to the new one. isVisibleTo stays true for the open page even while the main
    // window itself is hidden.
    if (m_autoPage && m_autoPage->isVisibleTo(this))
        m_autoPage->StoreCurrent();
    int index = -1;
    if (AddScheduleEntry(m_program->Config.AutoTasks, taskFile, &index) == TAddSchedule::Full) {
        ErrorDialogAt(pos, gtx("The maximum number of 16 backup schedules is exceeded!"));
        return false;
    }
    BuildTaskMenu();
    showFocusedEntry();
    ShowAutoBackups(index);
    return true;
}

void TBuMainForm::UpdateStartupShortcut()
{
    // Without a startup folder there is no place for the link, and nothing is done.
    const QString folder = GetStartupFolder();
    if (folder.isEmpty())
        return;
    const TAutoFlags flags = UpdateAutoFlags(m_program->Config.AutoTasks);
    // This method only gathers the data; the global function of the same name does the work. The
    // leading :: of that call is needed, as a plain name would find this method.
    TStartupLinkSpec spec;
    spec.ProgramFile = win::fromHostPath(QCoreApplication::applicationFilePath());
    // The link is named after the program file: Tool.exe gives Tool.lnk in the startup folder.
    spec.LinkFile = AddPathDelimiter(folder) + DelExt(ExtractFileName(spec.ProgramFile)) + QStringLiteral(".lnk");
    spec.ProfileFolder = GetAppDataFolder();
    spec.Description = ProgramVersionText(3);
    spec.AutoActive = flags.AutoActive;
    spec.KeepRunning = cbSysTray->isChecked();
    // The tasks are looked through for shadow copies only when the user is an administrator;
    // otherwise the link is not elevated in any case.
    spec.Elevated = IsAdminUser() && ActiveTaskUsesShadowCopies(m_program->Context, m_program->Config.AutoTasks);
    ::UpdateStartupShortcut(spec);
}

// The task window's links to the automatic backups: which start a task, their task renamed, a
// new one for a task.
void TBuMainForm::linkAutoTasks(TMainWindowLinks &links)
{
    // Gives numbers from 1, not indexes: matches at indexes 0 and 4 yield 1 and 5. Empty slots and
    // entries without a task name are passed over, and paths compare without regard to case.
    links.AutoTasksOf = [this](const QString &file) {
        QList<int> numbers;
        const auto &autos = m_program->Config.AutoTasks;
        for (size_t i = 0; i < autos.size(); ++i)
            if (autos[i] && !autos[i]->TaskName.isEmpty()
                && autos[i]->TaskPath.compare(file, Qt::CaseInsensitive) == 0)
                numbers << int(i) + 1;
        return numbers;
    };
    links.RetargetAutoTask = [this](int number, const QString &file) {
        auto &autos = m_program->Config.AutoTasks;
        // The number counts from 1, so 0 must be refused before it becomes index -1; an empty slot
        // is left alone as well.
        if (number < 1 || size_t(number) > autos.size() || !autos[number - 1])
            return;
        autos[number - 1]->TaskPath = file;
        // The name follows the file, so both change together: Photos.ini gives the name Photos.
        autos[number - 1]->TaskName = DelExt(ExtractFileName(file));
        m_autoTasksChanged = true;
    };
    links.FreeAutoTask = [this] { return GetFreeAutoTask(m_program->Config.AutoTasks); };
    links.SetAutoTask = [this](int index, const QString &file, TAutoStart mode, TDateTime time, quint32 days,
                               bool resume) {
        // The open page's edits go into the entries first, so that the entry set next is not
        // overwritten by them later.
        if (m_autoPage && m_autoPage->isVisibleTo(this))
            m_autoPage->StoreCurrent();
        SetAutoTaskEntry(m_program->Config.AutoTasks, index, file, mode, time, days, resume);
        m_autoTasksChanged = true;
        // a backup that waits for its time needs the program running after the window closes
        if (cbSysTray && UpdateAutoFlags(m_program->Config.AutoTasks).WaitActive)
            cbSysTray->setChecked(true);
    };
}
