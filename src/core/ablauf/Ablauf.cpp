#include "core/ablauf/Ablauf.hpp"

#include <algorithm>

#include "core/bible/BibleReferenceParser.hpp"

namespace kelvane {

namespace KELVANE_FILE_LOCAL {

constexpr auto teilFields =
    std::make_tuple(json::field("id", &Ablauf::Teil::id), json::field("stelle", &Ablauf::Teil::stelle),
                    json::field("titel", &Ablauf::Teil::titel));

constexpr auto eintragFields =
    std::make_tuple(json::field("id", &Ablauf::Eintrag::id), json::field("art", &Ablauf::Eintrag::art),
                    json::field("stelle", &Ablauf::Eintrag::stelle), json::fieldOr("teile", &Ablauf::Eintrag::teile),
                    json::field("name", &Ablauf::Eintrag::name), json::field("rolle", &Ablauf::Eintrag::rolle),
                    json::field("titel", &Ablauf::Eintrag::titel), json::field("text", &Ablauf::Eintrag::text));

constexpr auto ablaufFields =
    std::make_tuple(json::field("titel", &Ablauf::titel), json::fieldOr("eintraege", &Ablauf::eintraege),
                    json::field("geaendert", &Ablauf::geaendert));

std::optional<BibleReference> firstReference(const std::optional<std::string>& text)
{
    if (!text) return std::nullopt;
    auto found = BibleReferenceParser::references(*text);
    if (found.empty()) return std::nullopt;
    return found.front();
}

} // namespace KELVANE_FILE_LOCAL

using namespace KELVANE_FILE_LOCAL;

void to_json(JSON& j, const Ablauf::Teil& v) { json::putFields(j, v, teilFields); }
void from_json(const JSON& j, Ablauf::Teil& v) { v = json::readFields(j, teilFields); }
void to_json(JSON& j, const Ablauf::Eintrag& v) { json::putFields(j, v, eintragFields); }
void from_json(const JSON& j, Ablauf::Eintrag& v) { v = json::readFields(j, eintragFields); }
void to_json(JSON& j, const Ablauf& v) { json::putFields(j, v, ablaufFields); }
void from_json(const JSON& j, Ablauf& v) { v = json::readFields(j, ablaufFields); }

std::vector<Ablauf::Stelle> Ablauf::stellen() const
{
    std::vector<Stelle> out;
    for (const auto& e : eintraege) {
        if (e.art != AblaufArt::vers) continue;
        if (auto r = firstReference(e.stelle)) out.push_back(Stelle{e.id, std::nullopt, *r});
        for (const auto& t : e.teile)
            if (auto r = firstReference(t.stelle)) out.push_back(Stelle{e.id, t.id, *r});
    }
    return out;
}

std::int64_t Ablauf::verse() const
{
    return std::count_if(eintraege.begin(), eintraege.end(), [](const Eintrag& e) { return e.art == AblaufArt::vers; });
}

std::int64_t Ablauf::namen() const
{
    return std::count_if(eintraege.begin(), eintraege.end(), [](const Eintrag& e) { return e.art == AblaufArt::name; });
}

} // namespace kelvane
