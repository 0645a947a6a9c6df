/*
 * Lets a test operate windows that block it, by queuing steps that timers run inside the blocking
 * window's own event loop. Queuing a step starts m_poll, whose timeout calls tryRun to find the
 * window, take the first step off and run it. A second timer, the watchdog, closes windows and
 * drops steps left over. Steps meant for a blocking call must be queued before it, since the
 * caller regains control only when it returns.
 */
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include "OrvTestPaths.h"
#include "ui/Form.h"

namespace orvtest {

ModalDriver::ModalDriver(int watchdogMs)
{
    // A single-shot timer is already stopped when tryRun is called, so schedule() can start it
    // again from there and it can fire in a nested loop.
    m_poll.setInterval(0);
    m_poll.setSingleShot(true);
    connect(&m_poll, &QTimer::timeout, this, &ModalDriver::tryRun);
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(watchdogMs);
    connect(&m_watchdog, &QTimer::timeout, this, &ModalDriver::watchdog);
    // The time limit counts from construction and covers all steps together.
    m_watchdog.start();
}

ModalDriver::~ModalDriver()
{
    m_poll.stop();
    m_watchdog.stop();
    closeLeftoverWindows();
}

namespace {

// A visible window that waits for its user in an event loop of its own (the progress window's
// end screen) without being modal: it marks itself with the property "orvWaitLoop".
QWidget *waitingWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->property("orvWaitLoop").toBool())
            return w;
    return nullptr;
}

} // namespace

QWidget *ModalDriver::currentWindow()
{
    // A modal window comes first because it blocks the others; a waiting window is not modal and
    // needs its own search.
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (QWidget *w = waitingWindow())
        return w;
    return QApplication::activeWindow();
}

QString ModalDriver::screenshotDir()
{
    const QString dir = QStringLiteral(ORV_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

ModalDriver &ModalDriver::step(Step s)
{
    m_steps.append({std::move(s), false});
    schedule();
    return *this;
}

ModalDriver &ModalDriver::stepNew(Step s)
{
    m_steps.append({std::move(s), true});
    schedule();
    return *this;
}

ModalDriver &ModalDriver::stepWaiting(Step s)
{
    m_steps.append({std::move(s), false, true});
    schedule();
    return *this;
}

ModalDriver &ModalDriver::key(int k, Qt::KeyboardModifiers mods)
{
    return step([k, mods](QWidget *w) {
        // The focus is looked up when the step runs; if it lies in another window, the key goes to
        // the window itself.
        QWidget *target = QApplication::focusWidget();
        if (!target || target->window() != w)
            target = w;
        QTest::keyClick(target, Qt::Key(k), mods);
    });
}

ModalDriver &ModalDriver::click(const QString &buttonText)
{
    return step([buttonText](QWidget *w) {
        // The caption must match exactly, ampersand included: "Yes" does not find "&Yes".
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->text() == buttonText) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no visible button " << buttonText.toStdString() << " in "
                      << w->windowTitle().toStdString();
    });
}

ModalDriver &ModalDriver::closeBox()
{
    return step([](QWidget *w) { w->close(); });
}

ModalDriver &ModalDriver::grab(const QString &fileName)
{
    return step([fileName](QWidget *w) {
        const QString path = screenshotDir() + QLatin1Char('/') + fileName;
        EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
    });
}

void ModalDriver::schedule()
{
    // Several steps queued in a row share one pending attempt; tryRun schedules the next.
    if (!m_poll.isActive())
        m_poll.start();
}

void ModalDriver::tryRun()
{
    if (m_steps.isEmpty())
        return;
    QWidget *w = m_steps.first().Waiting ? waitingWindow() : currentWindow();
    // The step stays queued until its window shows. m_last is a QPointer, so a destroyed window
    // reads as null and cannot be mistaken for a new one.
    if (!w || !w->isVisible() || (m_steps.first().New && w == m_last)) {
        QTimer::singleShot(5, this, [this] { schedule(); });
        return;
    }
    // The offscreen platform does not hand activation back to a window when a nested one closes.
    if (!w->isActiveWindow())
        w->activateWindow();
    if (!QTest::qWaitForWindowActive(w, 2000))
        ADD_FAILURE() << "window did not become active: " << w->windowTitle().toStdString();
    // Taken off before it runs, because a nested tryRun changes the queue while this step blocks.
    Item it = m_steps.takeFirst();
    m_last = w;
    m_titles.append(w->windowTitle());
    // A step may open a nested modal window and block in it: the next step is scheduled
    // first, so that it runs inside that window's event loop.
    ++m_running;
    if (!m_steps.isEmpty())
        schedule();
    // If this step blocks while a nested one runs, m_running is 2, and done() stays false until
    // both return.
    it.Fn(w);
    --m_running;
}

void ModalDriver::watchdog()
{
    const int n = closeLeftoverWindows();
    m_watchdogClosed += n;
    if (n > 0 || !m_steps.isEmpty())
        ADD_FAILURE() << "watchdog: closed " << n << " window(s), " << m_steps.size() << " step(s) left";
    m_steps.clear();
    m_watchdog.start(200); // keeps closing whatever opens later
}

int closeLeftoverWindows()
{
    int n = 0;
    // A window may open another as it closes, so the number of passes is bounded.
    for (int guard = 0; guard < 20; ++guard) {
        QWidget *w = QApplication::activeModalWidget();
        const bool waiting = !w && (w = waitingWindow()) != nullptr;
        if (!w)
            break;
        ++n;
        if (waiting)
            w->close(); // its loop ends with the close event
        else if (auto *d = qobject_cast<QDialog *>(w))
            d->done(QDialog::Rejected);
        else
            w->close();
        // A window can refuse to close; hiding it lets the next pass find a different one.
        if (w->isVisible())
            w->hide();
    }
    return n;
}

ModalDriver::Step answer(int Result)
{
    return [Result](QWidget *w) {
        // Matching by result rather than caption keeps the step independent of the language.
        for (TButton *b : w->findChildren<TButton *>())
            if (b->isVisible() && b->ModalResult() == Result) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no button for result " << Result << " in " << w->windowTitle().toStdString();
    };
}

} // namespace orvtest
