// "Window messages" between windows and engines: a message number with two parameters,
// posted as an event to a receiver that the engine registers and handled later on the
// receiver's thread, in the order posted.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <functional>

constexpr int WM_USER = 0x0400;

// The handle of a receiver; empty (null) when none is registered or it is gone.
using TWindowHandle = QPointer<QObject>;

class TWindowMessage : public QEvent
{
public:
    TWindowMessage(int msg, qintptr wParam, qintptr lParam)
        : QEvent(EventType()), Msg(msg), WParam(wParam), LParam(lParam)
    {
    }
    static QEvent::Type EventType();

    const int Msg;
    const qintptr WParam;
    const qintptr LParam;
};

// Posts a message; false when the receiver is null.
bool PostMessage(const TWindowHandle &receiver, int msg, qintptr wParam = 0, qintptr lParam = 0);
// Delivers a message at once (same thread) and returns the handler's result; 0 for no receiver.
qintptr SendMessage(const TWindowHandle &receiver, int msg, qintptr wParam = 0, qintptr lParam = 0);

// A receiver that hands every message to one handler.
class TMessageReceiver : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<qintptr(int msg, qintptr wParam, qintptr lParam)>;
    explicit TMessageReceiver(Handler handler, QObject *parent = nullptr)
        : QObject(parent), m_handler(std::move(handler))
    {
    }
    TWindowHandle Handle() { return TWindowHandle(this); }
    qintptr LastResult() const { return m_lastResult; }

protected:
    bool event(QEvent *e) override;

private:
    Handler m_handler;
    qintptr m_lastResult = 0;
};
