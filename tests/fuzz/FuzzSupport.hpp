#pragma once

// Small helpers shared by the fuzz targets: the input as text, pieces of it in sizes the
// input itself chooses, and a failed check that stops the run with its message.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// A streaming parser must give the same result for any split of its input: the pieces are
// 1 to 8 bytes long, their sizes taken from the bytes themselves.
inline std::vector<std::string_view> pieces(std::string_view all)
{
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < all.size()) {
        const std::size_t n = 1 + static_cast<unsigned char>(all[at]) % 8;
        out.push_back(all.substr(at, n));
        at += n;
    }
    return out;
}

// Several files in one input, between separator lines ("\n--8<--\n"): exactly `count`
// parts, the missing ones empty and the rest of the input in the last.
inline std::vector<std::string_view> files(std::string_view all, std::size_t count)
{
    constexpr std::string_view separator = "\n--8<--\n";
    std::vector<std::string_view> out;
    while (out.size() + 1 < count) {
        const auto at = all.find(separator);
        if (at == std::string_view::npos) break;
        out.push_back(all.substr(0, at));
        all.remove_prefix(at + separator.size());
    }
    out.push_back(all);
    out.resize(count);
    return out;
}

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool condition, const char* what)
{
    if (!condition) fail(what);
}

} // namespace kelvane::fuzz
