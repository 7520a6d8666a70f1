#include "server/control/RossTalkLines.hpp"

#include "core/text/Text.hpp"

namespace kelvane {

RossTalkLines::Result RossTalkLines::feed(std::string_view bytes)
{
    Result result;
    pending_.append(bytes);
    std::size_t position = 0;
    while (true) {
        const std::size_t feed = pending_.find('\n', position);
        if (feed == std::string::npos) break;
        std::size_t end = feed;
        if (end > position && pending_[end - 1] == '\r') --end;
        const std::string line = text::toValidUTF8(std::string_view(pending_).substr(position, end - position));
        result.lines.emplace_back(text::trimBlanks(line));
        position = feed + 1;
    }
    pending_.erase(0, position);
    if (pending_.size() > pendingLimit) {
        pending_.clear();
        result.overlong = true;
    }
    return result;
}

} // namespace kelvane
