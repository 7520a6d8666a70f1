/*
 * Builds the German message of a show-control error from its kind and payload.
 */
#include "core/control/ControlError.hpp"

namespace kelvane {

namespace {

std::string controlErrorMessage(ControlError::Kind kind, const std::string& text)
{
    switch (kind) {
    case ControlError::Kind::unknownCommand: return text.empty() ? "leerer Befehl" : "unbekannter Befehl " + text;
    case ControlError::Kind::badArgument: return text;
    case ControlError::Kind::unsupported: return text + " wird noch nicht unterstützt";
    }
    return text;
}

} // namespace

// The base is built first, while `text` is still intact. `message_` reads `kind_` and `text_`, so
// it must stay declared after them.
ControlError::ControlError(Kind kind, std::string text)
    : std::runtime_error(controlErrorMessage(kind, text)), kind_(kind), text_(std::move(text)),
      message_(controlErrorMessage(kind_, text_))
{
}

} // namespace kelvane
