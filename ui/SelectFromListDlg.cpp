/*
 * Lets the user pick entries from a list and, if the options allow it, add, change, remove and
 * reorder them. Execute sets up the controls from its options, lays them out, runs the dialog and,
 * unless it was cancelled, copies the outcome back to the caller's variables. Meanwhile the
 * handlers work on the list widget alone, so cancelling discards their edits. Visibility, m_edit
 * and the hint text must be set before layoutControls, which places the rest around what is shown.
 * Entries typed by the user pass the caller's optional check callback before they reach the list.
 */
#include "SelectFromListDlg.h"

#include "Application.h"
#include "ListDlgConsts.h"
#include "InputStringDlg.h"
#include "ShowMessageDlg.h"
#include "WinUtils.h"
#include "foundation/ExtSysUtils.h"

#include <QResizeEvent>
#include <QStyle>

namespace {
constexpr int kListLeft = 8;
constexpr int kListTop = 26;
constexpr int kListWidth = 250;
constexpr int kRightLeft = 266;
constexpr int kRightWidth = 120;
constexpr int kButtonHeight = 25;
constexpr int kClientWidth = kRightLeft + kRightWidth + 8;

TButton *makeButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint)
{
    auto *b = new TButton(parent, caption);
    b->setObjectName(name);
    if (!hint.isEmpty())
        SetHint(b, hint);
    return b;
}
} // namespace

TSelectFromListDialog::TSelectFromListDialog(QWidget *parent) : TForm(parent)
{
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetKeyPreview(true);
    setWindowTitle(ListDlgConsts::SelectFromListCaption());
    SetClientSize(kClientWidth, 320);

    lbDesc = new QLabel(this);
    lbDesc->setObjectName(QStringLiteral("lbDesc"));
    SetBounds(lbDesc, kListLeft, 8, kListWidth, 17);
    lbxStringList = new QListWidget(this);
    lbxStringList->setObjectName(QStringLiteral("lbxStringList"));
    SetBounds(lbxStringList, kListLeft, kListTop, kListWidth, 240);

    gbEdit = new QGroupBox(ListDlgConsts::EditItems(), this);
    gbEdit->setObjectName(QStringLiteral("gbEdit"));
    bbAdd = makeButton(gbEdit, QStringLiteral("bbAdd"), ListDlgConsts::Add(), ListDlgConsts::AddHint());
    bbRemove = makeButton(gbEdit, QStringLiteral("bbRemove"), ListDlgConsts::Remove(), ListDlgConsts::RemoveHint());
    bbChange = makeButton(gbEdit, QStringLiteral("bbChange"), ListDlgConsts::Change(), ListDlgConsts::EditItem());
    bbDefault = makeButton(gbEdit, QStringLiteral("bbDefault"), ListDlgConsts::Default(),
                           ListDlgConsts::DefaultHint());
    bbRemoveAll = makeButton(gbEdit, QStringLiteral("bbRemoveAll"), ListDlgConsts::RemoveAll(),
                             ListDlgConsts::RemoveAllHint());

    gbMove = new QGroupBox(ListDlgConsts::MoveItem(), this);
    gbMove->setObjectName(QStringLiteral("gbMove"));
    bbUp = makeButton(gbMove, QStringLiteral("bbUp"), QString(), ListDlgConsts::MoveUpHint());
    bbUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    bbDown = makeButton(gbMove, QStringLiteral("bbDown"), QString(), ListDlgConsts::MoveDownHint());
    bbDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));

    lbHint = new QLabel(this);
    lbHint->setObjectName(QStringLiteral("lbHint"));
    lbHint->setWordWrap(true);

    bbOk = makeButton(this, QStringLiteral("bbOk"), ListDlgConsts::OK(), QString());
    bbOk->SetModalResult(mrOk);
    bbOk->SetDefault(true);
    bbPrompt = makeButton(this, QStringLiteral("bbPrompt"), ListDlgConsts::Prompt(), QString());
    bbPrompt->SetModalResult(mrYes);
    bbCancel = makeButton(this, QStringLiteral("bbCancel"), ListDlgConsts::Cancel(), QString());
    bbCancel->SetModalResult(mrCancel);
    bbCancel->SetCancel(true);

    // layoutControls reads both values, so they are set before its first call below.
    dist = ScaleToForm(5, this);
    hh = 30;

    connect(bbAdd, &QPushButton::clicked, this, [this] { Application().Guard([this] { AddClick(); }); });
    connect(bbChange, &QPushButton::clicked, this,
            [this] { Application().Guard([this] { ChangeClick(ControlBottomLeftPt(bbChange, QPoint(-100, 10))); }); });
    connect(bbRemove, &QPushButton::clicked, this, [this] { RemoveClick(); });
    connect(bbRemoveAll, &QPushButton::clicked, this, [this] { RemoveAllClick(); });
    connect(bbDefault, &QPushButton::clicked, this, [this] { DefaultClick(); });
    connect(bbUp, &QPushButton::clicked, this, [this] { UpClick(); });
    connect(bbDown, &QPushButton::clicked, this, [this] { DownClick(); });
    connect(lbxStringList, &QListWidget::itemDoubleClicked, this, [this] { doubleClicked(); });
    layoutControls(true, true);
}

