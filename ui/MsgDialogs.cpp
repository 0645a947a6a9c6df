/*
 * Builds a message box from an icon, a text and a row of buttons, and runs it until the user
 * answers or a time-out ends it. The small functions at the top map a dialog type or button to its
 * words, icon and modal result, and TMessageForm turns them into laid-out widgets.
 * TimedMessageDialog does the running: it splits off a caption, creates the form, places it,
 * widens it for the caption, shows it, reads the result and deletes it. The shorter entry points
 * below it only fill in arguments and end up there.
 */
#include "MsgDialogs.h"

#include "Application.h"
#include "KitConsts.h"
#include "WinUtils.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QStyle>
#include <QTimer>

namespace {

// A value outside the enum falls through to an empty caption. There is no default label, so
// compilers that check enum switches can report a button added without a caption.
QString buttonCaption(TMsgDlgBtn b)
{
    switch (b) {
    case TMsgDlgBtn::Yes: return KitConsts::BtnYes();
    case TMsgDlgBtn::No: return KitConsts::BtnNo();
    case TMsgDlgBtn::OK: return KitConsts::BtnOK();
    case TMsgDlgBtn::Cancel: return KitConsts::BtnCancel();
    case TMsgDlgBtn::Abort: return KitConsts::BtnAbort();
    case TMsgDlgBtn::Retry: return KitConsts::BtnRetry();
    case TMsgDlgBtn::Ignore: return KitConsts::BtnIgnore();
    case TMsgDlgBtn::All: return KitConsts::BtnAll();
    case TMsgDlgBtn::NoToAll: return KitConsts::BtnNoToAll();
    case TMsgDlgBtn::YesToAll: return KitConsts::BtnYesToAll();
    case TMsgDlgBtn::Help: return KitConsts::BtnHelp();
    case TMsgDlgBtn::Close: return KitConsts::BtnClose();
    }
    return QString();
}

// A custom box has no word of its own and takes the application title instead.
QString captionWord(TMsgDlgType t)
{
    switch (t) {
    case TMsgDlgType::Warning: return KitConsts::Warning();
    case TMsgDlgType::Error: return KitConsts::Error();
    case TMsgDlgType::Information: return KitConsts::Information();
    case TMsgDlgType::Confirmation: return KitConsts::Confirm();
    case TMsgDlgType::Custom: return Application().Title();
    }
    return QString();
}

// SP_CustomBase stands for "no icon": the constructor compares against it and then creates no
// Image label, which leaves Image null.
QStyle::StandardPixmap iconOf(TMsgDlgType t)
{
    switch (t) {
    case TMsgDlgType::Warning: return QStyle::SP_MessageBoxWarning;
    case TMsgDlgType::Error: return QStyle::SP_MessageBoxCritical;
    case TMsgDlgType::Information: return QStyle::SP_MessageBoxInformation;
    case TMsgDlgType::Confirmation: return QStyle::SP_MessageBoxQuestion;
    case TMsgDlgType::Custom: break;
    }
    return QStyle::SP_CustomBase;
}

// Layout measures in pixels. Three buttons, for example, take 3 * 75 + 2 * 6 = 237.
constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 6;

} // namespace

// Help gives mrNone, the same value the timed loop reads as "not answered yet".
TModalResult ButtonModalResult(TMsgDlgBtn button)
{
    switch (button) {
    case TMsgDlgBtn::Yes: return mrYes;
    case TMsgDlgBtn::No: return mrNo;
    case TMsgDlgBtn::OK: return mrOk;
    case TMsgDlgBtn::Cancel: return mrCancel;
    case TMsgDlgBtn::Abort: return mrAbort;
    case TMsgDlgBtn::Retry: return mrRetry;
    case TMsgDlgBtn::Ignore: return mrIgnore;
    case TMsgDlgBtn::All: return mrAll;
    case TMsgDlgBtn::NoToAll: return mrNoToAll;
    case TMsgDlgBtn::YesToAll: return mrYesToAll;
    case TMsgDlgBtn::Help: return mrNone;
    case TMsgDlgBtn::Close: return mrClose;
    }
    return mrNone;
}

// Retry is returned without looking whether the set holds it. For {No, Cancel} it matches no
// button in the constructor, so none is made the default or given the focus there.
TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons buttons)
{
    if (buttons.Contains(TMsgDlgBtn::OK))
        return TMsgDlgBtn::OK;
    if (buttons.Contains(TMsgDlgBtn::Yes))
        return TMsgDlgBtn::Yes;
    return TMsgDlgBtn::Retry;
}

