#include "core/http/SSELineSplitter.hpp"

namespace kelvane {

std::vector<std::string> SSELineSplitter::feed(std::string_view bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' && afterCR_ && i == start && pending_.empty()) {
            // LF completing a CR LF that the previous piece ended with.
            afterCR_ = false;
            start = i + 1;
            continue;
        }
        afterCR_ = false;
        if (c == '\r' || c == '\n') {
            pending_.append(bytes.substr(start, i - start));
            lines.push_back(std::move(pending_));
            pending_.clear();
            start = i + 1;
            if (c == '\r') {
                if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                    ++i;
                    start = i + 1;
                } else if (i + 1 == bytes.size()) {
                    afterCR_ = true;
                }
            }
        }
    }
    pending_.append(bytes.substr(start));
    return lines;
}

std::vector<std::string> SSELineSplitter::finish()
{
    std::vector<std::string> lines;
    if (!pending_.empty()) lines.push_back(std::move(pending_));
    pending_.clear();
    afterCR_ = false;
    return lines;
}

std::vector<SSEEvent> SSEEventParser::feed(std::string_view bytes)
{
    std::vector<SSEEvent> events;
    for (const std::string& l : splitter_.feed(bytes)) line(l, events);
    return events;
}

void SSEEventParser::line(std::string_view text, std::vector<SSEEvent>& out)
{
    if (text.empty()) {
        if (hasData_) out.push_back(SSEEvent{event_.empty() ? "message" : event_, data_, id_});
        event_.clear();
        data_.clear();
        hasData_ = false;
        return;
    }
    if (text.front() == ':') return;
    std::string_view field = text;
    std::string_view value;
    if (auto colon = text.find(':'); colon != std::string_view::npos) {
        field = text.substr(0, colon);
        value = text.substr(colon + 1);
        if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    }
    if (field == "event") {
        event_.assign(value);
    } else if (field == "data") {
        if (hasData_) data_.push_back('\n');
        data_.append(value);
        hasData_ = true;
    } else if (field == "id") {
        if (value.find('\0') == std::string_view::npos) id_.assign(value);
    }
}

} // namespace kelvane
