#pragma once

// The on-device translator's model, installed on the operator's go from the admin page or the
// window. The web server asks for this interface on every request: a session without it (the
// mock session) does not offer it.

#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/records/SpeechModelDownload.hpp"

namespace kelvane {

class TranslationModelController {
public:
    virtual ~TranslationModelController() = default;

    // The state of the last download asked for; an empty name before any.
    virtual boost::asio::awaitable<SpeechModelDownload> translationModelDownload() = 0;
    // Starts installing the model (an empty name: the one the catalogue offers) and answers at
    // once with the state. Nothing is fetched but on this call; one at a time, as for the
    // recognizer's model. ControllerError::badRequest for a name not offered, and in editions
    // without on-device translation.
    virtual boost::asio::awaitable<SpeechModelDownload> installTranslationModel(std::string name) = 0;
};

} // namespace kelvane
