#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/thread_pool.hpp>

#include "core/voice/SpeechSynthesizer.hpp"

namespace kelvane {

// The system voices, from espeak-ng: many languages, plain quality. Synthesis blocks, so it
// runs on a thread of its own; espeak-ng is one global engine, so calls take turns. In front of
// it the process's synthesis gate lets two syntheses at a time wait for their turn, and each
// has `timeout` seconds from passing the gate.
class EspeakSynthesizer final : public SpeechSynthesizer {
public:
    static constexpr double defaultTimeout = 20;

    // The three ways a synthesis fails; `what()` says it in German for the log.
    class SynthesisError : public std::runtime_error {
    public:
        enum class Kind { noVoice, noAudio, timeout };
        static SynthesisError noVoice(const std::string& language);
        static SynthesisError noAudio();
        static SynthesisError timedOut(double seconds);
        Kind kind() const noexcept { return kind_; }
        // The language asked for, for `noVoice`; empty otherwise.
        const std::string& language() const noexcept { return language_; }
        bool operator==(const SynthesisError& o) const { return kind_ == o.kind_ && language_ == o.language_; }

    private:
        SynthesisError(Kind kind, std::string language, const std::string& text)
            : std::runtime_error(text), kind_(kind), language_(std::move(language))
        {
        }
        Kind kind_;
        std::string language_;
    };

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

    explicit EspeakSynthesizer(double timeout = defaultTimeout);
    ~EspeakSynthesizer() override;

    std::string name() const override { return "Systemstimme"; }
    boost::asio::awaitable<std::vector<std::string>> availableLanguages() override;
    boost::asio::awaitable<std::optional<std::string>> voiceDescription(std::string language) override;

    // The voices for `languages` (codes such as "en" or "pt-BR"; none: every voice, its
    // language its locale), in espeak-ng's order; empty when espeak-ng cannot start.
    static std::vector<InstalledVoice> installedVoices(const std::vector<std::string>& languages);
    // Blocking: the text spoken in `language` at `rate` (1.0 normal), mono 16-bit.
    static AudioChunk speak(const std::string& text, const std::string& language, double rate);
    struct Measured {
        AudioChunk chunk;
        // Seconds from the start to the first audio, and to the end.
        double firstBuffer = 0;
        double total = 0;
    };
    // Blocking: with the installed voice `identifier` when given and installed, else the
    // language's main voice in the wanted gender ("male", "female"). Throws SynthesisError:
    // no voice, no audio, or not done within `timeout` seconds (espeak-ng is stopped then).
    static Measured speakWith(const std::string& text, const std::string& language, double rate,
                              const std::optional<std::string>& gender, const std::optional<std::string>& identifier,
                              double timeout = defaultTimeout);
    // The language's own voice (en → English (Great Britain), fr → French (France)), never a
    // regional variant that merely comes first in the list.
    static std::optional<InstalledVoice> mainVoice(const std::string& language);
    // The display name of an installed voice; none for an unknown identifier.
    static std::optional<std::string> voiceName(const std::string& identifier);

    // Through the gate; the timings leave out the wait there.
    boost::asio::awaitable<Measured> synthesizeMeasured(std::string text, std::string language, double rate,
                                                        std::optional<std::string> gender,
                                                        std::optional<std::string> identifier);

protected:
    boost::asio::awaitable<AudioChunk> synthesizeAtRate(std::string text, std::string language, double rate) override;

private:
    double timeout_;
    boost::asio::thread_pool pool_{1};
};

std::string toJSON(const std::vector<EspeakSynthesizer::InstalledVoice>& voices);

} // namespace kelvane
