#include "tools/ui/RestoreDlg.h"

#include "tools/ui/RestBakDlg.h"
#include "tools/ui/ToolFormKit.h"
#include "tools/ui/ToolWindows.h"

#include "foundation/BuConsts.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/MemIniFile.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "tasks/FtpSettings.h"
#include "ui/CheckGroupBox.h"
#include "ui/NewPwdDlg.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShowMessageDlg.h"

#include <QButtonGroup>
#include <QDateEdit>

using namespace toolform;

namespace {

QString rsTitle() { return gtx("Restore files from backup"); }

} // namespace

TRestoreDialog::TRestoreDialog(QWidget *parent) : TToolForm(Tool, rsTitle(), QStringLiteral("rsj"), parent)
{
    setObjectName(QStringLiteral("RestoreDialog"));
    SetClientSize(700, 566);

    QGroupBox *gbFrom = Group(this, "gbFrom", gtx("Restore from"), 8, 8, 400, 124);
    rbSingle = Radio(gbFrom, "rbSingle", gtx("Separated files"), 10, 20, 180);
    rbFolderZip = Radio(gbFrom, "rbFolderZip", gtx("Zip archives per directory"), 195, 20, 200);
    rbZip = Radio(gbFrom, "rbZip", gtx("Single zip archive"), 10, 42, 180);
    Label(gbFrom, "laLocation", gtx("Location:"), 10, 68, 70);
    rbLocal = Radio(gbFrom, "rbLocal", gtx("Local or network directory"), 80, 66, 178);
    rbFtp = Radio(gbFrom, "rbFtp", gtx("FTP server directory"), 260, 66, 136);
    cbSource = HistoryBox(gbFrom, "cbSource", gtx("Directories"), 10, 92, 300);
    btSource = Button(gbFrom, "btSource", gtx("Select..."), gtx("Select backup directory"), 316, 91, 76);
    edtFtp = Edit(gbFrom, "edtFtp", 10, 92, 300, true);
    btFtp = Button(gbFrom, "btFtp", gtx("FTP..."), gtx("FTP connection"), 316, 91, 76);
    auto *modes = new QButtonGroup(this);
    for (QRadioButton *r : {rbSingle, rbFolderZip, rbZip})
        modes->addButton(r);
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(rbLocal);
    kinds->addButton(rbFtp);

    QGroupBox *gbTo = Group(this, "gbTo", gtx("Restore to"), 8, 136, 400, 174);
    rbtOrigin = Radio(gbTo, "rbtOrigin", gtx("Source directory"), 10, 20, 180);
    rbtSelect = Radio(gbTo, "rbtSelect", gtx("Selected directory"), 195, 20, 195);
    cbDest = HistoryBox(gbTo, "cbDest", gtx("Select destination directory"), 10, 44, 300);
    btDest = Button(gbTo, "btDest", gtx("Select..."), gtx("Select destination directory"), 316, 43, 76);
    bbtDriveId = Button(gbTo, "bbtDriveId", gtx("Settings"), gtx("Change drive identifier"), 10, 43, 90);
    laOrigin = Label(gbTo, "laOrigin", gtx("Only available if the backup destination was separated by drives"), 108, 40,
                     284, 32);
    laOrigin->setWordWrap(true);
    laUncompress = Label(gbTo, "laUncompress", gtx("Uncompress:"), 10, 80, 90);
    GzUnPackCB = Check(gbTo, "GzUnPackCB", gtx("gz/gze"), 104, 78, 90);
    ZipUnpackCB = Check(gbTo, "ZipUnpackCB", gtx("zip files"), 200, 78, 150);
    cbDecrypt = Check(gbTo, "cbDecrypt", gtx("No decryption of *.enc files"), 10, 102, 380);
    cbEmptyDirs = Check(gbTo, "cbEmptyDirs", gtx("Restore empty directories"), 10, 124, 380);
    cbResArchive = Check(gbTo, "cbResArchive", gtx("Reset archive bit"), 200, 146, 190);
    cbSync = Check(gbTo, "cbSync", gtx("Synchronize"), 10, 146, 190);
    auto *targets = new QButtonGroup(this);
    targets->addButton(rbtOrigin);
    targets->addButton(rbtSelect);

    QGroupBox *gbFilter = Group(this, "gbFilter", gtx("File filter"), 8, 314, 400, 50);
    FilterText = Label(gbFilter, "FilterText", QString(), 10, 22, 380);

    gbBakFiles = new TCheckGroupBox(this);
    gbBakFiles->setObjectName(QStringLiteral("gbBakFiles"));
    gbBakFiles->SetCaption(gtx("Take security copies into account"));
    SetBounds(gbBakFiles, 8, 368, 400, 98);
    Label(gbBakFiles, "laFromBak", gtx("from backup:"), 10, 22, 130);
    laBakSec = Label(gbBakFiles, "laBakSec", QString(), 142, 22, 152, 34);
    Label(gbBakFiles, "laFromSync", gtx("from synchronization:"), 10, 58, 130);
    lasyncSec = Label(gbBakFiles, "lasyncSec", QString(), 142, 58, 152, 34);
    for (QLabel *l : {laBakSec, lasyncSec}) {
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setWordWrap(true);
    }
    btnBakCopies = Button(gbBakFiles, "btnBakCopies", gtx("Settings"),
                          gtx("Settings to exclude security copies created at backup and/or synchronization"), 298, 20,
                          94);

    createAgeGroup(Age, 416, 8, 276, false);

    QGroupBox *gbRestoreOf = Group(this, "gbRestoreOf", gtx("Restore of"), 416, 160, 276, 126);
    cbCreationTime = Check(gbRestoreOf, "cbCreationTime", gtx("Creation time"), 10, 20, 256);
    cbAltStreams = Check(gbRestoreOf, "cbAltStreams", gtx("Alternate data streams"), 10, 40, 256);
    cbPerms = Check(gbRestoreOf, "cbPerms", gtx("File permissions"), 10, 60, 256);
    cbSummary = Check(gbRestoreOf, "cbSummary", gtx("Document summaries"), 10, 80, 256);
    cbJunctions = Check(gbRestoreOf, "cbJunctions", gtx("Junctions"), 10, 100, 256);

    QGroupBox *OverwriteRG = Group(this, "OverwriteRG", gtx("Overwrite"), 416, 290, 276, 90);
    rbOverAll = Radio(OverwriteRG, "rbOverAll", gtx("all existing files"), 10, 20, 256);
    rbOverOlder = Radio(OverwriteRG, "rbOverOlder", gtx("existing files when older"), 10, 42, 256);
    rbOverNone = Radio(OverwriteRG, "rbOverNone", gtx("no existing files"), 10, 64, 256);

    bbPassword = Button(this, "bbPassword", gtx("&Password"), gtx("Fixed password for restoring encrypted files"), 416,
                        386, 130);
    QGroupBox *gbMail = Group(this, "gbMail", gtx("Mail settings"), 552, 380, 140, 50);
    cbMail = Check(gbMail, "cbMail", gtx("Send mail"), 10, 22, 124);
    createLogGroup(416, 434, 276);
    bbtStart = Button(this, "bbtStart", gtx("Show selected files\nand start restore"),
                      gtx("Show all selected files and confirm restore"), 416, 490, 276, 40);
    bbtStart->SetDefault(true);
    createCommandButtons(534);

    connect(rbSingle, &QRadioButton::toggled, this, [this](bool on) { if (on && !filling()) updateControls(); });
    connect(rbFolderZip, &QRadioButton::toggled, this, [this](bool on) { if (on && !filling()) updateControls(); });
    connect(rbZip, &QRadioButton::toggled, this, [this](bool on) { if (on && !filling()) updateControls(); });
    connect(rbLocal, &QRadioButton::toggled, this, [this](bool on) { if (on && !filling()) setFtpMode(false); });
    connect(rbFtp, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !filling() && !setFtpMode(true)) {
            const QSignalBlocker b(rbLocal);
            rbLocal->setChecked(true);
            updateControls();
        }
    });
    connect(rbtOrigin, &QRadioButton::toggled, this, [this] { updateControls(); });
    connect(btSource, &QPushButton::clicked, this, [this] { selectSource(); });
    connect(btDest, &QPushButton::clicked, this, [this] { selectDest(); });
    connect(btFtp, &QPushButton::clicked, this, [this] {
        if (EditFtpSettings && EditFtpSettings(Settings().FtpParams)) {
            edtFtp->setText(GetFtpUrl(Settings().FtpParams));
            SetEditStatus(esChanged);
        }
    });
    connect(bbtDriveId, &QPushButton::clicked, this, [this] {
        // the identifier keeps a "?" for the drive letter
        QString id = Settings().DriveId;
        if (ShowDriveIdDialog(id)) {
            Settings().DriveId = id;
            SetHint(bbtDriveId, SafeFormat(gtx("Drive identifier = %s"), id));
            SetEditStatus(esChanged);
        }
    });
    gbBakFiles->SetOnCheckClick([this](TCheckGroupBox *) { SetEditStatus(esChanged); });
    connect(gbBakFiles, &QGroupBox::toggled, this, [this] { showSecCopyInfo(); });
    connect(btnBakCopies, &QPushButton::clicked, this, [this] {
        if (ShowRestBakDialog(0, gtx("Take security copies into account on restore"), Settings().BakSec, QString(),
                              Settings().SyncSec)) {
            showSecCopyInfo();
            SetEditStatus(esChanged);
        }
    });
    connect(bbPassword, &QPushButton::clicked, this, [this] {
        QString pwd = Settings().Password;
        if (ShowNewPwdDialogStr(gtx("Use fixed password"), pwd, true, false, 0)) {
            Settings().Password = pwd;
            SetEditStatus(esChanged);
        }
    });
    connect(bbtStart, &QPushButton::clicked, this, [this] { StartClick(); });

    InitRestoreSettings(Tool.Settings);
    ShowSettings();
    watchChanges();
    SetEditStatus(esSaved);
}

