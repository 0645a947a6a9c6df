// The task window: its making, showing the task, the caption, the checks' questions, keys, hints
// and closing, the settings it keeps. Its controls (BackupFormControls.cpp), source list
// (BackupFormSources.cpp) and task files (BackupFormTaskFiles.cpp) have files of their own.
#include "BackupForm.h"
#include "BackupFormParts.h"
#include "OptionPages.h"
#include "SelectionPages.h"
#include "SourceListTools.h"

#include "tasks/TaskChecks.h"

#include "foundation/ExtSysUtils.h"
#include "ui/OrvFormUtils.h"
#include "ui/ShowMessageDlg.h"
#include "ui/Timer.h"
#include "ui/WinUtils.h"
#include "foundation/ProgramContext.h"
#include "tasks/ui/TaskFileFilter.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTreeWidget>

using namespace TaskEditorConsts;
using namespace backupform;

namespace {

// Written as functions rather than constants, so each text goes through gtx at the moment it is
// used instead of once at program start.
QString rsConfigureTask() { return gtx("Configure backup task"); }
QString rsEntryEnabled() { return gtx("Backup of directory enabled"); }
QString rsEntryDisabled() { return gtx("Backup of directory disabled"); }

} // namespace

// Editor receives this window as its prompter and scan host while no control exists yet. Its
// callbacks are therefore set further down, once the controls they write to have been made.
TBackupForm::TBackupForm(const TProgramContext &Program, TTaskWindowSettings *Settings, QWidget *parent)
    : TForm(parent), Program(Program), Editor(Program, this, this), m_settings(Settings)
{
    setObjectName(QStringLiteral("BackupForm"));
    setWindowTitle(rsConfigureTask());
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    SetKeyPreview(true);
    SetClientSize(900, 620);
    // Equal to the starting client size, so the window can grow but never shrink below 900 by 620.
    setMinimumSize(900, 620);
    setAcceptDrops(true);

    // These steps depend on their order: the pages must exist before controls are placed on them,
    // and connectControls needs every control it connects, so new controls belong above that call.
    createHeader();
    createPages();
    createSourceList();
    createSelectionPages();
    createFolderTools();
    createSettingsPage();
    createCommandButtons();
    createMenus();
    SourceTools = new TSourceListTools(*this);
    buildTaskCommands();

    tmDevices = new TTimer(this, 3000);
    tmDevices->SetOnTimer([this] { UpdateSourceStates(); });

    connectControls();
    // The caption follows every change (its " (S)" says whether the task synchronises).
    Editor.OnEditStatus = [this](TEditStatus s) {
        updateSaveCommands(s);
        updateCaption();
    };
    Editor.EntryText = [this](const TExtensionList &e) { return itemText(e, false); };
    Editor.OnError = [this](const QString &text) { ErrorBox(text); };

    setTabOrders();
    loadWindowSettings();
    // A status other than Saved enables the save commands, so a window without a loaded task
    // starts with them enabled.
    updateSaveCommands(TEditStatus::New);
}


TBackupForm::~TBackupForm() = default;

// ---- showing the task --------------------------------------------------------------------------

void TBackupForm::FormShow()
{
    // The task is loaded on the first show only; hiding and showing the window again keeps the
    // current edits and pages. m_prepared skips InitTask, which would otherwise replace the task
    // that was already set up.
    if (m_firstShow) {
        m_firstShow = false;
        if (!m_prepared)
            Editor.InitTask(ActTaskName);
        fillDestination();
        FillSourceList();
        // the program settings may ask for the selected entry to be counted anew on opening
        if (Program.Settings.StartSettings.ScanOnStart && Selection)
            Selection->RescanSelected();
        updateCaption();
        updateSaveCommands(Editor.EditStatus());
        pcMain->setCurrentWidget(tsDirectories);
        pcSelection->setCurrentWidget(tsSubDir);
        pcTools->setCurrentWidget(tsDirs);
        // Index 0 is the page selected just above, and an index outside the tabs is ignored: with
        // three pages, 2 opens the last one and 3 stays on the sources. The request is then reset
        // to 0.
        if (ShowPageIndex > 0 && ShowPageIndex < pcMain->count())
            pcMain->setCurrentIndex(ShowPageIndex);
        ShowPageIndex = 0;
    }
}

