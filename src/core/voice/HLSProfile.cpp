/*
 * Builds an HLS timing profile from a transport name and a map of environment strings. The
 * transport first picks the start offset, then each tuning variable may override one field, so the
 * variables win over the transport. The environment is passed in as a map, which
 * processEnvironment can fill from the real process.
 */
#include "core/voice/HLSProfile.hpp"

#include <cerrno>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace kelvane {

namespace {

// The whole value as one C-locale floating-point number: no leading space, nothing after.
std::optional<double> readNumber(const std::string& value)
{
    if (value.empty() || std::isspace(static_cast<unsigned char>(value.front()))) return std::nullopt;
    std::istringstream in(value);
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
    return v;
}

// Sign and digits are checked before strtoll, which alone would skip leading spaces and stop
// quietly at trailing text. "+12" gives 12, while "12s", "-" and "" give nothing.
std::optional<std::int64_t> readWhole(const std::string& value)
{
    std::size_t i = 0;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
    if (i == value.size()) return std::nullopt;
    for (std::size_t k = i; k < value.size(); ++k)
        if (value[k] < '0' || value[k] > '9') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(value.c_str(), &end, 10);
    if (errno == ERANGE) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

constexpr const char* segVar = "KELVANELIVE_HLS_SEG";
constexpr const char* winVar = "KELVANELIVE_HLS_WIN";
constexpr const char* startVar = "KELVANELIVE_HLS_START";

} // namespace

HLSProfile HLSProfile::forTransport(const std::string& transport, const std::map<std::string, std::string>& environment)
{
    // A transport matching neither name keeps the struct's defaults, with no start offset.
    HLSProfile p;
    if (transport == "hls-min")
        p.startOffset = -1.0;
    else if (transport == "hls-fast")
        p.startOffset = -1.5;
    // A value that does not parse or lies outside 0.25 to 6 leaves the default in place.
    if (auto it = environment.find(segVar); it != environment.end())
        if (auto v = readNumber(it->second); v && *v >= 0.25 && *v <= 6) p.segmentSeconds = *v;
    if (auto it = environment.find(winVar); it != environment.end())
        if (auto v = readWhole(it->second); v && *v >= 3 && *v <= 60) p.windowSegments = *v;
    // No range applies here, and the parsed result replaces the transport's offset outright: text
    // that is not a number leaves the profile without one.
    if (auto it = environment.find(startVar); it != environment.end()) p.startOffset = readNumber(it->second);
    return p;
}

std::map<std::string, std::string> HLSProfile::processEnvironment()
{
    std::map<std::string, std::string> out;
    // Unset variables get no entry, so forTransport can tell them from variables set to an empty
    // string.
    for (const char* name : {segVar, winVar, startVar})
        if (const char* value = std::getenv(name)) out[name] = value;
    return out;
}

} // namespace kelvane
