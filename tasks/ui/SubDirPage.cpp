/*
 * Shows the selected entry's folders as a tree and turns clicks and pattern buttons into marks on
 * that entry. The items mirror the nodes of the model in Tree and hold bare pointers to them, so
 * the view has to be refilled whenever the model builds its nodes anew. A click goes to the model
 * first, and the model's change hook then reports to the editor, counts the entry again and tells
 * the window. ShowEntry has to run after another entry is selected, since it hands the model the
 * entry to work on.
 */
#include "SubDirPage.h"
#include "ui/TabStops.h"

#include <iterator>

#include "ui/NamedControls.h"
#include "tasks/SelectionText.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "ui/Anchors.h"
#include "ui/Form.h"
#include "ui/InputStringDlg.h"
#include "ui/SelectFromListDlg.h"
#include "ui/ShowFilesDlg.h"
#include "ui/ShowMessageDlg.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>

namespace {

QString Gs(const char *text) { return gtx(text); }

using named::Button;

// Item data under this role holds the TDirNode pointer as a void pointer; the empty placeholder
// child has none.
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr TAnchors akRightTop = TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop;
constexpr TAnchors akRightTopBottom = TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop | TAnchorKind::akBottom;

// The five mark states: a folder, crossed out in red for "excluded", ticked in green for
// "included"; the partial states show the sign smaller and paler.
QIcon StateIcon(int Image)
{
    // Each icon is drawn on first use and then kept. The index is not checked here, so callers
    // clamp it to 0..4.
    static QIcon icons[5];
    if (!icons[Image].isNull())
        return icons[Image];
    QIcon icon;
    // Pixmaps of 16 and 32 pixels serve normal and high-density screens; the device pixel ratio
    // lets both be drawn in the same 16 by 16 coordinates.
    for (int scale : {1, 2}) {
        QPixmap pm(16 * scale, 16 * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x9c, 0x7a, 0x1e));
        p.setBrush(QColor(0xf2, 0xc9, 0x4c));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
        if (Image > 0) {
            // Image 1 is excluded, 2 partly excluded, 3 included and 4 partly included; 0 is the
            // plain folder and gets no sign.
            const bool exclude = Image <= 2;
            const bool partial = Image % 2 == 0;
            QColor c = exclude ? QColor(0xd0, 0x20, 0x20) : QColor(0x10, 0x90, 0x20);
            if (partial)
                c.setAlpha(150);
            QPen pen(c, partial ? 1.6 : 2.4);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            // s is half the sign's width and m its centre. The partial sign spans 7.5 to 14.5 both
            // ways, the lower right corner; the full one spans 3.5 to 13.5 across and covers most
            // of the folder.
            const double s = partial ? 3.5 : 5.0;
            const QPointF m(partial ? 11.0 : 8.5, partial ? 11.0 : 9.0);
            if (exclude) {
                p.drawLine(m + QPointF(-s, -s), m + QPointF(s, s));
                p.drawLine(m + QPointF(-s, s), m + QPointF(s, -s));
            } else {
                // The tick runs from the left to its low point and up to the right: in full size
                // (3.5, 9), about (6.8, 13), then (13.5, 4).
                p.drawLine(m + QPointF(-s, 0), m + QPointF(-s / 3, s * 0.8));
                p.drawLine(m + QPointF(-s / 3, s * 0.8), m + QPointF(s, -s));
            }
        }
        // The painter has to let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pm);
    }
    icons[Image] = icon;
    return icon;
}

} // namespace

// ---- the tree view ---------------------------------------------------------------------------

bool TDirTreeWidget::IsOnIcon(QTreeWidgetItem *Item, const QPoint &Pos) const
{
    if (!Item)
        return false;
    const QRect r = visualItemRect(Item);
    // the icon sits at the left of the item's text cell, after the style's margin
    const int left = r.left();
    // With 16-pixel icons the hit zone is 22 pixels wide: for left = 40 it covers x from 40 to 61.
    // The contains test uses the left edge as x, so it only checks that the point is at the height
    // of the row.
    return Pos.x() >= left && Pos.x() < left + iconSize().width() + 6 && r.contains(QPoint(left, Pos.y()));
}

