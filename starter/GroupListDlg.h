// The group-list editor of the starter window: renaming, removing and reordering the groups in
// the list editor of the kit.
#pragma once

#include <QList>
#include <QPoint>
#include <QStringList>

// names: the groups in order (in: now, out: the remaining ones); order: for each remaining group
// its position before; selected: in the shown group, out the group selected in the editor.
// True on OK.
bool EditGroupList(const QPoint &pos, const QString &title, const QString &caption, QStringList &names,
                   QList<int> &order, int &selected);
