/*
 * Builds the restore window and moves a restore task between its controls, the settings inside
 * Tool and the task or ini file. The base form drives the exchange: it calls settingsToForm to
 * fill the controls and formToSettings before a save or a start, while the sub-dialogs for
 * security copies and time comparison write to the settings directly. Whenever mode, location or
 * source changes, updateControls decides which options apply and clears those that don't. The
 * entry functions at the end share one window, created on first use and freed by
 * FreeRestoreWindow, so each new task has to reset what the previous one left in it.
 */
#include "tools/ui/RestoreDlg.h"

#include "tools/ui/RestBakDlg.h"
#include "tools/ui/ToolFormKit.h"
#include "tools/ui/ToolWindows.h"

#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/MemIniFile.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/ProgramContext.h"
#include "foundation/ProgramSettings.h"
#include "tasks/FtpSettings.h"
#include "ui/CheckGroupBox.h"
#include "tasks/ui/TimeCompareDlg.h"

using namespace toolform;

namespace {

QString rsTitle() { return gtx("Restore files from backup"); }

} // namespace

// The base receives a reference to Tool before that member is constructed, so the base
// constructors may store it but not use it. Controls come first, then the connections, then the
// default settings. finishControls has to stay last because it fills and watches the controls that
// exist by then.
TRestoreDialog::TRestoreDialog(QWidget *parent) : TBackupToolForm(Tool, rsTitle(), QStringLiteral("rsj"), parent)
{
    setObjectName(QStringLiteral("RestoreDialog"));
    SetClientSize(700, 618);

    QGroupBox *gbFrom = Group(this, "gbFrom", gtx("Restore from"), 8, 8, 400, 124);
    rbSingle = Radio(gbFrom, "rbSingle", gtx("Separated files"), 10, 20, 180);
    rbFolderZip = Radio(gbFrom, "rbFolderZip", gtx("Zip archives per directory"), 195, 20, 200);
    rbZip = Radio(gbFrom, "rbZip", gtx("Single zip archive"), 10, 42, 180);
    Label(gbFrom, "laLocation", gtx("Location:"), 10, 68, 70);
    rbLocal = Radio(gbFrom, "rbLocal", gtx("Local or network directory"), 80, 66, 178);
    rbFtp = Radio(gbFrom, "rbFtp", gtx("FTP server directory"), 260, 66, 136);
    // The row keeps references to FtpParams and Account inside Tool.Settings. Loading or restoring
    // settings must therefore assign into that object and never replace it.
    createLocationRow(gbFrom, cbSource, "cbSource", btSource, "btSource", gtx("Select backup directory"),
                      gtx("FTP connection"), 92, 300, Tool.Settings.FtpParams, Tool.Settings.Account,
                      gtx("Restore files"));
    groupBackupChoices();

    QGroupBox *gbTo = Group(this, "gbTo", gtx("Restore to"), 8, 136, 400, 174);
    createTargetRows(gbTo, 20, 40, gtx("Change drive identifier"), Tool.Settings.DriveId);
    laUncompress = Label(gbTo, "laUncompress", gtx("Uncompress:"), 10, 80, 90);
    GzUnPackCB = Check(gbTo, "GzUnPackCB", gtx("gz/gze"), 104, 78, 90);
    ZipUnpackCB = Check(gbTo, "ZipUnpackCB", gtx("zip files"), 200, 78, 150);
    cbDecrypt = Check(gbTo, "cbDecrypt", gtx("No decryption of *.enc files"), 10, 102, 380);
    cbEmptyDirs = Check(gbTo, "cbEmptyDirs", gtx("Restore empty directories"), 10, 124, 380);
    // created in the order of the row, so that Tab follows it
    cbSync = Check(gbTo, "cbSync", gtx("Synchronize"), 10, 146, 190);
    cbResArchive = Check(gbTo, "cbResArchive", gtx("Reset archive bit"), 200, 146, 190);

    createFilterGroup("gbFilter", 314, 400);

    gbBakFiles = new TCheckGroupBox(this);
    gbBakFiles->setObjectName(QStringLiteral("gbBakFiles"));
    gbBakFiles->SetCaption(gtx("Take security copies into account"));
    SetBounds(gbBakFiles, 8, 368, 400, 116);
    // The -1 puts the settings button under the two captions, at y 84 and 130 wide. The names
    // start at 142 and, being 250 wide, end at 392 in the 400 wide group.
    createSecCopyRows(gbBakFiles, 130, 250, -1,
                      gtx("Settings to exclude security copies created at backup and/or synchronization"));

    createAgeGroup(Age, 416, 8, 276, false);

    QGroupBox *gbRestoreOf = Group(this, "gbRestoreOf", gtx("Restore of"), 416, 160, 276, 126);
    cbCreationTime = Check(gbRestoreOf, "cbCreationTime", gtx("Creation time"), 10, 20, 256);
    cbAltStreams = Check(gbRestoreOf, "cbAltStreams", gtx("Alternate data streams"), 10, 40, 256);
    cbPerms = Check(gbRestoreOf, "cbPerms", gtx("File permissions"), 10, 60, 256);
    cbSummary = Check(gbRestoreOf, "cbSummary", gtx("Document summaries"), 10, 80, 256);
    cbJunctions = Check(gbRestoreOf, "cbJunctions", gtx("Junctions"), 10, 100, 256);

    QGroupBox *OverwriteRG = Group(this, "OverwriteRG", gtx("Overwrite"), 416, 290, 276, 114);
    rbOverAll = Radio(OverwriteRG, "rbOverAll", gtx("all existing files"), 10, 20, 256);
    rbOverOlder = Radio(OverwriteRG, "rbOverOlder", gtx("existing files when older"), 10, 42, 256);
    rbOverNone = Radio(OverwriteRG, "rbOverNone", gtx("no existing files"), 10, 64, 256);
    btnTimeSettings = Button(OverwriteRG, "btnTimeSettings", gtx("Time-comparison settings"), QString(), 10, 84, 256);

    createPasswordButton(gtx("Fixed password for restoring encrypted files"), 416, 410, Tool.Settings.Password);
    createMailGroup(552, 404, 140, gtx("Settings for automatic E-Mail delivery after restore"));
    createLogGroup(416, 486, 276);
    bbtStart = Button(this, "bbtStart", gtx("Show selected files\nand start restore"),
                      gtx("Show all selected files and confirm restore"), 416, 542, 276, 40);
    bbtStart->SetDefault(true);
    createCommandButtons(586);

    // A switch toggles two buttons, one off and one on. Handling just the one going on runs the
    // change once, and the filling test keeps a loading task from opening a file selection.
    for (QRadioButton *r : {rbSingle, rbFolderZip, rbZip})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !filling())
                restoreModeChanged();
        });
    connect(rbLocal, &QRadioButton::toggled, this, [this](bool on) { if (on && !filling()) setFtpMode(false); });
    // When the FTP settings are not confirmed, the choice falls back to the local directory.
    // Blocking the signals of rbLocal keeps setFtpMode(false) from running, which would clear
    // "Reset archive bit" although the mode never changed. That also skips the refresh, so
    // updateControls is called by hand.
    connect(rbFtp, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !filling() && !setFtpMode(true)) {
            const QSignalBlocker b(rbLocal);
            rbLocal->setChecked(true);
            updateControls();
        }
    });
    connect(rbtOrigin, &QRadioButton::toggled, this, [this] { updateControls(); });
    connect(btSource, &QPushButton::clicked, this, [this] {
        selectSource(gtx("Select directory from which to restore files"),
                     gtx("Select zip archive in root folder for restore"), gtx("Select zip archive for restore"));
        updateControls();
    });
    // a location chosen from the list, browsed to or typed in decides the options as a mode change does
    connect(cbSource, &QComboBox::activated, this, [this] { updateControls(); });
    if (QLineEdit *edit = cbSource->lineEdit())
        connect(edit, &QLineEdit::editingFinished, this, [this] { updateControls(); });
    connect(btDest, &QPushButton::clicked, this, [this] { selectDest(); });
    // the time comparison applies to "existing files when older" only
    connect(rbOverOlder, &QRadioButton::toggled, btnTimeSettings, &QWidget::setEnabled);
    // The dialog works on two local copies, so leaving it without confirmation changes neither the
    // settings nor the edit status.
    connect(btnTimeSettings, &QPushButton::clicked, this, [this] {
        int tolerance = Settings().Timespan;
        bool ignoreHour = Settings().IgnoreDst;
        if (ShowTimeCompareDialog(btnTimeSettings->mapToGlobal(QPoint(0, btnTimeSettings->height())), tolerance,
                                  ignoreHour)) {
            Settings().Timespan = tolerance;
            Settings().IgnoreDst = ignoreHour;
            SetEditStatus(TEditStatus::Changed);
        }
    });
    // watchChanges connects check boxes, radio buttons and edit fields but no group boxes, so the
    // checkable group has to report its change itself.
    gbBakFiles->SetOnCheckClick([this](TCheckGroupBox *) { SetEditStatus(TEditStatus::Changed); });
    connect(gbBakFiles, &QGroupBox::toggled, this, [this] { showSecCopyInfo(); });
    // Mode 0 is the restore variant of the dialog. It edits BakSec and SyncSec in place and leaves
    // them alone unless confirmed. BackupTaskFile, set for a new task made from a backup, tells it
    // where names can be imported from.
    connect(btnBakCopies, &QPushButton::clicked, this, [this] {
        if (ShowRestBakDialog(0, gtx("Take security copies into account on restore"), Settings().BakSec, BackupTaskFile,
                              Settings().SyncSec, Program)) {
            showSecCopyInfo();
            SetEditStatus(TEditStatus::Changed);
        }
    });

    // The defaults must be in place before finishControls, which shows the settings at once.
    InitRestoreSettings(Tool.Settings);
    finishControls();
}

