/*
 * Shows a proxy record in a modal form and writes it back when the user accepts it. Execute fills
 * the fields and runs the form; CloseQuery keeps it open while the port text is not valid, so the
 * code after ShowModal can rely on a port that parses. On Cancel the record stays as it was.
 * ShowFtpProxyDialog wraps this in a dialog that lives for one call.
 */
#include "tasks/ui/FtpProxyDlg.h"

#include "tasks/ui/FtpMailControls.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "ui/RadioGroup.h"
#include "ui/ShowMessageDlg.h"

using namespace ftpmailui;

namespace {
QString Ds(const char *text) { return dgtx("dialogs", text); }
} // namespace

// Spaces around the number are ignored, and port is written only on success: " 8080 " gives 8080,
// while "70000", "-1" and an empty text return false and leave port as it was.
bool ValidProxyPort(const QString &text, int &port)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < 0 || v > 65535)
        return false;
    port = v;
    return true;
}

TFtpProxyDialog::TFtpProxyDialog(QWidget *parent)
    : TForm(parent)
{
    SetUpDialog(this, "FtpProxyDialog", Ds("FTP proxy server options"), 420, 345, TFormBorderStyle::bsDialog,
                TPosition::poOwnerFormCenter);

    edProxy = NewEdit(this, "edProxy", 120, 10, 290);
    NewLabel(this, Ds("&Server name:"), 10, 13, 105, edProxy);
    edtPort = NewEdit(this, "edtPort", 120, 38, 80);
    NewLabel(this, Ds("&Port:"), 10, 41, 105, edtPort);
    edUser = NewEdit(this, "edUser", 120, 66, 290);
    NewLabel(this, Ds("&User name:"), 10, 69, 105, edUser);
    edProxyPwd = NewEdit(this, "edProxyPwd", 120, 94, 290);
    edProxyPwd->setEchoMode(QLineEdit::Password);
    NewLabel(this, Ds("Pass&word:"), 10, 97, 105, edProxyPwd);
    cbShowPwd = NewCheck(this, "cbShowPwd", Ds("S&how password"), 120, 121, 290);
    connect(cbShowPwd, &QCheckBox::toggled, this,
            [this](bool on) { edProxyPwd->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    rgMethod = new TRadioGroup(this, Ds("Connection method"));
    rgMethod->setObjectName(QStringLiteral("rgMethod"));
    rgMethod->SetItems({Ds("Send command USER user@hostname"), Ds("Send command SITE (with logon)"),
                        Ds("Send command OPEN"), Ds("USER user@firewalluser@hostname"), Ds("Transparent"),
                        Ds("USER hostuserID@hostname firewallUsername")});
    SetBounds(rgMethod, 10, 146, 400, 160);
    btnOk = NewButton(this, "btnOk", Ds("OK"), 250, 313, 75);
    btnOk->SetModalResult(mrOk);
    btnOk->SetDefault(true);
    btnCancel = NewButton(this, "btnCancel", Ds("Cancel"), 335, 313, 75);
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetCancel(true);
}

bool TFtpProxyDialog::CloseQuery()
{
    // Only OK is checked, so Cancel closes the form even with an unusable port text.
    if (ModalResult() != mrOk)
        return true;
    int port = 0;
    if (ValidProxyPort(edtPort->text(), port))
        return true;
    ErrorDialog(SafeFormat(Ds("Invalid port number (%s)"), edtPort->text()));
    edtPort->setFocus();
    return false;
}

bool TFtpProxyDialog::Execute(TFtpProxyParams &proxy, bool showPwd)
{
    cbShowPwd->setVisible(showPwd);
    edProxy->setText(proxy.Server);
    edtPort->setText(QString::number(proxy.Port));
    edUser->setText(proxy.Username);
    edProxyPwd->setText(QString::fromUtf8(proxy.Password));
    // The buttons count from 0 and the methods from 1, so mode 3 selects button 2 and is stored as
    // 3 again. Direct has no button of its own: it shows the first one, and OK then stores mode 1.
    rgMethod->SetItemIndex(proxy.Mode == TIdFtpProxyType::Direct ? 0 : int(proxy.Mode) - 1);
    edProxy->setFocus();
    if (ShowModal() != mrOk)
        return false;
    int port = proxy.Port;
    ValidProxyPort(edtPort->text(), port);
    proxy.Server = edProxy->text();
    proxy.Port = port;
    proxy.Username = edUser->text();
    proxy.Password = edProxyPwd->text().toUtf8();
    proxy.Mode = TIdFtpProxyType(qMax(0, rgMethod->ItemIndex()) + 1);
    return true;
}

bool ShowFtpProxyDialog(QWidget *parent, TFtpProxyParams &proxy, bool showPwd)
{
    TFtpProxyDialog dlg(parent);
    return dlg.Execute(proxy, showPwd);
}
