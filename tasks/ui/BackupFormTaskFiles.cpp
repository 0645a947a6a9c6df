// The task files of the task window: the save question, the checks before a save or a start,
// new, open, save, save as, start, import, export and the version count.
#include "BackupForm.h"
#include "BackupFormParts.h"
#include "OptionPages.h"

#include "tasks/TaskChecks.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringObjectList.h"
#include "ui/CryptPwdDlg.h"
#include "ui/PasswordDlg.h"
#include "ui/SelectDlg.h"
#include "ui/SelectListItemsDlg.h"
#include "ui/ShowMessageDlg.h"
#include "foundation/ProgramContext.h"
#include "tasks/ui/TaskFileFilter.h"
#include "ui/FileDialogs.h"

using namespace TaskEditorConsts;
using namespace backupform;

namespace {

// Each text is a function, so gtx runs when the text is needed and not during static
// initialization.
QString rsSelectTask() { return gtx("Select backup task"); }
QString rsSaveCurrentTask() { return gtx("Save current task"); }
QString rsImportTask() { return gtx("Import directories from other task"); }
QString rsExportTitle() { return gtx("Select directories to be exported"); }
QString rsExportText() { return gtx("A new backup task containing all selected directories will be created"); }
QString rsExportSave() { return gtx("Save as new task for selected directories"); }
QString rsNoDirsSelected() { return gtx("No directories selected!"); }
QString rsReadOnlyTask() { return gtx("The loaded task file is read only, save task using another name!"); }
// A translation must keep the %s: SafeFormat puts the name of the task file there.
QString rsTaskPwdPrompt() { return gtx("To overwrite the task file:\r\n%s\r\nrequires a password!"); }
QString rsUnauthorized() { return gtx("Unauthorized attempt to overwrite the taskfile!"); }
QString rsResetCount() { return gtx("Reset backup version count?"); }
QString rsFixedPwdQuestion()
{
    return gtx("This task is using a fixed password for encryption!\r\nHow should the password be processed?");
}
QString rsRetain() { return gtx("Retain"); }
QString rsEdit() { return gtx("Edit"); }
QString rsClear() { return gtx("Clear"); }
QString rsFileEncryption() { return gtx("File encryption"); }

} // namespace

// ---- task files ----------------------------------------------------------------------------

QString TBackupForm::dialogFolder() const
{
    // The folder of the task shown is preferred while it exists. An unnamed task, or one whose
    // folder is gone, falls back to the program's task folder.
    const QString folder = ExtractFilePath(Editor.Task.ActTaskName);
    if (!folder.isEmpty() && DirectoryExists(folder, true))
        return folder;
    return Program.TaskFolder;
}

// Takes the focus from the box being edited and gives it back, so that a box which commits its
// text on losing the focus does so before the task is read. Without this, a save by shortcut could
// miss what was typed last.
void TBackupForm::takeOverTypedValue()
{
    // a command reached by its key or from a menu leaves the keyboard where it is
    QWidget *box = focusWidget();
    if (!box || !isAncestorOf(box))
        return;
    box->clearFocus();
    box->setFocus(Qt::OtherFocusReason);
}

// Tells whether the caller may replace the task shown; callers go on only with a result below
// qsCancel. A hidden window or an unchanged task gives qsContinue without a question. A refused
// check, a wrong password or a failed save gives qsCancel, just as cancelling the question does,
// so that unsaved work stays in the window.
int TBackupForm::QuerySaveChanges()
{
    // This must come before the status test: taking over a typed value can turn the status to
    // Changed.
    if (isVisible())
        takeOverTypedValue();
    if (!isVisible() || Editor.EditStatus() != TEditStatus::Changed)
        return qsContinue;
    pcMain->setCurrentIndex(0);
    const QString name = Editor.Task.ActTaskName;
    const QString text = Editor.CaptType == TACaptionType::New || name.isEmpty()
        ? rsSaveNewTask()
        : SafeFormat(rsSaveChangedTask(), ExtractFileName(name));
    const TModalResult r = YesNoCancelDialogAt(processPos(), text, TMsgDlgBtn::No);
    if (r == mrYes) {
        if (!Editor.Checks.CheckTaskSettings() || !Editor.Checks.ConfirmRiskyOptions(TaskCheckConsts::rsSaveQuestion()))
            return qsCancel;
        // Only a backup task that has a name is written back to its own file. Others need a name
        // first and go through SaveTaskAs, which does its own checks and messages.
        if (Editor.CaptType == TACaptionType::BuTask && !name.isEmpty()) {
            if (!checkTaskPassword())
                return qsCancel;
            if (!Editor.SaveCurrentTask()) {
                ErrorBox(rsSaveFailedKept());
                return qsCancel;
            }
            SavedTaskName = Editor.Task.ActTaskName;
            updateCaption();
            return qsContinue;
        }
        return SaveTaskAs(false) ? qsContinue : qsCancel;
    }
    if (r == mrNo) {
        if (Editor.CaptType == TACaptionType::BuTask && !name.isEmpty()) {
            // Nothing is written here. Marking the given-up changes as saved keeps the next call
            // from asking about them again.
            Editor.SetEditStatus(TEditStatus::Saved);
            return qsContinue;
        }
        return qsNotSaved;
    }
    return qsCancel;
}

