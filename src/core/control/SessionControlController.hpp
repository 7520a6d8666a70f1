#pragma once

// Driving the service: start, pause, resume and stop, the part of the service, the languages,
// the recording and the translator's hints. The admin page, the API and the show-control gear
// (OSC, RossTalk) carry out their commands through this role; none of these operations fails.

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/records/Scene.hpp"
#include "core/records/SourceLanguage.hpp"

namespace kelvane {

class SessionControlController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~SessionControlController() = default;

    virtual Task<void> start() = 0;
    virtual Task<void> pause() = 0;
    virtual Task<void> resume() = 0;
    virtual Task<void> stop() = 0;
    virtual Task<void> setScene(Scene scene) = 0;
    virtual Task<void> setSourceLanguage(SourceLanguage source) = 0;
    virtual Task<void> setLanguage(std::string code, bool active) = 0;
    virtual Task<void> setRecording(bool on) = 0;
    virtual Task<void> setHints(std::string text) = 0;
    // The default does nothing: a session without the automatic sermon language.
    virtual Task<void> setSourceAuto(bool on);
};

using SessionControlControllerPtr = std::shared_ptr<SessionControlController>;

} // namespace kelvane
