/*
 * Draws and sorts the file type tables. Each row item keeps its count and size as numbers beside
 * the cell texts, for sorting and for the gauge in the size column. The sort state lives in
 * properties of the tree widget: a header click stores the next state there, SortTypeView starts
 * the sort, and the items' operator< reads the same properties during it. The properties must
 * therefore be up to date before sorting.
 */
#include "TypeViews.h"

#include "foundation/OrvUtils.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

const char *const kSortColumn = "orvSortColumn";
const char *const kSortDown = "orvSortDescending";
// Not set until the first header click; an unset property reads as false.
const char *const kSorted = "orvSorted";

// The size column: the size text behind a small gauge of its order of magnitude.
class TSizeGaugeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem o = Option;
        initStyleOption(&o, Index);
        const QString text = o.text;
        o.text.clear();
        // background and selection as for every other cell, without the text
        const QWidget *view = Option.widget;
        QStyle *style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, Painter, view);
        const QRect r = Option.rect;
        // The number stored by TTypeViewItem, since the cell itself holds only formatted text.
        const qint64 size = Index.data(Qt::UserRole + 2).toLongLong();
        const TSizeGauge g = SizeGauge(size);
        const int x = r.left() + 2, y = r.top() + (r.height() - 12) / 2;
        Painter->save();
        const QRect gauge(x, y, 6, 12);
        Painter->setPen(Qt::black);
        Painter->setBrush(g.Red ? QColor(0xd0, 0x20, 0x20) : QColor(0x20, 0xa0, 0x30));
        Painter->drawRect(gauge);
        const int inner = 10; // inner height of the gauge
        // The area inside the frame, 5 wide and 11 high. A green gauge of level 3 gets its lowest
        // 3 rows yellow. A red one works the other way round: level 4 leaves 4 red rows below 11 -
        // 4 = 7 yellow ones, and level 11 is all red.
        const QRect body(x + 1, y + 1, 5, inner + 1);
        if (!g.Red && g.Level > 0)
            Painter->fillRect(QRect(body.left(), body.bottom() - g.Level + 1, body.width(), g.Level), Qt::yellow);
        else if (g.Red && g.Level < inner + 1)
            Painter->fillRect(QRect(body.left(), body.top(), body.width(), body.height() - g.Level), Qt::yellow);
        Painter->setFont(o.font);
        Painter->setPen(o.palette.color(Option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                              : QPalette::Text));
        // The left inset of 12 keeps the text clear of the gauge.
        Painter->drawText(r.adjusted(12, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        Painter->restore();
    }
};

} // namespace

TTypeViewItem::TTypeViewItem(QTreeWidget *View, const QString &Type, qint64 ACount, qint64 ASize)
    : QTreeWidgetItem(View, {Type, QString::number(ACount), SizeText(ASize)}), Count(ACount), Size(ASize)
{
    setData(2, Qt::UserRole + 2, Size);
    setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
}

bool TTypeViewItem::operator<(const QTreeWidgetItem &Other) const
{
    // An item of another class has no numbers to compare, so Qt's own comparison is used.
    const auto *o = dynamic_cast<const TTypeViewItem *>(&Other);
    if (!o)
        return QTreeWidgetItem::operator<(Other);
    // the view reverses the order itself for a descending sort
    TTypeSortState s = treeWidget() ? TypeViewSortState(treeWidget()) : TTypeSortState{};
    // Left set, the order would be reversed twice and a descending sort would come out ascending.
    s.Descending = false;
    return CompareTypeRows(text(0), Count, Size, o->text(0), o->Count, o->Size, s) < 0;
}

TTypeSortState TypeViewSortState(const QTreeWidget *View)
{
    return TTypeSortState{View->property(kSortColumn).toInt(), View->property(kSortDown).toBool()};
}

// Items added later are not put in order by this header logic, so call it again after refilling a
// view. It does nothing while no header was clicked.
void SortTypeView(QTreeWidget *View)
{
    if (!View->property(kSorted).toBool())
        return; // the order of the entry's list until a header is clicked
    const TTypeSortState s = TypeViewSortState(View);
    View->sortItems(s.Column, s.Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    View->header()->setSortIndicatorShown(true);
    View->header()->setSortIndicator(s.Column, s.Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Call it once for each view: a second call would connect the header again, and one click would
// then advance the sort state twice.
void SetupTypeView(QTreeWidget *View)
{
    View->setProperty(kSortColumn, int(tcType));
    View->setProperty(kSortDown, false);
    View->setColumnWidth(tcType, 75);
    View->header()->setSortIndicatorShown(false);
    View->header()->setSectionsClickable(true);
    View->setItemDelegateForColumn(tcSize, new TSizeGaugeDelegate(View));
    QObject::connect(View->header(), &QHeaderView::sectionClicked, View, [View](int Column) {
        const TTypeSortState s = NextTypeSortState(TypeViewSortState(View), Column);
        // Stored before SortTypeView, which reads the state back from the view.
        View->setProperty(kSortColumn, s.Column);
        View->setProperty(kSortDown, s.Descending);
        View->setProperty(kSorted, true);
        SortTypeView(View);
    });
}
