#pragma once

// What the speaker pages are answered with: shared by the window's speaker role and the session
// that answers it, so neither needs the other's header for them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace kelvane {

// The answer of a speaker-card operation: the session's JSON document (or a preview's audio)
// on success, the text to show on failure. The engine always sets exactly one of the two.
struct AppAnswer {
    std::optional<std::string> data;
    std::optional<std::string> error;

    static AppAnswer withError(std::string text) { return AppAnswer{std::nullopt, std::move(text)}; }
    bool operator==(const AppAnswer&) const = default;
};

// An enrolment sample recorded from the session's audio input, as the sample section shows it.
// The session's sample recording answers it as it is.
struct AppSampleRecording {
    // Raised at each start: a page takes the file of the recording it started, once.
    std::uint64_t number = 0;
    bool running = false;
    // Recorded so far, or the length of the finished file.
    double seconds = 0;
    // A recording ends by itself at this length.
    double limit = 0;
    // The WAV file of the last finished recording.
    std::optional<std::filesystem::path> file;
    // What is recorded ("Replay: predigt.wav"), or why nothing can be (no input chosen, an
    // engine without recording).
    std::string input;
    std::optional<std::string> missingInput;
    // A refused start, a failed write, an input that delivered nothing.
    std::optional<std::string> error;
    bool operator==(const AppSampleRecording&) const = default;
};

} // namespace kelvane
