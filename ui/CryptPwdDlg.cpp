/*
 * Lets the user type a new encryption password twice and hands it back when both entries agree and
 * the length fits. A click on OK sets the modal result, the form then calls CloseQuery, and that
 * runs AcceptNewPassword on the two fields; a failed check keeps the dialog open with the focus on
 * the field to correct. Execute copies the password out after the modal loop has ended with OK.
 */
#include "CryptPwdDlg.h"

#include "DialogConsts.h"
#include "KitConsts.h"
#include "PasswordFields.h"
#include "ShowMessageDlg.h"
#include "WinUtils.h"
#include "foundation/ExtSysUtils.h"

TPwdCheck CheckNewPassword(const QString &password, const QString &repeated, int minLength, bool emptyPasses)
{
    const int len = int(password.size());
    // A minimum of 0 or less switches the length test off. With a minimum of 8, five characters
    // are too short, while none at all pass when emptyPasses is set.
    const bool longEnough = minLength <= 0 || len >= minLength || (emptyPasses && len == 0);
    if (!longEnough)
        return TPwdCheck::TooShort;
    // Length is tested first, so a short password is reported as such even if the repetition
    // differs. An empty password that passed above still has to match: nothing against "abc" is a
    // mismatch.
    if (password != repeated)
        return TPwdCheck::Mismatch;
    return TPwdCheck::Ok;
}

bool AcceptNewPassword(QLineEdit *edtPwd, QLineEdit *edtRepPwd, int minLength, bool emptyPasses,
                       const QString &tooShortFormat, const QString &mismatchText)
{
    switch (CheckNewPassword(edtPwd->text(), edtRepPwd->text(), minLength, emptyPasses)) {
    case TPwdCheck::Ok:
        return true;
    case TPwdCheck::TooShort:
        ErrorDialog(SafeFormat(tooShortFormat, minLength));
        edtPwd->setFocus();
        return false;
    case TPwdCheck::Mismatch:
        ErrorDialog(mismatchText);
        edtRepPwd->setFocus();
        return false;
    }
    return true;
}

TCryptPwdDialog::TCryptPwdDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("CryptPwdDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(310, 150);
    laPwd = new QLabel(gtx("Enter password:"), this);
    SetBounds(laPwd, 10, 14, 105, 15);
    edtPwd = NewStoredPasswordEdit(this, QStringLiteral("edtPwd"), gtx("Password"), laPwd);
    SetBounds(edtPwd, 120, 10, 180, 21);
    laRepPwd = new QLabel(gtx("Repeat password:"), this);
    SetBounds(laRepPwd, 10, 44, 105, 15);
    edtRepPwd = NewStoredPasswordEdit(this, QStringLiteral("edtRepPwd"), gtx("Confirm password"), laRepPwd);
    SetBounds(edtRepPwd, 120, 40, 180, 21);
    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setWordWrap(true);
    lblPrompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetBounds(lblPrompt, 10, 70, 290, 34);
    OKBtn = new TButton(this, gtx("OK"));
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    SetBounds(OKBtn, 144, 115, 75, 25);
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = new TButton(this, gtx("Cancel"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    SetBounds(CancelBtn, 225, 115, 75, 25);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
    setTabOrder(edtPwd, edtRepPwd);
    setTabOrder(edtRepPwd, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
}

bool TCryptPwdDialog::Execute(const QString &title, const QString &prompt, QString &password, int minLength)
{
    setWindowTitle(title);
    lblPrompt->setText(prompt);
    edtPwd->clear();
    edtRepPwd->clear();
    // CloseQuery reads the minimum from here while the modal loop runs, so it must be set before
    // ShowModal.
    m_minLen = minLength;
    edtPwd->setFocus();
    if (ShowModal() != mrOk)
        return false;
    password = edtPwd->text();
    return true;
}

bool TCryptPwdDialog::Execute(const QString &title, const QString &prompt, QByteArray &password, int minLength)
{
    QString s;
    if (!Execute(title, prompt, s, minLength))
        return false;
    // The minimum was counted in QString units, so the UTF-8 result can hold more bytes: "ä"
    // counts as one and becomes two.
    password = s.toUtf8();
    return true;
}

bool TCryptPwdDialog::CloseQuery()
{
    // Cancel, Escape and the title bar's close button must get out without a valid password, so
    // the check applies to OK alone.
    if (ModalResult() != mrOk)
        return true;
    return AcceptNewPassword(edtPwd, edtRepPwd, m_minLen, true, DialogConsts::MinPwdLengthProg(),
                             DialogConsts::PwdMismatchProg());
}

bool ShowCryptPwdDialog(const QString &title, const QString &prompt, QByteArray &password, int minLength)
{
    TCryptPwdDialog dlg;
    return dlg.Execute(title, prompt, password, minLength);
}
