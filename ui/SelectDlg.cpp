/*
 * Asks a question in a modal dialog whose buttons are built for each run, and returns the index of
 * the one pressed. The free functions create a dialog, call Execute and delete it again. Execute
 * stores its arguments in fields before ShowModal; FormShow reads them, gets the geometry from
 * SelectDialogLayout and creates the buttons. Each button writes its result into Selection, which
 * Execute reads after the modal loop has ended.
 */
#include "SelectDlg.h"

#include "Application.h"
#include "KitConsts.h"
#include "WinUtils.h"

#include <QAccessible>
#include <QStyle>

TSelectDialog *SelectDialog = nullptr;

// The width has room for three buttons or for the text, whichever needs more. With 105-pixel
// buttons it is 70 + 315 = 385, which leaves 325 for the text; a 400-pixel text widens the dialog
// to 460. textWidth is that of the plain font, so bold text gets a quarter more.
TSelectLayout SelectDialogLayout(int buttonCount, int buttonWidth, int fontPixelHeight, int textWidth,
                                 int lineCount, bool boldText, bool withOption, int optionHeight)
{
    TSelectLayout lay;
    const int bw = buttonWidth;
    int w = 70 + 3 * bw;
    const int l = 50, g = 10;
    int tw = boldText ? textWidth * 5 / 4 : textWidth;
    if (w - l - g <= tw)
        w = tw + l + g;
    else
        tw = w - l - g;
    const int messageTop = 10;
    const int messageHeight = (fontPixelHeight * 12 / 10) * lineCount + g;
    lay.MessageRect = QRect(l, messageTop, tw, messageHeight);
    int y = messageTop + messageHeight + 2 * g;
    const int bh = fontPixelHeight * 24 / 10;
    if (withOption) {
        lay.OptionRect = QRect(l, y - g / 2, w - l - g, optionHeight);
        y += optionHeight;
    }
    const int n = buttonCount;
    // (n - 1) / 3 keeps 1 to 3 buttons for the last row: 3 buttons give no full row and a rest of
    // 3, 4 give one full row and a rest of 1, which sits in the right-hand column.
    const int fullRows = (n - 1) / 3;
    const int rest = n - 3 * fullRows;
    const int x0 = w - 3 * (bw + 5) - 5;
    const int step = bh * 30 / 26;
    int index = 0;
    for (int row = 0; row <= fullRows; ++row) {
        const int inRow = row < fullRows ? 3 : rest;
        const int firstColumn = 3 - inRow;
        for (int c = 0; c < inRow; ++c, ++index)
            lay.ButtonRects.append(QRect(x0 + (firstColumn + c) * (bw + 5), y, bw, bh));
        // After the loop y is still the top of the last row, so the client height adds just one
        // step.
        if (row < fullRows)
            y += step;
    }
    lay.ClientWidth = w;
    lay.ClientHeight = y + step + 5;
    return lay;
}

TSelectDialog::TSelectDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("SelectDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetStayOnTop(true);
    SetClientSize(385, 120);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    SetBounds(imgIcon, 5, 15, 32, 32);
    cbOption = new QCheckBox(this);
    cbOption->setObjectName(QStringLiteral("cbOption"));
    SetBounds(cbOption, 50, 50, 300, 17);
    stCaption = new QLabel(this);
    stCaption->setObjectName(QStringLiteral("stCaption"));
    stCaption->setTextFormat(Qt::PlainText);
    stCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetBounds(stCaption, 50, 10, 300, 20);

    QStyle *st = style();
    // The order counts: Execute fetches the icon by the numeric value of the dialog type.
    ilIcons.AddIcon(st->standardIcon(QStyle::SP_MessageBoxWarning));
    ilIcons.AddIcon(st->standardIcon(QStyle::SP_MessageBoxCritical));
    ilIcons.AddIcon(st->standardIcon(QStyle::SP_MessageBoxInformation));
    ilIcons.AddIcon(st->standardIcon(QStyle::SP_MessageBoxQuestion));
    if (Application().Tag() == 0)
        ScaleImageList(ilIcons, DesignPpi, MonitorPpi(screen()));
    ActiveScreenReader = QAccessible::isActive();
}

int TSelectDialog::Execute(const QPoint &pos, const QString &title, const QString &text, TMsgDlgType dlgType,
                           TFontStyles textStyle, const TButtonArray &buttons, const QString &option, int buttonWidth,
                           int preSelection, const QString &defaultButton)
{
    QString word;
    switch (dlgType) {
    case TMsgDlgType::Warning: word = KitConsts::Warning(); break;
    case TMsgDlgType::Error: word = KitConsts::Error(); break;
    case TMsgDlgType::Information: word = KitConsts::Information(); break;
    case TMsgDlgType::Confirmation: word = KitConsts::Confirm(); break;
    case TMsgDlgType::Custom: break;
    }
    setWindowTitle(title.isEmpty() ? word : title);
    FCaption = text;
    FOption = option;
    FDefault = defaultButton;
    FButtons = buttons;
    FBw = buttonWidth;
    FPreSel = preSelection;
    QFont f = stCaption->font();
    SetFontStyle(f, textStyle);
    stCaption->setFont(f);
    if (dlgType == TMsgDlgType::Custom) {
        imgIcon->hide();
    } else {
        imgIcon->setPixmap(ilIcons.Get(int(dlgType)));
        imgIcon->show();
    }
    PlaceForm(this, pos);
    ShowModal();
    int result = Selection;
    // Button 1 with the option ticked gives 257; a cancel stays -1, whatever the box says.
    if (result >= 0 && !FOption.isEmpty() && cbOption->isChecked())
        result += 256;
    qDeleteAll(Buttons);
    Buttons.clear();
    return result;
}

