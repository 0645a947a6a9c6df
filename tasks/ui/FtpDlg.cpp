/*
 * Edits one set of FTP parameters in a modal dialog of three stacked pages. EditFtpSettings builds
 * the dialog, Init loads the histories, and Execute copies the parameters into the controls, shows
 * the dialog and, on OK, writes them back through CurrentParams. CurrentParams also feeds
 * DirClick, so browsing uses what is on screen before anything is saved. Some state lives outside
 * the controls: FtpPwd holds the password, FProxyPar the proxy and fSecureMode the last security
 * mode, and the controls merely display them.
 */
#include "tasks/ui/FtpDlg.h"

#include "tasks/ui/FtpDirDlg.h"
#include "tasks/ui/FtpMailControls.h"
#include "tasks/ui/FtpProxyDlg.h"

#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/PathUtils.h"
#include "platform/WinPath.h"
#include "tasks/FtpBrowser.h"
#include "tasks/FtpSettings.h"
#include "ui/HistoryCombo.h"
#include "ui/NamedControls.h"
#include "ui/NewPwdDlg.h"
#include "ui/NumberEdit.h"
#include "ui/PlaceholderDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"
#include "foundation/ProgramContext.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QStackedWidget>
#include <QTabWidget>

using namespace ftpmailui;
using named::Group;

namespace {

QString Gs(const char *text) { return gtx(text); }
QString rsNoServer() { return gtx("Please specify an FTP server!"); }
QString rsNoUser() { return gtx("Please specify a user name!"); }
QString rsNoServerUser() { return gtx("Please specify FTP server and username"); }

} // namespace

TFtpDialog::TFtpDialog(const TProgramContext &Program, QWidget *parent)
    : TForm(parent), m_program(Program)
{
    SetUpDialog(this, "FtpDialog", Gs("FTP server settings"), 540, 470);

    pcSettings = new QStackedWidget(this);
    pcSettings->setObjectName(QStringLiteral("pcSettings"));
    SetBounds(pcSettings, 0, 0, 540, 425);
    tsGeneral = new QWidget;
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    tsAdvanced = new QWidget;
    tsAdvanced->setObjectName(QStringLiteral("tsAdvanced"));
    tsCertificate = new QWidget;
    tsCertificate->setObjectName(QStringLiteral("tsCertificate"));
    // The order fixes the page numbers used by the navigation buttons, CloseQuery and the page
    // argument of Execute: 0 general, 1 advanced, 2 certificate.
    pcSettings->addWidget(tsGeneral);
    pcSettings->addWidget(tsAdvanced);
    pcSettings->addWidget(tsCertificate);

    createGeneralPage();
    createAdvancedPage();
    createCertificatePage();
    createButtons();
    // Comes last because connect needs the controls of all pages to exist already.
    connectControls();
}

void TFtpDialog::createGeneralPage()
{
    QWidget *p = tsGeneral;
    edServer = NewHistory(p, "edServer", 10, 30, 400);
    NewLabel(p, Gs("&Server name"), 10, 10, 300, edServer);
    // 0 can be typed, but it is not kept: leaving the field turns it into 21, and CurrentParams
    // does the same once more.
    edtPort = NewRange(p, "edtPort", 420, 30, 110, 0, 65535);
    NewLabel(p, Gs("&Port:"), 420, 10, 110, edtPort);
    edUsername = NewHistory(p, "edUsername", 10, 78, 250);
    NewLabel(p, Gs("&User name"), 10, 58, 250, edUsername);
    // Shows only dots; the password itself is in FtpPwd and is changed through bbPassword.
    edtFtpPwd = NewEdit(p, "edtFtpPwd", 270, 78, 225, true);
    NewLabel(p, Gs("Pass&word:"), 270, 58, 225, edtFtpPwd);
    bbPassword = NewButton(p, "bbPassword", QStringLiteral("..."), 500, 77, 30, 25, Gs("Click button to enter password"));
    edDir = NewHistory(p, "edDir", 10, 126, 443);
    NewLabel(p, Gs("Remote &directory"), 10, 106, 400, edDir);
    btnDir = NewButton(p, "btnDir", QStringLiteral("..."), 460, 125, 30, 25, Gs("Select remote directory"));
    btnPhDir = NewButton(p, "btnPhDir", QStringLiteral("%"), 500, 125, 30, 25, Gs("Insert placeholder"));

    auto *gbSecure = Group(p, "gbSecure", Gs("Use secure data connection"), 10, 160, 520, 60);
    cbSecure = NewSecureBox(gbSecure, 10, 25, 300);
    btnSecurity = NewButton(gbSecure, "btnSecurity", Gs("Server &certificate ..."), 320, 24, 190, 25,
                            Gs("Server certificate vericfiation"));

    createOptionTabs(p);

    btnAdvanced = NewButton(p, "btnAdvanced", Gs("Ad&vanced settings"), 10, 390, 200);
}

