/*
 * Shows a modal list in which the user ticks entries, with bit 0 of each entry's object value
 * carrying the tick in and out. Execute() fills the list widget from SList, runs the dialog and
 * writes the states back after OK. The widget sorts its rows, so each row carries the index of its
 * entry; SList must keep its order and size until the dialog closes.
 */
#include "SelectListItemsDlg.h"

#include "ListDlgConsts.h"
#include "WinUtils.h"

namespace {
// Item data role for the entry's index in SList. Without it a row could not be matched to its
// entry once sorting has moved it.
constexpr int kIndexRole = Qt::UserRole + 1;
}

TSelectListItemsDialog::TSelectListItemsDialog(QWidget *parent) : TForm(parent)
{
    SetBorderStyle(TFormBorderStyle::bsDialog);
    setWindowTitle(ListDlgConsts::SelectItemsCaption());
    SetClientSize(380, 330);
    laDesc = new QLabel(this);
    laDesc->setObjectName(QStringLiteral("laDesc"));
    laDesc->setWordWrap(true);
    SetBounds(laDesc, 8, 8, 364, 34);
    laName = new QLabel(this);
    laName->setObjectName(QStringLiteral("laName"));
    SetBounds(laName, 8, 46, 364, 17);
    clItems = new QListWidget(this);
    clItems->setObjectName(QStringLiteral("clItems"));
    clItems->setSortingEnabled(true);
    SetBounds(clItems, 8, 66, 364, 220);
    bbNone = new TButton(this, ListDlgConsts::SelectNone());
    bbNone->setObjectName(QStringLiteral("bbNone"));
    SetHint(bbNone, ListDlgConsts::SelectNoneHint());
    SetBounds(bbNone, 8, 296, 90, 25);
    bbAll = new TButton(this, ListDlgConsts::SelectAll());
    bbAll->setObjectName(QStringLiteral("bbAll"));
    SetHint(bbAll, ListDlgConsts::SelectAllHint());
    SetBounds(bbAll, 103, 296, 90, 25);
    bbOk = new TButton(this, ListDlgConsts::OK());
    bbOk->SetModalResult(mrOk);
    bbOk->SetDefault(true);
    SetBounds(bbOk, 212, 296, 75, 25);
    bbCancel = new TButton(this, ListDlgConsts::Cancel());
    bbCancel->SetModalResult(mrCancel);
    bbCancel->SetCancel(true);
    SetBounds(bbCancel, 297, 296, 75, 25);
    connect(bbNone, &QPushButton::clicked, this, [this] { checkAll(false); });
    connect(bbAll, &QPushButton::clicked, this, [this] { checkAll(true); });
}

void TSelectListItemsDialog::checkAll(bool on)
{
    for (int i = 0; i < clItems->count(); ++i)
        clItems->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool TSelectListItemsDialog::Execute(const QPoint &APos, const QString &ATitle, const QString &ADesc,
                                     const QString &AName, TStringObjectList &SList)
{
    PlaceForm(this, APos);
    setWindowTitle(ATitle);
    laDesc->setText(ADesc);
    laName->setText(AName);
    SetHint(clItems, AName);
    clItems->clear();
    for (int i = 0; i < SList.size(); ++i) {
        auto *item = new QListWidgetItem(SList.at(i).Text);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setData(kIndexRole, i);
        item->setCheckState((SList.IntObject(i) & 1) ? Qt::Checked : Qt::Unchecked);
        clItems->addItem(item);
    }
    // Any result but OK returns before the first write, so the caller's list keeps its old values.
    if (ShowModal() != mrOk)
        return false;
    for (int i = 0; i < clItems->count(); ++i) {
        const QListWidgetItem *item = clItems->item(i);
        // Row order is sorted order: row 0 may well be entry 5 of SList.
        const int index = item->data(kIndexRole).toInt();
        qint64 v = SList.IntObject(index);
        // Ticking turns 0x10 into 0x11 and keeps the other bits. Unticking clears bit 0 and keeps
        // just the low 16 bits, so 0x11 becomes 0x10 and 0x10001 becomes 0.
        if (item->checkState() == Qt::Checked)
            v |= 1;
        else
            v = (v & ~qint64(1)) & 0xFFFF;
        SList[index].Object = v;
    }
    return true;
}

bool ShowSelectListItemsDialog(const QPoint &APos, const QString &ATitle, const QString &ADesc, const QString &AName,
                               TStringObjectList &SList)
{
    TSelectListItemsDialog dlg;
    return dlg.Execute(APos, ATitle, ADesc, AName, SList);
}