// Works from top to bottom: the right column comes first, because its height sets that of the
// list, and then the hint, the bottom buttons and the client height. With dist at 5 and both
// groups full, the edit group ends at 191, the move group is 51 high and top reaches 252, so the
// list becomes 226 high; without the groups it falls back to 200.
void TSelectFromListDialog::layoutControls(bool withDefault, bool withDelAll)
{
    // the edit group holds the buttons shown, one below the other
    int y = 18;
    for (TButton *b : {bbAdd, bbRemove, bbChange, bbDefault, bbRemoveAll}) {
        const bool shown = (b != bbDefault || withDefault) && (b != bbRemoveAll || withDelAll);
        b->setVisible(shown);
        if (!shown)
            continue;
        SetBounds(b, 8, y, kRightWidth - 16, kButtonHeight);
        y += kButtonHeight + dist;
    }
    int top = kListTop - 6;
    if (m_edit) {
        SetBounds(gbEdit, kRightLeft, top, kRightWidth, y + 3);
        top += y + 3 + dist;
    }
    SetBounds(bbUp, 8, 18, (kRightWidth - 16) / 2 - 2, kButtonHeight);
    SetBounds(bbDown, kRightWidth / 2 + 2, 18, (kRightWidth - 16) / 2 - 2, kButtonHeight);
    // isHidden() reports what setVisible(false) set even while the dialog is not on screen;
    // isVisible() would be false for every control at that time.
    if (!gbMove->isHidden()) {
        SetBounds(gbMove, kRightLeft, top, kRightWidth, 18 + kButtonHeight + 8);
        top += 18 + kButtonHeight + 8 + dist;
    }
    // list at least as high as the right column, then the hint line and the bottom buttons
    const int listHeight = qMax(200, top - kListTop);
    SetBounds(lbxStringList, kListLeft, kListTop, kListWidth, listHeight);
    int bottom = kListTop + listHeight + dist;
    const bool hint = !lbHint->text().isEmpty();
    lbHint->setVisible(hint);
    if (hint) {
        SetBounds(lbHint, kListLeft, bottom, kClientWidth - 2 * kListLeft, hh);
        bottom += hh + dist;
    }
    // Filled from the right: Cancel at 306, Prompt at 221 and OK at 136, each 75 wide. A hidden
    // button leaves no gap, as those after it move right.
    int x = kClientWidth - 8;
    for (TButton *b : {bbCancel, bbPrompt, bbOk}) {
        if (b->isHidden())
            continue;
        x -= 80;
        SetBounds(b, x, bottom, 75, kButtonHeight);
        x -= 5;
    }
    SetClientSize(kClientWidth, bottom + kButtonHeight + 8);
}

// In several columns the entries run down the first column and then on into the next. The cell
// width comes from the viewport: 250 pixels in 3 columns give cells of 82, which is why
// resizeEvent calls this again. An empty grid size switches the grid off for a single column.
void TSelectFromListDialog::setColumns(int cols)
{
    m_cols = qMax(1, cols);
    if (m_cols > 1) {
        lbxStringList->setFlow(QListView::TopToBottom);
        lbxStringList->setWrapping(true);
        lbxStringList->setResizeMode(QListView::Adjust);
        const int w = (lbxStringList->viewport()->width() - 2) / m_cols;
        lbxStringList->setGridSize(QSize(qMax(20, w), lbxStringList->fontMetrics().height() + 2));
    } else {
        lbxStringList->setWrapping(false);
        lbxStringList->setGridSize(QSize());
    }
}

void TSelectFromListDialog::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    if (m_cols > 1)
        setColumns(m_cols);
}

