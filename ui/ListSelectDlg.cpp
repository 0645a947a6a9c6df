/*
 * Shows a pop-up list and reports the clicked entry through a callback instead of a return value.
 * Entries carry a tag in kTagRole, because sorting moves rows away from the order in which they
 * were added; SelectTag and itemClicked therefore work with tags, not rows. ShowList sizes the
 * form from the texts and returns at once, and later either itemClicked hides it and calls
 * FOnSelect, or changeEvent hides it without a call.
 */
#include "ListSelectDlg.h"

#include "WinUtils.h"

#include <QEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {
constexpr int kItemHeight = 17;
constexpr int kTagRole = Qt::UserRole + 1;

// Entries on the list colour, the selected one on sky blue, black text 18 % of the item
// height right of and below its corner, and a focus rectangle on the focused one.
class TListSelectDelegate : public QStyledItemDelegate
{
public:
    TListSelectDelegate(TListSelectDialog *owner) : QStyledItemDelegate(owner), m_owner(owner) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(r, ColorToQColor(selected ? clSkyBlue : m_owner->BakColor()));
        painter->setPen(Qt::black);
        painter->setFont(option.font);
        // Integer arithmetic: a row of 17 gives 17 * 18 / 100 = 3. The text is drawn from its
        // baseline, hence the added ascent.
        const int d = r.height() * 18 / 100;
        const QFontMetrics fm(option.font);
        painter->drawText(r.left() + d, r.top() + d + fm.ascent(), index.data(Qt::DisplayRole).toString());
        if (option.state & QStyle::State_HasFocus) {
            QPen pen(Qt::black);
            pen.setStyle(Qt::DotLine);
            painter->setPen(pen);
            // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, so
            // it is shrunk to stay within the row.
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The fixed height has to match kItemHeight in ListClientSize, or the computed form height
        // no longer fits the rows.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight);
    }

private:
    TListSelectDialog *m_owner;
};
} // namespace

TListSelectDialog::TListSelectDialog(QWidget *parent) : TForm(parent)
{
    SetBorderStyle(TFormBorderStyle::bsNone);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    SetF11Hints(false);
    lbSelect = new QListWidget(this);
    lbSelect->setObjectName(QStringLiteral("lbSelect"));
    lbSelect->setFrameShape(QFrame::NoFrame);
    lbSelect->setUniformItemSizes(true);
    lbSelect->setItemDelegate(new TListSelectDelegate(this));
    lbSelect->setSortingEnabled(true);
    SetAlign(lbSelect, TAlign::alClient);
    connect(lbSelect, &QListWidget::itemClicked, this, &TListSelectDialog::itemClicked);
    SetClientSize(100, 100);
}

void TListSelectDialog::Clear()
{
    lbSelect->clear();
}

void TListSelectDialog::AddItem(const QString &AItem, int AIndex)
{
    auto *item = new QListWidgetItem(AItem);
    item->setData(kTagRole, AIndex);
    lbSelect->addItem(item);
}

void TListSelectDialog::Add(const QString &AItem)
{
    // The count before insertion becomes the tag. Adding "b" and then "a" to an empty sorted list
    // shows "a" with tag 1 above "b" with tag 0.
    AddItem(AItem, lbSelect->count());
}

void TListSelectDialog::Assign(const QStringList &AItems, int AIndex)
{
    Clear();
    for (const QString &s : AItems)
        Add(s);
    if (AIndex >= 0)
        SelectTag(AIndex);
}

void TListSelectDialog::AddList(const QStringList &AItems, const QString &Prefix)
{
    for (const QString &s : AItems)
        Add(Prefix + s);
}

QString TListSelectDialog::GetItem(int Index) const
{
    const QListWidgetItem *item = lbSelect->item(Index);
    return item ? item->text() : QString();
}

void TListSelectDialog::SelectTag(int tag)
{
    // Clearing first means that an unknown tag leaves nothing selected. If a tag occurs twice, the
    // topmost row wins.
    lbSelect->clearSelection();
    lbSelect->setCurrentItem(nullptr);
    for (int i = 0; i < lbSelect->count(); ++i)
        if (lbSelect->item(i)->data(kTagRole).toInt() == tag) {
            lbSelect->setCurrentRow(i);
            return;
        }
}

void TListSelectDialog::SetBakColor(TColor c)
{
    // The delegate paints the rows from m_bakColor, while the palette colours the area below them,
    // so both are set.
    m_bakColor = c;
    QPalette pal = lbSelect->palette();
    pal.setColor(QPalette::Base, ColorToQColor(c));
    lbSelect->setPalette(pal);
}

void TListSelectDialog::SetSorted(bool on)
{
    lbSelect->setSortingEnabled(on);
}

QSize TListSelectDialog::ListClientSize(int widestText, int count, int minWidth, int height)
{
    // With a widest text of 100, w is 111: a minimum of 200 gives width 200, a minimum of 0 gives
    // 122. Ten entries need 170, so height 100 is kept as a limit, while 0 or 170 and more give
    // 176.
    const int w = widestText + 11;
    const int width = minWidth > w ? minWidth : w + 11;
    const int full = kItemHeight * count;
    const int h = (height != 0 && height < full) ? height : full + 6;
    return QSize(width, h);
}

void TListSelectDialog::ShowList(const QPoint &APos, int AHeight)
{
    const int n = lbSelect->count();
    if (n == 0)
        return;
    QStringList texts;
    for (int i = 0; i < n; ++i)
        texts.append(lbSelect->item(i)->text());
    const QSize size = ListClientSize(MaxItemWidth(texts, lbSelect->font()), n, FWidth, AHeight);
    SetClientSize(size.width(), size.height());
    PlaceForm(this, APos);
    show();
    activateWindow();
    lbSelect->setFocus();
    if (QListWidgetItem *cur = lbSelect->currentItem())
        lbSelect->scrollToItem(cur);
}

void TListSelectDialog::itemClicked(QListWidgetItem *item)
{
    const int tag = item ? item->data(kTagRole).toInt() : -1;
    // The tag is read and the list hidden before the handler runs, so a handler may refill the
    // list or show it again.
    hide();
    if (item && FOnSelect)
        FOnSelect(tag);
}

void TListSelectDialog::changeEvent(QEvent *event)
{
    TForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        hide();
}
