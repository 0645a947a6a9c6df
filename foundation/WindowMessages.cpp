/*
 * Carries numbered messages as Qt events, either queued or delivered at once, to a receiver that
 * runs its handler and keeps the result for the sender.
 */
#include "WindowMessages.h"

#include <QCoreApplication>

QEvent::Type TWindowMessage::EventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool PostMessage(const TWindowHandle &receiver, int msg, qintptr wParam, qintptr lParam)
{
    if (receiver.isNull())
        return false;
    // The event queue takes ownership and deletes the event, so it must be on the heap.
    QCoreApplication::postEvent(receiver.data(), new TWindowMessage(msg, wParam, lParam));
    return true;
}

qintptr SendMessage(const TWindowHandle &receiver, int msg, qintptr wParam, qintptr lParam)
{
    if (receiver.isNull())
        return 0;
    TWindowMessage m(msg, wParam, lParam);
    QCoreApplication::sendEvent(receiver.data(), &m);
    // The handler may have deleted the receiver; the handle is then null and 0 is returned.
    if (auto *r = qobject_cast<TMessageReceiver *>(receiver.data()))
        return r->LastResult();
    return 0;
}

bool TMessageReceiver::event(QEvent *e)
{
    if (e->type() == TWindowMessage::EventType()) {
        auto *m = static_cast<TWindowMessage *>(e);
        m_lastResult = m_handler ? m_handler(m->Msg, m->WParam, m->LParam) : 0;
        return true;
    }
    return QObject::event(e);
}
