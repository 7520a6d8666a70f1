#pragma once

// The on-device neural voice: loads its engine lazily and once, keeps one style per voice name,
// cuts long texts into parts the model can take and turns its floats into 16-bit samples.
//
// Thread safety: every engine call and every field below runs on `pool_`, one thread, so the
// operations take turns like an actor's; callers on any executor await them. The getters read
// the status fields under `statusMutex_`.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include "core/records/AudioChunk.hpp"
#include "core/records/Clock.hpp"
#include "core/voice/NeuralVoiceEngine.hpp"

namespace kelvane {

class NeuralVoiceSynthesizer {
public:
    enum class State { idle, loading, ready, failed };

    class NotReady : public std::runtime_error {
    public:
        NotReady() : std::runtime_error("KI-Stimme nicht bereit") {}
    };

    explicit NeuralVoiceSynthesizer(NeuralVoiceEngineFactory factory, ClockPtr clock = std::make_shared<WallClock>());
    ~NeuralVoiceSynthesizer();

    State state() const;
    std::optional<std::string> lastError() const;
    std::optional<double> lastSeconds() const;
    // The engine's label once it is loaded, else empty.
    std::string engineLabel() const;

    boost::asio::awaitable<void> ensureReady();
    // Long texts are rendered in parts and joined.
    boost::asio::awaitable<AudioChunk> synthesize(std::string text, std::string language, std::string voice,
                                                  double rate);
    // The text in one piece.
    boost::asio::awaitable<AudioChunk> synthesizeRaw(std::string text, std::string language, std::string voice,
                                                     double rate);
    // Loads the engine and the voice's style by speaking a short text; never fails.
    boost::asio::awaitable<void> warmUp(std::string voice);

    // The engine's float output as 16-bit samples: ≥ 1 gives 32767, ≤ −1 gives −32767.
    static std::vector<std::int16_t> toInt16(const std::vector<float>& samples);
    // The speed handed to the engine for a speaking rate.
    static float engineSpeed(double rate);

private:
    // On pool_ only.
    void loadEngine();
    const NeuralVoiceStyle& style(const std::string& voice);
    std::vector<std::int16_t> render(const std::string& text, const std::string& language, const std::string& voice,
                                     double rate);
    AudioChunk renderParts(const std::string& text, const std::string& language, const std::string& voice, double rate);

    const NeuralVoiceEngineFactory factory_;
    const ClockPtr clock_;
    boost::asio::thread_pool pool_{1};
    // On pool_ only.
    std::unique_ptr<NeuralVoiceEngine> engine_;
    std::map<std::string, NeuralVoiceStyle> styles_;

    mutable std::mutex statusMutex_;
    // Written on pool_ under statusMutex_.
    State state_ = State::idle;
    std::optional<std::string> lastError_;
    std::optional<double> lastSeconds_;
    std::string label_;
};

std::string_view toString(NeuralVoiceSynthesizer::State state);
std::optional<NeuralVoiceSynthesizer::State> macVoiceStateFromString(std::string_view text);

} // namespace kelvane
