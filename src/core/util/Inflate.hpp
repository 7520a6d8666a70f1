#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvane {

// The data is no complete raw DEFLATE stream, or it would inflate beyond the limit.
class InflateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes of compressed files that are inflated whole into memory: enough for any real
// Bible, small enough that a hostile file cannot exhaust memory.
inline constexpr std::size_t maxInflatedBytes = 64u * 1024u * 1024u;

// Inflates one raw DEFLATE stream (RFC 1951: no zlib header, no gzip wrapper, no checksum).
// Throws InflateError when the stream is broken or truncated, when bytes follow its end, or
// when the output would exceed `limit` bytes.
std::string inflateRaw(std::string_view compressed, std::size_t limit = maxInflatedBytes);

// The opposite, for tests and tools that write such files.
std::string deflateRaw(std::string_view data);

} // namespace kelvane
