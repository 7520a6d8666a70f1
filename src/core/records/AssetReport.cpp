/*
 * Builds a one-line German status text from the report's fields, with the seconds shown to one
 * decimal.
 */
#include "core/records/AssetReport.hpp"

#include <fmt/format.h>

namespace kelvane {

std::string AssetReport::description() const
{
    return fmt::format("Apple-Speech-Assets {}: vorher {}, nachher {}, Download {} ({:.1f} s)", locale, statusBefore,
                       statusAfter, downloaded ? "ja" : "nein", seconds);
}

} // namespace kelvane
