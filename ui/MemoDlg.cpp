/*
 * Edits several lines of text in a resizable modal form. Execute turns the caller's string into
 * lines separated by "\n", sizes the form for the longest line, and after mrOk converts the lines
 * back. ShowMemoDialog treats the string as comma text with one item per line, ShowMemoText as
 * plain text. If the dialog is not accepted, the string stays unchanged.
 */
#include "MemoDlg.h"

#include "KitConsts.h"
#include "WinUtils.h"
#include "foundation/StringUtils.h"

#include <QScreen>

int MemoClientWidth(int clientWidth, int wanted, int workAreaWidth)
{
    // A form already wide enough is left alone. With 330 now and a work area of 1920, a wanted
    // width of 500 gives 500, and 1200 is cut to 960.
    if (clientWidth >= wanted)
        return clientWidth;
    return qMin(wanted, workAreaWidth / 2);
}

TMemoDialog::TMemoDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("MemoDialog"));
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    // Qt honours the removal of single title bar buttons only together with CustomizeWindowHint.
    setWindowFlags((windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
                                      Qt::WindowSystemMenuHint)) |
                   Qt::CustomizeWindowHint);
    SetClientSize(330, 240);
    Descriptor = new QLabel(this);
    Descriptor->setObjectName(QStringLiteral("Descriptor"));
    Descriptor->setTextFormat(Qt::PlainText);
    SetBounds(Descriptor, 10, 8, 310, 15);
    SetAnchors(Descriptor, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetBounds(Memo, 10, 26, 310, 170);
    SetAnchors(Memo, akAll);
    OKBtn = new TButton(this, KitConsts::BtnOK());
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    SetBounds(OKBtn, 164, 205, 75, 25);
    SetAnchors(OKBtn, akRightBottom);
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = new TButton(this, KitConsts::BtnCancel());
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    SetBounds(CancelBtn, 245, 205, 75, 25);
    SetAnchors(CancelBtn, akRightBottom);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
}

bool TMemoDialog::Execute(const QPoint &pos, const QString &title, const QString &desc, QString &text,
                          bool useCommaText)
{
    PlaceForm(this, pos);
    setWindowTitle(title);
    Descriptor->setText(desc);
    SetHint(Memo, desc);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QString shown = useCommaText ? SplitCommaText(text).join(QLatin1Char('\n')) : text;
    // The pair has to go first; replacing lone "\r" earlier would turn each "\r\n" into two line
    // breaks.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Memo->setPlainText(shown);
    // Adds a tenth as reserve: a longest line of 300 asks for 330.
    const int wanted = MaxLineWidthOfFont(shown, Memo->font()) * 110 / 100;
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QTextCursor caret = Memo->textCursor();
    // The caller's string can be longer than the shown one: "a\r\nb" has 4 characters but shows 3,
    // and a caret position past the end would be rejected.
    caret.setPosition(qMin(int(text.size()), int(shown.size())));
    Memo->setTextCursor(caret);
    if (ClientWidth() < wanted) {
        QScreen *screen = ScreenNearest(QPoint(Left(), Top()));
        // Without a screen, twice the wanted width makes the half-area limit equal to the wanted
        // width, so it cuts nothing.
        const int area = screen ? screen->availableGeometry().width() : 2 * wanted;
        SetClientWidth(MemoClientWidth(ClientWidth(), wanted, area));
    }
    Memo->setFocus();
    if (ShowModal() != mrOk)
        return false;
    const QString result = Memo->toPlainText();
    if (useCommaText) {
        // One item per line; the empty line after a last line break is no item.
        QStringList lines = result.split(QLatin1Char('\n'));
        // "a\nb\n" splits into "a", "b" and "", and the last is dropped. An empty memo splits into
        // one empty line and so gives no items.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        text = CommaTextOf(lines);
    } else {
        // Line breaks go back as "\r\n" even if the text came in with "\n" alone.
        text = QString(result).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    }
    return true;
}

bool ShowMemoDialog(const QPoint &pos, const QString &title, const QString &desc, QString &text)
{
    TMemoDialog dlg;
    return dlg.Execute(pos, title, desc, text, true);
}

bool ShowMemoText(const QPoint &pos, const QString &title, const QString &desc, QString &text)
{
    TMemoDialog dlg;
    return dlg.Execute(pos, title, desc, text, false);
}
