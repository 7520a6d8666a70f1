#include "platform/system/ThreadBudget.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

namespace kelvane::ThreadBudget {

namespace {

std::atomic<bool> wanted{false};
std::atomic<int> whisperRecognitions{0};

// A count the operator set outright, for finding out what a machine needs.
std::optional<int> setInEnvironment(const char* name)
{
    const char* set = std::getenv(name);
    if (!set) return std::nullopt;
    char* end = nullptr;
    long n = std::strtol(set, &end, 10);
    if (end != set && *end == '\0' && n >= 1 && n <= 256) return int(n);
    return std::nullopt;
}

} // namespace

ThreadShares share(int cores, bool whisper, bool translator)
{
    cores = std::max(1, cores);
    ThreadShares out;
    if (whisper && translator) {
        // Whisper decodes all the time and the translator only at a sentence's end, so Whisper's
        // lag is most of a sentence's way to the phones: on four cores 3 + 1 brought French to
        // the phones in 2.9 s at the median where 2 + 2 took 5.3 s. The translator gets more
        // once Whisper has three; from five cores on one core is kept for audio, the server and
        // the window.
        out.translator = std::clamp((cores - 2) / 2, 1, translatorMost);
        out.whisper = std::max(1, cores - out.translator - (cores > 4 ? 1 : 0));
        return out;
    }
    out.whisper = std::max(1, cores - 1);
    out.translator = std::min(cores, translatorMost);
    return out;
}

int usableCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

void setTranslatorWanted(bool on) { wanted.store(on); }
bool translatorWanted() { return wanted.load(); }

WhisperRunning::WhisperRunning() { whisperRecognitions.fetch_add(1); }
WhisperRunning::~WhisperRunning() { whisperRecognitions.fetch_sub(1); }
bool whisperRunning() { return whisperRecognitions.load() > 0; }

int whisperThreads()
{
    if (auto n = setInEnvironment("KELVANELIVE_WHISPER_THREADS")) return *n;
    return share(usableCores(), true, translatorWanted()).whisper;
}

int translatorThreads()
{
    if (auto n = setInEnvironment("KELVANELIVE_TRANSLATION_THREADS")) return *n;
    return share(usableCores(), whisperRunning(), true).translator;
}

} // namespace kelvane::ThreadBudget
