// The catalogues of the admin pages: cloud and system voices, input devices, NDI sources.
#include "engine/LiveSession.hpp"

#include <algorithm>
#include <cmath>

#include "core/util/Json.hpp"
#include "platform/audio/DeviceInput.hpp"
#include "platform/ndi/NDIInput.hpp"
#include "platform/system/AppleSynthesizer.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

template <class T> std::string arrayJSON(const std::vector<T>& items)
{
    try {
        Json list = Json::array();
        for (const auto& item : items) {
            Json j;
            to_json(j, item);
            list.push_back(std::move(j));
        }
        return json::dump(list);
    } catch (const std::exception&) {
        return "[]";
    }
}

} // namespace

asio::awaitable<std::string> LiveSession::elevenLabsVoicesJSON()
{
    assertOnStrand();
    // The cloud-voice listing comes with the cloud synthesizer; without a key it is empty.
    co_return "[]";
}

asio::awaitable<std::string> LiveSession::appleVoicesJSON()
{
    assertOnStrand();
    std::vector<std::string> codes;
    for (const auto& language : settings().languages) codes.push_back(language.code);
    try {
        co_return toJSON(AppleSynthesizer::installedVoices(codes));
    } catch (const std::exception&) {
        co_return "[]";
    }
}

asio::awaitable<std::string> LiveSession::audioDevicesJSON()
{
    assertOnStrand();
    co_return arrayJSON(DeviceInput::availableDevices());
}

asio::awaitable<std::string> LiveSession::ndiSourcesJSON(double timeout)
{
    assertOnStrand();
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

} // namespace kelvane
