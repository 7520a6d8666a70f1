// The streamed JSON field parser of the translators: any bytes, cut anywhere. For ASCII
// (where no combining mark can join a quotation mark) the fields must not depend on the
// pieces, and a flat object of string members must come back member by member.

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "FuzzSupport.hpp"
#include "core/text/PartialFieldParser.hpp"
#include "core/util/JSON.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto all = fuzz::text(data, size);

    PartialFieldParser whole;
    const auto fields = whole.feed(all);

    PartialFieldParser split;
    std::vector<PartialFieldParser::Field> fromPieces;
    for (auto piece : fuzz::pieces(all))
        for (auto& field : split.feed(piece)) fromPieces.push_back(std::move(field));

    const bool ascii = std::all_of(all.begin(), all.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return 0;
    fuzz::check(fields == fromPieces, "fields depend on the pieces");

    // The JSON reader takes a NUL byte for the end of the text, which the field parser reads on.
    if (all.find('\0') != std::string_view::npos) return 0;
    // The reader keeps only the last of two members of one name; those are seen as they pass.
    std::set<std::string> keys;
    bool repeated = false;
    const auto seeKeys = [&](int depth, nlohmann::ordered_json::parse_event_t event, nlohmann::ordered_json& key) {
        if (depth == 1 && event == nlohmann::ordered_json::parse_event_t::key &&
            !keys.insert(key.get<std::string>()).second)
            repeated = true;
        return true;
    };
    const auto parsed = nlohmann::ordered_json::parse(all, seeKeys, false);
    if (parsed.is_discarded() || !parsed.is_object() || repeated) return 0;
    std::vector<PartialFieldParser::Field> expected;
    for (const auto& [key, value] : parsed.items()) {
        if (!value.is_string()) return 0;
        expected.push_back({key, value.get<std::string>()});
    }
    fuzz::check(fields == expected, "a flat object read differently");
    return 0;
}