// Saving has to happen here and not in the base destructor: SaveToIni calls formToSettings and
// writeConfig, whose overrides and the Tool member are gone by then. If Init never ran, or the
// settings were saved already, the call does nothing.
TRestoreDialog::~TRestoreDialog()
{
    SaveToIni();
}

// The histories are set after ShowSettings and outside its filling phase, so the boxes may report
// a change. Init sets the status to Saved afterwards, which removes that mark.
void TRestoreDialog::readConfig(const TMemIniFile &Ini)
{
    QStringList sources, dests;
    ReadRestoreConfig(program().PasswordKey, Ini, Tool.Settings, sources, dests);
    ShowSettings();
    SetHistory(cbSource, sources, Tool.Settings.Source);
    SetHistory(cbDest, dests, Tool.Settings.DestDir);
}

// SaveToIni has called formToSettings just before, so Tool.Settings matches the window. The two
// histories live in the combo boxes alone and are read from there.
void TRestoreDialog::writeConfig(TMemIniFile &Ini)
{
    WriteRestoreConfig(program().PasswordKey, Ini, Tool.Settings, HistoryOf(cbSource), HistoryOf(cbDest));
}

// Loads straight into the settings the window works on. The controls follow when LoadTaskFile
// calls ShowSettings, and a false result ends there in the "not found" message.
bool TRestoreDialog::readTask(const QString &File)
{
    return LoadRestoreTask(program().PasswordKey, File, Tool.Settings);
}

