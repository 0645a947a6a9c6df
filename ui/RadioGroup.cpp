/*
 * Shows a list of captions as radio buttons in a grid inside a group box. Replacing the items,
 * changing the column count or resizing the box all end in arrange(), which recomputes the whole
 * grid, and a click is passed on with the button's index.
 */
#include "RadioGroup.h"

#include <QResizeEvent>

TRadioGroup::TRadioGroup(QWidget *parent, const QString &caption)
    : QGroupBox(caption, parent)
{
}

void TRadioGroup::SetItems(const QStringList &items)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), this);
        b->setObjectName(QStringLiteral("item%1").arg(i));
        connect(b, &QRadioButton::clicked, this, [this, i] { emit Clicked(i); });
        b->show();
        m_buttons.append(b);
    }
    arrange();
}

int TRadioGroup::ItemIndex() const
{
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons.at(i)->isChecked())
            return i;
    return -1;
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < m_buttons.size()) {
        m_buttons.at(index)->setChecked(true);
        return;
    }
    // An out-of-range index, such as -1, clears the selection. An auto-exclusive button that is
    // checked ignores setChecked(false), so exclusivity is lifted for that call and then restored.
    for (QRadioButton *b : m_buttons) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

void TRadioGroup::SetColumns(int columns)
{
    columns = qMax(columns, 1);
    if (columns == m_columns)
        return;
    m_columns = columns;
    arrange();
}

void TRadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    arrange();
}

void TRadioGroup::arrange()
{
    if (m_buttons.isEmpty())
        return;
    const int top = fontMetrics().height() + 2;
    // Rounded up: 5 buttons in 2 columns need 3 rows, and button 4 lands in column 1, row 1.
    const int rows = int((m_buttons.size() + m_columns - 1) / m_columns);
    const int colWidth = qMax((width() - 16) / m_columns, 1);
    const int rowHeight = qMax((height() - top - 4) / rows, 1);
    for (int i = 0; i < m_buttons.size(); ++i) {
        const int c = i / rows, r = i % rows; // column by column, as the classic group does
        m_buttons.at(i)->setGeometry(8 + c * colWidth, top + r * rowHeight, colWidth - 4, rowHeight);
    }
}
