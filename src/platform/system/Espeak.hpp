#pragma once

#include <mutex>

namespace kelvane::espeak {

// espeak-ng keeps global state: it is started once per process (in retrieval mode: audio
// comes back through a callback) and never torn down. Every call into it holds `mutex()`.
bool ready();
// Sample rate of its audio; 0 when it could not start.
int sampleRate();
std::mutex& mutex();

} // namespace kelvane::espeak
