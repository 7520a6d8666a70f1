// llama.cpp's headers only (see cmake/Llama.cmake): whisper.cpp's ggml.h must not be seen here.
#include "platform/translation/LlamaModel.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>

#include <gguf.h>
#include <llama.h>
#include <spawn.h>

#include "platform/system/ThreadBudget.hpp"

namespace kelvane {
namespace fs = std::filesystem;

namespace {

void llamaQuiet(lm_ggml_log_level, const char*, void*) {}

// llama.cpp's backends are registered once per process; its log would otherwise fill stderr
// (KELVANELIVE_LLAMA_LOG set: it does, for finding out why a model does not load).
void llamaInitialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!std::getenv("KELVANELIVE_LLAMA_LOG")) llama_log_set(&llamaQuiet, nullptr);
        llama_backend_init();
    });
}

std::string llamaTrimmed(std::string text)
{
    auto space = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && space(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

// Where the answer's first line begins: after the lines that only announce it ("French
// translation:"), which a chat model sometimes writes first, and after empty ones.
std::size_t llamaAnswerStart(std::string_view text)
{
    std::size_t start = 0;
    for (;;) {
        const auto newline = text.find('\n', start);
        if (newline == std::string_view::npos) return start;
        const auto line = llamaTrimmed(std::string(text.substr(start, newline - start)));
        if (!line.empty() && !line.ends_with(':')) return start;
        start = newline + 1;
    }
}

// Only the translation: its first line past any announcement, without quotes around the whole
// of it.
std::string llamaCleaned(std::string text)
{
    text.erase(0, llamaAnswerStart(text));
    if (auto line = text.find('\n'); line != std::string::npos) text.resize(line);
    text = llamaTrimmed(std::move(text));
    static const std::array<std::pair<std::string_view, std::string_view>, 4> quotes{
        {{"\"", "\""}, {"„", "“"}, {"“", "”"}, {"«", "»"}}};
    for (const auto& [open, close] : quotes)
        if (text.size() > open.size() + close.size() && text.starts_with(open) && text.ends_with(close))
            return llamaTrimmed(text.substr(open.size(), text.size() - open.size() - close.size()));
    return text;
}

// The log of the probability the model gave the piece it chose: its logit less the log of the
// sum over the vocabulary (taken from the largest, so no exponent overflows).
double chosenLogProb(const float* logits, int vocabulary, llama_token chosen)
{
    const float top = *std::max_element(logits, logits + vocabulary);
    double sum = 0;
    for (int i = 0; i < vocabulary; ++i) sum += std::exp(double(logits[i] - top));
    return double(logits[chosen] - top) - std::log(sum);
}

// What a translation that fell into a loop counts as at its least sure piece.
constexpr double loopLogProb = -30.0;

} // namespace

struct LlamaModel::Runtime {
    llama_model* model = nullptr;
    llama_context* context = nullptr;
    const llama_vocab* vocab = nullptr;
    bool encoder = false;
    int maxTargets = 1;
    int batchTokens = 0;
    std::string chatTemplate;
    bool reasons = false;
    // The tokens the first sequence holds in the cache from the last call's shared start.
    std::vector<llama_token> cached;

    ~Runtime()
    {
        if (context) llama_free(context);
        if (model) llama_model_free(model);
    }

    std::vector<llama_token> tokens(const std::string& text, bool special) const
    {
        std::vector<llama_token> out(text.size() + 16);
        int n = llama_tokenize(vocab, text.data(), int(text.size()), out.data(), int(out.size()), special, true);
        if (n < 0) {
            out.resize(std::size_t(-n));
            n = llama_tokenize(vocab, text.data(), int(text.size()), out.data(), int(out.size()), special, true);
        }
        out.resize(std::size_t(std::max(0, n)));
        return out;
    }

    std::string piece(llama_token token) const
    {
        std::array<char, 256> buffer{};
        int n = llama_token_to_piece(vocab, token, buffer.data(), int(buffer.size()), 0, false);
        return n > 0 ? std::string(buffer.data(), std::size_t(n)) : std::string();
    }

    // The prompt for one target in the model family's form.
    std::string prompt(std::string_view text, std::string_view source, std::string_view target) const
    {
        const auto from = languageName(source), to = languageName(target);
        if (encoder) return "translate " + from + " to " + to + ": " + std::string(text);
        const std::string system =
            "You are a translator. Answer with the translation only: no explanation, no quotes, no notes.";
        // The sentence before the language asked for: the prompts of one sentence's targets then
        // share all but their ends, and decode() computes that shared start once.
        const std::string user =
            from + " sentence:\n" + std::string(text) + "\n\nTranslate this " + from + " sentence into " + to + ".";
        std::array<llama_chat_message, 2> messages{{{"system", system.c_str()}, {"user", user.c_str()}}};
        std::vector<char> buffer(4096 + text.size() * 2);
        const char* tmpl = chatTemplate.empty() ? nullptr : chatTemplate.c_str();
        int n =
            llama_chat_apply_template(tmpl, messages.data(), messages.size(), true, buffer.data(), int(buffer.size()));
        if (n > int(buffer.size())) {
            buffer.resize(std::size_t(n));
            n = llama_chat_apply_template(tmpl, messages.data(), messages.size(), true, buffer.data(),
                                          int(buffer.size()));
        }
        if (n < 0) return system + "\n" + user + "\n";
        // A model that reasons before it answers (SmolLM3) answers straight away after an empty
        // reasoning block, which is what its own template writes with reasoning off.
        std::string out(buffer.data(), std::size_t(n));
        if (reasons) out += "<think>\n\n</think>\n";
        return out;
    }
};

int LlamaModel::wantedThreads() const { return fixedThreads_ > 0 ? fixedThreads_ : ThreadBudget::translatorThreads(); }

int LlamaModel::generationCap(int inputTokens) { return 2 * std::max(0, inputTokens) + 8; }

std::size_t LlamaModel::repeatedTail(const std::vector<int>& tokens)
{
    // Four times, not three: "heilig, heilig, heilig" is the sermon's own text.
    constexpr std::size_t times = 4, longest = 6;
    for (std::size_t unit = 1; unit <= longest && unit * times <= tokens.size(); ++unit) {
        const auto end = tokens.end();
        std::size_t repeats = 1;
        while ((repeats + 1) * unit <= tokens.size() &&
               std::equal(end - std::ptrdiff_t(unit), end, end - std::ptrdiff_t((repeats + 1) * unit)))
            ++repeats;
        if (repeats >= times) return (repeats - 1) * unit;
    }
    return 0;
}

std::string LlamaModel::answer(std::string generated) { return llamaCleaned(std::move(generated)); }

bool LlamaModel::answerEnded(std::string_view generated)
{
    return generated.find('\n', llamaAnswerStart(generated)) != std::string_view::npos;
}

std::size_t LlamaModel::sharedPrefix(const std::vector<std::vector<int>>& prompts)
{
    if (prompts.size() < 2) return 0;
    std::size_t shortest = prompts.front().size();
    for (const auto& prompt : prompts) shortest = std::min(shortest, prompt.size());
    std::size_t shared = 0;
    while (shared < shortest && std::all_of(
                                    prompts.begin(), prompts.end(),
                                    [&](const auto& prompt) { return prompt[shared] == prompts.front()[shared]; }))
        ++shared;
    // Every sequence needs a token of its own to read its first choice from.
    return std::min(shared, shortest - 1);
}

std::string LlamaModel::languageName(std::string_view code)
{
    static const std::array<std::pair<std::string_view, std::string_view>, 24> names{{
        {"de", "German"},  {"en", "English"},  {"fr", "French"},     {"uk", "Ukrainian"}, {"es", "Spanish"},
        {"it", "Italian"}, {"nl", "Dutch"},    {"pt", "Portuguese"}, {"ro", "Romanian"},  {"ru", "Russian"},
        {"pl", "Polish"},  {"cs", "Czech"},    {"tr", "Turkish"},    {"ar", "Arabic"},    {"fa", "Persian"},
        {"zh", "Chinese"}, {"ja", "Japanese"}, {"ko", "Korean"},     {"hu", "Hungarian"}, {"sv", "Swedish"},
        {"da", "Danish"},  {"fi", "Finnish"},  {"el", "Greek"},      {"te", "Telugu"},
    }};
    for (const auto& [c, name] : names)
        if (c == code) return std::string(name);
    return std::string(code);
}

namespace {

// The checker beside the program (or the one KELVANELIVE_MODEL_CHECK names); none in a build
// without it, which then loads as before.
std::optional<fs::path> modelChecker()
{
    std::error_code ec;
    if (const char* named = std::getenv("KELVANELIVE_MODEL_CHECK"); named && *named) return fs::path(named);
    const auto self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    auto beside = self.parent_path() / "kelvane-model-check";
    if (fs::is_regular_file(beside, ec)) return beside;
    return std::nullopt;
}

// llama.cpp's loader aborts the process on many header values it cannot take (a layer count of
// 0, a head count past its arrays) rather than returning an error: a file that lies would end the
// service, and at every start after. So a file is loaded once in a process of its own first, and
// only what loaded there is loaded here. A file proven once is not proven again while it is the same.
void proveInAProcessOfItsOwn(const fs::path& file)
{
    const auto checker = modelChecker();
    if (!checker) return;
    std::error_code ec;
    const auto key = std::tuple(fs::absolute(file, ec).string(), fs::file_size(file, ec),
                                fs::last_write_time(file, ec).time_since_epoch().count());
    static std::mutex mutex;
    static std::set<std::remove_const_t<decltype(key)>> proven;
    {
        std::lock_guard lock(mutex);
        if (proven.contains(key)) return;
    }
    const std::string shown = file.filename().string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string program = checker->string(), argument = file.string();
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("Übersetzungsmodell " + shown + " nicht geprüft: Prüfprogramm " + program +
                                 " nicht startbar (" + std::generic_category().message(spawned) + ")");
    // A model of gigabytes maps in seconds; a checker that hangs is no proof.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR)
            throw std::runtime_error("Übersetzungsmodell " + shown +
                                     " nicht geprüft: " + std::generic_category().message(errno));
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            throw std::runtime_error("Übersetzungsmodell " + shown +
                                     " nicht geprüft: das Laden dauerte über zwei Minuten");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFSIGNALED(status))
        throw std::runtime_error("Übersetzungsmodell " + shown +
                                 " ist beschädigt: llama.cpp bricht beim Laden ab (Signal " +
                                 std::to_string(WTERMSIG(status)) + ")");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("Übersetzungsmodell " + shown +
                                 " ist beschädigt oder kein Modell, das llama.cpp ausführen kann");
    std::lock_guard lock(mutex);
    proven.insert(key);
}

} // namespace

