/*
 * Loads the shipped glossary from JSON: bundled() gets the path from bundledURL() and hands it to
 * read(), which loads, parses and decodes the file.
 */
#include "core/text/StandardGlossary.hpp"

#include "core/util/AtomicFile.hpp"
#include "core/util/BundledResources.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// This one table drives both to_json and from_json, so a new member of the struct must be listed
// here or it is neither written nor read.
constexpr auto standardGlossaryFields = std::make_tuple(json::field("version", &StandardGlossary::version),
                                                        json::field("entries", &StandardGlossary::entries),
                                                        json::fieldOr("replaced", &StandardGlossary::replaced));

} // namespace

void to_json(JSON& j, const StandardGlossary& g) { json::putFields(j, g, standardGlossaryFields); }
void from_json(const JSON& j, StandardGlossary& g) { g = json::readFields(j, standardGlossaryFields); }

std::optional<std::filesystem::path> StandardGlossary::bundledURL()
{
    return BundledResources::url("glossar/standard-glossary.json");
}

std::optional<StandardGlossary> StandardGlossary::read(const std::filesystem::path& file)
{
    try {
        // A file that gives no data and an exception from parsing or decoding both end in nullopt;
        // callers can't tell them apart.
        auto data = readFile(file);
        if (!data) return std::nullopt;
        return json::decode<StandardGlossary>(json::parse(*data));
    } catch (const std::exception&) {
        // Without a readable standard glossary the user glossary simply works alone.
        return std::nullopt;
    }
}

std::optional<StandardGlossary> StandardGlossary::bundled()
{
    auto url = bundledURL();
    if (!url) return std::nullopt;
    return read(*url);
}

} // namespace kelvane
