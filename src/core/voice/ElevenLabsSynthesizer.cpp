/*
 * Turns text into 24 kHz speech through the ElevenLabs HTTP API, with a fallback synthesizer for
 * other languages and for failures. synthesizeAtRate and speak both lead to cloud, which obtains
 * the key, calls request and reports the outcome to the callbacks; request picks a voice, posts
 * the text and unpacks the PCM answer. Failures in a row start a pause during which cloud sends
 * nothing and isUsable says no. Model, voices and failure counts are shared under mutex_, which is
 * released before each co_await. The static functions for voice lists and account data use none of
 * that state.
 */
#include "core/voice/ElevenLabsSynthesizer.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/url.hpp>

#include "core/http/HTTPClient.hpp"
#include "core/http/HTTPError.hpp"
#include "core/secrets/ElevenLabsAccount.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr double elevenSampleRate = 24000;
constexpr std::string_view fakeKey = "fake-eleven-key";

// Anything under a millisecond, zero and negative values included, becomes 1 ms, so no timeout of
// 0 reaches the client.
std::chrono::milliseconds millis(double seconds)
{
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::max(seconds, 0.001) * 1000));
}

// listVoices and account join paths by plain concatenation, which needs the slash at the end.
std::string withSlash(std::string base)
{
    if (base.empty() || base.back() != '/') base += '/';
    return base;
}

std::string textOr(const JSON& object, std::string_view key, std::string fallback)
{
    const JSON* value = json::member(object, key);
    return value && value->is_string() ? value->get<std::string>() : fallback;
}

} // namespace

ElevenError::ElevenError(Kind kind, int status)
    : std::runtime_error(kind == Kind::http      ? "ElevenLabs HTTP " + std::to_string(status)
                         : kind == Kind::noVoice ? std::string("ElevenLabs: keine Stimme")
                                                 : std::string("ElevenLabs: nicht gesendet")),
      kind_(kind), status_(status)
{
}

const std::vector<std::string>& ElevenLabsSynthesizer::models()
{
    static const std::vector<std::string> all{"eleven_flash_v2_5", "eleven_turbo_v2_5", "eleven_multilingual_v2"};
    return all;
}

bool ElevenLabsSynthesizer::processFakeSpeech()
{
    static const bool fake = std::getenv("KELVANELIVE_FAKE_ELEVEN_SPEECH") != nullptr;
    return fake;
}

// An explicit fakeSpeech option wins over the environment, and a missing client or clock gets the
// default one.
ElevenLabsSynthesizer::ElevenLabsSynthesizer(Options options)
    : languages_(std::move(options.languages)), fallback_(std::move(options.fallback)), timeout_(options.timeout),
      baseURL_(withSlash(std::move(options.baseURL))), apiKeyProvider_(std::move(options.apiKeyProvider)),
      client_(options.client ? std::move(options.client) : std::make_shared<const HTTPClient>()),
      clock_(options.clock ? std::move(options.clock) : std::make_shared<WallClock>()),
      fakeSpeech_(options.fakeSpeech.value_or(processFakeSpeech())), model_(std::move(options.model))
{
    // An empty id counts as none, since chooseVoice tests only whether voiceID_ is set and would
    // otherwise return the empty string.
    if (options.voiceID && !options.voiceID->empty()) voiceID_ = std::move(options.voiceID);
}

ElevenLabsSynthesizer::~ElevenLabsSynthesizer() = default;

std::string ElevenLabsSynthesizer::model() const
{
    std::lock_guard lock(mutex_);
    return model_;
}

void ElevenLabsSynthesizer::setModel(std::string model)
{
    const auto& all = models();
    if (std::find(all.begin(), all.end(), model) == all.end()) model = std::string(defaultModel);
    std::lock_guard lock(mutex_);
    model_ = std::move(model);
}

std::optional<ElevenVoiceSettings> ElevenLabsSynthesizer::voiceSettings() const
{
    std::lock_guard lock(mutex_);
    return voiceSettings_;
}

void ElevenLabsSynthesizer::setVoiceSettings(std::optional<ElevenVoiceSettings> settings)
{
    std::lock_guard lock(mutex_);
    voiceSettings_ = std::move(settings);
}

