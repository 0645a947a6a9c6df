// The task window's entry points: a new task through the wizard or empty, the ready-made task
// for a mail-client profile, and the functions that open the window for the main window and the
// command line.
#include "BackupForm.h"
#include "WizardDlg.h"

#include "tasks/MailProfileTask.h"
#include "tasks/WizardTask.h"

#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "foundation/WinApiUtils.h"
#include "platform/WinPath.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShowMessageDlg.h"
#include "foundation/ProgramContext.h"
#include "tasks/ui/TaskFileFilter.h"
#include "ui/DialogPaths.h"
#include "ui/FileDialogs.h"

#include <QFileDialog>

namespace {

// The texts are functions, not constants, so gtx looks each one up when it is needed and not while
// the program is still starting.
QString rsSelectProfile() { return gtx("Select Thunderbird profile folder to be backed up"); }
QString rsSelectDest() { return gtx("Select destination directory"); }
QString rsSaveTask() { return gtx("Save current task"); }
QString rsErrorSaving() { return gtx("Error saving task \"%s\"!"); }

} // namespace

// Runs in two steps: ApplyWizardTask first, then the handover of the schedule to the main window.
// When the first step fails the schedule is left alone, so no automatic entry is made for a task
// that could not be applied. A negative AutoNr means the task has no schedule, and without a
// SetAutoTask link that step is skipped.
bool MakeWizardTask(TTaskEditor &Editor, const TBackupTask &Task)
{
    if (!ApplyWizardTask(Editor, Task))
        return false;
    const TMainWindowLinks &links = MainWindowLinks();
    if (Task.AutoNr >= 0 && links.SetAutoTask)
        links.SetAutoTask(Task.AutoNr, Task.NewTaskName, Task.AutoMode, Task.AutoTime, Task.AutoDays, Task.Resume);
    return true;
}

// Fills the form but does not show it; the caller does that. The result is mrYes for a task from
// the wizard and mrNo for an empty one. With any other result the function returns before the
// editor or the pages are touched.
int TBackupForm::NewTask(const QString &TargetDir, bool FtpTarget, const TFtpParams &FtpSettings, bool UseWizard)
{
    TBackupTask task;
    task.TargetDir = TargetDir;
    task.FtpTarget = FtpTarget;
    task.FtpSettings = FtpSettings;
    // Without the wizard the answer counts as mrNo and leads to the empty task. RunWizard, when
    // set, takes the place of the real dialog.
    const int result = !UseWizard ? mrNo : RunWizard ? RunWizard(task) : ShowWizardDialog(Program, task);
    if (result == mrYes) {
        if (!MakeWizardTask(Editor, task)) {
            // the task the wizard made stays in the window, to be saved elsewhere
            ErrorBox(SafeFormat(gtx("Could not write the task file \"%s\"!"), task.NewTaskName));
            Editor.SetEditStatus(TEditStatus::Changed);
        } else
            SavedTaskName = task.NewTaskName;
    } else if (result == mrNo) {
        Editor.ClearTask();
    } else
        return result;
    m_prepared = true;
    fillDestination();
    FillSourceList();
    updateCaption();
    showSourcePages();
    return result;
}

// Asks in turn for the profile folder, the destination and the task file. Cancelling one of them
// returns false and leaves Name as it was. Name goes in as the suggested file and comes out as the
// chosen one; true means that a file was chosen, even if writing it failed and the error was
// shown.
bool TBackupForm::NewTbTask(QString &Name)
{
    const QString docs = Program.UserDocsDir;
    QString start = MailProfileStartFolder(GetUserAppDataDir(), GetUserProfileDir());
    if (start.isEmpty())
        start = docs;
    QString profile;
    // An empty profile stands for a cancelled choice on both paths, so a refused dialog clears
    // whatever it may have put there.
    if (PickFolder)
        profile = PickFolder(rsSelectProfile(), start);
    else if (!SelectDirectory(rsSelectProfile(), false, false, start, profile))
        profile.clear();
    if (profile.isEmpty())
        return false;
    const QString destStart = MailProfileDestStart(DestCombo->currentText(), docs);
    QString dest;
    if (PickFolder)
        dest = PickFolder(rsSelectDest(), destStart);
    else if (!SelectDirectory(rsSelectDest(), false, false, destStart, dest))
        dest.clear();
    if (dest.isEmpty())
        return false;
    QString name = PickSaveFile ? PickSaveFile(rsSaveTask(), dialogFolder(), Name)
                                : AskFileName(this, true, rsSaveTask(), Name.isEmpty() ? dialogFolder() : Name,
                                              BackupTasksFilter(),
                                              QStringLiteral("buj"));
    if (name.isEmpty())
        return false;
    // Only a name without an extension is completed: "mail" becomes "mail.buj", while "mail.xyz"
    // stays.
    if (GetExt(name).isEmpty())
        name += QStringLiteral(".buj");
    QString error;
    if (!WriteMailProfileTask(name, profile, dest, Editor.Settings().DriveId, error))
        ErrorBox(SafeFormat(rsErrorSaving(), name)); // the caller's open reports what is left
    Name = name;
    return true;
}

// Unsaved changes are settled first, because opening the new file replaces the task in the editor.
// SavedTaskName is set only after the open succeeded.
void TBackupForm::TbTaskItemClick()
{
    if (QuerySaveChanges() >= qsCancel)
        return;
    pcMain->setCurrentWidget(tsDirectories);
    QString name = Editor.Task.ActTaskName;
    if (!NewTbTask(name))
        return;
    if (OpenTaskFile(name))
        SavedTaskName = name;
    showSourcePages();
}

// The file must exist on disk, so a task that was named but never written gives an empty result.
QString TBackupForm::ShownTaskName() const
{
    const QString name = Editor.Task.ActTaskName;
    return !name.isEmpty() && FileExists(name) ? name : QString();
}

QString EditBackupTask(const TProgramContext &Program, const QString &TaskFile, TTaskWindowSettings *Settings, QWidget *Parent,
                       int Page)
{
    TBackupForm form(Program, Settings, Parent);
    // The file and the page have to be set before ShowModal, which returns only when the window is
    // closed.
    form.ActTaskName = TaskFile;
    form.ShowPageIndex = Page;
    form.ShowModal();
    return form.ShownTaskName();
}

QString NewBackupTask(const TProgramContext &Program, TTaskWindowSettings *Settings, QWidget *Parent, const QString &TargetDir, bool FtpTarget,
                      const TFtpParams &FtpSettings, bool UseWizard, const std::function<int(TBackupTask &)> &Wizard)
{
    TBackupForm form(Program, Settings, Parent);
    // Set before NewTask, which looks at RunWizard to choose between it and the dialog.
    form.RunWizard = Wizard;
    const int r = form.NewTask(TargetDir, FtpTarget, FtpSettings, UseWizard);
    if (r != mrYes && r != mrNo)
        return {};
    form.ShowModal();
    return form.ShownTaskName();
}

bool NewMailProfileTask(const TProgramContext &Program, TTaskWindowSettings *Settings, QWidget *Parent, QString &Name)
{
    // This form is never shown. It only lends NewTbTask its destination box, its settings and a
    // parent for the dialogs.
    TBackupForm form(Program, Settings, Parent);
    return form.NewTbTask(Name);
}
