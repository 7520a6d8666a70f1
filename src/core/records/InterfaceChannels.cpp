/*
 * Translates between a channel choice, its text code, its display label and the zero-based
 * channels of a device. Parsing accepts loose text, while `code` writes the one canonical form
 * that JSON stores. `options` builds the choices that fit a channel count, and `targets` resolves
 * each of them for that same count.
 */
#include "core/records/InterfaceChannels.hpp"

#include <charconv>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view stripBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Channel codes are ASCII; other bytes pass unchanged and then fail the number test.
std::string lowerASCII(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void removeAll(std::string& s, std::string_view word)
{
    // The search resumes at the cut, so adjacent repeats go too. `word` must not be empty, or the
    // loop would never end.
    for (auto pos = s.find(word); pos != std::string::npos; pos = s.find(word, pos)) s.erase(pos, word.size());
}

std::optional<std::int64_t> channelNumber(std::string_view s)
{
    if (s.empty()) return std::nullopt;
    // `from_chars` would accept a leading minus, so anything but digits is refused first.
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Catches digit strings too long for 64 bits.
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

constexpr std::int64_t maxChannel = 256;

} // namespace

InterfaceChannels InterfaceChannels::make(std::int64_t first, bool mono)
{
    return InterfaceChannels{first < 1 ? 1 : first, mono, false};
}

std::optional<InterfaceChannels> InterfaceChannels::fromCode(std::string_view text)
{
    std::string lower = lowerASCII(text);
    std::string_view trimmed = stripBlanks(lower);
    if (trimmed == "all" || trimmed == "alle") return allChannels;

    // `trimmed` points into `lower`, which these calls change, so it must not be used from here
    // on; `rest` is taken anew.
    removeAll(lower, "kanal");
    removeAll(lower, "mono");
    std::vector<std::string_view> pieces;
    std::string_view rest = stripBlanks(lower);
    std::size_t start = 0;
    // Runs one step past the end so that the last piece is closed without a separator. Empty
    // pieces are dropped: "3-" leaves one piece and reads as channel 3.
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || rest[i] == '/' || rest[i] == '-' || rest[i] == '+') {
            std::string_view piece = stripBlanks(rest.substr(start, i - start));
            if (!piece.empty()) pieces.push_back(piece);
            start = i + 1;
        }
    }
    if (pieces.size() == 1) {
        auto n = channelNumber(pieces[0]);
        if (!n || *n < 1 || *n > maxChannel) return std::nullopt;
        // A lone number means mono even without the word: "3" and "Kanal 3 mono" give the same
        // choice.
        return make(*n, true);
    }
    if (pieces.size() == 2) {
        auto a = channelNumber(pieces[0]);
        auto b = channelNumber(pieces[1]);
        // Only ascending neighbours form a pair: "3/4" and "2/3" pass, "4/3", "3/5" and "256/257"
        // do not.
        if (!a || !b || *a < 1 || *b != *a + 1 || *b > maxChannel) return std::nullopt;
        return make(*a, false);
    }
    return std::nullopt;
}

std::string InterfaceChannels::code() const
{
    if (all) return "all";
    if (mono) return std::to_string(first);
    return std::to_string(first) + "/" + std::to_string(first + 1);
}

std::string InterfaceChannels::title() const
{
    if (all) return "Alle Kanäle";
    if (mono) return "Kanal " + std::to_string(first) + " mono";
    return code() + (first == 1 ? " (Stereo)" : "");
}

std::optional<std::vector<std::int64_t>> InterfaceChannels::targets(std::int64_t deviceChannels) const
{
    const std::int64_t n = deviceChannels;
    if (all) {
        if (n <= 0) return std::nullopt;
        std::vector<std::int64_t> out;
        out.reserve(static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i) out.push_back(i);
        return out;
    }
    if (mono) {
        if (first < 1 || n < first) return std::nullopt;
        return std::vector<std::int64_t>{first - 1};
    }
    // The upper channel must exist as well: on three outputs the pair 3/4 gives nullopt, while 1/2
    // gives 0 and 1.
    if (first < 1 || n < first + 1) return std::nullopt;
    return std::vector<std::int64_t>{first - 1, first};
}

std::vector<InterfaceChannels> InterfaceChannels::options(std::int64_t deviceChannels)
{
    const std::int64_t n = deviceChannels;
    std::vector<InterfaceChannels> out;
    if (n < 1) return out;
    // Steps by two so that pairs do not overlap. Five channels give 1/2 and 3/4, then mono 1 to 5,
    // then all; a single channel gives mono 1 alone.
    if (n >= 2)
        for (std::int64_t a = 1; a + 1 <= n; a += 2) out.push_back(make(a, false));
    for (std::int64_t c = 1; c <= n; ++c) out.push_back(make(c, true));
    if (n >= 2) out.push_back(allChannels);
    return out;
}

void to_json(JSON& j, const InterfaceChannels& c) { j = c.code(); }

void from_json(const JSON& j, InterfaceChannels& c)
{
    std::optional<InterfaceChannels> parsed;
    // `get_ref` throws on a value of another type, so the string test has to come first.
    if (j.is_string()) parsed = InterfaceChannels::fromCode(j.get_ref<const std::string&>());
    c = parsed.value_or(InterfaceChannels::stereo);
}

} // namespace kelvane
