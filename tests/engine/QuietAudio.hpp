#pragma once

// Sounds that are not speech (silence, room noise, applause, organ, congregational singing,
// recorded music) made as 16 kHz recordings and replayed through the whole chain: the replay
// input, the recognizer the sermon language gets (PocketSphinx for English, Whisper for
// German), the sound gate and the session's commit. What the phones would get is counted:
// committed sentences, partial lines and provisional lines. The suite's short test and the
// benchmark's ten minutes share it; it needs no test framework.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/control/AudienceController.hpp"
#include "core/translation/FakeTranslator.hpp"
#include "engine/SessionRig.hpp"
#include "platform/media/ReplayInput.hpp"
#include "platform/speech/OnDeviceRecognizer.hpp"
#include "platform/speech/SpeechModels.hpp"
#include "platform/speech/WhisperModels.hpp"

namespace kelvane::test::quiet {

namespace fs = std::filesystem;

enum class Sound { silence, roomNoise, applause, organ, singing, music };

inline const char* name(Sound sound)
{
    switch (sound) {
    case Sound::silence: return "silence";
    case Sound::roomNoise: return "room_noise";
    case Sound::applause: return "applause";
    case Sound::organ: return "organ";
    case Sound::singing: return "singing";
    case Sound::music: return "music";
    }
    return "?";
}

inline const std::vector<Sound>& allSounds()
{
    static const std::vector<Sound> all{Sound::silence, Sound::roomNoise, Sound::applause,
                                        Sound::organ,   Sound::singing,   Sound::music};
    return all;
}

inline const fs::path soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
// Instrumental music as recorded, from Debian's asc-music.
inline const fs::path recordedMusic = "/usr/share/games/asc/music/frontiers.mp3";

inline double rms(const std::vector<std::int16_t>& samples)
{
    double sum = 0;
    for (auto s : samples) sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// Scales to an RMS level in dBFS (full scale 32768).
inline void scaleTo(std::vector<double>& samples, double dbfs)
{
    double sum = 0;
    for (double s : samples) sum += s * s;
    const double now = std::sqrt(sum / double(std::max<std::size_t>(samples.size(), 1)));
    if (now <= 0) return;
    const double gain = std::pow(10.0, dbfs / 20) * 32768 / now;
    for (double& s : samples) s *= gain;
}

inline std::vector<std::int16_t> toPCM(const std::vector<double>& samples)
{
    std::vector<std::int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(std::lround(samples[i]), -32768L, 32767L));
    return out;
}

// Pink noise (Paul Kellet's filter over white noise), as a quiet room's ventilation and hum.
inline std::vector<std::int16_t> pinkNoise(std::size_t count, double dbfs, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> white(0, 1);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    std::vector<double> out(count);
    for (auto& s : out) {
        const double w = white(random);
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        s = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        b6 = w * 0.115926;
    }
    scaleTo(out, dbfs);
    return toPCM(out);
}

// Applause: claps of bright noise bursts decaying in a few milliseconds, a hall's worth of
// hands (30 claps a second) alternating every 20 s with a few people clapping hard (6 a second).
inline std::vector<std::int16_t> applause(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> white(0, 1);
    std::uniform_real_distribution<double> unit(0, 1);
    std::lognormal_distribution<double> loudness(0, 0.5);
    std::vector<double> out(count, 0.0);
    const double rate = 16000;
    double t = 0;
    while (t < double(count) / rate) {
        const bool hall = int(t / 20) % 2 == 0;
        const double perSecond = hall ? 30 : 6;
        t += -std::log(1 - unit(random)) / perSecond;
        const auto at = static_cast<std::size_t>(t * rate);
        const double decay = (0.004 + 0.008 * unit(random)) * rate;
        const double amplitude = loudness(random) * (hall ? 1.0 : 3.0);
        double previous = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(decay * 6) && at + i < count; ++i) {
            const double w = white(random);
            // A first difference takes the low end away: a clap is bright.
            out[at + i] += amplitude * (w - 0.7 * previous) * std::exp(-double(i) / decay);
            previous = w;
        }
    }
    scaleTo(out, -20);
    return toPCM(out);
}

