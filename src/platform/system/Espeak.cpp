#include "platform/system/Espeak.hpp"

#include <espeak-ng/speak_lib.h>

namespace kelvane::espeak {

namespace {

int startedRate()
{
    static std::once_flag once;
    static int rate = 0;
    std::call_once(once, [] {
        const int r = espeak_Initialize(AUDIO_OUTPUT_RETRIEVAL, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        rate = r > 0 ? r : 0;
    });
    return rate;
}

} // namespace

bool ready() { return startedRate() > 0; }

int sampleRate() { return startedRate(); }

std::mutex& mutex()
{
    static std::mutex m;
    return m;
}

} // namespace kelvane::espeak
