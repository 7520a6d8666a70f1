// The on-device translator on real weights: quality as chrF++ against the project's own reference
// translations of a German sermon (sermon-de.tsv), speed as sentence end -> translation for 1, 3
// and 11 languages, through OnDeviceTranslator with whatever model the catalogue of the models
// folder holds. chrF++ is sacrebleu's (a test tool from PyPI that scripts/install-deps puts into
// a virtual environment of its own), asked through chrf.py.
//
// KELVANE_BENCH_TRANSLATION_MODELS: the models folder (default: the program's own).
// KELVANE_BENCH_TRANSLATION_INSTALL: a model by its hub name to download into it first when it
//   is not there (through the catalogue, as the window's download does).
// KELVANE_BENCH_PYTHON: the Python with sacrebleu (default: the environment install-deps makes,
//   else python3).
// KELVANE_BENCH_TRANSLATION_TEXT: a folder for each row's translations, to read them.
// KELVANE_BENCH_TRANSLATION_THREADS: the model's threads (default: its share of the program's thread
//   budget, ThreadBudget, with no Whisper running: the cores it is given, at most four).
// KELVANE_BENCH_TRANSLATION_PIVOT: the targets that read the English ("fr,ro"; "0" or "": none)
//   instead of the model's measured list.
// KELVANE_BENCH_TRANSLATION_SET: the German text with its references (default sermon-de.tsv;
//   erntedank-de.tsv is the one held out from tuning the hold-back rule).
// KELVANE_BENCH_TRANSLATION_SENTENCES: the latency rows take this many sentences spread evenly
//   over the set (default: all), to keep a run of eleven languages at one thread short.
//
// Without an installed model the on-device rows end with "no model installed", which is what
// the program would show the technician; the copy-the-German rows run always, as the floor a
// translation must clear.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "core/text/PartialSegmenter.hpp"
#include "core/text/StandardGlossary.hpp"
#include "core/text/Words.hpp"
#include "core/translation/OnDeviceTrust.hpp"
#include "platform/speech/SpeechModels.hpp"
#include "platform/system/ThreadBudget.hpp"
#include "platform/translation/LlamaModel.hpp"
#include "platform/translation/OnDeviceModels.hpp"
#include "platform/translation/OnDeviceTranslator.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

// Romanian is the fourth: flan-t5's third language, to tell which targets read the English rather
// than the German; Spanish the fifth, which SmolLM3 writes.
const std::array<std::string, 5> referenceLanguages = {"en", "fr", "uk", "ro", "es"};

std::string testSetFile()
{
    const char* name = std::getenv("KELVANE_BENCH_TRANSLATION_SET");
    return name && *name ? name : "sermon-de.tsv";
}

// How judged.tsv names a sentence: its number, after the text's name for a text other than the sermon.
std::string sentenceKey(std::size_t index)
{
    const auto file = testSetFile();
    const auto number = std::to_string(index + 1);
    return file == "sermon-de.tsv" ? number : file.substr(0, file.find('-')) + ":" + number;
}

struct TestSet {
    std::vector<std::string> german;
    // By language code, in the order of `german`.
    std::map<std::string, std::vector<std::string>> references;
};

const TestSet& testSet()
{
    static const TestSet set = [] {
        TestSet s;
        std::ifstream in(fs::path(KELVANE_BENCH_TRANSLATION) / testSetFile());
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line.front() == '#') continue;
            std::vector<std::string> columns;
            std::stringstream row(line);
            for (std::string column; std::getline(row, column, '\t');) columns.push_back(column);
            if (columns.size() != 1 + referenceLanguages.size()) continue;
            s.german.push_back(columns[0]);
            for (std::size_t i = 0; i < referenceLanguages.size(); ++i)
                s.references[referenceLanguages[i]].push_back(columns[i + 1]);
        }
        return s;
    }();
    return set;
}

fs::path modelsFolder()
{
    if (const char* folder = std::getenv("KELVANE_BENCH_TRANSLATION_MODELS"); folder && *folder) return folder;
    return SpeechModels::modelsFolder();
}

int threads()
{
    if (const char* t = std::getenv("KELVANE_BENCH_TRANSLATION_THREADS"); t && *t) return std::atoi(t);
    return 0;
}

