// User name and password of a network account.
#pragma once

#include "Form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

class TAccountDialog : public TForm
{
    Q_OBJECT
public:
    explicit TAccountDialog(QWidget *parent = nullptr);

    bool Execute(const QString &title, const QString &hint, QString &userName, QString &password, bool confirm,
                 bool show, int minLength);

    QWidget *pnTop;
    QLabel *laName;
    QLineEdit *edtName;
    QLabel *laPwd;
    QLineEdit *edtPwd;
    QLabel *laHint;
    QWidget *pnConf;
    QLabel *laRepPwd;
    QLineEdit *edtRepPwd;
    QWidget *pnBottom;
    QCheckBox *btnShow;
    TButton *OKBtn;
    TButton *CancelBtn;

    bool FConf = false;
    int Hgt = 0;
    int FMinLen = 0;

    QString HintOf(QWidget *control) const override;

protected:
    bool CloseQuery() override;
};

// True only on OK; name and password are set only then. With confirm, an empty password does
// not pass a minimum length.
bool ShowAccountDialog(const QString &title, const QString &hint, QString &userName, QString &password, bool confirm,
                       bool show, int minLength);

// The F11 text of the account and logon dialogs: a focused labelled field's hint, else its
// label's caption; another control's hint.
QString LabelledEditHintOf(const QWidget *form, const QWidget *control);
