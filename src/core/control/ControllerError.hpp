#pragma once

#include <stdexcept>
#include <string>

namespace kelvane {

// Failure of a session operation as the web layer reports it: `unavailable` (the feature is
// missing, 503) or `badRequest` (the caller's input is wrong, 400). The text is German and
// goes to the client unchanged.
class ControllerError : public std::runtime_error {
public:
    enum class Kind { unavailable, badRequest };

    ControllerError(Kind kind, std::string text);

    static ControllerError unavailable(std::string text) { return {Kind::unavailable, std::move(text)}; }
    static ControllerError badRequest(std::string text) { return {Kind::badRequest, std::move(text)}; }

    Kind kind() const noexcept { return kind_; }
    const std::string& text() const noexcept { return text_; }

    bool operator==(const ControllerError& other) const { return kind_ == other.kind_ && text_ == other.text_; }

private:
    Kind kind_;
    std::string text_;
};

} // namespace kelvane