LlamaModel::Options runtimeOptions()
{
    LlamaModel::Options options;
    if (threads() > 0) options.threads = threads();
    if (const char* p = std::getenv("KELVANE_BENCH_TRANSLATION_PIVOT")) {
        options.throughEnglish.emplace();
        std::stringstream list(p);
        for (std::string code; std::getline(list, code, ',');)
            if (!code.empty() && code != "0") options.throughEnglish->push_back(code);
    }
    return options;
}

// The threads the model decodes on: the variable's, else its share of the budget (no Whisper here).
int modelThreads() { return threads() > 0 ? threads() : ThreadBudget::translatorThreads(); }

std::shared_ptr<OnDeviceTranslator> translator()
{
    static auto apple = [] {
        auto catalog = makeOnDeviceModelCatalog(modelsFolder(), runtimeOptions());
        // The program's own download, for a folder without the model (KELVANE_BENCH_TRANSLATION_INSTALL).
        if (const char* name = std::getenv("KELVANE_BENCH_TRANSLATION_INSTALL"); name && *name) {
            const auto installed = catalog->installed();
            const bool there =
                std::any_of(installed.begin(), installed.end(), [&](const auto& m) { return m.name == name; });
            if (!there) catalog->install(name, [](double) {}, std::stop_token{});
        }
        return std::make_shared<OnDeviceTranslator>(catalog);
    }();
    return apple;
}

std::string python()
{
    if (const char* p = std::getenv("KELVANE_BENCH_PYTHON"); p && *p) return p;
    const char* home = std::getenv("HOME");
    if (home) {
        fs::path venv = fs::path(home) / ".cache/kelvane-bench/venv/bin/python";
        if (fs::exists(venv)) return venv.string();
    }
    return "python3";
}

std::string quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void writeLines(const fs::path& file, const std::vector<std::string>& lines)
{
    std::ofstream out(file);
    for (const auto& line : lines) out << line << '\n';
}

// chrF++ of `hypotheses` against the references of `language`: the corpus score, and the mean
// of the sentences' own scores (how a reader who reads line by line fares); nothing when the
// scorer fails.
struct ChrF {
    double corpus = 0;
    double sentences = 0;
};
std::optional<ChrF> chrfPlusPlus(const std::vector<std::string>& hypotheses, const std::string& language,
                                 const std::string& row)
{
    const fs::path folder = fs::temp_directory_path() / ("kelvane-chrf-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    writeLines(folder / "hyp.txt", hypotheses);
    writeLines(folder / "ref.txt", testSet().references.at(language));
    if (const char* keep = std::getenv("KELVANE_BENCH_TRANSLATION_TEXT"); keep && *keep) {
        fs::create_directories(keep);
        fs::copy_file(folder / "hyp.txt", fs::path(keep) / (row + ".txt"), fs::copy_options::overwrite_existing);
    }
    const std::string command = quoted(python()) + " " + quoted(std::string(KELVANE_BENCH_TRANSLATION) + "/chrf.py") +
                                " " + quoted((folder / "ref.txt").string()) + " " +
                                quoted((folder / "hyp.txt").string());
    std::optional<ChrF> score;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[64] = {};
        ChrF read;
        if (std::fgets(buffer, sizeof buffer, pipe) &&
            std::sscanf(buffer, "%lf %lf", &read.corpus, &read.sentences) == 2)
            score = read;
        if (::pclose(pipe) != 0) score.reset();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return score;
}

void setChrF(benchmark::State& state, const ChrF& score)
{
    state.counters["chrf"] = score.corpus;
    state.counters["chrf_sentences"] = score.sentences;
}

struct Timed {
    std::vector<TranslationPiece> pieces;
    // Seconds from the request to each piece, and to the end of the stream.
    std::vector<double> pieceTimes;
    double end = 0;
};

// One sentence through the translator, read on a context of its own as the coordinator would.
Timed translateOne(OnDeviceTranslator& apple, const std::string& text, const std::vector<std::string>& targets)
{
    asio::io_context io;
    Timed out;
    bool done = false;
    const auto start = Clock::now();
    auto stream = apple.translate(TranslationRequest(1, text, SourceLanguage::de(), targets));
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            while (auto piece = co_await stream.next()) {
                out.pieces.push_back(*piece);
                out.pieceTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            }
            out.end = std::chrono::duration<double>(Clock::now() - start).count();
            done = true;
        },
        asio::detached);
    // The pieces come from the translator's own thread.
    auto guard = asio::make_work_guard(io);
    while (!done) io.run_for(std::chrono::milliseconds(5));
    return out;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index =
        static_cast<std::size_t>(std::clamp(p * double(values.size() - 1) + 0.5, 0.0, double(values.size() - 1)));
    return values[index];
}

double peakRSSMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// Ends the row when no installed model covers the pairs, with what the technician would read.
bool modelFor(benchmark::State& state, const std::vector<std::string>& targets)
{
    auto apple = translator();
    const auto installed = apple->installedTargets(targets, SourceLanguage::de());
    if (installed.size() == targets.size()) return true;
    std::string missing;
    for (const auto& t : targets)
        if (std::find(installed.begin(), installed.end(), t) == installed.end()) missing += " de>" + t;
    const auto chosen = apple->catalog()->chosen().name;
    state.SkipWithError(("no model installed in " + modelsFolder().string() + " for" + missing +
                         (chosen.empty() ? std::string(" (none offered)") : " (offered: " + chosen + ")"))
                            .c_str());
    return false;
}

// The installed model that writes `language`, loaded, for the rows that read what the model
// wrote before the hold-back rule decides what the phones get.
std::shared_ptr<OnDeviceModel> modelWriting(const std::string& language)
{
    const auto installed = translator()->catalog()->installed();
    const auto info = std::find_if(installed.begin(), installed.end(), [&](const auto& m) {
        return std::find(m.languages.begin(), m.languages.end(), language) != m.languages.end();
    });
    return info == installed.end() ? nullptr : translator()->catalog()->load(*info);
}

// One sentence into `targets` in one call, each cleaned as the translator cleans it, and the
// call's seconds.
std::vector<OnDeviceOutput> written(OnDeviceModel& model, const std::string& text,
                                    const std::vector<std::string>& targets, double* seconds = nullptr)
{
    std::vector<OnDeviceOutput> out(targets.size());
    const auto start = Clock::now();
    model.translate(
        text, "de", targets,
        [&](std::size_t t, OnDeviceOutput o) {
            o.text = OnDeviceTranslator::cleaned(o.text, text);
            out[t] = std::move(o);
        },
        std::stop_token{});
    if (seconds) *seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return out;
}

void BM_OnDeviceChrF(benchmark::State& state)
{
    const std::string language = referenceLanguages.at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(language);
    if (testSet().german.empty()) {
        state.SkipWithError("sermon-de.tsv missing");
        return;
    }
    if (!modelFor(state, {language})) return;
    auto apple = translator();
    // What the model writes (BM_OnDeviceHoldBack: what of it the phones get).
    auto model = modelWriting(language);
    std::vector<std::string> hypotheses;
    std::vector<double> times;
    std::size_t missing = 0;
    for (auto _ : state) {
        hypotheses.clear();
        missing = 0;
        for (const auto& sentence : testSet().german) {
            double seconds = 0;
            auto out = written(*model, sentence, {language}, &seconds);
            hypotheses.push_back(out.front().text);
            if (out.front().text.empty()) ++missing;
            times.push_back(seconds);
        }
    }
    auto score = chrfPlusPlus(hypotheses, language, "ondevice-" + language);
    if (!score) {
        state.SkipWithError(("chrf.py failed: sacrebleu missing? (scripts/install-deps, " + python() + ")").c_str());
        return;
    }
    setChrF(state, *score);
    state.counters["sentences"] = double(hypotheses.size());
    state.counters["untranslated"] = double(missing);
    state.counters["sentence_p50_s"] = percentile(times, 0.5);
    state.counters["rss_mb"] = peakRSSMegabytes();
    // 1 when KELVANE_BENCH_TRANSLATION_PIVOT has this target read the English, 0 when not, -1
    // for the model's own list.
    const auto through = runtimeOptions().throughEnglish;
    state.counters["pivot"] = !through ? -1 : std::find(through->begin(), through->end(), language) != through->end();
    if (auto problem = apple->problem()) state.SetLabel(language + ": " + *problem);
}

