#pragma once

// Reads the streamed answer of one translation request, line by line as it arrives: takes
// the text deltas apart with a PartialFieldParser, hands out each target language the moment
// its string closes, counts the tokens and decides how the answer ended. No input or output
// of its own, so the rules can be tested and measured without a connection.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/records/TokenUsage.hpp"
#include "core/text/PartialFieldParser.hpp"
#include "core/translation/TranslationError.hpp"
#include "core/translation/TranslationPiece.hpp"

namespace kelvane {

class ClaudeStreamReader {
public:
    explicit ClaudeStreamReader(std::vector<std::string> targets);

    // One line of the event stream, without its line end. Returns the pieces it completed.
    // Lines other than "data:" lines, unreadable data and unknown event kinds are ignored.
    std::vector<TranslationPiece> line(std::string_view line);

    // "message_stop" or an "error" event was read; later lines are not to be read.
    bool ended() const { return ended_; }
    // How the answer ended once the lines stop (also without "message_stop"): nothing for a
    // normal end, else the error that finishes the stream.
    std::optional<TranslationError> outcome() const;

    TokenUsage usage() const { return usage_; }
    const std::optional<std::string>& stopReason() const { return stopReason_; }
    bool emittedAny() const { return !emitted_.empty(); }

private:
    std::vector<std::string> targets_;
    PartialFieldParser parser_;
    std::unordered_set<std::string> emitted_;
    std::optional<std::string> stopReason_;
    TokenUsage usage_;
    std::optional<std::string> errorMessage_;
    bool ended_ = false;
};

} // namespace kelvane
