/*
 * Shows the data of a server certificate in read-only fields and returns whether the user accepts
 * it. ShowConfirmCertDialog is the way in: it builds the dialog on the GUI thread, where Execute
 * fills the fields, waits for the user and turns the button pressed into the result. No answer is
 * remembered, so each call asks again.
 */
#include "tasks/ui/ConfirmCertDlg.h"

#include "tasks/ui/ConnectionWork.h"
#include "tasks/ui/FtpMailControls.h"

#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"
#include "ui/Indicators.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QPlainTextEdit>

using namespace ftpmailui;

QString CertIssuerText(const QString &issuer)
{
    // "/C=DE/O=Example/CN=host" becomes the three lines "C=DE", "O=Example" and "CN=host". The
    // first character is dropped whatever it is; an issuer of one character or none gives an empty
    // text.
    QString s = issuer.mid(1);
    s.replace(QLatin1Char('/'), QLatin1Char('\n'));
    return s;
}

TConfirmCertDialog::TConfirmCertDialog(QWidget *parent)
    : TForm(parent)
{
    SetUpDialog(this, "ConfirmCertDialog", gtx("Accept server certificate"), 500, 330);

    laInfo = NewLabel(this, gtx("Please confirm that you trust this certificate"), 10, 10, 480);
    QFont bold = laInfo->font();
    bold.setBold(true);
    laInfo->setFont(bold);
    leServer = NewEdit(this, "leServer", 120, 36, 370, true);
    NewLabel(this, gtx("&Server"), 10, 39, 105, leServer);

    auto *gb = new QGroupBox(gtx("Certitificate"), this);
    gb->setObjectName(QStringLiteral("gbCert"));
    SetBounds(gb, 10, 68, 480, 215);
    leVersion = NewEdit(gb, "leVersion", 110, 22, 80, true);
    NewLabel(gb, gtx("&Version"), 10, 25, 95, leVersion);
    leSerial = NewEdit(gb, "leSerial", 110, 50, 360, true);
    NewLabel(gb, gtx("Se&rial number"), 10, 53, 95, leSerial);
    meIssuer = new QPlainTextEdit(gb);
    meIssuer->setObjectName(QStringLiteral("meIssuer"));
    meIssuer->setReadOnly(true);
    SetBounds(meIssuer, 110, 78, 360, 60);
    NewLabel(gb, gtx("&Issuer"), 10, 81, 95, meIssuer);
    leValid = NewEdit(gb, "leValid", 110, 146, 180, true);
    NewLabel(gb, gtx("Valid &until"), 10, 149, 95, leValid);
    siValid = new TSpotIndicator(gb);
    siValid->setObjectName(QStringLiteral("siValid"));
    siValid->SetColorOff(TColor(0x00A400));
    siValid->SetColorOn(TColor(0x0000FF));
    SetBounds(siValid, 298, 147, 20, 20);
    leFingerprint = NewEdit(gb, "leFingerprint", 110, 176, 325, true);
    NewLabel(gb, gtx("MD5 &fingerprint"), 10, 179, 95, leFingerprint);
    btnCopyFp = NewButton(gb, "btnCopyFp", QStringLiteral("..."), 440, 175, 30, 25,
                          gtx("Copy fingerprint to clipboard"));
    connect(btnCopyFp, &QPushButton::clicked, this, &TConfirmCertDialog::CopyFingerprint);

    btnYes = NewButton(this, "btnYes", gtx("&Yes"), 330, 295, 75);
    btnYes->SetModalResult(mrOk);
    // Enter presses Yes and Escape presses No.
    btnYes->SetDefault(true);
    btnNo = NewButton(this, "btnNo", gtx("&No"), 415, 295, 75);
    btnNo->SetModalResult(mrCancel);
    btnNo->SetCancel(true);
}

void TConfirmCertDialog::CopyFingerprint()
{
    leFingerprint->selectAll();
    QApplication::clipboard()->setText(leFingerprint->text());
    leFingerprint->deselect();
}

bool TConfirmCertDialog::Execute(const TCerticateInfo &info)
{
    leServer->setText(info.Server);
    leVersion->setText(QString::number(info.Version));
    leSerial->setText(QString::number(info.SerialNumber));
    meIssuer->setPlainText(CertIssuerText(info.Issuer));
    leValid->setText(DateTimeToStr(info.ValidUntil));
    leFingerprint->setText(info.Fingerprint);
    // setText leaves the cursor at the end, which would show only the tail of a text longer than
    // its field.
    for (QLineEdit *e : {leServer, leSerial, leValid, leFingerprint})
        e->setCursorPosition(0);
    // On means expired. A certificate that ends at this very moment still counts as valid, since
    // only a later time lights the lamp.
    siValid->SetIndicate(Now() > info.ValidUntil);
    // Only Yes gives mrOk, so closing the window in another way refuses the certificate.
    return ShowModal() == mrOk;
}

bool ShowConfirmCertDialog(const TCerticateInfo &info)
{
    // The lambda may hold references to ok and info because RunOnGuiThread returns only after it
    // has run.
    bool ok = false;
    RunOnGuiThread([&] {
        TConfirmCertDialog dlg(QApplication::activeWindow());
        ok = dlg.Execute(info);
    });
    return ok;
}
