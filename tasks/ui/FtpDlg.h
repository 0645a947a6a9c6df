// The FTP connection settings of a task: server, user, password, remote directory, TLS mode and
// options on the general page, file names, connection and proxy on the advanced page, and the
// check of the server certificate on the certificate page. The remote directory can be chosen
// in the folder browser (tasks/ui/FtpDirDlg.h) with the settings as they stand.
#pragma once

#include "transfer/FtpParams.h"
#include "ui/Form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class THistoryCombo;
class TNumUpDown;
class TRangeEdit;

struct TProgramContext;

class TFtpDialog : public TForm
{
    Q_OBJECT
public:
    explicit TFtpDialog(const TProgramContext &Program, QWidget *parent = nullptr);
    // Loads the histories of the server, user and directory boxes from the settings file.
    void Init(const QString &iniName);
    bool Execute(TFtpParams &params, bool backup, int page);

    // The record as the controls show it now (the base gives the fields the dialog does not show).
    TFtpParams CurrentParams(const TFtpParams &base) const;

    QStackedWidget *pcSettings;
    QWidget *tsGeneral, *tsAdvanced, *tsCertificate;
    THistoryCombo *edServer, *edUsername, *edDir;
    TRangeEdit *edtPort;
    QLineEdit *edtFtpPwd;
    TButton *bbPassword, *btnDir, *btnPhDir;
    QComboBox *cbSecure;
    TButton *btnSecurity, *btnAdvanced, *btnGeneral, *btnGeneral1;
    QTabWidget *pcOptions;
    QCheckBox *cbPassive, *cbUseIPv6, *cbUtf8, *cbUseHost, *cbOpts, *cbExtensions, *cbFtpLog;
    QCheckBox *cbOffset;
    TRangeEdit *edOffset;
    TNumUpDown *udOffset;
    QLabel *laOffset;
    QLineEdit *edInvalid;
    QCheckBox *cbQuotes;
    QLabel *laChange;
    QCheckBox *cbLower, *cbUpper;
    TRangeEdit *reConnTimeout, *reConnect, *reRespTimeout;
    TNumUpDown *udConnect;
    QCheckBox *cbAlive, *cbProxy;
    QLineEdit *edProxy;
    TButton *btProxy;
    QCheckBox *cbCertVerify;
    QRadioButton *rbConfirm, *rbCompare;
    QLineEdit *edFingerprint;
    TButton *btnGetFp;
    QLineEdit *edKeyPwd;
    TButton *btnOk, *btnCancel;

    void SecureModeChanged(int index);
    void PasswordClick();
    void DirClick();
    void ProxyClick();
    void PlaceholderClick();
    void OffsetClick();

protected:
    bool CloseQuery() override;

private:
    const TProgramContext &m_program;
    // The constructor's steps: the pages of the stack, the buttons, the handlers.
    void createGeneralPage();
    void createOptionTabs(QWidget *p);
    void createAdvancedPage();
    void createCertificatePage();
    void createButtons();
    void connectControls();
    void updateCertControls();
    void updateProxyText();
    QString FIniName;
    QByteArray FtpPwd;
    int fSecureMode = 0;
    TFtpProxyParams FProxyPar;
    TFtpParams m_base;
    bool m_backup = true;
    bool m_showing = false;
};

// Edits the FTP settings of a task (backup: the settings of a backup task, which also offer the
// case of the file names and time placeholders in the directory); page 0 general, 1 advanced,
// 2 certificate. True on OK with the record updated; Cancel leaves it as it was.
// Program: the program's settings file (the dialog's size) and log folder (the FTP log).
bool EditFtpSettings(const TProgramContext &Program, QWidget *parent, TFtpParams &params, bool backup = true, int page = 0);