// The floor: the German text itself scored as a translation (what the test translator shows).
void BM_CopySourceChrF(benchmark::State& state)
{
    const std::string language = referenceLanguages.at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(language);
    std::optional<ChrF> score;
    for (auto _ : state) score = chrfPlusPlus(testSet().german, language, "copy-" + language);
    if (!score) {
        state.SkipWithError(("chrf.py failed: sacrebleu missing? (scripts/install-deps, " + python() + ")").c_str());
        return;
    }
    setChrF(state, *score);
}

// The default table's ten foreign languages, the three of the references first, and one more;
// then the other languages the installed model translates into.
std::vector<std::string> candidateTargets()
{
    std::vector<std::string> all = {"en", "fr", "uk", "fa", "ru", "ar", "tr", "es", "pl", "te", "it"};
    try {
        for (const auto& model : translator()->catalog()->installed())
            for (const auto& code : model.languages)
                if (code != "de" && std::find(all.begin(), all.end(), code) == all.end()) all.push_back(code);
    } catch (const std::exception&) {
    }
    return all;
}

struct Sample {
    // Seconds from the finished sentence to each language's piece and to the last of them.
    std::vector<double> pieceTimes;
    double last = 0;
    std::size_t pieces = 0;
    double outputWords = 0;
    // Known only for the model's own call.
    double tokens = 0;
};

double words(const std::string& text) { return double(std::count(text.begin(), text.end(), ' ') + 1); }

// More sequences than the model has languages: the model itself, with the languages it has over
// and over, so that the figure is that of `targets.size()` sequences in one batch.
Sample sampleModel(OnDeviceModel& model, const std::string& text, const std::vector<std::string>& targets)
{
    Sample out;
    const auto start = Clock::now();
    model.translate(
        text, "de", targets,
        [&](std::size_t, OnDeviceOutput translation) {
            out.pieceTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            ++out.pieces;
            out.outputWords += words(translation.text);
        },
        std::stop_token{});
    out.last = out.pieceTimes.empty() ? 0 : out.pieceTimes.back();
    if (auto* llama = dynamic_cast<LlamaModel*>(&model)) out.tokens = double(llama->lastCounts().generatedTokens);
    return out;
}

Sample sampleTranslator(OnDeviceTranslator& apple, const std::string& text, const std::vector<std::string>& targets)
{
    auto timed = translateOne(apple, text, targets);
    Sample out;
    out.pieceTimes = timed.pieceTimes;
    out.last = timed.pieceTimes.empty() ? 0 : timed.pieceTimes.back();
    out.pieces = timed.pieces.size();
    for (const auto& p : timed.pieces) out.outputWords += words(p.text);
    return out;
}

std::vector<std::string> latencySentences()
{
    const auto& all = testSet().german;
    std::size_t want = all.size();
    if (const char* n = std::getenv("KELVANE_BENCH_TRANSLATION_SENTENCES"); n && *n)
        want = std::clamp<std::size_t>(std::size_t(std::atoi(n)), 1, all.size());
    std::vector<std::string> out;
    for (std::size_t i = 0; i < want; ++i) out.push_back(all[i * all.size() / want]);
    return out;
}

