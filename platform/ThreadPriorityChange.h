// Lowering the calling thread's priority for low-priority work, and undoing it. Raising a
// priority needs privileges, so normal and higher priorities leave the thread as it is.
#pragma once

#include <QThread>

namespace win {

// What lowerThreadPriority changed, for restoreThreadPriority.
struct ThreadPriorityChange
{
    bool idle = false;  // moved to the idle scheduling class
    bool niced = false; // nice value raised from oldNice
    int oldNice = 0;
};

// Idle priority: the idle scheduling class; lowest and low: nice +10 and +5.
ThreadPriorityChange lowerThreadPriority(QThread::Priority priority);
// Undoes the change; false when the thread could not get its old priority back (an
// unprivileged thread cannot lower its nice value again).
bool restoreThreadPriority(const ThreadPriorityChange &change);

} // namespace win
