#include "CharTableDlg.h"

#include "KitConsts.h"
#include "WinUtils.h"

#include <QHeaderView>

int ParseCharCode(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return -1;
    bool ok = false;
    const int v = t.toInt(&ok, 16);
    return ok && v >= 0 && v <= 0xFF ? v : -1;
}

TCharTableDialog::TCharTableDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("CharTableDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    setWindowTitle(dgtx("dialogs", "Character table"));
    SetClientSize(362, 400);
    DefFontName = font().family();
    CharGrid = new QTableWidget(16, 16, this);
    CharGrid->setObjectName(QStringLiteral("CharGrid"));
    QStringList labels;
    for (int i = 0; i < 16; ++i)
        labels << QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    CharGrid->setHorizontalHeaderLabels(labels);
    CharGrid->setVerticalHeaderLabels(labels);
    QFont headerFont(DefFontName);
    headerFont.setPointSize(8);
    for (QHeaderView *h : {CharGrid->horizontalHeader(), CharGrid->verticalHeader()}) {
        h->setFont(headerFont);
        h->setSectionResizeMode(QHeaderView::Fixed);
        h->setDefaultSectionSize(20);
        h->setMinimumSectionSize(20);
        h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    CharGrid->horizontalHeader()->setFixedHeight(20);
    CharGrid->verticalHeader()->setFixedWidth(20);
    CharGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CharGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    CharGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CharGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int code = 0; code < 256; ++code) {
        auto *item = new QTableWidgetItem(code < 32 ? QString() : QString(QChar(code)));
        item->setTextAlignment(Qt::AlignCenter);
        CharGrid->setItem(code / 16, code % 16, item);
    }
    SetBounds(CharGrid, 10, 10, 342, 342);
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
    connect(leValue, &QLineEdit::textEdited, this, [this](const QString &t) { SelectHex(t); });
    connect(CharGrid, &QTableWidget::cellDoubleClicked, this, [this] { SetModalResult(mrOk); });
    CharGrid->setCurrentCell(0, 0);
}

int TCharTableDialog::SelectedCode() const
{
    const int row = CharGrid->currentRow();
    const int col = CharGrid->currentColumn();
    return row < 0 || col < 0 ? 0 : row * 16 + col;
}

void TCharTableDialog::SelectHex(const QString &text)
{
    const int code = ParseCharCode(text);
    if (code >= 0)
        CharGrid->setCurrentCell(code / 16, code % 16);
}

quint16 TCharTableDialog::Execute(const QPoint &pos, const QString &fontName)
{
    PlaceForm(this, pos);
    GridFontName = fontName.isEmpty() ? DefFontName : fontName;
    QFont gridFont(GridFontName);
    gridFont.setPointSize(8);
    CharGrid->setFont(gridFont);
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
