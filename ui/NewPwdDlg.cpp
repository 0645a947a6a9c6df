/*
 * Asks for a new password, with an optional repeat field, an optional button to reveal the text
 * and a bar that rates the entry while it is typed. The constructor builds three stacked panels
 * once; the Execute overload for QString then sets them up for each run, shows the form modally
 * and hands the text back on OK. The other overloads and the free functions convert or fill in
 * arguments and lead to it. CloseQuery checks the entry before an OK may close the form, using the
 * FConf and FMinLen that Execute stored.
 */
#include "NewPwdDlg.h"

#include "Application.h"
#include "CryptPwdDlg.h"
#include "DialogConsts.h"
#include "KitConsts.h"
#include "PasswordDlg.h"
#include "ShowMessageDlg.h"
#include "WinUtils.h"
#include "foundation/ExtSysUtils.h"

TNewPwdDialog::TNewPwdDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("NewPwdDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    // The client height is the sum of the three panels: 68 + 34 + 40 = 142.
    SetClientSize(320, 142);

    pnPwd = new QWidget(this);
    pnPwd->setObjectName(QStringLiteral("pnPwd"));
    SetBounds(pnPwd, 0, 0, 320, 68);
    SetAlign(pnPwd, TAlign::alTop);
    laPwd = new QLabel(dgtx("dialogs", "Enter password:"), pnPwd);
    SetBounds(laPwd, 10, 14, 105, 15);
    edtPwd = NewStoredPasswordEdit(pnPwd, QStringLiteral("edtPwd"), dgtx("dialogs", "Password"), laPwd);
    SetBounds(edtPwd, 120, 10, 190, 21);
    btnShow = new TButton(pnPwd);
    btnShow->setObjectName(QStringLiteral("btnShow"));
    SetBounds(btnShow, 285, 8, 25, 25);
    const QIcon eye = QIcon::fromTheme(QStringLiteral("view-visible"));
    // Themes without this icon would leave the button blank, so it shows text instead.
    if (eye.isNull())
        btnShow->setText(QStringLiteral("Aa"));
    else
        btnShow->setIcon(eye);
    SetHint(btnShow, dgtx("dialogs", "Show password"));
    laQuality = new QLabel(dgtx("dialogs", "Quality:"), pnPwd);
    SetBounds(laQuality, 10, 44, 105, 15);
    imgBar = new TQualityBar(pnPwd);
    imgBar->setObjectName(QStringLiteral("imgBar"));
    SetBounds(imgBar, 120, 40, 190, 20);

    pnConf = new QWidget(this);
    pnConf->setObjectName(QStringLiteral("pnConf"));
    SetBounds(pnConf, 0, 68, 320, 34);
    SetAlign(pnConf, TAlign::alTop);
    laRepPwd = new QLabel(dgtx("dialogs", "Repeat password:"), pnConf);
    SetBounds(laRepPwd, 10, 8, 105, 15);
    edtRepPwd = NewStoredPasswordEdit(pnConf, QStringLiteral("edtRepPwd"), dgtx("dialogs", "Confirm password"), laRepPwd);
    SetBounds(edtRepPwd, 120, 4, 190, 21);
    // Kept for Execute, which adds it to the client height only when the repeat panel is shown.
    hgt = pnConf->height();

    pnBottom = new QWidget(this);
    pnBottom->setObjectName(QStringLiteral("pnBottom"));
    SetBounds(pnBottom, 0, 102, 320, 40);
    SetAlign(pnBottom, TAlign::alBottom);
    OKBtn = new TButton(pnBottom, KitConsts::BtnOK());
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    SetBounds(OKBtn, 154, 8, 75, 25);
    SetAnchors(OKBtn, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = new TButton(pnBottom, KitConsts::BtnCancel());
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    SetBounds(CancelBtn, 235, 8, 75, 25);
    SetAnchors(CancelBtn, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);

    // One button reveals both fields, so they switch together.
    ConnectRevealToggle(btnShow, {edtPwd, edtRepPwd});
    // textChanged also fires for setText, so the bar follows changes made by code as well as
    // typing.
    connect(edtPwd, &QLineEdit::textChanged, this, [this] { ShowQuality(); });
    connect(edtPwd, &QLineEdit::editingFinished, this, [this] { ShowQuality(); });
    setTabOrder(edtPwd, btnShow);
    setTabOrder(btnShow, edtRepPwd);
    setTabOrder(edtRepPwd, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    if (Application().Tag() == 0)
        ScaleButtonGlyphs(this, DesignPpi, MonitorPpi(screen()));
}

QString TNewPwdDialog::HintOf(QWidget *control) const
{
    return EditTextHintOf(control);
}

void TNewPwdDialog::ShowQuality()
{
    imgBar->SetQuality(ShownPasswordQuality(edtPwd->text(), FMinLen));
}

// The password goes in and out: it is put into the fields only when show is set, and is written
// only on OK. A cancelled dialog leaves the caller's value untouched.
bool TNewPwdDialog::Execute(const QPoint &pos, const QString &title, QString &password, bool confirm, bool show,
                            int minLength)
{
    PlaceForm(this, pos);
    setWindowTitle(title);
    // Starts from the repeat field's width, which is never narrowed, so repeated calls do not
    // shrink the field further. At design size 190 - 25 * 12 / 10 = 160, so the field ends at 280,
    // just before the button at 285.
    int w = edtRepPwd->width();
    if (show) {
        edtPwd->setText(password);
        edtRepPwd->setText(password);
        w -= MulDiv(btnShow->width(), 12, 10);
    } else {
        edtPwd->clear();
        edtRepPwd->clear();
    }
    btnShow->setVisible(show);
    btnShow->setChecked(false);
    SetBounds(edtPwd, edtPwd->x(), edtPwd->y(), w, edtPwd->height());
    FConf = confirm;
    FMinLen = minLength;
    // Needed although setText has already triggered the rating: that one ran before FMinLen held
    // the new length.
    ShowQuality();
    pnConf->setVisible(confirm);
    // 142 with the repeat panel at design size, 68 + 40 = 108 without it.
    SetClientHeight(pnPwd->height() + pnBottom->height() + (confirm ? hgt : 0));
    edtRepPwd->setFocusPolicy(confirm ? Qt::StrongFocus : Qt::NoFocus);
    edtPwd->setFocus();
    if (ShowModal() != mrOk)
        return false;
    password = edtPwd->text();
    return true;
}

bool TNewPwdDialog::Execute(const QString &title, QString &password, bool confirm, bool show, int minLength)
{
    return Execute(CenterMainFormPos, title, password, confirm, show, minLength);
}

// The bytes are taken as UTF-8 and returned as UTF-8. Sequences that are not valid UTF-8 are not
// preserved by fromUtf8.
bool TNewPwdDialog::Execute(const QPoint &pos, const QString &title, QByteArray &password, bool confirm, bool show,
                            int minLength)
{
    QString s = QString::fromUtf8(password);
    if (!Execute(pos, title, s, confirm, show, minLength))
        return false;
    password = s.toUtf8();
    return true;
}

bool TNewPwdDialog::Execute(const QString &title, QByteArray &password, bool confirm, bool show, int minLength)
{
    return Execute(CenterMainFormPos, title, password, confirm, show, minLength);
}

// Cancel passes unchecked, and so does a dialog without the repeat field; the minimum length then
// only feeds the quality bar.
bool TNewPwdDialog::CloseQuery()
{
    if (ModalResult() != mrOk || !FConf)
        return true;
    return AcceptNewPassword(edtPwd, edtRepPwd, FMinLen, true, DialogConsts::MinPwdLength(),
                             DialogConsts::PwdMismatch());
}

void TNewPwdDialog::FormShow()
{
    edtPwd->setFocus();
    // Done at show time because Execute has set the final height by then.
    if (Position() == TPosition::poDesigned)
        FitControlToWorkArea(this);
}

// The dialog lives for one call, so nothing typed carries over to the next.
bool ShowNewPwdDialogAt(const QPoint &pos, const QString &title, QString &password, bool confirm, bool show,
                        int minLength)
{
    TNewPwdDialog dlg;
    return dlg.Execute(pos, title, password, confirm, show, minLength);
}

bool ShowNewPwdDialogStr(const QString &title, QString &password, bool confirm, bool show, int minLength)
{
    return ShowNewPwdDialogAt(CenterMainFormPos, title, password, confirm, show, minLength);
}

bool ShowNewPwdDialogAnsiAt(const QPoint &pos, const QString &title, QByteArray &password, bool confirm, bool show,
                            int minLength)
{
    TNewPwdDialog dlg;
    return dlg.Execute(pos, title, password, confirm, show, minLength);
}

bool ShowNewPwdDialogAnsi(const QString &title, QByteArray &password, bool confirm, bool show, int minLength)
{
    return ShowNewPwdDialogAnsiAt(CenterMainFormPos, title, password, confirm, show, minLength);
}

// With confirm and show both off, the dialog opens empty, without repeat field or reveal button;
// the incoming password is not displayed. The 8 is the length the quality bar works with.
bool InputNewPassword(const QPoint &pos, const QString &title, QString &password)
{
    return ShowNewPwdDialogAt(pos, title, password, false, false, 8);
}

bool InputNewPasswordAnsi(const QPoint &pos, const QString &title, QByteArray &password)
{
    return ShowNewPwdDialogAnsiAt(pos, title, password, false, false, 8);
}
