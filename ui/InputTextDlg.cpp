/*
 * Runs a modal one-line editor whose combo box can also offer earlier entries and take characters
 * from the character table. InputTextEx fills the box from the caller's list, Execute shows the
 * form and puts the accepted text into the box's history, and InputTextEx copies the entries back
 * to the list. CloseQuery stores the text in m_accepted while the dialog is closing, and Execute
 * reads it from there after ShowModal. On any result but mrOk neither the text nor the list
 * changes.
 */
#include "InputTextDlg.h"

#include "CharTableDlg.h"
#include "DialogConsts.h"
#include "KitConsts.h"
#include "WinUtils.h"
#include "foundation/HistoryLists.h"

#include <QCompleter>
#include <QLineEdit>

TInputTextDialog::TInputTextDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("InputTextDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    setWindowTitle(DialogConsts::EditText());
    SetClientSize(340, 90);
    defWidth = 340;
    Descriptor = new QLabel(this);
    Descriptor->setObjectName(QStringLiteral("Descriptor"));
    Descriptor->setTextFormat(Qt::PlainText);
    SetBounds(Descriptor, 10, 8, 320, 15);
    SetAnchors(Descriptor, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    TextField = new QComboBox(this);
    TextField->setObjectName(QStringLiteral("TextField"));
    TextField->setEditable(true);
    // Enter must not add entries by itself: Execute updates the list after OK.
    TextField->setInsertPolicy(QComboBox::NoInsert);
    // This also limits the history, because Execute passes maxVisibleItems to AddToHistory.
    TextField->setMaxVisibleItems(15);
    SetBounds(TextField, 10, 26, 320, 21);
    SetAnchors(TextField, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    Descriptor->setBuddy(TextField);
    CharTabBtn = new TButton(this, dgtx("dialogs", "Character table"));
    CharTabBtn->setObjectName(QStringLiteral("CharTabBtn"));
    SetBounds(CharTabBtn, 10, 57, 110, 25);
    OKBtn = new TButton(this, KitConsts::BtnOK());
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    SetBounds(OKBtn, 174, 57, 75, 25);
    SetAnchors(OKBtn, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = new TButton(this, KitConsts::BtnCancel());
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    SetBounds(CancelBtn, 255, 57, 75, 25);
    SetAnchors(CancelBtn, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
    connect(CharTabBtn, &QPushButton::clicked, this, [this] {
        const quint16 code = ShowCharTable(ControlTopRight(CharTabBtn), TextField->font().family());
        // Code 0 adds nothing, and neither does a code that CharTableChar maps to a null
        // character.
        if (code != 0 && !CharTableChar(code).isNull())
            AppendChar(CharTableChar(code)); // the character the table shows
    });
}

QStringList TInputTextDialog::Items() const
{
    QStringList items;
    for (int i = 0; i < TextField->count(); ++i)
        items << TextField->itemText(i);
    return items;
}

void TInputTextDialog::SetItems(const QStringList &items)
{
    // Clearing and refilling the box changes the edit text too, so it is saved here and put back
    // last.
    const QString text = TextField->currentText();
    TextField->clear();
    TextField->addItems(items);
    TextField->setEditText(text);
}

void TInputTextDialog::AppendChar(QChar c)
{
    TextField->setEditText(TextField->currentText() + c);
    TextField->setFocus();
    // Moves the caret behind the new character without selecting, so further typing continues the
    // text.
    if (QLineEdit *e = TextField->lineEdit())
        e->end(false);
}

bool TInputTextDialog::CloseQuery()
{
    if (ModalResult() == mrOk)
        m_accepted = TextField->currentText();
    return true;
}

bool TInputTextDialog::Execute(const QPoint &pos, const QString &title, const QString &desc, bool showTable,
                               const QString &fontName, QString &text)
{
    PlaceForm(this, pos);
    if (!title.isEmpty())
        setWindowTitle(title);
    Descriptor->setText(desc);
    SetHint(TextField, desc);
    CharTabBtn->setVisible(showTable);
    // Only the family changes; the size stays. This has to come before the width is measured
    // below, which uses the field's font.
    if (!fontName.isEmpty()) {
        QFont f = TextField->font();
        f.setFamily(fontName);
        TextField->setFont(f);
    }
    // A drop-down with completion when there are earlier entries, else a plain field.
    if (TextField->count() > 0) {
        // The completer works on a copy of the entries taken now, so entries must be set before
        // Execute.
        TextField->setCompleter(new QCompleter(Items(), TextField));
        TextField->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    } else {
        // An editable combo box brings its own completer; null removes it.
        TextField->setCompleter(nullptr);
    }
    TextField->setEditText(text);
    SetClientWidth(qMax(defWidth, TextWidthOfFont(text, TextField->font()) + ScaleToForm(20, this)));
    TextField->setFocus();
    if (ShowModal() != mrOk)
        return false;
    text = m_accepted;
    QStringList items = Items();
    AddToHistory(items, text, TextField->maxVisibleItems());
    SetItems(items);
    return true;
}

bool InputTextEx(const QPoint &pos, const QString &title, const QString &desc, bool showTable,
                 const QString &fontName, QStringList *list, bool sorted, QString &text)
{
    auto *dlg = new TInputTextDialog(nullptr);
    if (list) {
        // Sorting works on a copy, so a cancelled dialog leaves the caller's order alone. After OK
        // the list takes over the sorted order.
        QStringList items = *list;
        if (sorted)
            items.sort(Qt::CaseInsensitive);
        dlg->SetItems(items);
    }
    const bool ok = dlg->Execute(pos, title, desc, showTable, fontName, text);
    // The entries have to be read before the dialog is handed over for deletion.
    if (ok && list)
        *list = dlg->Items();
    dlg->deleteLater();
    return ok;
}

bool InputText(const QPoint &pos, const QString &title, const QString &desc, bool showTable, QString &text)
{
    // The empty font name keeps the field's own font, and without a list the sort flag has no
    // effect.
    return InputTextEx(pos, title, desc, showTable, QString(), nullptr, false, text);
}
