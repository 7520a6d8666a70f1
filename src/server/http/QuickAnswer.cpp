/*
 * Reads a plain GET or HEAD request head in one pass over the received bytes, without copying
 * text. readQuickHead fills a QuickHead with views into the caller's buffer, so the buffer must
 * stay unchanged while the head is in use. It returns the head's length, or 0 for whatever it does
 * not take, an incomplete head included; the head may then be partly filled and must not be used.
 */
#include "server/http/QuickAnswer.hpp"

#include <cstring>

namespace kelvane {

namespace {

// The token characters of a field name (RFC 9110), as the ordinary parser takes them.
bool quickTokenCharacter(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // The colon is not among them, so the scan of a name stops at it.
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~': return true;
    default: return false;
    }
}

// A single field far longer than any phone sends: the ordinary parser decides about it (it
// refuses one of 64 KiB even within the head's limit).
constexpr std::size_t quickFieldLimit = 8192;

} // namespace

std::string_view QuickHead::path() const
{
    const auto q = target.find('?');
    return q == std::string_view::npos ? target : target.substr(0, q);
}

std::optional<std::string_view> QuickHead::header(std::string_view name) const
{
    for (std::size_t i = 0; i < count_; ++i)
        if (equalsIgnoringCase(fields_[i].first, name)) return fields_[i].second;
    return std::nullopt;
}

bool QuickHead::add(std::string_view name, std::string_view value)
{
    // The table has a fixed size; a full one makes readQuickHead decline the whole request rather
    // than drop a field.
    if (count_ == fields_.size()) return false;
    fields_[count_++] = {name, value};
    return true;
}

std::size_t readQuickHead(std::string_view data, std::size_t limit, QuickHead& head, bool& keepAlive)
{
    // A head that does not end within the limit looks incomplete below and gives 0.
    if (data.size() > limit) data = data.substr(0, limit);
    const char* p = data.data();
    const char* const end = p + data.size();
    auto rest = [&] { return static_cast<std::size_t>(end - p); };

    if (rest() >= 4 && std::memcmp(p, "GET ", 4) == 0) {
        head.method = HTTPMethod::get;
        p += 4;
    } else if (rest() >= 5 && std::memcmp(p, "HEAD ", 5) == 0) {
        head.method = HTTPMethod::head;
        p += 5;
    } else {
        return 0;
    }
    const char* const targetStart = p;
    while (p < end && static_cast<unsigned char>(*p) > 0x20 && static_cast<unsigned char>(*p) < 0x7f) ++p;
    // Eleven bytes are the blank and the ten of the version line, so both comparisons below stay
    // inside the data.
    if (p == targetStart || *targetStart != '/' || rest() < 11 || *p != ' ') return 0;
    head.target = std::string_view(targetStart, static_cast<std::size_t>(p - targetStart));
    ++p;
    bool http10 = false;
    if (std::memcmp(p, "HTTP/1.1\r\n", 10) == 0) {
        http10 = false;
    } else if (std::memcmp(p, "HTTP/1.0\r\n", 10) == 0) {
        http10 = true;
    } else {
        return 0;
    }
    p += 10;

    int hosts = 0;
    // Empty: no Connection field yet; true: close; false: keep-alive.
    std::optional<bool> closeAsked;
    while (true) {
        if (rest() < 2) return 0;
        if (p[0] == '\r' && p[1] == '\n') {
            p += 2;
            break;
        }
        const char* const nameStart = p;
        while (p < end && quickTokenCharacter(static_cast<unsigned char>(*p))) ++p;
        // An empty name, a blank before the colon or a folded line.
        if (p == nameStart || p == end || *p != ':') return 0;
        const std::string_view name(nameStart, static_cast<std::size_t>(p - nameStart));
        ++p;
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        const char* const valueStart = p;
        while (p < end && ((static_cast<unsigned char>(*p) >= 0x20 && static_cast<unsigned char>(*p) < 0x7f) ||
                           *p == '\t'))
            ++p;
        // The value scan stops at the first control or non-ASCII byte, and only CR LF may stand
        // there; a bare LF declines.
        if (rest() < 2 || p[0] != '\r' || p[1] != '\n') return 0;
        const char* valueEnd = p;
        while (valueEnd > valueStart && (valueEnd[-1] == ' ' || valueEnd[-1] == '\t')) --valueEnd;
        const std::string_view value(valueStart, static_cast<std::size_t>(valueEnd - valueStart));
        p += 2;
        if (static_cast<std::size_t>(p - nameStart) > quickFieldLimit) return 0;

        if (equalsIgnoringCase(name, "host")) {
            if (++hosts > 1) return 0;
            head.setHost(value);
        } else if (equalsIgnoringCase(name, "connection")) {
            // A repeated field or a list such as "keep-alive, Upgrade" is declined, not
            // interpreted.
            if (closeAsked) return 0;
            if (equalsIgnoringCase(value, "close"))
                closeAsked = true;
            else if (equalsIgnoringCase(value, "keep-alive"))
                closeAsked = false;
            else
                return 0;
        } else if (equalsIgnoringCase(name, "content-length") || equalsIgnoringCase(name, "transfer-encoding") ||
                   equalsIgnoringCase(name, "upgrade") || equalsIgnoringCase(name, "expect")) {
            // These announce a body, a change of protocol or an interim reply, none of which is
            // handled here.
            return 0;
        }
        // Host and Connection are stored too, so header() finds them. Fields are appended to those
        // head already holds, so it must come in empty.
        if (!head.add(name, value)) return 0;
    }
    if (hosts != 1) return 0;
    // HTTP/1.1 stays open unless close was asked; HTTP/1.0 closes unless keep-alive was asked.
    keepAlive = http10 ? closeAsked == std::optional<bool>(false) : closeAsked != std::optional<bool>(true);
    // Counts the blank line but nothing behind it, so a following request stays in the buffer.
    // "GET / HTTP/1.0", "Host: a" and the blank line give 16 + 9 + 2 = 27, with keepAlive false.
    return static_cast<std::size_t>(p - data.data());
}

} // namespace kelvane
