#include "core/platform_client/KontoGlossar.hpp"

#include <optional>

#include "core/platform_client/PlattformJSON.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Strict reading: a present key of the wrong kind fails the whole reply; null counts as absent.
bool glossarText(const JSON& o, const char* key, bool pflicht, std::optional<std::string>& out)
{
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return !pflicht;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool glossarTexte(const JSON& o, const char* key, std::vector<std::string>& out)
{
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return true;
    if (!it->is_array()) return false;
    for (const auto& e : *it) {
        if (!e.is_string()) return false;
        out.push_back(e.get<std::string>());
    }
    return true;
}

bool glossarFlag(const JSON& o, const char* key, bool& out)
{
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

bool glossarTextMap(const JSON& o, const char* key, std::optional<std::map<std::string, std::string>>& out)
{
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return true;
    if (!it->is_object()) return false;
    std::map<std::string, std::string> map;
    for (auto e = it->begin(); e != it->end(); ++e) {
        if (!e.value().is_string()) return false;
        map[e.key()] = e.value().get<std::string>();
    }
    out = std::move(map);
    return true;
}

struct GlossarKontextEintrag {
    std::string quelle, begriff, ziel, notiz;
    std::vector<std::string> fehlhoerer;
    bool nurGottesdienst = false;
};

struct GlossarBegriff {
    std::string begriff, notiz;
    std::optional<std::string> gottesdienstId;
    std::map<std::string, std::string> uebersetzungen;
    std::vector<std::string> fehlhoerer;
    bool geloescht = false;
};

std::optional<GlossarKontextEintrag> glossarKontextEintrag(const JSON& o)
{
    if (!o.is_object()) return std::nullopt;
    std::optional<std::string> quelle, begriff, ziel, notiz;
    GlossarKontextEintrag e;
    if (!glossarText(o, "quelle", true, quelle) || !glossarText(o, "begriff", true, begriff) ||
        !glossarText(o, "ziel", true, ziel) || !glossarText(o, "notiz", false, notiz) ||
        !glossarTexte(o, "fehlhoerer", e.fehlhoerer) || !glossarFlag(o, "nurGottesdienst", e.nurGottesdienst))
        return std::nullopt;
    e.quelle = *quelle;
    e.begriff = *begriff;
    e.ziel = *ziel;
    e.notiz = notiz.value_or("");
    return e;
}

std::optional<GlossarBegriff> glossarBegriff(const JSON& o)
{
    if (!o.is_object()) return std::nullopt;
    std::optional<std::string> begriff, notiz;
    std::optional<std::map<std::string, std::string>> uebersetzungen;
    GlossarBegriff b;
    if (!glossarText(o, "begriff", true, begriff) || !glossarText(o, "gottesdienstId", false, b.gottesdienstId) ||
        !glossarTextMap(o, "uebersetzungen", uebersetzungen) || !glossarText(o, "notiz", false, notiz) ||
        !glossarTexte(o, "fehlhoerer", b.fehlhoerer) || !glossarFlag(o, "geloescht", b.geloescht))
        return std::nullopt;
    b.begriff = *begriff;
    b.notiz = notiz.value_or("");
    if (uebersetzungen) b.uebersetzungen = std::move(*uebersetzungen);
    return b;
}

} // namespace

GlossaryEntry KontoGlossar::eintrag(const std::string& begriff, const std::string& notiz,
                                    const std::vector<std::string>& fehlhoerer)
{
    GlossaryEntry e;
    e.term = begriff;
    e.note = notiz;
    e.group = std::string(gruppe);
    e.core = std::nullopt;
    for (const auto& f : fehlhoerer) e.misheard.push_back(MisheardForm{f, std::nullopt, {}});
    return e;
}

bool KontoGlossar::kontextHinzu(const std::string& sprache, std::string_view bytes)
{
    auto parsed = plattform::parse(bytes);
    if (!parsed || !parsed->is_object()) return false;
    const auto liste = parsed->find("eintraege");
    if (liste == parsed->end() || !liste->is_array()) return false;
    std::vector<GlossarKontextEintrag> eintraege;
    for (const auto& o : *liste) {
        auto e = glossarKontextEintrag(o);
        if (!e) return false;
        eintraege.push_back(std::move(*e));
    }
    std::optional<std::map<std::string, std::string>> aussprache;
    if (!glossarTextMap(*parsed, "aussprache", aussprache)) return false;

    if (aussprache && !aussprache->empty()) aussprache_[sprache] = std::move(*aussprache);
    for (const auto& e : eintraege) {
        if (e.nurGottesdienst) continue;
        const std::string key = text::lower(e.begriff);
        auto it = begriffe_.find(key);
        if (it == begriffe_.end()) {
            it = begriffe_.emplace(key, eintrag(e.begriff, e.notiz, e.fehlhoerer)).first;
            reihenfolge_.push_back(key);
        }
        if (!e.ziel.empty()) it->second.translations[sprache] = e.ziel;
        if (e.quelle == "standard") standard_.insert(key);
    }
    return true;
}

bool KontoGlossar::begriffeHinzu(std::string_view bytes)
{
    auto parsed = plattform::parse(bytes);
    if (!parsed || !parsed->is_object()) return false;
    std::optional<std::vector<GlossarBegriff>> begriffe;
    for (auto member = parsed->begin(); member != parsed->end(); ++member) {
        if (!member.value().is_array()) return false;
        std::vector<GlossarBegriff> liste;
        for (const auto& o : member.value()) {
            auto b = glossarBegriff(o);
            if (!b) return false;
            liste.push_back(std::move(*b));
        }
        if (member.key() == "begriffe") begriffe = std::move(liste);
    }
    if (!begriffe) return false;
    for (const auto& b : *begriffe) {
        if (b.geloescht || b.gottesdienstId) continue;
        const std::string key = text::lower(b.begriff);
        if (begriffe_.contains(key)) continue;
        GlossaryEntry e = eintrag(b.begriff, b.notiz, b.fehlhoerer);
        e.translations = b.uebersetzungen;
        begriffe_.emplace(key, std::move(e));
        reihenfolge_.push_back(key);
    }
    return true;
}

std::vector<GlossaryEntry> KontoGlossar::eintraege() const
{
    std::vector<GlossaryEntry> out;
    out.reserve(reihenfolge_.size());
    for (const auto& key : reihenfolge_) out.push_back(begriffe_.at(key));
    return out;
}

std::vector<GlossaryEntry> KontoGlossar::zusammenfuehren(const std::vector<GlossaryEntry>& lokal,
                                                         const std::vector<GlossaryEntry>& konto)
{
    std::vector<GlossaryEntry> out;
    std::set<std::string> eigene;
    for (const auto& e : lokal) {
        if (e.group == gruppe) continue;
        eigene.insert(text::lower(e.term));
        out.push_back(e);
    }
    for (const auto& e : konto)
        if (!eigene.contains(text::lower(e.term))) out.push_back(e);
    return out;
}

} // namespace kelvane
