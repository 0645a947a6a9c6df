// TRateLimit: the transfer speed limit of a run, shared by every worker that copies for it.
//
// A worker charges the bytes of each block it reports and waits, in its own thread, for the
// time the limit gives those bytes; the owner's thread never waits for it. The time is counted
// on one clock for the whole run, so workers one after the other (or, rarely, side by side)
// together stay at the limit. A pause or a gap between files earns no credit: after it the
// next block waits as long as it takes at the limit, never less.
#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QtGlobal>

#include <functional>
#include <memory>

class TRateLimit
{
public:
    // BytesPerSecond > 0.
    explicit TRateLimit(qint64 BytesPerSecond);

    qint64 Rate() const { return m_rate; }
    // Charges Bytes to the run; the result is how many milliseconds the caller must wait before
    // it goes on (0 when the limit leaves room).
    qint64 Charge(qint64 Bytes);
    // Charges Bytes and waits the time it costs in slices of at most SliceMs, asking Stop
    // between them; false when Stop ended the wait early.
    bool Throttle(qint64 Bytes, const std::function<bool()> &Stop, int SliceMs = 10);

    // The limit in bytes per second for a limit given in kilobytes per second: the kilobyte is
    // the one the program shows sizes and speeds in (1000 bytes with decimal sizes, else 1024),
    // so that the speed shown at the limit reads as the limit that was set. 0: no limit.
    static qint64 BytesPerSecond(int KBytesPerSecond, bool DecimalSizes);
    // A limit for the run, or none for 0.
    static std::shared_ptr<TRateLimit> ForRun(int KBytesPerSecond, bool DecimalSizes);

private:
    const qint64 m_rate;
    QMutex m_lock;
    QElapsedTimer m_clock;
    qint64 m_dueNs = 0; // when the bytes charged so far have had their time
};