bool TRestoreDialog::writeTask(const QString &File, QString &Error)
{
    return SaveRestoreTask(program().PasswordKey, File, Tool.Settings, &Error);
}

// Runs inside ShowSettings with the filling flag on, so the handlers for mode and location stay
// quiet. For that reason everything they would adjust is set here explicitly, and updateControls
// comes last, when source, mode and options are all shown.
void TRestoreDialog::settingsToForm()
{
    const TRestoreSettings &S = Tool.Settings;
    backupToForm(S, S.RestoreMode);
    // UnCompress is a bit set: 1 for gz/gze, 2 for zip files. A value of 3 checks both boxes, 2
    // the zip box alone.
    GzUnPackCB->setChecked(S.UnCompress & 1);
    ZipUnpackCB->setChecked(S.UnCompress & 2);
    cbDecrypt->setChecked(S.NoDecrypt);
    cbEmptyDirs->setChecked(S.EmptyDirs);
    cbResArchive->setChecked(S.ArchBit);
    cbSync->setChecked(S.SyncMode);
    showFilter(S.Filter);
    gbBakFiles->SetChecked(S.SecurityCopies);
    cbCreationTime->setChecked(S.CreationTime);
    cbAltStreams->setChecked(S.CopyAltStreams);
    cbPerms->setChecked(S.CopyPermissions);
    cbSummary->setChecked(S.CopySummary);
    cbJunctions->setChecked(S.AllowJunctions);
    (S.Overwrite == 0 ? rbOverAll : S.Overwrite == 1 ? rbOverOlder : rbOverNone)->setChecked(true);
    // Set by hand because toggled is not emitted when rbOverOlder already has the wanted state.
    btnTimeSettings->setEnabled(S.Overwrite == 1);
    ageAndMailToForm(S);
    showSecCopyInfo();
    updateControls();
}

