/*
 * Builds the verify window and moves its data between the controls, Tool.Settings, the task files
 * and the configuration file. Tool.Settings is the shared state: settingsToForm() shows it,
 * formToSettings() collects the controls into it, and the read and write functions work on it and
 * not on the controls. A single window, held in g_verify, serves the menus, the task window and
 * the unattended runs. VerifyWindow() makes it on demand, whereas the functions that save, move or
 * free it leave a missing window alone. The Open functions prepare a settings object of their own
 * and pass it to VerifySettings(), which copies it into the tool.
 */
#include "tools/ui/VerifyDlg.h"

#include "tools/ui/RestBakDlg.h"
#include "tools/ui/ToolFormKit.h"
#include "tools/ui/ToolWindows.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/MemIniFile.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/ProgramContext.h"
#include "tasks/FtpSettings.h"


using namespace toolform;

TVerifyDialog::TVerifyDialog(QWidget *parent)
    : TBackupToolForm(Tool, gtx("Verify backed-up files"), QStringLiteral("vfj"), parent)
{
    setObjectName(QStringLiteral("VerifyDialog"));
    SetClientSize(700, 498);

    QGroupBox *gbFrom = Group(this, "gbFrom", gtx("Verification of"), 8, 8, 400, 124);
    rbLocal = Radio(gbFrom, "rbLocal", gtx("Local or network directory"), 10, 20, 190);
    rbFtp = Radio(gbFrom, "rbFtp", gtx("FTP server directory"), 205, 20, 185);
    rbSingle = Radio(gbFrom, "rbSingle", gtx("Separated files"), 10, 44, 180);
    rbFolderZip = Radio(gbFrom, "rbFolderZip", gtx("Zip archives per directory"), 195, 44, 200);
    rbZip = Radio(gbFrom, "rbZip", gtx("Single zip archive"), 10, 66, 180);
    createLocationRow(gbFrom, cbSource, "cbSource", btSource, "btSource", gtx("Select backup directory"),
                      gtx("FTP connection"), 92, 300, Tool.Settings.FtpParams, Tool.Settings.Account,
                      gtx("Verify files"));
    groupBackupChoices();

    QGroupBox *gbCompare = Group(this, "gbCompare", gtx("Compare to"), 8, 136, 400, 84);
    createTargetRows(gbCompare, 20, 44, QString(), Tool.Settings.DriveId);

    UnpackCB = Check(this, "UnpackCB", gtx("Examine compressed single files"), 16, 226, 380);
    cbDecrypt = Check(this, "cbDecrypt", gtx("No decryption of *.enc files"), 16, 248, 380);
    createFilterGroup("gbxFilter", 274, 400);

    gbBakFiles = Group(this, "gbBakFiles", gtx("Exclude security copies from verification"), 8, 328, 400, 116);
    createSecCopyRows(gbBakFiles, 130, 250, -1,
                      gtx("Settings to exclude security copies created at backup and/or synchronization"));

    createAgeGroup(Age, 416, 8, 276, false);
    createPasswordButton(gtx("Fixed password for verifying encrypted files"), 416, 170, Tool.Settings.Password);
    createMailGroup(552, 160, 140, gtx("Settings for automatic E-Mail delivery after verification"));
    createLogGroup(416, 244, 276);
    bbtStart = Button(this, "bbtStart", gtx("&Verify files"), gtx("Compare all selected files to source"), 416, 302,
                      276, 40);
    bbtStart->SetDefault(true);
    createCommandButtons(458);

    // A change of choice toggles two buttons of a group, so the handler can run twice;
    // updateControls() works from the current state and does not mind. While the form is being
    // filled it is skipped, and settingsToForm() makes the call itself at the end.
    for (QRadioButton *r : {rbLocal, rbFtp, rbSingle, rbFolderZip, rbZip, rbtOrigin})
        connect(r, &QRadioButton::toggled, this, [this] {
            if (!filling())
                updateControls();
        });
    connect(rbFtp, &QRadioButton::toggled, this, [this](bool on) {
        // The FTP dialog is meant for a click of the user. Switching the button off, filling the
        // form or a window not yet visible must not open it.
        if (!on || filling() || !isVisible())
            return;
        // Without accepted FTP settings the choice goes back to the local directory. That toggles
        // rbFtp off, and this handler returns at its first test.
        if (!takeFtpSettings(Settings().FtpParams)) {
            rbLocal->setChecked(true);
            return;
        }
        edtFtp->setText(GetFtpUrl(Settings().FtpParams));
    });
    connect(btSource, &QPushButton::clicked, this, [this] {
        selectSource(gtx("Select directory for verification"), gtx("Select zip archive in root folder for verification"),
                     gtx("Select zip archive for verification"));
    });
    connect(btDest, &QPushButton::clicked, this, [this] { selectDest(); });
    connect(btnBakCopies, &QPushButton::clicked, this, [this] {
        // The dialog works on BakSec and SyncSec in the settings directly, which is why
        // formToSettings() does not collect them. The names shown and the changed mark have to be
        // updated here.
        if (ShowRestBakDialog(1, gbBakFiles->title(), Settings().BakSec, BackupTaskFile, Settings().SyncSec,
                              Program)) {
            showSecCopyInfo();
            SetEditStatus(TEditStatus::Changed);
        }
    });

    InitVerifySettings(Tool.Settings);
    finishControls();
}