// Copies the task's destination into the controls, with one exception: for a new task the text of
// DestCombo goes into the task instead. Settings() is held by reference, so that assignment
// changes the task itself.
void TBackupForm::fillDestination()
{
    // Set while the controls are written by code, so that change handlers can tell this from the
    // user's input. It has to be cleared on every way out of the method.
    m_filling = true;
    TTaskSettings &s = Editor.Settings();
    rbWin->setChecked(!s.BuFtp());
    rbFtp->setChecked(s.BuFtp());
    // An FTP task leaves the box empty, since the box stands for a Windows destination.
    if (Editor.CaptType == TACaptionType::BuTask)
        DestCombo->setEditText(s.BuFtp() ? QString() : s.Destination);
    else
        s.Destination = DestCombo->currentText(); // a new task starts at the last destination
    paDriveId->setText(Gs("Drive identifier") + QStringLiteral(": ") + s.DriveId);
    Pages->LoadFromTask();
    m_filling = false;
}

void TBackupForm::updateCaption()
{
    const TTaskCaption c = Editor.Caption();
    laTaskName->setText(c.Label);
    SetHint(paTop, c.Hint);
}

// Only the status Saved disables the commands; a new task counts as unsaved even when nothing has
// been entered.
void TBackupForm::updateSaveCommands(TEditStatus Status)
{
    const bool enable = Status != TEditStatus::Saved;
    sbSaveTask->setEnabled(enable);
    if (SaveTaskItem)
        SaveTaskItem->setEnabled(enable);
}

void TBackupForm::showSourcePages()
{
    pcMain->setCurrentWidget(tsDirectories);
    pcSelection->setCurrentWidget(tsSubDir);
    pcTools->setCurrentWidget(tsDirs);
}

// ---- the checks' questions -----------------------------------------------------------------

QPoint TBackupForm::processPos() const
{
    // isVisible is false as well when the group lies on a tab page that is not in front. The
    // message then appears 20 right of and 60 below the window's top left corner.
    if (gbProcess->isVisible())
        return gbProcess->mapToGlobal(QPoint(0, 0));
    return mapToGlobal(QPoint(20, 60));
}

void TBackupForm::ErrorBox(const QString &Text) { ErrorDialogAt(processPos(), Text); }

bool TBackupForm::ErrorConfirm(const QString &Text) { return ErrorConfirmDialogAt(processPos(), Text, TMsgDlgBtn::Cancel); }

bool TBackupForm::Confirm(const QString &Text) { return ConfirmDialogAt(processPos(), Text); }

bool TBackupForm::EditFtpSettings(TFtpParams &Params)
{
    // Without a dialog function the answer is false and Params stays untouched.
    return Pages->FtpDialog && Pages->FtpDialog(Params);
}

// A missing picker counts as a cancelled one. Folder is written only when a folder was chosen, so
// the caller's value survives a cancel.
bool TBackupForm::SelectFolder(const QString &Title, const QString &StartDir, QString &Folder)
{
    const QString f = PickFolder ? PickFolder(Title, StartDir) : QString();
    if (f.isEmpty())
        return false;
    Folder = f;
    return true;
}

// ---- keys, hints, closing ------------------------------------------------------------------

QString TBackupForm::HintOf(QWidget *control) const
{
    // The hint describes the current row, not the row under the mouse. With no current row (-1)
    // the list falls through to its ordinary hint.
    if (control == SelectedDirBox) {
        const int row = SelectedDirBox->currentRow();
        if (row >= 0)
            return SelectedDirBox->item(row)->checkState() == Qt::Checked ? rsEntryEnabled() : rsEntryDisabled();
    }
    if (qobject_cast<QTreeWidget *>(control))
        return QString();
    return TForm::HintOf(control);
}