// The counterpart of settingsToForm. Values edited in sub-dialogs, such as the FTP parameters, the
// account, the filter, the security copy names and the time tolerance, are not read here because
// those dialogs have stored them already.
void TRestoreDialog::formToSettings()
{
    TRestoreSettings &S = Tool.Settings;
    // RestoreMode and FtpBackup come first, as Origin and SyncMode below are derived from them.
    S.RestoreMode = rbFolderZip->isChecked() ? 1 : rbZip->isChecked() ? 2 : 0;
    S.FtpBackup = rbFtp->isChecked();
    S.Source = cbSource->currentText().trimmed();
    // one zip archive has no origin (the choice is hidden then, also while the window is)
    S.Origin = rbtOrigin->isChecked() && S.RestoreMode != 2;
    S.DestDir = cbDest->currentText().trimmed();
    S.UnCompress = (GzUnPackCB->isChecked() ? 1 : 0) | (ZipUnpackCB->isChecked() ? 2 : 0);
    S.NoDecrypt = cbDecrypt->isChecked();
    S.EmptyDirs = cbEmptyDirs->isChecked();
    S.ArchBit = cbResArchive->isChecked();
    // updateControls hides this box for zip modes and FTP without clearing it. The mode is tested
    // here so that a hidden check mark does not reach the task.
    S.SyncMode = cbSync->isChecked() && S.RestoreMode == 0 && !S.FtpBackup;
    S.SecurityCopies = gbBakFiles->Checked();
    S.CreationTime = cbCreationTime->isChecked();
    S.CopyAltStreams = cbAltStreams->isChecked();
    S.CopyPermissions = cbPerms->isChecked();
    S.CopySummary = cbSummary->isChecked();
    S.AllowJunctions = cbJunctions->isChecked();
    S.Overwrite = rbOverAll->isChecked() ? 0 : rbOverOlder->isChecked() ? 1 : 2;
    ageAndMailToSettings(S);
}

