#pragma once

// One budget of compute threads for the process. Whisper (speech) and llama.cpp (the on-device
// translator) each run ggml, whose workers spin at every barrier (for 0.2 ms before they sleep):
// two pools that together ask for more threads than the process has cores do not share the
// cores, they starve each other (four cores, 3 + 4 threads: a translator step took 600 ms instead
// of 20 and Whisper fell behind the sermon). So the two take their counts from one rule.

namespace kelvane {

struct ThreadShares {
    int whisper = 1;
    int translator = 1;
};

namespace ThreadBudget {

// The translator's count when it has the cores to itself: more did not make a step faster.
inline constexpr int translatorMost = 4;

// Threads each for `cores` usable cores and who is running. Alone, Whisper leaves one core for
// the rest of the program and the translator takes up to `translatorMost`; together their sum
// never exceeds `cores` (from five cores on, one stays for the program) and Whisper, which must
// keep up with the sermon, gets the larger part. Each gets at least one, so on a single core the
// two are two threads: nothing fewer can run both.
ThreadShares share(int cores, bool whisper, bool translator);

// The cores this process may run on (its affinity mask, as nproc counts them), not the machine's.
int usableCores();

// The engine says whether the on-device translator serves this service (its engine, the offline
// fallback or the provisional text), before the recognizer starts: Whisper takes its count once a
// recognition, so it has to leave the translator's share from the start.
void setTranslatorWanted(bool wanted);
bool translatorWanted();

// Held while a Whisper recognition runs; the translator takes its share beside it.
class WhisperRunning {
public:
    WhisperRunning();
    ~WhisperRunning();
    WhisperRunning(const WhisperRunning&) = delete;
    WhisperRunning& operator=(const WhisperRunning&) = delete;
};
bool whisperRunning();

// The counts for this moment: Whisper's for a recognition about to start, the translator's for
// a call about to start. KELVANELIVE_WHISPER_THREADS and KELVANELIVE_TRANSLATION_THREADS set them
// outright.
int whisperThreads();
int translatorThreads();

} // namespace ThreadBudget
} // namespace kelvane
