// Connection work of a dialog (connecting to a server, reading a remote listing, sending a test
// mail) on a worker thread, while the status window shows what is done and offers Cancel. The
// dialog stays responsive; Cancel calls the abort function (thread-safe) until the work ends.
#pragma once

#include <QPoint>
#include <QString>
#include <functional>

class TStatusWindow;

struct TConnectionWork
{
    QString Caption;                 // of the status window
    QString Text;                    // what is done
    std::function<bool()> Work;      // runs on the worker thread
    std::function<void()> Abort;     // ends Work from the GUI thread
    QPoint Pos;                      // of the status window (PlaceForm positions)
};

// Runs the work and returns its result; false when cancelled (then *cancelled is set).
bool RunConnectionWork(const TConnectionWork &work, bool *cancelled = nullptr);

// Runs fn on the GUI thread and waits for it (from a worker thread); runs it at once when
// called on the GUI thread. For questions that the work asks the user.
void RunOnGuiThread(const std::function<void()> &fn);

// The status window of the running work (nullptr when none): tests cancel through it.
TStatusWindow *ConnectionWorkWindow();
