#pragma once

// The process's limit of open descriptors. A desktop session often starts programs with a soft
// limit of 1 024, far below the hard limit; every phone, show-control peer and outside link holds
// one, so the program takes what the hard limit allows before it opens anything.

#include <cstdint>
#include <optional>

namespace kelvane {

struct DescriptorLimit {
    std::uint64_t soft = 0;
    std::uint64_t hard = 0;
};

// The limit in force; none when the system does not say.
std::optional<DescriptorLimit> descriptorLimit();

// Raises the soft limit to the hard one; the limit in force afterwards (unchanged when the system
// refuses), none when the system does not say.
std::optional<DescriptorLimit> raiseDescriptorLimit();

} // namespace kelvane