// The order of the steps matters: the text is measured first, its size gives the button row's top
// and the client size, and only then can the buttons be centred.
TMessageForm::TMessageForm(const QString &message, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                           TMsgDlgBtn defaultButton)
{
    setObjectName(QStringLiteral("MessageForm"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    setWindowTitle(captionWord(dlgType));
    setFont(QApplication::font("QMessageBox"));

    // Left edge of the text: 12 without an icon, 12 + 32 + 12 = 56 with one.
    int textLeft = kMargin;
    const QStyle::StandardPixmap sp = iconOf(dlgType);
    if (sp != QStyle::SP_CustomBase) {
        Image = new QLabel(this);
        Image->setObjectName(QStringLiteral("Image"));
        Image->setPixmap(style()->standardIcon(sp).pixmap(32, 32));
        Image->setGeometry(kMargin, kMargin, 32, 32);
        textLeft = kMargin + 32 + kMargin;
    }
    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("Message"));
    // Without this QLabel guesses the format, and a message that contains tags could be drawn as
    // rich text.
    Message->setTextFormat(Qt::PlainText);
    Message->setText(message);
    Message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text keeps its natural width up to 600 pixels. A 900 pixel line gets a width of 600 and
    // word wrap, which must be on before heightForWidth is asked, or the extra lines would not be
    // counted.
    const QSize ts = GetTextSize(message, Message->font());
    const int textWidth = qMin(ts.width(), 600);
    Message->setWordWrap(ts.width() > textWidth);
    const int textHeight = Message->wordWrap() ? Message->heightForWidth(textWidth) : ts.height();
    Message->setGeometry(textLeft, kMargin, textWidth, textHeight);

    // The button that Esc presses: Cancel, else No, else OK.
    TMsgDlgBtn cancelButton = TMsgDlgBtn::OK;
    // A set with neither Cancel nor No leaves OK here; if OK is not in the set either, no button
    // takes Esc.
    if (buttons.Contains(TMsgDlgBtn::Cancel))
        cancelButton = TMsgDlgBtn::Cancel;
    else if (buttons.Contains(TMsgDlgBtn::No))
        cancelButton = TMsgDlgBtn::No;

    // Fixes the order from left to right, since the set itself carries none. A button kind left
    // out of this table would never be created.
    static constexpr TMsgDlgBtn order[] = {TMsgDlgBtn::Yes, TMsgDlgBtn::No, TMsgDlgBtn::OK, TMsgDlgBtn::Cancel, TMsgDlgBtn::Abort, TMsgDlgBtn::Retry,
                                           TMsgDlgBtn::Ignore, TMsgDlgBtn::All, TMsgDlgBtn::NoToAll, TMsgDlgBtn::YesToAll, TMsgDlgBtn::Help, TMsgDlgBtn::Close};
    for (TMsgDlgBtn b : order) {
        if (!buttons.Contains(b))
            continue;
        auto *btn = new TButton(this, buttonCaption(b));
        btn->SetModalResult(ButtonModalResult(b));
        btn->SetDefault(b == defaultButton);
        btn->SetCancel(b == cancelButton);
        Buttons.append(btn);
    }
    // With an icon and a 16 pixel text this is 12 + 32 + 12 + 4 = 60, and the client height
    // becomes 60 + 25 + 12 = 97.
    m_buttonTop = kMargin + qMax(textHeight, Image ? 32 : 0) + kMargin + 4;
    const int buttonsWidth = int(Buttons.size()) * kButtonWidth + qMax(0, int(Buttons.size()) - 1) * kButtonGap;
    // Takes the wider of text and button row, with a margin at both sides. Two buttons (156) and a
    // text ending at 156 give max(156, 168) + 12 = 180.
    SetClientSize(qMax(textLeft + textWidth, buttonsWidth + kMargin) + kMargin,
                  m_buttonTop + kButtonHeight + kMargin);
    layoutButtons();
    for (TButton *b : Buttons)
        if (b->Default())
            b->setFocus();
}

// Needs m_buttonTop and the final client width, so it is run again after each change of width.
// With a width of 300 and two buttons the row starts at (300 - 156) / 2 = 72 and the second button
// stands at 153.
void TMessageForm::layoutButtons()
{
    const int buttonsWidth = int(Buttons.size()) * kButtonWidth + qMax(0, int(Buttons.size()) - 1) * kButtonGap;
    int x = (ClientWidth() - buttonsWidth) / 2;
    for (TButton *b : Buttons) {
        b->setGeometry(x, m_buttonTop, kButtonWidth, kButtonHeight);
        x += kButtonWidth + kButtonGap;
    }
}

// Only ever grows the form; a smaller width leaves both form and buttons as they are.
void TMessageForm::SetMinClientWidth(int width)
{
    if (width > ClientWidth()) {
        SetClientWidth(width);
        layoutButtons();
    }
}

TMessageForm *CreateMessageDialog(const QString &message, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                                  TMsgDlgBtn defaultButton)
{
    return new TMessageForm(message, dlgType, buttons, defaultButton);
}

// The time-out is in seconds; 0 or less waits for the user without limit. A caption carried in the
// text goes before the caption argument.
TModalResult TimedMessageDialog(const QString &caption, const QString &text, TMsgDlgType dlgType,
                                TMsgDlgButtons buttons, TMsgDlgBtn defaultButton, const QPoint &pos, int timeout,
                                TDefaultMonitor monitor)
{
    QString cap, message;
    SplitCaption(text, cap, message);
    if (cap.isEmpty())
        cap = caption;
    TMessageForm *dlg = CreateMessageDialog(message, dlgType, buttons, defaultButton);
    dlg->SetDefaultMonitor(monitor);
    // The two named positions are marker points recognised by value. Other points are real
    // coordinates, copied because pos is const and the fitting works on left and top.
    if (pos == CenterScreenPos) {
        dlg->SetPosition(TPosition::poScreenCenter);
    } else if (pos == CenterMainFormPos) {
        dlg->SetPosition(TPosition::poMainFormCenter);
    } else {
        int left = pos.x(), top = pos.y();
        FitToWorkArea(left, top, dlg->OuterHeight(), dlg->OuterWidth());
        dlg->SetLeftTop(left, top);
    }
    // With no caption at all, the title set by the constructor stays. Otherwise the form must be
    // wide enough for it: a 300 pixel caption asks for a client width of 350.
    if (!cap.isEmpty()) {
        dlg->setWindowTitle(cap);
        dlg->SetMinClientWidth(TextWidthOfFont(cap, dlg->font()) + 50);
    }
    dlg->SetStayOnTop(true);
    TModalResult result;
    if (timeout > 0) {
        dlg->show();
        // Waits in slices of 100 ms, so 5 seconds are 50 rounds. Each local event loop keeps the
        // box painting and reacting, and an answer is noticed at the end of the current slice.
        for (int i = 0; i < timeout * 10; ++i) {
            QEventLoop loop;
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
            loop.exec();
            // A box closed without a button (close box) counts as cancelled.
            if (dlg->ModalResult() != mrNone || !dlg->isVisible())
                break;
        }
        // Must be read before close(), which hides the box: still visible without a result means
        // the time ran out and gives mrOk, even when the set has no OK button.
        result = dlg->ModalResult();
        if (result == mrNone)
            result = dlg->isVisible() ? mrOk : mrCancel;
        dlg->close();
    } else {
        result = dlg->ShowModal();
    }
    delete dlg;
    return result;
}

TModalResult TimedMessageDialogBtns(const QString &caption, const QString &text, TMsgDlgType dlgType,
                                    TMsgDlgButtons buttons, const QPoint &pos, int timeout, TDefaultMonitor monitor)
{
    return TimedMessageDialog(caption, text, dlgType, buttons, DefaultButtonOf(buttons), pos, timeout, monitor);
}

// Passes a time-out of 0, so the box stays until the user answers it.
TModalResult TimedErrorDialogAt(const QPoint &pos, const QString &caption, const QString &text, TDefaultMonitor monitor)
{
    return TimedMessageDialog(caption, text, TMsgDlgType::Error, {TMsgDlgBtn::OK}, TMsgDlgBtn::OK, pos, 0, monitor);
}

// Goes through the error dialog, so the box carries the error icon and a single OK button.
TModalResult ShowInfoMessage(const QString &caption, const QString &text, TDefaultMonitor monitor)
{
    return TimedErrorDialogAt(CenterMainFormPos, caption, text, monitor);
}
