/*
 * Answers the admin pages' audio requests: it checks and bounds the input, asks the host, the
 * device layer or a voice provider, and returns the result as JSON text, a subscription or a file
 * path. It keeps no state of its own beyond the host reference and the executor. Each method
 * enters the session's strand before it reads settings or calls the host. Where a list or status
 * cannot be turned into JSON, the page gets an empty array or object instead of an error.
 */
#include "engine/audio/SessionAudio.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>
#include <vector>

#include "core/control/ControllerError.hpp"
#include "core/http/HTTPClient.hpp"
#include "core/records/Language.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/util/JSON.hpp"
#include "core/util/StrandEntry.hpp"
#include "core/voice/ElevenLabsVoices.hpp"
#include "platform/audio/DeviceInput.hpp"
#include "platform/ndi/NDIInput.hpp"
#include "platform/system/EspeakSynthesizer.hpp"

namespace kelvane {

namespace {

// The list succeeds or fails as a whole: if the second of three items throws, the answer is "[]"
// and not the two others.
template <class T> std::string arrayJSON(const std::vector<T>& items)
{
    try {
        JSON list = JSON::array();
        for (const auto& item : items) {
            JSON j;
            to_json(j, item);
            list.push_back(std::move(j));
        }
        return json::dump(list);
    } catch (const std::exception&) {
        return "[]";
    }
}

} // namespace

SessionAudio::SessionAudio(Host& host, boost::asio::any_io_executor executor)
    : host_(host), executor_(std::move(executor))
{
}

// Without a key no request goes out. Only the conversion to text is guarded here; an exception
// from the request itself passes on to the caller.
SessionAudio::Task<SessionAudio::Bytes> SessionAudio::elevenLabsVoicesJSON()
{
    KELVANE_ENTER_STRAND(executor_, elevenLabsVoicesJSON());
    std::optional<std::string> key = co_await host_.elevenLabsKey();
    if (!key) co_return "[]";
    const HTTPClient client;
    const auto voices = co_await ElevenLabsVoices::list(client, host_.elevenLabsBaseURL(), std::move(key));
    try {
        co_return json::dump(JSON(voices));
    } catch (const std::exception&) {
        co_return "[]";
    }
}

// The voices come from eSpeak on this platform, whatever the role's name says. The codes of all
// configured languages are passed, offered or not.
SessionAudio::Task<SessionAudio::Bytes> SessionAudio::appleVoicesJSON()
{
    KELVANE_ENTER_STRAND(executor_, appleVoicesJSON());
    std::vector<std::string> codes;
    for (const auto& language : host_.settings().languages) codes.push_back(language.code);
    try {
        co_return toJSON(EspeakSynthesizer::installedVoices(codes));
    } catch (const std::exception&) {
        co_return "[]";
    }
}

SessionAudio::Task<SessionAudio::Bytes> SessionAudio::audioDevicesJSON()
{
    KELVANE_ENTER_STRAND(executor_, audioDevicesJSON());
    co_return arrayJSON(DeviceInput::availableDevices());
}

SessionAudio::Task<SessionAudio::Bytes> SessionAudio::ndiSourcesJSON(double timeout)
{
    KELVANE_ENTER_STRAND(executor_, ndiSourcesJSON(timeout));
    // Asked before the search, so a computer without NDI answers at once instead of waiting out
    // the timeout.
    if (!NDIInput::isAvailable()) co_return "[]";
    // The search blocks the caller's request: keep it within reason whatever was asked.
    const double wait = std::isfinite(timeout) ? std::clamp(timeout, 0.1, 10.0) : 0.1;
    try {
        auto sources = co_await NDIInput::discoverSources(wait);
        co_return arrayJSON(sources);
    } catch (const std::exception&) {
        co_return "[]";
    }
}

// An empty result means the language is unknown or cannot have a voice. A subscriber is registered
// only after both checks, so a refusal leaves nothing to undo.
SessionAudio::Task<std::optional<PCMSubscription>> SessionAudio::pcmSubscribe(std::string language)
{
    KELVANE_ENTER_STRAND(executor_, pcmSubscribe(std::move(language)));
    std::optional<PCMSubscription> none;
    if (!Language::byCode(language, host_.settings().languages)) co_return none;
    if (!host_.voiceable(language)) co_return none;
    std::optional<PCMSubscription> subscription(host_.subscribePCM(language));
    co_return subscription;
}

SessionAudio::Task<void> SessionAudio::pcmUnsubscribe(std::string language, std::string id)
{
    KELVANE_ENTER_STRAND(executor_, pcmUnsubscribe(std::move(language), std::move(id)));
    // Ids are handed out as plain decimal numbers; any other text names no subscriber.
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
    // Three tests together accept exactly the form that was handed out. "12" passes; "12x" leaves
    // a rest, "007" reads as 7 but does not print back the same, and an empty, negative or
    // overflowing text is an error.
    if (error != std::errc() || end != id.data() + id.size() || std::to_string(number) != id) co_return;
    host_.unsubscribePCM(language, number);
}

SessionAudio::Task<SessionAudio::Path> SessionAudio::audioTestRecord(double seconds)
{
    KELVANE_ENTER_STRAND(executor_, audioTestRecord(seconds));
    // Zero is refused and exactly 60 allowed. The isfinite test is needed because every comparison
    // with NaN is false, so NaN would slip past the other two. The exception comes before any
    // recording starts.
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > testRecordingLimit)
        throw ControllerError::badRequest("Testaufnahme: Dauer muss zwischen 0 und 60 s liegen");
    co_return co_await host_.recordTestClip(seconds);
}

SessionAudio::Task<std::optional<SessionAudio::Path>> SessionAudio::audioTestRecordingURL()
{
    KELVANE_ENTER_STRAND(executor_, audioTestRecordingURL());
    co_return host_.testRecordingURL();
}

// Serves as both command and query: fields that are missing or of the wrong type stay empty, and
// the host is asked even when all three are.
SessionAudio::Task<SessionAudio::Bytes> SessionAudio::listenJSON(Bytes body)
{
    KELVANE_ENTER_STRAND(executor_, listenJSON(std::move(body)));
    JSON request = JSON::object();
    try {
        request = json::parse(body);
    } catch (const std::exception&) {
        // A body that is no JSON changes nothing: the reply is the state as it is.
    }
    std::optional<bool> on;
    std::optional<double> volume;
    std::optional<std::string> source;
    // A valid body that is no object, such as [1], is treated like an empty one. With {"on":
    // "yes", "volume": 0.5} only the volume is passed on, because "yes" is no boolean.
    if (request.is_object()) {
        if (auto it = request.find("on"); it != request.end() && it->is_boolean()) on = it->get<bool>();
        if (auto it = request.find("volume"); it != request.end() && it->is_number()) volume = it->get<double>();
        if (auto it = request.find("source"); it != request.end() && it->is_string()) source = it->get<std::string>();
    }
    // The status returned here is the one sent back, so the page sees the state after its change
    // and not the values it asked for.
    const ListenStatus status = co_await host_.setListening(on, volume, std::move(source));
    try {
        JSON out;
        to_json(out, status);
        co_return json::dump(out);
    } catch (const std::exception&) {
        co_return "{}";
    }
}

} // namespace kelvane
