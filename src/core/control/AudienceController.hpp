#pragma once

// Who listens: visitors joining and leaving a language, the heartbeats of the audio players, the
// admin page's meters. The visitor socket, the audio files and the admin sockets depend on this
// role alone. The defaults answer as a session that counts nobody and keeps no meters.

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class AudienceController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~AudienceController() = default;

    // Every clientConnected is followed by exactly one clientDisconnected with the same values.
    virtual Task<void> clientConnected(std::string language, bool audio);
    virtual Task<void> clientDisconnected(std::string language, bool audio);
    virtual Task<void> audioHeartbeat(std::string language, std::string client);
    virtual Task<void> adminAudioHeartbeat(std::string language, std::string client);
    virtual Task<void> adminAudioSignOff(std::string language, std::string client);
    virtual Task<void> setOutputMetering(bool on);
    virtual Task<void> setAdminInputMeter(std::string client, bool on);
};

using AudienceControllerPtr = std::shared_ptr<AudienceController>;

} // namespace kelvane
