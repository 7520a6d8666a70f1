#pragma once

// The recognizer model the operator installs by name from the admin page or the window. The web
// server asks for this interface on every request: a session without it (the mock session)
// does not offer it.

#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/records/SpeechModelDownload.hpp"

namespace kelvane {

class SpeechModelController {
public:
    virtual ~SpeechModelController() = default;

    // The names that installSpeechModel takes, smallest file first; base-q8_0 (base with its
    // matrices in eight bits) is the default: base's words at two thirds of its decode time.
    static constexpr const char* names[] = {"tiny", "base-q8_0", "base", "small"};
    static constexpr const char* standard = "base-q8_0";

    // The state of the last download asked for; an empty name before any.
    virtual boost::asio::awaitable<SpeechModelDownload> speechModelDownload() = 0;
    // Starts installing the model and answers at once with the state. Nothing is fetched but on
    // this call. One at a time: while one runs, another name is ControllerError::badRequest
    // and the same name answers the running state. An unknown name is badRequest as well.
    virtual boost::asio::awaitable<SpeechModelDownload> installSpeechModel(std::string name) = 0;
};

} // namespace kelvane
