#pragma once

// The audio side of the admin page: devices, voices, NDI sources, the raw audio of a voice lane,
// the test recording and listening in. The defaults answer as a session without audio: empty
// lists, no raw audio, refused recordings.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/util/AsyncStream.hpp"

namespace kelvane {

// Raw audio of one voice lane: each element is 4 bytes little-endian sample rate, then
// signed 16-bit little-endian mono samples.
struct PCMSubscription {
    std::string id;
    AsyncStream<std::string> frames;
};

class AudioController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;
    using Path = std::filesystem::path;

    virtual ~AudioController() = default;

    virtual Task<Bytes> audioDevicesJSON();
    virtual Task<Bytes> elevenLabsVoicesJSON();
    virtual Task<Bytes> appleVoicesJSON();
    virtual Task<std::optional<PCMSubscription>> pcmSubscribe(std::string language);
    virtual Task<void> pcmUnsubscribe(std::string language, std::string id);
    virtual Task<Bytes> ndiSourcesJSON(double timeout);
    virtual Task<Path> audioTestRecord(double seconds);
    virtual Task<std::optional<Path>> audioTestRecordingURL();
    virtual Task<Bytes> listenJSON(Bytes json);
};

using AudioControllerPtr = std::shared_ptr<AudioController>;

} // namespace kelvane