// Sentence end -> translation: from handing the finished sentence to the translator to each
// language's piece, and to the last of them. Through the translator while the installed model
// covers that many of the table's languages; past that, the model's own call with its languages
// repeated (the label says which).
void BM_OnDeviceLatency(benchmark::State& state)
{
    const auto count = std::size_t(state.range(0));
    auto apple = translator();
    const auto covered = apple->installedTargets(candidateTargets(), SourceLanguage::de());
    if (covered.empty()) {
        modelFor(state, {"en"});
        return;
    }
    std::vector<std::string> targets;
    for (std::size_t i = 0; i < count; ++i) targets.push_back(covered[i % covered.size()]);
    std::string label;
    for (std::size_t i = 0; i < std::min(count, covered.size()); ++i) label += (i ? " " : "") + covered[i];
    std::shared_ptr<OnDeviceModel> direct;
    if (covered.size() < count) {
        const auto installed = apple->catalog()->installed();
        const auto model = std::find_if(installed.begin(), installed.end(), [&](const auto& m) {
            return std::find(m.languages.begin(), m.languages.end(), covered.front()) != m.languages.end();
        });
        direct = apple->catalog()->load(*model);
        label = std::to_string(count) + " sequences over " + label + " (" + model->name + " has no more)";
    }
    state.SetLabel(label);
    auto sample = [&](const std::string& text) {
        return direct ? sampleModel(*direct, text, targets) : sampleTranslator(*apple, text, targets);
    };
    std::vector<double> pieceTimes, lastTimes;
    double pieces = 0, expected = 0, outputWords = 0, compute = 0, tokens = 0;
    // A warm model: the first load is no sentence's latency.
    const auto sentences = latencySentences();
    sample(sentences.front());
    for (auto _ : state) {
        for (const auto& sentence : sentences) {
            auto s = sample(sentence);
            pieceTimes.insert(pieceTimes.end(), s.pieceTimes.begin(), s.pieceTimes.end());
            if (!s.pieceTimes.empty()) lastTimes.push_back(s.last);
            pieces += double(s.pieces);
            expected += double(targets.size());
            compute += s.last;
            outputWords += s.outputWords;
            tokens += s.tokens;
        }
    }
    state.counters["sentence_p50_s"] = percentile(lastTimes, 0.5);
    state.counters["sentence_p95_s"] = percentile(lastTimes, 0.95);
    state.counters["piece_p50_s"] = percentile(pieceTimes, 0.5);
    state.counters["piece_p95_s"] = percentile(pieceTimes, 0.95);
    state.counters["delivered"] = expected > 0 ? pieces / expected : 0;
    state.counters["words_per_s"] = compute > 0 ? outputWords / compute : 0;
    if (tokens > 0) state.counters["tokens_per_s"] = tokens / compute;
    state.counters["sentences"] = double(sentences.size());
    state.counters["threads"] = double(modelThreads());
    state.counters["rss_mb"] = peakRSSMegabytes();
}

// Where a sentence's time goes: the model's own call with `n` sequences of the same German
// sentence into English (one batch, no English to go through), the encoder's time and the cost
// of one decoding step for all of them.
void BM_OnDeviceSteps(benchmark::State& state)
{
    const auto count = std::size_t(state.range(0));
    if (!modelFor(state, {"en"})) return;
    const auto installed = translator()->catalog()->installed();
    const auto model = std::find_if(installed.begin(), installed.end(), [](const auto& m) {
        return std::find(m.languages.begin(), m.languages.end(), "en") != m.languages.end();
    });
    auto loaded = std::dynamic_pointer_cast<LlamaModel>(translator()->catalog()->load(*model));
    if (!loaded) {
        state.SkipWithError("not a llama.cpp model");
        return;
    }
    const std::vector<std::string> targets(count, "en");
    const auto sentences = latencySentences();
    loaded->translate(sentences.front(), "de", targets, [](std::size_t, OnDeviceOutput) {}, std::stop_token{});
    double encode = 0, decode = 0, total = 0;
    int steps = 0, prompt = 0, generated = 0;
    for (auto _ : state) {
        for (const auto& sentence : sentences) {
            const auto start = Clock::now();
            loaded->translate(sentence, "de", targets, [](std::size_t, OnDeviceOutput) {}, std::stop_token{});
            total += std::chrono::duration<double>(Clock::now() - start).count();
            const auto c = loaded->lastCounts();
            encode += c.encodeSeconds;
            decode += c.decodeSeconds;
            steps += c.steps;
            prompt += c.promptTokens;
            generated += c.generatedTokens;
        }
    }
    const double n = double(sentences.size());
    state.counters["encode_ms"] = 1000 * encode / n;
    state.counters["step_ms"] = steps > 0 ? 1000 * decode / steps : 0;
    state.counters["steps"] = steps / n;
    state.counters["prompt_tokens"] = prompt / n;
    state.counters["sentence_s"] = total / n;
    state.counters["other_ms"] = 1000 * (total - encode - decode) / n;
    state.counters["tokens_per_s"] = decode > 0 ? generated / decode : 0;
    state.counters["threads"] = double(modelThreads());
}

