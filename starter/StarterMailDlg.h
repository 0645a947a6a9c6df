// The starter's mail settings dialog: server, account, sender, recipients, subject, port and TLS
// use of the error mail (TStarterMailData). The server, user and address histories are shared
// with the backup program's settings file.
#pragma once

#include "StarterSettings.h"

#include "ui/Form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

class TRadioGroup;

// The port that goes with a TLS item: 465 for "Always (implicit)", else 25.
int PortForSecureMode(int secureMode);

class TStarterMailDialog : public TForm
{
    Q_OBJECT
public:
    explicit TStarterMailDialog(QWidget *parent = nullptr);
    // Writes the histories back into the file they came from.
    ~TStarterMailDialog() override;

    // Reads the histories the first time a file is given.
    void LoadFromIni(const QString &iniName);
    // Prompt: caption of the enable box (hidden when empty); showPwd: the reveal box.
    bool Execute(const QString &prompt, bool showPwd, TStarterMailData &data);

    QCheckBox *cbEnabled;
    QComboBox *cbSmtp, *cbUser, *cbSender, *cbReplyTo;
    QLineEdit *edPwd;
    TButton *btnPwd;
    QCheckBox *cbShowPwd;
    QListWidget *lbRecipients;
    TButton *bbAddRcp, *bbRemRcp, *bbEditRcp;
    QLineEdit *edSubject;
    QSpinBox *sePort;
    TRadioGroup *rgTls;
    QCheckBox *cbWriteLog;
    TButton *OKBtn, *CancelBtn;

    // Asks for an address; replaceable for tests.
    std::function<bool(const QString &title, QString &address)> AskAddress;

    void AddRecipient();
    void EditRecipient();
    void RemoveRecipient();

protected:
    bool CloseQuery() override;

private:
    void showPassword();
    QString m_iniName;
    QString m_password;
    QStringList m_servers, m_users, m_addresses;
    int m_tls = 0;
};