void ElevenLabsSynthesizer::setSpeakerVoice(std::optional<std::string> id, std::optional<std::string> name)
{
    std::lock_guard lock(mutex_);
    // An empty id clears the speaker's voice, and chooseVoice goes back to voiceID_. The name may
    // then stay behind, but voiceDescription reads it only together with an id.
    speakerVoiceID_ = id && !id->empty() ? std::move(id) : std::nullopt;
    speakerVoiceName_ = name.value_or("");
}

std::optional<double> ElevenLabsSynthesizer::lastSeconds() const
{
    std::lock_guard lock(mutex_);
    return lastSeconds_;
}

bool ElevenLabsSynthesizer::isValidVoiceID(std::string_view id)
{
    // Plain ASCII ranges do not depend on the locale. Slash, dot and percent sign are out, so
    // "../x" is refused.
    if (id.empty() || id.size() > 80) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::string ElevenLabsSynthesizer::url(std::string_view path) const
{
    // Each part is added as one encoded segment, so no id can reach another path.
    boost::urls::url u(baseURL_);
    // baseURL_ ends in a slash, which shows up as an empty last segment; left in, "/api/" plus
    // "v1/voices" would become "/api//v1/voices".
    auto segments = u.segments();
    if (!segments.empty() && segments.back().empty()) segments.pop_back();
    std::size_t from = 0;
    // find gives npos at the last part, and min turns that into the end of the path. For
    // "v1/voices" the parts are 0 to 2 and 3 to 9, then from is 10 and the loop ends. Empty parts
    // are skipped.
    while (from <= path.size()) {
        const auto to = std::min(path.find('/', from), path.size());
        if (to > from) segments.push_back(path.substr(from, to - from));
        from = to + 1;
    }
    return std::string(u.buffer());
}

AudioChunk ElevenLabsSynthesizer::chunkFromPCM(std::string_view body)
{
    AudioChunk chunk;
    // Has to match output_format=pcm_24000 in request(), because raw PCM carries no rate of its
    // own.
    chunk.sampleRate = elevenSampleRate;
    // Two bytes make a sample; an odd last byte is dropped, so 5 bytes give 2 samples.
    chunk.samples.resize(body.size() / 2);
    for (std::size_t i = 0; i < chunk.samples.size(); ++i) {
        const auto lo = static_cast<std::uint8_t>(body[2 * i]);
        const auto hi = static_cast<std::uint8_t>(body[2 * i + 1]);
        // Built byte by byte, low byte first, so the result does not depend on the host's byte
        // order. The unsigned casts above stop sign extension: 0x00, 0x80 becomes 0x8000, which is
        // -32768.
        chunk.samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    return chunk;
}

// Rethrows to sort the error by type, so the pointer must not be null. The label holds the kind of
// error and a status, not the exception's own text.
std::string ElevenLabsSynthesizer::failureReason(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const client::HTTPError& e) {
        return e.kind() == client::HTTPError::Kind::timeout ? "Zeitüberschreitung" : "Netzfehler";
    } catch (const ElevenError& e) {
        if (e.kind() != ElevenError::Kind::http) return "Fehler";
        std::string reason = "HTTP " + std::to_string(e.status());
        if (e.status() == 401) reason += " (Schlüssel)";
        if (e.status() == 402 || e.status() == 429) reason += " (Guthaben/Limit)";
        return reason;
    } catch (...) {
        return "Fehler";
    }
}

bool ElevenLabsSynthesizer::paused() const
{
    std::lock_guard lock(mutex_);
    return clock_->now() < pausedUntil_;
}

void ElevenLabsSynthesizer::recordFailure()
{
    std::lock_guard lock(mutex_);
    // The count restarts with the pause, so after it a full run of failures is needed for the next
    // one.
    if (++failuresInRow_ >= failuresBeforePause) {
        pausedUntil_ = clock_->now() + pauseSeconds;
        failuresInRow_ = 0;
    }
}

void ElevenLabsSynthesizer::recordSuccess(double seconds)
{
    std::lock_guard lock(mutex_);
    // Ends the run of failures, but a pause already set by a parallel call stays until its time is
    // up.
    failuresInRow_ = 0;
    lastSeconds_ = seconds;
}

bool ElevenLabsSynthesizer::isUsable()
{
    const double t = clock_->now();
    {
        std::lock_guard lock(mutex_);
        if (t < pausedUntil_) return false;
        // The answer is kept for keyCheckSeconds, a missing key included, so a newly stored key
        // can go unnoticed for that long.
        if (keyChecked_ && t - keyChecked_->at < keyCheckSeconds) return keyChecked_->present;
    }
    // The provider runs without the lock: one that called back into this object would lock mutex_
    // twice.
    const bool present = fakeSpeech_ || (apiKeyProvider_ && apiKeyProvider_());
    std::lock_guard lock(mutex_);
    keyChecked_ = KeyCheck{present, t};
    return present;
}

asio::awaitable<std::vector<std::string>> ElevenLabsSynthesizer::availableLanguages()
{
    std::set<std::string> all(languages_.begin(), languages_.end());
    if (fallback_) {
        auto fallbackLanguages = co_await fallback_->availableLanguages();
        for (auto& code : fallbackLanguages) all.insert(std::move(code));
    }
    co_return std::vector<std::string>(all.begin(), all.end());
}

asio::awaitable<std::optional<std::string>> ElevenLabsSynthesizer::voiceDescription(std::string language)
{
    if (!languages_.contains(language)) {
        if (!fallback_) co_return std::nullopt;
        co_return co_await fallback_->voiceDescription(std::move(language));
    }
    std::optional<std::string> voice;
    {
        std::lock_guard lock(mutex_);
        // The speaker's voice comes first, as in chooseVoice; then a name already learned, and
        // only then a request.
        if (speakerVoiceID_)
            co_return speakerVoiceName_.empty() ? std::string("ElevenLabs") : speakerVoiceName_ + " · ElevenLabs";
        if (!voiceName_.empty()) co_return voiceName_ + " · ElevenLabs";
        voice = voiceID_;
    }
    if (!voice || !isValidVoiceID(*voice) || fakeSpeech_) co_return std::string("ElevenLabs");
    auto key = apiKeyProvider_ ? apiKeyProvider_() : std::nullopt;
    if (!key) co_return std::string("ElevenLabs");
    HTTPRequest request;
    request.url = url("v1/voices/" + *voice);
    request.headers.add("xi-api-key", *key);
    request.connectTimeout = request.idleTimeout = millis(5);
    try {
        auto response = co_await client_->fetch(request);
        JSON body = JSON::parse(response.body, nullptr, false);
        std::string name = body.is_object() ? textOr(body, "name", "") : "";
        if (!name.empty()) {
            {
                std::lock_guard lock(mutex_);
                // Kept so later calls need no request. A failed look-up is not kept and is tried
                // again next time.
                voiceName_ = name;
            }
            co_return name + " · ElevenLabs";
        }
    } catch (const std::exception&) {
        // No name from the service: the plain label below serves.
    }
    co_return std::string("ElevenLabs");
}

asio::awaitable<AudioChunk> ElevenLabsSynthesizer::synthesizeAtRate(std::string text, std::string language, double rate)
{
    if (!languages_.contains(language)) {
        if (!fallback_) throw ElevenError(ElevenError::Kind::badResponse);
        co_return co_await fallback_->synthesize(std::move(text), std::move(language), rate);
    }
    // rate only reaches the fallback; request() has no parameter for it.
    co_return co_await cloud(std::move(text), std::move(language), std::nullopt, std::nullopt, allowFallback, rate);
}

asio::awaitable<AudioChunk> ElevenLabsSynthesizer::speak(std::string text, std::string language, std::string voiceID,
                                                         std::optional<double> speed)
{
    std::optional<std::string> voice;
    if (!voiceID.empty()) voice = std::move(voiceID);
    // No fallback: the caller asked for this voice and gets the exception instead. The rate of 1.0
    // is unused, as only the fallback would read it.
    co_return co_await cloud(std::move(text), std::move(language), std::move(voice), speed, false, 1.0);
}

asio::awaitable<AudioChunk> ElevenLabsSynthesizer::cloud(std::string text, std::string language,
                                                         std::optional<std::string> voice, std::optional<double> speed,
                                                         bool mayFallBack, double rate)
{
    std::optional<std::string> key;
    const bool wasPaused = paused();
    if (!wasPaused)
        key = fakeSpeech_ ? std::optional<std::string>(fakeKey) : apiKeyProvider_ ? apiKeyProvider_() : std::nullopt;
    // Reached both in a pause and without a key. Neither calls recordFailure, so a pause is not
    // lengthened by the calls it turns away.
    if (!key) {
        const bool keyThere = fakeSpeech_ || (apiKeyProvider_ && apiKeyProvider_());
        if (onFailure) onFailure(keyThere ? "ElevenLabs pausiert nach Fehlern" : "ElevenLabs-Schlüssel fehlt");
        if (mayFallBack && fallback_)
            co_return co_await fallback_->synthesize(std::move(text), std::move(language), rate);
        throw ElevenError(ElevenError::Kind::badResponse);
    }
    const double started = clock_->now();
    // C++ allows no co_await inside a catch block, so the error is stored and the fallback runs
    // after it.
    std::exception_ptr failure;
    try {
        AudioChunk chunk = co_await request(text, language, *key, std::move(voice), speed);
        // Counted after the audio has arrived, so failed requests report no characters. Graphemes
        // are what a reader sees as one character: an e with a combining accent counts once.
        const auto n = static_cast<std::int64_t>(text::graphemeCount(text));
        if (onCharacters) onCharacters(n);
        if (onLanguageCharacters) onLanguageCharacters(language, n);
        recordSuccess(clock_->now() - started);
        co_return chunk;
    } catch (const boost::system::system_error& e) {
        // Cancellation is no failure of the service.
        if (e.code() == asio::error::operation_aborted) throw;
        failure = std::current_exception();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    recordFailure();
    if (onFailure) onFailure("ElevenLabs: " + failureReason(failure));
    if (mayFallBack && fallback_) co_return co_await fallback_->synthesize(std::move(text), std::move(language), rate);
    std::rethrow_exception(failure);
}

asio::awaitable<std::string> ElevenLabsSynthesizer::chooseVoice(const std::string& key)
{
    {
        std::lock_guard lock(mutex_);
        // The speaker's voice is not copied into voiceID_, so clearing it brings the earlier voice
        // back.
        if (speakerVoiceID_) co_return *speakerVoiceID_;
        if (voiceID_) co_return *voiceID_;
    }
    HTTPRequest request;
    request.url = url("v1/voices");
    request.headers.add("xi-api-key", key);
    request.connectTimeout = request.idleTimeout = millis(timeout_);
    auto response = co_await client_->fetch(request, 4 * 1024 * 1024);
    JSON body = JSON::parse(response.body, nullptr, false);
    const JSON* voices = body.is_object() ? json::member(body, "voices") : nullptr;
    const JSON* chosen = nullptr;
    if (voices && voices->is_array()) {
        // Takes the first entry labelled male, else the first object in the list: A (female), B
        // (male), C (male) gives B, and A alone gives A.
        for (const auto& entry : *voices) {
            if (!entry.is_object()) continue;
            if (!chosen) chosen = &entry;
            const JSON* labels = json::member(entry, "labels");
            if (labels && labels->is_object() && textOr(*labels, "gender", "") == "male") {
                chosen = &entry;
                break;
            }
        }
    }
    if (!chosen) throw ElevenError(ElevenError::Kind::noVoice);
    // chosen points into body, so id and name are copied out before body goes.
    const std::string id = textOr(*chosen, "voice_id", "");
    if (id.empty()) throw ElevenError(ElevenError::Kind::noVoice);
    std::lock_guard lock(mutex_);
    // Remembered so the list is not fetched for each sentence. Two parallel first calls can both
    // fetch it, and the later one is kept.
    voiceID_ = id;
    voiceName_ = textOr(*chosen, "name", "");
    co_return id;
}

asio::awaitable<AudioChunk> ElevenLabsSynthesizer::request(std::string text, std::string language, std::string key,
                                                           std::optional<std::string> voice,
                                                           std::optional<double> speed)
{
    if (fakeSpeech_) {
        asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(200));
        co_await timer.async_wait(asio::use_awaitable);
        const auto n = static_cast<std::size_t>(text::graphemeCount(text));
        AudioChunk silence;
        silence.sampleRate = elevenSampleRate;
        // 1600 samples are a fifteenth of a second per character, with at least 0.1 seconds in
        // all: 5 characters give 8000 samples, 1 gives 2400.
        silence.samples.assign(std::max<std::size_t>(2400, 1600 * n), 0);
        co_return silence;
    }
    // Named steps, no co_await inside a conditional (g++ 12 co_await temporaries, CONTRIBUTING.md).
    std::string chosen;
    if (voice && !voice->empty())
        chosen = *voice;
    else
        chosen = co_await chooseVoice(key);
    // Only a plain id may stand in the path; anything else is an unknown voice.
    if (!isValidVoiceID(chosen)) throw ElevenError(ElevenError::Kind::http, 404);

    std::string model;
    ElevenVoiceSettings settings;
    {
        // One copy under the lock, so a setter called during the request cannot mix old and new
        // values.
        std::lock_guard lock(mutex_);
        model = model_;
        if (voiceSettings_) settings = *voiceSettings_;
    }
    if (speed) settings.speed = speed;
    JSON body{{"text", text}, {"model_id", model}};
    // Models such as "eleven_multilingual_v2" get no language_code; the suffix test admits the two
    // v2.5 models from models().
    if (model.size() >= 5 && model.ends_with("_v2_5")) body["language_code"] = language;
    if (JSON vs = settings.requestJSON(); vs.is_object() && !vs.empty()) body["voice_settings"] = std::move(vs);

    HTTPRequest request;
    request.method = "POST";
    // The query is appended afterwards, because url() would encode the question mark as part of a
    // segment.
    request.url = url("v1/text-to-speech/" + chosen) + "?output_format=pcm_24000";
    request.headers.add("xi-api-key", key);
    request.headers.add("Content-Type", "application/json");
    request.body = json::dump(body);
    request.connectTimeout = request.idleTimeout = millis(timeout_);
    // A minute of 24 kHz speech is under 3 MB; a longer answer is no sentence.
    auto response = co_await client_->fetch(request, 16 * 1024 * 1024);
    // An empty or cut-off answer fails too, so the ElevenError can carry status 200.
    if (response.status != 200 || response.body.size() < 2 || response.truncated)
        throw ElevenError(ElevenError::Kind::http, response.status);
    co_return chunkFromPCM(response.body);
}

asio::awaitable<void> ElevenLabsSynthesizer::warmUp(std::string voiceID)
{
    auto key = apiKeyProvider_ ? apiKeyProvider_() : std::nullopt;
    if (fakeSpeech_) key = std::string(fakeKey);
    if (!key || voiceID.empty()) co_return;
    try {
        std::string text = "Hi.", language = "en";
        std::optional<std::string> voice = std::move(voiceID);
        // Calls request() directly, so a failed warm-up neither counts towards a pause nor reaches
        // the callbacks.
        co_await request(std::move(text), std::move(language), *key, std::move(voice), std::nullopt);
    } catch (const std::exception&) {
        // Warming up is best effort: the first real request reports its own failure.
    }
}

asio::awaitable<void> ElevenLabsSynthesizer::warmUp()
{
    auto key = apiKeyProvider_ ? apiKeyProvider_() : std::nullopt;
    if (fakeSpeech_) key = std::string(fakeKey);
    if (!key || languages_.empty()) co_return;
    try {
        std::string text = "Hi.", language = *languages_.begin();
        // Without a voice, request() runs chooseVoice, so an id that still has to be looked up is
        // stored before the first sentence.
        co_await request(std::move(text), std::move(language), *key, std::nullopt, std::nullopt);
    } catch (const std::exception&) {
        // Warming up is best effort: the first real request reports its own failure.
    }
}

std::vector<ElevenLabsSynthesizer::Voice> ElevenLabsSynthesizer::parseVoiceList(std::string_view body)
{
    std::vector<Voice> out;
    JSON answer = JSON::parse(body, nullptr, false);
    const JSON* voices = answer.is_object() ? json::member(answer, "voices") : nullptr;
    if (!voices || !voices->is_array()) return out;
    for (const auto& entry : *voices) {
        if (!entry.is_object()) continue;
        const std::string id = textOr(entry, "voice_id", "");
        const JSON* idValue = json::member(entry, "voice_id");
        if (!idValue || !idValue->is_string()) continue;
        const JSON* labels = json::member(entry, "labels");
        // All four keys are set each time; the sort in listVoices reads two of them with at(),
        // which throws on a missing key.
        out.push_back(Voice{{"id", id},
                            {"name", textOr(entry, "name", id)},
                            {"category", textOr(entry, "category", "")},
                            {"gender", labels && labels->is_object() ? textOr(*labels, "gender", "") : ""}});
    }
    return out;
}

asio::awaitable<std::vector<ElevenLabsSynthesizer::Voice>> ElevenLabsSynthesizer::listVoices(
    const HTTPClient& client, std::string baseURL, std::optional<std::string> apiKey)
{
    if (const char* fake = std::getenv("KELVANELIVE_FAKE_ELEVEN_VOICES")) {
        std::vector<Voice> out;
        JSON list = JSON::parse(fake, nullptr, false);
        if (!list.is_array()) co_return out;
        for (const auto& entry : list) {
            // One entry of the wrong shape empties the whole list, whereas parseVoiceList skips
            // it.
            if (!entry.is_object()) co_return std::vector<Voice>{};
            Voice voice;
            for (const auto& [k, v] : entry.items()) {
                if (!v.is_string()) co_return std::vector<Voice>{};
                voice[k] = v.get<std::string>();
            }
            out.push_back(std::move(voice));
        }
        co_return out;
    }
    if (!apiKey || apiKey->empty()) co_return std::vector<Voice>{};
    HTTPRequest request;
    request.url = withSlash(std::move(baseURL)) + "v1/voices";
    request.headers.add("xi-api-key", *apiKey);
    request.connectTimeout = request.idleTimeout = millis(8);
    std::vector<Voice> voices;
    try {
        auto response = co_await client.fetch(request, 4 * 1024 * 1024);
        if (response.truncated) co_return voices;
        voices = parseVoiceList(response.body);
    } catch (const std::exception&) {
        co_return std::vector<Voice>{};
    }
    // Cloned voices come first, then names in byte order, so "Zoe" stands before "anna". Equal
    // names keep the service's order.
    std::stable_sort(voices.begin(), voices.end(), [](const Voice& a, const Voice& b) {
        const bool ac = a.at("category") == "cloned", bc = b.at("category") == "cloned";
        if (ac != bc) return ac;
        return a.at("name") < b.at("name");
    });
    co_return voices;
}

asio::awaitable<JSON> ElevenLabsSynthesizer::account(const HTTPClient& client, std::string baseURL,
                                                     std::optional<std::string> apiKey)
{
    // Errors come back as a JSON object with an error key, so callers need no try block for a
    // failed request.
    if (!apiKey || apiKey->empty()) co_return JSON{{"error", "kein Schlüssel"}};
    HTTPRequest request;
    request.url = withSlash(std::move(baseURL)) + "v1/user/subscription";
    request.headers.add("xi-api-key", *apiKey);
    request.connectTimeout = request.idleTimeout = millis(8);
    HTTPResponse response;
    try {
        response = co_await client.fetch(request);
    } catch (const std::exception&) {
        co_return JSON{{"error", "nicht erreichbar"}};
    }
    // Outside the try block, so trouble in parsing is not reported as an unreachable service. The
    // status goes along because nothing here has checked it.
    co_return ElevenLabsAccount::parseAccount(response.body, response.status);
}

} // namespace kelvane