// Hands the destination and the selection state of the window to the checks and returns their
// verdict; on false the save or start must not go on. Suffix is the question of the pending
// action, so a save and a start pass different texts.
bool TBackupForm::checkTask(const QString &Suffix)
{
    Editor.Settings().Destination = DestCombo->currentText();
    Editor.Checks.SourceItemSelected = SelectedDirBox->currentRow() >= 0;
    const bool ok = Editor.Checks.CheckTask(Suffix);
    // the check may have cleaned the destination
    if (DestCombo->currentText() != Editor.Settings().Destination) {
        // The flag is set just around this one write, so that a handler which looks at it can tell
        // the corrected destination from typing.
        m_filling = true;
        DestCombo->setEditText(Editor.Settings().Destination);
        m_filling = false;
    }
    return ok;
}

// True when the task has no password or the typed one matches it exactly, case included. A
// cancelled prompt is treated like a wrong entry and brings the same error. It has to run before
// the task's own file is written over.
bool TBackupForm::checkTaskPassword()
{
    const QString pwd = Editor.Settings().TaskPwd;
    if (pwd.isEmpty())
        return true;
    QString typed;
    if (InputPasswordStrAt(processPos(), rsSaveCurrentTask(), SafeFormat(rsTaskPwdPrompt(), Editor.Task.ActTaskName), typed)
        && typed == pwd)
        return true;
    ErrorBox(rsUnauthorized());
    return false;
}

void TBackupForm::NewTaskItemClick()
{
    if (QuerySaveChanges() >= qsCancel)
        return;
    NewTask(DestCombo->currentText(), rbFtp->isChecked(), Editor.Settings().FtpPar,
            Program.Settings.OtherSettings.UseWizard);
}

// Opens the file and fills the window from the editor, also after a failed open, so that the
// window shows what the editor holds then. It doesn't ask about unsaved changes: the caller must
// have settled that, as OpenTaskItemClick does with QuerySaveChanges and StartBtnClick by testing
// for the Saved status.
bool TBackupForm::OpenTaskFile(const QString &FileName)
{
    const bool ok = Editor.OpenTask(FileName);
    if (ok && m_settings) {
        // Removing the name before putting it in front moves a listed task up instead of listing
        // it twice. The loop then drops names from the end, the ones opened longest ago.
        m_settings->RecentTasks.removeAll(FileName);
        m_settings->RecentTasks.prepend(FileName);
        while (m_settings->RecentTasks.size() > MaxRecentTasks)
            m_settings->RecentTasks.removeLast();
    }
    fillDestination();
    FillSourceList();
    updateCaption();
    return ok;
}

void TBackupForm::OpenTaskItemClick()
{
    if (QuerySaveChanges() >= qsCancel)
        return;
    // When PickOpenFile is set, it answers in place of the file dialog. An empty name means that
    // nothing was chosen, and the task shown stays.
    const QString file = PickOpenFile
        ? PickOpenFile(rsSelectTask(), dialogFolder())
        : AskFileName(this, false, rsSelectTask(), dialogFolder(), BackupTasksFilter(), QStringLiteral("buj"));
    if (!file.isEmpty())
        OpenTaskFile(file);
    showSourcePages();
}

// Writes the task to its own file where that is possible and goes to SaveTaskAs otherwise. It
// returns no result: StartBtnClick learns the outcome from the edit status and the task name
// afterwards.
void TBackupForm::SaveTaskItemClick()
{
    takeOverTypedValue();
    if (!checkTask(TaskCheckConsts::rsSaveQuestion()))
        return;
    const QString name = Editor.Task.ActTaskName;
    if (Editor.CaptType != TACaptionType::BuTask || name.isEmpty()) {
        SaveTaskAs(false);
        return;
    }
    // The attribute is tested before the password, so nobody has to type a password for a file
    // that can't be written anyway. SaveTaskAs(true) also asks what becomes of a fixed encryption
    // password in the copy.
    if (FileExists(name) && (FileGetAttr(name, true) & faReadOnly)) {
        InfoDialogAt(processPos(), rsReadOnlyTask());
        SaveTaskAs(true);
        return;
    }
    if (!checkTaskPassword())
        return;
    if (!Editor.SaveCurrentTask()) {
        ErrorBox(rsSaveFailedKept());
        return;
    }
    SavedTaskName = Editor.Task.ActTaskName;
    updateCaption();
}

