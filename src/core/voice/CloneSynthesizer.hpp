#pragma once

// A cloned voice rendered by the voice-clone server on this machine (POST "synthesize" with a
// JSON body, WAV reply), for a chosen set of languages; every other language, and every
// failed clone request, is spoken by the fallback. The third failure in a row pauses the
// clone path for 60 s, during which no request reaches the server.
//
// Thread safety: shared by every lane; `mutex_` guards failuresInRow_ and pausedUntil_ and
// is never held across a request or the fallback.

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "core/records/Clock.hpp"
#include "core/voice/SpeechSynthesizer.hpp"

namespace kelvane {

class HTTPClient;

class CloneSynthesizer final : public SpeechSynthesizer {
public:
    // The reply was no HTTP response with status 200.
    class CloneError : public std::runtime_error {
    public:
        CloneError() : std::runtime_error("Stimmklon: keine gültige Antwort") {}
    };

    static constexpr const char* defaultBaseURL = "http://127.0.0.1:8771/";
    static constexpr int failuresBeforePause = 3;
    static constexpr double pauseSeconds = 60;

    struct Options {
        std::string baseURL = defaultBaseURL;
        std::string voiceID;
        // The voice id when absent.
        std::optional<std::string> voiceName;
        std::set<std::string> cloneLanguages;
        SpeechSynthesizerPtr fallback;
        double timeout = 4;
        // Its own client when empty.
        std::shared_ptr<const HTTPClient> client;
        ClockPtr clock = std::make_shared<WallClock>();
    };

    explicit CloneSynthesizer(Options options);
    ~CloneSynthesizer() override;

    std::string name() const override { return "Stimmklon"; }
    // The fallback's languages and the clone languages, each once, ascending.
    boost::asio::awaitable<std::vector<std::string>> availableLanguages() override;
    boost::asio::awaitable<std::optional<std::string>> voiceDescription(std::string language) override;

    bool paused() const;
    const std::string& voiceID() const { return voiceID_; }

protected:
    boost::asio::awaitable<AudioChunk> synthesizeAtRate(std::string text, std::string language, double rate) override;

private:
    boost::asio::awaitable<AudioChunk> request(std::string text, std::string language);
    void recordFailure();

    const std::string baseURL_;
    const std::string voiceID_;
    const std::string voiceName_;
    const std::set<std::string> cloneLanguages_;
    const SpeechSynthesizerPtr fallback_;
    const double timeout_;
    const std::shared_ptr<const HTTPClient> client_;
    const ClockPtr clock_;

    mutable std::mutex mutex_;
    // Guarded by mutex_.
    int failuresInRow_ = 0;
    double pausedUntil_ = -1e300;
};

} // namespace kelvane
