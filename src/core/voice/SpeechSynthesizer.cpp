#include "core/voice/SpeechSynthesizer.hpp"

namespace kelvane {

boost::asio::awaitable<AudioChunk> SpeechSynthesizer::synthesizeText(std::string text, std::string language)
{
    co_return co_await synthesizeAtRate(std::move(text), std::move(language), 1.0);
}

boost::asio::awaitable<AudioChunk> SpeechSynthesizer::synthesizeAtRate(std::string text, std::string language, double)
{
    co_return co_await synthesizeText(std::move(text), std::move(language));
}

boost::asio::awaitable<AudioChunk> SpeechSynthesizer::synthesizeForSentence(std::string text, std::string language,
                                                                            double rate, std::int64_t)
{
    co_return co_await synthesizeAtRate(std::move(text), std::move(language), rate);
}

} // namespace kelvane