void TDirTreeWidget::mousePressEvent(QMouseEvent *event)
{
    // Item and icon hit are found before the base class handles the press, because that may scroll
    // or expand the tree under the mouse.
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    const bool onIcon = IsOnIcon(item, event->position().toPoint());
    QTreeWidget::mousePressEvent(event);
    if (item && event->button() == Qt::LeftButton && OnPress)
        OnPress(item, onIcon);
}

void TDirTreeWidget::keyPressEvent(QKeyEvent *event)
{
    if (OnKey) {
        // Key events arrive accepted, so the flag is cleared first; if OnKey does not accept the
        // event, the tree handles the key itself.
        event->ignore();
        OnKey(event);
        if (event->isAccepted())
            return;
    }
    QTreeWidget::keyPressEvent(event);
}

// ---- the page --------------------------------------------------------------------------------

TSubDirPage::TSubDirPage(TTaskEditor &Editor, QWidget *Page, QRadioButton *ExcludeDirs, QRadioButton *IncludeDirs,
                         TButton *UpdateBtn, QWidget *RemBtn)
    : QObject(Page), rbExcludeDirs(ExcludeDirs), rbIncludeDirs(IncludeDirs), btnUpdate(UpdateBtn),
      m_editor(Editor), m_page(Page), m_remBtn(RemBtn)
{
    DirTreeView = named::Place(new TDirTreeWidget(Page), "DirTreeView", 4, 4, 226, 188,
                        Gs("Click on the icon of a subdirectory to tag or untag it"));
    SetAnchors(DirTreeView, akAll);
    DirTreeView->setHeaderHidden(true);
    DirTreeView->setColumnCount(1);
    DirTreeView->setIconSize(QSize(16, 16));
    DirTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    DirTreeView->OnPress = [this](QTreeWidgetItem *item, bool onIcon) { ToggleItem(item, onIcon); };
    DirTreeView->OnKey = [this](QKeyEvent *e) {
        QTreeWidgetItem *item = DirTreeView->currentItem();
        if (!item)
            return;
        // Space alone counts as a click on the icon; with Shift, Ctrl or Alt the key goes on to
        // the tree's own handling.
        if (e->key() == Qt::Key_Space && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            e->accept();
            ToggleItem(item, true);
        } else if (e->key() == Qt::Key_F11) {
            e->accept();
            const QRect r = DirTreeView->visualItemRect(item);
            ShowMessageBox(DirTreeView->viewport()->mapToGlobal(r.bottomLeft()), StateHint(item), 0, TMsgDialogType::Custom,
                           TMsgDlgBtn::OK, TDefaultMonitor::ActiveForm);
        }
    };
    connect(DirTreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) { expanded(item); });
    connect(DirTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QTreeWidgetItem *item = DirTreeView->itemAt(pos);
        // The placeholder under an unopened folder has no node and so gets no menu.
        if (!item || !NodeOf(item))
            return;
        DirTreeView->setCurrentItem(item);
        QMenu menu(DirTreeView);
        QAction *show = menu.addAction(Gs("Show files of subdirectory ..."));
        show->setObjectName(QStringLiteral("itmShowfiles"));
        // exec returns null when the menu is dismissed, which never equals the action.
        if (menu.exec(DirTreeView->viewport()->mapToGlobal(pos)) == show)
            ShowDirectoryFiles(Gs("Files of subdirectory"), TDirTreeModel::NodePath(NodeOf(item)));
    });

    // Changing the parent hides a widget that was showing; ShowEntry, called at the end, sets the
    // visibility of both mode buttons.
    rbExcludeDirs->setParent(Page);
    rbIncludeDirs->setParent(Page);
    SetBounds(rbExcludeDirs, 236, 4, 224, 20);
    SetBounds(rbIncludeDirs, 236, 24, 224, 20);
    SetHint(rbExcludeDirs, Gs("Back up all subdirectories except the tagged ones"));
    SetHint(rbIncludeDirs, Gs("Back up only the tagged subdirectories"));
    for (QRadioButton *r : {rbExcludeDirs, rbIncludeDirs}) {
        SetAnchors(r, akRightTop);
        r->setEnabled(true);
        // The clicked signal comes from the user and not from setChecked, so ShowEntry can set the
        // mode without starting this handler. Both buttons share it, and it reads which of them is
        // checked.
        connect(r, &QRadioButton::clicked, this, [this] { rbExcludeDirsClick(); });
    }

    gbDirFilters = named::Place(new QGroupBox(Gs("Directory filters"), Page), "gbDirFilters", 236, 46, 224, 118);
    SetAnchors(gbDirFilters, akRightTopBottom);
    DirFilterList = named::Place(new QListWidget(gbDirFilters), "DirFilterList", 6, 18, 126, 92,
                          Gs("Predefined filters for subdirectories"));
    SetAnchors(DirFilterList, akAll);
    DirFilterList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    EditDirFilterBtn = Button(gbDirFilters, "EditDirFilterBtn", Gs("Edit"), Gs("Edit directory filter"), 136, 18, 82);
    ApplyDirFilterBtn = Button(gbDirFilters, "ApplyDirFilterBtn", Gs("Apply"),
                               Gs("Apply selected filters to subdirectories"), 136, 50, 82);
    RemDirFilterBtn = Button(gbDirFilters, "RemDirFilterBtn", Gs("Remove"), Gs("Remove selected filters"), 136,
                             82, 82);
    for (TButton *b : {EditDirFilterBtn, ApplyDirFilterBtn, RemDirFilterBtn})
        SetAnchors(b, akRightTop);
    connect(EditDirFilterBtn, &QPushButton::clicked, this, [this] { EditDirFilterBtnClick(); });
    connect(ApplyDirFilterBtn, &QPushButton::clicked, this, [this] { ApplyDirFilterBtnClick(); });
    connect(RemDirFilterBtn, &QPushButton::clicked, this, [this] { RemDirFilterBtnClick(); });
    connect(DirFilterList, &QListWidget::itemDoubleClicked, this, [this] { DirFilterListDblClick(); });

    btnUpdate->setParent(Page);
    SetBounds(btnUpdate, 236, 168, 224, 25);
    SetAnchors(btnUpdate, akRightBottom);
    // Tab as the page reads: the tree, the mode, the filters and their buttons, "Update view";
    // an empty filter list has nothing to show the focus on and is passed over
    QWidget *order[] = {DirTreeView, rbExcludeDirs, rbIncludeDirs, DirFilterList, EditDirFilterBtn, ApplyDirFilterBtn,
                        RemDirFilterBtn, btnUpdate};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    TabStopWhileFilled(DirFilterList);

    Tree.OnMarksChanged = [this] { marksChanged(); };
    ShowEntry();
}

