/*
 * Builds and drives the clean-up window, and holds its single instance behind the free functions
 * at the end. Tool.Settings is the shared state: task files and the configuration are read into
 * and written from it, settingsToForm() copies it to the widgets and formToSettings() copies them
 * back. updateSubjectView() and showSyncPage() derive the visible controls from the radio buttons,
 * both after filling and on user clicks. The entry functions create the window on first demand
 * through CleanupWindow(), while those for position, saving and release act only on an existing
 * one.
 */
#include "tools/ui/CleanupDlg.h"

#include "tools/ui/RestBakDlg.h"
#include "tools/ui/ToolFormKit.h"
#include "tools/ui/ToolWindows.h"
#include "tools/ui/VerifyDlg.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/MemIniFile.h"
#include "foundation/NumberUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/ProgramContext.h"
#include "tasks/FtpSettings.h"
#include "ui/ShowMessageDlg.h"

#include <QButtonGroup>

using namespace toolform;

// The base class is constructed before the member Tool, so the base constructor may keep the
// reference but must not read the settings through it.
TCleanUpDialog::TCleanUpDialog(QWidget *parent)
    : TToolForm(Tool, gtx("Clean up backup directory"), QStringLiteral("cuj"), parent)
{
    setObjectName(QStringLiteral("CleanUpDialog"));
    SetClientSize(847, 556);

    createLeftColumn();
    createRightColumn();
    // Has to follow both columns: it dereferences widget pointers that have no value until the
    // columns assign them.
    connectControls();

    InitCleanupSettings(Tool.Settings);
    finishControls();
}

// The left column: the location, what is deleted, the filter, the types and the options.
void TCleanUpDialog::createLeftColumn()
{
    QGroupBox *gbClean = Group(this, "gbClean", gtx("Clean up "), 8, 8, 370, 78);
    rbDir = Radio(gbClean, "rbDir", gtx("Local or network directory"), 10, 20, 185);
    rbFtp = Radio(gbClean, "rbFtp", gtx("FTP remote directory"), 198, 20, 166);
    createLocationRow(gbClean, cbDir, "cbDir", btCleanDir, "btCleanDir", gtx("Select directory to be cleaned up"),
                      gtx("Select FTP server directory to be cleaned up"), 46, 270, Tool.Settings.FtpParams, Tool.Settings.Account,
                      gtx("Delete files"));
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(rbDir);
    kinds->addButton(rbFtp);

    QGroupBox *gbSubject = Group(this, "gbSubject", gtx("Delete"), 8, 90, 370, 70);
    rbFiles = Radio(gbSubject, "rbFiles", gtx("Files"), 10, 20, 110);
    rbDirs = Radio(gbSubject, "rbDirs", gtx("Root directories"), 125, 20, 235);
    rbBakFiles = Radio(gbSubject, "rbBakFiles", gtx("Only security backups"), 10, 42, 350);
    auto *subjects = new QButtonGroup(this);
    for (QRadioButton *r : {rbFiles, rbDirs, rbBakFiles})
        subjects->addButton(r);

    gbFilter = createFilterGroup("gbFilter", 164, 370);

    gbTypes = Group(this, "gbTypes", gtx("Types selection"), 8, 218, 370, 124);
    rbAllTypes = Radio(gbTypes, "rbAllTypes", gtx("All"), 10, 20, 100);
    cbIncludeTypes = Radio(gbTypes, "cbIncludeTypes", gtx("Only these"), 115, 20, 120);
    cbExcludeTypes = Radio(gbTypes, "cbExcludeTypes", gtx("All except"), 240, 20, 120);
    TypesEdit = Edit(gbTypes, "TypesEdit", 10, 44, 350);
    UnPackCB = Check(gbTypes, "UnPackCB", gtx("Examine compressed single files"), 10, 74, 350);
    cbHasCrypt = Check(gbTypes, "cbHasCrypt", gtx("Consider enc files"), 10, 96, 350);
    auto *types = new QButtonGroup(this);
    for (QRadioButton *r : {rbAllTypes, cbIncludeTypes, cbExcludeTypes})
        types->addButton(r);

    gbOptions = Group(this, "gbOptions", gtx("Options"), 8, 346, 370, 90);
    cbEmptyDirs = Check(gbOptions, "cbEmptyDirs", gtx("Retain empty directories"), 10, 20, 350);
    cbEmptyRoot = Check(gbOptions, "cbEmptyRoot", gtx("Retain empty root directories"), 10, 42, 350);
    RecycleCB = Check(gbOptions, "RecycleCB", gtx("Use Recycle Bin"), 10, 64, 350);
}

