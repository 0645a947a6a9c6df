// Runs steps on modal windows picked by their object name, in order: a step waits until the
// active modal window has the name, so that status windows that come and go in between are
// passed by. A watchdog closes what is left open after 60 s and fails the test, so a bug fails
// instead of hanging. Every modal window seen is recorded.
#pragma once

#include "support/gui/Children.h"
#include "support/gui/ModalDriver.h"
#include "ui/Form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace orvtest {

class DialogScript : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;
    DialogScript()
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { tick(); });
        m_poll.start();
        m_clock.start();
    }
    ~DialogScript() override { m_poll.stop(); }
    DialogScript &on(const QString &objectName, Step step)
    {
        m_steps.append({objectName, std::move(step)});
        return *this;
    }
    bool done() const { return m_steps.isEmpty(); }
    // Object names of the modal windows seen, in order, each once in a row.
    QStringList seen() const { return m_seen; }

private:
    struct Item
    {
        QString Name;
        Step Fn;
    };
    void tick()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->isVisible() && (m_seen.isEmpty() || m_seen.last() != w->objectName()))
            m_seen << w->objectName();
        if (m_steps.isEmpty() || m_waiting)
            return;
        if (m_clock.elapsed() > 60000) {
            ADD_FAILURE() << "watchdog: " << m_steps.size() << " step(s) left, waiting for "
                          << m_steps.first().Name.toStdString();
            m_steps.clear();
            closeLeftoverWindows();
            return;
        }
        if (!w || !w->isVisible() || w->objectName() != m_steps.first().Name)
            return;
        if (!w->isActiveWindow())
            w->activateWindow();
        m_waiting = true;
        if (!QTest::qWaitForWindowActive(w, 2000))
            ADD_FAILURE() << "window did not become active: " << w->objectName().toStdString();
        m_waiting = false;
        // Run from a timer of its own: a step may block in a nested modal window, and the poll
        // timer must stay free to drive that window.
        Item it = m_steps.takeFirst();
        QPointer<QWidget> target(w);
        QTimer::singleShot(0, this, [fn = it.Fn, target] {
            if (target)
                fn(target);
        });
    }
    QList<Item> m_steps;
    QStringList m_seen;
    QTimer m_poll;
    QElapsedTimer m_clock;
    bool m_waiting = false;
};

using orvtest::child;

// Every label text of a window, one per line.
inline QString windowText(QWidget *w)
{
    QStringList out;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            out << l->text();
    return out.join(QLatin1Char('\n'));
}

// Presses the visible button with the given modal result.
inline void press(QWidget *w, int modalResult)
{
    for (TButton *b : w->findChildren<TButton *>())
        if (b->isVisible() && b->ModalResult() == modalResult) {
            b->click();
            return;
        }
    ADD_FAILURE() << "no button for result " << modalResult << " in " << w->windowTitle().toStdString();
}

} // namespace orvtest