// The tabs of options below the general page: options, more options, time zone.
void TFtpDialog::createOptionTabs(QWidget *p)
{
    pcOptions = new QTabWidget(p);
    pcOptions->setObjectName(QStringLiteral("pcOptions"));
    SetBounds(pcOptions, 10, 230, 520, 150);
    auto *tsOptions = new QWidget;
    tsOptions->setObjectName(QStringLiteral("tsOptions"));
    pcOptions->addTab(tsOptions, Gs("Options"));
    cbPassive = NewCheck(tsOptions, "cbPassive", Gs("Use p&assive mode"), 10, 10, 240);
    cbUseIPv6 = NewCheck(tsOptions, "cbUseIPv6", Gs("Use &IPv6"), 10, 36, 240);
    cbUtf8 = NewCheck(tsOptions, "cbUtf8", Gs("Force UTF-&8 encoding"), 260, 10, 245);
    cbUseHost = NewCheck(tsOptions, "cbUseHost", Gs("Use &HOST command"), 260, 36, 245);
    auto *tsMore = new QWidget;
    tsMore->setObjectName(QStringLiteral("tsMore"));
    pcOptions->addTab(tsMore, Gs("More options"));
    cbOpts = NewCheck(tsMore, "cbOpts", Gs("Send OPTS command for UTF-&8"), 10, 10, 490);
    cbExtensions = NewCheck(tsMore, "cbExtensions", Gs("Force EPRT/EPSV for IPv&6"), 10, 36, 490);
    cbFtpLog = NewCheck(tsMore, "cbFtpLog", Gs("Write communication &log to file"), 10, 62, 490);
    SetHint(cbFtpLog, Gs("This option is only for debugging purposes"));
    auto *tsTime = new QWidget;
    tsTime->setObjectName(QStringLiteral("tsTime"));
    pcOptions->addTab(tsTime, Gs("Time zone"));
    cbOffset = NewCheck(tsTime, "cbOffset", Gs("Add &offset to timestamps"), 10, 12, 260);
    // Whole hours here, minutes in TFtpParams: 2 in the box is stored as 120.
    edOffset = NewRange(tsTime, "edOffset", 280, 10, 50, -12, 12);
    udOffset = new TNumUpDown(tsTime);
    udOffset->setObjectName(QStringLiteral("udOffset"));
    SetBounds(udOffset, 330, 10, 17, 23);
    udOffset->SetAssociate(edOffset);
    laOffset = NewLabel(tsTime, Gs("hour(s)"), 355, 13, 140);
}

