/*
 * Moves history lists between a combo box and a settings file. Load and add copy the items into a
 * string list, let the history functions change it, then refill the box through setItems; saving
 * only reads the box.
 */
#include "ComboHistory.h"

#include "HistoryCombo.h"

#include "foundation/HistoryLists.h"

#include <QComboBox>
#include <QStringList>

namespace {

QStringList itemsOf(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

// Clearing drops the item data without deleting objects it points to, so FreeListObjects has to
// run before a refill if items own any.
void setItems(QComboBox *combo, const QStringList &items)
{
    combo->clear();
    combo->addItems(items);
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
    // Decided after filling, by the final count: none or one item gives the simple style, two or
    // more the drop-down.
    SetComboBoxStyle(combo, combo->count() > 1 ? TComboBoxStyle::DropDown : TComboBoxStyle::Simple);
}

} // namespace

void LoadComboHistory(const QString &fileName, const QString &section, QComboBox *combo, int maximum,
                      bool decodeQuotes)
{
    QStringList items = itemsOf(combo);
    // Only a negative maximum is replaced; zero is passed on as it is.
    ReadHistoryFromFile(fileName, section, DefaultHistoryPrefix, items, maximum < 0 ? combo->maxVisibleItems() : maximum,
                        decodeQuotes);
    setItems(combo, items);
}

void SaveComboHistory(const QString &fileName, const QString &section, bool eraseFirst, QComboBox *combo,
                      int maximum, bool encodeQuotes)
{
    WriteHistoryToFile(fileName, section, DefaultHistoryPrefix, eraseFirst, itemsOf(combo),
                       maximum < 0 ? combo->maxVisibleItems() : maximum, encodeQuotes);
}

void AddComboHistoryItem(QComboBox *combo, const QString &text)
{
    QStringList items = itemsOf(combo);
    AddToHistory(items, text, combo->maxVisibleItems());
    setItems(combo, items);
}

QString SelectedComboText(const QComboBox *combo)
{
    const int i = combo->currentIndex();
    return i >= 0 ? combo->itemText(i) : QString();
}

void FreeListObjects(QComboBox *combo)
{
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant v = combo->itemData(i);
        if (v.canConvert<QObject *>()) {
            delete v.value<QObject *>();
            // Clears the stored pointer, so a second call cannot delete the same object again.
            combo->setItemData(i, QVariant());
        }
    }
}