// Returns the modal result. On mrCancel SList and AText keep their values; otherwise AText takes
// the selection, and SList is rewritten in edit mode. An empty Default hides the Default button,
// and an empty CheckEntry accepts every entry.
TModalResult TSelectFromListDialog::Execute(const QPoint &APos, const QString &Title, const QString &Desc,
                                            const QString &Hint, TSelectOptions Options, int ACols,
                                            TTextChange Convert, const QString &Default, QStringList &SList,
                                            QString &AText, bool ShowCancel, TCheckEntry CheckEntry)
{
    setWindowTitle(Title);
    bbCancel->setVisible(ShowCancel);
    m_checkEntry = std::move(CheckEntry);
    lbDesc->setText(Desc);
    SetHint(lbxStringList, Desc);
    lbHint->setText(Hint);
    lbHint->setFocusPolicy(Hint.isEmpty() ? Qt::NoFocus : Qt::TabFocus);

    bbPrompt->setVisible(Options.contains(TSelectOption::Prompt));
    m_edit = Options.contains(TSelectOption::Edit);
    gbEdit->setVisible(m_edit);
    gbMove->setVisible(Options.contains(TSelectOption::Order));
    m_noConfirm = Options.contains(TSelectOption::NoConfirm);
    layoutControls(!Default.isEmpty(), Options.contains(TSelectOption::DelAll));

    DefDelimitedText = Default;
    lbxStringList->clear();
    lbxStringList->addItems(SList);
    lbxStringList->setSelectionMode(Options.contains(TSelectOption::Multi) ? QAbstractItemView::ExtendedSelection
                                                              : QAbstractItemView::SingleSelection);
    // Divides the list's width, so it follows layoutControls.
    setColumns(ACols);
    // Preselects the first entry equal to AText, ignoring case; without a match no row is chosen
    // here.
    for (int i = 0; i < lbxStringList->count(); ++i)
        if (!AText.isEmpty() && lbxStringList->item(i)->text().compare(AText, Qt::CaseInsensitive) == 0) {
            lbxStringList->setCurrentRow(i);
            break;
        }
    PlaceForm(this, APos);
    lbxStringList->setFocus();

    const TModalResult result = ShowModal();
    if (result != mrCancel) {
        // The case change is applied to the list entries first, so both the returned list and the
        // selected text carry it.
        if (Convert != TTextChange::None)
            for (int i = 0; i < lbxStringList->count(); ++i)
                lbxStringList->item(i)->setText(ChangeCase(lbxStringList->item(i)->text(), Convert));
        if (m_edit) {
            SList.clear();
            for (int i = 0; i < lbxStringList->count(); ++i)
                SList.append(lbxStringList->item(i)->text());
        }
        QStringList selected;
        for (int i = 0; i < lbxStringList->count(); ++i)
            if (lbxStringList->item(i)->isSelected())
                selected.append(lbxStringList->item(i)->text());
        // Accepting with nothing selected empties AText. With Multi the selected entries are
        // joined in list order: the first and third of a, b, c give a|c.
        if (selected.isEmpty())
            AText.clear();
        else if (Options.contains(TSelectOption::Multi))
            AText = selected.join(QLatin1Char('|'));
        else
            AText = selected.first();
    }
    return result;
}

// True for OK and for Prompt alike; a caller that must tell mrOk from mrYes needs Execute.
bool TSelectFromListDialog::Select(const QPoint &APos, const QString &Title, const QString &Desc,
                                   const QString &Hint, TSelectOptions Options, int ACols, TTextChange Convert,
                                   const QString &Default, QStringList &SList, QString &AText, bool ShowCancel,
                                   TCheckEntry CheckEntry)
{
    return Execute(APos, Title, Desc, Hint, Options, ACols, Convert, Default, SList, AText, ShowCancel,
                   std::move(CheckEntry)) != mrCancel;
}

// With NoConfirm set, the removal or reset goes ahead without a question. The question mark is
// appended here, so the passed text needs none.
bool TSelectFromListDialog::confirm(QWidget *near, const QString &question)
{
    if (m_noConfirm)
        return true;
    return ConfirmDialogAt(ControlBottomLeftPt(near, QPoint(-100, 10)), question + QLatin1Char('?'), TMsgDlgBtn::Yes);
}

void TSelectFromListDialog::AddClick()
{
    QString s;
    if (!InputStringAt(ControlBottomLeftPt(bbAdd, QPoint(-100, 10)), ListDlgConsts::AddHint(), lbDesc->text(),
                            s))
        return;
    // A refused entry is reported and dropped, and the list stays as it was. Duplicates get in
    // unless the callback refuses them.
    if (m_checkEntry && !m_checkEntry(s)) {
        ErrorDialogAt(GetCursorPoint(), SafeFormat(ListDlgConsts::InvalidEntry(), s));
        return;
    }
    lbxStringList->addItem(s);
    lbxStringList->clearSelection();
    lbxStringList->setCurrentRow(lbxStringList->count() - 1);
}

