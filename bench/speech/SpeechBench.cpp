// Word accuracy and latency of the program's own recognizers on real weights, through the
// streaming path a service uses (StreamTranscriber over WhisperDecoder or PocketSphinxDecoder):
//   BM_SpeechGerman/MODEL/VOICE/threads:N  the German sermon of sermon-de.txt (48 sentences,
//     about six minutes), each sentence spoken by VOICE and followed by 1.5 s of silence
//   BM_SpeechEnglish/MODEL/threads:4        the five LibriVox clips of pocketsphinx-testdata
//   BM_SpeechEnglishPocketSphinx/fast:F      the same clips through PocketSphinx
//   BM_SpeechGermanRealWords/MODEL/threads:4 real German voices as Debian ships them: the word
//     cards of qabcs-data (the word is the file's name) and ktuberling-data's German speaker (no
//     transcript), each decoded alone with German forced; counters: kept (the share that the
//     decoder's drop rules keep), logprob_dropped (utterances that the mean log-probability rule
//     drops and the other rules would keep), min_logprob, nospeech_dropped, who (qabcs' words)
//   BM_SpeechPartialRepeats/MODEL/threads:4  the first 1, 2, 3 … s and the whole of each LibriVox
//     clip and each sermon sentence (pico), decoded alone as a partial or final sees it;
//     counters: probes, loops_en and loops_de (texts with a phrase said twice right after itself),
//     wer_en and wer_de of the whole sentences decoded alone, whole_decode_p50_s (a whole
//     sentence's decode) and first_token_p50_s (to its first token: the encoder and the prompt)
//   BM_SpeechFinalDecode/MODEL/threads:4  the same for the whole sentences alone: a final's decode
//     and its words without the live path around it
//   BM_SpeechSermon/MODEL/SET/VOICE/pause:P/threads:4  the sets as preached (sermon-de.txt, the
//     English sermon.txt, the liturgy liturgy-de.txt, and "lang": sermon-de.txt three times, about
//     16 minutes at 0.3 s), each sentence (without the voice's own quiet
//     before and after it) followed by P seconds of silence; with loops (lines in
//     which a word trigram comes more than four times) and repeated_lines (a line of four words
//     or more whose words are the line's before); the 1.5 s pause of the first voice also on
//     threads:2, for its words beside a timing run on four other cores
//   BM_SpeechOnePass/MODEL/SET/VOICE/pause:P  whisper.cpp's own one pass over the same audio
//   BM_SpeechEnglishContinuous/MODEL/threads:4  the LibriVox clips back to back, no pause
// Counters: who (word error rate over the normaliser of WordErrorRate.hpp), end_to_final_p50_s
// and _p95_s (end of a sentence's speech to its final, the audio fed in real time as a live
// input brings it), rtf (decoding seconds, partials and finals, per second of audio),
// partials_per_s (partial events per second of speech), final_changed (the share of finals
// whose words differ from the partial shown last before them), and for Whisper
// partials_stopped (partial decodes given up for a final's), partials_skipped (partials not
// decoded, the decodes having had their share of the time), partial_decodes, and
// candidates_discarded / _stopped (early finals the speech resumed after, and those stopped).
// The sets as preached also count split_sentences (a sentence whose words came out in two
// finals or more, two words or more in each) and end_to_sentence_p50_s / _p95_s (end of a
// sentence's speech to the final that brought its last word, so a sentence the decoder held
// over a cut counts with the final that let it go), and for Whisper held (sentences held over
// a cut), held_joined (of those, one final with what followed), held_probed and
// held_let_go_on_probe, held_probed_again and held_let_go_on_second_probe (the seam asked once
// more where the first probe did not let the sentence go), and agreed (sentences two partials
// agreed on, gone before their segment's end) and gap_partials (partials decoded for that after
// a short quiet). The same figures with line_ in front (line_wer, line_loops, line_repeated_lines,
// line_finals, line_split_sentences, line_end_to_sentence_p50_s / _p95_s) are those of the lines
// the session's sentence source cuts from the partials and finals: what the phones get.
//
// Models: ggml-tiny.bin, ggml-base.bin, ggml-base-q8_0.bin (the default), ggml-small.bin in
// KELVANE_BENCH_WHISPER_MODELS, else in
// the program's own models folder, where its download puts them (a missing file ends its rows
// with an error). Voices: pico2wave (libttspico-utils, de-DE; en-US and en-GB for English),
// espeak-ng with the MBROLA voices de6 and us1 (mbrola-de6, mbrola-us1) and espeak-ng's own
// German and English, piper's English; the audio is
// made on first use into KELVANE_BENCH_CACHE (default ~/.cache/kelvane-bench) and reused.

#include <fcntl.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <whisper.h>

#include "core/records/AudioChunk.hpp"
#include "core/speech/RepetitionLoop.hpp"
#include "core/text/EditDistance.hpp"
#include "core/text/PartialSegmenter.hpp"
#include "core/text/Text.hpp"
#include "platform/speech/PocketSphinxDecoder.hpp"
#include "platform/speech/SpeechModels.hpp"
#include "platform/speech/StreamTranscriber.hpp"
#include "platform/speech/WhisperDecoder.hpp"
#include "platform/speech/WhisperModel.hpp"
#include "speech/WordErrorRate.hpp"

extern char** environ;

