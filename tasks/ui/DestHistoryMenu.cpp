/*
 * Gives the edit line of a combo box its own context menu in place of the standard one. The
 * constructor ties each command to its method, and the items are enabled anew whenever the menu
 * opens. Commands that alter the text report it through m_changed; the two list commands change
 * only the history, so they block the signals of the box and put its text back afterwards.
 */
#include "DestHistoryMenu.h"

#include "foundation/GetText.h"
#include "foundation/HistoryLists.h"
#include "foundation/StringObjectList.h"
#include "ui/EditHistListDlg.h"
#include "ui/ShowMessageDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

namespace {

QString Gs(const char *text) { return gtx(text); }

QAction *item(QMenu *menu, const char *name, const QString &text)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
}

} // namespace

// The box is the parent of this object and of the menu, so both go when it is deleted. Changed
// must hold a function: it is called without a test, and an empty std::function throws.
TDestHistoryMenu::TDestHistoryMenu(QComboBox *Box, std::function<void()> Changed)
    : QObject(Box), m_box(Box), m_changed(std::move(Changed))
{
    pmComboBox = new QMenu(Box);
    pmComboBox->setObjectName(QStringLiteral("pmComboBox"));
    itmCut = item(pmComboBox, "itmCut", Gs("Cut selected text"));
    itmCopy = item(pmComboBox, "itmCopy", Gs("Copy selected text"));
    itmPaste = item(pmComboBox, "itmPaste", Gs("Paste from clipboard"));
    itmDelete = item(pmComboBox, "itmDelete", Gs("Delete selected text"));
    pmComboBox->addSeparator();
    itmEditItem = item(pmComboBox, "itmEditItem", Gs("Edit list ..."));
    itmClearList = item(pmComboBox, "itmClearList", Gs("Clear whole list"));
    pmComboBox->addSeparator();
    itmCancel = item(pmComboBox, "itmCancel", Gs("Cancel"));
    connect(itmCut, &QAction::triggered, this, [this] { itmCutClick(); });
    connect(itmCopy, &QAction::triggered, this, [this] { itmCopyClick(); });
    connect(itmPaste, &QAction::triggered, this, [this] { itmPasteClick(); });
    connect(itmDelete, &QAction::triggered, this, [this] { itmDeleteClick(); });
    connect(itmEditItem, &QAction::triggered, this, [this] { itmEditItemClick(); });
    connect(itmClearList, &QAction::triggered, this, [this] { itmClearListClick(); });
    connect(pmComboBox, &QMenu::aboutToShow, this, [this] { UpdateItems(); });
    // Only an editable box has an edit line, so the box must be made editable before this object
    // is created; otherwise the menu is never opened from it.
    if (QLineEdit *edit = Box->lineEdit()) {
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this,
                [this, edit](const QPoint &pos) { pmComboBox->popup(edit->mapToGlobal(pos)); });
    }
}

void TDestHistoryMenu::UpdateItems()
{
    const QLineEdit *edit = m_box->lineEdit();
    const bool selected = edit && edit->hasSelectedText();
    itmPaste->setEnabled(!QApplication::clipboard()->text().isEmpty());
    itmCut->setEnabled(selected);
    itmCopy->setEnabled(selected);
    itmDelete->setEnabled(selected);
    // Clearing keeps the current text as an entry, so it is offered only from two entries on.
    itmClearList->setEnabled(m_box->count() > 1);
}

void TDestHistoryMenu::itmCutClick()
{
    // The selection is tested here too, as the method can be called without the menu. With nothing
    // selected, no change is reported.
    if (QLineEdit *edit = m_box->lineEdit(); edit && edit->hasSelectedText()) {
        edit->cut();
        m_changed();
    }
}

void TDestHistoryMenu::itmCopyClick()
{
    if (QLineEdit *edit = m_box->lineEdit(); edit && edit->hasSelectedText())
        edit->copy();
}

void TDestHistoryMenu::itmPasteClick()
{
    if (QLineEdit *edit = m_box->lineEdit()) {
        edit->paste();
        m_changed();
    }
}

void TDestHistoryMenu::itmDeleteClick()
{
    if (QLineEdit *edit = m_box->lineEdit(); edit && edit->hasSelectedText()) {
        edit->del();
        m_changed();
    }
}

void TDestHistoryMenu::itmEditItemClick()
{
    QStringList items;
    for (int i = 0; i < m_box->count(); ++i)
        items << m_box->itemText(i);
    TStringObjectList list = TStringObjectList::FromStrings(items);
    int index = m_box->currentIndex();
    const QString text = m_box->currentText();
    if (!ShowEditHistListDialog(m_box->mapToGlobal(QPoint(0, m_box->height())), Gs("Recent used directories"),
                                QString(), list, true, true, index))
        return;
    // Refilling disturbs the text: clear() empties the edit line, and adding to an empty box
    // selects the first entry. The text noted before is therefore set again at the end, and the
    // blocker keeps the box from signalling these steps.
    const QSignalBlocker block(m_box);
    m_box->clear();
    m_box->addItems(list.Strings());
    m_box->setEditText(text);
}

void TDestHistoryMenu::itmClearListClick()
{
    if (!ConfirmDialogAt(m_box->mapToGlobal(QPoint(0, m_box->height())), Gs("Remove all items from list?")))
        return;
    const QString text = m_box->currentText();
    QStringList list;
    // With the entries D:\A and D:\B and the text D:\B, only D:\B remains. If AddHistoryItem adds
    // nothing, the list stays empty and the index becomes -1, no selection.
    AddHistoryItem(list, text);
    const QSignalBlocker block(m_box);
    m_box->clear();
    m_box->addItems(list);
    m_box->setCurrentIndex(list.isEmpty() ? -1 : 0);
    m_box->setEditText(text);
}