// Points into the editor's list, or is null when Selected lies outside 0..Count-1. The handlers
// fetch it anew on every call instead of keeping it, since the selection may have changed.
TExtensionList *TSubDirPage::entry() const
{
    const int sel = m_editor.Selected;
    return sel >= 0 && sel < m_editor.Sources().Count() ? &m_editor.Sources()[sel] : nullptr;
}

void TSubDirPage::fillFilterList()
{
    const QStringList &masks = m_editor.Settings().MaskExprs;
    QStringList shown;
    for (int i = 0; i < DirFilterList->count(); ++i)
        shown << DirFilterList->item(i)->text();
    // The list is refilled only when texts or order differ, because clearing it would also lose
    // the selected patterns.
    if (shown != masks) {
        DirFilterList->clear();
        DirFilterList->addItems(masks);
    }
}

QStringList TSubDirPage::listedPatterns() const
{
    QStringList listed;
    for (int i = 0; i < DirFilterList->count(); ++i)
        listed << DirFilterList->item(i)->text();
    return listed;
}

// The result follows the order of the list, not the order in which the patterns were selected.
QStringList TSubDirPage::selectedPatterns() const
{
    QStringList out;
    for (int i = 0; i < DirFilterList->count(); ++i)
        if (DirFilterList->item(i)->isSelected())
            out << DirFilterList->item(i)->text();
    return out;
}