TRestoreDialog::~TRestoreDialog()
{
    SaveToIni();
}

void TRestoreDialog::Init(const QString &IniName)
{
    if (!m_iniName.isEmpty() || IniName.isEmpty())
        return;
    m_iniName = IniName;
    TMemIniFile ini(IniName);
    QStringList sources, dests;
    ReadRestoreConfig(ini, Tool.Settings, sources, dests);
    ShowSettings();
    SetHistory(cbSource, sources, Tool.Settings.Source);
    SetHistory(cbDest, dests, Tool.Settings.DestDir);
    SetEditStatus(esSaved);
}

void TRestoreDialog::SaveToIni()
{
    if (m_iniName.isEmpty())
        return;
    formToSettings();
    TMemIniFile ini(m_iniName);
    WriteRestoreConfig(ini, Tool.Settings, HistoryOf(cbSource), HistoryOf(cbDest));
    ini.UpdateFile();
    m_iniName.clear();
}

bool TRestoreDialog::readTask(const QString &File)
{
    return LoadRestoreTask(File, Tool.Settings);
}

bool TRestoreDialog::writeTask(const QString &File, QString &Error)
{
    return SaveRestoreTask(File, Tool.Settings, &Error);
}

void TRestoreDialog::settingsToForm()
{
    const TRestoreSettings &S = Tool.Settings;
    (S.RestoreMode == 1 ? rbFolderZip : S.RestoreMode == 2 ? rbZip : rbSingle)->setChecked(true);
    (S.FtpBackup ? rbFtp : rbLocal)->setChecked(true);
    cbSource->setEditText(S.Source);
    edtFtp->setText(S.FtpBackup ? GetFtpUrl(S.FtpParams) : QString());
    (S.Origin ? rbtOrigin : rbtSelect)->setChecked(true);
    cbDest->setEditText(S.DestDir);
    SetHint(bbtDriveId, SafeFormat(gtx("Drive identifier = %s"), S.DriveId));
    GzUnPackCB->setChecked(S.UnCompress & 1);
    ZipUnpackCB->setChecked(S.UnCompress & 2);
    cbDecrypt->setChecked(S.NoDecrypt);
    cbEmptyDirs->setChecked(S.EmptyDirs);
    cbResArchive->setChecked(S.ArchBit);
    cbSync->setChecked(S.SyncMode);
    TTextFilter f(true, true);
    S.Filter.ApplyTo(f);
    FilterText->setText(FilterDescription(f));
    gbBakFiles->SetChecked(S.SecurityCopies);
    setAgeMode(Age, S.AgeMode, S.TimeCount, S.Date);
    cbCreationTime->setChecked(S.CreationTime);
    cbAltStreams->setChecked(S.CopyAltStreams);
    cbPerms->setChecked(S.CopyPermissions);
    cbSummary->setChecked(S.CopySummary);
    cbJunctions->setChecked(S.AllowJunctions);
    (S.Overwrite == 0 ? rbOverAll : S.Overwrite == 1 ? rbOverOlder : rbOverNone)->setChecked(true);
    cbMail->setChecked(S.MailMode != mmNone);
    showSecCopyInfo();
    updateControls();
}

