#include "core/translation/TranslationError.hpp"

namespace kelvane {

namespace {

bool carriesText(TranslationError::Kind kind)
{
    return kind == TranslationError::Kind::unavailable || kind == TranslationError::Kind::badResponse;
}

// what() is for code that holds only a std::exception (the error handler of a spawned
// coroutine, a failing test's message): the case name, then ": " and the text for the cases
// that carry one. The pipeline's own log lines do not use it; the job runner writes the case
// name with the text in parentheses and quotation marks, from kind() and message().
std::string describe(TranslationError::Kind kind, const std::string& message)
{
    std::string out(toString(kind));
    if (!message.empty()) out += ": " + message;
    return out;
}

} // namespace

TranslationError::TranslationError(Kind kind, std::string message)
    : std::runtime_error(describe(kind, carriesText(kind) ? message : std::string())), kind_(kind),
      message_(carriesText(kind) ? std::move(message) : std::string())
{
}

} // namespace kelvane
