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

QString buttonCaption(TMsgDlgBtn b)
{
    switch (b) {
    case mbYes: return KitConsts::BtnYes();
    case mbNo: return KitConsts::BtnNo();
    case mbOK: return KitConsts::BtnOK();
    case mbCancel: return KitConsts::BtnCancel();
    case mbAbort: return KitConsts::BtnAbort();
    case mbRetry: return KitConsts::BtnRetry();
    case mbIgnore: return KitConsts::BtnIgnore();
    case mbAll: return KitConsts::BtnAll();
    case mbNoToAll: return KitConsts::BtnNoToAll();
    case mbYesToAll: return KitConsts::BtnYesToAll();
    case mbHelp: return KitConsts::BtnHelp();
    case mbClose: return KitConsts::BtnClose();
    }
    return QString();
}

QString captionWord(TMsgDlgType t)
{
    switch (t) {
    case mtWarning: return KitConsts::Warning();
    case mtError: return KitConsts::Error();
    case mtInformation: return KitConsts::Information();
    case mtConfirmation: return KitConsts::Confirm();
    case mtCustom: return Application().Title();
    }
    return QString();
}

QStyle::StandardPixmap iconOf(TMsgDlgType t)
{
    switch (t) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    case mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    case mtCustom: break;
    }
    return QStyle::SP_CustomBase;
}

constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 6;

} // namespace

TModalResult ButtonModalResult(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
    case mbClose: return mrClose;
    }
    return mrNone;
}

TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons buttons)
{
    if (buttons.Contains(mbOK))
        return mbOK;
    if (buttons.Contains(mbYes))
        return mbYes;
    return mbRetry;
}

TMessageForm::TMessageForm(const QString &message, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                           TMsgDlgBtn defaultButton)
{
    setObjectName(QStringLiteral("MessageForm"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    setWindowTitle(captionWord(dlgType));
    setFont(QApplication::font("QMessageBox"));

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
    Message->setTextFormat(Qt::PlainText);
    Message->setText(message);
    Message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QSize ts = GetTextSize(message, Message->font());
    const int textWidth = qMin(ts.width(), 600);
    Message->setWordWrap(ts.width() > textWidth);
    const int textHeight = Message->wordWrap() ? Message->heightForWidth(textWidth) : ts.height();
    Message->setGeometry(textLeft, kMargin, textWidth, textHeight);

    // The button that Esc presses: Cancel, else No, else OK.
    TMsgDlgBtn cancelButton = mbOK;
    if (buttons.Contains(mbCancel))
        cancelButton = mbCancel;
    else if (buttons.Contains(mbNo))
        cancelButton = mbNo;

    static constexpr TMsgDlgBtn order[] = {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry,
                                           mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose};
    for (TMsgDlgBtn b : order) {
        if (!buttons.Contains(b))
            continue;
        auto *btn = new TButton(this, buttonCaption(b));
        btn->SetModalResult(ButtonModalResult(b));
        btn->SetDefault(b == defaultButton);
        btn->SetCancel(b == cancelButton);
        Buttons.append(btn);
    }
    m_buttonTop = kMargin + qMax(textHeight, Image ? 32 : 0) + kMargin + 4;
    const int buttonsWidth = int(Buttons.size()) * kButtonWidth + qMax(0, int(Buttons.size()) - 1) * kButtonGap;
    SetClientSize(qMax(textLeft + textWidth, buttonsWidth + kMargin) + kMargin,
                  m_buttonTop + kButtonHeight + kMargin);
    layoutButtons();
    for (TButton *b : Buttons)
        if (b->Default())
            b->setFocus();
}

void TMessageForm::layoutButtons()
{
    const int buttonsWidth = int(Buttons.size()) * kButtonWidth + qMax(0, int(Buttons.size()) - 1) * kButtonGap;
    int x = (ClientWidth() - buttonsWidth) / 2;
    for (TButton *b : Buttons) {
        b->setGeometry(x, m_buttonTop, kButtonWidth, kButtonHeight);
        x += kButtonWidth + kButtonGap;
    }
}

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
    if (pos == CenterScreenPos) {
        dlg->SetPosition(TPosition::poScreenCenter);
    } else if (pos == CenterMainFormPos) {
        dlg->SetPosition(TPosition::poMainFormCenter);
    } else {
        int left = pos.x(), top = pos.y();
        FitToWorkArea(left, top, dlg->OuterHeight(), dlg->OuterWidth());
        dlg->SetLeftTop(left, top);
    }
    if (!cap.isEmpty()) {
        dlg->setWindowTitle(cap);
        dlg->SetMinClientWidth(TextWidthOfFont(cap, dlg->font()) + 50);
    }
    dlg->SetStayOnTop(true);
    TModalResult result;
    if (timeout > 0) {
        dlg->show();
        for (int i = 0; i < timeout * 10; ++i) {
            QEventLoop loop;
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
            loop.exec();
            // A box closed without a button (close box) counts as cancelled.
            if (dlg->ModalResult() != mrNone || !dlg->isVisible())
                break;
        }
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

TModalResult TimedErrorDialogAt(const QPoint &pos, const QString &caption, const QString &text, TDefaultMonitor monitor)
{
    return TimedMessageDialog(caption, text, mtError, {mbOK}, mbOK, pos, 0, monitor);
}

TModalResult ShowInfoMessage(const QString &caption, const QString &text, TDefaultMonitor monitor)
{
    return TimedErrorDialogAt(CenterMainFormPos, caption, text, monitor);
}
