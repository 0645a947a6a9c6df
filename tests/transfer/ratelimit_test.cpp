// The run's speed limit on one clock: what a charge costs, no credit for idle time, and a wait
// that a stop request ends within a slice.
#include "transfer/RateLimit.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(RateLimit, ChargesOnOneClockWithoutCreditForIdleTime)
{
    struct Row
    {
        int kBytes;
        bool decimal;
        qint64 bytes;
    } rows[] = {{400, false, 409600}, {400, true, 400000}, {0, false, 0}, {-1, true, 0}};
    for (const Row &r : rows)
        EXPECT_EQ(TRateLimit::BytesPerSecond(r.kBytes, r.decimal), r.bytes) << r.kBytes;
    EXPECT_EQ(TRateLimit::ForRun(0, false), nullptr);

    TRateLimit limit(100000); // 100 kB/s: 10 ms per kB
    EXPECT_NEAR(double(limit.Charge(50000)), 500.0, 5.0);
    EXPECT_NEAR(double(limit.Charge(50000)), 1000.0, 5.0); // a second worker queues behind the first
    EXPECT_EQ(limit.Charge(0), 0);

    TRateLimit idle(1000000);
    QThread::msleep(50); // time nobody used earns no burst afterwards
    EXPECT_NEAR(double(idle.Charge(100000)), 100.0, 5.0);

    // a stop asked for ends the wait within a slice
    TRateLimit slow(1000);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(slow.Throttle(100000, [&] { return t.elapsed() > 30; }));
    EXPECT_LT(t.elapsed(), 200);
}

} // namespace
