// Chooses the encryption password of a backup run, typed twice.
#pragma once

#include "Form.h"

#include <QByteArray>
#include <QLabel>
#include <QLineEdit>

class TCryptPwdDialog : public TForm
{
    Q_OBJECT
public:
    explicit TCryptPwdDialog(QWidget *parent = nullptr);

    bool Execute(const QString &title, const QString &prompt, QString &password, int minLength);
    bool Execute(const QString &title, const QString &prompt, QByteArray &password, int minLength);

    QLabel *laPwd;
    QLineEdit *edtPwd;
    QLabel *laRepPwd;
    QLineEdit *edtRepPwd;
    QLabel *lblPrompt;
    TButton *OKBtn;
    TButton *CancelBtn;
    int m_minLen = 0;

protected:
    bool CloseQuery() override;
};

// True only on OK; an empty password passes whatever the minimum.
bool ShowCryptPwdDialog(const QString &title, const QString &prompt, QByteArray &password, int minLength);

// The check of two typed passwords on OK: 0 passes, 1 too short, 2 not equal. With emptyPasses
// an empty password passes a minimum.
enum class TPwdCheck { Ok, TooShort, Mismatch };
TPwdCheck CheckNewPassword(const QString &password, const QString &repeated, int minLength, bool emptyPasses);

// The check on OK of a dialog that takes a new password twice: a failure is shown as an error
// (tooShortFormat with the minimum, or mismatchText) and the focus goes to the field to mend.
// True when the passwords pass.
bool AcceptNewPassword(QLineEdit *edtPwd, QLineEdit *edtRepPwd, int minLength, bool emptyPasses,
                       const QString &tooShortFormat, const QString &mismatchText);