void TSubDirPage::selectPatterns(const QList<int> &Rows)
{
    DirFilterList->clearSelection();
    // A row outside the list yields no item and is skipped.
    for (int r : Rows)
        if (QListWidgetItem *it = DirFilterList->item(r))
            it->setSelected(true);
}

void TSubDirPage::ShowEntry()
{
    // While this is set, ToggleItem changes no mark and a mode click is put back to the entry's
    // own mode.
    m_showing = true;
    fillFilterList();
    const QStringList available = listedPatterns();
    TExtensionList *e = entry();
    Tree.UseJunctions = m_editor.Settings().UseJunctions;
    // The model needs the junction setting and the entry before ShowDirFilters works on it below.
    Tree.Entry = e;
    // The choice between excluding and including applies to the normal mode only, so the buttons
    // are hidden for other modes.
    const bool normal = e && e->SubDirMode == TSubDirMode::Normal;
    rbExcludeDirs->setVisible(normal);
    rbIncludeDirs->setVisible(normal);
    for (QWidget *w : {static_cast<QWidget *>(gbDirFilters), static_cast<QWidget *>(DirTreeView)})
        w->setEnabled(e != nullptr);
    if (!e) {
        DirFilterList->clearSelection();
        Tree.ClearDirTree();
    } else {
        (e->IncludeDirs ? rbIncludeDirs : rbExcludeDirs)->setChecked(true);
        // the tree of an entry whose folder is missing stays empty
        Tree.ClearDirTree();
        // The returned rows are the patterns to show as selected. The call is given the model too,
        // so the view is filled from it only afterwards.
        selectPatterns(ShowDirFilters(*e, available, true, &Tree));
    }
    FillTree();
    m_showing = false;
}

// Together with fillChildren this recurses through the nodes already listed and stops at folders
// not yet opened.
QTreeWidgetItem *TSubDirPage::makeItem(TDirNode *Node)
{
    auto *item = new QTreeWidgetItem(QStringList{Node->Text});
    item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void *>(Node)));
    item->setIcon(0, StateIcon(qBound(0, Node->Image, 4)));
    fillChildren(item, Node);
    return item;
}

void TSubDirPage::fillChildren(QTreeWidgetItem *Item, TDirNode *Node)
{
    // Old children are deleted first, so the method can be repeated on an item; pointers to its
    // former children are invalid afterwards.
    qDeleteAll(Item->takeChildren());
    if (Node->IsUnexpanded()) {
        // an empty child gives the expand button; the folders are listed on expanding
        Item->addChild(new QTreeWidgetItem(QStringList{QString()}));
        return;
    }
    for (TDirNode *c : Node->RealChildren())
        Item->addChild(makeItem(c));
}

void TSubDirPage::FillTree()
{
    // Blocked signals keep the expansion of the root from calling expanded() while the tree is
    // being filled.
    const QSignalBlocker block(DirTreeView);
    DirTreeView->clear();
    if (TDirNode *root = Tree.Root()) {
        QTreeWidgetItem *item = makeItem(root);
        DirTreeView->addTopLevelItem(item);
        // Expanding works only once the item belongs to a tree, so it comes after the adding.
        item->setExpanded(true);
    }
}

// Null for a null item and for the placeholder, whose empty data converts to a null pointer;
// callers have to check.
TDirNode *TSubDirPage::NodeOf(QTreeWidgetItem *Item) const
{
    return Item ? static_cast<TDirNode *>(Item->data(0, kNodeRole).value<void *>()) : nullptr;
}

