#pragma once

// The one synthesizer every language lane speaks through. Per sentence it chooses a cloud voice
// (a stock voice or the preacher's clone), the on-device voice, a system voice or text only, by
// the voice plan and the speaker stamped on the sentence; it runs that backend at the lane's rate
// times the backend's base tempo and finishes the audio. A failed cloud request is spoken again
// by the on-device voice, or by a system voice where that lacks the language.
//
// Thread safety: `mutex_` guards context_, stamps_, started_, tempo_, elevenNames_ and macStats_,
// each access alone; no backend call runs under it. The backends guard themselves.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "core/settings/VoiceBaseTempo.hpp"
#include "core/speakers/VoicePlan.hpp"
#include "core/voice/ElevenLabsSynthesizer.hpp"
#include "core/voice/NeuralVoiceSynthesizer.hpp"
#include "core/voice/SpeechSynthesizer.hpp"

namespace kelvane {

class EspeakSynthesizer;

class VoiceDirector final : public SpeechSynthesizer {
public:
    struct Context {
        VoiceState state = VoiceState::male;
        std::string speakerName;
        std::string cloneID;
        std::string speakerGender = "male";
        VoicePlan plan;
        // False once the operator's cost limit is reached: cloud choices turn into free voices.
        bool paidAllowed = true;
        bool operator==(const Context&) const = default;
    };

    struct Stamp {
        VoiceState state = VoiceState::male;
        std::string speakerName;
        std::string cloneID;
        std::string speakerGender = "male";
        Stamp() = default;
        explicit Stamp(const Context& c)
            : state(c.state), speakerName(c.speakerName), cloneID(c.cloneID), speakerGender(c.speakerGender)
        {
        }
        bool operator==(const Stamp&) const = default;
    };

    struct NeuralVoiceTiming {
        double seconds = 0;
        double ratio = 0;
        std::int64_t count = 0;
    };

    class PreviewError : public std::runtime_error {
    public:
        enum class Kind { eleven, unknownVoice, macLanguage, elevenUnavailable, elevenLanguage };
        PreviewError(Kind kind, std::string reason = "");
        Kind kind() const noexcept { return kind_; }
        const std::string& reason() const noexcept { return reason_; }
        bool operator==(const PreviewError& o) const { return kind_ == o.kind_ && reason_ == o.reason_; }

    private:
        Kind kind_;
        std::string reason_;
    };

    struct Options {
        std::function<void(std::int64_t)> onElevenCharacters;
        std::function<void(const std::string&)> onFailure;
        // Key provider, address, client and clock of the cloud voices; languages and fallback
        // are the director's.
        ElevenLabsSynthesizer::Options eleven;
        NeuralVoiceEngineFactory neuralEngine;
        std::shared_ptr<EspeakSynthesizer> apple;
        // Runs the warm-up of a new clone.
        boost::asio::any_io_executor executor;
        ClockPtr clock = std::make_shared<WallClock>();
    };

    explicit VoiceDirector(Options options);
    ~VoiceDirector() override;

    std::string name() const override { return "Stimmen-Regie"; }
    boost::asio::awaitable<std::vector<std::string>> availableLanguages() override;
    boost::asio::awaitable<std::optional<std::string>> voiceDescription(std::string language) override;

    void setContext(Context context);
    Context currentContext() const;
    void stamp(std::int64_t seq, Stamp stamp);
    std::optional<Stamp> stampOf(std::int64_t seq) const;
    bool hasStarted(std::int64_t seq) const;
    void setBaseTempo(VoiceBaseTempo tempo);
    VoiceBaseTempo baseTempo() const;
    void setElevenNames(std::map<std::string, std::string> names);
    VoiceChoice choice(const std::string& language, const std::optional<Context>& context = std::nullopt);
    std::string describe(const VoiceChoice& choice) const;
    // One text in one voice ("apple", "apple:female", "apple:<id>", "mac:F3", "eleven:<id>"),
    // independent of context, stamps and respellings.
    boost::asio::awaitable<AudioChunk> preview(std::string text, std::string language, std::string voice);
    NeuralVoiceTiming macTiming() const;

    ElevenLabsSynthesizer& eleven() { return *eleven_; }
    NeuralVoiceSynthesizer& mac() { return *mac_; }
    EspeakSynthesizer& apple() { return *apple_; }

    static constexpr std::size_t stampLimit = 800;
    static constexpr std::int64_t stampKeep = 500;

protected:
    boost::asio::awaitable<AudioChunk> synthesizeAtRate(std::string text, std::string language, double rate) override;
    boost::asio::awaitable<AudioChunk> synthesizeForSentence(std::string text, std::string language, double rate,
                                                             std::int64_t seq) override;

private:
    boost::asio::awaitable<AudioChunk> speakWith(Context context, std::string text, std::string language, double rate);
    boost::asio::awaitable<AudioChunk> systemVoice(const std::string& text, const std::string& language, double rate,
                                                   std::optional<std::string> gender,
                                                   std::optional<std::string> identifier);
    static std::string genericGender(const Context& c);

    const std::function<void(const std::string&)> onFailure_;
    const boost::asio::any_io_executor executor_;
    const ClockPtr clock_;
    std::shared_ptr<ElevenLabsSynthesizer> eleven_;
    std::unique_ptr<NeuralVoiceSynthesizer> mac_;
    std::shared_ptr<EspeakSynthesizer> apple_;

    mutable std::mutex mutex_;
    // Guarded by mutex_.
    Context context_;
    std::map<std::int64_t, Stamp> stamps_;
    std::set<std::int64_t> started_;
    VoiceBaseTempo tempo_ = VoiceBaseTempo::standard;
    std::map<std::string, std::string> elevenNames_;
    NeuralVoiceTiming macStats_;
};

using VoiceDirectorPtr = std::shared_ptr<VoiceDirector>;

} // namespace kelvane
