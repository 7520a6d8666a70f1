#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/control/ControlCommand.hpp"
#include "core/control/ControlError.hpp"
#include "server/control/RossTalkLines.hpp"

namespace {

// The stream is fed in pieces of the first byte's size; every line goes through the command
// parser, which may refuse it only with a ControlError.
void rossTalkFuzzLine(const std::string& line)
{
    try {
        (void)kelvane::ControlCommand::parse(std::string_view(line));
    } catch (const kelvane::ControlError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    kelvane::RossTalkLines splitter;
    while (!rest.empty()) {
        const auto result = splitter.feed(rest.substr(0, piece));
        for (const auto& line : result.lines) rossTalkFuzzLine(line);
        if (splitter.pending().size() > kelvane::RossTalkLines::pendingLimit) __builtin_trap();
        rest.remove_prefix(std::min(piece, rest.size()));
    }
    return 0;
}
