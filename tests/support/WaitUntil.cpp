/*
 * Polls a condition until it holds or time runs out.
 */
#include "WaitUntil.h"

#include <QDeadlineTimer>
#include <QThread>

namespace orvtest {

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // Checked once more, since it may have become true meanwhile.
        if (deadline.hasExpired())
            return condition();
        QThread::msleep(10);
    }
    return true;
}

} // namespace orvtest
