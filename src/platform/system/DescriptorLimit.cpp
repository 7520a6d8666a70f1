#include "platform/system/DescriptorLimit.hpp"

#include <sys/resource.h>

namespace kelvane {

std::optional<DescriptorLimit> descriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
    return DescriptorLimit{static_cast<std::uint64_t>(limit.rlim_cur), static_cast<std::uint64_t>(limit.rlim_max)};
}

std::optional<DescriptorLimit> raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // Refused (a hard limit the kernel caps lower): the old limit stays.
        (void)setrlimit(RLIMIT_NOFILE, &raised);
    }
    return descriptorLimit();
}

} // namespace kelvane
