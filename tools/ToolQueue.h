// Waiting for a worker that a tool handed to one of its copy queues.
#pragma once

#include "tools/ToolServices.h"
#include "transfer/WorkerQueue.h"
#include "transfer/WorkerThread.h"

#include <functional>

namespace toolfiles {

// Waits until the queued Worker has returned, serving the window at least once meanwhile; a
// Cancel pressed there calls CancelAll (the worker waited for and those queued behind it).
inline void WaitForQueued(TToolUi &Ui, TWorkerQueue &Queue, const TWorkerThread &Worker,
                          const std::function<void()> &CancelAll)
{
    auto serve = [&] {
        Ui.ProcessEvents();
        if (Ui.Stopped())
            CancelAll();
    };
    serve();
    while (!Queue.WaitFor(&Worker, 10))
        serve();
}

} // namespace toolfiles