// The right column: synchronisation or the security-copy options on one place, the preserved
// security copies, the age, log and mail, the start button; the command buttons below.
void TCleanUpDialog::createRightColumn()
{
    gbSync = Group(this, "gbSync", gtx("Synchronize"), 386, 8, 453, 142);
    rbNoSync = Radio(gbSync, "rbNoSync", gtx("Off"), 10, 20, 120);
    rbSyncOrigin = Radio(gbSync, "rbSyncOrigin", gtx("With source directory"), 140, 20, 300);
    rbSyncSelect = Radio(gbSync, "rbSyncSelect", gtx("With following directory:"), 10, 42, 430);
    cbSyncDir = HistoryBox(gbSync, "cbSyncDir", gtx("Select directory for synchronization"), 10, 68, 350);
    btSyncDir = Button(gbSync, "btSyncDir", gtx("Select..."), gtx("Select directory for synchronization"), 366, 67,
                       76);
    createDriveIdRow(gbSync, gtx("Change drive identifier"), 64, 334, Tool.Settings.DriveId);
    // The free-space row lies over the folder row and the drive identifier row. showSyncPage()
    // shows at most one of the three.
    cbDelVol = Check(gbSync, "cbDelVol", gtx("Delete only the oldest files to free at least this disk space:"), 10,
                     70, 433);
    edVolSize = Edit(gbSync, "edVolSize", 10, 96, 120);
    auto *syncs = new QButtonGroup(this);
    for (QRadioButton *r : {rbNoSync, rbSyncOrigin, rbSyncSelect})
        syncs->addButton(r);

    // Has the same rectangle as gbSync; updateSubjectView() never shows both groups at once.
    gbSecOptions = Group(this, "gbSecOptions", gtx("Option for deleting security copies"), 386, 8, 453, 142);
    cxSecOptions = Check(gbSecOptions, "cxSecOptions", gtx("Delete security copies older than"), 10, 22, 270);
    reSecCount = Count(gbSecOptions, "reSecCount", 290, 20, 70, 1, 999);
    // These three get no QButtonGroup; as siblings in one group box they rely on Qt's default
    // exclusivity of radio buttons.
    rbSecWeeks = Radio(gbSecOptions, "rbSecWeeks", gtx("weeks"), 10, 48, 120);
    rbSecMonths = Radio(gbSecOptions, "rbSecMonths", gtx("months"), 140, 48, 120);
    rbSecYears = Radio(gbSecOptions, "rbSecYears", gtx("years"), 270, 48, 120);
    QLabel *secNote = Label(gbSecOptions, "laSecNote",
                            gtx("Only applicable on backups with security copies using the placeholder for the backup "
                                "date"),
                            10, 76, 433, 34);
    secNote->setWordWrap(true);

    gbBakFiles = Group(this, "gbBakFiles", gtx("Preserve security copies"), 386, 154, 453, 98);
    createSecCopyRows(gbBakFiles, 140, 190, 348, QString());

    createAgeGroup(Age, 386, 256, 453, true);
    createLogGroup(386, 384, 300);
    createMailGroup(692, 384, 147, gtx("Settings for automatic E-Mail delivery after cleanup"));
    bbtStart = Button(this, "StartBtn", QString(), gtx("Show all selected files or directories to confirm deleting"),
                      386, 470, 453, 40);
    bbtStart->SetDefault(true);
    createCommandButtons(520);
}