void TFtpDialog::createAdvancedPage()
{
    QWidget *p = tsAdvanced;
    auto *gbNames = Group(p, "gbNames", Gs("Filenames"), 10, 10, 520, 110);
    edInvalid = NewEdit(gbNames, "edInvalid", 290, 24, 220);
    NewLabel(gbNames, Gs("Use &encoding for these characters:"), 10, 27, 275, edInvalid);
    cbQuotes = NewCheck(gbNames, "cbQuotes", Gs("Allow filenames to be enclosed in &quotes"), 10, 54, 500);
    laChange = NewLabel(gbNames, Gs("Change to"), 10, 82, 120);
    cbLower = NewCheck(gbNames, "cbLower", Gs("lo&wer case"), 135, 80, 160);
    cbUpper = NewCheck(gbNames, "cbUpper", Gs("UPPE&R CASE"), 300, 80, 200);

    auto *gbConnect = Group(p, "gbConnect", Gs("Establishing the connection"), 10, 128, 520, 82);
    // Seconds here, milliseconds in TFtpParams: 30 in the box is stored as 30000. The same holds
    // for reRespTimeout.
    reConnTimeout = NewRange(gbConnect, "reConnTimeout", 430, 22, 60, 1, 600);
    NewLabel(gbConnect, Gs("Maximum waiting &time to establish the connection:"), 10, 25, 410, reConnTimeout);
    NewLabel(gbConnect, QStringLiteral("s"), 495, 25, 20);
    reConnect = NewRange(gbConnect, "reConnect", 430, 50, 43, 1, 10);
    udConnect = new TNumUpDown(gbConnect);
    udConnect->setObjectName(QStringLiteral("udConnect"));
    SetBounds(udConnect, 473, 50, 17, 23);
    udConnect->SetAssociate(reConnect);
    NewLabel(gbConnect, Gs("Maximum &number of attempts to connect to server:"), 10, 53, 410, reConnect);

    auto *gbProxy = Group(p, "gbProxy", QString(), 10, 218, 520, 56);
    cbProxy = NewCheck(gbProxy, "cbProxy", Gs("Use Pro&xy-Server"), 10, 18, 190);
    edProxy = NewEdit(gbProxy, "edProxy", 205, 17, 240, true);
    btProxy = NewButton(gbProxy, "btProxy", QStringLiteral("..."), 450, 16, 30, 25, Gs("Proxy settings"));

    auto *gbControl = Group(p, "gbControl", Gs("Controlling the connection"), 10, 282, 520, 82);
    reRespTimeout = NewRange(gbControl, "reRespTimeout", 430, 22, 60, 1, 600);
    NewLabel(gbControl, Gs("Maximum waiting time for server re&sponse:"), 10, 25, 410, reRespTimeout);
    NewLabel(gbControl, QStringLiteral("s"), 495, 25, 20);
    cbAlive = NewCheck(gbControl, "cbAlive", Gs("Send &keep-alive command during data transfer"), 10, 52, 500);

    btnGeneral = NewButton(p, "btnGeneral", Gs("&General settings"), 10, 390, 200);
}

void TFtpDialog::createCertificatePage()
{
    QWidget *p = tsCertificate;
    auto *gbCert = Group(p, "gbCert", Gs("Server integrity"), 10, 10, 520, 160);
    cbCertVerify = NewCheck(gbCert, "cbCertVerify", Gs("&Verify server certificate"), 10, 24, 500);
    rbConfirm = NewRadio(gbCert, "rbConfirm", Gs("&Interactively by user"), 30, 50, 480);
    rbCompare = NewRadio(gbCert, "rbCompare", Gs("&Automatic comparison of fingerprints"), 30, 76, 480);
    edFingerprint = NewEdit(gbCert, "edFingerprint", 50, 122, 420);
    NewLabel(gbCert, Gs("MD5 &fingerprint"), 50, 102, 420, edFingerprint);
    btnGetFp = NewButton(gbCert, "btnGetFp", QStringLiteral("..."), 478, 121, 30, 25,
                         Gs("Insert MD5 fingerprint of server certicate"));
    // The pass phrase of the client key is one setting of the program, shared by every task.
    auto *gbClientKey = Group(p, "gbClientKey", Gs("Client certificate"), 10, 180, 520, 60);
    edKeyPwd = NewEdit(gbClientKey, "edKeyPwd", 250, 24, 258);
    edKeyPwd->setEchoMode(QLineEdit::Password);
    NewLabel(gbClientKey, Gs("&Pass phrase of the key file:"), 10, 27, 235, edKeyPwd);
    btnGeneral1 = NewButton(p, "btnGeneral1", Gs("&General settings"), 10, 390, 200);
}

