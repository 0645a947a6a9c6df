/*
 * Makes it possible to add sources by dragging a folder from the tree or files from elsewhere, and
 * to remove one by dragging it from the list to the tree. Both views put a mark of their origin
 * into the data they send. An event filter on the two viewports reads that mark, lets
 * ViewDropAction choose the action and answers the drag. The work itself is posted to the form and
 * runs after the drop has returned.
 */
#include "SourceDrag.h"

#include "BackupForm.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

namespace {

// "<process id>:<view address>": the view of this program the drag started in.
QByteArray originText(const QWidget *Origin)
{
    return QByteArray::number(QCoreApplication::applicationPid()) + ':'
           + QByteArray::number(quintptr(Origin), 16);
}

// The base class may return null if it has nothing to offer; an empty object is then created, so
// that the drag still carries its mark. The caller owns the result.
QMimeData *marked(QMimeData *Data, const QWidget *Origin)
{
    if (!Data)
        Data = new QMimeData;
    MarkDragOrigin(Data, Origin);
    return Data;
}

} // namespace

QString ViewDragFormat() { return QStringLiteral("application/x-orvane-view-drag"); }

void MarkDragOrigin(QMimeData *Data, const QWidget *Origin)
{
    if (Data && Origin)
        Data->setData(ViewDragFormat(), originText(Origin));
}

// The process id is part of the comparison because a second running copy of the program could have
// a view at the same address.
bool DragStartedIn(const QMimeData *Data, const QWidget *Origin)
{
    return Data && Origin && Data->hasFormat(ViewDragFormat()) && Data->data(ViewDragFormat()) == originText(Origin);
}

// The drags of the two views are decided before HasFiles is looked at, since they may carry file
// addresses too. A tree folder dropped on the tree is thus ignored, even with HasFiles true, and
// not added as a dropped file.
TViewDrop ViewDropAction(bool OnList, bool FromTree, bool FromList, bool AddEnabled, bool HasFiles)
{
    if (OnList && FromTree)
        return AddEnabled ? TViewDrop::AddTreeFolder : TViewDrop::Ignored;
    if (!OnList && FromList)
        return TViewDrop::RemoveListEntry;
    // a view's own drags (and the other view's on the wrong side) come to nothing
    if (FromTree || FromList)
        return TViewDrop::Ignored;
    return HasFiles ? TViewDrop::AddDroppedFiles : TViewDrop::Ignored;
}

// ---- the two views -------------------------------------------------------------------------------

TSourceListBox::TSourceListBox(QWidget *parent) : QListWidget(parent)
{
    setDragEnabled(true);
    setDefaultDropAction(Qt::CopyAction);
    // Without this the viewport would get no drag events, and the filter of TSourceDrops would
    // have nothing to answer.
    viewport()->setAcceptDrops(true);
}

QMimeData *TSourceListBox::mimeData(const QList<QListWidgetItem *> &items) const
{
    return marked(QListWidget::mimeData(items), this);
}

TSourceFolderTree::TSourceFolderTree(QWidget *parent) : TShellTreeView(parent)
{
    setDragEnabled(true);
    setDefaultDropAction(Qt::CopyAction);
    viewport()->setAcceptDrops(true);
}

QMimeData *TSourceFolderTree::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    return marked(TShellTreeView::mimeData(items), this);
}

// ---- drops ---------------------------------------------------------------------------------------

TSourceDrops::TSourceDrops(TBackupForm &Form) : QObject(&Form), m_form(Form)
{
    // In an item view the drag events go to the viewport, not to the view itself, so the filter
    // has to sit there.
    Form.SelectedDirBox->viewport()->installEventFilter(this);
    Form.ShellTreeView->viewport()->installEventFilter(this);
}

bool TSourceDrops::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    // The enter and move events are derived from QDropEvent in Qt, so this cast fits all three
    // types.
    auto *e = static_cast<QDropEvent *>(event);
    const QMimeData *data = e->mimeData();
    const bool onList = watched == m_form.SelectedDirBox->viewport();
    const TViewDrop action =
        ViewDropAction(onList, DragStartedIn(data, m_form.ShellTreeView), DragStartedIn(data, m_form.SelectedDirBox),
                       m_form.AddBtn->isEnabled(), data && data->hasUrls());
    if (action == TViewDrop::Ignored) {
        e->ignore();
        // a folder the add button cannot take: the drag ends here (a drag of this program only)
        if (onList && type == QEvent::DragEnter && e->source() && DragStartedIn(data, m_form.ShellTreeView))
            QDrag::cancel();
        // Returning true keeps the view's own drop handling from seeing the event and accepting it
        // after all.
        return true;
    }
    // copied, never moved: the views keep their items (the list is filled anew from the task)
    e->setDropAction(Qt::CopyAction);
    e->accept();
    if (type != QEvent::Drop)
        return true;
    // The drop's work (its questions, a scan) runs once the drag has ended.
    switch (action) {
    case TViewDrop::AddTreeFolder:
        // The button is tested again inside, as its state may have changed before the call runs.
        // With the form as context, the call is dropped if the form is destroyed first.
        QTimer::singleShot(0, &m_form, [f = &m_form] {
            if (f->AddBtn->isEnabled())
                f->AddBtnClick();
        });
        break;
    case TViewDrop::RemoveListEntry:
        QTimer::singleShot(0, &m_form, [f = &m_form] { f->RemBtnClick(); });
        break;
    case TViewDrop::AddDroppedFiles: {
        // The paths are taken out now, because the drag's data may be gone when the posted call
        // runs.
        const QStringList paths = TBackupForm::DroppedPaths(data);
        QTimer::singleShot(0, &m_form, [f = &m_form, paths] {
            f->activateWindow();
            f->DropPaths(paths);
        });
        break;
    }
    case TViewDrop::Ignored:
        break;
    }
    return true;
}
