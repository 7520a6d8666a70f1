#pragma once

#include <stdexcept>
#include <string>

namespace kelvane {

// Why a replay ended early. what() is the German text the technician reads in the log and the
// status hints: "Datei nicht lesbar: predigt.m4a", "Audio nicht umwandelbar: 44100.0 Hz, 2 Kanäle".
class ReplayError : public std::runtime_error {
public:
    enum class Kind { unreadable, conversion };

    static ReplayError unreadable(std::string fileName) { return {Kind::unreadable, std::move(fileName)}; }
    static ReplayError conversion(std::string detail) { return {Kind::conversion, std::move(detail)}; }

    Kind kind() const noexcept { return kind_; }
    const std::string& text() const noexcept { return text_; }

private:
    ReplayError(Kind kind, std::string text)
        : std::runtime_error((kind == Kind::unreadable ? "Datei nicht lesbar: " : "Audio nicht umwandelbar: ") + text),
          kind_(kind), text_(std::move(text))
    {
    }
    Kind kind_;
    std::string text_;
};

} // namespace kelvane
