#pragma once

// The cloud voices of ElevenLabs. One request per sentence returns raw 16-bit PCM at 24 kHz,
// which becomes an AudioChunk without any container. Three failed requests in a row pause the
// instance for 30 s, during which every call is answered at once and nothing is sent.
//
// Thread safety: one instance is shared by every lane and the voice director; `mutex_` guards
// the fields marked below and is never held across a request, a callback or the fallback. The
// callbacks and `allowFallback` are set once before the instance is shared.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/Clock.hpp"
#include "core/settings/ElevenVoiceSettings.hpp"
#include "core/util/JSONFwd.hpp"
#include "core/voice/SpeechSynthesizer.hpp"

namespace kelvane {

class HTTPClient;

// A speech request that gave no usable audio, or one that was not sent.
class ElevenError : public std::runtime_error {
public:
    enum class Kind {
        http,        // status other than 200, a body under 2 bytes, or no HTTP reply (status 0)
        noVoice,     // no voice given and the account lists none
        badResponse, // not sent: paused, or no key
    };
    ElevenError(Kind kind, int status = 0);
    Kind kind() const noexcept { return kind_; }
    int status() const noexcept { return status_; }

private:
    Kind kind_;
    int status_;
};

class ElevenLabsSynthesizer final : public SpeechSynthesizer {
public:
    using KeyProvider = std::function<std::optional<std::string>()>;
    using Voice = std::map<std::string, std::string>;

    static constexpr std::string_view defaultModel = "eleven_flash_v2_5";
    static const std::vector<std::string>& models();
    static constexpr std::string_view defaultBaseURL = "https://api.elevenlabs.io/";
    static constexpr double pauseSeconds = 30;
    static constexpr int failuresBeforePause = 3;
    static constexpr double keyCheckSeconds = 60;

    struct Options {
        std::set<std::string> languages;
        // Speaks every other language, and failed ones with allowFallback.
        SpeechSynthesizerPtr fallback;
        std::optional<std::string> voiceID;
        std::string model = std::string(defaultModel);
        double timeout = 15;
        // Tests point this at a loopback server; the key goes only to https or loopback http.
        std::string baseURL = std::string(defaultBaseURL);
        KeyProvider apiKeyProvider;
        // Shared client; the instance makes its own when empty.
        std::shared_ptr<const HTTPClient> client;
        ClockPtr clock = std::make_shared<WallClock>();
        // Silence instead of requests (KELVANELIVE_FAKE_ELEVEN_SPEECH); the process switch when empty.
        std::optional<bool> fakeSpeech;
    };

    explicit ElevenLabsSynthesizer(Options options);
    ~ElevenLabsSynthesizer() override;

    std::string name() const override { return "ElevenLabs"; }
    boost::asio::awaitable<std::vector<std::string>> availableLanguages() override;
    boost::asio::awaitable<std::optional<std::string>> voiceDescription(std::string language) override;

    // One cloud request with the given voice (empty: the synthesizer's choice) and speed,
    // whatever the language; never uses the fallback.
    boost::asio::awaitable<AudioChunk> speak(std::string text, std::string language, std::string voiceID,
                                             std::optional<double> speed);
    // False while paused; otherwise whether a key is there (the answer holds for 60 s).
    bool isUsable();
    // One short request whose result and failure are dropped.
    boost::asio::awaitable<void> warmUp(std::string voiceID);
    boost::asio::awaitable<void> warmUp();

    std::string model() const;
    // An id that is not one of models() stores the default model.
    void setModel(std::string model);
    std::optional<ElevenVoiceSettings> voiceSettings() const;
    void setVoiceSettings(std::optional<ElevenVoiceSettings> settings);
    void setSpeakerVoice(std::optional<std::string> id, std::optional<std::string> name);
    std::optional<double> lastSeconds() const;
    const std::set<std::string>& languages() const { return languages_; }

    std::function<void(std::int64_t)> onCharacters;
    std::function<void(const std::string&, std::int64_t)> onLanguageCharacters;
    std::function<void(const std::string&)> onFailure;
    bool allowFallback = false;

    // The account's voices: cloned first, then by name; empty for every problem. The
    // KELVANELIVE_FAKE_ELEVEN_VOICES array answers instead when set.
    static boost::asio::awaitable<std::vector<Voice>> listVoices(const HTTPClient& client, std::string baseURL,
                                                                 std::optional<std::string> apiKey);
    // The v1/voices body as voice records in their listed order.
    static std::vector<Voice> parseVoiceList(std::string_view body);
    // {"used","limit","resetUnix","tier"} or {"error": reason}; never fails.
    static boost::asio::awaitable<JSON> account(const HTTPClient& client, std::string baseURL,
                                                std::optional<std::string> apiKey);
    // Whether a voice id may stand in a request path.
    static bool isValidVoiceID(std::string_view id);
    // The raw reply body as samples: s16le, mono, an odd last byte dropped.
    static AudioChunk chunkFromPCM(std::string_view body);
    // The German reason after "ElevenLabs: " for a failure.
    static std::string failureReason(std::exception_ptr error);
    // KELVANELIVE_FAKE_ELEVEN_SPEECH, read once per process.
    static bool processFakeSpeech();

private:
    boost::asio::awaitable<AudioChunk> cloud(std::string text, std::string language, std::optional<std::string> voice,
                                             std::optional<double> speed, bool mayFallBack, double rate);
    boost::asio::awaitable<AudioChunk> request(std::string text, std::string language, std::string key,
                                               std::optional<std::string> voice, std::optional<double> speed);
    boost::asio::awaitable<std::string> chooseVoice(const std::string& key);
    void recordFailure();
    void recordSuccess(double seconds);
    bool paused() const;
    std::string url(std::string_view path) const;

    const std::set<std::string> languages_;
    const SpeechSynthesizerPtr fallback_;
    const double timeout_;
    const std::string baseURL_;
    const KeyProvider apiKeyProvider_;
    const std::shared_ptr<const HTTPClient> client_;
    const ClockPtr clock_;
    const bool fakeSpeech_;

    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::string model_;
    std::optional<std::string> voiceID_;
    std::string voiceName_;
    int failuresInRow_ = 0;
    double pausedUntil_ = -1e300;
    std::optional<std::string> speakerVoiceID_;
    std::string speakerVoiceName_;
    std::optional<double> lastSeconds_;
    std::optional<ElevenVoiceSettings> voiceSettings_;
    struct KeyCheck {
        bool present = false;
        double at = 0;
    };
    std::optional<KeyCheck> keyChecked_;

protected:
    boost::asio::awaitable<AudioChunk> synthesizeAtRate(std::string text, std::string language, double rate) override;
};

using ElevenLabsSynthesizerPtr = std::shared_ptr<ElevenLabsSynthesizer>;

} // namespace kelvane
