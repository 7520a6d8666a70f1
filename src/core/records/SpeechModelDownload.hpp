#pragma once

#include <optional>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The recognizer model the operator asked for by name, as far as its download has come.
struct SpeechModelDownload {
    // "tiny", "base", "small", …; empty before the first request.
    std::string name;
    // 0 to 1 of the bytes received, 1 once installed.
    double fraction = 0;
    bool running = false;
    // Installed and found by the recognizer at the next start of listening.
    bool installed = false;
    // Why the last attempt failed (German); the model in use stays as it was.
    std::optional<std::string> error;
    // The operator stopped it; what was fetched waits for the next go.
    bool cancelled = false;
    // Found unfinished when the program started (its `.part` is there): the next go resumes it.
    bool interrupted = false;

    bool operator==(const SpeechModelDownload&) const = default;
};

void to_json(JSON& j, const SpeechModelDownload& v);
void from_json(const JSON& j, SpeechModelDownload& v);

} // namespace kelvane
