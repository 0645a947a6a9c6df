/*
 * Builds a small modal input box from scratch on each call and returns the edited line through the
 * text reference. ListDlgInputString just forwards to the local prompt function, which writes to
 * text only after mrOk.
 */
#include "ListDlgPrompt.h"

#include "Form.h"
#include "KitConsts.h"
#include "WinUtils.h"

#include <QLabel>
#include <QLineEdit>

namespace {
bool prompt(const QPoint &pos, const QString &title, const QString &desc, QString &text)
{
    TForm dlg;
    dlg.SetBorderStyle(TFormBorderStyle::bsDialog);
    dlg.setWindowTitle(title.isEmpty() ? dgtx("dialogs", "Edit text") : title);
    dlg.SetClientSize(350, 95);
    // The controls are children of the stack-allocated form and are destroyed with it, so the
    // edited text has to be copied out before returning.
    auto *label = new QLabel(desc, &dlg);
    SetBounds(label, 10, 8, 330, 17);
    auto *edit = new QLineEdit(text, &dlg);
    edit->setObjectName(QStringLiteral("TextField"));
    SetBounds(edit, 10, 28, 330, 23);
    SetHint(edit, desc);
    auto *ok = new TButton(&dlg, KitConsts::BtnOK());
    SetBounds(ok, 185, 62, 75, 25);
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    auto *cancel = new TButton(&dlg, KitConsts::BtnCancel());
    SetBounds(cancel, 265, 62, 75, 25);
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    PlaceForm(&dlg, pos);
    edit->setFocus();
    // With everything selected, the first key typed replaces the suggested text.
    edit->selectAll();
    if (dlg.ShowModal() != mrOk)
        return false;
    text = edit->text();
    return true;
}
} // namespace

bool ListDlgInputString(const QPoint &pos, const QString &title, const QString &desc, QString &text)
{
    return prompt(pos, title, desc, text);
}