// Adapts the controls to mode and location. Changing a check box here also runs watchChanges, so
// outside the filling phase an option cleared for the user marks the task as changed.
void TRestoreDialog::updateControls()
{
    const int mode = backupMode();
    const bool ftp = rbFtp->isChecked();
    showBackupKind(mode, ftp);
    for (QWidget *w : {static_cast<QWidget *>(laUncompress), static_cast<QWidget *>(GzUnPackCB),
                       static_cast<QWidget *>(ZipUnpackCB), static_cast<QWidget *>(cbSync)})
        w->setVisible(mode == 0);
    // Narrows the loop above: synchronising needs separated files in a local or network directory.
    cbSync->setVisible(mode == 0 && !ftp);
    const bool options = mode == 0 && !ftp;
    // What the copies can bring along depends on the file system of the backup's location. A
    // location that cannot be reached now keeps what the task stores (the box only disabled).
    const TFileSystem kind = options ? GetFileSystemKind(cbSource->currentText().trimmed()) : TFileSystem::NotAvailable;
    // An option is cleared when the mode rules it out or the file system is known not to support
    // it. Example: for alternate data streams, an FTP source clears the box, a reachable source
    // without NTFS features disables and clears it, and an unreachable one disables it but keeps
    // the check mark.
    const auto option = [&](QCheckBox *c, bool fits) {
        c->setEnabled(options && fits);
        if (!options || (!fits && kind != TFileSystem::NotAvailable))
            c->setChecked(false);
    };
    option(cbCreationTime, true);
    option(cbJunctions, true);
    option(cbPerms, CopiesPermissionsOfKind(kind));
    option(cbAltStreams, IsNtfsClassKind(kind));
    option(cbSummary, IsNtfsClassKind(kind));
    cbDecrypt->setVisible(options);
    if (!options)
        cbDecrypt->setChecked(false);
    gbBakFiles->setVisible(options);
}

// Reacts to a mode chosen by the user. While the window is hidden only the controls are adapted,
// since no file selection may open then.
void TRestoreDialog::restoreModeChanged()
{
    updateControls();
    if (!isVisible())
        return;
    // the location follows the mode: a zip archive for the zip modes (chosen at once when a
    // folder is given), a folder for separated files
    const QString source = cbSource->currentText().trimmed();
    const bool zip = GetExt(source).compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0;
    if (backupMode() == 0) {
        // Going back to separated files keeps the folder of the archive: "D:\Bak\docs.zip" becomes
        // "D:\Bak".
        if (zip)
            cbSource->setEditText(RemovePathDelimiter(ExtractFilePath(source)));
    } else if (!zip)
        btSource->click();
}

// Shows which security copies are considered. With the group unchecked both lines read "Disabled"
// and the settings button is off, but the stored names stay in the settings for the next time it
// is checked.
void TRestoreDialog::showSecCopyInfo()
{
    gbBakFiles->Invalidate();
    btnBakCopies->setEnabled(gbBakFiles->Checked());
    if (!gbBakFiles->Checked()) {
        laBakSec->setText(gtx("Disabled"));
        lasyncSec->setText(gtx("Disabled"));
        return;
    }
    // Builds one line for each selected kind, so a label holds up to two. With neither kind
    // selected the text is "Ignore", unlike SecCopyInfoText, which says "none".
    auto info = [](const TSecSettings &s) {
        QStringList lines;
        if (s.Selection.contains(TSecSelection::Dirs))
            lines << SafeFormat(gtx("%s with prefix \"%s\""), gtx("Directories"), s.DirPrefix);
        if (s.Selection.contains(TSecSelection::Files))
            lines << SafeFormat(gtx("Files with suffix \"%s\""), s.FileSuffix);
        return lines.isEmpty() ? gtx("Ignore") : lines.join(u'\n');
    };
    laBakSec->setText(info(Settings().BakSec));
    lasyncSec->setText(info(Settings().SyncSec));
}