// OK and Cancel below the pages, and the history menus of the boxes that keep one.
void TFtpDialog::createButtons()
{
    btnOk = NewButton(this, "btnOk", Gs("OK"), 370, 435, 75);
    btnOk->SetModalResult(mrOk);
    btnOk->SetDefault(true);
    btnCancel = NewButton(this, "btnCancel", Gs("Cancel"), 455, 435, 75);
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetCancel(true);

    for (THistoryCombo *c : {edServer, edUsername, edDir})
        AddHistoryMenu(this, c);
}

void TFtpDialog::connectControls()
{
    connect(btnAdvanced, &QPushButton::clicked, this, [this] { pcSettings->setCurrentIndex(1); });
    connect(btnGeneral, &QPushButton::clicked, this, [this] { pcSettings->setCurrentIndex(0); });
    connect(btnGeneral1, &QPushButton::clicked, this, [this] { pcSettings->setCurrentIndex(0); });
    connect(btnSecurity, &QPushButton::clicked, this, [this] { pcSettings->setCurrentIndex(2); });
    // The activated signal comes only from a choice by the user, so setCurrentIndex in Execute
    // does not touch the loaded port.
    connect(cbSecure, &QComboBox::activated, this, &TFtpDialog::SecureModeChanged);
    // Empty text converts to 0 as well, so clearing the field also brings back 21.
    connect(edtPort, &QLineEdit::editingFinished, this, [this] {
        if (edtPort->text().trimmed().toInt() == 0)
            edtPort->SetValue(21);
    });
    // Unlike toggled, clicked is not sent by setChecked. Loading the settings in Execute thus does
    // not replace the stored offset with the local one.
    connect(cbOffset, &QCheckBox::clicked, this, &TFtpDialog::OffsetClick);
    // The two case boxes exclude each other, yet both may be off, which radio buttons would not
    // allow. Unticking the other box sends toggled(false), which does nothing here, so the
    // handlers do not chase each other.
    connect(cbLower, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbUpper->setChecked(false);
    });
    connect(cbUpper, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbLower->setChecked(false);
    });
    connect(cbCertVerify, &QCheckBox::toggled, this, [this] { updateCertControls(); });
    // One radio button is enough: the pair is exclusive, so choosing rbConfirm toggles rbCompare
    // too.
    connect(rbCompare, &QRadioButton::toggled, this, [this] { updateCertControls(); });
    connect(btnGetFp, &QPushButton::clicked, this, [this] {
        edFingerprint->clear();
        edFingerprint->setText(QApplication::clipboard()->text().trimmed());
    });
    connect(bbPassword, &QPushButton::clicked, this, &TFtpDialog::PasswordClick);
    // Ticking the box opens the proxy dialog at once; unticking only refreshes the text and the
    // enabled state.
    connect(cbProxy, &QCheckBox::clicked, this, [this](bool on) {
        if (m_showing && on)
            ProxyClick();
        else
            updateProxyText();
    });
    connect(btProxy, &QPushButton::clicked, this, &TFtpDialog::ProxyClick);
    connect(btnPhDir, &QPushButton::clicked, this, &TFtpDialog::PlaceholderClick);
    connect(btnDir, &QPushButton::clicked, this, &TFtpDialog::DirClick);
}

void TFtpDialog::Init(const QString &iniName)
{
    // Only the first call with a non-empty name has an effect. FIniName stays empty otherwise, and
    // Execute then stores no pass phrase.
    if (!FIniName.isEmpty() || iniName.isEmpty())
        return;
    FIniName = iniName;
    // These lists must be loaded before Execute, which falls back on the first entry for an empty
    // server or user name.
    edServer->LoadFromIni(iniName, QStringLiteral("FtpServer"));
    edUsername->LoadFromIni(iniName, QStringLiteral("Usernames"));
    edDir->LoadFromIni(iniName, QStringLiteral("FtpDirs"));
}

void TFtpDialog::updateCertControls()
{
    const bool on = cbCertVerify->isChecked();
    rbConfirm->setEnabled(on);
    rbCompare->setEnabled(on);
    // The fingerprint is open for input only when verification is on and the automatic comparison
    // is chosen.
    const bool fp = on && rbCompare->isChecked();
    edFingerprint->setEnabled(fp);
    btnGetFp->setEnabled(fp);
}

