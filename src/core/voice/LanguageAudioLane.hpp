#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>

#include "core/pipeline/AudioStreamWriter.hpp"
#include "core/records/AudioChunk.hpp"
#include "core/records/Clock.hpp"
#include "core/records/LaneTempo.hpp"
#include "core/records/PipelineEvent.hpp"
#include "core/util/TaskGroup.hpp"
#include "core/voice/LaneTiming.hpp"
#include "core/voice/SpeechSynthesizer.hpp"

namespace kelvane {

// One language's spoken stream: translated sentences in, one continuous audio stream out.
// Sentences are spoken in arrival order, at most two synthesized at a time; the stream runs
// in real time a fixed lead ahead of the clock, with silence where no sentence is ready, and
// drops the oldest queued sentences when the backlog grows past the skip length.
//
// An actor on a strand of its own: every public operation hops onto it and may be awaited
// from any executor. It is re-entrant at its awaits (synthesis, writer); state is re-read
// after each. Callbacks run on the lane's strand and must only hand their work on.
class LanguageAudioLane final : public std::enable_shared_from_this<LanguageAudioLane> {
public:
    static constexpr double estimatedCharactersPerSecond = 15.0;
    static constexpr int maxConcurrentSynthesis = 2;

    struct Options {
        double audioBacklogSkipSeconds = 12.0;
        // Seconds without listeners after which the lane stops itself; absent: never.
        std::optional<double> idleTimeout;
        // Seconds between the lane's own ticks; absent: no ticker.
        std::optional<double> tickInterval;
        // Clamped into 0 … 2.
        double leadSeconds = 0.5;
        LaneTempo tempo = LaneTempo::standard;
        std::function<void(LaneTiming)> onTiming;
        std::function<void(PipelineEvent)> onEvent;
        std::function<void()> onIdle;
    };

    static std::shared_ptr<LanguageAudioLane> create(boost::asio::any_io_executor executor, std::string language,
                                                     SpeechSynthesizerPtr synthesizer, AudioStreamWriterPtr writer,
                                                     ClockPtr clock, Options options);
    ~LanguageAudioLane();

    const std::string& language() const { return language_; }

    boost::asio::awaitable<void> start();
    // Ends the lane and its writer; a stopped lane is not started again.
    boost::asio::awaitable<void> stop();
    boost::asio::awaitable<void> enqueue(std::int64_t seq, std::string text);
    boost::asio::awaitable<void> setListeners(int count);
    boost::asio::awaitable<void> setTempo(LaneTempo tempo);
    boost::asio::awaitable<void> setSkipSeconds(double seconds);
    boost::asio::awaitable<LaneTempo> tempo();
    boost::asio::awaitable<double> skipSeconds();
    // One step: the idle check, then a write pass.
    boost::asio::awaitable<void> tick();
    // Estimated seconds of speech not yet written.
    boost::asio::awaitable<double> backlogSeconds();
    // Sentences queued and not yet current.
    boost::asio::awaitable<std::int64_t> pendingCount();
    boost::asio::awaitable<std::int64_t> skippedCount();

    struct Private {};
    LanguageAudioLane(Private, boost::asio::any_io_executor executor, std::string language,
                      SpeechSynthesizerPtr synthesizer, AudioStreamWriterPtr writer, ClockPtr clock, Options options);

private:
    struct Waiting {
        std::string text;
    };
    struct Synthesizing {
        std::string text;
    };
    struct Ready {
        AudioChunk chunk;
    };
    struct Failed {};
    using State = std::variant<Waiting, Synthesizing, Ready, Failed>;
    struct Current {
        std::int64_t seq = 0;
        AudioChunk chunk;
        std::size_t offset = 0;
    };

    template <class T> boost::asio::awaitable<T> onLane(boost::asio::awaitable<T> op);

    boost::asio::awaitable<void> startHere();
    boost::asio::awaitable<void> stopHere();
    boost::asio::awaitable<void> enqueueHere(std::int64_t seq, std::string text);
    boost::asio::awaitable<void> tickHere();
    boost::asio::awaitable<void> pump();
    boost::asio::awaitable<void> writePass();
    boost::asio::awaitable<void> render(std::int64_t seq, std::string text, double rate, bool trim);
    static boost::asio::awaitable<void> runTicker(std::weak_ptr<LanguageAudioLane> weak, double interval);
    static boost::asio::awaitable<void> runPump(std::weak_ptr<LanguageAudioLane> weak);

    double backlog(std::optional<std::int64_t> before) const;
    double chooseRate(double backlog);
    void fillSlots();
    void applyBacklogRule();
    bool takeNextReady();
    void report(LogLevel level, std::string message) const;
    void spawnPump();

    boost::asio::strand<boost::asio::any_io_executor> strand_;
    const std::string language_;
    SpeechSynthesizerPtr synthesizer_;
    AudioStreamWriterPtr writer_;
    ClockPtr clock_;
    Options options_;

    double charactersPerSecond_ = estimatedCharactersPerSecond;
    std::deque<std::int64_t> order_;
    std::map<std::int64_t, State> states_;
    std::optional<Current> current_;
    int synthesizing_ = 0;
    std::optional<double> streamStart_;
    std::optional<double> noListenerSince_;
    bool pumping_ = false;
    bool pumpAgain_ = false;
    bool running_ = false;
    bool stopped_ = false;
    std::int64_t skipped_ = 0;
    double currentRate_ = 1.0;
    std::optional<double> smoothedBacklog_;
    std::optional<double> lastRateAt_;
    double pauseTrimmedSeconds_ = 0;
    TaskGroup work_;
    TaskGroup ticker_;
};

using LanguageAudioLanePtr = std::shared_ptr<LanguageAudioLane>;

} // namespace kelvane
