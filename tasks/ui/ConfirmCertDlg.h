// The confirmation of a server certificate: the server, the certificate's version, serial
// number, issuer, expiry (with a lamp that lights once it expired) and MD5 fingerprint.
#pragma once

#include "transfer/FtpParams.h"
#include "ui/Form.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TSpotIndicator;

class TConfirmCertDialog : public TForm
{
    Q_OBJECT
public:
    explicit TConfirmCertDialog(QWidget *parent = nullptr);
    bool Execute(const TCerticateInfo &info);

    QLabel *laInfo;
    QLineEdit *leServer, *leVersion, *leSerial, *leValid, *leFingerprint;
    QPlainTextEdit *meIssuer;
    TSpotIndicator *siValid;
    TButton *btnCopyFp, *btnYes, *btnNo;

    void CopyFingerprint();
};

// The issuer as shown: without its first character, every "/" a line break.
QString CertIssuerText(const QString &issuer);
// True when the user trusts the certificate. Safe to call from a worker thread: the dialog then
// runs on the GUI thread while the worker waits.
bool ShowConfirmCertDialog(const TCerticateInfo &info);
