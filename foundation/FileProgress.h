// Progress reports, cancel queries and the pause gate shared by the file workers and the
// stream encryption.
#pragma once

#include <QtGlobal>
#include <QMutex>
#include <QWaitCondition>
#include <functional>

// The operation a progress report belongs to.
enum class TFileAction {
    None,
    Copy,
    Compress,
    Uncompress,
    Encrypt,
    Decrypt,
    Verify,
    ZipVerify,
    AddVerify,
    FtpWrite,
    FtpRead,
    Scan,
    ZipCopy,
    SegmentCopy,
    Prepare
};

// (action, count, speed-limit flag). A negative count starts a phase whose total is minus the
// count (-1: no total); a count of zero or more is the number of bytes done in the phase.
using TFileProgressEvent = std::function<void(TFileAction AAction, qint64 ACount, bool ASpeedLimit)>;

// Cancel query: true means stop.
using TStatusEvent = std::function<bool()>;

// Manual-reset event: the pause gate of a worker. Created signalled; ResetEvent() closes the
// gate so that the next WaitFor() blocks until SetEvent() opens it again.
class TEvent
{
public:
    explicit TEvent(bool signalled = true) : m_set(signalled) {}
    void SetEvent()
    {
        QMutexLocker lock(&m_mutex);
        m_set = true;
        m_cond.wakeAll();
    }
    void ResetEvent()
    {
        QMutexLocker lock(&m_mutex);
        m_set = false;
    }
    bool IsSet() const
    {
        QMutexLocker lock(&m_mutex);
        return m_set;
    }
    // Waits until the event is signalled; a negative timeout waits for ever. True when signalled.
    bool WaitFor(int timeoutMs = -1)
    {
        QMutexLocker lock(&m_mutex);
        if (timeoutMs < 0) {
            while (!m_set)
                m_cond.wait(&m_mutex);
            return true;
        }
        QDeadlineTimer deadline(timeoutMs);
        while (!m_set) {
            if (!m_cond.wait(&m_mutex, deadline))
                return m_set;
        }
        return true;
    }

private:
    mutable QMutex m_mutex;
    QWaitCondition m_cond;
    bool m_set;
};