QTreeWidgetItem *TSubDirPage::ItemOf(const QString &Path)
{
    QTreeWidgetItem *item = DirTreeView->topLevelItem(0);
    // The closing delimiter makes the prefix tests compare whole folder names: "/a/bc/" does not
    // start with "/a/b/". For "/a/b" the root "/a/" is a prefix, its child "/a/b/" is taken next
    // and then matches exactly.
    const QString want = AddPathDelimiter(Path);
    while (item) {
        TDirNode *n = NodeOf(item);
        if (!n)
            return nullptr;
        const QString p = TDirTreeModel::NodePath(n);
        if (p.compare(want, Qt::CaseInsensitive) == 0)
            return item;
        if (!want.startsWith(p, Qt::CaseInsensitive))
            return nullptr;
        // Expanding emits itemExpanded, which runs expanded() at once and replaces the placeholder
        // with the real children the loop below searches. The tree's signals must therefore not be
        // blocked here.
        if (n->IsUnexpanded())
            item->setExpanded(true);
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < item->childCount(); ++i) {
            TDirNode *c = NodeOf(item->child(i));
            if (c && want.startsWith(TDirTreeModel::NodePath(c), Qt::CaseInsensitive)) {
                next = item->child(i);
                break;
            }
        }
        // If no child lies on the way, this is null and the search ends without a result.
        item = next;
    }
    return nullptr;
}

// Reads a folder's children only when it is first opened; a node already listed returns at once.
// The model is expanded before the items are rebuilt from it.
void TSubDirPage::expanded(QTreeWidgetItem *Item)
{
    TDirNode *n = NodeOf(Item);
    if (!n || !n->IsUnexpanded())
        return;
    Tree.Expand(n);
    const QSignalBlocker block(DirTreeView);
    fillChildren(Item, n);
}

// Only icons are renewed, so expanded folders, the current item and the scroll position stay,
// unlike with FillTree.
void TSubDirPage::updateImages(QTreeWidgetItem *Item)
{
    if (TDirNode *n = NodeOf(Item))
        Item->setIcon(0, StateIcon(qBound(0, n->Image, 4)));
    for (int i = 0; i < Item->childCount(); ++i)
        updateImages(Item->child(i));
}

void TSubDirPage::ToggleItem(QTreeWidgetItem *Item, bool OnIcon)
{
    TDirNode *n = NodeOf(Item);
    // A press beside the icon only selects the item. After a toggle the icons are renewed from the
    // top, as one mark can change the state shown at other folders. The editor is not told here;
    // that is left to the OnMarksChanged hook.
    if (n && OnIcon && !m_showing && Tree.ToggleDirMark(n, true)) {
        if (QTreeWidgetItem *top = DirTreeView->topLevelItem(0))
            updateImages(top);
    }
    if (Item) {
        DirTreeView->setCurrentItem(Item);
        DirTreeView->scrollToItem(Item);
    }
}

QString TSubDirPage::StateHint(QTreeWidgetItem *Item) const
{
    const TDirNode *n = NodeOf(Item);
    if (!n)
        return QString();
    QString text = Gs("Select subdirectories") + QStringLiteral("\n") + Gs("Subdirectory") + QStringLiteral(": ") +
                   n->Text;
    const QString state = DirMarkStateText(n->Image);
    if (!state.isEmpty())
        text += QStringLiteral(" - ") + state;
    return text;
}

void TSubDirPage::rescan(bool ShowStatus)
{
    TExtensionList *e = entry();
    // Entries that NeedsManualUpdate picks out by their count are not counted again by this page's
    // changes.
    if (!e || NeedsManualUpdate(e->TCount))
        return;
    // The quiet way gets no argument, so its receiver has to find the entry itself. Without that
    // callback the scan runs at once, even when no status is wanted.
    if (!ShowStatus && RescanQuietly)
        RescanQuietly();
    else
        m_editor.Scanner.ScanSourceEntry(*e, ShowStatus);
}

// The window is told last, so after a scan that ran at once it finds the new totals; a quiet
// rescan may still be under way then.
void TSubDirPage::marksChanged()
{
    m_editor.Changed();
    rescan(false);
    if (OnEntryChanged)
        OnEntryChanged();
}

void TSubDirPage::rbExcludeDirsClick()
{
    TExtensionList *e = entry();
    if (!e)
        return;
    // The click has already moved the check mark, so it is set back to the entry's mode.
    if (m_showing) {
        (e->IncludeDirs ? rbIncludeDirs : rbExcludeDirs)->setChecked(true);
        return;
    }
    // Clicking the mode already in force changes nothing and saves a rescan.
    if (e->SubDirMode != TSubDirMode::Normal || e->IncludeDirs == rbIncludeDirs->isChecked())
        return;
    e->IncludeDirs = rbIncludeDirs->isChecked();
    // the marks stay; only their meaning and their images change
    Tree.ShowDirTree(e->SPath, &e->SubDirList, e->IncludeDirs, false);
    FillTree();
    m_editor.Changed();
    rescan(true);
    if (OnEntryChanged)
        OnEntryChanged();
}

