#pragma once

// The protocol side of the platform's visitor link, over which the application listens to one
// broadcast language like a visitor's phone: the visitor link taken apart, the endpoint's
// address, the four messages the listener sends and the audio frames the platform sends.
//
// A frame: version 1, coding (1 = 16-bit PCM, 2 = G.711 μ-law), two unread bytes, the sample
// rate (unsigned 32-bit little-endian, 8000 to 96000), then the samples.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/url/url.hpp>

namespace kelvane {

class PlatformAudio {
public:
    PlatformAudio() = delete;

    struct Frame {
        double rate = 0;
        std::vector<float> samples;
    };
    struct Access {
        // Scheme, host and port only.
        boost::urls::url basis;
        std::string slug;
        std::optional<std::string> code;
    };

    // Nothing for a malformed or unknown frame, which the listener drops.
    static std::optional<Frame> decodeFrame(std::string_view bytes);
    // The same into `samples` (cleared first), for a listener that keeps its buffer; false
    // where decodeFrame() gives nothing.
    static bool decodeFrame(std::string_view bytes, double& rate, std::vector<float>& samples);
    static std::optional<Access> access(const boost::urls::url& link);
    static std::optional<boost::urls::url> address(const boost::urls::url& basis);

    static std::string signIn(std::string_view token);
    static std::string language(std::string_view code);
    static const std::string& audioAn();
    static const std::string& pong();

    // The 256 expanded μ-law values, each divided by 32768.
    static std::span<const float, 256> ulawTable();
};

} // namespace kelvane
