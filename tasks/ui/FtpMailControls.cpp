/*
 * Builds the box for the secure data connection and gives combo boxes a popup menu for editing
 * their lists. The menu code opens the popup and works out the place below the box; a callback
 * does the editing, which for a history box is EditOwnHistory.
 */
#include "tasks/ui/FtpMailControls.h"

#include "foundation/GetText.h"
#include "ui/EditHistListDlg.h"
#include "ui/HistoryList.h"

#include <QCursor>
#include <QMenu>

namespace ftpmailui {

QComboBox *NewSecureBox(QWidget *parent, int x, int y, int w)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("cbSecure"));
    // The position of an entry is its mode: the mail dialog casts the index to TSecTransfer and
    // back, so the order must not change.
    for (const char *t : {"None", "If available (explicit)", "Require (explicit)", "Always (implicit)"})
        c->addItem(QLatin1Char(' ') + gtx(t));
    SetBounds(c, x, y, w, 23);
    return c;
}

void AddEditListMenu(QWidget *form, QComboBox *combo, std::function<void(const QPoint &pos)> edit)
{
    combo->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(combo, &QWidget::customContextMenuRequested, form,
                     [form, combo, edit = std::move(edit)](const QPoint &) {
                         QMenu menu(form);
                         QAction *item = menu.addAction(gtx("Edit list ..."));
                         menu.addAction(gtx("Cancel"));
                         if (menu.exec(QCursor::pos()) != item)
                             return;
                         edit(combo->mapToGlobal(QPoint(0, combo->height())));
                     });
}

void AddHistoryMenu(QWidget *form, THistoryCombo *combo)
{
    AddEditListMenu(form, combo, [form, combo](const QPoint &pos) { EditOwnHistory(form, combo, pos); });
}

void EditOwnHistory(QWidget *form, THistoryCombo *combo, const QPoint &pos)
{
    QStringList items = combo->HistoryList()->Strings();
    // Kept aside because replacing the list may alter the text in the box.
    const QString text = combo->Text();
    if (EditHistoryList(pos, form->windowTitle(), QString(), items)) {
        combo->AssignList(items);
        combo->SetText(text);
    }
}

} // namespace ftpmailui
