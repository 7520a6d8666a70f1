/*
 * Produces a predictable tone in place of speech, with a length that depends only on text, rate
 * and sample rate. A synthesis call is counted, waits out the delay, may fail on the marker word,
 * and then fills its samples using secondsFor(), which tests can call for the expected length.
 */
#include "fakes/FakeSynthesizer.hpp"

#include <chrono>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/text/Text.hpp"

namespace kelvane {

namespace asio = boost::asio;

FakeSynthesizer::FakeSynthesizer(asio::any_io_executor executor, double delaySeconds, std::set<std::string> languages,
                                 double sampleRate)
    : executor_(std::move(executor)), delay_(delaySeconds), languages_(std::move(languages)), sampleRate_(sampleRate)
{
}

asio::awaitable<std::vector<std::string>> FakeSynthesizer::availableLanguages()
{
    co_return std::vector<std::string>(languages_.begin(), languages_.end());
}

asio::awaitable<std::optional<std::string>> FakeSynthesizer::voiceDescription(std::string language)
{
    // An empty set accepts every language here, although availableLanguages() then returns an
    // empty list.
    if (!languages_.empty() && !languages_.contains(language)) co_return std::nullopt;
    co_return "Teststimme " + language;
}

double FakeSynthesizer::secondsFor(std::string_view text, double rate)
{
    // A zero or negative rate counts as normal speed, which also avoids dividing by zero. 30
    // characters at rate 2 give 30 / 15 / 2 = 1 s; 3 characters give 0.2 s, raised to 0.3 s.
    const double r = rate > 0 ? rate : 1.0;
    return std::max(0.3, static_cast<double>(text::graphemeCount(text)) / 15.0 / r);
}

asio::awaitable<AudioChunk> FakeSynthesizer::synthesizeAtRate(std::string text, std::string, double rate)
{
    // Counted before the delay and the failure, so failed attempts show up in calls too.
    ++calls;
    if (delay_ > 0) {
        asio::steady_timer timer(executor_);
        timer.expires_after(std::chrono::microseconds(static_cast<long long>(delay_ * 1e6)));
        co_await timer.async_wait(asio::use_awaitable);
    }
    if (text.find("FEHLER") != std::string::npos) throw std::runtime_error("Stimme kaputt");
    AudioChunk chunk;
    chunk.sampleRate = sampleRate_;
    const auto count = static_cast<std::size_t>(secondsFor(text, rate) * sampleRate_);
    chunk.samples.resize(count);
    // The peak is 0.3 of full scale, about 9830, so each value fits 16 bits.
    for (std::size_t i = 0; i < count; ++i)
        chunk.samples[i] = static_cast<std::int16_t>(
            std::lround(0.3 * 32767 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / sampleRate_)));
    co_return chunk;
}

} // namespace kelvane
