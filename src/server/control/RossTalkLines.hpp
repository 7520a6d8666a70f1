#pragma once

// Cuts a RossTalk byte stream into lines: a line ends at a line feed, less one carriage
// return right before it (a carriage return elsewhere stays in the line), and is trimmed of
// blanks. An unfinished line longer than the limit is discarded and noted; what follows up to
// the next line feed is an ordinary line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

class RossTalkLines {
public:
    static constexpr std::size_t pendingLimit = 4096;

    struct Result {
        // Empty lines included.
        std::vector<std::string> lines;
        // The unfinished line grew past the limit and was dropped.
        bool overlong = false;
    };

    Result feed(std::string_view bytes);
    const std::string& pending() const { return pending_; }

private:
    std::string pending_;
};

} // namespace kelvane
