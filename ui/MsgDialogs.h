// The standard message dialog of the form kit, with an optional time-out.
// The process-start functions report their failures through ShowInfoMessage.
#pragma once

#include "Form.h"
#include "ShowMessageDlg.h"

#include <QPoint>
#include <QString>

class QLabel;

// The standard message dialog: an icon, the message and one button per member of the set,
// centred below it. Esc presses Cancel, else No, else OK when the set holds them.
class TMessageForm : public TForm
{
    Q_OBJECT
public:
    TMessageForm(const QString &message, TMsgDlgType dlgType, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);

    QLabel *Image = nullptr;
    QLabel *Message = nullptr;
    QList<TButton *> Buttons;
    // Widens the client area to at least this width, keeping the buttons centred.
    void SetMinClientWidth(int width);

private:
    void layoutButtons();
    int m_buttonTop = 0;
};

// Creates the standard message dialog (caller frees it).
TMessageForm *CreateMessageDialog(const QString &message, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                                  TMsgDlgBtn defaultButton);

// The result a button gives.
TModalResult ButtonModalResult(TMsgDlgBtn button);
// The default button of TimedMessageDialogBtns: OK when in the set, else Yes when in it, else Retry.
TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons buttons);

TModalResult TimedMessageDialog(const QString &caption, const QString &text, TMsgDlgType dlgType,
                                TMsgDlgButtons buttons, TMsgDlgBtn defaultButton, const QPoint &pos, int timeout,
                                TDefaultMonitor monitor = TDefaultMonitor::ActiveForm);
TModalResult TimedMessageDialogBtns(const QString &caption, const QString &text, TMsgDlgType dlgType,
                                    TMsgDlgButtons buttons, const QPoint &pos, int timeout,
                                    TDefaultMonitor monitor = TDefaultMonitor::ActiveForm);
TModalResult TimedErrorDialogAt(const QPoint &pos, const QString &caption, const QString &text,
                                TDefaultMonitor monitor = TDefaultMonitor::ActiveForm);
TModalResult ShowInfoMessage(const QString &caption, const QString &text, TDefaultMonitor monitor = TDefaultMonitor::ActiveForm);