// The provisional text never delays a final sentence: each sentence's end -> translation alone,
// and again with a provisional request for the next sentence holding the model when it comes.
void BM_OnDeviceFinalBehindProvisional(benchmark::State& state)
{
    if (!modelFor(state, {"en"})) return;
    auto apple = translator();
    auto provisional = apple->forProvisionalText();
    const auto sentences = latencySentences();
    std::vector<double> alone, behind, delays;
    translateOne(*apple, sentences.front(), {"en"});
    const std::size_t yieldedBefore = apple->provisionalYielded();
    for (auto _ : state) {
        for (std::size_t i = 0; i < sentences.size(); ++i) {
            const double a = translateOne(*apple, sentences[i], {"en"}).end;
            auto running = provisional->translate(
                TranslationRequest(2, sentences[(i + 1) % sentences.size()], SourceLanguage::de(), {"en"}));
            // Well into its decoding (a bench: the real clock is what it measures).
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const double b = translateOne(*apple, sentences[i], {"en"}).end;
            alone.push_back(a);
            behind.push_back(b);
            delays.push_back(b - a);
        }
    }
    state.counters["alone_p50_s"] = percentile(alone, 0.5);
    state.counters["behind_p50_s"] = percentile(behind, 0.5);
    state.counters["delay_p50_s"] = percentile(delays, 0.5);
    state.counters["delay_p95_s"] = percentile(delays, 0.95);
    state.counters["yielded"] = double(apple->provisionalYielded() - yieldedBefore);
    state.counters["sentences"] = double(sentences.size());
    state.counters["threads"] = double(modelThreads());
}

// A word list of /usr/share/dict (wamerican, wngerman), lower case; empty when not installed.
const WordSet& dictionary(const std::string& name)
{
    static std::map<std::string, WordSet> lists;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto& list = lists[name];
    if (list.empty()) {
        std::ifstream in("/usr/share/dict/" + name);
        for (std::string word; std::getline(in, word);)
            if (!word.empty() && word.find('\'') == std::string::npos) list.insert(sentenceWordKey(word));
    }
    return list;
}

WordSet keysOf(const std::string& text)
{
    WordSet out;
    for (const auto& w : letterWords(text)) out.insert(sentenceWordKey(w));
    return out;
}

// The words of a French or Spanish line that are English (in wamerican and in the model's
// English of the same sentence, not in the German, and without an ending the languages share:
// there is no French word list to tell "simple" from "weakness") or German (in wngerman and in
// the German, not in wamerican): what the way through English or straight from German left.
std::vector<std::string> leftoverWords(const std::string& line, const std::string& english, const std::string& german)
{
    const auto englishWords = keysOf(english), germanWords = keysOf(german);
    const auto& en = dictionary("american-english");
    const auto& de = dictionary("ngerman");
    std::vector<std::string> out;
    for (const auto& w : letterWords(line)) {
        const auto key = sentenceWordKey(w);
        if (key.size() < 3) continue;
        const bool englishWord = en.contains(key) && englishWords.contains(key) && !germanWords.contains(key) &&
                                 !OnDeviceTrust::sharedEnding(key);
        const bool germanWord = de.contains(key) && germanWords.contains(key) && !en.contains(key);
        if (englishWord || germanWord) out.push_back(w);
    }
    return out;
}

// The project's reading of the model's translations (judged.tsv: language, sentence, "right"
// or "wrong" in meaning, the translation read), keyed by language, sentence and text, so a
// changed model's new lines count as unread rather than as judged.
struct Judgement {
    bool right = false;
};
const std::map<std::string, Judgement>& judgements()
{
    static const std::map<std::string, Judgement> all = [] {
        std::map<std::string, Judgement> out;
        std::ifstream in(fs::path(KELVANE_BENCH_TRANSLATION) / "judged.tsv");
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line.front() == '#') continue;
            std::vector<std::string> c;
            std::stringstream row(line);
            for (std::string column; std::getline(row, column, '\t');) c.push_back(column);
            if (c.size() == 4) out[c[0] + "\t" + c[1] + "\t" + c[3]] = Judgement{c[2] == "right"};
        }
        return out;
    }();
    return all;
}