// A standard MIDI file of `seconds` of a four-part chorale in C major at 60 beats a minute: each
// chord a beat, the chords on `program` (General MIDI, from 0), the tune above them on
// `tuneProgram` when it is 0 or more.
inline std::string choraleMIDI(double seconds, int program, int tuneProgram)
{
    static const int chords[][4] = {{48, 55, 64, 72}, {53, 57, 65, 72}, {55, 59, 62, 71}, {48, 55, 64, 72},
                                    {45, 57, 64, 72}, {50, 57, 65, 69}, {55, 59, 62, 67}, {48, 55, 64, 67}};
    static const int tune[] = {72, 72, 71, 72, 76, 74, 74, 72};
    std::string track;
    auto varlen = [&](std::uint32_t v) {
        char bytes[5];
        int n = 0;
        bytes[n++] = char(v & 0x7f);
        while (v >>= 7) bytes[n++] = char((v & 0x7f) | 0x80);
        while (n) track += bytes[--n];
    };
    auto event = [&](std::uint32_t delta, std::initializer_list<int> bytes) {
        varlen(delta);
        for (int b : bytes) track += char(b);
    };
    event(0, {0xff, 0x51, 0x03, 0x0f, 0x42, 0x40}); // a beat a second
    event(0, {0xc0, program});
    if (tuneProgram >= 0) event(0, {0xc1, tuneProgram});
    const int ticks = 480;
    const int beats = int(seconds);
    for (int beat = 0; beat < beats; ++beat) {
        const auto& chord = chords[beat % 8];
        for (int i = 0; i < 4; ++i) event(0, {0x90, chord[i], 80});
        if (tuneProgram >= 0) event(0, {0x91, tune[beat % 8], 96});
        for (int i = 0; i < 4; ++i) event(i == 0 ? ticks - 10 : 0, {0x80, chord[i], 0});
        if (tuneProgram >= 0) event(0, {0x81, tune[beat % 8], 0});
        event(10, {0xff, 0x01, 0x00}); // an empty text event carries the short gap between chords
    }
    event(0, {0xff, 0x2f, 0x00});
    auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    std::string file = "MThd" + be32(6) + std::string("\x00\x00\x00\x01\x01\xe0", 6);
    return file + "MTrk" + be32(std::uint32_t(track.size())) + track;
}

