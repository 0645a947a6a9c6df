// User name and password for a logon, optionally with Skip.
#pragma once

#include "Form.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

class TLogonDialog : public TForm
{
    Q_OBJECT
public:
    explicit TLogonDialog(QWidget *parent = nullptr);

    // Modal result: 1 Logon, 2 Cancel, 5 Skip (also Esc while Skip is shown).
    TModalResult Execute(const QString &title, const QString &hint, bool showSkip, QString &user, QString &password);

    QLabel *laName;
    QComboBox *cbName;
    QLabel *laHint;
    QLabel *laPwd;
    QLineEdit *PwdEdit;
    TButton *OKBtn;
    TButton *CancelBtn;
    TButton *SkipBtn;
    QString FIniName;
    QString FSection;

    QString HintOf(QWidget *control) const override;

protected:
    void FormShow() override;
    bool CloseQuery() override;

private:
    QString m_acceptedUser;
};

// User and password are set only on 1 (Logon).
TModalResult ShowLogonDialog(const QString &title, const QString &hint, bool showSkip, QString &user,
                             QString &password);