// What reaches the phones of the model's translations: each sentence into English, French and
// Spanish, those the model writes, in one call (as a service that offers them asks), the
// hold-back rule on each, and the judged meaning of each line; per language the counters carry
// its code ("fr_wrong_shown"). The row's figure for time is the whole call's, every language
// together. KELVANE_BENCH_TRANSLATION_TEXT keeps every line with its figures in
// holdback-<language>.tsv for reading.
void BM_OnDeviceHoldBack(benchmark::State& state)
{
    std::vector<std::string> targets;
    for (const std::string code : {"en", "fr", "es"})
        if (!translator()->installedTargets({code}, SourceLanguage::de()).empty()) targets.push_back(code);
    if (!modelFor(state, {"en", "fr"})) return;
    auto model = modelWriting("fr");
    std::string label;
    for (const auto& t : targets) label += (label.empty() ? "" : " ") + t;
    state.SetLabel(label + " in one call");
    struct Tally {
        std::vector<std::string> modelLines, readLines;
        std::ostringstream table;
        double shown = 0, held = 0, wrongShown = 0, wrongHeld = 0, rightShown = 0, rightHeld = 0, unjudged = 0,
               leftShown = 0, leftAll = 0;
    };
    std::map<std::string, Tally> tallies;
    const auto& german = testSet().german;
    std::vector<double> times;
    // The standard glossary, as a church without a glossary of its own has it.
    static const auto standard = StandardGlossary::bundled().value_or(StandardGlossary{}).entries;
    for (auto _ : state) {
        for (std::size_t i = 0; i < german.size(); ++i) {
            double seconds = 0;
            const auto outputs = written(*model, german[i], targets, &seconds);
            times.push_back(seconds);
            const auto hits = OnDeviceTrust::entriesIn(german[i], standard, {});
            for (std::size_t t = 0; t < targets.size(); ++t) {
                const auto& language = targets[t];
                const auto& out = outputs[t];
                auto& tally = tallies[language];
                const auto why = OnDeviceTrust::heldBack({german[i], "de", language, out, hits});
                const auto left =
                    language == "en" ? std::vector<std::string>{} : leftoverWords(out.text, outputs[0].text, german[i]);
                tally.leftAll += double(left.size());
                tally.modelLines.push_back(out.text);
                tally.readLines.push_back(why ? german[i] : out.text);
                (why ? tally.held : tally.shown) += 1;
                if (!why) tally.leftShown += double(left.size());
                const auto judged = judgements().find(language + "\t" + sentenceKey(i) + "\t" + out.text);
                if (judged == judgements().end())
                    ++tally.unjudged;
                else if (judged->second.right)
                    (why ? tally.rightHeld : tally.rightShown) += 1;
                else
                    (why ? tally.wrongHeld : tally.wrongShown) += 1;
                std::string words;
                for (const auto& w : left) words += (words.empty() ? "" : ",") + w;
                char figures[96];
                std::snprintf(figures, sizeof figures, "%.3f\t%.3f\t%d", out.meanLogProb, out.minLogProb, out.tokens);
                tally.table << language << '\t' << sentenceKey(i) << '\t'
                            << (judged == judgements().end() ? "?"
                                : judged->second.right       ? "right"
                                                             : "wrong")
                            << '\t' << (why ? "held: " + *why : std::string("shown")) << '\t' << figures << '\t'
                            << words << '\t' << out.text << '\n';
            }
        }
    }
    for (auto& [language, tally] : tallies) {
        if (const char* keep = std::getenv("KELVANE_BENCH_TRANSLATION_TEXT"); keep && *keep) {
            fs::create_directories(keep);
            std::ofstream(fs::path(keep) / ("holdback-" + language + ".tsv")) << tally.table.str();
        }
        const auto modelScore = chrfPlusPlus(tally.modelLines, language, "holdback-model-" + language);
        const auto readScore = chrfPlusPlus(tally.readLines, language, "holdback-read-" + language);
        auto& c = state.counters;
        if (modelScore) {
            c[language + "_chrf"] = modelScore->corpus;
            c[language + "_chrf_sentences"] = modelScore->sentences;
        }
        if (readScore) c[language + "_chrf_read"] = readScore->corpus;
        c[language + "_shown"] = tally.shown;
        c[language + "_held"] = tally.held;
        c[language + "_wrong_shown"] = tally.wrongShown;
        c[language + "_wrong_held"] = tally.wrongHeld;
        c[language + "_right_shown"] = tally.rightShown;
        c[language + "_right_held"] = tally.rightHeld;
        c[language + "_unjudged"] = tally.unjudged;
        // Of the lines read as wrong in meaning, the share that still reaches a phone.
        const double wrong = tally.wrongShown + tally.wrongHeld;
        c[language + "_wrong_reaching"] = wrong > 0 ? tally.wrongShown / wrong : 0;
        if (language != "en") {
            c[language + "_leftover_words_shown"] = tally.leftShown;
            c[language + "_leftover_words_all"] = tally.leftAll;
        }
    }
    state.counters["sentence_p50_s"] = percentile(times, 0.5);
    state.counters["sentence_p95_s"] = percentile(times, 0.95);
    state.counters["threads"] = double(modelThreads());
}

