// The "Subdirectories" page below the source list of the task window: the folders of the
// selected entry as a tree whose folders are marked by a click on their icon, the two modes of
// the marks, and the directory patterns that mark folders by name or path. The marks go into the
// entry's SubDirList at once; the rules live in tasks/DirSelection.h.
#pragma once

#include "tasks/DirSelection.h"
#include "tasks/TaskEditor.h"

#include <QObject>
#include <QTreeWidget>

#include <functional>

class QGroupBox;
class QListWidget;
class QRadioButton;
class QTreeWidgetItem;
class TButton;

// The tree view: a press on an item's icon is a click on the folder's mark.
class TDirTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    // The item's icon lies at the point (viewport coordinates).
    bool IsOnIcon(QTreeWidgetItem *Item, const QPoint &Pos) const;
    std::function<void(QTreeWidgetItem *, bool OnIcon)> OnPress;
    std::function<void(QKeyEvent *)> OnKey;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

class TSubDirPage : public QObject
{
    Q_OBJECT
public:
    // Page is the tab page; the two mode buttons and the update button are the window's own and
    // are placed on the page here. RemBtn places the pattern editor.
    TSubDirPage(TTaskEditor &Editor, QWidget *Page, QRadioButton *ExcludeDirs, QRadioButton *IncludeDirs,
                TButton *UpdateBtn, QWidget *RemBtn);

    // The entry's text and the totals are to be renewed.
    std::function<void()> OnEntryChanged;
    // Counts the entry again without the status window (in the background); default: at once.
    std::function<void()> RescanQuietly;

    TDirTreeModel Tree;

    // The selected entry's tree, modes and patterns (ShowDirFilters with apply).
    void ShowEntry();
    // The tree of the entry rebuilt from its list (after the marks changed elsewhere).
    void FillTree();
    // The node of an item and the item of a node's path (expanding on the way).
    TDirNode *NodeOf(QTreeWidgetItem *Item) const;
    QTreeWidgetItem *ItemOf(const QString &Path);

    // Handlers (also called by tests).
    void ToggleItem(QTreeWidgetItem *Item, bool OnIcon);
    void rbExcludeDirsClick();
    void ApplyDirFilterBtnClick();
    void RemDirFilterBtnClick();
    void EditDirFilterBtnClick();
    void DirFilterListDblClick();
    // The text of F11 on a tree item.
    QString StateHint(QTreeWidgetItem *Item) const;
    // Pattern marks were changed by hand since the tree was built (the types are due a rescan).
    bool MarksChanged() const { return Tree.ExDirChanged; }

    TDirTreeWidget *DirTreeView;
    QRadioButton *rbExcludeDirs, *rbIncludeDirs;
    QGroupBox *gbDirFilters;
    QListWidget *DirFilterList;
    TButton *EditDirFilterBtn, *ApplyDirFilterBtn, *RemDirFilterBtn, *btnUpdate;

private:
    TExtensionList *entry() const;
    void rescan(bool ShowStatus);
    void marksChanged();
    void fillFilterList();
    QStringList selectedPatterns() const;
    // Every pattern the pattern list shows, in its order.
    QStringList listedPatterns() const;
    void selectPatterns(const QList<int> &Rows);
    void fillChildren(QTreeWidgetItem *Item, TDirNode *Node);
    void updateImages(QTreeWidgetItem *Item);
    QTreeWidgetItem *makeItem(TDirNode *Node);
    void expanded(QTreeWidgetItem *Item);
    void patternsChanged();

    TTaskEditor &m_editor;
    QWidget *m_page;
    QWidget *m_remBtn;
    bool m_showing = false;
};
