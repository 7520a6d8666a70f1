#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace kelvane::espeak {

// espeak-ng keeps global state: it is started once per process (in retrieval mode: audio
// comes back through a callback) and never torn down. Every call into it holds `mutex()`.
bool ready();
// Sample rate of its audio; 0 when it could not start.
int sampleRate();
std::mutex& mutex();

// One installed voice as espeak-ng lists it; missing texts are empty.
struct Voice {
    std::string identifier;
    std::string name;
    // The main language of the voice ("en-gb").
    std::string language;
    // 1 male, 2 female, anything else unknown.
    int gender = 0;
};
// The installed voices; none when espeak-ng could not start.
std::vector<Voice> voices();

} // namespace kelvane::espeak