namespace kelvane::bench {
namespace {

namespace fs = std::filesystem;
using Samples = std::vector<std::int16_t>;

constexpr int rate = 16000;
constexpr double sentenceGap = 1.5;
const fs::path librivox = "/usr/share/pocketsphinx/test/data/librivox";

fs::path cacheFolder()
{
    if (const char* set = std::getenv("KELVANE_BENCH_CACHE"); set && *set) return fs::path(set) / "speech";
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return fs::path(xdg) / "kelvane-bench" / "speech";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".cache" / "kelvane-bench" / "speech";
    return fs::temp_directory_path() / "kelvane-bench" / "speech";
}

std::optional<fs::path> modelFile(const std::string& name)
{
    const char* set = std::getenv("KELVANE_BENCH_WHISPER_MODELS");
    auto folder = set && *set ? fs::path(set) : SpeechModels::modelsFolder();
    auto file = folder / ("ggml-" + name + ".bin");
    if (!fs::exists(file)) return std::nullopt;
    return file;
}

// Runs a program without a shell (the texts go in as they are); true when it ended with 0.
bool run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Samples readRaw(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Samples samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Any audio file as 16 kHz mono samples, through ffmpeg into a raw file beside the cache.
std::optional<Samples> decodeAudio(const fs::path& input, const fs::path& raw)
{
    if (!fs::exists(raw)) {
        auto partial = fs::path(raw).concat(".part");
        if (!run({"ffmpeg", "-loglevel", "error", "-y", "-i", input.string(), "-ar", "16000", "-ac", "1", "-f", "s16le",
                  partial.string()}))
            return std::nullopt;
        fs::rename(partial, raw);
    }
    return readRaw(raw);
}

struct Voice {
    const char* name;
    // The command that writes the text's speech as a WAV file.
    std::function<std::vector<std::string>(const std::string& text, const std::string& wav)> command;
};

const std::vector<Voice>& voices()
{
    static const std::vector<Voice> all{
        {"pico", [](const std::string& t,
                    const std::string& w) { return std::vector<std::string>{"pico2wave", "-l", "de-DE", "-w", w, t}; }},
        {"mbrola",
         [](const std::string& t, const std::string& w) {
             return std::vector<std::string>{"espeak-ng", "-v", "mb-de6", "-w", w, t};
         }},
        {"espeak", [](const std::string& t,
                      const std::string& w) { return std::vector<std::string>{"espeak-ng", "-v", "de", "-w", w, t}; }},
    };
    return all;
}

// piper's English voice (rhasspy/piper-voices, en_US-ljspeech-medium from the Hugging Face hub)
// through bench/speech/piper, which makes its own venv with piper-tts from PyPI.
std::vector<std::string> piperCommand(const std::string& text, const std::string& wav)
{
    return {std::string(KELVANE_BENCH_SPEECH) + "/piper", wav, text};
}

const std::vector<Voice>& englishVoices()
{
    static const std::vector<Voice> all{
        {"pico-en",
         [](const std::string& t, const std::string& w) {
             return std::vector<std::string>{"pico2wave", "-l", "en-US", "-w", w, t};
         }},
        {"pico-gb",
         [](const std::string& t, const std::string& w) {
             return std::vector<std::string>{"pico2wave", "-l", "en-GB", "-w", w, t};
         }},
        // MBROLA's American voice us1 (mbrola-us1, scripts/install-deps).
        {"mbrola-us",
         [](const std::string& t, const std::string& w) {
             return std::vector<std::string>{"espeak-ng", "-v", "mb-us1", "-w", w, t};
         }},
        {"espeak-en",
         [](const std::string& t, const std::string& w) {
             return std::vector<std::string>{"espeak-ng", "-v", "en-us", "-w", w, t};
         }},
        {"piper-en", &piperCommand},
    };
    return all;
}

std::vector<std::string> lines(const char* file)
{
    std::ifstream in(fs::path(KELVANE_BENCH_SPEECH) / file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

std::vector<std::string> sermon()
{
    std::ifstream in(fs::path(KELVANE_BENCH_SPEECH) / "sermon-de.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Whether the 10 ms frame at `at` is above -50 dBFS, the level at which the Whisper decoder's
// gate hears a voice at all.
bool voicedFrame(const Samples& samples, std::size_t at)
{
    double energy = 0;
    for (std::size_t i = at; i < at + 160; ++i) energy += double(samples[i]) * samples[i];
    return 10 * std::log10(energy / 160 / (32768.0 * 32768.0) + 1e-12) > -50;
}

// Where the speech of a piece of audio ends: the end of its last voiced frame.
std::size_t speechEnd(const Samples& samples)
{
    std::size_t end = 0;
    for (std::size_t at = 0; at + 160 <= samples.size(); at += 160)
        if (voicedFrame(samples, at)) end = at + 160;
    return end;
}

// The piece from its first voiced frame to its last. A voice ends each sentence with a quiet of
// its own (Pico half a second, espeak-ng and MBROLA 0.3 s, piper 0.07 s), which would lie between
// the sentences on top of the pause the set is named for.
Samples voicedSpan(Samples samples)
{
    std::size_t start = 0;
    while (start + 160 <= samples.size() && !voicedFrame(samples, start)) start += 160;
    const std::size_t end = speechEnd(samples);
    if (end <= start) return {};
    samples.erase(samples.begin() + std::ptrdiff_t(end), samples.end());
    samples.erase(samples.begin(), samples.begin() + std::ptrdiff_t(start));
    return samples;
}

// Each sentence spoken by the voice, made once into the cache, without the quiet around it: the
// pause between two sentences is the one the set is named for.
std::optional<std::vector<Samples>> spoken(const Voice& voice, const std::vector<std::string>& sentences)
{
    auto folder = cacheFolder() / voice.name;
    fs::create_directories(folder);
    std::vector<Samples> out;
    for (const auto& sentence : sentences) {
        auto key = std::to_string(std::hash<std::string>{}(sentence));
        auto raw = folder / (key + ".raw");
        if (!fs::exists(raw)) {
            auto wav = folder / (key + ".wav");
            if (!run(voice.command(sentence, wav.string()))) return std::nullopt;
            auto decoded = decodeAudio(wav, raw);
            fs::remove(wav);
            if (!decoded) return std::nullopt;
        }
        out.push_back(voicedSpan(readRaw(raw)));
        if (out.back().empty()) return std::nullopt;
    }
    return out;
}

struct Clips {
    std::vector<Samples> audio;
    std::vector<std::string> references;
};

// The LibriVox clips with their transcription ("<s> words </s> (file)").
std::optional<Clips> librivoxClips()
{
    std::ifstream in(librivox / "transcription");
    Clips clips;
    fs::create_directories(cacheFolder() / "librivox");
    for (std::string line; std::getline(in, line);) {
        auto open = line.rfind('('), close = line.rfind(')');
        if (open == std::string::npos || close < open) continue;
        auto id = line.substr(open + 1, close - open - 1);
        auto text = line.substr(0, open);
        for (const char* mark : {"<s>", "</s>"})
            if (auto at = text.find(mark); at != std::string::npos) text.erase(at, std::string(mark).size());
        auto samples = decodeAudio(librivox / (id + ".wav"), cacheFolder() / "librivox" / (id + ".raw"));
        if (!samples) return std::nullopt;
        clips.audio.push_back(std::move(*samples));
        clips.references.push_back(text);
    }
    if (clips.audio.empty()) return std::nullopt;
    return clips;
}

struct Figures {
    std::string text;
    // Each final's text, one a line.
    std::vector<std::string> finals;
    std::vector<double> endToFinal;
    // Where each piece's speech ends on the audio's clock, and when each final came on it.
    std::vector<double> ends;
    std::vector<double> finalTimes;
    // The lines the session's sentence source cuts from the partials and finals, as the phones
    // get them, and when each came on the audio's clock.
    std::vector<std::string> lines;
    std::vector<double> lineTimes;
    double compute = 0;
    double audio = 0;
    double speech = 0;
    int partials = 0;
    int finalsAfterPartial = 0;
    int changedFinals = 0;
};

// KELVANE_BENCH_SPEECH_FEED=2 feeds the audio twice as fast as it plays, for a row's words on a
// machine without the time for all sets: the cuts come from the audio, so the words are those of
// a real-time run while the decoder keeps up (rtf, counted against the audio, below 0.5); the
// latencies of such a run mean nothing.
double feedRate()
{
    const char* given = std::getenv("KELVANE_BENCH_SPEECH_FEED");
    const double rate = given && *given ? std::atof(given) : 1.0;
    return rate > 0 ? rate : 1.0;
}

// The pieces one after the other, each followed by the gap, fed as a live input brings them: each
// 100 ms chunk is handed over at its end on the wall clock (the run takes as long as the audio),
// and later when the feeding thread is still busy with those before. Whisper's decodes run on a
// thread of their own meanwhile, so what a partial costs shows only where it holds up a final.
// `compute` gives the seconds of decoding so far (nothing: the time spent in the feeds).
Figures stream(SpeechDecoder& decoder, const std::vector<Samples>& pieces, SpeechLanguage language,
               const std::function<double()>& compute = {}, double gap = sentenceGap)
{
    const double sentenceGap = gap;
    const double feed = feedRate();
    using Clock = std::chrono::steady_clock;
    Samples all;
    std::vector<double> ends;
    Figures figures;
    for (const auto& piece : pieces) {
        ends.push_back(double(all.size() + speechEnd(piece)) / rate);
        figures.speech += double(speechEnd(piece)) / rate;
        all.insert(all.end(), piece.begin(), piece.end());
        all.resize(all.size() + std::size_t(sentenceGap * rate), 0);
    }
    figures.audio = double(all.size()) / rate;
    figures.ends = ends;

    std::optional<Clock::time_point> finalAt;
    Clock::time_point begin;
    std::string lastPartial;
    // Fed as the recognizer feeds the session's: a partial with a tick at its time, a final, and
    // progress after a chunk that brought no partial, with Whisper only outside speech (its
    // partials come seconds apart: the time between them is no pause).
    PartialSegmenter sentences = PartialSegmenter::live();
    const bool quietWhileSpeaking = dynamic_cast<WhisperDecoder*>(&decoder) != nullptr;
    std::optional<double> partialAt;
    auto take = [&](std::vector<SegmentedSentence> cut) {
        for (auto& sentence : cut) {
            figures.lines.push_back(std::move(sentence.text));
            figures.lineTimes.push_back(std::chrono::duration<double>(Clock::now() - begin).count() * feed);
        }
    };
    StreamTranscriber transcriber(decoder, [&](RecognitionEvent event) {
        if (const auto* partial = std::get_if<RecognitionEvent::Partial>(&event.value)) {
            ++figures.partials;
            lastPartial = partial->text;
            partialAt = partial->at;
            take(sentences.addPartial(partial->text, partial->at));
            take(sentences.tick(partial->at));
        } else if (const auto* final = std::get_if<RecognitionEvent::Final>(&event.value)) {
            take(sentences.addFinal(final->text, final->start, final->end));
            if (!figures.text.empty()) figures.text += ' ';
            figures.text += final->text;
            figures.finals.push_back(final->text);
            if (!lastPartial.empty()) {
                ++figures.finalsAfterPartial;
                if (normalisedWords(lastPartial, language) != normalisedWords(final->text, language))
                    ++figures.changedFinals;
            }
            lastPartial.clear();
            figures.finalTimes.push_back(std::chrono::duration<double>(Clock::now() - begin).count() * feed);
            if (!finalAt) finalAt = Clock::now();
        }
    });
    begin = Clock::now();
    auto since = [&](Clock::time_point at) { return std::chrono::duration<double>(at - begin).count(); };
    double feeding = 0;
    std::size_t next = 0; // the first sentence whose final is still awaited
    for (std::size_t offset = 0; offset < all.size(); offset += 1600) {
        auto n = std::min<std::size_t>(1600, all.size() - offset);
        double t = double(offset) / rate;
        std::this_thread::sleep_until(begin + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>((t + double(n) / rate) / feed)));
        finalAt.reset();
        partialAt.reset();
        auto started = Clock::now();
        transcriber.feed(AudioChunk{Samples(all.begin() + long(offset), all.begin() + long(offset + n)), rate, t});
        feeding += std::chrono::duration<double>(Clock::now() - started).count();
        const double heard = t + double(n) / rate;
        if (partialAt != heard && !(quietWhileSpeaking && decoder.inSpeech())) take(sentences.tick(heard));
        // A final in a chunk after a sentence's speech ended is that sentence's.
        while (next < ends.size() && ends[next] <= t + 1e-9 && finalAt) {
            figures.endToFinal.push_back(since(*finalAt) - ends[next]);
            ++next;
            finalAt.reset();
        }
        // No final in the sentence's gap: it is left untimed (the words count in the WER).
        if (next < ends.size() && t > ends[next] + std::max(sentenceGap, 0.5)) ++next;
    }
    transcriber.finish();
    take(sentences.flush());
    figures.compute = compute ? compute() : feeding;
    return figures;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    auto rank = p * double(values.size() - 1);
    auto low = std::size_t(std::floor(rank));
    auto high = std::min(values.size() - 1, low + 1);
    return values[low] + (values[high] - values[low]) * (rank - double(low));
}

// Loops in what reached the phones: `loops`, lines in which a word trigram comes more than four
// times; `repeated_lines`, lines of four words or more whose words are those of the line before,
// where the speaker said no sentence twice in a row.
void countLoops(benchmark::State& state, const std::vector<std::string>& finals,
                const std::vector<std::string>& references, const std::string& prefix = {})
{
    int loops = 0, repeated = 0;
    bool spokenTwice = false;
    for (std::size_t i = 1; i < references.size(); ++i)
        spokenTwice = spokenTwice || repetition::sameWords(references[i], references[i - 1]);
    for (std::size_t i = 0; i < finals.size(); ++i) {
        if (repetition::trigramRepeats(finals[i])) ++loops;
        if (i > 0 && !spokenTwice && repetition::wordCount(finals[i]) >= 4 &&
            repetition::sameWords(finals[i], finals[i - 1]))
            ++repeated;
    }
    state.counters[prefix + "loops"] = loops;
    state.counters[prefix + "repeated_lines"] = repeated;
    state.counters[prefix + "finals"] = double(finals.size());
}

// Each reference word's place in the finals: the word of the hypothesis the edit distance's
// alignment pairs it with (a match or a substitution), and that word's final; -1 for a word
// deleted. Where Whisper wrote two or three spoken words as one ("um halb acht" as
// "umhaltacht"), all of them pair with that word: as a substitution and deletions, the
// sentence's last word would pair with whatever word came next, a word of the next line.
struct Aligned {
    std::vector<int> finalOf;
    std::vector<bool> matched;
    // The hypothesis word's own index.
    std::vector<int> wordOf;
};

// Whether `written` is the spoken words `spoken` run together, but for a letter in four (bytes:
// the normalised words are lower case).
bool joinedWord(std::span<const std::string> spoken, const std::string& written)
{
    std::string together;
    for (const auto& word : spoken) together += word;
    return 4 * text::editDistance(together, written) <= written.size();
}

Aligned align(const std::vector<std::string>& reference, const std::vector<std::pair<std::string, int>>& hypothesis)
{
    // Costs in halves: a substitution, deletion or insertion 2; k spoken words written as one
    // 2k - 1, one less than the substitution and k - 1 deletions it would otherwise be.
    constexpr std::size_t longestJoin = 3;
    const std::size_t n = reference.size(), m = hypothesis.size();
    std::vector<std::vector<int>> cost(n + 1, std::vector<int>(m + 1, 0));
    // The spoken words the step into a cell took: 1 a match or substitution, k > 1 a joined word,
    // 0 a deletion, -1 an insertion.
    std::vector<std::vector<int>> step(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = 0; i <= n; ++i) cost[i][0] = 2 * int(i);
    for (std::size_t j = 0; j <= m; ++j) {
        cost[0][j] = 2 * int(j);
        step[0][j] = -1;
    }
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            int best = cost[i - 1][j - 1] + (reference[i - 1] == hypothesis[j - 1].first ? 0 : 2), how = 1;
            if (cost[i - 1][j] + 2 < best) best = cost[i - 1][j] + 2, how = 0;
            if (cost[i][j - 1] + 2 < best) best = cost[i][j - 1] + 2, how = -1;
            for (std::size_t k = 2; k <= longestJoin && k <= i; ++k) {
                const int joinedCost = cost[i - k][j - 1] + 2 * int(k) - 1;
                if (joinedCost < best && joinedWord(std::span(reference).subspan(i - k, k), hypothesis[j - 1].first))
                    best = joinedCost, how = int(k);
            }
            cost[i][j] = best;
            step[i][j] = how;
        }
    Aligned out{std::vector<int>(n, -1), std::vector<bool>(n, false), std::vector<int>(n, -1)};
    std::size_t i = n, j = m;
    while (i > 0 && j > 0) {
        const int how = step[i][j];
        if (how >= 1) {
            for (std::size_t k = 0; k < std::size_t(how); ++k) {
                out.finalOf[i - 1 - k] = hypothesis[j - 1].second;
                out.matched[i - 1 - k] = how == 1 && reference[i - 1] == hypothesis[j - 1].first;
                out.wordOf[i - 1 - k] = int(j - 1);
            }
            i -= std::size_t(how), --j;
        } else if (how == 0) {
            --i;
        } else {
            --j;
        }
    }
    return out;
}

// Each sentence as the last sentenceFigures saw it, a line of tab-separated fields: its number,
// where its speech ends, the final that brought its last word and when, the latency, whether
// that word ends its line (1) or the line goes on after it (0), and whether Whisper wrote a
// sentence mark after it (1). A sentence inside a line without a mark waited for a later one.
std::string sentenceTable;
// The same for the lines of the sentence source.
std::string lineTable;

// Whether each word of `line`, as normalisedWords splits it, is the last of a token that ends
// in . ? or ! (quotes and brackets after the mark aside).
std::vector<bool> marksAfter(const std::string& line, SpeechLanguage language)
{
    std::vector<bool> out;
    std::istringstream tokens(line);
    std::string token;
    while (tokens >> token) {
        const auto words = normalisedWords(token, language).size();
        while (!token.empty() &&
               std::string_view("\"')]\u00bb\u201c\u201d").find(token.back()) != std::string_view::npos)
            token.pop_back();
        const bool mark = !token.empty() && (token.back() == '.' || token.back() == '?' || token.back() == '!');
        for (std::size_t i = 0; i < words; ++i) out.push_back(mark && i + 1 == words);
    }
    return out;
}

// Sentences as they reached the lines: `split_sentences`, reference sentences whose words came
// out in two finals or more (two words or more in each), and end of a sentence's speech to the
// final that brought its last word (`end_to_sentence_p50_s`, _p95_s): a sentence held back
// over a cut counts with the final that let it go, not with the first final after its end.
void sentenceFigures(benchmark::State& state, const Figures& f, const std::vector<std::string>& references,
                     SpeechLanguage language, const std::string& prefix = {})
{
    std::vector<std::string> reference;
    std::vector<std::size_t> sentenceOf;
    for (std::size_t s = 0; s < references.size(); ++s)
        for (auto& word : normalisedWords(references[s], language)) {
            reference.push_back(std::move(word));
            sentenceOf.push_back(s);
        }
    std::vector<std::pair<std::string, int>> hypothesis;
    std::vector<bool> lastOfLine, marked;
    for (std::size_t line = 0; line < f.finals.size(); ++line) {
        auto words = normalisedWords(f.finals[line], language);
        auto marks = marksAfter(f.finals[line], language);
        marks.resize(words.size(), false);
        for (std::size_t w = 0; w < words.size(); ++w) {
            hypothesis.emplace_back(std::move(words[w]), int(line));
            lastOfLine.push_back(w + 1 == words.size());
            marked.push_back(marks[w]);
        }
    }
    const auto aligned = align(reference, hypothesis);
    sentenceTable.clear();
    int split = 0;
    std::vector<double> latency;
    const bool timed = f.ends.size() == references.size() && f.finalTimes.size() == f.finals.size();
    std::size_t at = 0;
    for (std::size_t s = 0; s < references.size(); ++s) {
        std::map<int, int> perLine;
        int last = -1, lastWord = -1;
        for (; at < reference.size() && sentenceOf[at] == s; ++at) {
            if (aligned.finalOf[at] < 0) continue;
            ++perLine[aligned.finalOf[at]];
            last = aligned.finalOf[at];
            lastWord = aligned.wordOf[at];
        }
        if (timed && last >= 0 && lastWord >= 0) {
            char row[160];
            std::snprintf(row, sizeof row, "%zu\t%.2f\t%d\t%.2f\t%.2f\t%d\t%d\n", s, f.ends[s], last,
                          f.finalTimes[std::size_t(last)], f.finalTimes[std::size_t(last)] - f.ends[s],
                          int(lastOfLine[std::size_t(lastWord)]), int(marked[std::size_t(lastWord)]));
            sentenceTable += row;
        }
        int lines = 0;
        for (const auto& [line, words] : perLine) lines += words >= 2 ? 1 : 0;
        if (lines >= 2) ++split;
        if (timed && last >= 0 && f.finalTimes[std::size_t(last)] >= f.ends[s])
            latency.push_back(f.finalTimes[std::size_t(last)] - f.ends[s]);
    }
    state.counters[prefix + "split_sentences"] = split;
    state.counters[prefix + "end_to_sentence_p50_s"] = percentile(latency, 0.5);
    state.counters[prefix + "end_to_sentence_p95_s"] = percentile(latency, 0.95);
    state.counters[prefix + "sentences_timed"] = double(latency.size());
}

using WhisperContext = std::unique_ptr<whisper_context, decltype(&whisper_free)>;

// whisper.cpp's own context over a model of the cache, on the CPU; empty, with the row skipped,
// where the model is missing or does not load.
WhisperContext loadWhisper(benchmark::State& state, const std::string& model)
{
    WhisperContext none{nullptr, &whisper_free};
    auto file = modelFile(model);
    if (!file) {
        state.SkipWithError(("ggml-" + model + ".bin missing").c_str());
        return none;
    }
    auto params = whisper_context_default_params();
    params.use_gpu = false;
    WhisperContext context{whisper_init_from_file_with_params(file->c_str(), params), &whisper_free};
    if (!context) state.SkipWithError("whisper.cpp could not load the model");
    return context;
}

// The words of a set's reference sentences, one list, as the word error rate compares them.
std::vector<std::string> referenceWords(const std::vector<std::string>& references, SpeechLanguage language)
{
    std::vector<std::string> words;
    for (const auto& r : references) {
        auto sentence = normalisedWords(r, language);
        words.insert(words.end(), sentence.begin(), sentence.end());
    }
    return words;
}

void report(benchmark::State& state, const Figures& f, const std::vector<std::string>& references,
            SpeechLanguage language)
{
    const auto reference = referenceWords(references, language);
    auto errors = wordErrors(reference, normalisedWords(f.text, language));
    state.counters["wer"] = errors.rate();
    state.counters["words"] = double(errors.referenceWords);
    state.counters["audio_s"] = f.audio;
    state.counters["rtf"] = f.compute / f.audio;
    state.counters["partials_per_s"] = f.speech > 0 ? f.partials / f.speech : 0;
    state.counters["final_changed"] = f.finalsAfterPartial > 0 ? double(f.changedFinals) / f.finalsAfterPartial : 0;
    state.counters["end_to_final_p50_s"] = percentile(f.endToFinal, 0.5);
    state.counters["end_to_final_p95_s"] = percentile(f.endToFinal, 0.95);
    state.counters["finals_timed"] = double(f.endToFinal.size());
    // What the phones get: the sentence source's lines, beside the decoder's finals.
    Figures lines = f;
    lines.finals = f.lines;
    lines.finalTimes = f.lineTimes;
    lines.text.clear();
    for (const auto& line : f.lines) lines.text += (lines.text.empty() ? "" : " ") + line;
    state.counters["line_wer"] = wordErrors(reference, normalisedWords(lines.text, language)).rate();
    countLoops(state, lines.finals, references, "line_");
    sentenceFigures(state, lines, references, language, "line_");
    lineTable = sentenceTable;
    countLoops(state, f.finals, references);
    sentenceFigures(state, f, references, language);
}

std::string lineByLine(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

void writeText(const std::string& name, const std::string& text)
{
    const char* dump = std::getenv("KELVANE_BENCH_SPEECH_TEXT");
    if (!dump || !*dump) return;
    std::string file = name;
    std::replace(file.begin(), file.end(), '/', '_');
    fs::create_directories(dump);
    std::ofstream(fs::path(dump) / (file + ".txt")) << text << '\n';
}

// KELVANE_BENCH_SPEECH_BEFORE: the seconds of the last final a final's decode hears first (0:
// none), so the rows of both ways run on one build.
WhisperDecoder::Options decoderOptions(std::string language, int threads)
{
    WhisperDecoder::Options options{std::move(language), {}, threads};
    if (const char* given = std::getenv("KELVANE_BENCH_SPEECH_BEFORE"); given && *given)
        options.hearBefore = std::atof(given);
    return options;
}

// Where a Whisper row's time went: partials stopped and skipped, the mean decode of a final (its
// candidate's or its own) and the mean wait of the feed for a partial it stopped.
void whisperCounters(benchmark::State& state, const WhisperDecoder::Counts& counts)
{
    state.counters["partials_stopped"] = double(counts.stoppedPartials);
    state.counters["partials_skipped"] = double(counts.skippedPartials);
    // What the compute beside the finals is made of: partial decodes begun, and early finals
    // that the speech resumed after (their decode then served as a partial, or was stopped).
    state.counters["partial_decodes"] = double(counts.partialDecodes);
    state.counters["candidates_discarded"] = double(counts.discardedCandidates);
    state.counters["candidates_stopped"] = double(counts.stoppedCandidates);
    const auto finals = double(counts.reusedCandidates + counts.finalDecodes);
    state.counters["final_decode_mean_s"] = finals > 0 ? counts.finalDecodeSeconds / finals : 0;
    state.counters["retried"] = double(counts.retriedDecodes);
    state.counters["retries_kept"] = double(counts.retriesKept);
    state.counters["loops_cut"] = double(counts.cutLoops);
    state.counters["segments_cut"] = double(counts.cutSegments);
    state.counters["held"] = double(counts.heldSentences);
    state.counters["held_joined"] = double(counts.joinedSentences);
    state.counters["held_probed"] = double(counts.probeDecodes);
    state.counters["held_let_go_on_probe"] = double(counts.releasedOnProbe);
    state.counters["held_probed_again"] = double(counts.probedAgain);
    state.counters["held_let_go_on_second_probe"] = double(counts.releasedOnSecondProbe);
    state.counters["agreed"] = double(counts.agreedSentences);
    state.counters["gap_partials"] = double(counts.gapPartials);
    state.counters["heard_before"] = double(counts.heardBefore);
    state.counters["decoded_alone"] = double(counts.decodedAlone);
    state.counters["stop_wait_mean_s"] =
        counts.stoppedPartials > 0 ? counts.stopWaitSeconds / double(counts.stoppedPartials) : 0;
}

void germanWhisper(benchmark::State& state, const std::string& name, const std::string& model, std::size_t voice,
                   int threads)
{
    auto file = modelFile(model);
    if (!file) {
        state.SkipWithError(("ggml-" + model + ".bin missing (KELVANE_BENCH_WHISPER_MODELS)").c_str());
        return;
    }
    auto references = sermon();
    auto audio = spoken(voices()[voice], references);
    if (references.empty() || !audio) {
        state.SkipWithError((std::string("the German text or the voice ") + voices()[voice].name + " missing").c_str());
        return;
    }
    auto whisper = WhisperModel::shared(*file);
    Figures figures;
    for (auto _ : state) {
        WhisperDecoder decoder(whisper->makeEngine(), decoderOptions("de", threads));
        figures = stream(decoder, *audio, SpeechLanguage::german, [&] { return decoder.counts().decodeSeconds; });
        whisperCounters(state, decoder.counts());
        state.SetIterationTime(figures.compute);
    }
    writeText(name, figures.text);
    report(state, figures, references, SpeechLanguage::german);
}

void englishWhisper(benchmark::State& state, const std::string& name, const std::string& model, int threads,
                    double gap = sentenceGap)
{
    auto file = modelFile(model);
    auto clips = librivoxClips();
    if (!file || !clips) {
        state.SkipWithError(("ggml-" + model + ".bin or pocketsphinx-testdata missing").c_str());
        return;
    }
    auto whisper = WhisperModel::shared(*file);
    Figures figures;
    for (auto _ : state) {
        WhisperDecoder decoder(whisper->makeEngine(), decoderOptions("en", threads));
        figures =
            stream(decoder, clips->audio, SpeechLanguage::english, [&] { return decoder.counts().decodeSeconds; }, gap);
        whisperCounters(state, decoder.counts());
        state.SetIterationTime(figures.compute);
    }
    writeText(name, lineByLine(figures.finals));
    report(state, figures, clips->references, SpeechLanguage::english);
}

void englishPocketSphinx(benchmark::State& state, const std::string& name, bool fast)
{
    auto model = SpeechModels::standard().find("en_US");
    auto clips = librivoxClips();
    if (!model || !clips) {
        state.SkipWithError("pocketsphinx-en-us or pocketsphinx-testdata missing");
        return;
    }
    auto decoder = PocketSphinxDecoder::acquire(*model, fast);
    Figures figures;
    for (auto _ : state) {
        figures = stream(*decoder, clips->audio, SpeechLanguage::english);
        state.SetIterationTime(figures.compute);
    }
    writeText(name, figures.text);
    report(state, figures, clips->references, SpeechLanguage::english);
}

// Real German voices with what they say, where the package tells it.
struct RealWords {
    std::vector<Samples> audio;
    // Empty where the package gives no transcript.
    std::vector<std::string> references;
};

RealWords germanRealWords()
{
    RealWords words;
    const fs::path qabcs = "/usr/share/qabcs/abcs/de/sounds/words";
    const fs::path ktuberling = "/usr/share/ktuberling/sounds/de";
    auto folder = cacheFolder() / "real-de";
    fs::create_directories(folder);
    for (const auto& [source, named] : {std::pair{qabcs, true}, std::pair{ktuberling, false}}) {
        if (!fs::is_directory(source)) continue;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(source))
            if (entry.path().extension() == ".ogg") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            auto raw = folder / (std::string(named ? "qabcs-" : "ktuberling-") + file.stem().string() + ".raw");
            auto samples = decodeAudio(file, raw);
            if (!samples || samples->empty()) continue;
            std::string reference;
            if (named) {
                reference = file.stem().string();
                std::replace(reference.begin(), reference.end(), '_', ' ');
            }
            words.audio.push_back(std::move(*samples));
            words.references.push_back(reference);
        }
    }
    return words;
}

void germanRealWords(benchmark::State& state, const std::string& name, const std::string& model, int threads)
{
    auto file = modelFile(model);
    auto words = germanRealWords();
    if (!file || words.audio.empty()) {
        state.SkipWithError(("ggml-" + model + ".bin, qabcs-data or ktuberling-data missing").c_str());
        return;
    }
    auto whisper = WhisperModel::shared(*file);
    auto engine = whisper->makeEngine();
    int kept = 0, keptWithoutLogProbability = 0, noSpeech = 0;
    float lowest = 0;
    double compute = 0;
    std::vector<std::string> reference, heard;
    std::string text;
    for (auto _ : state) {
        for (std::size_t i = 0; i < words.audio.size(); ++i) {
            std::vector<float> samples(words.audio[i].size());
            for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = float(words.audio[i][k]) / 32768.0f;
            WhisperEngine::Request request{samples.data(), samples.size(), "de", {}, threads, 0};
            auto started = std::chrono::steady_clock::now();
            auto result = engine->transcribe(request);
            compute += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            auto accepted = WhisperDecoder::acceptable(result);
            auto withoutRule = result;
            withoutRule.averageLogProbability = 0;
            const bool wouldKeep = !WhisperDecoder::acceptable(withoutRule).empty();
            kept += accepted.empty() ? 0 : 1;
            keptWithoutLogProbability += wouldKeep ? 1 : 0;
            noSpeech += result.noSpeech > WhisperDecoder::noSpeechLimit ? 1 : 0;
            if (result.tokens > 0) lowest = std::min(lowest, result.averageLogProbability);
            text += (words.references[i].empty() ? std::string("?") : words.references[i]) + "\t" + result.text + "\t" +
                    std::to_string(result.averageLogProbability) + "\t" + std::to_string(result.noSpeech) +
                    (accepted.empty() ? "\tdropped" : "\tkept") + "\n";
            if (words.references[i].empty()) continue;
            auto r = normalisedWords(words.references[i], SpeechLanguage::german);
            auto h = normalisedWords(accepted, SpeechLanguage::german);
            reference.insert(reference.end(), r.begin(), r.end());
            heard.insert(heard.end(), h.begin(), h.end());
        }
        state.SetIterationTime(compute);
    }
    writeText(name, text);
    const auto n = double(words.audio.size());
    state.counters["utterances"] = n;
    state.counters["kept"] = kept / n;
    state.counters["logprob_dropped"] = keptWithoutLogProbability - kept;
    state.counters["nospeech_dropped"] = noSpeech;
    state.counters["min_logprob"] = lowest;
    state.counters["wer"] = wordErrors(reference, heard).rate();
}

// Whether some run of two words or more comes again right after itself ("he was not he was not").
bool saysAPhraseTwice(const std::vector<std::string>& w)
{
    for (std::size_t n = 2; 2 * n <= w.size(); ++n)
        for (std::size_t i = 0; i + 2 * n <= w.size(); ++i)
            if (std::equal(w.begin() + long(i), w.begin() + long(i + n), w.begin() + long(i + n))) return true;
    return false;
}

// The first 1, 2, 3 … s of each sentence and the whole of it, decoded alone as the partials and
// the final see it (the encoder's context the engine gives that length, no prompt): how often
// Whisper says a phrase over and over where its context is short. Beside it what a final's
// decode costs alone: the whole sentence decoded, and decoded to its first token (the encoder,
// the prompt and one step), and the words of those whole decodes.
void partialRepeats(benchmark::State& state, const std::string& name, const std::string& model, int threads,
                    bool prefixes)
{
    auto file = modelFile(model);
    auto clips = librivoxClips();
    auto references = sermon();
    auto german = spoken(voices()[0], references);
    if (!file || !clips || !german) {
        state.SkipWithError(("ggml-" + model + ".bin, pocketsphinx-testdata or pico2wave missing").c_str());
        return;
    }
    auto engine = WhisperModel::shared(*file)->makeEngine();
    int probes = 0, loopsEnglish = 0, loopsGerman = 0;
    double compute = 0;
    std::vector<double> wholeSeconds, firstTokenSeconds;
    std::map<SpeechLanguage, std::pair<std::vector<std::string>, std::vector<std::string>>> words;
    std::string text;
    auto timed = [&](const WhisperEngine::Request& request, std::vector<double>* into) {
        auto started = std::chrono::steady_clock::now();
        auto result = engine->transcribe(request);
        auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        compute += seconds;
        if (into) into->push_back(seconds);
        return result;
    };
    for (auto _ : state) {
        for (auto [pieces, said, language, code] :
             {std::tuple{&clips->audio, &clips->references, SpeechLanguage::english, "en"},
              std::tuple{&*german, &references, SpeechLanguage::german, "de"}}) {
            for (std::size_t p = 0; p < pieces->size(); ++p) {
                const auto& piece = (*pieces)[p];
                std::vector<float> samples(piece.size());
                for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = float(piece[k]) / 32768.0f;
                std::vector<std::size_t> lengths;
                for (std::size_t n = rate; prefixes && n < samples.size(); n += rate) lengths.push_back(n);
                lengths.push_back(samples.size());
                for (auto n : lengths) {
                    const bool whole = n == samples.size();
                    auto result = timed({samples.data(), n, code, {}, threads}, whole ? &wholeSeconds : nullptr);
                    ++probes;
                    const bool loop = saysAPhraseTwice(normalisedWords(result.text, language));
                    (language == SpeechLanguage::english ? loopsEnglish : loopsGerman) += loop ? 1 : 0;
                    text += std::string(code) + "\t" + std::to_string(double(n) / rate) + "\t" +
                            (loop ? "LOOP\t" : "\t") + result.text + "\n";
                    if (!whole) continue;
                    auto& [reference, heard] = words[language];
                    auto r = normalisedWords((*said)[p], language);
                    auto h = normalisedWords(WhisperDecoder::acceptable(result), language);
                    reference.insert(reference.end(), r.begin(), r.end());
                    heard.insert(heard.end(), h.begin(), h.end());
                    timed({samples.data(), n, code, {}, threads, 1}, &firstTokenSeconds);
                }
            }
        }
        state.SetIterationTime(compute);
    }
    writeText(name, text);
    state.counters["probes"] = probes;
    state.counters["loops_en"] = loopsEnglish;
    state.counters["loops_de"] = loopsGerman;
    state.counters["wer_en"] =
        wordErrors(words[SpeechLanguage::english].first, words[SpeechLanguage::english].second).rate();
    state.counters["wer_de"] =
        wordErrors(words[SpeechLanguage::german].first, words[SpeechLanguage::german].second).rate();
    state.counters["whole_decode_p50_s"] = percentile(wholeSeconds, 0.5);
    state.counters["first_token_p50_s"] = percentile(firstTokenSeconds, 0.5);
}

// The sets as sermons are spoken: the German sermon, the English one and the German liturgy
// (a blessing, a litany with its response, the Lord's Prayer, "Amen", "Halleluja"), and the
// German sermon three times over as one long continuous one (about 16 minutes at 0.3 s pauses).
struct SermonSet {
    const char* name;
    const char* file;
    SpeechLanguage language;
    const char* code;
    int times;
};

const std::vector<SermonSet>& sermonSets()
{
    static const std::vector<SermonSet> all{
        {"predigt", "sermon-de.txt", SpeechLanguage::german, "de", 1},
        {"sermon", "sermon.txt", SpeechLanguage::english, "en", 1},
        {"liturgie", "liturgy-de.txt", SpeechLanguage::german, "de", 1},
        {"lang", "sermon-de.txt", SpeechLanguage::german, "de", 3},
    };
    return all;
}

struct SpokenSet {
    std::vector<std::string> references;
    std::vector<Samples> audio;
};

std::optional<SpokenSet> spokenSet(const SermonSet& set, const Voice& voice)
{
    SpokenSet out;
    auto text = lines(set.file);
    for (int i = 0; i < set.times; ++i) out.references.insert(out.references.end(), text.begin(), text.end());
    auto audio = spoken(voice, text);
    if (text.empty() || !audio) return std::nullopt;
    for (int i = 0; i < set.times; ++i) out.audio.insert(out.audio.end(), audio->begin(), audio->end());
    return out;
}

void sermonLive(benchmark::State& state, const std::string& name, const std::string& model, const SermonSet& set,
                const Voice& voice, double gap, int threads)
{
    auto file = modelFile(model);
    auto spokenAudio = spokenSet(set, voice);
    if (!file || !spokenAudio) {
        state.SkipWithError(("ggml-" + model + ".bin or the voice " + voice.name + " missing").c_str());
        return;
    }
    auto whisper = WhisperModel::shared(*file);
    Figures figures;
    for (auto _ : state) {
        WhisperDecoder decoder(whisper->makeEngine(), decoderOptions(set.code, threads));
        figures =
            stream(decoder, spokenAudio->audio, set.language, [&] { return decoder.counts().decodeSeconds; }, gap);
        whisperCounters(state, decoder.counts());
        state.SetIterationTime(figures.compute);
    }
    writeText(name, lineByLine(figures.finals));
    writeText(name + ".lines", lineByLine(figures.lines));
    report(state, figures, spokenAudio->references, set.language);
    writeText(name + ".sentences", sentenceTable);
    writeText(name + ".lines.sentences", lineTable);
}

// KELVANE_BENCH_ONEPASS_THREADS gives the one pass other threads than four: its words do not
// depend on them, so it may run on a core beside a timed live row.
int onePassThreads()
{
    const char* given = std::getenv("KELVANE_BENCH_ONEPASS_THREADS");
    const int threads = given && *given ? std::atoi(given) : 4;
    return threads > 0 ? threads : 4;
}

// whisper.cpp's decode as its own command line runs it by default: five beams, five sampled
// candidates in its fallback at higher temperatures (the library's own defaults are greedy).
whisper_full_params commandLineParams(const char* code)
{
    auto p = whisper_full_default_params(WHISPER_SAMPLING_BEAM_SEARCH);
    p.beam_search.beam_size = 5;
    p.greedy.best_of = 5;
    p.n_threads = onePassThreads();
    p.language = code;
    p.print_progress = p.print_realtime = p.print_special = p.print_timestamps = false;
    return p;
}

// whisper.cpp's own one pass over the same audio with the same model, as its command line
// decodes (commandLineParams: the text before as the next window's prompt, 30 s windows moved
// on by the timestamps), the language forced as the live rows force it.
void onePass(benchmark::State& state, const std::string& name, const std::string& model,
             const std::vector<Samples>& pieces, double gap, const std::vector<std::string>& references,
             SpeechLanguage language, const char* code)
{
    const auto owned = loadWhisper(state, model);
    if (!owned) return;
    whisper_context* context = owned.get();
    std::vector<float> all;
    for (const auto& piece : pieces) {
        for (auto x : piece) all.push_back(float(x) / 32768.0f);
        all.resize(all.size() + std::size_t(gap * rate), 0);
    }
    std::vector<std::string> segments;
    double compute = 0;
    for (auto _ : state) {
        auto p = commandLineParams(code);
        auto started = std::chrono::steady_clock::now();
        const bool failed = whisper_full(context, p, all.data(), int(all.size())) != 0;
        compute = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (failed) state.SkipWithError("whisper_full failed");
        segments.clear();
        for (int i = 0; i < whisper_full_n_segments(context); ++i)
            segments.emplace_back(text::trim(whisper_full_get_segment_text(context, i)));
        state.SetIterationTime(compute);
    }
    std::string text;
    for (const auto& segment : segments) text += segment + " ";
    const auto reference = referenceWords(references, language);
    state.counters["wer"] = wordErrors(reference, normalisedWords(text, language)).rate();
    state.counters["audio_s"] = double(all.size()) / rate;
    state.counters["rtf"] = compute / (double(all.size()) / rate);
    countLoops(state, segments, references);
    Figures lines;
    lines.finals = segments;
    sentenceFigures(state, lines, references, language);
    writeText(name, lineByLine(segments));
}

// whisper.cpp over each sentence alone with the pause after it, as the live path cuts them, and
// otherwise as the one pass decodes a window (commandLineParams, 30 s, timestamps). `prompted` gives
// it the text of the sentences before as the prompt, as the live path does. Beside the one pass
// it shows what hearing a sentence without its neighbours costs, whatever the live path does.
void oneByOne(benchmark::State& state, const std::string& name, const std::string& model,
              const std::vector<Samples>& pieces, double gap, const std::vector<std::string>& references,
              SpeechLanguage language, const char* code, bool prompted)
{
    const auto owned = loadWhisper(state, model);
    if (!owned) return;
    whisper_context* context = owned.get();
    std::vector<std::string> sentences;
    double compute = 0, audio = 0;
    for (auto _ : state) {
        sentences.clear();
        compute = audio = 0;
        std::string prompt;
        for (const auto& piece : pieces) {
            std::vector<float> samples;
            for (auto x : piece) samples.push_back(float(x) / 32768.0f);
            samples.resize(samples.size() + std::size_t(gap * rate), 0);
            audio += double(samples.size()) / rate;
            auto p = commandLineParams(code);
            p.no_context = true;
            p.initial_prompt = prompted && !prompt.empty() ? prompt.c_str() : nullptr;
            auto started = std::chrono::steady_clock::now();
            if (whisper_full(context, p, samples.data(), int(samples.size())) != 0)
                state.SkipWithError("whisper_full failed");
            compute += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::string text;
            for (int i = 0; i < whisper_full_n_segments(context); ++i)
                text += whisper_full_get_segment_text(context, i);
            sentences.emplace_back(text::trim(text));
            // As the live path's prompt: the newest text, about 700 bytes of it.
            prompt = prompt.empty() ? sentences.back() : prompt + " " + sentences.back();
            if (prompt.size() > 700) prompt.erase(0, prompt.find(' ', prompt.size() - 700) + 1);
        }
        state.SetIterationTime(compute);
    }
    std::string all;
    for (const auto& sentence : sentences) all += sentence + " ";
    const auto reference = referenceWords(references, language);
    state.counters["wer"] = wordErrors(reference, normalisedWords(all, language)).rate();
    state.counters["audio_s"] = audio;
    state.counters["rtf"] = audio > 0 ? compute / audio : 0;
    countLoops(state, sentences, references);
    writeText(name, lineByLine(sentences));
}

void add(const std::string& name, std::function<void(benchmark::State&, const std::string&)> body)
{
    benchmark::RegisterBenchmark(name.c_str(), [name, body](benchmark::State& state) { body(state, name); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
}

const bool registered = [] {
    for (std::string model : {"tiny", "base", "base-q8_0", "small"}) {
        for (std::size_t voice = 0; voice < voices().size(); ++voice) {
            // Latency on two threads for the natural voice too; the words do not depend on threads.
            for (int threads : voice == 0 ? std::vector<int>{2, 4} : std::vector<int>{4}) {
                add("BM_SpeechGerman/" + model + "/" + voices()[voice].name + "/threads:" + std::to_string(threads),
                    [=](benchmark::State& state, const std::string& name) {
                        germanWhisper(state, name, model, voice, threads);
                    });
            }
        }
        add("BM_SpeechEnglish/" + model + "/threads:4",
            [=](benchmark::State& state, const std::string& name) { englishWhisper(state, name, model, 4); });
        add("BM_SpeechPartialRepeats/" + model + "/threads:4",
            [=](benchmark::State& state, const std::string& name) { partialRepeats(state, name, model, 4, true); });
        add("BM_SpeechFinalDecode/" + model + "/threads:4",
            [=](benchmark::State& state, const std::string& name) { partialRepeats(state, name, model, 4, false); });
        add("BM_SpeechGermanRealWords/" + model + "/threads:4",
            [=](benchmark::State& state, const std::string& name) { germanRealWords(state, name, model, 4); });
    }
    // The sets as preached, live beside whisper.cpp's one pass, on the default and the larger model.
    for (std::string model : {"base-q8_0", "small"}) {
        for (const auto& set : sermonSets()) {
            const auto& setVoices = set.language == SpeechLanguage::german ? voices() : englishVoices();
            for (const auto& voice : setVoices) {
                auto gaps = set.times > 1 ? std::vector<double>{0.3} : std::vector<double>{0.3, 0.8, 1.5};
                if (set.times > 1 && std::string(voice.name) != "pico") continue;
                for (double gap : gaps) {
                    char pause[16];
                    std::snprintf(pause, sizeof pause, "%.1f", gap);
                    const std::string tail = model + "/" + set.name + "/" + voice.name + "/pause:" + pause;
                    // The long pause on two threads too, for the natural voice: its words are what the
                    // short pauses are held against, and they need no four free cores.
                    const bool reference = gap == 1.5 && &voice == &setVoices.front();
                    for (int threads : reference ? std::vector<int>{4, 2} : std::vector<int>{4})
                        add("BM_SpeechSermon/" + tail + "/threads:" + std::to_string(threads),
                            [=, &set, &voice](benchmark::State& state, const std::string& name) {
                                sermonLive(state, name, model, set, voice, gap, threads);
                            });
                    for (bool prompted : {true, false})
                        add("BM_SpeechOneByOne/" + tail + "/prompt:" + (prompted ? "1" : "0"),
                            [=, &set, &voice](benchmark::State& state, const std::string& name) {
                                auto spokenAudio = spokenSet(set, voice);
                                if (!spokenAudio) {
                                    state.SkipWithError("the voice is missing");
                                    return;
                                }
                                oneByOne(state, name, model, spokenAudio->audio, gap, spokenAudio->references,
                                         set.language, set.code, prompted);
                            });
                    add("BM_SpeechOnePass/" + tail,
                        [=, &set, &voice](benchmark::State& state, const std::string& name) {
                            auto spokenAudio = spokenSet(set, voice);
                            if (!spokenAudio) {
                                state.SkipWithError("the voice is missing");
                                return;
                            }
                            onePass(state, name, model, spokenAudio->audio, gap, spokenAudio->references, set.language,
                                    set.code);
                        });
                }
            }
        }
        // The LibriVox clips back to back, no pause between them: continuous speech.
        add("BM_SpeechEnglishContinuous/" + model + "/threads:4",
            [=](benchmark::State& state, const std::string& name) { englishWhisper(state, name, model, 4, 0); });
        add("BM_SpeechOnePass/" + model + "/librivox/continuous",
            [=](benchmark::State& state, const std::string& name) {
                auto clips = librivoxClips();
                if (!clips) {
                    state.SkipWithError("pocketsphinx-testdata missing");
                    return;
                }
                onePass(state, name, model, clips->audio, 0, clips->references, SpeechLanguage::english, "en");
            });
    }
    for (bool fast : {false, true})
        add(std::string("BM_SpeechEnglishPocketSphinx/fast:") + (fast ? "1" : "0"),
            [=](benchmark::State& state, const std::string& name) { englishPocketSphinx(state, name, fast); });
    return true;
}();

} // namespace
} // namespace kelvane::bench
