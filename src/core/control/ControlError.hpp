#pragma once

#include <stdexcept>
#include <string>

namespace kelvane {

// Failure of a show-control command or of a show-control setting. `message()` is the German
// text that goes back to the controller ("ERR " + message) and to the admin page.
class ControlError : public std::runtime_error {
public:
    enum class Kind { unknownCommand, badArgument, unsupported };

    ControlError(Kind kind, std::string text);

    static ControlError unknownCommand(std::string text) { return {Kind::unknownCommand, std::move(text)}; }
    static ControlError badArgument(std::string text) { return {Kind::badArgument, std::move(text)}; }
    static ControlError unsupported(std::string text) { return {Kind::unsupported, std::move(text)}; }

    Kind kind() const noexcept { return kind_; }
    // The payload as given.
    const std::string& text() const noexcept { return text_; }
    const std::string& message() const noexcept { return message_; }

    bool operator==(const ControlError& other) const { return kind_ == other.kind_ && text_ == other.text_; }

private:
    Kind kind_;
    std::string text_;
    std::string message_;
};

} // namespace kelvane