void TFtpDialog::updateProxyText()
{
    const bool on = cbProxy->isChecked();
    // Server and port appear as one text, such as proxy:1080. With the box off the text is empty,
    // but FProxyPar keeps its values, so ticking the box again can bring them back.
    edProxy->setText(on && !FProxyPar.Server.isEmpty() ? FProxyPar.Server + QLatin1Char(':') + QString::number(FProxyPar.Port)
                                                       : QString());
    edProxy->setEnabled(on);
    btProxy->setEnabled(on);
}

void TFtpDialog::SecureModeChanged(int index)
{
    // FtpPortForSecureMode gets the new mode, the old mode and the current port, so fSecureMode
    // may only be updated afterwards. Choosing the same mode again leaves the port alone.
    if (index != fSecureMode)
        edtPort->SetValue(FtpPortForSecureMode(index, fSecureMode, int(edtPort->Value())));
    fSecureMode = index;
    btnSecurity->setEnabled(index >= 1);
}

void TFtpDialog::OffsetClick()
{
    const bool on = cbOffset->isChecked();
    edOffset->setEnabled(on);
    udOffset->setEnabled(on);
    laOffset->setEnabled(on);
    // Each click, whether it ticks or unticks the box, resets the value to the local UTC offset in
    // hours: 120 minutes become 2.
    edOffset->SetValue(LocalUtcOffsetMinutes() / 60);
}

void TFtpDialog::PasswordClick()
{
    // The dialog works on a copy, so FtpPwd changes only when it is accepted.
    QByteArray pwd = FtpPwd;
    if (ShowNewPwdDialogAnsiAt(bbPassword->mapToGlobal(QPoint(0, 0)), windowTitle(), pwd, true, false, 0)) {
        FtpPwd = pwd;
        // The dots are counted on the decoded text and not on the UTF-8 bytes: an é takes two
        // bytes but counts as one.
        edtFtpPwd->setText(PasswordDots(int(QString::fromUtf8(FtpPwd).size())));
    }
}

void TFtpDialog::ProxyClick()
{
    ShowFtpProxyDialog(this, FProxyPar, false);
    // The box follows the mode that is in FProxyPar after the dialog. If the user ticked the box
    // but the mode is still Direct, the tick goes away again.
    cbProxy->setChecked(FProxyPar.Mode != TIdFtpProxyType::Direct);
    updateProxyText();
}

void TFtpDialog::PlaceholderClick()
{
    const QString ph = ShowPlaceholderDialog(btnPhDir->mapToGlobal(QPoint(btnPhDir->width(), btnPhDir->height())), TPhType::Time);
    // The placeholder goes to the end of the directory text, wherever the cursor is; an empty
    // result leaves the text unchanged.
    if (!ph.isEmpty())
        edDir->SetText(edDir->Text() + ph);
}

void TFtpDialog::DirClick()
{
    // Checked here as well as in CloseQuery, because browsing connects while the dialog is still
    // open.
    if (edServer->Text().trimmed().isEmpty() || edUsername->Text().trimmed().isEmpty()) {
        ErrorDialog(rsNoServerUser());
        return;
    }
    const QString logName = cbFtpLog->isChecked() ? FtpLogFileName(m_program) : QString();
    QString selected;
    // Passes the state of the controls on top of m_base, including a password not yet saved; edDir
    // changes only if a folder was chosen.
    if (ShowFtpDirDialog(m_program, this, CurrentParams(m_base), logName, selected))
        edDir->SetText(selected);
}

bool TFtpDialog::CloseQuery()
{
    // Cancelling must work with incomplete fields, so only OK is checked.
    if (ModalResult() != mrOk)
        return true;
    if (edServer->Text().trimmed().isEmpty()) {
        ErrorDialog(rsNoServer());
        // The field is on the general page, which has to be in front before it can take the focus.
        pcSettings->setCurrentIndex(0);
        edServer->setFocus();
        return false;
    }
    if (edUsername->Text().trimmed().isEmpty()) {
        ErrorDialog(rsNoUser());
        pcSettings->setCurrentIndex(0);
        edUsername->setFocus();
        return false;
    }
    return true;
}

