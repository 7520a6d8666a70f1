#include "core/ablauf/Ablauf.hpp"

#include <algorithm>
#include <set>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

constexpr auto ablaufTeilFields =
    std::make_tuple(json::field("id", &Ablauf::Teil::id), json::field("stelle", &Ablauf::Teil::stelle),
                    json::field("text", &Ablauf::Teil::text));

constexpr auto ablaufEintragFields =
    std::make_tuple(json::field("id", &Ablauf::Eintrag::id), json::field("art", &Ablauf::Eintrag::art),
                    json::field("stelle", &Ablauf::Eintrag::stelle), json::field("teile", &Ablauf::Eintrag::teile),
                    json::field("name", &Ablauf::Eintrag::name), json::field("rolle", &Ablauf::Eintrag::rolle),
                    json::field("titel", &Ablauf::Eintrag::titel), json::field("text", &Ablauf::Eintrag::text));

constexpr auto ablaufAblaufFields =
    std::make_tuple(json::field("titel", &Ablauf::titel), json::field("eintraege", &Ablauf::eintraege),
                    json::field("geaendert", &Ablauf::geaendert));

std::optional<BibleReference> ablaufFirstReference(const std::optional<std::string>& text)
{
    if (!text) return std::nullopt;
    auto found = BibleReferenceParser::references(*text);
    if (found.empty()) return std::nullopt;
    return found.front().normalized();
}

std::string ablaufEntryLabel(std::size_t position) { return "Eintrag " + std::to_string(position); }

std::string ablaufPartLabel(const std::string& entry, std::size_t position)
{
    return entry + ", Teil " + std::to_string(position);
}

bool ablaufIsTrimmed(char32_t c) { return text::isWhitespace(c); }

// The import's text rule: only a string counts, trimmed; empty is absent; cut to `limit`
// characters.
std::optional<std::string> ablaufImportedText(const JSON& object, std::string_view key, std::size_t limit)
{
    const JSON* value = json::member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    const std::string& raw = value->get_ref<const std::string&>();
    const std::string_view trimmed = text::trimIf(raw, ablaufIsTrimmed);
    if (trimmed.empty()) return std::nullopt;
    return std::string(text::prefixGraphemes(trimmed, limit));
}

class AblaufIDs {
public:
    // The id rule, shared by entries and parts of one import.
    std::string take(const JSON* value, const std::string& label)
    {
        std::string raw;
        if (value && value->is_string())
            raw = value->get<std::string>();
        else if (value && value->is_number_unsigned())
            raw = std::to_string(value->get<std::uint64_t>());
        else if (value && value->is_number_integer())
            raw = std::to_string(value->get<std::int64_t>());
        else
            throw Ablauf::Fehler(label + ": id fehlt");
        std::string id(text::trimIf(raw, ablaufIsTrimmed));
        if (id.empty() || text::graphemeCount(id) > Ablauf::maxIDLength)
            throw Ablauf::Fehler(label + ": id leer oder zu lang");
        if (!seen_.insert(id).second) throw Ablauf::Fehler(label + ": id „" + id + "“ doppelt");
        return id;
    }

private:
    std::set<std::string> seen_;
};

std::optional<AblaufArt> ablaufImportedArt(const JSON& entry)
{
    const JSON* value = json::member(entry, "art");
    if (!value || !value->is_string()) return std::nullopt;
    const std::string lowered = text::lower(value->get_ref<const std::string&>());
    if (lowered == "vers") return AblaufArt::vers;
    if (lowered == "name") return AblaufArt::name;
    if (lowered == "ansage") return AblaufArt::ansage;
    return std::nullopt;
}

std::string ablaufNotRecognised(const std::string& label, const std::string& stelle)
{
    return label + ": Stelle „" + stelle + "“ nicht erkannt";
}

