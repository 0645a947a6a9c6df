/*
 * Lets the user edit a list of group names and tells the caller where each remaining one stood
 * before.
 */
#include "GroupListDlg.h"

#include "ui/EditHistListDlg.h"

bool EditGroupList(const QPoint &pos, const QString &title, const QString &caption, QStringList &names,
                   QList<int> &order, int &selected)
{
    TStringObjectList list;
    // Each name carries its old index: removing A from A, B, C and swapping the rest gives order
    // 2, 1.
    for (int i = 0; i < names.size(); ++i)
        list.Add(names[i], i);
    if (!ShowEditHistListDialog(pos, title, caption, list, true, true, selected))
        return false;
    names = list.Strings();
    order.clear();
    for (int i = 0; i < list.size(); ++i)
        order << int(list.IntObject(i));
    return true;
}
