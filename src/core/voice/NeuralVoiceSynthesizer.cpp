#include "core/voice/NeuralVoiceSynthesizer.hpp"

#include <pthread.h>

#include <algorithm>
#include <cmath>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/records/NeuralVoices.hpp"
#include "core/speakers/SpeechParts.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr int generationSteps = 8;
constexpr double trailingSilence = 0.05;

// Runs `work` on the voice's own thread and hands its result or failure back to the caller.
template <class F> auto onPool(asio::thread_pool& pool, F work) -> asio::awaitable<decltype(work())>
{
    using R = decltype(work());
    auto job = [](F work) -> asio::awaitable<R> {
        if constexpr (std::is_void_v<R>) {
            work();
            co_return;
        } else {
            co_return work();
        }
    }(std::move(work));
    co_return co_await asio::co_spawn(pool.get_executor(), std::move(job), asio::use_awaitable);
}

} // namespace

std::string_view toString(NeuralVoiceSynthesizer::State state)
{
    switch (state) {
    case NeuralVoiceSynthesizer::State::idle: return "idle";
    case NeuralVoiceSynthesizer::State::loading: return "loading";
    case NeuralVoiceSynthesizer::State::ready: return "ready";
    case NeuralVoiceSynthesizer::State::failed: return "failed";
    }
    return "idle";
}

std::optional<NeuralVoiceSynthesizer::State> macVoiceStateFromString(std::string_view text)
{
    for (auto s : {NeuralVoiceSynthesizer::State::idle, NeuralVoiceSynthesizer::State::loading,
                   NeuralVoiceSynthesizer::State::ready, NeuralVoiceSynthesizer::State::failed})
        if (toString(s) == text) return s;
    return std::nullopt;
}

NeuralVoiceSynthesizer::NeuralVoiceSynthesizer(NeuralVoiceEngineFactory factory, ClockPtr clock)
    : factory_(std::move(factory)), clock_(clock ? std::move(clock) : std::make_shared<WallClock>())
{
    // Named for per-thread CPU readings (top -H, bench/cost).
    asio::post(pool_, [] { pthread_setname_np(pthread_self(), "kl-voice"); });
}

NeuralVoiceSynthesizer::~NeuralVoiceSynthesizer() { pool_.join(); }

NeuralVoiceSynthesizer::State NeuralVoiceSynthesizer::state() const
{
    std::lock_guard lock(statusMutex_);
    return state_;
}

std::optional<std::string> NeuralVoiceSynthesizer::lastError() const
{
    std::lock_guard lock(statusMutex_);
    return lastError_;
}

std::optional<double> NeuralVoiceSynthesizer::lastSeconds() const
{
    std::lock_guard lock(statusMutex_);
    return lastSeconds_;
}

std::string NeuralVoiceSynthesizer::engineLabel() const
{
    std::lock_guard lock(statusMutex_);
    return label_;
}

std::vector<std::int16_t> NeuralVoiceSynthesizer::toInt16(const std::vector<float>& samples)
{
    std::vector<std::int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double x = samples[i];
        // A model that returns NaN gives silence there, not a full-scale click.
        const double v = std::isnan(x) ? 0.0 : x < 1.0 ? std::max(x, -1.0) * 32767 : 32767;
        out[i] = static_cast<std::int16_t>(std::trunc(v));
    }
    return out;
}

float NeuralVoiceSynthesizer::engineSpeed(double rate)
{
    return static_cast<float>(std::max(std::isfinite(rate) ? rate : 1.0, 1.0) * 1.05);
}

void NeuralVoiceSynthesizer::loadEngine()
{
    if (engine_) return;
    {
        std::lock_guard lock(statusMutex_);
        state_ = State::loading;
    }
    try {
        if (!factory_) throw std::runtime_error("keine KI-Stimme eingerichtet");
        auto engine = factory_();
        if (!engine) throw NotReady();
        engine->initialize();
        std::lock_guard lock(statusMutex_);
        label_ = engine->label();
        engine_ = std::move(engine);
        state_ = State::ready;
    } catch (const std::exception& e) {
        std::lock_guard lock(statusMutex_);
        state_ = State::failed;
        lastError_ = std::string("KI-Stimmen nicht geladen: ") + e.what();
        throw;
    }
}

const NeuralVoiceStyle& NeuralVoiceSynthesizer::style(const std::string& voice)
{
    std::string key;
    for (char c : voice) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (auto it = styles_.find(key); it != styles_.end()) return it->second;
    NeuralVoiceStyle loaded = engine_->loadStyle(NeuralVoices::engineVoice(key));
    return styles_.emplace(key, std::move(loaded)).first->second;
}

std::vector<std::int16_t> NeuralVoiceSynthesizer::render(const std::string& text, const std::string& language,
                                                         const std::string& voice, double rate)
{
    loadEngine();
    if (!engine_) throw NotReady();
    const auto& s = style(voice);
    const double started = clock_->now();
    auto floats = engine_->synthesize(text, language, s, generationSteps, engineSpeed(rate), trailingSilence);
    {
        std::lock_guard lock(statusMutex_);
        lastSeconds_ = clock_->now() - started;
    }
    return toInt16(floats);
}

AudioChunk NeuralVoiceSynthesizer::renderParts(const std::string& text, const std::string& language,
                                               const std::string& voice, double rate)
{
    const auto parts = SpeechParts::split(text, SpeechParts::maxLength(language));
    if (parts.size() < 2) return AudioChunk{render(text, language, voice, rate), NeuralVoiceEngine::sampleRate, 0};
    const double started = clock_->now();
    std::vector<std::vector<std::int16_t>> rendered;
    for (const auto& part : parts) rendered.push_back(render(part, language, voice, rate));
    {
        std::lock_guard lock(statusMutex_);
        lastSeconds_ = clock_->now() - started;
    }
    return AudioChunk{SpeechParts::join(rendered, parts, NeuralVoiceEngine::sampleRate), NeuralVoiceEngine::sampleRate,
                      0};
}

asio::awaitable<void> NeuralVoiceSynthesizer::ensureReady()
{
    auto work = [this] { loadEngine(); };
    co_await onPool(pool_, std::move(work));
}

asio::awaitable<AudioChunk> NeuralVoiceSynthesizer::synthesize(std::string text, std::string language,
                                                               std::string voice, double rate)
{
    auto work = [this, text = std::move(text), language = std::move(language), voice = std::move(voice), rate] {
        return renderParts(text, language, voice, rate);
    };
    auto chunk = co_await onPool(pool_, std::move(work));
    co_return chunk;
}

asio::awaitable<AudioChunk> NeuralVoiceSynthesizer::synthesizeRaw(std::string text, std::string language,
                                                                  std::string voice, double rate)
{
    auto work = [this, text = std::move(text), language = std::move(language), voice = std::move(voice), rate] {
        return AudioChunk{render(text, language, voice, rate), NeuralVoiceEngine::sampleRate, 0};
    };
    auto chunk = co_await onPool(pool_, std::move(work));
    co_return chunk;
}

asio::awaitable<void> NeuralVoiceSynthesizer::warmUp(std::string voice)
{
    try {
        std::string text = "Hello.", language = "en";
        co_await synthesize(std::move(text), std::move(language), std::move(voice), 1.0);
    } catch (const std::exception&) {
        // Warming up is best effort: the first real request reports its own failure.
    }
}

} // namespace kelvane
