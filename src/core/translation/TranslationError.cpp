#include "core/translation/TranslationError.hpp"

namespace kelvane {

namespace {

bool carriesText(TranslationError::Kind kind)
{
    return kind == TranslationError::Kind::unavailable || kind == TranslationError::Kind::badResponse;
}

// what() is for logs and uncaught errors: the case name with its text, as the coordinator logs it.
std::string describe(TranslationError::Kind kind, const std::string& message)
{
    std::string out(toString(kind));
    if (!message.empty()) out += ": " + message;
    return out;
}

} // namespace

TranslationError::TranslationError(Kind kind, std::string message)
    : std::runtime_error(describe(kind, carriesText(kind) ? message : std::string())),
      kind_(kind),
      message_(carriesText(kind) ? std::move(message) : std::string())
{
}

} // namespace kelvane
