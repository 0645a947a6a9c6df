// Waiting for a worker that a tool handed to one of its copy queues.
#pragma once

#include "tools/ToolServices.h"
#include "transfer/WorkerQueue.h"
#include "transfer/WorkerThread.h"

#include <QElapsedTimer>

#include <algorithm>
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

// For the Count oldest of Queued (entries with the Queue they went to, oldest first): a queue
// runs its workers in order, so WaitOne is called only for the last of them in each queue, not
// for each one (with the walk ahead of the queues, the owner then sleeps once per queue for a
// batch of them instead of once for every file).
template <class Entries, class Wait>
void WaitForOldestQueued(Entries &Queued, size_t Count, Wait &&WaitOne)
{
    Count = std::min(Count, size_t(Queued.size()));
    for (size_t i = Count; i-- > 0;) {
        bool last = true;
        for (size_t j = i + 1; j < Count && last; ++j)
            last = Queued[j].Queue != Queued[i].Queue;
        if (last)
            WaitOne(Queued[i]);
    }
}

} // namespace toolfiles