Ablauf::Eintrag ablaufImportedEntry(const JSON& value, const std::string& label, AblaufIDs& ids,
                                    std::vector<std::string>& warnungen)
{
    if (!value.is_object()) throw Ablauf::Fehler(label + ": kein Objekt");
    Ablauf::Eintrag entry;
    const auto art = ablaufImportedArt(value);
    if (!art) throw Ablauf::Fehler(label + ": art muss vers, name oder ansage sein");
    entry.art = *art;
    entry.id = ids.take(json::member(value, "id"), label);
    entry.stelle = ablaufImportedText(value, "stelle", 120);
    entry.name = ablaufImportedText(value, "name", 120);
    entry.rolle = ablaufImportedText(value, "rolle", 80);
    entry.titel = ablaufImportedText(value, "titel", 200);
    entry.text = ablaufImportedText(value, "text", 2000);
    if (const JSON* teile = json::member(value, "teile")) {
        if (!teile->is_array() || teile->size() > 30)
            throw Ablauf::Fehler(label + ": teile muss eine Liste sein (höchstens 30)");
        std::vector<Ablauf::Teil> parts;
        for (std::size_t k = 0; k < teile->size(); ++k) {
            const JSON& item = (*teile)[k];
            const std::string itemLabel = ablaufPartLabel(label, k + 1);
            Ablauf::Teil part;
            if (item.is_string()) {
                part.id = ids.take(&item, itemLabel);
            } else if (item.is_object()) {
                part.id = ids.take(json::member(item, "id"), itemLabel);
                part.stelle = ablaufImportedText(item, "stelle", 120);
                part.text = ablaufImportedText(item, "text", 2000);
            } else {
                throw Ablauf::Fehler(itemLabel + ": kein Objekt");
            }
            parts.push_back(std::move(part));
        }
        entry.teile = std::move(parts);
    }
    if (entry.art == AblaufArt::name && !entry.name) throw Ablauf::Fehler(label + ": Name braucht name");
    if (entry.art == AblaufArt::vers) {
        if (!entry.stelle) throw Ablauf::Fehler(label + ": Vers braucht stelle");
        if (!ablaufFirstReference(entry.stelle)) warnungen.push_back(ablaufNotRecognised(label, *entry.stelle));
    }
    return entry;
}

std::vector<Ablauf::Eintrag> ablaufOfKind(const std::vector<Ablauf::Eintrag>& entries, AblaufArt art)
{
    std::vector<Ablauf::Eintrag> out;
    for (const auto& e : entries)
        if (e.art == art) out.push_back(e);
    return out;
}

} // namespace

void to_json(JSON& j, const Ablauf::Teil& v) { json::putFields(j, v, ablaufTeilFields); }
void from_json(const JSON& j, Ablauf::Teil& v) { v = json::readFields(j, ablaufTeilFields); }
void to_json(JSON& j, const Ablauf::Eintrag& v) { json::putFields(j, v, ablaufEintragFields); }
void from_json(const JSON& j, Ablauf::Eintrag& v) { v = json::readFields(j, ablaufEintragFields); }
void to_json(JSON& j, const Ablauf& v) { json::putFields(j, v, ablaufAblaufFields); }
void from_json(const JSON& j, Ablauf& v) { v = json::readFields(j, ablaufAblaufFields); }

Ablauf::Parsed Ablauf::parse(std::string_view bytes, double now)
{
    JSON top;
    try {
        top = json::parse(bytes);
    } catch (const std::exception&) {
        throw Fehler("kein gültiges JSON");
    }
    if (!top.is_object() && !top.is_array()) throw Fehler("kein gültiges JSON");

    Parsed out;
    JSON entries = JSON::array();
    if (top.is_array()) {
        entries = std::move(top);
    } else {
        if (const JSON* titel = json::member(top, "titel"); titel && titel->is_string())
            out.ablauf.titel = std::string(text::prefixGraphemes(titel->get_ref<const std::string&>(), 200));
        const JSON* list = json::member(top, "eintraege");
        if (!list) list = json::member(top, "einträge");
        if (list) {
            if (!list->is_array()) throw Fehler("eintraege muss eine Liste sein");
            entries = *list;
        }
    }
    if (entries.size() > maxEntries) throw Fehler("höchstens " + std::to_string(maxEntries) + " Einträge");

    AblaufIDs ids;
    for (std::size_t n = 0; n < entries.size(); ++n)
        out.ablauf.eintraege.push_back(ablaufImportedEntry(entries[n], ablaufEntryLabel(n + 1), ids, out.warnungen));
    out.ablauf.geaendert = now;
    return out;
}

