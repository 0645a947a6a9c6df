// Waiting for a condition in a test: checked every few milliseconds until it holds or the
// ceiling has passed. Tests wait for what they need with a generous ceiling instead of sleeping
// a fixed time, so they stay quick on an idle machine and still pass on a loaded one.
#pragma once

#include <functional>

namespace orvtest {

// The condition's last value: true as soon as it holds, false when timeoutMs passed without.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 60000);

} // namespace orvtest
