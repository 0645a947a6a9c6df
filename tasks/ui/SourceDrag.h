// Dragging folders inside the task window: a folder of the folder tree dropped on the source list
// is added as the add button adds it (only while that button is enabled; otherwise the drag ends
// at once), and an entry of the source list dropped on the folder tree is removed as the remove
// button removes it. Each of the two views marks its drags with itself, so a drop is taken only
// from the other view of the same window; files a file manager drops on either view are added as
// anywhere else on the window.
#pragma once

#include "ui/ShellCtrls.h"

#include <QListWidget>
#include <QObject>

class QMimeData;
class TBackupForm;

// The data format that names the view a drag started in.
QString ViewDragFormat();
// Marks a drag's data as started in a view of this program.
void MarkDragOrigin(QMimeData *Data, const QWidget *Origin);
// True when the data was marked by that view of this program.
bool DragStartedIn(const QMimeData *Data, const QWidget *Origin);

// The source list: a checked list whose drags carry their origin.
class TSourceListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TSourceListBox(QWidget *parent = nullptr);

protected:
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
};

// The folder tree of the folder page, its drags marked the same way.
class TSourceFolderTree : public TShellTreeView
{
    Q_OBJECT
public:
    explicit TSourceFolderTree(QWidget *parent = nullptr);

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
};

// What a drop on one of the two views does.
enum class TViewDrop { Ignored, AddTreeFolder, RemoveListEntry, AddDroppedFiles };
// OnList: the drop target is the source list (else the folder tree). FromTree, FromList: the
// drag started in the window's folder tree or source list. AddEnabled: the add button's state.
// HasFiles: the data holds files of a file manager.
TViewDrop ViewDropAction(bool OnList, bool FromTree, bool FromList, bool AddEnabled, bool HasFiles);

// Watches the drags over the two views of a task window and runs their drops.
class TSourceDrops : public QObject
{
    Q_OBJECT
public:
    explicit TSourceDrops(TBackupForm &Form);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TBackupForm &m_form;
};
