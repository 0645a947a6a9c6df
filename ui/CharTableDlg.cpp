/*
 * Shows a modal 16 x 16 table of character codes and hands back the code of the picked cell, not
 * the Unicode value drawn in it. A cell's place is its code: row times 16 plus column, and the
 * filling loop, SelectHex and SelectedCode must all keep to that rule. The grid's current cell is
 * the only record of the choice; typing a hexadecimal value merely moves it. ShowCharTable builds
 * a dialog for one call, Execute sets position and fonts before the modal loop, and the result is
 * read after it ends.
 */
#include "CharTableDlg.h"

#include "KitConsts.h"
#include "WinUtils.h"

#include <QHeaderView>
#include <QPainter>

// Surrounding blanks are dropped, then the whole rest must be a number in base 16: " 4a " gives
// 74, while "100" (256), "-1" and "4g" give -1. As 0 is a valid code, callers must test for a
// negative result, not for zero.
int ParseCharCode(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return -1;
    bool ok = false;
    const int v = t.toInt(&ok, 16);
    return ok && v >= 0 && v <= 0xFF ? v : -1;
}

// Only 80 to 9F need the table, because from A0 to FF the code page agrees with Unicode. 80 takes
// entry 0, the euro sign; 81 takes a 0 entry, which becomes a null QChar just as the control codes
// do, so callers need one isNull test for both.
QChar CharTableChar(int code)
{
    // Windows code page 1252 in 80..9F; 0 where it has no character.
    static const char16_t cp1252[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (code < 0x20 || code > 0xFF || code == 0x7F)
        return QChar();
    if (code >= 0x80 && code <= 0x9F)
        return QChar(cp1252[code - 0x80]);
    return QChar(code);
}

namespace {

// The fixed first row and column of the grid: the index as two hexadecimal digits, drawn
// 3 pixels from the cell's left and top, never shortened.
class TCharGridHeader : public QHeaderView
{
public:
    TCharGridHeader(Qt::Orientation orientation, QWidget *parent)
        : QHeaderView(orientation, parent)
    {
    }

protected:
    // Paints the whole section itself instead of calling the base class, whose style could elide a
    // label in so narrow a cell. The label still comes from the model, so
    // setHorizontalHeaderLabels and setVerticalHeaderLabels decide what is drawn.
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        painter->save();
        painter->fillRect(rect, palette().button());
        painter->setPen(palette().color(QPalette::Mid));
        // Only the right and bottom edges are drawn; the neighbouring section supplies the line on
        // the other sides, so lines are not doubled.
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->setFont(font());
        painter->drawText(rect.adjusted(3, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                          model()->headerData(logicalIndex, orientation()).toString());
        painter->restore();
    }
};

} // namespace

TCharTableDialog::TCharTableDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("CharTableDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    setWindowTitle(dgtx("dialogs", "Character table"));
    SetClientSize(362, 400);
    // Kept for Execute, which falls back to it when no font name is given and uses it for the
    // headers in either case.
    DefFontName = font().family();
    CharGrid = new QTableWidget(16, 16, this);
    CharGrid->setObjectName(QStringLiteral("CharGrid"));
    QStringList labels;
    for (int i = 0; i < 16; ++i)
        labels << QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    QFont headerFont(DefFontName);
    headerFont.setPointSize(8);
    // 17 x 17 cells of 20 x 20 pixels: the header row and column and 16 x 16 characters,
    // all inside the grid's frame, so no scrolling is needed.
    CharGrid->setHorizontalHeader(new TCharGridHeader(Qt::Horizontal, CharGrid));
    // Both headers must be in place before the loop below, which sizes whatever headers the table
    // holds at that moment.
    CharGrid->setVerticalHeader(new TCharGridHeader(Qt::Vertical, CharGrid));
    CharGrid->setHorizontalHeaderLabels(labels);
    CharGrid->setVerticalHeaderLabels(labels);
    for (QHeaderView *h : {CharGrid->horizontalHeader(), CharGrid->verticalHeader()}) {
        h->setFont(headerFont);
        h->setMinimumSectionSize(CellSize); // before the default size, which is bounded by it
        h->setDefaultSectionSize(CellSize);
        h->setSectionResizeMode(QHeaderView::Fixed);
        h->setSectionsClickable(false);
        for (int i = 0; i < h->count(); ++i)
            h->resizeSection(i, CellSize);
    }
    CharGrid->horizontalHeader()->setFixedHeight(CellSize);
    CharGrid->verticalHeader()->setFixedWidth(CellSize);
    CharGrid->setCornerButtonEnabled(false);
    CharGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CharGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    CharGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CharGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CharGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    CharGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    CharGrid->setFrameShape(QFrame::Box);
    CharGrid->setLineWidth(1);
    // Code 65 (41 hexadecimal) goes to row 4, column 1. Codes without a character still get an
    // item, with empty text, so their cells can be selected like the others.
    for (int code = 0; code < 256; ++code) {
        const QChar c = CharTableChar(code);
        auto *item = new QTableWidgetItem(c.isNull() ? QString() : QString(c));
        item->setTextAlignment(Qt::AlignCenter);
        CharGrid->setItem(code / 16, code % 16, item);
    }
    // 17 x 20 = 340 pixels plus the frame on both sides. The frame width depends on the shape and
    // line width, so it is read after they are set.
    const int side = 17 * CellSize + 2 * CharGrid->frameWidth();
    SetBounds(CharGrid, 10, 10, side, side);
    laValue = new QLabel(dgtx("dialogs", "Hex value:"), this);
    SetBounds(laValue, 10, 369, 60, 15);
    leValue = new QLineEdit(this);
    leValue->setObjectName(QStringLiteral("leValue"));
    leValue->setMaxLength(2);
    SetBounds(leValue, 75, 365, 40, 21);
    laValue->setBuddy(leValue);
    SelectBtn = new TButton(this, dgtx("dialogs", "Select"));
    SelectBtn->setObjectName(QStringLiteral("SelectBtn"));
    SetBounds(SelectBtn, 196, 363, 75, 25);
    SelectBtn->SetModalResult(mrOk);
    SelectBtn->SetDefault(true);
    CancelBtn = new TButton(this, KitConsts::BtnCancel());
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    SetBounds(CancelBtn, 277, 363, 75, 25);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
    // textEdited is emitted for the user's typing only, not for setText. Typing "41" first selects
    // code 04, then code 41.
    connect(leValue, &QLineEdit::textEdited, this, [this](const QString &t) { SelectHex(t); });
    // A double click ends the dialog with the same result as the Select button.
    connect(CharGrid, &QTableWidget::cellDoubleClicked, this, [this] { SetModalResult(mrOk); });
    CharGrid->setCurrentCell(0, 0);
}

// Without a current cell either index is -1 and the result is 0; otherwise it lies in 0 to 255.
int TCharTableDialog::SelectedCode() const
{
    const int row = CharGrid->currentRow();
    const int col = CharGrid->currentColumn();
    return row < 0 || col < 0 ? 0 : row * 16 + col;
}

// An empty or invalid text leaves the current cell where it was, so clearing the field does not
// lose the choice.
void TCharTableDialog::SelectHex(const QString &text)
{
    const int code = ParseCharCode(text);
    if (code >= 0)
        CharGrid->setCurrentCell(code / 16, code % 16);
}

// An empty font name means the dialog's own font. Select on cell 00 also returns 0, the value used
// for Cancel.
quint16 TCharTableDialog::Execute(const QPoint &pos, const QString &fontName)
{
    PlaceForm(this, pos);
    GridFontName = fontName.isEmpty() ? DefFontName : fontName;
    QFont gridFont(GridFontName);
    gridFont.setPointSize(8);
    CharGrid->setFont(gridFont);
    // The headers keep the dialog's font, so their digits stay legible whatever font the grid
    // shows.
    CharGrid->horizontalHeader()->setFont(QFont(DefFontName, 8));
    CharGrid->verticalHeader()->setFont(QFont(DefFontName, 8));
    if (ShowModal() != mrOk)
        return 0;
    return quint16(SelectedCode());
}

quint16 ShowCharTable(const QPoint &pos, const QString &fontName)
{
    TCharTableDialog dlg;
    return dlg.Execute(pos, fontName);
}
