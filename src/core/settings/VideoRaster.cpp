/*
 * Reads raster names and grid texts, and produces the canonical name, the display title and the
 * tile labels. `parse` tries the fixed mixer layout first and then a columns-by-rows text; what
 * `name` returns for a parsed raster can be parsed again.
 */
#include "core/settings/VideoRaster.hpp"

#include <vector>

#include "core/text/Text.hpp"

namespace kelvane {

namespace {

// Takes one or two digits with a value from 1 to 6, so "06" passes and "7" does not. The length
// check also rules out overflow.
std::optional<int> smallNumber(const std::string& piece)
{
    if (piece.empty() || piece.size() > 2) return std::nullopt;
    int value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 6) return std::nullopt;
    return value;
}

} // namespace

VideoRaster VideoRaster::make(int columnCount, int rowCount)
{
    return VideoRaster{columnCount < 1 ? 1 : columnCount, rowCount < 1 ? 1 : rowCount, false};
}

std::optional<VideoRaster> VideoRaster::parse(std::string_view text)
{
    std::string squeezed;
    for (char c : text::asciiLower(text))
        if (c != ' ' && c != '_' && c != '-') squeezed.push_back(c);
    if (squeezed == "atem2plus8" || squeezed == "atem2+8" || squeezed == "atem") return atem2plus8;

    // Lower-cased without spaces, with the multiplication sign read as "x".
    std::string grid;
    const std::string lower = text::asciiLower(text);
    constexpr std::string_view times = "×";
    for (std::size_t i = 0; i < lower.size(); ++i) {
        // The multiplication sign takes several bytes in UTF-8, so it is compared as a string and
        // its remaining bytes are skipped.
        if (lower.compare(i, times.size(), times) == 0) {
            grid.push_back('x');
            i += times.size() - 1;
        } else if (lower[i] != ' ') {
            grid.push_back(lower[i]);
        }
    }
    std::vector<std::string> pieces;
    std::string current;
    for (char c : grid) {
        if (c == 'x') {
            // Empty pieces are dropped, so a grid text needs exactly two non-empty parts around
            // "x".
            if (!current.empty()) pieces.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) pieces.push_back(current);
    if (pieces.size() != 2) return std::nullopt;
    auto columns = smallNumber(pieces[0]);
    auto rows = smallNumber(pieces[1]);
    if (!columns || !rows) return std::nullopt;
    return make(*columns, *rows);
}

int VideoRaster::count() const { return breath ? 10 : columnCount * rowCount; }

std::string VideoRaster::tileTitle(int n) const
{
    if (!breath) return std::to_string(n);
    if (n == 1) return "PVW";
    if (n == 2) return "PGM";
    // Cameras start at tile 3, which is labelled "CAM 1".
    return "CAM " + std::to_string(n - 2);
}

std::string VideoRaster::name() const
{
    return breath ? "atem2plus8" : std::to_string(columnCount) + "x" + std::to_string(rowCount);
}

std::string VideoRaster::title() const
{
    return breath ? "ATEM 2+8" : std::to_string(columnCount) + " × " + std::to_string(rowCount);
}

} // namespace kelvane
