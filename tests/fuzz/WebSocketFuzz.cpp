// The WebSocket frame reader and the visitor and admin sockets' messages: after a valid
// upgrade to one of the sockets (chosen by the first byte), the rest is frames as on the
// wire, except that a masked frame's payload is given in the clear and masked here, so that
// the messages themselves can be found.

#include <array>
#include <string>

#include "FuzzServer.hpp"
#include "FuzzSupport.hpp"

namespace {

std::string upgradeTo(std::string_view target, bool admin)
{
    std::string head = "GET " + std::string(target) +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    if (admin) head += "Authorization: Bearer " + std::string(kelvane::fuzz::adminToken) + "\r\n";
    return head + "\r\n";
}

// Frame headers as sent; the payload length taken from what is left when the header says more.
std::string frames(std::string_view in)
{
    std::string out;
    std::size_t at = 0;
    auto take = [&](std::size_t n) {
        const auto piece = in.substr(at, n);
        at += piece.size();
        return piece;
    };
    while (at + 2 <= in.size()) {
        const auto head = take(2);
        out += head;
        const bool masked = static_cast<unsigned char>(head[1]) & 0x80;
        std::uint64_t length = static_cast<unsigned char>(head[1]) & 0x7f;
        if (length == 126) {
            const auto ext = take(2);
            out += ext;
            length = 0;
            for (char c : ext) length = (length << 8) | static_cast<unsigned char>(c);
        } else if (length == 127) {
            const auto ext = take(8);
            out += ext;
            length = 0;
            for (char c : ext) length = (length << 8) | static_cast<unsigned char>(c);
        }
        std::array<char, 4> key{'\x37', '\xfa', '\x21', '\x3d'};
        if (masked) out.append(key.data(), key.size());
        const auto payload = take(static_cast<std::size_t>(std::min<std::uint64_t>(length, in.size())));
        for (std::size_t i = 0; i < payload.size(); ++i)
            out += masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    static constexpr std::array<std::pair<std::string_view, bool>, 5> sockets{{
        {"/ws?lang=de", false},
        {"/ws?lang=en&since=2&audio=1", false},
        {"/api/events", true},
        {"/ws-audio?lang=de", false},
        {"/ws?lang=en", true},
    }};
    const auto& [target, admin] = sockets[data[0] % sockets.size()];
    const auto rest = kelvane::fuzz::text(data + 1, size - 1);
    kelvane::fuzz::exchange(upgradeTo(target, admin), frames(rest));
    return 0;
}
