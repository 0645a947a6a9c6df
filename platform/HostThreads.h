// Threads that nobody joins: the program's workers end on their own, often just as the program
// itself ends.
#pragma once

#include <functional>

namespace win {

// Runs body on a detached thread. When body returns, the thread lets go of its OpenSSL state
// before it ends; a thread that returns once the program's exit has begun stays parked until
// the process is gone. Either way no thread frees its OpenSSL state while the exit frees
// OpenSSL's own (a crash at the very end of the program otherwise, now and then).
void startDetachedThread(std::function<void()> body);

} // namespace win
