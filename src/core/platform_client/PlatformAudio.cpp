/*
 * Takes a visitor link apart, builds the messages a listener sends and turns received binary
 * frames into float samples. access() yields the bare base address from which address() makes the
 * WebSocket endpoint, along with the slug and an optional code. Outgoing texts all pass through
 * platform::write. Between calls nothing is kept but constants built on first use.
 */
#include "core/platform_client/PlatformAudio.hpp"

#include <array>
#include <cstdint>

#include <boost/url/url_view.hpp>

#include "core/platform_client/PlatformJSON.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Expands each μ-law byte by the G.711 rule: the bits arrive inverted, and 132 is the bias added
// before the shift and taken off after it. Byte 0xff gives u = 0 and sample 0; byte 0x00 gives
// exponent 7 and mantissa 15, so (252 << 7) - 132 = 32124, made negative by the sign bit.
std::array<float, 256> audioUlawBuild()
{
    std::array<float, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const int u = ~byte & 0xff;
        const int exponent = (u >> 4) & 0x07;
        const int mantissa = u & 0x0f;
        int sample = (((mantissa << 3) + 132) << exponent) - 132;
        if (u & 0x80) sample = -sample;
        table[static_cast<std::size_t>(byte)] = static_cast<float>(sample) / 32768.0f;
    }
    return table;
}

std::uint32_t audioLE32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

std::span<const float, 256> PlatformAudio::ulawTable()
{
    static const std::array<float, 256> table = audioUlawBuild();
    return table;
}

bool PlatformAudio::decodeFrame(std::string_view bytes, double& rate, std::vector<float>& samples)
{
    samples.clear();
    // Eight header bytes and at least two of body, so a μ-law frame with a single sample is
    // refused too.
    if (bytes.size() < 10) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (p[0] != 1) return false;
    const std::uint32_t r = audioLE32(p + 4);
    if (r < 8000 || r > 96000) return false;
    const std::size_t body = bytes.size() - 8;
    if (p[1] == 2) {
        const auto table = ulawTable();
        samples.resize(body);
        for (std::size_t i = 0; i < body; ++i) samples[i] = table[p[8 + i]];
    } else if (p[1] == 1) {
        // An odd last byte is dropped: a body of 5 bytes gives 2 samples.
        const std::size_t n = body / 2;
        samples.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[8 + 2 * i]) |
                                                     static_cast<std::uint16_t>(p[9 + 2 * i] << 8));
            samples[i] = static_cast<float>(v) / 32768.0f;
        }
    } else {
        return false;
    }
    // Written only on success; after a failure the caller's rate is unchanged while samples is
    // already empty.
    rate = r;
    return true;
}

std::optional<PlatformAudio::Frame> PlatformAudio::decodeFrame(std::string_view bytes)
{
    Frame out;
    if (!decodeFrame(bytes, out.rate, out.samples)) return std::nullopt;
    return out;
}

std::optional<PlatformAudio::Access> PlatformAudio::access(const boost::urls::url& link)
{
    const auto scheme = link.scheme();
    if ((scheme != "https" && scheme != "http") || !link.has_authority() || link.host().empty()) return std::nullopt;
    const boost::urls::url_view view = link;
    std::string slug;
    for (auto segment : view.segments()) {
        // Leading empty segments are passed over, and whatever follows the first non-empty one is
        // ignored.
        if (segment.empty()) continue;
        slug = segment;
        break;
    }
    if (slug.empty() || text::graphemeCount(slug) > 63) return std::nullopt;
    Access z;
    try {
        // Only these three parts are copied, so user info, path and query never reach the base.
        z.basis.set_scheme(scheme);
        z.basis.set_encoded_host(link.encoded_host());
        if (link.has_port()) z.basis.set_port(link.port());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    z.slug = std::move(slug);
    if (link.has_query()) {
        boost::urls::encoding_opts opts;
        // Keeps a "+" in the code as a plus sign instead of reading it as a space.
        opts.space_as_plus = false;
        for (auto p : view.params(opts)) {
            if (p.key != "k") continue;
            if (p.has_value && !p.value.empty()) z.code = p.value;
            // The first "k" decides: if it is empty, the code stays unset even when a later "k"
            // has a value.
            break;
        }
    }
    return z;
}

std::optional<boost::urls::url> PlatformAudio::address(const boost::urls::url& basis)
{
    try {
        boost::urls::url u = basis;
        u.set_scheme(basis.scheme() == "http" ? "ws" : "wss");
        u.set_path("/ws/besucher");
        return u;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string PlatformAudio::signIn(std::string_view token)
{
    return platform::write({{"type", "anmelden"}, {"token", std::string(token)}, {"opus", false}});
}

std::string PlatformAudio::language(std::string_view code)
{
    return platform::write({{"type", "sprache"}, {"lang", std::string(code)}, {"since", 1073741824}});
}

const std::string& PlatformAudio::audioAn()
{
    static const std::string bytes = platform::write({{"type", "ton"}, {"an", true}});
    return bytes;
}

const std::string& PlatformAudio::pong()
{
    static const std::string bytes = platform::write({{"type", "pong"}});
    return bytes;
}

} // namespace kelvane
