// The tunnel helper's log output, line by line as the reader hands it on (bytes that are no
// UTF-8 already replaced): the snapshot stays consistent, online exactly while connections
// are counted, and an error (also that of one connection while others stay up) is a short
// valid text.

#include "FuzzSupport.hpp"
#include "core/text/Text.hpp"
#include "engine/online/OnlineTunnel.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto tunnel = OnlineTunnel::create([](const std::string&, bool) {});
    const auto g = tunnel->generation();
    std::string_view rest = fuzz::text(data, size);
    while (!rest.empty()) {
        const auto lf = rest.find('\n');
        const auto line = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
        if (line.empty()) continue;
        tunnel->handleLine(text::toValidUTF8(line), g);
        const auto s = tunnel->snapshot();
        fuzz::check(s.connections >= 0, "fewer than no connections");
        fuzz::check(s.state == "off" || s.state == "starting" || s.state == "online", "a state no line can set");
        fuzz::check((s.state == "online") == (s.connections > 0), "online without connections or offline with some");
        fuzz::check(text::isValidUTF8(s.error), "an error text that is no UTF-8");
        fuzz::check(text::graphemeCount(s.error) <= OnlineTunnel::errorLimit, "an error text over its limit");
    }
    return 0;
}
