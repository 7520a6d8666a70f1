// Ten minutes each of silence, room noise, applause, organ, congregational singing and recorded
// music through the whole chain (replay input, recognizer, sound gate, commit), with English
// (PocketSphinx) and German (Whisper) as the sermon language: what reaches the phones.
// Counters: sentences committed, lines (partial and provisional lines) sent, held_back (the
// sentences the gate kept, logged), dropped_chunks (audio the recognizer could not take).
//
// KELVANE_QUIET_MINUTES sets the minutes of each sound (10), KELVANE_QUIET_SPEED the replay's
// speed; KELVANE_WHISPER_MODEL names the
// German model file (the hub's base model, converted; the German runs skip without it).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/QuietAudio.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
namespace quiet = test::quiet;

double minutes()
{
    const char* value = std::getenv("KELVANE_QUIET_MINUTES");
    const double m = value ? std::atof(value) : 10;
    return m > 0 ? m : 10;
}

// German runs on the Whisper model KELVANE_WHISPER_MODEL names; false (the run skipped) without one.
bool whisperModelFor(benchmark::State& state, const std::string& language, fs::path& model)
{
    if (language != "de") return true;
    const char* named = std::getenv("KELVANE_WHISPER_MODEL");
    if (!named || !fs::exists(named)) {
        state.SkipWithError("KELVANE_WHISPER_MODEL nennt kein Whisper-Modell");
        return false;
    }
    model = named;
    return true;
}

void quietAudio(benchmark::State& state, const std::string& language, quiet::Sound sound)
{
    fs::path model;
    if (!whisperModelFor(state, language, model)) return;
    test::TempDir scratch;
    const double seconds = minutes() * 60;
    const auto audio = quiet::make(sound, seconds, KELVANE_BENCH_SOUND, scratch.path());
    if (!audio.missing.empty()) {
        state.SkipWithError(audio.missing.c_str());
        return;
    }
    const auto wav = scratch.path() / "sound.wav";
    test::writeWAV(wav.string(), 16000, 1, audio.samples);
    quiet::Counts counts;
    // PocketSphinx keeps up at eight times real time here; Whisper base at two, on four threads.
    // KELVANE_QUIET_SPEED sets another: a recognizer that falls behind drops chunks
    // (dropped_chunks), and then its times no longer meet the gate's windows.
    double speed = language == "de" ? 2.0 : 8.0;
    if (const char* set = std::getenv("KELVANE_QUIET_SPEED"); set && std::atof(set) > 0) speed = std::atof(set);
    for (auto _ : state)
        counts = quiet::replay(wav, {language, model, speed, true},
                               std::chrono::seconds(static_cast<long>(seconds / speed * 3 + 60)));
    state.counters["sentences"] = counts.sentences;
    state.counters["lines"] = counts.partials + counts.provisionals;
    state.counters["held_back"] = counts.heldBack;
    state.counters["dropped_chunks"] = static_cast<double>(counts.droppedChunks);
    if (!counts.finished) state.SkipWithError("the replay did not end in time");
    for (const auto& text : counts.sentenceTexts) std::cerr << "  Satz: " << text << "\n";
    for (const auto& text : counts.partialTexts) std::cerr << "  Zwischentext: " << text << "\n";
    for (const auto& line : counts.log)
        if (line.starts_with("Spracherkennung: Whisper") || line.starts_with("Rede/Gesang-Erkennung hält"))
            std::cerr << "  Log: " << line << "\n";
}

// The first 24 of the ktuberling-data German speaker's words (a real voice, one word a file),
// each followed by 1.5 s of silence that closes its sentence; empty without them.
std::vector<std::int16_t> germanWords(const fs::path& scratch)
{
    const fs::path folder = "/usr/share/ktuberling/sounds/de";
    std::vector<fs::path> files;
    if (fs::exists(folder))
        for (const auto& f : fs::directory_iterator(folder))
            if (f.path().extension() == ".ogg") files.push_back(f.path());
    std::sort(files.begin(), files.end());
    // About a minute: Whisper base is to keep up with it in real time on a busy machine.
    if (files.size() > 24) files.resize(24);
    std::vector<std::int16_t> out;
    for (const auto& file : files) {
        const auto word = quiet::decoded(file, 10, scratch);
        if (word.empty()) return {};
        out.insert(out.end(), word.begin(), word.end());
        out.insert(out.end(), 24000, 0);
    }
    return out;
}

// Real speech through the same chain with the gate on and then off: the gate is to hold back
// none of it (held_back) and to let as many sentences through as come without it. English: the
// LibriVox clips through PocketSphinx; German: ktuberling's speaker through Whisper.
void realSpeech(benchmark::State& state, const std::string& language)
{
    fs::path model;
    if (!whisperModelFor(state, language, model)) return;
    test::TempDir scratch;
    const auto audio = language == "de" ? germanWords(scratch.path()) : quiet::librivox(scratch.path());
    if (audio.empty()) {
        state.SkipWithError(language == "de" ? "ktuberling-data fehlt" : "pocketsphinx-testdata fehlt");
        return;
    }
    const auto wav = scratch.path() / "speech.wav";
    test::writeWAV(wav.string(), 16000, 1, audio);
    const double seconds = static_cast<double>(audio.size()) / 16000;
    // Real time: the gate's windows and the recognizer's times as a service has them.
    quiet::Counts on, off;
    // Whisper may fall behind on a busy machine: the guard leaves it six times the audio.
    const auto guard = std::chrono::seconds(static_cast<long>(seconds * 6 + 120));
    for (auto _ : state) {
        on = quiet::replay(wav, {language, model, 1.0, true}, guard);
        off = quiet::replay(wav, {language, model, 1.0, false}, guard);
    }
    state.counters["sentences_on"] = on.sentences;
    state.counters["sentences_off"] = off.sentences;
    state.counters["held_back"] = on.heldBack;
    state.counters["dropped_chunks"] = static_cast<double>(on.droppedChunks + off.droppedChunks);
    for (const auto& line : on.log)
        if (line.starts_with("Rede/Gesang-Erkennung hält")) std::cerr << "  Log: " << line << "\n";
    for (const auto* run : {&on, &off}) {
        std::cerr << (run == &on ? "  gate on: " : "  gate off: ") << run->sentences << " sentences, "
                  << run->droppedChunks << " chunks dropped:";
        for (const auto& text : run->sentenceTexts) std::cerr << " „" << text << "“";
        std::cerr << "\n";
    }
    if (!on.finished || !off.finished) state.SkipWithError("the replay did not end in time");
}

const bool registered = [] {
    for (const std::string language : {"en", "de"})
        for (const auto sound : quiet::allSounds())
            benchmark::RegisterBenchmark(("BM_QuietAudio/" + language + "/" + quiet::name(sound)).c_str(),
                                         [language, sound](benchmark::State& s) { quietAudio(s, language, sound); })
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
    for (const std::string language : {"en", "de"})
        benchmark::RegisterBenchmark(("BM_GateRealSpeech/" + language).c_str(),
                                     [language](benchmark::State& s) { realSpeech(s, language); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    return true;
}();

} // namespace
} // namespace kelvane
