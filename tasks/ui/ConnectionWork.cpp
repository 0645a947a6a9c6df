/*
 * Runs a job on its own thread while the calling GUI thread spins a nested event loop, so that the
 * status window keeps painting and Cancel can be pressed. A timer polls the window's Stopped flag
 * and calls Abort; the end of the thread ends the loop. A question from the job reaches the user
 * through RunOnGuiThread, which that loop serves.
 */
#include "tasks/ui/ConnectionWork.h"

#include "ui/StatusWindow.h"
#include "ui/WinUtils.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

QPointer<TStatusWindow> g_window;

} // namespace

TStatusWindow *ConnectionWorkWindow()
{
    return g_window.data();
}

void RunOnGuiThread(const std::function<void()> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call from the GUI thread to itself would wait forever, so fn is called
    // directly there.
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

bool RunConnectionWork(const TConnectionWork &work, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    auto result = std::make_shared<std::atomic<bool>>(false);
    std::function<bool()> fn = work.Work;
    QThread *thread = QThread::create([fn, result] {
        // An exception that left the thread function would end the program; here it counts as
        // failed work.
        try {
            result->store(fn && fn());
        } catch (...) {
            result->store(false);
        }
    });

    TStatusWindow status(QApplication::activeWindow());
    status.setWindowModality(Qt::ApplicationModal);
    // Kept and put back at the end, so that a nested run doesn't lose the outer window.
    QPointer<TStatusWindow> previous = g_window;
    g_window = &status;
    status.ShowStatus(work.Pos, work.Caption, work.Text, true, 10);

    QEventLoop loop;
    bool stopped = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (status.Stopped && !stopped) {
            stopped = true;
            status.btnCancel->setEnabled(false);
        }
        if (stopped && work.Abort)
            work.Abort(); // repeated: an abort that came before the work's connect began is not lost
    });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    poll.start();
    thread->start();
    if (!thread->isFinished())
        loop.exec();
    thread->wait();
    delete thread;
    poll.stop();
    status.hide();
    g_window = previous;
    // A cancel wins even when the work still finished with success.
    if (stopped) {
        if (cancelled)
            *cancelled = true;
        return false;
    }
    return result->load();
}
