// The message box of both programs and its typed functions.
// A message text may carry its own window caption before the first "|".
#pragma once

#include "Form.h"
#include "Graphics.h"
#include "Timer.h"
#include "foundation/Ordinals.h"

#include <QPoint>
#include <QString>

#include <QLabel>

enum class TMsgDialogType {
    Information,
    Warning,
    Error,
    Confirm,
    ConfirmError,
    ConfirmRetry,
    ConfirmCancel,
    ConfirmYesNo,
    Custom
};

enum class TMsgDlgBtn { Yes = 0, No = 1, OK = 2, Cancel = 3, Abort = 4, Retry = 5, Ignore = 6, All = 7, NoToAll = 8, YesToAll = 9, Help = 10, Close = 11 };

// A set of buttons.
class TMsgDlgButtons
{
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (TMsgDlgBtn b : buttons)
            m_bits |= 1u << Ord(b);
    }
    constexpr bool Contains(TMsgDlgBtn b) const { return (m_bits & (1u << Ord(b))) != 0; }
    constexpr bool IsEmpty() const { return m_bits == 0; }
    constexpr TMsgDlgButtons &operator<<(TMsgDlgBtn b)
    {
        m_bits |= 1u << Ord(b);
        return *this;
    }

private:
    unsigned m_bits = 0;
};

enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Splits "caption|message" at the first "|"; without one the caption is empty.
void SplitCaption(const QString &text, QString &caption, QString &message);

// The box. Created for each call and freed when it returns.
class TShowMsgDialog : public TForm
{
    Q_OBJECT
public:
    explicit TShowMsgDialog(QWidget *parent = nullptr);

    TModalResult Execute(const QPoint &pos, const QString &text, int timeout, TMsgDialogType dlgType,
                         TMsgDlgBtn defaultButton, TDefaultMonitor monitor);

    QLabel *imgIcon;
    QLabel *stInfo;
    TButton *btLeft;
    TButton *btCenter;
    TButton *btClose;
    TTimer *Timer;
    TImageList ilIcons{32, 32};
    TImageList ilGlyphs{16, 16};

    bool RunTimer = false;
    TMsgDialogType m_dlgType = TMsgDialogType::Information;
    QString m_caption;

protected:
    void FormShow() override;
    void KeyDown(QKeyEvent *event) override;
};

// The open box; null while none is open.
extern TShowMsgDialog *ShowMsgDialog;

TModalResult ShowMessageBox(const QPoint &pos, const QString &text, int timeout, TMsgDialogType dlgType,
                            TMsgDlgBtn defaultButton, TDefaultMonitor monitor);

TModalResult MessageDialog(const QString &text, TMsgDialogType dlgType);
void ErrorDialog(const QString &text, int timeout = 0);
TModalResult ErrorDialogAt(const QPoint &pos, const QString &text, TDefaultMonitor monitor = TDefaultMonitor::ActiveForm);
void InfoDialog(const QString &text, int timeout = 0);
void InfoDialogAt(const QPoint &pos, const QString &text, TDefaultMonitor monitor = TDefaultMonitor::ActiveForm);
bool ConfirmDialog(const QString &text);
bool ConfirmDialogAt(const QPoint &pos, const QString &text, TMsgDlgBtn defaultButton = TMsgDlgBtn::Yes,
                     TDefaultMonitor monitor = TDefaultMonitor::ActiveForm);
bool ConfirmCancelDialog(const QString &text);
bool ErrorConfirmDialogAt(const QPoint &pos, const QString &text, TMsgDlgBtn defaultButton = TMsgDlgBtn::Yes,
                          TDefaultMonitor monitor = TDefaultMonitor::ActiveForm);
bool RetryDialog(const QString &text);
bool RetryDialogAt(const QPoint &pos, const QString &text, TMsgDlgBtn defaultButton = TMsgDlgBtn::Retry,
                   TDefaultMonitor monitor = TDefaultMonitor::ActiveForm);
TModalResult YesNoCancelDialogAt(const QPoint &pos, const QString &text, TMsgDlgBtn defaultButton = TMsgDlgBtn::Yes,
                                 TDefaultMonitor monitor = TDefaultMonitor::ActiveForm);

// Client size of the box for a message (the sizing rule, used by the form on show).
// textSize: the message's width and height in the message font.
QSize MessageBoxClientSize(const QSize &textSize, TMsgDialogType dlgType);
// Auto-close interval in ms (0: the box stays until answered).
int MessageBoxTimerInterval(const QString &message, int timeout, TMsgDialogType dlgType);