void TRestoreDialog::formToSettings()
{
    TRestoreSettings &S = Tool.Settings;
    S.RestoreMode = rbFolderZip->isChecked() ? 1 : rbZip->isChecked() ? 2 : 0;
    S.FtpBackup = rbFtp->isChecked();
    S.Source = cbSource->currentText().trimmed();
    S.Origin = rbtOrigin->isChecked() && rbtOrigin->isVisible();
    if (S.RestoreMode == 2)
        S.Origin = false;
    S.DestDir = cbDest->currentText().trimmed();
    S.UnCompress = (GzUnPackCB->isChecked() ? 1 : 0) | (ZipUnpackCB->isChecked() ? 2 : 0);
    S.NoDecrypt = cbDecrypt->isChecked();
    S.EmptyDirs = cbEmptyDirs->isChecked();
    S.ArchBit = cbResArchive->isChecked();
    S.SyncMode = cbSync->isChecked() && S.RestoreMode == 0 && !S.FtpBackup;
    S.SecurityCopies = gbBakFiles->Checked();
    S.AgeMode = ageMode(Age);
    S.TimeCount = Age.Count->value();
    const QDate d = Age.Date->date();
    S.Date = EncodeDate(d.year(), d.month(), d.day());
    S.DateError = false;
    S.CreationTime = cbCreationTime->isChecked();
    S.CopyAltStreams = cbAltStreams->isChecked();
    S.CopyPermissions = cbPerms->isChecked();
    S.CopySummary = cbSummary->isChecked();
    S.AllowJunctions = cbJunctions->isChecked();
    S.Overwrite = rbOverAll->isChecked() ? 0 : rbOverOlder->isChecked() ? 1 : 2;
    if (!cbMail->isChecked())
        S.MailMode = mmNone;
    else if (S.MailMode == mmNone)
        S.MailMode = mmAlways;
}

