// The server-sent-events reader of the translation and voice clients: lines and events must
// not depend on how the stream was cut into pieces.

#include "FuzzSupport.hpp"
#include "core/http/SSELineSplitter.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto all = fuzz::text(data, size);

    SSELineSplitter whole;
    auto lines = whole.feed(all);
    for (auto& rest : whole.finish()) lines.push_back(std::move(rest));

    SSELineSplitter split;
    std::vector<std::string> splitLines;
    for (auto piece : fuzz::pieces(all))
        for (auto& line : split.feed(piece)) splitLines.push_back(std::move(line));
    for (auto& rest : split.finish()) splitLines.push_back(std::move(rest));

    fuzz::check(lines == splitLines, "lines depend on the pieces");
    for (const auto& line : lines)
        fuzz::check(line.find_first_of("\r\n") == std::string::npos, "a line holds a line end");

    SSEEventParser wholeEvents;
    const auto events = wholeEvents.feed(all);
    SSEEventParser splitEvents;
    std::vector<SSEEvent> fromPieces;
    for (auto piece : fuzz::pieces(all))
        for (auto& event : splitEvents.feed(piece)) fromPieces.push_back(std::move(event));
    fuzz::check(events == fromPieces, "events depend on the pieces");
    for (const auto& event : events) fuzz::check(!event.event.empty(), "an event without a name");
    return 0;
}