// Edits the current item, not the whole selection, so with several entries selected just one
// changes. The prompt starts with the old text, and a cancelled or refused input leaves that in
// place.
void TSelectFromListDialog::ChangeClick(const QPoint &promptPos)
{
    QListWidgetItem *item = lbxStringList->currentItem();
    if (!item)
        return;
    QString s = item->text();
    if (!InputStringAt(promptPos, ListDlgConsts::EditItem(), lbDesc->text(), s))
        return;
    if (m_checkEntry && !m_checkEntry(s)) {
        ErrorDialogAt(GetCursorPoint(), SafeFormat(ListDlgConsts::InvalidEntry(), s));
        return;
    }
    item->setText(s);
}

void TSelectFromListDialog::doubleClicked()
{
    if (m_edit)
        Application().Guard([this] { ChangeClick(CursorPosOffset(QPoint(-20, 20))); });
    else
        SetModalResult(mrOk);
}

void TSelectFromListDialog::RemoveClick()
{
    const int n = lbxStringList->count();
    if (n == 0)
        return;
    if (lbxStringList->selectionMode() == QAbstractItemView::ExtendedSelection) {
        QList<int> rows;
        for (int i = 0; i < n; ++i)
            if (lbxStringList->item(i)->isSelected())
                rows.append(i);
        if (rows.isEmpty())
            return;
        const QString question = rows.size() == 1
                                     ? SafeFormat(ListDlgConsts::RemoveItemQuery(), lbxStringList->item(rows[0])->text())
                                     : ListDlgConsts::RemoveSelectedQuery();
        if (!confirm(bbRemove, question))
            return;
        // From the bottom up, because each removal shifts the rows below: with rows 1 and 3,
        // taking 1 first would turn row 3 into row 2. takeItem hands the item over, so it has to
        // be deleted here.
        for (int k = int(rows.size()) - 1; k >= 0; --k)
            delete lbxStringList->takeItem(rows[k]);
        return;
    }
    const int row = lbxStringList->currentRow();
    if (row < 0)
        return;
    if (!confirm(bbRemove, SafeFormat(ListDlgConsts::RemoveItemQuery(), lbxStringList->item(row)->text())))
        return;
    delete lbxStringList->takeItem(row);
    const int left = lbxStringList->count();
    // The selection moves to the entry that took the removed one's place, or to the new last one:
    // of 4 entries, removing row 3 selects row 2, and removing row 1 selects row 1 again.
    if (left > 0)
        lbxStringList->setCurrentRow(row < left ? row : left - 1);
}

void TSelectFromListDialog::RemoveAllClick()
{
    if (lbxStringList->count() == 0 || !confirm(bbRemoveAll, ListDlgConsts::ClearListQuery()))
        return;
    lbxStringList->clear();
}

void TSelectFromListDialog::DefaultClick()
{
    if (!confirm(bbDefault, ListDlgConsts::ResetQuery()))
        return;
    lbxStringList->clear();
    lbxStringList->addItems(SplitDelimitedText(DefDelimitedText));
}

void TSelectFromListDialog::UpClick()
{
    const int row = lbxStringList->currentRow();
    if (row <= 0)
        return;
    // takeItem removes the item without deleting it, and insertItem makes the list its owner
    // again. The old row number is kept in a variable because the current row can shift when the
    // item is taken.
    QListWidgetItem *item = lbxStringList->takeItem(row);
    lbxStringList->insertItem(row - 1, item);
    lbxStringList->clearSelection();
    lbxStringList->setCurrentRow(row - 1);
}

void TSelectFromListDialog::DownClick()
{
    const int row = lbxStringList->currentRow();
    if (row < 0 || row >= lbxStringList->count() - 1)
        return;
    QListWidgetItem *item = lbxStringList->takeItem(row);
    // With the item taken out, its former successor sits at row, so row + 1 lies just behind it:
    // moving B down in A, B, C goes through A, C to A, C, B.
    lbxStringList->insertItem(row + 1, item);
    lbxStringList->clearSelection();
    lbxStringList->setCurrentRow(row + 1);
}

// Uses a new dialog for each call, with the Cancel button shown and no entry check. When it
// returns false, SList and AText are unchanged.
bool SelectFromList(const QPoint &APos, const QString &Title, const QString &Desc, const QString &Hint,
                    TSelectOptions Options, int ACols, TTextChange Convert, const QString &Default, QStringList &SList,
                    QString &AText)
{
    TSelectFromListDialog dlg;
    return dlg.Select(APos, Title, Desc, Hint, Options, ACols, Convert, Default, SList, AText, true, {});
}