TFtpParams TFtpDialog::CurrentParams(const TFtpParams &base) const
{
    // Starting from base preserves the members that this dialog has no control for.
    TFtpParams p = base;
    p.Host = edServer->Text().trimmed();
    p.Username = edUsername->Text().trimmed();
    p.Port = int(edtPort->Value());
    if (p.Port == 0)
        p.Port = 21;
    p.Password = FtpPwd;
    p.Directory = edDir->Text();
    // Remote paths use forward slashes, so a typed pub\files becomes pub/files.
    p.Directory.replace(QLatin1Char('\\'), QLatin1Char('/'));
    p.SecureMode = fSecureMode;
    p.Passive = cbPassive->isChecked();
    p.UseIPv6 = cbUseIPv6->isChecked();
    p.ForceUtf8 = cbUtf8->isChecked();
    p.UseHost = cbUseHost->isChecked();
    p.UseOpts = cbOpts->isChecked();
    p.UseExts = cbExtensions->isChecked();
    p.WriteLog = cbFtpLog->isChecked();
    p.UseTimeOffset = cbOffset->isChecked();
    p.TimeOffset = int(edOffset->Value()) * 60;
    p.ConnTimeout = int(reConnTimeout->Value()) * 1000;
    p.ConnAttempts = int(reConnect->Value());
    p.ResponseTimeOut = int(reRespTimeout->Value()) * 1000;
    p.KeepAlive = cbAlive->isChecked() ? 1 : 0;
    // The case boxes are visible only for backups; in other uses the mode is forced to None,
    // whatever was loaded.
    if (m_backup)
        p.CaseMode = cbUpper->isChecked() ? TTextChange::Upper : cbLower->isChecked() ? TTextChange::Lower : TTextChange::None;
    else
        p.CaseMode = TTextChange::None;
    p.InvalidChars = edInvalid->text();
    p.Quotes = cbQuotes->isChecked();
    p.Proxy = FProxyPar;
    // Unticking the box switches the proxy off through the mode alone; server and port are still
    // saved with the settings.
    if (!cbProxy->isChecked())
        p.Proxy.Mode = TIdFtpProxyType::Direct;
    p.CertVerify = FtpCertVerifyCode(cbCertVerify->isChecked(), rbConfirm->isChecked());
    p.Fingerprint = edFingerprint->text().trimmed();
    return p;
}