LlamaModel::LlamaModel(std::string name, const fs::path& file, Options options)
    : name_(std::move(name)), runtime_(std::make_unique<Runtime>())
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw std::runtime_error("Übersetzungsmodell fehlt: " + file.string());
    proveInAProcessOfItsOwn(file);
    llamaInitialiseOnce();
    auto modelParams = llama_model_default_params();
    runtime_->model = llama_model_load_from_file(file.c_str(), modelParams);
    if (!runtime_->model)
        throw std::runtime_error("Übersetzungsmodell " + file.filename().string() +
                                 " ist beschädigt oder kein Modell, das llama.cpp ausführen kann");
    runtime_->vocab = llama_model_get_vocab(runtime_->model);
    runtime_->encoder = llama_model_has_encoder(runtime_->model);
    // One more sequence than targets: the English a pivot needs when English is not asked for.
    runtime_->maxTargets = std::max(1, options.maxTargets) + 1;
    throughEnglish_ = options.throughEnglish.value_or(std::vector<std::string>{});
    if (const char* tmpl = llama_model_chat_template(runtime_->model, nullptr)) runtime_->chatTemplate = tmpl;
    runtime_->reasons = !runtime_->encoder && runtime_->chatTemplate.find("enable_thinking") != std::string::npos &&
                        runtime_->chatTemplate.find("</think>") != std::string::npos;

    auto contextParams = llama_context_default_params();
    // Each target's sequence holds its prompt and its translation.
    const int perSequence = 256;
    contextParams.n_ctx = std::uint32_t(perSequence * runtime_->maxTargets);
    contextParams.n_seq_max = std::uint32_t(runtime_->maxTargets);
    contextParams.kv_unified = true;
    // An encoder sees every target's prompt in one batch.
    runtime_->batchTokens = 512;
    contextParams.n_batch = contextParams.n_ubatch = std::uint32_t(runtime_->batchTokens);
    fixedThreads_ = std::max(0, options.threads);
    threads_ = wantedThreads();
    contextParams.n_threads = contextParams.n_threads_batch = threads_;
    contextParams.no_perf = true;
    // No flash attention: T5's self-attention adds a position bias, which llama.cpp's flash
    // attention cannot take, so it falls back to plain attention anyway; but with flash attention
    // chosen the cache keeps the values untransposed and padded to 256 cells, and every step
    // transposes all of them again (flan-t5-base, 4 threads: 19 instead of 21 ms a step for one
    // sequence, 26 instead of 40 for two).
    contextParams.flash_attn_type = LLAMA_FLASH_ATTN_TYPE_DISABLED;
    runtime_->context = llama_init_from_model(runtime_->model, contextParams);
    if (!runtime_->context)
        throw std::runtime_error("Übersetzungsmodell " + file.filename().string() + " lässt sich nicht starten");
}

