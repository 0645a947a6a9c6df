// The two type views of the "File types" page: rows that sort by type, count or size after a
// click on a column header, and the size column with its gauge. The rules live in
// tasks/TypeListViews.h.
#pragma once

#include "tasks/TypeListViews.h"

#include <QTreeWidgetItem>

class QTreeWidget;

// A row: the type, its file count and total size.
class TTypeViewItem : public QTreeWidgetItem
{
public:
    TTypeViewItem(QTreeWidget *View, const QString &Type, qint64 Count, qint64 Size);
    bool operator<(const QTreeWidgetItem &Other) const override;

    qint64 Count = 0;
    qint64 Size = 0;
};

// Sets a view up for the rows: column widths, header clicks that sort, the size gauge.
void SetupTypeView(QTreeWidget *View);
// Sorts the view again by its sort state once a header was clicked; until then the rows keep
// the order of the entry's list.
void SortTypeView(QTreeWidget *View);
// The view's sort state.
TTypeSortState TypeViewSortState(const QTreeWidget *View);