void TRestoreDialog::updateControls()
{
    const int mode = rbFolderZip->isChecked() ? 1 : rbZip->isChecked() ? 2 : 0;
    const bool ftp = rbFtp->isChecked();
    // the FTP road knows separated files only
    rbFtp->setEnabled(mode == 0);
    rbFolderZip->setEnabled(!ftp);
    rbZip->setEnabled(!ftp);
    cbSource->setVisible(!ftp);
    btSource->setVisible(!ftp);
    edtFtp->setVisible(ftp);
    btFtp->setVisible(ftp);
    btFtp->setEnabled(bool(EditFtpSettings));
    rbtOrigin->setVisible(mode < 2);
    rbtSelect->setVisible(mode < 2);
    if (mode == 2 && !rbtSelect->isChecked())
        rbtSelect->setChecked(true);
    const bool origin = rbtOrigin->isChecked() && mode < 2;
    cbDest->setVisible(!origin);
    btDest->setVisible(!origin);
    bbtDriveId->setVisible(origin);
    laOrigin->setVisible(origin);
    for (QWidget *w : {static_cast<QWidget *>(laUncompress), static_cast<QWidget *>(GzUnPackCB),
                       static_cast<QWidget *>(ZipUnpackCB), static_cast<QWidget *>(cbSync)})
        w->setVisible(mode == 0);
    cbSync->setVisible(mode == 0 && !ftp);
    const bool options = mode == 0 && !ftp;
    for (QCheckBox *c : {cbCreationTime, cbAltStreams, cbPerms, cbSummary, cbJunctions}) {
        c->setEnabled(options);
        if (!options)
            c->setChecked(false);
    }
    cbJunctions->setEnabled(mode == 0);
    cbDecrypt->setVisible(options);
    if (!options)
        cbDecrypt->setChecked(false);
    gbBakFiles->setVisible(options);
}

void TRestoreDialog::showSecCopyInfo()
{
    gbBakFiles->Invalidate();
    btnBakCopies->setEnabled(gbBakFiles->Checked());
    if (!gbBakFiles->Checked()) {
        laBakSec->setText(gtx("Disabled"));
        lasyncSec->setText(gtx("Disabled"));
        return;
    }
    auto info = [](const TSecSettings &s) {
        QStringList lines;
        if (s.Selection.contains(ssDirs))
            lines << SafeFormat(gtx("%s with prefix \"%s\""), gtx("Directories"), s.DirPrefix);
        if (s.Selection.contains(ssFiles))
            lines << SafeFormat(gtx("Files with suffix \"%s\""), s.FileSuffix);
        return lines.isEmpty() ? gtx("Ignore") : lines.join(u'\n');
    };
    laBakSec->setText(info(Settings().BakSec));
    lasyncSec->setText(info(Settings().SyncSec));
}