LlamaModel::~LlamaModel() = default;

void LlamaModel::checkFile(const fs::path& file, const std::string& shown)
{
    llamaInitialiseOnce();
    // The header alone, no tensor data read or allocated: what llama.cpp's loader reads first.
    lm_gguf_context* header = lm_gguf_init_from_file(file.c_str(), {.no_alloc = true, .ctx = nullptr});
    if (!header) throw std::runtime_error("Übersetzungsmodell " + shown + " ist keine lesbare GGUF-Datei");
    lm_gguf_free(header);
}

LlamaModel::Counts LlamaModel::lastCounts() const
{
    std::lock_guard lock(mutex_);
    return last_;
}

LlamaModel::Plan LlamaModel::plan(std::string_view source, const std::vector<std::string>& targets,
                                  const std::vector<std::string>& throughEnglish)
{
    Plan out;
    auto reads = [&](std::string_view target) {
        return source != "en" && target != "en" &&
               std::find(throughEnglish.begin(), throughEnglish.end(), target) != throughEnglish.end();
    };
    for (std::size_t i = 0; i < targets.size(); ++i)
        (reads(targets[i]) ? out.fromEnglish : out.fromSource).push_back(i);
    if (out.fromEnglish.empty()) return out;
    const auto english =
        std::find_if(out.fromSource.begin(), out.fromSource.end(), [&](std::size_t i) { return targets[i] == "en"; });
    out.englishAsked = english != out.fromSource.end();
    if (out.englishAsked) out.english = *english;
    return out;
}

