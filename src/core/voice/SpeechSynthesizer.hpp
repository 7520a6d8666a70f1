#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/records/AudioChunk.hpp"

namespace kelvane {

// Speaks text. Callers use the three `synthesize` overloads; implementers override
// `synthesizeText` or `synthesizeAtRate` (or both), and `synthesizeForSentence` where the
// sentence number matters. The defaults forward to each other:
//   synthesizeText        -> synthesizeAtRate with rate 1.0
//   synthesizeAtRate      -> synthesizeText, ignoring the rate
//   synthesizeForSentence -> synthesizeAtRate, ignoring seq
// so an implementer that overrides neither of the first two recurses without end.
// The virtuals have distinct names so that overriding one does not hide the others.
class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;

    virtual std::string name() const = 0;
    // Language codes this synthesizer can speak.
    virtual boost::asio::awaitable<std::vector<std::string>> availableLanguages() = 0;
    // Human-readable description of the voice used for `language`, if any.
    virtual boost::asio::awaitable<std::optional<std::string>> voiceDescription(std::string language) = 0;

    // The spoken text as one chunk; may throw.
    boost::asio::awaitable<AudioChunk> synthesize(std::string text, std::string language)
    {
        return synthesizeText(std::move(text), std::move(language));
    }
    // `rate` 1.0 is normal speed.
    boost::asio::awaitable<AudioChunk> synthesize(std::string text, std::string language, double rate)
    {
        return synthesizeAtRate(std::move(text), std::move(language), rate);
    }
    // `seq` is the number of the sentence the text belongs to.
    boost::asio::awaitable<AudioChunk> synthesize(std::string text, std::string language, double rate, std::int64_t seq)
    {
        return synthesizeForSentence(std::move(text), std::move(language), rate, seq);
    }

protected:
    virtual boost::asio::awaitable<AudioChunk> synthesizeText(std::string text, std::string language);
    virtual boost::asio::awaitable<AudioChunk> synthesizeAtRate(std::string text, std::string language, double rate);
    virtual boost::asio::awaitable<AudioChunk> synthesizeForSentence(std::string text, std::string language,
                                                                     double rate, std::int64_t seq);
};

using SpeechSynthesizerPtr = std::shared_ptr<SpeechSynthesizer>;

} // namespace kelvane
