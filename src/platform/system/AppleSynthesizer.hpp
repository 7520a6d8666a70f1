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
    // Blocking: with the installed voice `identifier` when given and installed, else the
    // language's main voice in the wanted gender ("male", "female").
    static AudioChunk speakWith(const std::string& text, const std::string& language, double rate,
                                const std::optional<std::string>& gender, const std::optional<std::string>& identifier);
    // The language's own voice (en → English (Great Britain), fr → French (France)), never a
    // regional variant that merely comes first in the list.
    static std::optional<InstalledVoice> mainVoice(const std::string& language);
    // The display name of an installed voice; none for an unknown identifier.
    static std::optional<std::string> voiceName(const std::string& identifier);

    struct Measured {
        AudioChunk chunk;
        double firstBuffer = 0;
        double total = 0;
    };
    boost::asio::awaitable<Measured> synthesizeMeasured(std::string text, std::string language, double rate,
                                                        std::optional<std::string> gender,
                                                        std::optional<std::string> identifier);

protected:
    boost::asio::awaitable<AudioChunk> synthesizeAtRate(std::string text, std::string language, double rate) override;

private:
    boost::asio::thread_pool pool_{1};
};

std::string toJSON(const std::vector<AppleSynthesizer::InstalledVoice>& voices);

} // namespace kelvane
