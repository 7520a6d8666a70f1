#include "platform/speech/WhisperModel.hpp"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <whisper.h>

#include "platform/speech/SpeechModelError.hpp"
#include "platform/speech/WhisperModels.hpp"
#include "platform/system/ThreadBudget.hpp"

namespace kelvane {

namespace {

// whisper.cpp and ggml write their progress to stderr; the program's log is ours.
void quietWhisper(enum ggml_log_level, const char*, void*) {}

// Real speech carries at most about six tokens a second; the bound keeps a decode that runs
// away (a model that repeats itself, or random weights) from taking the length of a page.
int tokenLimit(double seconds) { return 16 + int(seconds * 8); }

// The encoder's context in frames of 20 ms: what the audio fills, not Whisper's fixed 30 s, so
// a long segment costs no more than its length, but never less than 15 s. Real weights were
// trained on the whole 30 s window; cut to a second or two of context they loop on the prompt
// ("He was not. He was not. …" for one LibriVox sentence from whisper-tiny), which half the
// window no longer does. Partials too: the first second or two of a sentence, on a context
// fitted to it, came back as one phrase said until the token bound in 10 of 23 such decodes
// of the LibriVox clips with tiny and 2 with base (none on the floor), and the phones got each
// repetition as a sentence of its own.
constexpr int shortestContext = 750;
int audioContext(double seconds)
{
    return std::min(1500, std::max(shortestContext, int(std::ceil(seconds * 50)) + 64));
}

bool stopRequested(void* stop) { return (*static_cast<const std::function<bool()>*>(stop))(); }

// whisper.cpp encodes nothing shorter than 100 ms of audio.
constexpr std::size_t shortestEncoded = WHISPER_SAMPLE_RATE / 10;

// The start step's logits over the language tokens in a softmax.
std::optional<SpokenLanguages> spokenLanguages(const float* logits, whisper_context* context)
{
    int languages = whisper_lang_max_id() + 1;
    float top = -INFINITY;
    for (int i = 0; i < languages; ++i) top = std::max(top, logits[whisper_token_lang(context, i)]);
    if (!std::isfinite(top)) return std::nullopt;
    double sum = 0;
    for (int i = 0; i < languages; ++i) sum += std::exp(double(logits[whisper_token_lang(context, i)]) - top);
    auto probability = [&](const char* code) {
        return std::exp(double(logits[whisper_token_lang(context, whisper_lang_id(code))]) - top) / sum;
    };
    return SpokenLanguages{probability("de"), probability("en")};
}

// The language step of whisper_lang_auto_detect on the encoding the decode just made: one
// decoder step from the start-of-transcript token. The encoder, which is nearly all of a
// decode's cost, does not run again; a forced language (each side of the dual recognizer) thus
// still tells how German or English the audio sounds.
// The same step gives the no-speech probability as Whisper was trained to give it: the
// <|nospeech|> token after the start of the transcript, in a softmax over the whole vocabulary.
// whisper.cpp's own figure is taken after the whole prompt (language, task, no timestamps),
// where the model never predicts it: it reads about 0 on silence and organ alike.
struct StartStep {
    std::optional<SpokenLanguages> languages;
    std::optional<float> noSpeech;
};

StartStep startStep(whisper_context* context, whisper_state* state, int threads)
{
    StartStep out;
    whisper_token start = whisper_token_sot(context);
    if (whisper_decode_with_state(context, state, &start, 1, 0, threads) != 0) return out;
    const float* logits = whisper_get_logits_from_state(state);
    if (!logits) return out;
    const int vocabulary = whisper_n_vocab(context);
    const whisper_token nospeech = whisper_token_nosp(context);
    if (nospeech >= 0 && nospeech < vocabulary) {
        float highest = -INFINITY;
        for (int i = 0; i < vocabulary; ++i) highest = std::max(highest, logits[i]);
        double all = 0;
        for (int i = 0; i < vocabulary; ++i) all += std::exp(double(logits[i]) - highest);
        if (std::isfinite(highest) && all > 0) out.noSpeech = float(std::exp(double(logits[nospeech]) - highest) / all);
    }
    out.languages = spokenLanguages(logits, context);
    return out;
}

class WhisperStateEngine final : public WhisperEngine {
public:
    WhisperStateEngine(std::shared_ptr<const WhisperModel> model, whisper_context* context)
        : model_(std::move(model)), context_(context), state_(whisper_init_state(context)),
          multilingual_(whisper_is_multilingual(context) != 0)
    {
        if (!state_) throw SpeechModelError("Whisper: kein Speicher für den Decoder von " + model_->path().string());
    }
    ~WhisperStateEngine() override { whisper_free_state(state_); }