// The pieces the live sentence source hands the translator for one spoken sentence, each with
// when it was handed out, in seconds from the sentence's end: its words said one after another
// (a partial per word, 0.45 s apart, as the recognizer revises its hypothesis), then the final;
// with clause cuts from `clauseWords` words on, or none.
std::vector<std::pair<std::string, double>> spokenPieces(const std::string& sentence, std::optional<int> clauseWords)
{
    auto segmenter = PartialSegmenter::live();
    segmenter.clauseMinWords = clauseWords;
    segmenter.reset();
    std::vector<std::pair<std::string, double>> pieces;
    const auto words = splitWords(sentence);
    const double end = 0.45 * double(words.size());
    auto take = [&](const std::vector<SegmentedSentence>& out, double at) {
        for (const auto& piece : out) pieces.emplace_back(piece.text, at - end);
    };
    std::string said;
    double at = 0;
    for (const auto& word : words) {
        said += (said.empty() ? "" : " ") + word;
        at += 0.45;
        take(segmenter.addPartial(said, at), at);
    }
    take(segmenter.addFinal(sentence, 0, at), at);
    take(segmenter.flush(), at);
    return pieces;
}

// What the clause rule costs in meaning: German -> English chrF++ of the sermon as the live
// sentence source cuts it. 0: whole sentences (the rule off, and the rule on while the
// on-device translator serves, which the session keeps from clause cuts); 1: the clauses
// handed out on their own from six words on, as the LLM gets them, each translated alone.
void BM_OnDeviceClauses(benchmark::State& state)
{
    const bool clauses = state.range(0) == 1;
    state.SetLabel(clauses ? "clauses from 6 words" : "whole sentences");
    if (!modelFor(state, {"en"})) return;
    // The model itself: what its text means, before the hold-back rule decides what is shown.
    auto model = modelWriting("en");
    std::vector<std::string> hypotheses;
    double pieces = 0;
    // From the sentence's end to the first and to the last of its translated text on a phone
    // (negative: before the preacher finished), the pieces translated one after another.
    std::vector<double> first, last;
    for (auto _ : state) {
        for (const auto& sentence : testSet().german) {
            std::string joined;
            double busyUntil = -1e9;
            std::optional<double> firstShown;
            for (const auto& [piece, at] : spokenPieces(sentence, clauses ? std::optional<int>(6) : std::nullopt)) {
                double seconds = 0;
                const auto text = written(*model, piece, {"en"}, &seconds).front().text;
                busyUntil = std::max(busyUntil, at) + seconds;
                if (!firstShown) firstShown = busyUntil;
                ++pieces;
                joined += (joined.empty() ? "" : " ") + text;
            }
            first.push_back(firstShown.value_or(0));
            last.push_back(busyUntil);
            hypotheses.push_back(joined);
        }
    }
    auto score = chrfPlusPlus(hypotheses, "en", clauses ? "clauses-en" : "whole-en");
    if (score) {
        setChrF(state, *score);
    }
    state.counters["pieces"] = pieces;
    state.counters["first_text_p50_s"] = percentile(first, 0.5);
    state.counters["last_text_p50_s"] = percentile(last, 0.5);
}

BENCHMARK(BM_CopySourceChrF)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_OnDeviceChrF)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OnDeviceClauses)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OnDeviceHoldBack)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OnDeviceLatency)->Arg(1)->Arg(3)->Arg(11)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OnDeviceSteps)->Arg(1)->Arg(2)->Arg(3)->Arg(6)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OnDeviceFinalBehindProvisional)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace kelvane