void LlamaModel::translate(std::string_view text, std::string_view source, const std::vector<std::string>& targets,
                           const std::function<void(std::size_t, OnDeviceOutput)>& done, std::stop_token stop)
{
    if (targets.empty() || stop.stop_requested()) return;
    std::lock_guard lock(mutex_);
    // Stopped while it waited for the call before it (a provisional request a final one overtook).
    if (stop.stop_requested()) return;
    last_ = {};
    // Whisper may have started or ended since the last call: the share is read again.
    if (const int threads = wantedThreads(); threads != threads_) {
        threads_ = threads;
        llama_set_n_threads(runtime_->context, threads, threads);
    }
    last_.threads = threads_;
    const auto way = plan(source, targets, throughEnglish_);
    // The first batch: every target that reads the source, and the English the others read when
    // the request does not ask for it (decoded, never reported).
    std::vector<Job> first;
    for (std::size_t i : way.fromSource) first.push_back({std::string(text), std::string(source), targets[i]});
    const std::size_t hidden = first.size();
    if (!way.fromEnglish.empty() && !way.englishAsked) first.push_back({std::string(text), std::string(source), "en"});
    OnDeviceOutput bridge;
    decode(
        first,
        [&](std::size_t job, OnDeviceOutput translation) {
            const bool english = job == hidden || (way.englishAsked && way.fromSource[job] == way.english);
            if (english && !way.fromEnglish.empty()) bridge = translation;
            if (job < hidden) done(way.fromSource[job], std::move(translation));
        },
        stop);
    if (way.fromEnglish.empty() || stop.stop_requested()) return;
    // No English to go through: straight from the source after all.
    const bool bridged = !llamaTrimmed(bridge.text).empty();
    std::vector<Job> second;
    for (std::size_t i : way.fromEnglish)
        second.push_back({bridged ? bridge.text : std::string(text), bridged ? "en" : std::string(source), targets[i]});
    decode(
        second,
        [&](std::size_t job, OnDeviceOutput translation) {
            // A translation of the English is no surer than the English it read.
            if (bridged) {
                translation.via = bridge.text;
                if (bridge.tokens > 0) {
                    translation.meanLogProb = std::min(translation.meanLogProb, bridge.meanLogProb);
                    translation.minLogProb = std::min(translation.minLogProb, bridge.minLogProb);
                }
            }
            done(way.fromEnglish[job], std::move(translation));
        },
        stop);
}