void TCleanUpDialog::connectControls()
{
    // Switching a choice toggles two buttons. Reacting only to the one turned on avoids a second
    // update, and while the form is being filled settingsToForm() does the update itself at its
    // end.
    for (QRadioButton *r : {rbFiles, rbDirs, rbBakFiles, rbDir, rbFtp})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !filling())
                updateSubjectView();
        });
    connect(rbFtp, &QRadioButton::toggled, this, [this](bool on) {
        // FTP settings are asked for only when FTP is switched on in a visible window, not when a
        // loaded task sets the button. The view has already changed to the FTP row by then,
        // because the handler connected above runs first.
        if (!on || filling() || !isVisible())
            return;
        if (!takeFtpSettings(Settings().FtpParams)) {
            // Without FTP settings the choice falls back to the directory. The button group
            // unchecks rbFtp, whose handler then ends at the !on test, and the toggle of rbDir
            // brings the local row back.
            rbDir->setChecked(true);
            return;
        }
        edtFtp->setText(GetFtpUrl(Settings().FtpParams));
    });
    for (QRadioButton *r : {rbNoSync, rbSyncOrigin, rbSyncSelect})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                showSyncPage();
        });
    // Runs for the button going off as well as the one going on; both calls read rbAllTypes
    // itself, so the last one leaves the right state.
    for (QRadioButton *r : {rbAllTypes, cbIncludeTypes, cbExcludeTypes})
        connect(r, &QRadioButton::toggled, this, [this] { TypesEdit->setEnabled(!rbAllTypes->isChecked()); });
    connect(cxSecOptions, &QCheckBox::toggled, this, [this] {
        if (!filling())
            updateSubjectView();
    });
    // Retaining all empty directories includes the root ones, so that box is checked and locked.
    // Unchecking unlocks it but leaves its check mark.
    connect(cbEmptyDirs, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbEmptyRoot->setChecked(true);
        cbEmptyRoot->setEnabled(!on);
    });
    connect(btCleanDir, &QPushButton::clicked, this,
            [this] { pickFolder(cbDir, gtx("Select directory to be cleaned up")); });
    connect(btSyncDir, &QPushButton::clicked, this, [this] { pickFolder(cbSyncDir, gtx("Select backup directory")); });
    connect(btnBakCopies, &QPushButton::clicked, this, [this] {
        if (ShowRestBakDialog(2, gbBakFiles->title(), Settings().BakSec, BackupTaskFile, Settings().SyncSec,
                              Program)) {
            Settings().BakSec.GetBDateSeparator();
            Settings().SyncSec.GetBDateSeparator();
            showSecCopyInfo();
            SetEditStatus(TEditStatus::Changed);
        }
    });
}

// Saving has to happen in this destructor: once the base destructor runs, virtual calls no longer
// reach writeConfig() of this class, and Tool is already gone.
TCleanUpDialog::~TCleanUpDialog()
{
    SaveToIni();
}

void TCleanUpDialog::readConfig(const TMemIniFile &Ini)
{
    QStringList dirs, syncs;
    ReadCleanupConfig(program().PasswordKey, Ini, Tool.Settings, dirs, syncs);
    ShowSettings();
    SetHistory(cbDir, dirs, Tool.Settings.Directory);
    SetHistory(cbSyncDir, syncs, Tool.Settings.SyncDir);
}

// Takes the values from Tool.Settings, not from the widgets, so edits not yet passed through
// formToSettings() are not written. Only the two histories come from the combo boxes.
void TCleanUpDialog::writeConfig(TMemIniFile &Ini)
{
    WriteCleanupConfig(program().PasswordKey, Ini, Tool.Settings, HistoryOf(cbDir), HistoryOf(cbSyncDir));
}

bool TCleanUpDialog::readTask(const QString &File) { return LoadCleanupTask(program().PasswordKey, File, Tool.Settings); }

bool TCleanUpDialog::writeTask(const QString &File, QString &Error)
{
    return SaveCleanupTask(program().PasswordKey, File, Tool.Settings, &Error);
}

