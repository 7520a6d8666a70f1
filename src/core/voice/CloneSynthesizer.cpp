/*
 * Speaks text through a voice-clone server and turns to another synthesizer when the language is
 * not a clone language, the clone path is paused or a request fails. synthesizeAtRate decides the
 * path, request does the HTTP exchange, and recordFailure counts failures until the pause starts.
 * The pause ends by the clock alone, since paused() just compares times.
 */
#include "core/voice/CloneSynthesizer.hpp"

#include <algorithm>
#include <chrono>

#include "core/http/HTTPClient.hpp"
#include "core/util/JSON.hpp"
#include "core/voice/WAVDecoder.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

std::string cloneBase(std::string base)
{
    // request appends its path directly, so the base must end in a slash.
    if (base.empty() || base.back() != '/') base += '/';
    return base;
}

} // namespace

CloneSynthesizer::CloneSynthesizer(Options o)
    : baseURL_(cloneBase(std::move(o.baseURL))), voiceID_(o.voiceID), voiceName_(o.voiceName.value_or(o.voiceID)),
      cloneLanguages_(std::move(o.cloneLanguages)), fallback_(std::move(o.fallback)), timeout_(o.timeout),
      client_(o.client ? std::move(o.client) : std::make_shared<const HTTPClient>()), clock_(std::move(o.clock))
{
}

CloneSynthesizer::~CloneSynthesizer() = default;

bool CloneSynthesizer::paused() const
{
    std::lock_guard lock(mutex_);
    return clock_->now() < pausedUntil_;
}

asio::awaitable<std::vector<std::string>> CloneSynthesizer::availableLanguages()
{
    std::vector<std::string> codes;
    if (fallback_) codes = co_await fallback_->availableLanguages();
    codes.insert(codes.end(), cloneLanguages_.begin(), cloneLanguages_.end());
    // Sorted first, as unique removes only neighbouring duplicates.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    co_return codes;
}

asio::awaitable<std::optional<std::string>> CloneSynthesizer::voiceDescription(std::string language)
{
    // During a pause the description is the fallback's, like the speech itself.
    if (cloneLanguages_.count(language) && !paused()) co_return "Stimmklon " + voiceName_;
    if (!fallback_) co_return std::nullopt;
    co_return co_await fallback_->voiceDescription(std::move(language));
}

void CloneSynthesizer::recordFailure()
{
    std::lock_guard lock(mutex_);
    if (++failuresInRow_ >= failuresBeforePause) {
        pausedUntil_ = clock_->now() + pauseSeconds;
        // Starts over, so after the pause it again takes three failures in a row. A third failure
        // at 100 pauses until 160, and at 160 requests go out again.
        failuresInRow_ = 0;
    }
}

asio::awaitable<AudioChunk> CloneSynthesizer::request(std::string text, std::string language)
{
    HTTPRequest r;
    r.method = "POST";
    r.url = baseURL_ + "synthesize";
    r.headers.add("Content-Type", "application/json");
    r.body = json::dump(JSON{{"text", std::move(text)}, {"lang", std::move(language)}, {"voice_id", voiceID_}});
    const auto limit = std::chrono::milliseconds(static_cast<std::int64_t>(timeout_ * 1000));
    // Set separately for connecting and for idling: a timeout of 4 allows 4000 ms for each.
    r.connectTimeout = r.idleTimeout = limit;
    auto response = co_await client_->fetch(r, 64 * 1024 * 1024);
    // A reply cut off at the 64 MiB cap counts as a failure too, not as shorter audio.
    if (response.status != 200 || response.truncated) throw CloneError();
    co_return WAVDecoder::decodePCM16(response.body);
}

asio::awaitable<AudioChunk> CloneSynthesizer::synthesizeAtRate(std::string text, std::string language, double rate)
{
    if (cloneLanguages_.count(language) && !paused()) {
        bool ok = false;
        AudioChunk chunk;
        try {
            // Passes copies, since the fallback needs both strings if this fails.
            chunk = co_await request(text, language);
            ok = true;
        } catch (const std::exception&) {
            // Counted toward the pause; the fallback answers.
        }
        // The outcome is handled after the try block because C++ forbids co_await inside a catch
        // handler, and the fallback must be awaited.
        if (ok) {
            std::lock_guard lock(mutex_);
            // One success clears the count, so only consecutive failures lead to a pause.
            failuresInRow_ = 0;
            co_return chunk;
        }
        recordFailure();
    }
    if (!fallback_) throw CloneError();
    co_return co_await fallback_->synthesize(std::move(text), std::move(language), rate);
}

} // namespace kelvane
