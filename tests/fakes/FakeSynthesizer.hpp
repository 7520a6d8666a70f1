#pragma once

#include <atomic>
#include <set>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "core/voice/SpeechSynthesizer.hpp"

namespace kelvane {

// A synthesizer for tests, benchmarks and the demonstration: a 440 Hz tone as long as the
// text would take to speak (15 characters a second, at least 0.3 s), after an optional
// delay. A text containing "FEHLER" fails.
class FakeSynthesizer final : public SpeechSynthesizer {
public:
    // `languages` empty: every language has a voice.
    FakeSynthesizer(boost::asio::any_io_executor executor, double delaySeconds = 0,
                    std::set<std::string> languages = {}, double sampleRate = 24000);

    std::string name() const override { return "Attrappe"; }
    boost::asio::awaitable<std::vector<std::string>> availableLanguages() override;
    boost::asio::awaitable<std::optional<std::string>> voiceDescription(std::string language) override;

    static double secondsFor(std::string_view text, double rate);

    std::atomic<int> calls{0};

protected:
    boost::asio::awaitable<AudioChunk> synthesizeAtRate(std::string text, std::string language, double rate) override;

private:
    boost::asio::any_io_executor executor_;
    double delay_;
    std::set<std::string> languages_;
    double sampleRate_;
};

} // namespace kelvane
