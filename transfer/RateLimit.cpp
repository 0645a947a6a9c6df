/*
 * Keeps one due time per limit, which Charge moves forward under the lock; Throttle sleeps outside
 * it, so waiting workers do not block each other's charges.
 */
#include "transfer/RateLimit.h"

#include <QMutexLocker>
#include <QThread>

TRateLimit::TRateLimit(qint64 BytesPerSecond) : m_rate(qMax<qint64>(1, BytesPerSecond))
{
    m_clock.start();
}

qint64 TRateLimit::Charge(qint64 Bytes)
{
    if (Bytes <= 0)
        return 0;
    QMutexLocker lock(&m_lock);
    const qint64 now = m_clock.nsecsElapsed();
    // Bytes * 1e9 / rate without overflow for any block size a worker reports.
    const qint64 cost = qint64(double(Bytes) * 1e9 / double(m_rate));
    // At 1000000 bytes per second, two immediate charges of 500000 bytes return about 500 and 1000
    // ms.
    m_dueNs = qMax(m_dueNs, now) + cost;
    // A wait below one millisecond returns 0, but its nanoseconds stay in m_dueNs and count for
    // later blocks.
    return (m_dueNs - now) / 1000000;
}

bool TRateLimit::Throttle(qint64 Bytes, const std::function<bool()> &Stop, int SliceMs)
{
    qint64 wait = Charge(Bytes);
    if (wait <= 0)
        return true;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < wait) {
        if (Stop && Stop())
            return false;
        // The lower bound covers a wait that runs out after the loop's check.
        QThread::msleep(quint64(qBound(qint64(1), wait - waited.elapsed(), qint64(SliceMs))));
    }
    return true;
}

qint64 TRateLimit::BytesPerSecond(int KBytesPerSecond, bool DecimalSizes)
{
    return KBytesPerSecond > 0 ? qint64(KBytesPerSecond) * (DecimalSizes ? 1000 : 1024) : 0;
}

std::shared_ptr<TRateLimit> TRateLimit::ForRun(int KBytesPerSecond, bool DecimalSizes)
{
    const qint64 rate = BytesPerSecond(KBytesPerSecond, DecimalSizes);
    return rate > 0 ? std::make_shared<TRateLimit>(rate) : nullptr;
}
