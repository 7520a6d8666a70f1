#pragma once

#include <string>
#include <vector>

#include <boost/asio/thread_pool.hpp>

#include "core/voice/SpeechSynthesizer.hpp"

namespace kelvane {

// The system voices, from espeak-ng: many languages, plain quality. Synthesis blocks, so it
// runs on a thread of its own; espeak-ng is one global engine, so calls take turns.
class AppleSynthesizer final : public SpeechSynthesizer {
public:
    // One installed voice as the admin page lists it.
    struct InstalledVoice {
        std::string id;
        std::string name;
        std::string locale;
        std::string language;
        std::string quality;
        std::string gender;
        bool operator==(const InstalledVoice&) const = default;
    };

    AppleSynthesizer();
    ~AppleSynthesizer() override;

    std::string name() const override { return "Systemstimme"; }
    boost::asio::awaitable<std::vector<std::string>> availableLanguages() override;
    boost::asio::awaitable<std::optional<std::string>> voiceDescription(std::string language) override;

    // The voices for `languages` (codes such as "en" or "pt-BR"; none: every voice, its
    // language its locale), in espeak-ng's order; empty when espeak-ng cannot start.
    static std::vector<InstalledVoice> installedVoices(const std::vector<std::string>& languages);
    // Blocking: the text spoken in `language` at `rate` (1.0 normal), mono 16-bit.
    static AudioChunk speak(const std::string& text, const std::string& language, double rate);

protected:
    boost::asio::awaitable<AudioChunk> synthesizeAtRate(std::string text, std::string language, double rate) override;

private:
    boost::asio::thread_pool pool_{1};
};

std::string toJSON(const std::vector<AppleSynthesizer::InstalledVoice>& voices);

} // namespace kelvane