TVerifyDialog::~TVerifyDialog()
{
    // Has to happen in this destructor: once the base destructor runs, Tool is gone and virtual
    // calls no longer reach the overrides of this class, such as writeConfig().
    SaveToIni();
}

void TVerifyDialog::readConfig(const TMemIniFile &Ini)
{
    QStringList sources, dests;
    // The stored settings and both histories come from one call. The form is filled first, then
    // each list gets its history together with the current value.
    ReadVerifyConfig(program().PasswordKey, Ini, Tool.Settings, sources, dests);
    ShowSettings();
    SetHistory(cbSource, sources, Tool.Settings.Source);
    SetHistory(cbDest, dests, Tool.Settings.DestDir);
}

void TVerifyDialog::writeConfig(TMemIniFile &Ini)
{
    // Takes the settings from Tool.Settings, so edits in the controls count once formToSettings()
    // has copied them. The histories, in contrast, are read from the combo boxes.
    WriteVerifyConfig(program().PasswordKey, Ini, Tool.Settings, HistoryOf(cbSource), HistoryOf(cbDest));
}

bool TVerifyDialog::readTask(const QString &File) { return LoadVerifyTask(program().PasswordKey, File, Tool.Settings); }

bool TVerifyDialog::writeTask(const QString &File, QString &Error)
{
    return SaveVerifyTask(program().PasswordKey, File, Tool.Settings, &Error);
}

void TVerifyDialog::settingsToForm()
{
    const TVerifySettings &S = Tool.Settings;
    backupToForm(S, S.VerifyMode);
    UnpackCB->setChecked(S.UnCompress);
    cbDecrypt->setChecked(S.NoDecrypt);
    showFilter(S.Filter);
    ageAndMailToForm(S);
    showSecCopyInfo();
    // Comes last, as what is visible depends on the radio buttons set above.
    updateControls();
}

void TVerifyDialog::formToSettings()
{
    TVerifySettings &S = Tool.Settings;
    // The order matters: VerifyMode depends on FtpBackup, and Origin and NoDecrypt depend on
    // VerifyMode.
    S.FtpBackup = rbFtp->isChecked();
    // An FTP backup is always mode 0, whatever zip button is still checked. Otherwise archives per
    // directory give 1, a single archive 2 and separated files 0.
    S.VerifyMode = S.FtpBackup ? 0 : rbFolderZip->isChecked() ? 1 : rbZip->isChecked() ? 2 : 0;
    S.Source = cbSource->currentText().trimmed();
    // A single archive cannot be compared with the origin: with rbtOrigin checked and mode 2,
    // Origin becomes false.
    S.Origin = rbtOrigin->isChecked() && S.VerifyMode < 2;
    S.DestDir = cbDest->currentText().trimmed();
    S.UnCompress = UnpackCB->isChecked();
    // The box is hidden in the zip modes but keeps its tick, so the mode is tested here as well.
    // UnCompress is stored as ticked in every mode.
    S.NoDecrypt = cbDecrypt->isChecked() && S.VerifyMode == 0;
    ageAndMailToSettings(S);
}

void TVerifyDialog::updateControls()
{
    const bool ftp = rbFtp->isChecked();
    const int mode = backupMode();
    showBackupKind(mode, ftp);
    UnpackCB->setVisible(mode == 0);
    cbDecrypt->setVisible(mode == 0);
    // Needs more than the two boxes above: separated files that are also not on an FTP server.
    gbBakFiles->setVisible(mode == 0 && !ftp);
}

void TVerifyDialog::showSecCopyInfo()
{
    showSecCopyNames(Settings().BakSec, Settings().SyncSec);
}

bool TVerifyDialog::checkStart()
{
    const TVerifySettings &S = Tool.Settings;
    // For an FTP backup neither directory text is checked, and the start is allowed at once.
    if (S.FtpBackup)
        return true;
    return checkBackupAndTarget(S.Source, S.Origin, S.DestDir, gtx("Please specify the directory to be verified!"),
                                gtx("Please specify the directory used for verification!"));
}

QString TVerifyDialog::saveQuestion() const { return gtx("Save verify task"); }
QString TVerifyDialog::loadTitle() const { return gtx("Load verify task"); }
QString TVerifyDialog::saveTitle() const { return gtx("Save verify task"); }
QString TVerifyDialog::filterText() const
{
    // Name and pattern alternate, separated by "|". With untranslated texts this gives "Verify
    // tasks|*.vfj|all|*.*".
    return SafeFormat(gtx("Verify tasks|*.%s"), QStringLiteral("vfj")) + u'|' + gtx("all|*.*");
}