std::string Ablauf::fold(std::string_view input)
{
    std::string sharp;
    sharp.reserve(input.size());
    for (std::size_t i = 0; i < input.size();) {
        if (input.compare(i, 2, "ß") == 0) {
            sharp += "ss";
            i += 2;
        } else {
            sharp += input[i++];
        }
    }
    const std::string folded = text::comparisonKey(sharp, text::CompareOptions{true, true, false});
    std::string out;
    bool gap = false;
    for (std::size_t i = 0; i < folded.size();) {
        const auto d = text::decodeAt(folded, i);
        if (text::isWordCharacter(d.codePoint)) {
            if (gap && !out.empty()) out += ' ';
            gap = false;
            out.append(folded, i, d.length);
        } else {
            gap = true;
        }
        i += d.length;
    }
    return out;
}

std::optional<BibleReference> Ablauf::Eintrag::reference() const { return ablaufFirstReference(stelle); }

std::vector<Ablauf::Eintrag> Ablauf::verse() const { return ablaufOfKind(eintraege, AblaufArt::vers); }
std::vector<Ablauf::Eintrag> Ablauf::namen() const { return ablaufOfKind(eintraege, AblaufArt::name); }
std::vector<Ablauf::Eintrag> Ablauf::ansagen() const { return ablaufOfKind(eintraege, AblaufArt::ansage); }

std::vector<std::string> Ablauf::stellenWarnungen() const
{
    std::vector<std::string> out;
    for (std::size_t n = 0; n < eintraege.size(); ++n) {
        const auto& e = eintraege[n];
        if (e.art == AblaufArt::vers && e.stelle && !ablaufFirstReference(e.stelle))
            out.push_back(ablaufNotRecognised(ablaufEntryLabel(n + 1), *e.stelle));
    }
    return out;
}

std::vector<Ablauf::Stelle> Ablauf::stellen() const
{
    std::vector<Stelle> out;
    for (const auto& e : eintraege) {
        if (e.art != AblaufArt::vers) continue;
        if (auto r = ablaufFirstReference(e.stelle)) out.push_back(Stelle{e.id, std::nullopt, *r});
        if (!e.teile) continue;
        for (const auto& t : *e.teile)
            if (auto r = ablaufFirstReference(t.stelle)) out.push_back(Stelle{e.id, t.id, *r});
    }
    return out;
}

const Ablauf::Eintrag* Ablauf::eintrag(std::string_view id) const
{
    for (const auto& e : eintraege)
        if (e.id == id) return &e;
    for (const auto& e : eintraege) {
        if (!e.teile) continue;
        for (const auto& t : *e.teile)
            if (t.id == id) return &e;
    }
    return nullptr;
}

std::optional<std::string> Ablauf::stelle(std::string_view id, const std::optional<std::string>& teil) const
{
    const Eintrag* e = eintrag(id);
    if (!e) return std::nullopt;
    const auto partOf = [e](std::string_view partID) -> const Teil* {
        if (!e->teile) return nullptr;
        for (const auto& t : *e->teile)
            if (t.id == partID) return &t;
        return nullptr;
    };
    if (teil)
        if (const Teil* t = partOf(*teil); t && t->stelle) return t->stelle;
    if (e->id == id || !e->teile || e->teile->empty()) return e->stelle;
    if (const Teil* t = partOf(id); t && t->stelle) return t->stelle;
    return e->stelle;
}

std::optional<std::string> Ablauf::name(std::string_view id) const
{
    const Eintrag* e = eintrag(id);
    return e ? e->name : std::nullopt;
}

} // namespace kelvane
