#include "core/text/StandardGlossary.hpp"

#include "core/util/AtomicFile.hpp"
#include "core/util/BundledResources.hpp"

namespace kelvane {

void to_json(Json& j, const StandardGlossary& g)
{
    j = Json::object();
    json::put(j, "version", g.version);
    json::put(j, "entries", g.entries);
    json::put(j, "replaced", g.replaced);
}

void from_json(const Json& j, StandardGlossary& g)
{
    g.version = json::require<std::string>(j, "version");
    g.entries = json::require<std::vector<GlossaryEntry>>(j, "entries");
    g.replaced =
        json::valueOr<std::map<std::string, std::map<std::string, std::vector<std::string>>>>(j, "replaced", {});
}

std::optional<std::filesystem::path> StandardGlossary::bundledURL()
{
    return BundledResources::url("glossar/standard-glossary.json");
}

std::optional<StandardGlossary> StandardGlossary::read(const std::filesystem::path& file)
{
    try {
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