void TCleanUpDialog::settingsToForm()
{
    // Unknown numbers fall back to a default button: Subject to files, TypesMode to all types,
    // SyncMode to off and the age unit to months. Exactly one button per choice is thus set
    // whatever the record holds.
    const TCleanupSettings &S = Tool.Settings;
    (S.FtpBackup ? rbFtp : rbDir)->setChecked(true);
    cbDir->setEditText(S.Directory);
    edtFtp->setText(S.FtpBackup ? GetFtpUrl(S.FtpParams) : QString());
    (S.Subject == 1 ? rbDirs : S.Subject == 2 ? rbBakFiles : rbFiles)->setChecked(true);
    showFilter(S.Filter);
    (S.TypesMode == 1 ? cbIncludeTypes : S.TypesMode == 2 ? cbExcludeTypes : rbAllTypes)->setChecked(true);
    TypesEdit->setText(S.TypeList);
    // Set explicitly because setChecked() on a button that is already checked emits no toggled
    // signal, so the handler cannot be relied on here.
    TypesEdit->setEnabled(S.TypesMode != 0);
    UnPackCB->setChecked(S.Compressed);
    cbHasCrypt->setChecked(S.ConsiderEnc);
    (S.SyncMode == 1 ? rbSyncOrigin : S.SyncMode == 2 ? rbSyncSelect : rbNoSync)->setChecked(true);
    cbSyncDir->setEditText(S.SyncDir);
    showDriveId(S.DriveId);
    cbDelVol->setChecked(S.FreeSpace);
    edVolSize->setText(QString::number(S.SpaceSize));
    const TSecAgeOption sec = DecodeSecOptions(S.SecOptions);
    cxSecOptions->setChecked(sec.On);
    // Keeps the decoded count within the range given to the spin box: 0 becomes 1 and 1500 becomes
    // 999.
    reSecCount->setValue(std::clamp(sec.Count, 1, 999));
    (sec.Unit == 0 ? rbSecWeeks : sec.Unit == 2 ? rbSecYears : rbSecMonths)->setChecked(true);
    cbEmptyDirs->setChecked(S.RetainEmptyDirs);
    // Applies the same rule as the cbEmptyDirs handler, so a record with only RetainEmptyDirs set
    // still shows both boxes checked.
    cbEmptyRoot->setChecked(S.RetainEmptyRoot || S.RetainEmptyDirs);
    cbEmptyRoot->setEnabled(!S.RetainEmptyDirs);
    RecycleCB->setChecked(S.UseRecycler);
    ageAndMailToForm(S);
    showSecCopyInfo();
    // The visibility updates come last because they read the radio buttons set above, and the
    // handlers that test filling() do not make them meanwhile.
    showSyncPage();
    updateSubjectView();
}

void TCleanUpDialog::formToSettings()
{
    TCleanupSettings &S = Tool.Settings;
    // FtpBackup and Subject must be stored before the fields below that test them.
    S.FtpBackup = rbFtp->isChecked();
    S.Directory = cbDir->currentText().trimmed();
    S.Subject = rbDirs->isChecked() ? 1 : rbBakFiles->isChecked() ? 2 : 0;
    S.TypesMode = cbIncludeTypes->isChecked() ? 1 : cbExcludeTypes->isChecked() ? 2 : 0;
    S.TypeList = TypesEdit->text().trimmed();
    S.Compressed = UnPackCB->isChecked();
    S.ConsiderEnc = cbHasCrypt->isChecked();
    S.SyncMode = rbSyncOrigin->isChecked() ? 1 : rbSyncSelect->isChecked() ? 2 : 0;
    S.SyncDir = cbSyncDir->currentText().trimmed();
    // For FTP the box is only hidden and keeps its check mark, so the option is masked here;
    // UseRecycler is treated the same way.
    S.FreeSpace = cbDelVol->isChecked() && !S.FtpBackup;
    quint64 size = 0;
    // Text that cannot be parsed and a size of 0 both clear SpaceValid, and SpaceSize then gets
    // the default instead of the typed value.
    S.SpaceValid = TryParseSizeText(edVolSize->text().trimmed(), size) && size > 0;
    S.SpaceSize = S.SpaceValid ? qint64(size) : DefaultCleanupSpace;
    TSecAgeOption sec;
    // The Subject test is needed because updateSubjectView() returns early for root directories
    // and can leave this box checked in its hidden group.
    sec.On = cxSecOptions->isChecked() && S.Subject == 2;
    sec.Count = reSecCount->value();
    sec.Unit = rbSecWeeks->isChecked() ? 0 : rbSecYears->isChecked() ? 2 : 1;
    S.SecOptions = EncodeSecOptions(sec);
    S.RetainEmptyDirs = cbEmptyDirs->isChecked();
    S.RetainEmptyRoot = cbEmptyRoot->isChecked();
    S.UseRecycler = RecycleCB->isChecked() && !S.FtpBackup;
    ageAndMailToSettings(S);
}

