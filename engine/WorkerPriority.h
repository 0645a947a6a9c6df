// The host thread priority of the run's copy workers: the copy threads, the zip writer's threads
// and, through them, the number of threads that compress one large file.
#pragma once

#include "foundation/ThreadPriority.h"

#include <QThread>

inline QThread::Priority HostThreadPriority(TThreadPriority Priority)
{
    switch (Priority) {
    case tpIdle: return QThread::IdlePriority;
    case tpLowest: return QThread::LowestPriority;
    case tpLower: return QThread::LowPriority;
    case tpHigher: return QThread::HighPriority;
    case tpHighest: return QThread::HighestPriority;
    case tpTimeCritical: return QThread::TimeCriticalPriority;
    default: return QThread::NormalPriority;
    }
}