// Common end of applying and removing patterns: both have changed the model, so the items are
// rebuilt before the scan, which here shows its status.
void TSubDirPage::patternsChanged()
{
    FillTree();
    rescan(true);
    m_editor.Changed();
    if (OnEntryChanged)
        OnEntryChanged();
}

void TSubDirPage::ApplyDirFilterBtnClick()
{
    TExtensionList *e = entry();
    if (!e)
        return;
    const QStringList available = listedPatterns();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ApplySelectedDirFilters(*e, available, selectedPatterns(), &Tree);
    // Each override cursor needs its own restore. It comes before patternsChanged, so the wait
    // cursor does not lie over the scan's status display.
    QApplication::restoreOverrideCursor();
    patternsChanged();
}

void TSubDirPage::RemDirFilterBtnClick()
{
    TExtensionList *e = entry();
    if (!e)
        return;
    const QStringList available = listedPatterns();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RemoveSelectedDirFilters(*e, available, selectedPatterns(), &Tree);
    // The patterns the entry still has become the selection. With the list {a, b, c} and DirMask
    // {c}, row 2 is selected; a pattern missing from the list is passed over.
    QList<int> rows;
    for (const QString &p : e->DirMask)
        if (const int at = int(available.indexOf(p)); at >= 0)
            rows << at;
    selectPatterns(rows);
    QApplication::restoreOverrideCursor();
    patternsChanged();
}

void TSubDirPage::EditDirFilterBtnClick()
{
    QStringList &masks = m_editor.Settings().MaskExprs;
    QString current = DirFilterList->currentItem() ? DirFilterList->currentItem()->text() : QString();
    const QPoint pos = m_remBtn->mapToGlobal(QPoint(m_remBtn->width() + 20, 0));
    // The dialog edits a copy, so cancelling leaves the settings as they were; masks is a
    // reference, and assigning to it stores the new list.
    QStringList list = masks;
    if (!SelectFromList(pos, Gs("Patterns for directory selection"), Gs("Text pattern:"), QString(),
                        TSelectOptions{TSelectOption::Edit, TSelectOption::Order, TSelectOption::DelAll, TSelectOption::NoConfirm}, 1, TTextChange::None, QString(), list, current))
        return;
    masks = list;
    // This has to be read before the list is refilled, because refilling drops the selection.
    const QStringList keep = selectedPatterns();
    fillFilterList();
    // the patterns selected before stay selected; the editor's current one is added
    QList<int> rows;
    for (const QString &p : keep)
        if (const int at = int(masks.indexOf(p)); at >= 0)
            rows << at;
    // The check for an existing row keeps a current pattern that was already selected from being
    // listed twice.
    if (const int at = int(masks.indexOf(current)); at >= 0 && !rows.contains(at))
        rows << at;
    selectPatterns(rows);
    // NoUpdate moves only the focus; a plain setCurrentItem would reduce the selection to this one
    // line. If the current pattern is gone, the index is -1 and there is no item.
    if (QListWidgetItem *it = DirFilterList->item(int(masks.indexOf(current))))
        DirFilterList->setCurrentItem(it, QItemSelectionModel::NoUpdate);
    // Only the pattern list has changed; the entry's marks stay until the patterns are applied, so
    // nothing is scanned.
    m_editor.Changed();
}

void TSubDirPage::DirFilterListDblClick()
{
    QListWidgetItem *item = DirFilterList->currentItem();
    if (!item)
        return;
    QString text = item->text();
    // A cancelled input leaves the line as it was.
    if (!InputStringAt(EditDirFilterBtn->mapToGlobal(QPoint(0, 0)), gbDirFilters->title(), QString(), text))
        return;
    item->setText(text);
    item->setSelected(true);
    m_editor.Changed();
}
