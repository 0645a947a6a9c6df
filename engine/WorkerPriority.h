// The host thread priority of the run's copy workers: the copy threads, the zip writer's threads
// and, through them, the number of threads that compress one large file.
#pragma once

#include "foundation/ThreadPriority.h"

#include <QThread>

inline QThread::Priority HostThreadPriority(TThreadPriority Priority)
{
    switch (Priority) {
    case TThreadPriority::Idle: return QThread::IdlePriority;
    case TThreadPriority::Lowest: return QThread::LowestPriority;
    case TThreadPriority::Lower: return QThread::LowPriority;
    case TThreadPriority::Higher: return QThread::HighPriority;
    case TThreadPriority::Highest: return QThread::HighestPriority;
    case TThreadPriority::TimeCritical: return QThread::TimeCriticalPriority;
    default: return QThread::NormalPriority;
    }
}
