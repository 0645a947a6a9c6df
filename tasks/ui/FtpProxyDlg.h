// The FTP proxy settings: server, port, user name, password and the login method.
#pragma once

#include "transfer/FtpParams.h"
#include "ui/Form.h"

class QCheckBox;
class QLineEdit;
class TRadioGroup;

class TFtpProxyDialog : public TForm
{
    Q_OBJECT
public:
    explicit TFtpProxyDialog(QWidget *parent = nullptr);
    bool Execute(TFtpProxyParams &proxy, bool showPwd);

    QLineEdit *edProxy, *edtPort, *edUser, *edProxyPwd;
    QCheckBox *cbShowPwd;
    TRadioGroup *rgMethod;
    TButton *btnOk, *btnCancel;

protected:
    bool CloseQuery() override;
};

// True when the text is a port number (an integer from 0 to 65535).
bool ValidProxyPort(const QString &text, int &port);
bool ShowFtpProxyDialog(QWidget *parent, TFtpProxyParams &proxy, bool showPwd);