// Runs a command; true when it exits with 0.
inline bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Any media file as 16 kHz mono samples, by ffmpeg; empty when it cannot be read.
inline std::vector<std::int16_t> decoded(const fs::path& file, double seconds, const fs::path& scratch)
{
    const auto raw = scratch / (file.stem().string() + ".s16");
    char length[32];
    std::snprintf(length, sizeof length, "%.3f", seconds);
    if (!run("ffmpeg -nostdin -y -v error -i '" + file.string() + "' -t " + length + " -ac 1 -ar 16000 -f s16le '" +
             raw.string() + "'"))
        return {};
    std::ifstream in(raw, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    fs::remove(raw);
    return out;
}

// Repeats `part` to `count` samples.
inline std::vector<std::int16_t> looped(const std::vector<std::int16_t>& part, std::size_t count)
{
    std::vector<std::int16_t> out;
    out.reserve(count);
    while (!part.empty() && out.size() < count)
        out.insert(out.end(), part.begin(), part.begin() + std::ptrdiff_t(std::min(part.size(), count - out.size())));
    return out;
}

inline std::vector<std::int16_t> rendered(double seconds, int program, int tuneProgram, const fs::path& scratch)
{
    const auto midi = scratch / ("chorale-" + std::to_string(program) + ".mid");
    const auto wav = scratch / ("chorale-" + std::to_string(program) + ".wav");
    std::ofstream(midi, std::ios::binary) << choraleMIDI(seconds + 2, program, tuneProgram);
    if (!run("fluidsynth -ni -q -g 0.8 -r 16000 -F '" + wav.string() + "' '" + soundFont.string() + "' '" +
             midi.string() + "'"))
        return {};
    auto out = decoded(wav, seconds, scratch);
    fs::remove(midi);
    fs::remove(wav);
    return out;
}

struct Audio {
    std::vector<std::int16_t> samples;
    // Why the sound cannot be made here (a tool or a file missing); empty when it was.
    std::string missing;
};

// `seconds` of the sound. The project's fixtures are read from `fixtures` (tests/data/sound).
inline Audio make(Sound sound, double seconds, const fs::path& fixtures, const fs::path& scratch)
{
    const auto count = static_cast<std::size_t>(seconds * 16000);
    Audio audio;
    switch (sound) {
    case Sound::silence: audio.samples.assign(count, 0); break;
    case Sound::roomNoise: audio.samples = pinkNoise(count, -34, 7); break;
    case Sound::applause: audio.samples = applause(count, 11); break;
    case Sound::organ:
        if (!fs::exists(soundFont)) return {{}, "fluid-soundfont-gm fehlt"};
        audio.samples = rendered(seconds, 19, -1, scratch); // Church Organ
        if (audio.samples.empty()) audio.missing = "fluidsynth fehlt";
        break;
    case Sound::singing: {
        // A congregation: choir voices on the tune over the organ, then the held vowels of the
        // project's fixtures (sung alone and over music), in turns of 20 s.
        if (!fs::exists(soundFont)) return {{}, "fluid-soundfont-gm fehlt"};
        const auto hymn = rendered(seconds, 19, 52, scratch); // organ, Choir Aahs
        if (hymn.empty()) return {{}, "fluidsynth fehlt"};
        auto vowels = decoded(fixtures / "singing-test-0.wav", 60, scratch);
        const auto over = decoded(fixtures / "singingmusic-test-0.wav", 60, scratch);
        vowels.insert(vowels.end(), over.begin(), over.end());
        const auto held = looped(vowels, count);
        const std::size_t turn = 20 * 16000;
        for (std::size_t at = 0; at < count; ++at) {
            const bool hymnTurn = (at / turn) % 2 == 0;
            audio.samples.push_back(hymnTurn ? (at < hymn.size() ? hymn[at] : 0) : held[at]);
        }
        break;
    }
    case Sound::music:
        if (!fs::exists(recordedMusic)) return {{}, "asc-music fehlt"};
        audio.samples = looped(decoded(recordedMusic, seconds, scratch), count);
        if (audio.samples.empty()) audio.missing = "ffmpeg fehlt";
        break;
    }
    return audio;
}

// The LibriVox clips of Debian's pocketsphinx-testdata, each followed by 1.5 s of silence that
// closes its sentence; empty without them.
inline std::vector<std::int16_t> librivox(const fs::path& scratch)
{
    const fs::path folder = "/usr/share/pocketsphinx/test/data/librivox";
    std::vector<std::int16_t> out;
    std::ifstream ids(folder / "fileids");
    std::string id;
    while (std::getline(ids, id)) {
        if (id.empty()) continue;
        const auto clip = decoded(folder / (id + ".wav"), 60, scratch);
        if (clip.empty()) return {};
        out.insert(out.end(), clip.begin(), clip.end());
        out.insert(out.end(), 24000, 0);
    }
    return out;
}

// What reached the phones.
struct Counts {
    int sentences = 0;
    int partials = 0;
    int provisionals = 0;
    // Sentences the gate held back (logged, never sent).
    int heldBack = 0;
    std::int64_t droppedChunks = 0;
    // The texts sent, the first few of each kind.
    std::vector<std::string> sentenceTexts;
    std::vector<std::string> partialTexts;
    bool finished = false;
    // The service's log at the end.
    std::vector<std::string> log;
};

struct Replay {
    // "en" (PocketSphinx) or "de" (Whisper).
    std::string language = "en";
    // The Whisper model file for German.
    fs::path whisperModel;
    double speed = 1;
    bool soundGate = true;
};

// Plays the recording through a session as a service with a reader of the sermon language and
// one of another language (which asks for provisional lines), and counts what they got.
inline Counts replay(const fs::path& wav, const Replay& how, std::chrono::seconds guard)
{
    SessionRig rig;
    const fs::path models = rig.dir / "models";
    fs::create_directories(models);
    if (!how.whisperModel.empty()) fs::create_symlink(how.whisperModel, models / how.whisperModel.filename());
    const std::string other = how.language == "en" ? "de" : "en";
    rig.build(
        std::string(R"({"sourceLanguage": ")") + how.language +
            R"(", "sourceDefaultsVersion": 1, "translatorEngine": "fake", "translationTimeout": 5,)" +
            R"( "speed": {"provisionalText": true}, "soundGate": )" + (how.soundGate ? "true" : "false") + "}",
        [&](LiveSessionConfig& c) {
            c.audioSource = std::make_shared<ReplayInput>(wav, how.speed);
            c.provisionalTranslator = std::make_shared<FakeTranslator>(rig.io.get_executor(), "Vorläufig");
            if (how.language == "de")
                c.recognizer = std::make_shared<OnDeviceRecognizer>(
                    true, OnDeviceRecognizer::Log{},
                    std::make_shared<SpeechModels>(std::vector<fs::path>{"/usr/share/pocketsphinx/model"}),
                    OnDeviceRecognizer::DecoderFactory{}, ClockPtr{}, std::make_shared<WhisperModels>(models));
        },
        false);
    rig.await([&] { return rig.session->roles().get<AudienceController>()->clientConnected(how.language, false); });
    rig.await([&] { return rig.session->roles().get<AudienceController>()->clientConnected(other, false); });
    rig.await([&] { return rig.session->start(); });
    Counts counts;
    counts.finished = rig.runUntil([&] { return rig.logged("Audioquelle beendet"); }, guard);
    rig.runUntil([] { return false; }, std::chrono::milliseconds(500));
    for (const auto& s : rig.all<PipelineEvent::Sentence>()) {
        ++counts.sentences;
        if (counts.sentenceTexts.size() < 20) counts.sentenceTexts.push_back(s.value.text);
    }
    for (const auto& p : rig.all<PipelineEvent::Partial>()) {
        if (p.text.empty()) continue;
        ++counts.partials;
        if (counts.partialTexts.size() < 20) counts.partialTexts.push_back(p.text);
    }
    for (const auto& p : rig.all<PipelineEvent::Provisional>())
        if (!p.text.empty()) ++counts.provisionals;
    rig.onSession([&] {
        counts.heldBack = rig.probe().commits().gateDropped;
        counts.droppedChunks = rig.probe().pipeline().droppedChunks;
    });
    counts.log = rig.logMessages();
    (void)0;
    rig.await([&] { return rig.session->stop(); });
    return counts;
}

} // namespace kelvane::test::quiet
