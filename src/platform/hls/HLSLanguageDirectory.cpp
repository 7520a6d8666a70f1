/*
 * Turns a language code into a folder path below the HLS root, checking the spelling first and
 * then, if the entry exists, where it really leads. Nothing is created here.
 */
#include "platform/hls/HLSLanguageDirectory.hpp"

#include <system_error>

namespace kelvane {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `inner` lies in `outer` (both canonical).
bool within(const std::filesystem::path& inner, const std::filesystem::path& outer)
{
    // Compares whole path components, so "/hls2" does not count as lying in "/hls".
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o) return false;
    return true;
}

} // namespace

bool isHLSFolderCode(std::string_view code)
{
    std::size_t i = 0;
    while (i < code.size() && isLetter(code[i])) ++i;
    if (i < 2 || i > 3) return false;
    while (i < code.size()) {
        if (code[i] != '-') return false;
        // Skips the hyphen, so "pt-BR" passes while "pt-" fails with an empty part.
        std::size_t start = ++i;
        while (i < code.size() && (isLetter(code[i]) || isDigit(code[i]))) ++i;
        if (i - start < 2 || i - start > 8) return false;
    }
    return true;
}

std::optional<std::filesystem::path> hlsLanguageDirectory(const std::filesystem::path& root, std::string_view code)
{
    if (!isHLSFolderCode(code)) return std::nullopt;
    std::filesystem::path folder = root / std::string(code);
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing and is then
    // refused by canonical().
    if (std::filesystem::exists(std::filesystem::symlink_status(folder, ec))) {
        const auto real = std::filesystem::canonical(folder, ec);
        if (ec) return std::nullopt;
        const auto realRoot = std::filesystem::canonical(root, ec);
        if (ec || !within(real, realRoot) || real == realRoot) return std::nullopt;
    }
    return folder;
}

} // namespace kelvane
