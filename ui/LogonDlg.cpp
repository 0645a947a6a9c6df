/*
 * Asks for a user name and password and returns the modal result, so callers can tell Logon,
 * Cancel and Skip apart. Execute fills the controls before ShowModal, because FormShow picks the
 * focus by whether a name is present. While closing with mrOk, CloseQuery stores the name in
 * m_acceptedUser, and Execute then copies it and the password to the caller.
 */
#include "LogonDlg.h"

#include "AccountDlg.h"
#include "KitConsts.h"
#include "PasswordFields.h"
#include "WinUtils.h"
#include "foundation/HistoryLists.h"

#include <QAccessible>

TLogonDialog::TLogonDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("LogonDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poMainFormCenter);
    setWindowTitle(dgtx("dialogs", "Connect to"));
    SetClientSize(340, 150);
    laName = new QLabel(dgtx("dialogs", "User name:"), this);
    SetBounds(laName, 10, 14, 90, 15);
    cbName = new QComboBox(this);
    cbName->setObjectName(QStringLiteral("cbName"));
    cbName->setEditable(true);
    cbName->setInsertPolicy(QComboBox::NoInsert);
    SetBounds(cbName, 105, 10, 225, 21);
    laName->setBuddy(cbName);
    laHint = new QLabel(this);
    laHint->setObjectName(QStringLiteral("laHint"));
    laHint->setWordWrap(true);
    laHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetBounds(laHint, 10, 38, 320, 30);
    laPwd = new QLabel(dgtx("dialogs", "Password:"), this);
    SetBounds(laPwd, 10, 80, 90, 15);
    PwdEdit = new QLineEdit(this);
    PwdEdit->setObjectName(QStringLiteral("PwdEdit"));
    SetBounds(PwdEdit, 105, 76, 225, 21);
    MakePasswordField(PwdEdit);
    LimitPasswordField(PwdEdit);
    laPwd->setBuddy(PwdEdit);
    SkipBtn = new TButton(this, dgtx("dialogs", "&Skip"));
    SkipBtn->setObjectName(QStringLiteral("SkipBtn"));
    SetBounds(SkipBtn, 10, 115, 75, 25);
    SkipBtn->SetModalResult(mrIgnore);
    // Esc belongs to Skip here; CancelBtn gets no SetCancel of its own.
    SkipBtn->SetCancel(true);
    OKBtn = new TButton(this, dgtx("dialogs", "Logon"));
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    SetBounds(OKBtn, 174, 115, 75, 25);
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = new TButton(this, KitConsts::BtnCancel());
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    SetBounds(CancelBtn, 255, 115, 75, 25);
    CancelBtn->SetModalResult(mrCancel);
    // The tab order is set by hand and ends with Skip, although that button stands leftmost.
    setTabOrder(cbName, PwdEdit);
    setTabOrder(PwdEdit, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, SkipBtn);
    SetReadOnlyTabStops(this, QAccessible::isActive());
}

QString TLogonDialog::HintOf(QWidget *control) const
{
    return LabelledEditHintOf(this, control);
}

TModalResult TLogonDialog::Execute(const QString &title, const QString &hint, bool showSkip, QString &user,
                                   QString &password)
{
    setWindowTitle(title);
    laHint->setText(hint);
    cbName->setEditText(user);
    // A dialog that is executed again must not start with the password of the previous run.
    PwdEdit->clear();
    SkipBtn->setVisible(showSkip);
    const TModalResult r = ShowModal();
    if (r == mrOk) {
        // Uses the name stored during closing, since the box may switch to an entry differing only
        // in case once it loses the focus.
        user = m_acceptedUser;
        password = PwdEdit->text();
        // The name goes to the top of the box's list (kept in memory only).
        QStringList items;
        for (int i = 0; i < cbName->count(); ++i)
            items << cbName->itemText(i);
        AddToHistory(items, user, cbName->maxVisibleItems());
        // Clearing also empties the edit text, so the name is set again after the refill.
        cbName->clear();
        cbName->addItems(items);
        cbName->setEditText(user);
    }
    return r;
}

bool TLogonDialog::CloseQuery()
{
    if (ModalResult() == mrOk)
        m_acceptedUser = cbName->currentText();
    return true;
}

void TLogonDialog::FormShow()
{
    raise();
    activateWindow();
    // With a known name the user can type the password straight away.
    if (cbName->currentText().isEmpty())
        cbName->setFocus();
    else
        PwdEdit->setFocus();
}

TModalResult ShowLogonDialog(const QString &title, const QString &hint, bool showSkip, QString &user,
                             QString &password)
{
    // The name list lives in the dialog object, so it starts empty on each call here; it builds up
    // only for a caller that keeps one TLogonDialog.
    auto *dlg = new TLogonDialog(nullptr);
    const TModalResult r = dlg->Execute(title, hint, showSkip, user, password);
    dlg->deleteLater();
    return r;
}