    Result transcribe(const Request& request) override
    {
        double seconds = double(request.count) / WHISPER_SAMPLE_RATE;
        whisper_full_params p = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
        p.n_threads = std::max(1, request.threads);
        p.no_context = true; // the prompt we pass is the whole context
        p.no_timestamps = true;
        p.single_segment = true;
        p.print_special = false;
        p.print_progress = false;
        p.print_realtime = false;
        p.print_timestamps = false;
        // The second try at a higher temperature is WhisperDecoder's, by rules of its own and
        // only for finals (a partial that loops is cut and soon decoded again anyway), so
        // whisper.cpp's own fallback and its entropy and log-probability thresholds stay off.
        p.temperature = std::max(0.0f, request.temperature);
        p.temperature_inc = 0;
        // Sampled, three candidates are enough to find one that does not loop; whisper.cpp's five
        // would cost the final more decoder steps.
        p.greedy.best_of = 3;
        p.max_tokens = tokenLimit(seconds);
        if (request.maxTokens > 0) p.max_tokens = std::min(p.max_tokens, request.maxTokens);
        p.audio_ctx = audioContext(seconds);
        if (request.stop) {
            p.abort_callback = &stopRequested;
            p.abort_callback_user_data = const_cast<std::function<bool()>*>(&request.stop);
        }
        p.language = request.language.empty() ? "auto" : request.language.c_str();
        p.initial_prompt = request.prompt.empty() ? nullptr : request.prompt.c_str();
        const bool failed = whisper_full_with_state(context_, state_, p, request.samples, int(request.count)) != 0;
        if (request.stop && request.stop()) {
            Result given;
            given.stopped = true;
            return given;
        }
        if (failed) throw SpeechModelError("Whisper: Dekodieren fehlgeschlagen");
        Result result;
        double logSum = 0;
        int textTokens = 0;
        int segments = whisper_full_n_segments_from_state(state_);
        for (int i = 0; i < segments; ++i) {
            if (const char* text = whisper_full_get_segment_text_from_state(state_, i)) result.text += text;
            result.noSpeech = std::max(result.noSpeech, whisper_full_get_segment_no_speech_prob_from_state(state_, i));
            const int tokens = whisper_full_n_tokens_from_state(state_, i);
            result.tokens += tokens;
            for (int j = 0; j < tokens; ++j) {
                const auto token = whisper_full_get_token_data_from_state(state_, i, j);
                if (token.id >= whisper_token_eot(context_)) continue; // timestamps and marks
                logSum += token.plog;
                ++textTokens;
            }
        }
        if (textTokens > 0) result.averageLogProbability = float(logSum / textTokens);
        int language = whisper_full_lang_id_from_state(state_);
        if (language >= 0) {
            if (const char* code = whisper_lang_str(language)) result.language = code;
        }
        if (multilingual_ && request.count >= shortestEncoded) {
            auto step = startStep(context_, state_, p.n_threads);
            result.languages = step.languages;
            if (step.noSpeech) result.noSpeech = std::max(result.noSpeech, *step.noSpeech);
        }
        return result;
    }

private:
    std::shared_ptr<const WhisperModel> model_;
    whisper_context* context_;
    whisper_state* state_;
    bool multilingual_;
};

} // namespace

WhisperModel::WhisperModel(const std::filesystem::path& path) : path_(path)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { whisper_log_set(&quietWhisper, nullptr); });
    WhisperModels::check(path);
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false;
    // Flash attention, whisper.cpp's default. What a live final waits for is mostly the encoder
    // over the 15 s context floor, which its kernels make a third cheaper with real weights
    // (base, four threads: 1.33 → 0.90 s to the first token, the whole final's decode 1.65 →
    // 1.32 s, and 1.34 → 1.05 s on Q8_0), though each decoder step costs a little more. It was
    // off while the benchmarks ran random weights, whose decodes all run to the token bound
    // and so are mostly decoder steps.
    params.flash_attn = true;
    context_ = whisper_init_from_file_with_params_no_state(path.c_str(), params);
    if (!context_) throw SpeechModelError("Whisper-Modell " + path.filename().string() + " nicht ladbar");
}

WhisperModel::~WhisperModel() { whisper_free(context_); }

std::shared_ptr<WhisperModel> WhisperModel::shared(const std::filesystem::path& path)
{
    static std::mutex mutex;
    static auto* loaded = new std::map<std::filesystem::path, std::shared_ptr<WhisperModel>>; // kept to the end
    std::lock_guard lock(mutex);
    auto& model = (*loaded)[path];
    if (!model) model = std::make_shared<WhisperModel>(path);
    return model;
}

WhisperEnginePtr WhisperModel::makeEngine() const
{
    // The engine keeps the model (and its context) alive.
    return std::make_unique<WhisperStateEngine>(shared_from_this(), context_);
}

bool WhisperModel::multilingual() const { return whisper_is_multilingual(context_) != 0; }

int WhisperModel::threads()
{
    // One budget with the on-device translator: both pools spin, and together they must not ask
    // for more threads than the process has cores.
    return ThreadBudget::whisperThreads();
}

} // namespace kelvane