bool TFtpDialog::Execute(TFtpParams &params, bool backup, int page)
{
    // DirClick needs these parameters as its base while the dialog is open.
    m_base = params;
    m_backup = backup;
    pcSettings->setCurrentIndex(qBound(0, page, 2));
    pcOptions->setCurrentIndex(0);
    // When the dialog is opened directly on another page, the button back from the advanced page
    // is disabled.
    btnGeneral->setEnabled(page == 0);
    btnPhDir->setVisible(backup);
    // btnPhDir stands at x 500. With backup the width is 500 - 40 - 17 = 443, which puts btnDir at
    // 10 + 443 + 7 = 460. Without it the width is 483 and btnDir moves to 500, the place of the
    // hidden placeholder button.
    SetBounds(edDir, 10, 126, (backup ? btnPhDir->x() - 40 : btnPhDir->x()) - 17, 23);
    btnDir->move(edDir->x() + edDir->width() + 7, btnDir->y());

    // An empty value is replaced by the first history entry if there is one. The directory below
    // is set without this helper, because an empty directory is a valid setting and must stay
    // empty.
    auto setText = [](THistoryCombo *c, const QString &text) {
        if (text.isEmpty() && c->count() > 0)
            c->setCurrentIndex(0);
        else
            c->SetText(text);
    };
    setText(edServer, params.Host);
    setText(edUsername, params.Username);
    edtPort->SetValue(params.Port);
    FtpPwd = params.Password;
    edtFtpPwd->setText(PasswordDots(int(QString::fromUtf8(FtpPwd).size())));
    edDir->SetText(params.Directory);
    // The clamped value also becomes the old mode for the next SecureModeChanged, so combo box and
    // fSecureMode start out equal.
    fSecureMode = qBound(0, params.SecureMode, 3);
    cbSecure->setCurrentIndex(fSecureMode);
    btnSecurity->setEnabled(fSecureMode > 0);
    cbPassive->setChecked(params.Passive);
    cbUseIPv6->setChecked(params.UseIPv6);
    cbUtf8->setChecked(params.ForceUtf8);
    cbUseHost->setChecked(params.UseHost);
    cbOpts->setChecked(params.UseOpts);
    cbExtensions->setChecked(params.UseExts);
    cbFtpLog->setChecked(params.WriteLog);
    cbOffset->setChecked(params.UseTimeOffset);
    // Minutes to hours, the reverse of CurrentParams: 120 is shown as 2.
    edOffset->SetValue(params.TimeOffset / 60);
    edOffset->setEnabled(params.UseTimeOffset);
    udOffset->setEnabled(params.UseTimeOffset);
    laOffset->setEnabled(params.UseTimeOffset);
    reConnTimeout->SetValue(params.ConnTimeout / 1000);
    reConnect->SetValue(params.ConnAttempts);
    reRespTimeout->SetValue(params.ResponseTimeOut / 1000);
    cbAlive->setChecked(params.KeepAlive > 0);
    laChange->setVisible(backup);
    cbLower->setVisible(backup);
    cbUpper->setVisible(backup);
    cbUpper->setChecked(params.CaseMode == TTextChange::Upper);
    cbLower->setChecked(params.CaseMode == TTextChange::Lower);
    edInvalid->setText(params.InvalidChars);
    cbQuotes->setChecked(params.Quotes);
    FProxyPar = params.Proxy;
    cbProxy->setChecked(params.Proxy.Mode != TIdFtpProxyType::Direct);
    updateProxyText();
    // 0 means no verification, 1 confirmation by the user, and other values the comparison. With
    // 0, rbCompare is preselected but disabled.
    cbCertVerify->setChecked(params.CertVerify != 0);
    rbConfirm->setChecked(params.CertVerify == 1);
    rbCompare->setChecked(params.CertVerify != 1);
    edFingerprint->setText(params.Fingerprint);
    // The program may have no client certificates object; the pass phrase then counts as empty.
    // This value is kept to detect a change after OK.
    TClientCertificates *certs = m_program.ClientCerts.get();
    const QString passphrase = certs ? certs->KeyPassphrase : QString();
    edKeyPwd->setText(passphrase);
    // Called explicitly because toggled is sent only on a change; values equal to the initial
    // state would leave the enabled states unset.
    updateCertControls();

    // Tells the cbProxy handler that a click comes while the dialog is open, when it may bring up
    // the proxy dialog.
    m_showing = true;
    const bool ok = ShowModal() == mrOk;
    m_showing = false;
    if (!ok)
        return false;
    // On Cancel this line is not reached and the caller's params remain unchanged.
    params = CurrentParams(params);
    // A changed pass phrase serves the program's later connections, and is stored at once.
    if (edKeyPwd->text() != passphrase) {
        if (certs)
            certs->KeyPassphrase = edKeyPwd->text();
        QString error;
        // A failure to store is reported, but the FTP settings are still accepted and the function
        // goes on to return true.
        if (!FIniName.isEmpty() && !StoreCertKeyPassphrase(m_program.PasswordKey, FIniName, edKeyPwd->text(), error))
            ErrorDialog(error);
    }
    // The histories grow only after OK and receive the values as CurrentParams cleaned them, with
    // names trimmed and slashes converted. An empty directory is not recorded.
    edServer->AddItem(params.Host);
    edUsername->AddItem(params.Username);
    if (!params.Directory.isEmpty())
        edDir->AddItem(params.Directory);
    return true;
}

bool EditFtpSettings(const TProgramContext &Program, QWidget *parent, TFtpParams &params, bool backup, int page)
{
    TFtpDialog dlg(Program, parent);
    // Must precede Execute so that the histories are filled and the file for the pass phrase is
    // known.
    dlg.Init(Program.IniName);
    return dlg.Execute(params, backup, page);
}
