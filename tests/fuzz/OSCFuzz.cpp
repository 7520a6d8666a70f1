#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/control/OSC.hpp"

// Decoding never fails and never reads past the packet; what decodes encodes again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto messages = kelvane::OSC::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!messages.empty()) (void)kelvane::OSC::encodeBundle(messages);
    return 0;
}