void TSelectDialog::FormShow()
{
    const int fontHeight = font().pixelSize() > 0 ? font().pixelSize() : QFontMetrics(font()).height();
    // FBw arrives in design units, with 0 standing for 105, and holds scaled pixels from here on;
    // Execute sets it anew for each run.
    const int bw = ScaleToForm(FBw == 0 ? 105 : FBw, this);
    FBw = bw;
    const int n = int(FButtons.size()) + 1;
    const bool bold = stCaption->font().bold();
    cbOption->setText(FOption);
    cbOption->setVisible(!FOption.isEmpty());
    const TSelectLayout lay = SelectDialogLayout(n, bw, fontHeight, MaxLineWidth(FCaption, QFontMetrics(font())),
                                                 LineCount(FCaption), bold, !FOption.isEmpty(),
                                                 cbOption->sizeHint().height());
    SetClientSize(lay.ClientWidth, lay.ClientHeight);
    stCaption->setText(FCaption);
    stCaption->setGeometry(lay.MessageRect);
    stCaption->setFocusPolicy(ActiveScreenReader ? Qt::TabFocus : Qt::NoFocus);
    if (!FOption.isEmpty()) {
        cbOption->setGeometry(lay.OptionRect);
        if (FPreSel > 0)
            cbOption->setChecked((FPreSel & 0x100) != 0);
    }
    qDeleteAll(Buttons);
    Buttons.clear();
    QWidget *prev = stCaption;
    for (int i = 0; i < n; ++i) {
        const bool last = i == n - 1;
        auto *b = new TButton(this, last ? (FDefault.isEmpty() ? KitConsts::BtnCancel() : FDefault) : FButtons.at(i));
        b->setObjectName(QStringLiteral("Button%1").arg(i));
        b->setGeometry(lay.ButtonRects.at(i));
        // With two captions the results are 0, 1 and -1. Without captions the last button stands
        // alone, counts as an answer and gives 0.
        const int tag = last ? (n >= 2 ? -1 : 0) : i;
        b->SetModalResult(mrOk);
        b->SetCancel(last);
        connect(b, &QPushButton::clicked, this, [this, tag] { Selection = tag; }, Qt::DirectConnection);
        b->show();
        setTabOrder(prev, b);
        prev = b;
        Buttons.append(b);
    }
    // With a screen reader, Tab goes from the message straight to the option; otherwise the option
    // follows the last button.
    if (!FOption.isEmpty()) {
        if (ActiveScreenReader)
            setTabOrder(stCaption, cbOption);
        else
            setTabOrder(prev, cbOption);
    }
    // Closing the dialog without a click on a button leaves this value for Execute.
    Selection = -1;
    if (!ActiveScreenReader) {
        // The low byte of the preselection is a button index and bit 0x100 ticks the option: 0x102
        // focuses button 2 and ticks the box. Zero means no preselection, so the last button gets
        // the focus.
        const int pre = FPreSel & 0xFF;
        if (FPreSel > 0 && pre <= int(FButtons.size()))
            Buttons.at(pre)->setFocus();
        else
            Buttons.last()->setFocus();
    }
    // PlaceForm ran before the final size was known, so a form at a designed position is fitted to
    // the work area here.
    if (Position() == TPosition::poDesigned)
        FitControlToWorkArea(this);
}

int ShowSelectDialogAt(const QPoint &pos, const QString &title, const QString &text, TMsgDlgType dlgType,
                       TFontStyles textStyle, const TButtonArray &buttons, const QString &option, int buttonWidth,
                       int preSelection, const QString &defaultButton)
{
    auto *dlg = new TSelectDialog(nullptr);
    SelectDialog = dlg;
    const int r = dlg->Execute(pos, title, text, dlgType, textStyle, buttons, option, buttonWidth, preSelection,
                               defaultButton);
    // Cleared before the delete so that the global does not point to a destroyed dialog.
    SelectDialog = nullptr;
    delete dlg;
    return r;
}

int ShowSelectDialog(const QString &title, const QString &text, TMsgDlgType dlgType, TFontStyles textStyle,
                     const TButtonArray &buttons, const QString &option, int buttonWidth, int preSelection,
                     const QString &defaultButton)
{
    return ShowSelectDialogAt(CenterMainFormPos, title, text, dlgType, textStyle, buttons, option, buttonWidth,
                              preSelection, defaultButton);
}