// TaskWindowKey turns the key into a command, and the switch carries it out. Cases that end in
// break are accepted at the bottom; those that start a command of their own accept the event first
// and return. Keys without a command leave the event as it came.
void TBackupForm::KeyDown(QKeyEvent *event)
{
    const Qt::KeyboardModifiers m = event->modifiers();
    const TTaskKey k = TaskWindowKey(event->key(), m & Qt::ControlModifier, m & Qt::ShiftModifier,
                                     m & Qt::AltModifier, focusWidget() == paDriveId);
    auto accept = [event] { event->accept(); };
    switch (k) {
    case TTaskKey::NoKey:
    case TTaskKey::ShowHint: // the form kit shows the hint (HintOf)
        return;
    case TTaskKey::DriveIdClick:
        accept();
        Pages->DriveIdClick();
        return;
    case TTaskKey::HelpOverview:
        ShowHelpTopic(QStringLiteral("orv-task.html"));
        break;
    case TTaskKey::Refresh:
        UpdateSourceStates();
        break;
    case TTaskKey::MainMenu:
        // popup returns at once, without waiting for a choice, so the key event is still accepted
        // below.
        pmMain->popup(sbMenu->mapToGlobal(QPoint(sbMenu->width(), sbMenu->height())));
        break;
    case TTaskKey::HelperMenu:
        pmHelper->popup(mapToGlobal(QPoint(width(), 0)));
        break;
    case TTaskKey::SourceList:
        pcMain->setCurrentWidget(tsDirectories);
        pcSelection->setCurrentWidget(tsSubDir);
        SelectedDirBox->setFocus();
        break;
    case TTaskKey::AddFolderDialog:
        showSourcePages();
        accept();
        AddDirBtnClick();
        return;
    case TTaskKey::FileSelection:
        pcMain->setCurrentWidget(tsDirectories);
        pcSelection->setCurrentWidget(tsFiles);
        FilterBtn->setFocus();
        break;
    case TTaskKey::Options:
        pcMain->setCurrentWidget(tsOptions);
        gbSync->setFocus();
        break;
    case TTaskKey::Settings:
        pcMain->setCurrentWidget(tsSettings);
        gbDestMode->setFocus();
        break;
    case TTaskKey::SelectDest:
        pcTools->setCurrentWidget(tsDirs);
        accept();
        btnDirClick();
        return;
    case TTaskKey::SubDirMode:
        pcMain->setCurrentWidget(tsDirectories);
        pcSelection->setCurrentWidget(tsSubDir);
        rbExcludeDirs->setFocus();
        break;
    case TTaskKey::Types:
    case TTaskKey::EditTypeFilter:
        pcMain->setCurrentWidget(tsDirectories);
        // The file types tab can be hidden. In that case only the main page changes, and the tool
        // page stays as it is rather than showing type lists with no matching selection page.
        if (pcSelection->isTabVisible(pcSelection->indexOf(tsTypes))) {
            pcSelection->setCurrentWidget(tsTypes);
            pcTools->setCurrentWidget(tsFTypes);
        }
        break;
    case TTaskKey::BackupPreview:
        accept();
        BackupPreviewClick();
        return;
    case TTaskKey::ApplyDirMasks:
    case TTaskKey::EditDirMasks:
        pcMain->setCurrentWidget(tsDirectories);
        pcSelection->setCurrentWidget(tsSubDir);
        break;
    case TTaskKey::EditNameFilter:
        pcMain->setCurrentWidget(tsDirectories);
        pcSelection->setCurrentWidget(tsFiles);
        break;
    }
    accept();
}

// Every answer below qsCancel lets the window close, including going on without saving.
bool TBackupForm::CloseQuery() { return QuerySaveChanges() < qsCancel; }

void TBackupForm::closeEvent(QCloseEvent *event)
{
    // The base class decides first whether the window closes. A refused close leaves the event
    // ignored, and nothing is stored.
    TForm::closeEvent(event);
    if (event->isAccepted())
        StoreSettings();
}

// Does nothing when the window was opened without a settings record. Otherwise it only fills that
// record.
void TBackupForm::StoreSettings()
{
    if (!m_settings)
        return;
    m_settings->LastDest = DestCombo->currentText();
    m_settings->LastDir = edFolder->text();
    const QString dest = DestCombo->currentText().trimmed();
    // Moves the destination to the front without duplicates: A, B, C with B chosen becomes B, A,
    // C. The oldest entries drop off the end beyond MaxDestinationHistory, and a blank destination
    // leaves the history alone.
    if (!dest.isEmpty()) {
        m_settings->DestHistory.removeAll(dest);
        m_settings->DestHistory.prepend(dest);
        while (m_settings->DestHistory.size() > MaxDestinationHistory)
            m_settings->DestHistory.removeLast();
    }
    m_settings->UForm.ws = isMaximized() ? TWindowState::Maximized : TWindowState::Normal;
    // While maximized, the width and height are those of the screen, so the last normal size is
    // kept for restoring.
    if (!isMaximized()) {
        m_settings->UForm.FormPos.w = width();
        m_settings->UForm.FormPos.h = height();
    }
    m_settings->UForm.UseDefault = false;
}

// ---- entry points --------------------------------------------------------------------------

QString BackupTasksFilter()
{
    // Labels and patterns alternate, separated by bars; untranslated this gives "Backup
    // tasks|*.buj|all|*.*".
    return SafeFormat(gtx("Backup tasks|*.%s"), QStringLiteral("buj")) + QStringLiteral("|") + gtx("all|*.*");
}

TMainWindowLinks &MainWindowLinks()
{
    // One record for the whole program, made on the first call. The reference lets the main window
    // fill in its functions; one that was not set is empty and must be tested before it is called.
    static TMainWindowLinks links;
    return links;
}
