#include "tools/ui/VerifyDlg.h"

#include "tools/ui/RestBakDlg.h"
#include "tools/ui/ToolFormKit.h"
#include "tools/ui/ToolWindows.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/MemIniFile.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "tasks/FtpSettings.h"
#include "ui/NewPwdDlg.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShowMessageDlg.h"

#include <QButtonGroup>
#include <QDateEdit>

using namespace toolform;

QString SecCopyInfoText(const TSecSettings &S)
{
    QStringList lines;
    if (S.Selection.contains(ssDirs))
        lines << SafeFormat(gtx("Directories with prefix \"%s\""), S.DirPrefix);
    if (S.Selection.contains(ssFiles))
        lines << SafeFormat(gtx("Files with suffix \"%s\""), S.FileSuffix);
    return lines.isEmpty() ? gtx("none") : lines.join(u'\n');
}

TVerifyDialog::TVerifyDialog(QWidget *parent)
    : TToolForm(Tool, gtx("Verify backed-up files"), QStringLiteral("vfj"), parent)
{
    setObjectName(QStringLiteral("VerifyDialog"));
    SetClientSize(700, 480);

    QGroupBox *gbFrom = Group(this, "gbFrom", gtx("Verification of"), 8, 8, 400, 124);
    rbLocal = Radio(gbFrom, "rbLocal", gtx("Local or network directory"), 10, 20, 190);
    rbFtp = Radio(gbFrom, "rbFtp", gtx("FTP server directory"), 205, 20, 185);
    rbSingle = Radio(gbFrom, "rbSingle", gtx("Separated files"), 10, 44, 180);
    rbFolderZip = Radio(gbFrom, "rbFolderZip", gtx("Zip archives per directory"), 195, 44, 200);
    rbZip = Radio(gbFrom, "rbZip", gtx("Single zip archive"), 10, 66, 180);
    cbSource = HistoryBox(gbFrom, "cbSource", gtx("Directories"), 10, 92, 300);
    btSource = Button(gbFrom, "btSource", gtx("Select..."), gtx("Select backup directory"), 316, 91, 76);
    edtFtp = Edit(gbFrom, "edtFtp", 10, 92, 300, true);
    btFtp = Button(gbFrom, "btFtp", gtx("FTP..."), gtx("FTP connection"), 316, 91, 76);
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(rbLocal);
    kinds->addButton(rbFtp);
    auto *modes = new QButtonGroup(this);
    for (QRadioButton *r : {rbSingle, rbFolderZip, rbZip})
        modes->addButton(r);

    QGroupBox *gbCompare = Group(this, "gbCompare", gtx("Compare to"), 8, 136, 400, 84);
    rbtOrigin = Radio(gbCompare, "rbtOrigin", gtx("Source directory"), 10, 20, 180);
    rbtSelect = Radio(gbCompare, "rbtSelect", gtx("Selected directory"), 195, 20, 195);
    cbDest = HistoryBox(gbCompare, "cbDest", gtx("Select destination directory"), 10, 48, 300);
    btDest = Button(gbCompare, "btDest", gtx("Select..."), gtx("Select destination directory"), 316, 47, 76);
    bbtDriveId = Button(gbCompare, "bbtDriveId", gtx("Settings"), QString(), 10, 47, 90);
    laOrigin = Label(gbCompare, "laOrigin", gtx("Only available if the backup destination was separated by drives"),
                     108, 44, 284, 32);
    laOrigin->setWordWrap(true);
    auto *targets = new QButtonGroup(this);
    targets->addButton(rbtOrigin);
    targets->addButton(rbtSelect);

    UnpackCB = Check(this, "UnpackCB", gtx("Examine compressed single files"), 16, 226, 380);
    cbDecrypt = Check(this, "cbDecrypt", gtx("No decryption of *.enc files"), 16, 248, 380);
    QGroupBox *gbFilter = Group(this, "gbxFilter", gtx("File filter"), 8, 274, 400, 50);
    FilterText = Label(gbFilter, "FilterText", QString(), 10, 22, 380);

    gbBakFiles = Group(this, "gbBakFiles", gtx("Exclude security copies from verification"), 8, 328, 400, 98);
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
    bbPassword = Button(this, "bbPassword", gtx("&Password"), gtx("Fixed password for verifying encrypted files"), 416,
                        170, 130);
    QGroupBox *gbMail = Group(this, "gbMail", gtx("Mail settings"), 552, 160, 140, 50);
    cbMail = Check(gbMail, "cbMail", gtx("Send mail"), 10, 22, 124);
    createLogGroup(416, 216, 276);
    bbtStart = Button(this, "bbtStart", gtx("&Verify files"), gtx("Compare all selected files to source"), 416, 280,
                      276, 40);
    bbtStart->SetDefault(true);
    createCommandButtons(440);

    for (QRadioButton *r : {rbLocal, rbFtp, rbSingle, rbFolderZip, rbZip, rbtOrigin})
        connect(r, &QRadioButton::toggled, this, [this] {
            if (!filling())
                updateControls();
        });
    connect(rbFtp, &QRadioButton::toggled, this, [this](bool on) {
        if (!on || filling() || !isVisible())
            return;
        if (EditFtpSettings ? !EditFtpSettings(Settings().FtpParams) : Settings().FtpParams.Host.isEmpty()) {
            rbLocal->setChecked(true);
            return;
        }
        edtFtp->setText(GetFtpUrl(Settings().FtpParams));
    });
    connect(btSource, &QPushButton::clicked, this, [this] {
        QString dir = cbSource->currentText();
        if (rbSingle->isChecked()) {
            if (SelectDirectory(gtx("Select directory for verification"), false, false, QString(), dir)) {
                cbSource->setEditText(dir);
                AddTextToHistory(cbSource);
            }
            return;
        }
        cbSource->setEditText(AskToolTaskFile(this, false, dir,
                                              rbFolderZip->isChecked()
                                                  ? gtx("Select zip archive in root folder for verification")
                                                  : gtx("Select zip archive for verification"),
                                              gtx("Zip archives|*.zip|all|*.*"), QStringLiteral("zip")));
    });
    connect(btDest, &QPushButton::clicked, this, [this] {
        QString dir = cbDest->currentText();
        if (SelectDirectory(gtx("Select directory to which to restore files"), false, false, QString(), dir)) {
            cbDest->setEditText(dir);
            AddTextToHistory(cbDest);
        }
    });
    connect(btFtp, &QPushButton::clicked, this, [this] {
        if (EditFtpSettings && EditFtpSettings(Settings().FtpParams)) {
            edtFtp->setText(GetFtpUrl(Settings().FtpParams));
            SetEditStatus(esChanged);
        }
    });
    connect(bbtDriveId, &QPushButton::clicked, this, [this] {
        QString id = Settings().DriveId;
        if (ShowDriveIdDialog(id)) {
            Settings().DriveId = id;
            SetHint(bbtDriveId, SafeFormat(gtx("Drive identifier = %s"), id));
            SetEditStatus(esChanged);
        }
    });
    connect(btnBakCopies, &QPushButton::clicked, this, [this] {
        if (ShowRestBakDialog(1, gbBakFiles->title(), Settings().BakSec, QString(), Settings().SyncSec)) {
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

    InitVerifySettings(Tool.Settings);
    ShowSettings();
    watchChanges();
    SetEditStatus(esSaved);
}

TVerifyDialog::~TVerifyDialog()
{
    SaveToIni();
}

void TVerifyDialog::Init(const QString &IniName)
{
    if (!m_iniName.isEmpty() || IniName.isEmpty())
        return;
    m_iniName = IniName;
    TMemIniFile ini(IniName);
    QStringList sources, dests;
    ReadVerifyConfig(ini, Tool.Settings, sources, dests);
    ShowSettings();
    SetHistory(cbSource, sources, Tool.Settings.Source);
    SetHistory(cbDest, dests, Tool.Settings.DestDir);
    SetEditStatus(esSaved);
}

void TVerifyDialog::SaveToIni()
{
    if (m_iniName.isEmpty())
        return;
    formToSettings();
    TMemIniFile ini(m_iniName);
    WriteVerifyConfig(ini, Tool.Settings, HistoryOf(cbSource), HistoryOf(cbDest));
    ini.UpdateFile();
    m_iniName.clear();
}

bool TVerifyDialog::readTask(const QString &File) { return LoadVerifyTask(File, Tool.Settings); }

bool TVerifyDialog::writeTask(const QString &File, QString &Error)
{
    return SaveVerifyTask(File, Tool.Settings, &Error);
}

void TVerifyDialog::settingsToForm()
{
    const TVerifySettings &S = Tool.Settings;
    (S.FtpBackup ? rbFtp : rbLocal)->setChecked(true);
    (S.VerifyMode == 1 ? rbFolderZip : S.VerifyMode == 2 ? rbZip : rbSingle)->setChecked(true);
    cbSource->setEditText(S.Source);
    edtFtp->setText(S.FtpBackup ? GetFtpUrl(S.FtpParams) : QString());
    (S.Origin ? rbtOrigin : rbtSelect)->setChecked(true);
    cbDest->setEditText(S.DestDir);
    SetHint(bbtDriveId, SafeFormat(gtx("Drive identifier = %s"), S.DriveId));
    UnpackCB->setChecked(S.UnCompress);
    cbDecrypt->setChecked(S.NoDecrypt);
    TTextFilter f(true, true);
    S.Filter.ApplyTo(f);
    FilterText->setText(FilterDescription(f));
    setAgeMode(Age, S.AgeMode, S.TimeCount, S.Date);
    cbMail->setChecked(S.MailMode != mmNone);
    showSecCopyInfo();
    updateControls();
}

void TVerifyDialog::formToSettings()
{
    TVerifySettings &S = Tool.Settings;
    S.FtpBackup = rbFtp->isChecked();
    S.VerifyMode = S.FtpBackup ? 0 : rbFolderZip->isChecked() ? 1 : rbZip->isChecked() ? 2 : 0;
    S.Source = cbSource->currentText().trimmed();
    S.Origin = rbtOrigin->isChecked() && S.VerifyMode < 2;
    S.DestDir = cbDest->currentText().trimmed();
    S.UnCompress = UnpackCB->isChecked();
    S.NoDecrypt = cbDecrypt->isChecked() && S.VerifyMode == 0;
    S.AgeMode = ageMode(Age);
    S.TimeCount = Age.Count->value();
    const QDate d = Age.Date->date();
    S.Date = EncodeDate(d.year(), d.month(), d.day());
    S.DateError = false;
    if (!cbMail->isChecked())
        S.MailMode = mmNone;
    else if (S.MailMode == mmNone)
        S.MailMode = mmAlways;
}

void TVerifyDialog::updateControls()
{
    const bool ftp = rbFtp->isChecked();
    const int mode = rbFolderZip->isChecked() ? 1 : rbZip->isChecked() ? 2 : 0;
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
    UnpackCB->setVisible(mode == 0);
    cbDecrypt->setVisible(mode == 0);
    gbBakFiles->setVisible(mode == 0 && !ftp);
}

void TVerifyDialog::showSecCopyInfo()
{
    laBakSec->setText(SecCopyInfoText(Settings().BakSec));
    lasyncSec->setText(SecCopyInfoText(Settings().SyncSec));
}

bool TVerifyDialog::checkStart()
{
    const TVerifySettings &S = Tool.Settings;
    if (S.FtpBackup)
        return true;
    if (S.Source.isEmpty()) {
        ErrorDialog(gtx("Please specify the directory to be verified!"));
        return false;
    }
    if (!S.Origin && S.DestDir.isEmpty()) {
        ErrorDialog(gtx("Please specify the directory used for verification!"));
        return false;
    }
    AddTextToHistory(cbSource);
    if (!S.Origin)
        AddTextToHistory(cbDest);
    return true;
}

QString TVerifyDialog::saveQuestion() const { return gtx("Save verify task"); }
QString TVerifyDialog::loadTitle() const { return gtx("Load verify task"); }
QString TVerifyDialog::saveTitle() const { return gtx("Save verify task"); }
QString TVerifyDialog::filterText() const
{
    return SafeFormat(gtx("Verify tasks|*.%s"), QStringLiteral("vfj")) + u'|' + gtx("all|*.*");
}

void TVerifyDialog::VerifyNew(const QString &BackupTaskFile, QString &Name)
{
    InitVerifySettings(Tool.Settings);
    PrefillVerifyFromBackupTask(BackupTaskFile, Tool.Settings);
    VerifySettings(Tool.Settings, Name);
}

void TVerifyDialog::VerifySettings(const TVerifySettings &S, QString &Name)
{
    if (&S != &Tool.Settings)
        Tool.Settings = S;
    TaskFile.clear();
    ShowSettings();
    updateCaption();
    SetEditStatus(esNew);
    ShowModal();
    Name = TaskFile;
}

void TVerifyDialog::VerifyTask(const QString &File, QString &Name)
{
    LoadTaskFile(File);
    ShowModal();
    Name = TaskFile;
}

// ---- entry functions ------------------------------------------------------------------------

namespace {
TVerifyDialog *g_verify = nullptr;
}

TVerifyDialog *VerifyWindow()
{
    if (!g_verify) {
        g_verify = new TVerifyDialog();
        ToolWindowHooks().Apply(*g_verify);
        g_verify->Init(ToolWindowHooks().IniName);
    }
    return g_verify;
}

TBuResult RunVerifyTask(const QString &TaskFile, int LogMode, int WaitTime, int Action, TInteraction Interaction)
{
    TVerifyDialog *w = VerifyWindow();
    TRunRequest r;
    r.TaskFile = TaskFile;
    r.WaitTime = WaitTime;
    r.PendingAction = Action;
    r.Interaction = Interaction;
    TToolRunOptions o = w->RunOptions;
    if (!o.Ui)
        o.Ui = &w->Ui;
    o.LogMode = LogMode;
    return w->Tool.RunTaskFile(r, o).Result;
}

void NewVerifyTask(const QString &BackupTaskFile, QString &Name) { VerifyWindow()->VerifyNew(BackupTaskFile, Name); }
void EditVerifyTask(const QString &TaskFile, QString &Name) { VerifyWindow()->VerifyTask(TaskFile, Name); }

namespace {

// A new verify task for the backup of the open task: the window's start values, then the backup.
TVerifySettings verifyStart(const QString &SourceRoot, const QString &DriveId)
{
    TVerifySettings s;
    InitVerifySettings(s);
    s.DestDir = SourceRoot;
    s.Origin = SourceRoot.isEmpty();
    s.DriveId = DriveId;
    if (!s.DriveId.contains(u'?'))
        s.DriveId += u'?';
    s.LogMode = LogModeFor(8);
    return s;
}

} // namespace

void OpenVerifyForDir(const QString &BackupTaskFile, const QString &BackupPath, const QString &DestFolder,
                      const QString &SourceRoot, const QString &DriveId, TStorageMode DestMode, bool Compressed)
{
    Q_UNUSED(BackupTaskFile);
    TVerifySettings s = verifyStart(SourceRoot, DriveId);
    s.Source = BackupPath;
    s.ZipBase = DestFolder;
    // separated files, archives per folder (below a base folder) or single archives
    s.VerifyMode = !DestMode.IsZip() ? 0 : DestFolder.isEmpty() ? 2 : 1;
    s.UnCompress = Compressed;
    QString name;
    VerifyWindow()->VerifySettings(s, name);
}

void OpenVerifyForFtp(const TFtpParams &Ftp, const QString &BackupTaskFile, const QString &SourceRoot,
                      const QString &DriveId)
{
    Q_UNUSED(BackupTaskFile);
    TVerifySettings s = verifyStart(SourceRoot, DriveId);
    s.FtpBackup = true;
    s.FtpParams = Ftp;
    QString name;
    VerifyWindow()->VerifySettings(s, name);
}

void ResetVerifyPosition()
{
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
    delete g_verify;
    g_verify = nullptr;
}
