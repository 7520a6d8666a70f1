#pragma once

// The recording of one service (transcript, audio, errors). The session asks its
// RecorderFactory for one at the start of a service; until the recorder is built the
// factory makes none and the session says so in its log.
//
// Called only on the engine strand; operations may suspend.

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/pipeline/AudioChunk.hpp"
#include "core/pipeline/Scene.hpp"
#include "core/pipeline/Sentence.hpp"

namespace kelvane {

class SessionRecorder {
public:
    virtual ~SessionRecorder() = default;
    // One chunk in session time.
    virtual boost::asio::awaitable<void> append(AudioChunk chunk) = 0;
    // Stores the sentence under its number; a later call with the same number replaces it.
    virtual boost::asio::awaitable<void> record(Sentence sentence) = 0;
    virtual boost::asio::awaitable<void> noteError(std::string message) = 0;
    // The scene from this audio time (session time) on.
    virtual boost::asio::awaitable<void> noteScene(Scene scene, double at) = 0;
    // The recording switch during the service: off keeps the recorder but records nothing.
    virtual boost::asio::awaitable<void> setEnabled(bool on) = 0;
    virtual boost::asio::awaitable<void> finish() = 0;
};

using SessionRecorderPtr = std::shared_ptr<SessionRecorder>;

} // namespace kelvane
