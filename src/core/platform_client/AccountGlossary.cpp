#include "core/platform_client/AccountGlossary.hpp"

#include <optional>

#include "core/platform_client/PlatformJSON.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Strict reading: a present key of the wrong kind fails the whole reply; null counts as absent.
bool glossaryText(const JSON& o, const char* key, bool required, std::optional<std::string>& out)
{
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return !required;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool glossaryTexts(const JSON& o, const char* key, std::vector<std::string>& out)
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

bool glossaryFlag(const JSON& o, const char* key, bool& out)
{
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

bool glossaryTextMap(const JSON& o, const char* key, std::optional<std::map<std::string, std::string>>& out)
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

struct GlossaryContextEntry {
    std::string source, term, target, note;
    std::vector<std::string> fehlhoerer;
    bool onlyService = false;
};

struct GlossaryTerm {
    std::string term, note;
    std::optional<std::string> serviceId;
    std::map<std::string, std::string> translations;
    std::vector<std::string> fehlhoerer;
    bool deleted = false;
};

std::optional<GlossaryContextEntry> glossaryContextEntry(const JSON& o)
{
    if (!o.is_object()) return std::nullopt;
    std::optional<std::string> source, term, target, note;
    GlossaryContextEntry e;
    if (!glossaryText(o, "quelle", true, source) || !glossaryText(o, "begriff", true, term) ||
        !glossaryText(o, "ziel", true, target) || !glossaryText(o, "notiz", false, note) ||
        !glossaryTexts(o, "fehlhoerer", e.fehlhoerer) || !glossaryFlag(o, "nurGottesdienst", e.onlyService))
        return std::nullopt;
    e.source = *source;
    e.term = *term;
    e.target = *target;
    e.note = note.value_or("");
    return e;
}

std::optional<GlossaryTerm> glossaryTerm(const JSON& o)
{
    if (!o.is_object()) return std::nullopt;
    std::optional<std::string> term, note;
    std::optional<std::map<std::string, std::string>> translations;
    GlossaryTerm b;
    if (!glossaryText(o, "begriff", true, term) || !glossaryText(o, "gottesdienstId", false, b.serviceId) ||
        !glossaryTextMap(o, "uebersetzungen", translations) || !glossaryText(o, "notiz", false, note) ||
        !glossaryTexts(o, "fehlhoerer", b.fehlhoerer) || !glossaryFlag(o, "geloescht", b.deleted))
        return std::nullopt;
    b.term = *term;
    b.note = note.value_or("");
    if (translations) b.translations = std::move(*translations);
    return b;
}

} // namespace

GlossaryEntry AccountGlossary::makeEntry(const std::string& term, const std::string& note,
                                         const std::vector<std::string>& fehlhoerer)
{
    GlossaryEntry e;
    e.term = term;
    e.note = note;
    e.group = std::string(accountGroup);
    e.core = std::nullopt;
    for (const auto& f : fehlhoerer) e.misheard.push_back(MisheardForm{f, std::nullopt, {}});
    return e;
}

bool AccountGlossary::contextAdd(const std::string& language, std::string_view bytes)
{
    auto parsed = platform::parse(bytes);
    if (!parsed || !parsed->is_object()) return false;
    const auto list = parsed->find("eintraege");
    if (list == parsed->end() || !list->is_array()) return false;
    std::vector<GlossaryContextEntry> entries;
    for (const auto& o : *list) {
        auto e = glossaryContextEntry(o);
        if (!e) return false;
        entries.push_back(std::move(*e));
    }
    std::optional<std::map<std::string, std::string>> pronunciation;
    if (!glossaryTextMap(*parsed, "aussprache", pronunciation)) return false;

    if (pronunciation && !pronunciation->empty()) pronunciation_[language] = std::move(*pronunciation);
    for (const auto& e : entries) {
        if (e.onlyService) continue;
        const std::string key = text::lower(e.term);
        auto it = terms_.find(key);
        if (it == terms_.end()) {
            it = terms_.emplace(key, makeEntry(e.term, e.note, e.fehlhoerer)).first;
            order_.push_back(key);
        }
        if (!e.target.empty()) it->second.translations[language] = e.target;
        if (e.source == "standard") standard_.insert(key);
    }
    return true;
}

bool AccountGlossary::termsAdd(std::string_view bytes)
{
    auto parsed = platform::parse(bytes);
    if (!parsed || !parsed->is_object()) return false;
    std::optional<std::vector<GlossaryTerm>> terms;
    for (auto member = parsed->begin(); member != parsed->end(); ++member) {
        if (!member.value().is_array()) return false;
        std::vector<GlossaryTerm> list;
        for (const auto& o : member.value()) {
            auto b = glossaryTerm(o);
            if (!b) return false;
            list.push_back(std::move(*b));
        }
        if (member.key() == "begriffe") terms = std::move(list);
    }
    if (!terms) return false;
    for (const auto& b : *terms) {
        if (b.deleted || b.serviceId) continue;
        const std::string key = text::lower(b.term);
        if (terms_.contains(key)) continue;
        GlossaryEntry e = makeEntry(b.term, b.note, b.fehlhoerer);
        e.translations = b.translations;
        terms_.emplace(key, std::move(e));
        order_.push_back(key);
    }
    return true;
}

std::vector<GlossaryEntry> AccountGlossary::entries() const
{
    std::vector<GlossaryEntry> out;
    out.reserve(order_.size());
    for (const auto& key : order_) out.push_back(terms_.at(key));
    return out;
}

std::vector<GlossaryEntry> AccountGlossary::merge(const std::vector<GlossaryEntry>& local,
                                                  const std::vector<GlossaryEntry>& account)
{
    std::vector<GlossaryEntry> out;
    std::set<std::string> ownTerms;
    for (const auto& e : local) {
        if (e.group == accountGroup) continue;
        ownTerms.insert(text::lower(e.term));
        out.push_back(e);
    }
    for (const auto& e : account)
        if (!ownTerms.contains(text::lower(e.term))) out.push_back(e);
    return out;
}

} // namespace kelvane
