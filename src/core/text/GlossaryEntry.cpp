#include "core/text/GlossaryEntry.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto glossaryEntryFields = std::make_tuple(json::field("term", &GlossaryEntry::term),
                                                     json::fieldOr("translations", &GlossaryEntry::translations),
                                                     json::fieldOr("note", &GlossaryEntry::note));

// Keys the compact form leaves out while their value is the default; reading them keeps the
// default when they are missing.
constexpr auto glossaryEntryCompactFields =
    std::make_tuple(json::fieldOr("group", &GlossaryEntry::group), json::field("core", &GlossaryEntry::core),
                    json::fieldOr("rule", &GlossaryEntry::rule), json::fieldOr("misheard", &GlossaryEntry::misheard),
                    json::fieldOr("uncertain", &GlossaryEntry::uncertain));

} // namespace

void to_json(JSON& j, const GlossaryEntry& e)
{
    json::putFields(j, e, glossaryEntryFields);
    const GlossaryEntry defaults;
    std::apply(
        [&](const auto&... f) {
            ((e.*f.member != defaults.*f.member ? json::put(j, f.key, e.*f.member) : void()), ...);
        },
        glossaryEntryCompactFields);
}

void from_json(const JSON& j, GlossaryEntry& e)
{
    e = json::readFields(j, glossaryEntryFields);
    std::apply([&](const auto&... f) { (json::readField(j, f, e), ...); }, glossaryEntryCompactFields);
}

} // namespace kelvane
