/*
 * Lowers and restores the scheduling of the calling thread, so both functions must run on the same
 * thread, with the returned record carried between them.
 */
#include "ThreadPriorityChange.h"

#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace win {

ThreadPriorityChange lowerThreadPriority(QThread::Priority priority)
{
    ThreadPriorityChange change;
    if (priority == QThread::IdlePriority) {
        sched_param p{};
        change.idle = pthread_setschedparam(pthread_self(), SCHED_IDLE, &p) == 0;
    } else if (priority == QThread::LowestPriority || priority == QThread::LowPriority) {
        const pid_t tid = pid_t(::syscall(SYS_gettid));
        // -1 is also a valid nice value, so only errno, cleared beforehand, reveals a failure.
        errno = 0;
        change.oldNice = getpriority(PRIO_PROCESS, tid);
        // From nice 0, lowest gives 10 and low gives 5.
        if (errno == 0
            && setpriority(PRIO_PROCESS, tid, change.oldNice + (priority == QThread::LowestPriority ? 10 : 5)) == 0)
            change.niced = true;
    }
    return change;
}

bool restoreThreadPriority(const ThreadPriorityChange &change)
{
    if (change.idle) {
        sched_param p{};
        pthread_setschedparam(pthread_self(), SCHED_OTHER, &p);
    }
    return !change.niced || setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), change.oldNice) == 0;
}

} // namespace win
