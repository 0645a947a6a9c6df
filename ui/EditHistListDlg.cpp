/*
 * Edits a copy of a history list and writes it back on OK. Execute fills the list widget from
 * HList, keeping each entry's object in an item data role, so text and object stay together while
 * the buttons remove, rename and reorder the items. After OK the list is rebuilt from the widget
 * in its displayed order; Cancel leaves HList and AIndex as they were. The free functions at the
 * end wrap one modal run, and the plain string version converts to an object list and back.
 */
#include "EditHistListDlg.h"

#include "Application.h"
#include "ListDlgConsts.h"
#include "InputTextDlg.h"
#include "ShowMessageDlg.h"
#include "WinUtils.h"
#include "foundation/ExtSysUtils.h"

#include <QStyle>

namespace {
// Item data role that carries the entry's object; UserRole + 1 lies in the range Qt leaves to
// applications.
constexpr int kObjectRole = Qt::UserRole + 1;
}

TEditHistListDialog::TEditHistListDialog(QWidget *parent) : TForm(parent)
{
    SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
    setWindowTitle(ListDlgConsts::EditHistCaption());
    SetClientSize(360, 280);
    lbDesc = new QLabel(this);
    lbDesc->setObjectName(QStringLiteral("lbDesc"));
    SetBounds(lbDesc, 8, 8, 240, 17);
    lbxStringList = new QListWidget(this);
    lbxStringList->setObjectName(QStringLiteral("lbxStringList"));
    lbxStringList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetBounds(lbxStringList, 8, 28, 240, 244);
    SetAnchors(lbxStringList, akAll);

    bbDelete = new TButton(this, ListDlgConsts::Remove());
    bbDelete->setObjectName(QStringLiteral("bbDelete"));
    SetHint(bbDelete, ListDlgConsts::RemoveItemHint());
    SetBounds(bbDelete, 256, 28, 96, 25);
    bbEdit = new TButton(this, ListDlgConsts::Edit());
    bbEdit->setObjectName(QStringLiteral("bbEdit"));
    SetHint(bbEdit, ListDlgConsts::EditItem());
    SetBounds(bbEdit, 256, 58, 96, 25);
    gbMove = new QGroupBox(ListDlgConsts::MoveEntry(), this);
    SetBounds(gbMove, 256, 92, 96, 52);
    bbUp = new TButton(gbMove);
    bbUp->setObjectName(QStringLiteral("bbUp"));
    bbUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    SetHint(bbUp, ListDlgConsts::MoveEntryUpHint());
    SetBounds(bbUp, 8, 20, 38, 25);
    bbDown = new TButton(gbMove);
    bbDown->setObjectName(QStringLiteral("bbDown"));
    bbDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    SetHint(bbDown, ListDlgConsts::MoveEntryDownHint());
    SetBounds(bbDown, 50, 20, 38, 25);
    bbOk = new TButton(this, ListDlgConsts::OK());
    bbOk->SetModalResult(mrOk);
    bbOk->SetDefault(true);
    SetBounds(bbOk, 256, 216, 96, 25);
    bbCancel = new TButton(this, ListDlgConsts::Cancel());
    bbCancel->SetModalResult(mrCancel);
    bbCancel->SetCancel(true);
    SetBounds(bbCancel, 256, 247, 96, 25);
    for (QWidget *w : {static_cast<QWidget *>(bbDelete), static_cast<QWidget *>(bbEdit),
                       static_cast<QWidget *>(gbMove), static_cast<QWidget *>(bbOk),
                       static_cast<QWidget *>(bbCancel)})
        SetAnchors(w, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    // Replaces the top anchoring from the loop above: these two follow the bottom edge when the
    // window is resized.
    SetAnchors(bbOk, akRightBottom);
    SetAnchors(bbCancel, akRightBottom);
    // the arrow glyphs come from the style at the monitor's resolution, "noscale" or not

    connect(bbDelete, &QPushButton::clicked, this, [this] { RemoveClick(); });
    connect(bbEdit, &QPushButton::clicked, this, [this] { Application().Guard([this] { EditClick(); }); });
    connect(bbUp, &QPushButton::clicked, this, [this] { UpClick(); });
    connect(bbDown, &QPushButton::clicked, this, [this] { DownClick(); });
}

bool TEditHistListDialog::Execute(const QPoint &APos, const QString &Title, const QString &Desc,
                                  TStringObjectList &HList, bool ADelete, bool AEdit, int &AIndex)
{
    if (APos.x() >= 0 && APos.y() >= 0)
        PlaceForm(this, APos);
    else
        PlaceForm(this, CenterScreenPos);
    if (!Title.isEmpty())
        setWindowTitle(Title);
    lbDesc->setText(Desc);
    bbDelete->setVisible(ADelete);
    bbEdit->setVisible(AEdit);
    DelList.clear();
    lbxStringList->clear();
    for (const TStringObject &e : HList) {
        auto *item = new QListWidgetItem(e.Text);
        item->setData(kObjectRole, e.Object);
        lbxStringList->addItem(item);
    }
    bool remembered = false;
    QString rememberedText;
    QListWidgetItem *rememberedItem = nullptr;
    // An index outside the list, such as the -1 of EditHistoryList, preselects nothing and is then
    // not tracked.
    if (AIndex >= 0 && AIndex < lbxStringList->count()) {
        lbxStringList->setCurrentRow(AIndex);
        // The item itself is remembered and not its row, because rows shift when entries are moved
        // or removed.
        rememberedItem = lbxStringList->item(AIndex);
        rememberedText = rememberedItem->text();
        remembered = true;
    }
    lbxStringList->setFocus();
    if (ShowModal() != mrOk) {
        DelList.clear();
        return false;
    }
    DelList.clear(); // the removed entries drop their objects
    TStringObjectList result;
    int newIndex = -1;
    for (int i = 0; i < lbxStringList->count(); ++i) {
        const QListWidgetItem *item = lbxStringList->item(i);
        result.append({item->text(), item->data(kObjectRole)});
        // The address is compared and not followed: RemoveClick may have deleted the item, and
        // then no entry matches and newIndex stays -1.
        if (remembered && item == rememberedItem)
            newIndex = i;
    }
    HList = result;
    // With editing allowed the caller gets the row that is current at the end, otherwise the new
    // row of the entry it preselected. If entry 2 was moved up once, AIndex becomes 1; without a
    // preselection it is left alone.
    if (AEdit)
        AIndex = lbxStringList->currentRow();
    else if (remembered)
        AIndex = newIndex;
    return true;
}

void TEditHistListDialog::RemoveClick()
{
    const int current = lbxStringList->currentRow();
    bool any = false;
    // Runs from the end, so taking an item out does not shift the rows still to be visited.
    for (int i = lbxStringList->count() - 1; i >= 0; --i) {
        QListWidgetItem *item = lbxStringList->item(i);
        if (!item->isSelected())
            continue;
        DelList.append({item->text(), item->data(kObjectRole)});
        // takeItem hands the item over to the caller, so it has to be deleted here, after its text
        // and object were saved.
        delete lbxStringList->takeItem(i);
        any = true;
    }
    if (!any)
        return;
    const int n = lbxStringList->count();
    if (n == 0)
        return;
    // The old current row is selected again if it still exists, else the last one. Removing row 4
    // of five entries leaves n = 4, so row 3 is taken.
    const int row = (current >= 0 && current < n) ? current : n - 1;
    lbxStringList->clearSelection();
    lbxStringList->setCurrentRow(row);
    lbxStringList->item(row)->setSelected(true);
}

void TEditHistListDialog::EditClick()
{
    QListWidgetItem *item = lbxStringList->currentItem();
    if (!item)
        return;
    QString s = item->text();
    if (!InputText(ControlBottomRight(bbEdit), ListDlgConsts::EditItem(), lbDesc->text(), false, s))
        return;
    // An entry may change its own letter case, since it is not compared with itself; a match with
    // another entry drops the new text and keeps the old.
    for (int i = 0; i < lbxStringList->count(); ++i) {
        QListWidgetItem *other = lbxStringList->item(i);
        if (other != item && other->text().compare(s, Qt::CaseInsensitive) == 0) {
            ErrorDialogAt(ControlTopLeft(bbEdit), SafeFormat(ListDlgConsts::ItemExists(), s));
            return;
        }
    }
    item->setText(s);
    item->setSelected(true);
}

// Moves the selected entries by one row, step -1 up and 1 down, and keeps a parallel list of flags
// because taking an item out disturbs the widget's own selection.
void TEditHistListDialog::moveSelected(int step)
{
    const int n = lbxStringList->count();
    QList<bool> selected(n);
    for (int i = 0; i < n; ++i)
        selected[i] = lbxStringList->item(i)->isSelected();
    // move each selected entry one step when its neighbour in that direction is not selected
    // (a block at the edge stays where it is)
    const int first = step < 0 ? 1 : n - 2;
    const int last = step < 0 ? n : -1;
    const int inc = step < 0 ? 1 : -1;
    // The walk starts at the side the entries move towards, so a neighbour has already moved when
    // the next one is looked at. With rows 1 and 2 of A B C D selected and step -1, B passes A,
    // then C passes A: B C A D.
    for (int i = first; i != last; i += inc) {
        if (!selected[i] || selected[i + step])
            continue;
        QListWidgetItem *item = lbxStringList->takeItem(i);
        lbxStringList->insertItem(i + step, item);
        selected.swapItemsAt(i, i + step);
    }
    lbxStringList->clearSelection();
    int firstSelected = -1;
    for (int i = 0; i < n; ++i)
        if (selected[i]) {
            if (firstSelected < 0)
                firstSelected = i;
        }
    // NoUpdate moves the current row without touching the selection, which is restored from the
    // flags below.
    if (firstSelected >= 0)
        lbxStringList->setCurrentRow(firstSelected, QItemSelectionModel::NoUpdate);
    for (int i = 0; i < n; ++i)
        lbxStringList->item(i)->setSelected(selected[i]);
}

void TEditHistListDialog::UpClick()
{
    moveSelected(-1);
}

void TEditHistListDialog::DownClick()
{
    moveSelected(1);
}

bool ShowEditHistListDialog(const QPoint &APos, const QString &Title, const QString &Desc, TStringObjectList &HList,
                            bool ADelete, bool AEdit, int &AIndex)
{
    TEditHistListDialog dlg;
    return dlg.Execute(APos, Title, Desc, HList, ADelete, AEdit, AIndex);
}

bool EditHistoryList(const QPoint &APos, const QString &Title, const QString &Desc, TStringObjectList &HList)
{
    int index = -1;
    return ShowEditHistListDialog(APos, Title, Desc, HList, true, false, index);
}

bool EditHistoryList(const QPoint &APos, const QString &Title, const QString &Desc, QStringList &HList)
{
    TStringObjectList list = TStringObjectList::FromStrings(HList);
    if (!EditHistoryList(APos, Title, Desc, list))
        return false;
    HList = list.Strings();
    return true;
}