void TVerifyDialog::VerifyNew(const QString &BackupTaskFile, QString &Name)
{
    // Start values first, so that nothing of the previous task remains where the backup task
    // supplies no value.
    InitVerifySettings(Tool.Settings);
    PrefillVerifyFromBackupTask(program(), BackupTaskFile, Tool.Settings);
    VerifySettings(Tool.Settings, Name);
}

void TVerifyDialog::VerifySettings(const TVerifySettings &S, QString &Name)
{
    // VerifyNew() passes the tool's own settings, which need no copy.
    if (&S != &Tool.Settings)
        Tool.Settings = S;
    ShowNewTask(Name, BackupTaskFile);
}

void TVerifyDialog::VerifyTask(const QString &File, QString &Name)
{
    ShowTaskFile(File, Name);
}

// ---- entry functions ------------------------------------------------------------------------

namespace {
// Owned here: made by VerifyWindow(), deleted by FreeVerifyWindow().
TVerifyDialog *g_verify = nullptr;
}

TVerifyDialog *VerifyWindow()
{
    if (!g_verify) {
        g_verify = new TVerifyDialog();
        // Empty hooks still install the default FTP and mail settings dialogs, so callers that do
        // not come through ShowVerifyWindow() have them too.
        TToolWindowHooks().Apply(*g_verify);
    }
    return g_verify;
}

TBuResult RunVerifyTask(const QString &TaskFile, int LogMode, int WaitTime, int Action, TInteraction Interaction)
{
    TVerifyDialog *w = VerifyWindow();
    // The run takes the window's options; of these, LogMode alone is replaced by the caller's.
    TToolRunOptions o = w->WindowRunOptions();
    o.LogMode = LogMode;
    return w->RunTaskFile(TaskFile, WaitTime, Action, Interaction, o);
}

void NewVerifyTask(const QString &BackupTaskFile, QString &Name) { VerifyWindow()->VerifyNew(BackupTaskFile, Name); }
void EditVerifyTask(const QString &TaskFile, QString &Name) { VerifyWindow()->VerifyTask(TaskFile, Name); }

namespace {

// A new verify task for the backup of the open task: the window's start values, then the backup.
TVerifySettings verifyStart(const TProgramContext &Program, const QString &SourceRoot, const QString &DriveId)
{
    TVerifySettings s;
    InitVerifySettings(s);
    s.DestDir = SourceRoot;
    // Without a source root there is no folder to compare with, so each file is checked against
    // its origin.
    s.Origin = SourceRoot.isEmpty();
    s.DriveId = DriveId;
    // The same rule as in ShowDriveIdDialog(): "Disk" becomes "Disk?", and an identifier with a
    // "?" stays as it is.
    if (!s.DriveId.contains(u'?'))
        s.DriveId += u'?';
    s.LogMode = LogModeFor(Program.Settings, 8);
    return s;
}

} // namespace

void OpenVerifyForDir(const QString &BackupTaskFile, const QString &BackupPath, const QString &DestFolder,
                      const QString &SourceRoot, const QString &DriveId, TStorageMode DestMode, bool Compressed)
{
    Q_UNUSED(BackupTaskFile);
    TVerifyDialog *w = VerifyWindow();
    TVerifySettings s = verifyStart(w->program(), SourceRoot, DriveId);
    s.Source = BackupPath;
    // The base folder also decides the mode of zip backups: with a folder given it is 1, with an
    // empty one 2. For a backup that is not zipped the mode is 0 whatever the folder.
    s.ZipBase = DestFolder;
    // separated files, archives per folder (below a base folder) or single archives
    s.VerifyMode = !DestMode.IsZip() ? 0 : DestFolder.isEmpty() ? 2 : 1;
    s.UnCompress = Compressed;
    // Receives the task file name that the window reports; it is not passed on to the caller.
    QString name;
    w->VerifySettings(s, name);
}

void OpenVerifyForFtp(const TFtpParams &Ftp, const QString &BackupTaskFile, const QString &SourceRoot,
                      const QString &DriveId)
{
    Q_UNUSED(BackupTaskFile);
    TVerifyDialog *w = VerifyWindow();
    TVerifySettings s = verifyStart(w->program(), SourceRoot, DriveId);
    // The location is in FtpParams, so Source keeps its start value.
    s.FtpBackup = true;
    s.FtpParams = Ftp;
    QString name;
    w->VerifySettings(s, name);
}

void ResetVerifyPosition()
{
    // Does not go through VerifyWindow(), which would make a window just to move it.
    if (g_verify)
        g_verify->SetLeftTop(50, 50);
}

void SaveVerifySettings()
{
    if (g_verify)
        g_verify->SaveToIni();
}

void FreeVerifyWindow()
{
    // The destructor saves the settings once more. Deleting null does nothing, and the reset
    // pointer lets a later VerifyWindow() make a new window instead of returning the deleted one.
    delete g_verify;
    g_verify = nullptr;
}

void TVerifyDialog::filterDialogTexts(QString &Title, QString &Desc) const
{
    Title = gtx("Filter for filenames");
    Desc = gtx("Verify files");
}
