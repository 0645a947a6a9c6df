// The context menu of the destination box of the task window: cut, copy, paste and delete of the
// selected text, and the history of recent destinations edited or cleared.
#pragma once

#include <QObject>

#include <functional>

class QAction;
class QComboBox;
class QMenu;

class TDestHistoryMenu : public QObject
{
    Q_OBJECT
public:
    // Changed: the text of the box was changed through the menu (the task is marked changed).
    TDestHistoryMenu(QComboBox *Box, std::function<void()> Changed);

    // Enables the items for the box as it stands.
    void UpdateItems();
    void itmCutClick();
    void itmCopyClick();
    void itmPasteClick();
    void itmDeleteClick();
    void itmEditItemClick();
    void itmClearListClick();

    QMenu *pmComboBox;
    QAction *itmCut, *itmCopy, *itmPaste, *itmDelete, *itmEditItem, *itmClearList, *itmCancel;

private:
    QComboBox *m_box;
    std::function<void()> m_changed;
};
