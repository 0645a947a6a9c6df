/*
 * Builds a small modal dialog with one framed input line and runs it for the caller. The
 * constructor creates the controls at their design positions; Execute fills them, shows the dialog
 * and hands the text back only after OK. InputTextSwitch wraps this in a dialog that lives for one
 * call.
 */
#include "TextEingabeDlg.h"

#include "KitConsts.h"
#include "WinUtils.h"

#include <QEvent>
#include <QTimer>

TTextEingabe::TTextEingabe(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("TextEingabe"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(300, 110);
    Rahmen = new QGroupBox(this);
    Rahmen->setObjectName(QStringLiteral("Rahmen"));
    SetBounds(Rahmen, 8, 4, 284, 64);
    Descriptor1 = new QLabel(Rahmen);
    Descriptor1->setObjectName(QStringLiteral("Descriptor1"));
    Descriptor1->setTextFormat(Qt::PlainText);
    SetBounds(Descriptor1, 10, 12, 264, 15);
    TextFeld1 = new QLineEdit(Rahmen);
    TextFeld1->setObjectName(QStringLiteral("TextFeld1"));
    SetBounds(TextFeld1, 10, 32, 264, 21);
    Descriptor1->setBuddy(TextFeld1);
    OKBtn = new TButton(this, KitConsts::BtnOK());
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    SetBounds(OKBtn, 136, 77, 75, 25);
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = new TButton(this, KitConsts::BtnCancel());
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    SetBounds(CancelBtn, 217, 77, 75, 25);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
}

// The selection waits for the event loop, because a mouse press that brings the focus goes on to
// set the cursor and would clear a selection made at once. With the field as context object, the
// call is dropped if the field is destroyed first.
bool TTextEingabe::eventFilter(QObject *watched, QEvent *event)
{
    // The field selects its whole text when it is entered.
    if (watched == TextFeld1 && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, TextFeld1, [this] { TextFeld1->selectAll(); });
    return TForm::eventFilter(watched, event);
}

bool TTextEingabe::Execute(const QPoint &pos, const QString &title, const QString &desc, QString &text)
{
    PlaceForm(this, pos);
    setWindowTitle(title);
    Descriptor1->setText(desc);
    SetHint(TextFeld1, desc);
    // Leaves a margin of 10 on both sides of the frame: 284 - 20 gives the 264 of the constructor.
    SetBounds(TextFeld1, TextFeld1->x(), TextFeld1->y(), Rahmen->width() - 20, TextFeld1->height());
    TextFeld1->setText(text);
    TextFeld1->setFocus();
    // On any result but OK the caller's text stays as it was.
    if (ShowModal() != mrOk)
        return false;
    text = TextFeld1->text();
    return true;
}

bool InputTextSwitch(const QPoint &pos, const QString &title, const QString &desc, QString &text)
{
    TTextEingabe dlg;
    return dlg.Execute(pos, title, desc, text);
}