// Arranges the window for one of three subjects. Root directories hide the types, synchronization
// and security-copy groups; files show synchronization; security copies show their own options in
// its place. It depends only on the current buttons, so it can be called repeatedly.
void TCleanUpDialog::updateSubjectView()
{
    const bool ftp = rbFtp->isChecked();
    showLocationRow(cbDir, btCleanDir, ftp);
    RecycleCB->setVisible(!ftp);
    const bool dirs = rbDirs->isChecked();
    Age.Group->setTitle(dirs ? gtx("Age of root directories") : gtx("Age of files"));
    gbFilter->setTitle(dirs ? gtx("Filter for directories") : gtx("Filter for filenames"));
    bbtStart->setText(dirs ? gtx("Show and delete\nselected directories") : gtx("Show and delete\nselected files"));
    gbTypes->setVisible(!dirs);
    cbEmptyDirs->setVisible(!dirs);
    // Shown again on each call, since an earlier call may have hidden it for the security-copy
    // age.
    Age.Group->setVisible(true);
    if (dirs) {
        gbBakFiles->setVisible(false);
        gbSync->setVisible(false);
        gbSecOptions->setVisible(false);
        return;
    }
    const bool secOnly = rbBakFiles->isChecked();
    gbBakFiles->setVisible(!ftp || secOnly);
    gbSync->setVisible(!secOnly);
    gbSecOptions->setVisible(secOnly);
    if (!secOnly) {
        gbBakFiles->setTitle(gtx("Preserve security copies"));
        SetHint(btnBakCopies, gtx("Settings to exclude security copies created at backup and/or synchronization"));
        // Outside filling, this toggles the box's handler and so re-enters this method once. The
        // inner call finds the box unchecked and goes no deeper.
        if (cxSecOptions->isChecked())
            cxSecOptions->setChecked(false);
    } else {
        gbBakFiles->setTitle(gtx("Delete security copies"));
        SetHint(btnBakCopies, gtx("Settings to select security copies created at backup and/or synchronization"));
        if (cxSecOptions->isChecked()) {
            // the age of the copies decides: every file of the age group
            Age.Group->setVisible(false);
            // The group is hidden now, so an age limit set in it earlier would otherwise go on
            // applying unseen.
            Age.All->setChecked(true);
        }
    }
    // Also runs while gbSync is hidden: Qt remembers the children's visibility and applies it when
    // the group is shown again.
    showSyncPage();
}

// Off shows the free-space row, but for FTP nothing; the source directory shows the drive
// identifier; a chosen directory shows the folder box and its button.
void TCleanUpDialog::showSyncPage()
{
    const bool ftp = rbFtp->isChecked();
    const bool origin = rbSyncOrigin->isChecked();
    const bool select = rbSyncSelect->isChecked();
    cbSyncDir->setVisible(select);
    btSyncDir->setVisible(select);
    bbtDriveId->setVisible(origin);
    laOrigin->setVisible(origin);
    cbDelVol->setVisible(!origin && !select && !ftp);
    edVolSize->setVisible(!origin && !select && !ftp);
}