void TBackupForm::SaveTaskAsItemClick() { SaveTaskAs(true); }

void TBackupForm::StartBtnClick()
{
    const std::function<void(const QString &)> start = MainWindowLinks().StartBackup;
    if (!start || Editor.Sources().Count() == 0)
        return;
    takeOverTypedValue();
    // the run reads the task file: what the window shows is saved first (the save checks the
    // task), a task saved already (also one the wizard has just made) is checked here
    if (Editor.EditStatus() == TEditStatus::Changed || ShownTaskName().isEmpty()) {
        const QString name = Editor.Task.ActTaskName;
        const QString text = Editor.CaptType == TACaptionType::New || name.isEmpty()
            ? rsSaveNewTask()
            : SafeFormat(rsSaveChangedTask(), ExtractFileName(name));
        if (!ConfirmDialogAt(StartBtn->mapToGlobal(QPoint(0, StartBtn->height())), text))
            return;
        SaveTaskItemClick();
        // A status that is still Changed, or a name that is still missing, shows that the save was
        // refused, cancelled or failed; the run would then read an outdated file or none.
        if (Editor.EditStatus() == TEditStatus::Changed || ShownTaskName().isEmpty())
            return;
    } else if (!checkTask(TaskCheckConsts::rsExecuteQuestion()))
        return;
    const QString file = ShownTaskName();
    // Page and row are noted before the run because the reload below fills the source list anew.
    const int page = pcMain->currentIndex();
    const int row = Editor.Selected;
    start(file);
    // the run wrote its counters (version count, last backup, totals) into the file: a later
    // save must not put the old ones back
    if (isVisible() && Editor.EditStatus() == TEditStatus::Saved && FileExists(file)) {
        OpenTaskFile(file);
        pcMain->setCurrentIndex(page);
        if (row >= 0 && row < Editor.Sources().Count())
            SelectedDirBox->setCurrentRow(row);
    }
}

// The answer is the position of the button: 0 retains the password, 1 edits it, 2 clears it;
// SaveTaskAs takes a negative value as cancelled. A task without a fixed password gives 0 without
// a question, the same as retaining.
int TBackupForm::AskFixedPasswordHandling()
{
    const TTaskSettings &s = Editor.Settings();
    if (!s.FixPwd || s.CryptPwd.isEmpty())
        return 0;
    return ShowSelectDialogAt(sbSaveTaskAs->mapToGlobal(QPoint(sbSaveTaskAs->width(), sbSaveTaskAs->height())),
                              TaskEditorConsts::rsBackupTask() + QStringLiteral(": ") + ExtractFileName(Editor.Task.ActTaskName),
                              rsFixedPwdQuestion(), TMsgDlgType::Confirmation, {},
                              TButtonArray{rsRetain(), rsEdit(), rsClear()});
}

// Carries out the answer of AskFixedPasswordHandling; 0 changes nothing. Changing or clearing the
// password marks the task as changed.
bool TBackupForm::applyFixedPasswordHandling(int answer)
{
    TTaskSettings &s = Editor.Settings();
    if (answer == 1) {
        QByteArray typed;
        if (!ShowCryptPwdDialog(rsFileEncryption(), QString(), typed, Program.Settings.OtherSettings.MinPwdLength))
            return true; // not confirmed: the password stays
        s.SetCryptPwd(QString::fromUtf8(typed));
        // Overwrites the typed bytes so that this buffer doesn't keep the password; the settings
        // hold a converted string of their own.
        typed.fill('\0');
        Editor.SetEditStatus(TEditStatus::Changed);
    } else if (answer == 2) {
        // The password and its flag go together: AskFixedPasswordHandling sees a fixed password
        // only when the flag is set and the password isn't empty.
        s.CryptPwd.clear();
        s.FixPwd = false;
        Editor.SetEditStatus(TEditStatus::Changed);
    }
    return true;
}

// Offers to point the automatic backups that use oldName to newName. Nothing is asked when the
// main window supplies no links, the old name is empty or no automatic backup uses it. One
// question covers all of them: with the numbers 2 and 5, a yes calls RetargetAutoTask twice, a no
// leaves both with the old file.
void TBackupForm::retargetAutomaticBackups(const QString &oldName, const QString &newName)
{
    if (!MainWindowLinks().AutoTasksOf || !MainWindowLinks().RetargetAutoTask || oldName.isEmpty())
        return;
    const QList<int> numbers = MainWindowLinks().AutoTasksOf(oldName);
    if (numbers.isEmpty())
        return;
    if (!Confirm(AutoTaskReplaceQuestion(Program.TaskFolder, oldName, numbers, newName)))
        return;
    for (const int n : numbers)
        MainWindowLinks().RetargetAutoTask(n, newName);
}

