// Drives modal windows from a test: steps are queued and run from zero-time timers inside
// the modal's own event loop, each once a window is active (QTest::qWaitForWindowActive
// before any key is sent). A watchdog closes every modal window still open after the
// time-out and fails the test, so a bug fails instead of hanging.
//
//     orvtest::ModalDriver d;
//     d.step([](QWidget *w) { ... inspect the dialog ... })
//      .key(Qt::Key_Escape);               // or .click(QStringLiteral("&Yes")), .closeBox()
//     EXPECT_FALSE(ConfirmDialog(QStringLiteral("Delete?")));
//     EXPECT_TRUE(d.done());
// A step that opens a nested modal window may block in it; the next step (stepNew) then
// runs inside that window. Timers of a form (TTimer) are fired with Fire() from a step.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

namespace orvtest {

class ModalDriver : public QObject
{
    Q_OBJECT
public:
    using Step = std::function<void(QWidget *window)>;

    explicit ModalDriver(int watchdogMs = 10000);
    ~ModalDriver() override;

    // Runs a step on the active modal window (or the active window when none is modal).
    ModalDriver &step(Step s);
    // Like step, but waits for a window other than the one the previous step ran on.
    ModalDriver &stepNew(Step s);
    // Like step, but waits for a window that waits for its user in a loop of its own (the
    // progress window's end screen).
    ModalDriver &stepWaiting(Step s);
    // Common steps.
    ModalDriver &key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    ModalDriver &click(const QString &buttonText);   // a button by its caption
    ModalDriver &closeBox();                         // the window's close box
    ModalDriver &grab(const QString &fileName);      // screenshot into <build>/screenshots/

    // All steps ran.
    bool done() const { return m_steps.isEmpty() && m_running == 0; }
    int pending() const { return int(m_steps.size()); }
    // Windows the watchdog had to close.
    int watchdogClosed() const { return m_watchdogClosed; }
    // Window titles the steps ran on, in order.
    QStringList titles() const { return m_titles; }

    // The window a step works on now (null when none).
    static QWidget *currentWindow();
    // Folder of the screenshots (created on demand).
    static QString screenshotDir();

private:
    struct Item
    {
        Step Fn;
        bool New = false;
        bool Waiting = false;
    };
    void schedule();
    void tryRun();
    void watchdog();
    QList<Item> m_steps;
    QPointer<QWidget> m_last;
    QTimer m_poll;
    QTimer m_watchdog;
    int m_running = 0;
    int m_watchdogClosed = 0;
    QStringList m_titles;
};

// Closes every modal or active dialog left open (used by the watchdog and by fixtures).
int closeLeftoverWindows();

// A step that answers a message box by the modal result of its button (the visible button
// that closes the window with Result is clicked; none is a failure).
ModalDriver::Step answer(int Result);

} // namespace orvtest