void TCleanUpDialog::showSecCopyInfo()
{
    showSecCopyNames(Settings().BakSec, Settings().SyncSec);
}

bool TCleanUpDialog::checkStart()
{
    const TCleanupSettings &S = Tool.Settings;
    if (S.FtpBackup)
        return true;
    // formToSettings() trims the directory, so an entry of blanks alone counts as empty here. An
    // FTP task has already returned and needs no local directory.
    if (S.Directory.isEmpty()) {
        ErrorDialog(gtx("No directory specified!"));
        return false;
    }
    AddTextToHistory(cbDir);
    return true;
}

QString TCleanUpDialog::saveQuestion() const { return gtx("Save cleanup task"); }
QString TCleanUpDialog::loadTitle() const { return gtx("Load cleanup task"); }
QString TCleanUpDialog::saveTitle() const { return gtx("Save cleanup task"); }
QString TCleanUpDialog::filterText() const
{
    // Label and pattern pairs joined by bars; untranslated this gives "Cleanup
    // tasks|*.cuj|all|*.*".
    return SafeFormat(gtx("Cleanup tasks|*.%s"), QStringLiteral("cuj")) + u'|' + gtx("all|*.*");
}

void TCleanUpDialog::CleanUpNew(const QString &BackupTaskFile, QString &Name)
{
    InitCleanupSettings(Tool.Settings);
    PrefillCleanupFromBackupTask(program(), BackupTaskFile, Tool.Settings);
    // Comes after the prefill so that a new task starts with deleting files, whatever subject the
    // settings held before.
    Tool.Settings.Subject = 0;
    ShowNewTask(Name, BackupTaskFile);
}

void TCleanUpDialog::CleanupTask(const QString &File, QString &Name)
{
    ShowTaskFile(File, Name);
}

// ---- entry functions ------------------------------------------------------------------------

namespace {
TCleanUpDialog *g_cleanup = nullptr;
}

// Creates the window without a parent, so it lives until FreeCleanupWindow(). The hooks are
// applied once, at creation.
TCleanUpDialog *CleanupWindow()
{
    if (!g_cleanup) {
        g_cleanup = new TCleanUpDialog();
        TToolWindowHooks().Apply(*g_cleanup);
    }
    return g_cleanup;
}

// Goes through the same window object as editing, so a run creates it if needed and uses its
// Tool.Settings.
TBuResult RunCleanupTask(const QString &TaskFile, int WaitTime, int Action, TInteraction Interaction)
{
    TCleanUpDialog *w = CleanupWindow();
    return w->RunTaskFile(TaskFile, WaitTime, Action, Interaction, w->WindowRunOptions());
}

void NewCleanupTask(const QString &BackupTaskFile, QString &Name) { CleanupWindow()->CleanUpNew(BackupTaskFile, Name); }
void EditCleanupTask(const QString &TaskFile, QString &Name) { CleanupWindow()->CleanupTask(TaskFile, Name); }

// Does nothing without a window, rather than creating one just to move it; SaveCleanupSettings()
// follows the same rule.
void ResetCleanupPosition()
{
    if (g_cleanup)
        g_cleanup->SetLeftTop(50, 50);
}

void SaveCleanupSettings()
{
    if (g_cleanup)
        g_cleanup->SaveToIni();
}

void FreeCleanupWindow()
{
    // The destructor saves the configuration first. Deleting null is harmless, and clearing the
    // pointer lets CleanupWindow() build a new window later.
    delete g_cleanup;
    g_cleanup = nullptr;
}

void TCleanUpDialog::filterDialogTexts(QString &Title, QString &Desc) const
{
    // Follows the same button as the title of gbFilter, so the dialog and the group name the same
    // kind of filter.
    const bool dirs = rbDirs->isChecked();
    Title = dirs ? gtx("Filter for directories") : gtx("Filter for filenames");
    Desc = dirs ? gtx("Delete root directories") : gtx("Delete files");
}
