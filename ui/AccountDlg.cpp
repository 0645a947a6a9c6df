/*
 * Builds and runs a modal dialog that asks for a user name and password, with an optional second
 * field to confirm the password. ShowAccountDialog creates the dialog and calls Execute, which
 * fills the fields, fits the height to the visible panels and waits. On OK, CloseQuery decides
 * from FConf and FMinLen whether the dialog may close, so Execute sets both before ShowModal. The
 * caller's strings change only after an accepted OK.
 */
#include "AccountDlg.h"

#include "CryptPwdDlg.h"
#include "DialogConsts.h"
#include "KitConsts.h"
#include "PasswordFields.h"
#include "ShowMessageDlg.h"
#include "WinUtils.h"
#include "foundation/ExtSysUtils.h"

#include <QComboBox>

QString LabelledEditHintOf(const QWidget *form, const QWidget *control)
{
    if (!control)
        return QString();
    const QString hint = Hint(control);
    if (!hint.isEmpty())
        return hint;
    // The line edit of an editable combo box speaks for its box.
    const QWidget *field = control;
    if (auto *combo = qobject_cast<const QComboBox *>(control->parentWidget()))
        field = combo;
    if (!Hint(field).isEmpty())
        return Hint(field);
    // Without a hint, an edit or combo box takes the caption of the label whose buddy it is, so a
    // new field needs setBuddy to be found here. The shortcut mark is dropped: "&Name:" gives
    // "Name:".
    if (qobject_cast<const QLineEdit *>(field) || qobject_cast<const QComboBox *>(field)) {
        for (const QLabel *label : form->findChildren<QLabel *>())
            if (label->buddy() == field)
                return label->text().remove(QLatin1Char('&'));
    }
    return QString();
}

TAccountDialog::TAccountDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("AccountDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(320, 176);

    pnTop = new QWidget(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    SetBounds(pnTop, 0, 0, 320, 102);
    SetAlign(pnTop, TAlign::alTop);
    laName = new QLabel(dgtx("dialogs", "Name:"), pnTop);
    SetBounds(laName, 10, 14, 105, 15);
    edtName = new QLineEdit(pnTop);
    edtName->setObjectName(QStringLiteral("edtName"));
    SetBounds(edtName, 120, 10, 190, 21);
    edtName->setPlaceholderText(dgtx("dialogs", "User name"));
    laName->setBuddy(edtName);
    laPwd = new QLabel(dgtx("dialogs", "Password:"), pnTop);
    SetBounds(laPwd, 10, 42, 105, 15);
    edtPwd = NewStoredPasswordEdit(pnTop, QStringLiteral("edtPwd"), dgtx("dialogs", "Password"), laPwd);
    SetBounds(edtPwd, 120, 38, 190, 21);
    laHint = new QLabel(pnTop);
    laHint->setObjectName(QStringLiteral("laHint"));
    laHint->setWordWrap(true);
    laHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetBounds(laHint, 10, 66, 300, 32);

    pnConf = new QWidget(this);
    pnConf->setObjectName(QStringLiteral("pnConf"));
    SetBounds(pnConf, 0, 102, 320, 34);
    // Top-aligned panels stack in the order in which the layout first met them, so pnConf must
    // follow pnTop to land at y 102.
    SetAlign(pnConf, TAlign::alTop);
    laRepPwd = new QLabel(dgtx("dialogs", "Repeat password:"), pnConf);
    SetBounds(laRepPwd, 10, 8, 105, 15);
    edtRepPwd = NewStoredPasswordEdit(pnConf, QStringLiteral("edtRepPwd"), dgtx("dialogs", "Confirm password"), laRepPwd);
    SetBounds(edtRepPwd, 120, 4, 190, 21);
    // The design height, 34, is kept for Execute, which adds it when the panel is shown.
    Hgt = pnConf->height();

    pnBottom = new QWidget(this);
    pnBottom->setObjectName(QStringLiteral("pnBottom"));
    SetBounds(pnBottom, 0, 136, 320, 40);
    SetAlign(pnBottom, TAlign::alBottom);
    btnShow = new QCheckBox(dgtx("dialogs", "Show password"), pnBottom);
    btnShow->setObjectName(QStringLiteral("btnShow"));
    SetBounds(btnShow, 10, 12, 135, 17);
    OKBtn = new TButton(pnBottom, KitConsts::BtnOK());
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    SetBounds(OKBtn, 154, 8, 75, 25);
    // Anchor distances come from the panel's present size, so the panel needs its bounds first. At
    // width 320 the button's right edge, 154 + 75 = 229, stays 91 pixels from the panel's edge.
    SetAnchors(OKBtn, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = new TButton(pnBottom, KitConsts::BtnCancel());
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    SetBounds(CancelBtn, 235, 8, 75, 25);
    SetAnchors(CancelBtn, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);

    ConnectRevealToggle(btnShow, {edtPwd, edtRepPwd});
    setTabOrder(edtName, edtPwd);
    setTabOrder(edtPwd, edtRepPwd);
    setTabOrder(edtRepPwd, btnShow);
    setTabOrder(btnShow, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
}

QString TAccountDialog::HintOf(QWidget *control) const
{
    return LabelledEditHintOf(this, control);
}

bool TAccountDialog::Execute(const QString &title, const QString &hint, QString &userName, QString &password,
                             bool confirm, bool show, int minLength)
{
    setWindowTitle(title);
    laHint->setText(hint);
    edtName->setText(userName);
    edtPwd->setText(password);
    // Both fields start with the same text, so they agree until the user edits one.
    edtRepPwd->setText(password);
    FConf = confirm;
    FMinLen = minLength;
    btnShow->setVisible(show);
    btnShow->setChecked(false);
    pnConf->setVisible(confirm);
    // The height is 102 + 40 + 34 = 176 with confirmation and 142 without. The visibility of
    // pnConf is set first, so that the resize leaves no gap for a hidden panel.
    SetClientHeight(pnTop->height() + pnBottom->height() + (confirm ? Hgt : 0));
    edtName->setFocus();
    if (ShowModal() != mrOk)
        return false;
    userName = edtName->text();
    password = edtPwd->text();
    return true;
}

bool TAccountDialog::CloseQuery()
{
    // Closing by anything but OK passes unchecked, and so does OK without confirmation, where the
    // minimum length has no effect.
    if (ModalResult() != mrOk || !FConf)
        return true;
    return AcceptNewPassword(edtPwd, edtRepPwd, FMinLen, false, DialogConsts::MinPwdLength(),
                             DialogConsts::PwdMismatch());
}

bool ShowAccountDialog(const QString &title, const QString &hint, QString &userName, QString &password, bool confirm,
                       bool show, int minLength)
{
    TAccountDialog dlg;
    return dlg.Execute(title, hint, userName, password, confirm, show, minLength);
}
