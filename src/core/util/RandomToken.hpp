#pragma once

#include <cstddef>
#include <string>

namespace kelvane {

// `bytes` bytes from the system's cryptographic random source as lower-case hexadecimal
// digits (twice as many characters). Throws std::runtime_error when no randomness is available.
std::string randomHexToken(std::size_t bytes);

// A random (version 4) UUID in its upper-case 36-character form. Throws as randomHexToken.
std::string randomUUID();

// Lower-case hexadecimal digits of `size` bytes.
std::string hexText(const unsigned char* data, std::size_t size);

} // namespace kelvane