// Returns false when a visible window asked for FTP settings and did not get them. Nothing has
// been changed at that point, so the caller just needs to reset the radio button.
bool TRestoreDialog::setFtpMode(bool Ftp)
{
    if (Ftp && isVisible() && !takeFtpSettings(Settings().FtpParams))
        return false;
    if (Ftp)
        edtFtp->setText(GetFtpUrl(Settings().FtpParams));
    // Switching the location presets the archive bit option: on for FTP, off for local. A loaded
    // task keeps its own value, because the radio handlers skip this method while filling.
    cbResArchive->setChecked(Ftp);
    updateControls();
    return true;
}

// StartClick calls this right after formToSettings, so the settings are current. FTP backups skip
// the check of source and target folder.
bool TRestoreDialog::checkStart()
{
    const TRestoreSettings &S = Tool.Settings;
    if (S.FtpBackup)
        return true;
    return checkBackupAndTarget(S.Source, S.Origin, S.DestDir,
                                gtx("Please select the location from which to restore files!"),
                                gtx("Please specify the directory you want to restore"));
}

QString TRestoreDialog::saveQuestion() const { return gtx("Save restore task"); }
QString TRestoreDialog::loadTitle() const { return gtx("Load restore task"); }
QString TRestoreDialog::saveTitle() const { return gtx("Save restore task"); }
// The extension has to match the one given to the base constructor, which SaveTaskAsDialog appends
// to names without any.
QString TRestoreDialog::filterText() const
{
    return SafeFormat(gtx("Restore tasks|*.%s"), QStringLiteral("rsj")) + u'|' + gtx("all|*.*");
}

// The window is reused, so the defaults are restored first. Otherwise values of the task shown
// before would survive wherever the backup task supplies none.
void TRestoreDialog::RestoreDir(const QString &BackupTaskFile, QString &Name)
{
    InitRestoreSettings(Tool.Settings);
    PrefillRestoreFromBackupTask(program(), BackupTaskFile, Tool.Settings);
    ShowNewTask(Name, BackupTaskFile);
}

void TRestoreDialog::RestoreTask(const QString &File, QString &Name)
{
    ShowTaskFile(File, Name);
}

// ---- entry functions ------------------------------------------------------------------------

namespace {
// The window has no parent that would delete it, so this pointer owns it until FreeRestoreWindow.
TRestoreDialog *g_restore = nullptr;
}

// The hooks are applied once, right after creation, before a caller can show the window or run a
// task with it.
TRestoreDialog *RestoreWindow()
{
    if (!g_restore) {
        g_restore = new TRestoreDialog();
        TToolWindowHooks().Apply(*g_restore);
    }
    return g_restore;
}

// Runs a task through the window's engine without showing the window here. RunTaskFile puts the
// window's own settings back afterwards, so a task being edited is not replaced.
TBuResult RunRestoreTask(const QString &TaskFile, int WaitTime, int Action, TInteraction Interaction)
{
    TRestoreDialog *w = RestoreWindow();
    return w->RunTaskFile(TaskFile, WaitTime, Action, Interaction, w->WindowRunOptions());
}

void NewRestoreTask(const QString &BackupTaskFile, QString &Name)
{
    RestoreWindow()->RestoreDir(BackupTaskFile, Name);
}

void EditRestoreTask(const QString &TaskFile, QString &Name)
{
    RestoreWindow()->RestoreTask(TaskFile, Name);
}

// Does nothing before the first use; creating a window just to move it would be pointless.
void ResetRestorePosition()
{
    if (g_restore)
        g_restore->SetLeftTop(50, 50);
}

// SaveToIni forgets the ini name after writing, so the destructor does not write a second time
// unless Init has been called again.
void SaveRestoreSettings()
{
    if (g_restore)
        g_restore->SaveToIni();
}

// Deleting also saves the settings through the destructor. The pointer is reset so that a later
// RestoreWindow call builds a new window, and a second call here is harmless.
void FreeRestoreWindow()
{
    delete g_restore;
    g_restore = nullptr;
}

void TRestoreDialog::filterDialogTexts(QString &Title, QString &Desc) const
{
    Title = gtx("Filter for filenames");
    Desc = gtx("Restore files");
}
