// The catalogues of the admin pages: cloud and system voices, input devices, NDI sources.
#include <algorithm>
#include <cmath>

#include "core/http/HTTPClient.hpp"
#include "core/util/JSON.hpp"
#include "core/voice/ElevenLabsVoices.hpp"
#include "engine/session/LiveSession.hpp"
#include "platform/audio/DeviceInput.hpp"
#include "platform/ndi/NDIInput.hpp"
#include "platform/system/EspeakSynthesizer.hpp"

namespace kelvane {

namespace {

// Builds the JSON lists of voices, input devices and NDI sources. Each method checks which
// executor it was called on and, if that is not the session's strand, starts itself again there
// through enter. A missing key, missing NDI support or a list that cannot be written as JSON gives
// an empty array. arrayJSON serves the device and NDI lists.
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

LiveSession::Task<std::string> LiveSession::elevenLabsVoicesJSON()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::elevenLabsVoicesJSON);
    std::optional<std::string> key = co_await elevenLabsKey();
    if (!key) co_return "[]";
    const HTTPClient client;
    // This request stands outside the try, so its exceptions reach the caller; only a failure to
    // write the JSON turns into an empty list.
    const auto voices = co_await ElevenLabsVoices::list(client, config_.elevenLabsBaseURL, std::move(key));
    try {
        co_return json::dump(JSON(voices));
    } catch (const std::exception&) {
        co_return "[]";
    }
}

LiveSession::Task<std::string> LiveSession::appleVoicesJSON()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::appleVoicesJSON);
    // Voices are looked up just for the languages in the settings, so a change there changes this
    // list.
    std::vector<std::string> codes;
    for (const auto& language : settings().languages) codes.push_back(language.code);
    try {
        co_return toJSON(EspeakSynthesizer::installedVoices(codes));
    } catch (const std::exception&) {
        co_return "[]";
    }
}

LiveSession::Task<std::string> LiveSession::audioDevicesJSON()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::audioDevicesJSON);
    // Only the conversion in arrayJSON falls back to an empty list; an exception from the device
    // query itself goes to the caller.
    co_return arrayJSON(DeviceInput::availableDevices());
}

LiveSession::Task<std::string> LiveSession::ndiSourcesJSON(double timeout)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::ndiSourcesJSON, timeout);
    if (!NDIInput::isAvailable()) co_return "[]";
    // The search blocks the caller's request: keep it within reason whatever was asked.
    const double wait = std::isfinite(timeout) ? std::clamp(timeout, 0.1, 10.0) : 0.1;
    // A timeout of 60 waits 10 seconds and 0 waits 0.1. Infinity and NaN also wait 0.1: finiteness
    // is tested first because clamp would hand NaN through. A failed search looks the same to the
    // page as one that found nothing.
    try {
        auto sources = co_await NDIInput::discoverSources(wait);
        co_return arrayJSON(sources);
    } catch (const std::exception&) {
        co_return "[]";
    }
}

} // namespace kelvane
