/*
 * Runs a modal box that edits one string in place. InputStringAt builds the dialog on the stack
 * and calls Execute, which places the form, loads the caller's text, widens the form for a long
 * text and blocks in ShowModal. The result travels back through the same reference, and only when
 * the modal result is mrOk; otherwise the caller's string stays as it was.
 */
#include "InputStringDlg.h"

#include "DialogConsts.h"
#include "KitConsts.h"
#include "WinUtils.h"

TInputStringDialog::TInputStringDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("InputStringDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    setWindowTitle(DialogConsts::EditText());
    SetClientSize(330, 90);
    defWidth = 330;
    Descriptor = new QLabel(this);
    Descriptor->setObjectName(QStringLiteral("Descriptor"));
    // Plain text format keeps markup-like characters in a caller's description visible instead of
    // rendering them.
    Descriptor->setTextFormat(Qt::PlainText);
    SetBounds(Descriptor, 10, 8, 310, 15);
    SetAnchors(Descriptor, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    TextField = new QLineEdit(this);
    TextField->setObjectName(QStringLiteral("TextField"));
    SetBounds(TextField, 10, 26, 310, 21);
    SetAnchors(TextField, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    Descriptor->setBuddy(TextField);
    OKBtn = new TButton(this, KitConsts::BtnOK());
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    SetBounds(OKBtn, 164, 57, 75, 25);
    SetAnchors(OKBtn, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = new TButton(this, KitConsts::BtnCancel());
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    SetBounds(CancelBtn, 245, 57, 75, 25);
    SetAnchors(CancelBtn, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
}

bool TInputStringDialog::Execute(const QPoint &pos, const QString &title, const QString &desc, QString &text)
{
    PlaceForm(this, pos);
    if (!title.isEmpty())
        setWindowTitle(title);
    Descriptor->setText(desc);
    SetHint(TextField, desc);
    TextField->setText(text);
    // The 20 covers the margins of 10 left and right of the field, whose anchors stretch it along
    // with the form. Unscaled, a text 400 wide gives 420, while one 200 wide keeps defWidth, 330.
    SetClientWidth(qMax(defWidth, TextWidthOfFont(text, TextField->font()) + ScaleToForm(20, this)));
    TextField->setFocus();
    if (ShowModal() != mrOk)
        return false;
    text = TextField->text();
    return true;
}

bool InputStringAt(const QPoint &pos, const QString &title, const QString &desc, QString &text)
{
    TInputStringDialog dlg;
    return dlg.Execute(pos, title, desc, text);
}