void LlamaModel::decode(const std::vector<Job>& jobs, const std::function<void(std::size_t, OnDeviceOutput)>& done,
                        std::stop_token stop)
{
    auto& rt = *runtime_;
    if (int(jobs.size()) > rt.maxTargets)
        throw std::runtime_error("Übersetzungsmodell: höchstens " + std::to_string(rt.maxTargets) +
                                 " Sprachen auf einmal");

    std::vector<std::vector<llama_token>> prompts;
    std::vector<int> caps;
    std::size_t promptTokens = 0, generated = 0;
    for (const auto& job : jobs) {
        prompts.push_back(rt.tokens(rt.prompt(job.text, job.source, job.target), true));
        promptTokens += prompts.back().size();
        caps.push_back(generationCap(int(rt.tokens(job.text, false).size())));
        generated += std::size_t(caps.back() + 1);
    }
    if (std::max(promptTokens, prompts.front().size()) + jobs.size() > std::size_t(rt.batchTokens) ||
        std::size_t(llama_n_ctx(rt.context)) < promptTokens + generated)
        throw std::runtime_error("Übersetzungsmodell: der Satz ist zu lang");

    const int n = int(jobs.size());
    llama_batch batch = llama_batch_init(std::max<int>(rt.batchTokens, n), 0, 1);
    struct BatchGuard {
        llama_batch& b;
        ~BatchGuard() { llama_batch_free(b); }
    } guard{batch};
    auto add = [&](llama_token token, llama_pos pos, llama_seq_id seq, bool logits) {
        const int i = batch.n_tokens++;
        batch.token[i] = token;
        batch.pos[i] = pos;
        batch.n_seq_id[i] = 1;
        batch.seq_id[i][0] = seq;
        batch.logits[i] = logits;
    };

    struct Sequence {
        std::vector<llama_token> generated;
        std::string text;
        llama_token next = 0;
        llama_pos pos = 0;
        int logitIndex = -1;
        bool finished = false;
        bool looped = false;
        std::vector<double> logProbs;
    };
    std::vector<Sequence> sequences(static_cast<std::size_t>(n));

    // A decoder-only model reads the prompts' shared start (instructions and sentence) once, in
    // the first sequence, and the cache's cells are then given to the others too: each sequence
    // reads only its own end (the language asked for). What of that start the last call left in
    // the first sequence (the instructions) is not read again. An encoder reads every prompt whole.
    auto* memory = llama_get_memory(rt.context);
    std::size_t shared = 0;
    if (rt.encoder) {
        // Only the cache's bookkeeping: cells a sequence has not written are masked out, and
        // zeroing the whole cache (160 MB for 17 sequences of flan-t5-base) took tens of
        // milliseconds a batch.
        llama_memory_clear(memory, false);
    } else {
        const auto& first = prompts.front();
        shared = n > 1 ? sharedPrefix(prompts) : first.size() - 1;
        std::size_t kept = 0;
        while (kept < std::min(shared, rt.cached.size()) && rt.cached[kept] == first[kept]) ++kept;
        rt.cached.clear();
        for (int s = 1; s < rt.maxTargets; ++s) llama_memory_seq_rm(memory, s, -1, -1);
        if (!llama_memory_seq_rm(memory, 0, llama_pos(kept), -1)) {
            llama_memory_clear(memory, false);
            kept = 0;
        }
        if (shared > kept) {
            batch.n_tokens = 0;
            for (std::size_t k = kept; k < shared; ++k) add(first[k], llama_pos(k), 0, false);
            const auto prefixStart = std::chrono::steady_clock::now();
            if (llama_decode(rt.context, batch) != 0)
                throw std::runtime_error("Übersetzungsmodell: Dekodierung misslungen");
            last_.encodeSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - prefixStart).count();
        }
        rt.cached.assign(first.begin(), first.begin() + std::ptrdiff_t(shared));
        for (int s = 1; s < n; ++s) llama_memory_seq_cp(memory, 0, s, -1, -1);
        last_.sharedTokens = int(shared);
        last_.keptTokens = int(kept);
    }
    batch.n_tokens = 0;
    for (int s = 0; s < n; ++s) {
        const auto& prompt = prompts[std::size_t(s)];
        for (std::size_t k = shared; k < prompt.size(); ++k)
            add(prompt[k], llama_pos(k), s, !rt.encoder && k + 1 == prompt.size());
        if (!rt.encoder) {
            sequences[std::size_t(s)].pos = llama_pos(prompt.size());
            sequences[std::size_t(s)].logitIndex = batch.n_tokens - 1;
        }
    }
    if (rt.encoder) {
        const auto encodeStart = std::chrono::steady_clock::now();
        if (llama_encode(rt.context, batch) != 0) throw std::runtime_error("Übersetzungsmodell: Kodierung misslungen");
        last_.encodeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - encodeStart).count();
        llama_token start = llama_model_decoder_start_token(rt.model);
        if (start == LLAMA_TOKEN_NULL) start = llama_vocab_bos(rt.vocab);
        batch.n_tokens = 0;
        for (int s = 0; s < n; ++s) {
            add(start, 0, s, true);
            sequences[std::size_t(s)].pos = 1;
            sequences[std::size_t(s)].logitIndex = s;
        }
    }

    last_.promptTokens += int(promptTokens);
    ++last_.batches;
    const int vocabulary = llama_vocab_n_tokens(rt.vocab);
    int open = n;
    while (open > 0) {
        if (stop.stop_requested()) return;
        const auto stepStart = std::chrono::steady_clock::now();
        if (llama_decode(rt.context, batch) != 0)
            throw std::runtime_error("Übersetzungsmodell: Dekodierung misslungen");
        last_.decodeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStart).count();
        ++last_.steps;
        std::vector<std::pair<std::size_t, OnDeviceOutput>> finishedNow;
        for (int s = 0; s < n; ++s) {
            auto& seq = sequences[std::size_t(s)];
            if (seq.finished) continue;
            const float* logits = llama_get_logits_ith(rt.context, seq.logitIndex);
            const llama_token best = llama_token(std::max_element(logits, logits + vocabulary) - logits);
            bool end = llama_vocab_is_eog(rt.vocab, best);
            if (!end) {
                seq.logProbs.push_back(chosenLogProb(logits, vocabulary, best));
                seq.generated.push_back(best);
                ++last_.generatedTokens;
                seq.text += rt.piece(best);
                // The first line is the translation; a model that goes on explains or repeats.
                if (answerEnded(seq.text)) end = true;
                if (int(seq.generated.size()) >= caps[std::size_t(s)]) end = true;
                if (const auto loop = repeatedTail(seq.generated); loop > 0) {
                    seq.generated.resize(seq.generated.size() - loop);
                    seq.logProbs.resize(seq.generated.size());
                    seq.looped = true;
                    seq.text.clear();
                    for (auto token : seq.generated) seq.text += rt.piece(token);
                    end = true;
                }
            }
            seq.next = best;
            if (end) {
                seq.finished = true;
                --open;
                OnDeviceOutput output(answer(seq.text));
                output.tokens = int(seq.logProbs.size());
                for (double p : seq.logProbs) {
                    output.meanLogProb += p;
                    output.minLogProb = std::min(output.minLogProb, p);
                }
                if (output.tokens > 0) output.meanLogProb /= output.tokens;
                // A loop cut off is the model lost, however sure it was of each repeat.
                if (seq.looped) output.minLogProb = std::min(output.minLogProb, loopLogProb);
                finishedNow.emplace_back(std::size_t(s), std::move(output));
            }
        }
        for (auto& [index, translation] : finishedNow) {
            if (stop.stop_requested()) return;
            done(index, std::move(translation));
        }
        if (open == 0) break;
        batch.n_tokens = 0;
        for (int s = 0; s < n; ++s) {
            auto& seq = sequences[std::size_t(s)];
            if (seq.finished) continue;
            seq.logitIndex = batch.n_tokens;
            add(seq.next, seq.pos++, s, true);
        }
    }
}

} // namespace kelvane
