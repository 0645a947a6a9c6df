// Asks for an existing password (opening an encrypted backup, logging on to a server),
// optionally with a Skip button.
#pragma once

#include "Form.h"

#include <QByteArray>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>

class TPasswordDialog : public TForm
{
    Q_OBJECT
public:
    explicit TPasswordDialog(QWidget *parent = nullptr);

    // Modal result: 1 OK, 2 Cancel or Esc, 6 Skip; the password is set only on OK.
    TModalResult Execute(const QPoint &pos, const QString &title, const QString &prompt, bool showSkip,
                         QString &password);

    QWidget *pnTop;
    QLabel *lblPrompt;
    QWidget *pnInput;
    QLabel *laPwd;
    QLineEdit *edtPwd;
    TButton *bbPaste;
    QWidget *pnBottom;
    TButton *btnSkip;
    TButton *CancelBtn;
    TButton *OKBtn;

    QString HintOf(QWidget *control) const override;

protected:
    void FormShow() override;
};

// Modal result as TPasswordDialog::Execute. The text forms return the password converted to
// the system code page.
TModalResult ShowPasswordDialog(const QPoint &pos, const QString &title, const QString &prompt, bool showSkip,
                                QString &password);
TModalResult QueryPasswordAnsi(const QPoint &pos, const QString &title, const QString &prompt, bool showSkip,
                               QByteArray &password);
TModalResult InputPasswordAt(const QPoint &pos, const QString &title, const QString &prompt, bool showSkip,
                             QByteArray &password);
TModalResult InputPassword(const QString &title, const QString &prompt, bool showSkip, QByteArray &password);
// Without Skip; true only on OK.
bool InputPasswordStrAt(const QPoint &pos, const QString &title, const QString &prompt, QString &password);
bool InputPasswordAnsiAt(const QPoint &pos, const QString &title, const QString &prompt, QByteArray &password);

// The F11 text of the password dialogs: a focused edit field's text hint, else its hint;
// another control's hint.
QString EditTextHintOf(const QWidget *control);
