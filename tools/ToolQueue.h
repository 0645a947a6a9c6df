// Waiting for a worker that a tool handed to one of its copy queues.
#pragma once

#include "tools/ToolServices.h"
#include "transfer/WorkerQueue.h"
#include "transfer/WorkerThread.h"

#include <QElapsedTimer>

#include <functional>

namespace toolfiles {

// Waits until the queued Worker has returned, serving the window at least once meanwhile; a
// Cancel pressed there calls CancelAll (the worker waited for and those queued behind it). With
// Served, the window is served first only when it was not served for ServeInterval ms (a look
// for events costs as much as the restore of a small file), and Served tells when it was.
inline constexpr qint64 ServeInterval = 10;

inline void WaitForQueued(TToolUi &Ui, TWorkerQueue &Queue, const TWorkerThread &Worker,
                          const std::function<void()> &CancelAll, QElapsedTimer *Served = nullptr)
{
    auto serve = [&] {
        Ui.ProcessEvents();
        if (Served)
            Served->start();
        if (Ui.Stopped())
            CancelAll();
    };
    if (!Served || !Served->isValid() || Served->hasExpired(ServeInterval))
        serve();
    while (!Queue.WaitFor(&Worker, 10))
        serve();
}

} // namespace toolfiles
