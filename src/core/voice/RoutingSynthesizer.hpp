#pragma once

// A fixed choice of voice source per language: a language whose voice identifier is exactly
// "elevenlabs" speaks with the cloud voices, exactly "clone" with the local clone server, and
// every other language with the base synthesizer. configure() builds the cloud and clone
// synthesizers the language table needs and replaces the previous ones whole; only the
// speaker's cloud voice carries over.
//
// Thread safety: `mutex_` guards eleven_, clone_, modes_ and speakerVoice_; it is held for the
// whole of configure() and for the choice per call, never while a synthesizer runs.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "core/records/Language.hpp"
#include "core/voice/CloneSynthesizer.hpp"
#include "core/voice/ElevenLabsSynthesizer.hpp"

namespace kelvane {

class RoutingSynthesizer final : public SpeechSynthesizer {
public:
    struct Options {
        SpeechSynthesizerPtr apple;
        std::function<void(std::int64_t)> onElevenCharacters;
        std::function<void(const std::string&)> onElevenFailure;
        // Runs the cloud voices' warm-ups.
        boost::asio::any_io_executor executor;
        // The services' addresses and the cloud key; tests point them at loopback fakes.
        std::string elevenBaseURL = std::string(ElevenLabsSynthesizer::defaultBaseURL);
        ElevenLabsSynthesizer::KeyProvider elevenKey;
        std::string cloneBaseURL = CloneSynthesizer::defaultBaseURL;
    };

    explicit RoutingSynthesizer(Options options);

    std::string name() const override { return "Stimmen"; }
    boost::asio::awaitable<std::vector<std::string>> availableLanguages() override;
    boost::asio::awaitable<std::optional<std::string>> voiceDescription(std::string language) override;

    void configure(const std::vector<Language>& languages, std::optional<std::string> elevenVoiceID,
                   std::optional<std::string> cloneVoiceID, bool elevenFallback);
    void setSpeakerVoice(std::optional<std::string> id, std::optional<std::string> name);

    // For tests: the current configuration.
    std::shared_ptr<ElevenLabsSynthesizer> eleven() const;
    std::shared_ptr<CloneSynthesizer> clone() const;
    std::map<std::string, std::string> modes() const;

protected:
    boost::asio::awaitable<AudioChunk> synthesizeAtRate(std::string text, std::string language, double rate) override;

private:
    SpeechSynthesizerPtr chosen(const std::string& language) const;
    void warmUp(std::shared_ptr<ElevenLabsSynthesizer> eleven);

    const Options options_;
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::shared_ptr<ElevenLabsSynthesizer> eleven_;
    std::shared_ptr<CloneSynthesizer> clone_;
    std::map<std::string, std::string> modes_;
    std::optional<std::pair<std::string, std::string>> speakerVoice_;
};

} // namespace kelvane
