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

std::vector<Voice> voices()
{
    std::vector<Voice> out;
    if (!ready()) return out;
    std::lock_guard lock(mutex());
    const espeak_VOICE** list = espeak_ListVoices(nullptr);
    for (; list && *list; ++list) {
        const espeak_VOICE* v = *list;
        Voice voice;
        voice.identifier = v->identifier ? v->identifier : "";
        voice.name = v->name ? v->name : "";
        // `languages` is a list of (priority byte, name) pairs; the first is the main one.
        voice.language = v->languages && v->languages[0] ? v->languages + 1 : "";
        voice.gender = v->gender;
        out.push_back(std::move(voice));
    }
    return out;
}

} // namespace kelvane::espeak
