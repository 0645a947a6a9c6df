// Chooses a new password: a quality bar, an optional repeat field and an optional reveal button.
#pragma once

#include "Form.h"
#include "PasswordFields.h"

#include <QByteArray>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>

class TNewPwdDialog : public TForm
{
    Q_OBJECT
public:
    explicit TNewPwdDialog(QWidget *parent = nullptr);

    bool Execute(const QPoint &pos, const QString &title, QString &password, bool confirm, bool show, int minLength);
    bool Execute(const QString &title, QString &password, bool confirm, bool show, int minLength);
    bool Execute(const QPoint &pos, const QString &title, QByteArray &password, bool confirm, bool show,
                 int minLength);
    bool Execute(const QString &title, QByteArray &password, bool confirm, bool show, int minLength);

    QWidget *pnPwd;
    QLabel *laPwd;
    QLineEdit *edtPwd;
    TButton *btnShow;
    QLabel *laQuality;
    TQualityBar *imgBar;
    QWidget *pnConf;
    QLabel *laRepPwd;
    QLineEdit *edtRepPwd;
    QWidget *pnBottom;
    TButton *OKBtn;
    TButton *CancelBtn;

    bool FConf = false;
    int hgt = 0;
    int FMinLen = 0;

    QString HintOf(QWidget *control) const override;
    // Redraws the quality bar for the first field.
    void ShowQuality();

protected:
    bool CloseQuery() override;
    void FormShow() override;
};

// True only on OK; the password is set only then.
bool ShowNewPwdDialogAt(const QPoint &pos, const QString &title, QString &password, bool confirm, bool show,
                        int minLength);
bool ShowNewPwdDialogStr(const QString &title, QString &password, bool confirm, bool show, int minLength);
bool ShowNewPwdDialogAnsiAt(const QPoint &pos, const QString &title, QByteArray &password, bool confirm, bool show,
                            int minLength);
bool ShowNewPwdDialogAnsi(const QString &title, QByteArray &password, bool confirm, bool show, int minLength);
// Minimum length 8, no reveal button, no repeat field.
bool InputNewPassword(const QPoint &pos, const QString &title, QString &password);
bool InputNewPasswordAnsi(const QPoint &pos, const QString &title, QByteArray &password);