// Saves under a name the user picks and returns true only after the file was written. The password
// question, the checks and the file dialog come before any password change, so cancelling one of
// them leaves the encryption password as it was.
bool TBackupForm::SaveTaskAs(bool AskFixedPassword)
{
    takeOverTypedValue();
    const int fixed = AskFixedPassword ? AskFixedPasswordHandling() : 0;
    if (fixed < 0)
        return false;
    if (!checkTask(TaskCheckConsts::rsSaveQuestion()))
        return false;
    const QString current = Editor.Task.ActTaskName;
    QString name = PickSaveFile ? PickSaveFile(rsSaveCurrentTask(), dialogFolder(), current)
                                : AskFileName(this, true, rsSaveCurrentTask(), current.isEmpty() ? dialogFolder() : current,
                                              BackupTasksFilter(), QStringLiteral("buj"));
    if (name.isEmpty())
        return false;
    // A name typed as "daily" becomes "daily.buj", while one with an extension, such as
    // "daily.old", stays as typed.
    if (GetExt(name).isEmpty())
        name += QStringLiteral(".buj");
    applyFixedPasswordHandling(fixed);
    Pages->UpdateSettingsView();
    // The comparison ignores case, as Windows does for file names: picking "Daily.buj" while
    // "daily.buj" is open overwrites the same task and so needs its password.
    if (Editor.CaptType == TACaptionType::BuTask && name.compare(current, Qt::CaseInsensitive) == 0) {
        if (!checkTaskPassword())
            return false;
    } else {
        if (Editor.CaptType == TACaptionType::BuTask)
            retargetAutomaticBackups(current, name);
        Editor.Settings().TaskPwd.clear(); // a task saved under a new name has no task password
    }
    if (!Editor.SaveTaskUnderName(name)) {
        ErrorBox(rsSaveFailedKept());
        return false;
    }
    SavedTaskName = name;
    // The name enters the recent list only after a successful write, and moves to the front as in
    // OpenTaskFile.
    if (m_settings) {
        m_settings->RecentTasks.removeAll(name);
        m_settings->RecentTasks.prepend(name);
        while (m_settings->RecentTasks.size() > MaxRecentTasks)
            m_settings->RecentTasks.removeLast();
    }
    updateCaption();
    return true;
}

// Unlike opening a task, this asks no save question, and it refreshes only the source list, not
// the destination or the caption.
void TBackupForm::ImportItemClick()
{
    const QString file = PickOpenFile
        ? PickOpenFile(rsImportTask(), dialogFolder())
        : AskFileName(this, false, rsImportTask(), dialogFolder(), BackupTasksFilter(), QStringLiteral("buj"));
    if (file.isEmpty())
        return;
    Editor.ImportTask(file);
    FillSourceList();
}

void TBackupForm::ExportItemClick()
{
    takeOverTypedValue();
    // Row i of this list stands for source i, which is how the ticks are turned back into indexes
    // below. The rows must therefore keep their order while the dialog is open.
    TStringObjectList list;
    for (int i = 0; i < Editor.Sources().Count(); ++i)
        list.append(TStringObject{itemText(Editor.Sources()[i], false), qint64(0)});
    if (list.isEmpty())
        return;
    if (!ShowSelectListItemsDialog(StartBtn->mapToGlobal(QPoint(0, StartBtn->height())), rsExportTitle(),
                                   rsExportText(), rsDirectories(), list))
        return;
    QList<int> indexes;
    // Bit 0 of Object is the tick, and each row starts with 0, not ticked. With rows 0 and 2 of
    // three ticked, indexes holds 0 and 2.
    for (int i = 0; i < list.size(); ++i)
        if (list[i].Object.toLongLong() & 1)
            indexes << i;
    if (indexes.isEmpty()) {
        ErrorBox(rsNoDirsSelected());
        return;
    }
    QString name = PickSaveFile ? PickSaveFile(rsExportSave(), dialogFolder(), QString())
                                : AskFileName(this, true, rsExportSave(), dialogFolder(), BackupTasksFilter(),
                                              QStringLiteral("buj"));
    if (name.isEmpty())
        return;
    if (GetExt(name).isEmpty())
        name += QStringLiteral(".buj");
    // The message is only for a name that belongs to the open task itself, which ExportSameFile
    // signals.
    if (!Editor.ExportTask(name, indexes) && Editor.ExportSameFile)
        ErrorBox(SafeFormat(rsExportOverOwnFile(), name));
}

void TBackupForm::ResetCountItemClick()
{
    if (ConfirmDialogAt(processPos(), rsResetCount()))
        Editor.Settings().BackupCount = 1;
}