bool TRestoreDialog::setFtpMode(bool Ftp)
{
    if (Ftp && isVisible()) {
        // the switch needs FTP settings: from the settings dialog, or those the task holds
        if (EditFtpSettings ? !EditFtpSettings(Settings().FtpParams) : Settings().FtpParams.Host.isEmpty())
            return false;
    }
    if (Ftp)
        edtFtp->setText(GetFtpUrl(Settings().FtpParams));
    cbResArchive->setChecked(Ftp);
    updateControls();
    return true;
}

void TRestoreDialog::selectSource()
{
    const int mode = rbFolderZip->isChecked() ? 1 : rbZip->isChecked() ? 2 : 0;
    QString dir = cbSource->currentText();
    if (mode == 0) {
        if (SelectDirectory(gtx("Select directory from which to restore files"), false, false, QString(), dir)) {
            cbSource->setEditText(dir);
            AddTextToHistory(cbSource);
        }
        return;
    }
    const QString file = AskToolTaskFile(this, false, dir,
                                         mode == 1 ? gtx("Select zip archive in root folder for restore")
                                                   : gtx("Select zip archive for restore"),
                                         gtx("Zip archives|*.zip|all|*.*"), QStringLiteral("zip"));
    cbSource->setEditText(file);
}

void TRestoreDialog::selectDest()
{
    QString dir = cbDest->currentText();
    if (SelectDirectory(gtx("Select directory to which to restore files"), false, false, QString(), dir)) {
        cbDest->setEditText(dir);
        AddTextToHistory(cbDest);
    }
}

bool TRestoreDialog::checkStart()
{
    const TRestoreSettings &S = Tool.Settings;
    if (S.FtpBackup)
        return true;
    if (S.Source.isEmpty()) {
        ErrorDialog(gtx("Please select the location from which to restore files!"));
        return false;
    }
    if (!S.Origin && S.DestDir.isEmpty()) {
        ErrorDialog(gtx("Please specify the directory you want to restore"));
        return false;
    }
    AddTextToHistory(cbSource);
    if (!S.Origin)
        AddTextToHistory(cbDest);
    return true;
}

QString TRestoreDialog::saveQuestion() const { return gtx("Save restore task"); }
QString TRestoreDialog::loadTitle() const { return gtx("Load restore task"); }
QString TRestoreDialog::saveTitle() const { return gtx("Save restore task"); }
QString TRestoreDialog::filterText() const
{
    return SafeFormat(gtx("Restore tasks|*.%s"), QStringLiteral("rsj")) + u'|' + gtx("all|*.*");
}

void TRestoreDialog::RestoreDir(const QString &BackupTaskFile, QString &Name)
{
    InitRestoreSettings(Tool.Settings);
    PrefillRestoreFromBackupTask(BackupTaskFile, Tool.Settings);
    TaskFile.clear();
    ShowSettings();
    updateCaption();
    SetEditStatus(esNew);
    ShowModal();
    Name = TaskFile;
}

void TRestoreDialog::RestoreTask(const QString &TaskFile_, QString &Name)
{
    LoadTaskFile(TaskFile_);
    ShowModal();
    Name = TaskFile;
}

// ---- entry functions ------------------------------------------------------------------------

namespace {
TRestoreDialog *g_restore = nullptr;
}

TRestoreDialog *RestoreWindow()
{
    if (!g_restore) {
        g_restore = new TRestoreDialog();
        ToolWindowHooks().Apply(*g_restore);
        g_restore->Init(ToolWindowHooks().IniName);
    }
    return g_restore;
}

TBuResult RunRestoreTask(const QString &TaskFile, int WaitTime, int Action, TInteraction Interaction)
{
    TRestoreDialog *w = RestoreWindow();
    TRunRequest r;
    r.TaskFile = TaskFile;
    r.WaitTime = WaitTime;
    r.PendingAction = Action;
    r.Interaction = Interaction;
    TToolRunOptions o = w->RunOptions;
    if (!o.Ui)
        o.Ui = &w->Ui;
    const TToolRunResult res = w->Tool.RunTaskFile(r, o);
    return res.Result;
}

void NewRestoreTask(const QString &BackupTaskFile, QString &Name)
{
    RestoreWindow()->RestoreDir(BackupTaskFile, Name);
}

void EditRestoreTask(const QString &TaskFile, QString &Name)
{
    RestoreWindow()->RestoreTask(TaskFile, Name);
}

void ResetRestorePosition()
{
    if (g_restore)
        g_restore->SetLeftTop(50, 50);
}

void SaveRestoreSettings()
{
    if (g_restore)
        g_restore->SaveToIni();
}

void FreeRestoreWindow()
{
    delete g_restore;
    g_restore = nullptr;
}
