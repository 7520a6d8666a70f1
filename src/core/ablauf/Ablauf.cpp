/*
 * Reads a running order from foreign JSON under strict rules, converts the stored form, and
 * answers lookups by id. parse() walks the entries once: structural errors throw Fehler and end
 * the whole import, while a passage that cannot be read only adds a warning. One id set serves
 * entries and parts alike, and the lookups rely on that when they accept either kind of id.
 * Passages stay as text and are parsed anew whenever a reference is asked for.
 */
#include "core/ablauf/Ablauf.hpp"

#include <algorithm>
#include <set>
#include <unordered_set>

#include <simdjson.h>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/text/MatchFold.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// These tables serve writing and reading alike, so renaming a key changes both directions, and
// data stored under the old key is no longer matched.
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

// Only the first passage in the text counts, in normalized form. Missing text and text without a
// passage both give nothing, so a caller that must tell them apart has to check the text itself.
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

// The import reads the bytes with simdjson: a running order of 300 entries with 30 parts each
// is megabytes of JSON, and the value tree of the general reader would cost more than all the
// checks together. An object's key given twice counts with its last value, as in the stored
// form's reader.
using AblaufValue = simdjson::dom::element;

// Goes through all fields without stopping at a hit, which is what lets the last value win;
// simdjson's own lookup by key returns the first. A key given as null is still found, so it does
// not count as absent here.
std::optional<AblaufValue> ablaufMember(AblaufValue object, std::string_view key)
{
    std::optional<AblaufValue> found;
    simdjson::dom::object fields;
    if (object.get(fields) != simdjson::SUCCESS) return std::nullopt;
    for (const auto field : fields)
        if (field.key == key) found = field.value;
    return found;
}

// The view points into the parser's memory and must be copied before parse() returns.
std::optional<std::string_view> ablaufString(const std::optional<AblaufValue>& value)
{
    std::string_view text;
    if (!value || value->get(text) != simdjson::SUCCESS) return std::nullopt;
    return text;
}

// The import's text rule: only a string counts, trimmed; empty is absent; cut to `limit`
// characters.
std::optional<std::string> ablaufImportedText(AblaufValue object, std::string_view key, std::size_t limit)
{
    // A number or null in a text field is treated as absent, not as an error.
    const auto raw = ablaufString(ablaufMember(object, key));
    if (!raw) return std::nullopt;
    // Trimming comes before the cut, so leading blanks do not use up the limit, and text of blanks
    // alone counts as absent. The cut goes by graphemes, so a letter with combining marks is not
    // split.
    const std::string_view trimmed = text::trimIf(*raw, ablaufIsTrimmed);
    if (trimmed.empty()) return std::nullopt;
    return std::string(text::prefixGraphemes(trimmed, limit));
}

// Collects the ids of one import; parse() makes a fresh one each time, so two imports may use the
// same ids.
class AblaufIDs {
public:
    // The id rule, shared by entries and parts of one import.
    std::string take(const std::optional<AblaufValue>& value, const std::string& label)
    {
        // Whole numbers are accepted and become text, so 7 and "7" are the same id and clash. The
        // unsigned read covers values from 0 up, the signed one the negative rest. A fraction such
        // as 1.5, true, null or a missing key ends in the error.
        std::string raw;
        std::uint64_t whole = 0;
        std::int64_t negative = 0;
        if (const auto text = ablaufString(value))
            raw = std::string(*text);
        else if (value && value->is_uint64() && value->get(whole) == simdjson::SUCCESS)
            raw = std::to_string(whole);
        else if (value && value->is_int64() && value->get(negative) == simdjson::SUCCESS)
            raw = std::to_string(negative);
        else
            throw Ablauf::Fehler(label + ": id fehlt");
        std::string id(text::trimIf(raw, ablaufIsTrimmed));
        // If the prefix of maxIDLength characters is shorter than the id, the id is too long. It
        // is refused, not cut as texts are, because a shortened id would no longer match the one
        // the sender uses.
        if (id.empty() || text::prefixGraphemes(id, Ablauf::maxIDLength).size() < id.size())
            throw Ablauf::Fehler(label + ": id leer oder zu lang");
        if (!seen_.insert(id).second) throw Ablauf::Fehler(label + ": id „" + id + "“ doppelt");
        return id;
    }

private:
    std::unordered_set<std::string> seen_;
};

// Case does not matter, so "Vers" is accepted, but blanks are not trimmed: " vers" is an unknown
// kind.
std::optional<AblaufArt> ablaufImportedArt(AblaufValue entry)
{
    const auto value = ablaufString(ablaufMember(entry, "art"));
    if (!value) return std::nullopt;
    const std::string lowered = text::lower(*value);
    if (lowered == "vers") return AblaufArt::vers;
    if (lowered == "name") return AblaufArt::name;
    if (lowered == "ansage") return AblaufArt::ansage;
    return std::nullopt;
}

std::string ablaufNotRecognised(const std::string& label, const std::string& stelle)
{
    return label + ": Stelle „" + stelle + "“ nicht erkannt";
}

// Throws at the first broken rule, so the order of the checks decides which message the user gets.
// `label` names the place, such as "Eintrag 3".
Ablauf::Eintrag ablaufImportedEntry(AblaufValue value, const std::string& label, AblaufIDs& ids,
                                    std::vector<std::string>& warnungen)
{
    if (!value.is_object()) throw Ablauf::Fehler(label + ": kein Objekt");
    Ablauf::Eintrag entry;
    const auto art = ablaufImportedArt(value);
    if (!art) throw Ablauf::Fehler(label + ": art muss vers, name oder ansage sein");
    entry.art = *art;
    entry.id = ids.take(ablaufMember(value, "id"), label);
    entry.stelle = ablaufImportedText(value, "stelle", 120);
    entry.name = ablaufImportedText(value, "name", 120);
    entry.rolle = ablaufImportedText(value, "rolle", 80);
    entry.titel = ablaufImportedText(value, "titel", 200);
    entry.text = ablaufImportedText(value, "text", 2000);
    if (const auto teile = ablaufMember(value, "teile")) {
        simdjson::dom::array list;
        // null is refused here too, since the key is present; an empty list is accepted.
        if (teile->get(list) != simdjson::SUCCESS || list.size() > 30)
            throw Ablauf::Fehler(label + ": teile muss eine Liste sein (höchstens 30)");
        std::vector<Ablauf::Teil> parts;
        parts.reserve(list.size());
        std::size_t k = 0;
        for (const AblaufValue item : list) {
            const std::string itemLabel = ablaufPartLabel(label, ++k);
            Ablauf::Teil part;
            // A part may be given as its bare id: ["a", "b"] makes two parts without passage or
            // text. A bare number is refused, though inside an object a number may serve as id.
            if (item.is_string()) {
                part.id = ids.take(item, itemLabel);
            } else if (item.is_object()) {
                part.id = ids.take(ablaufMember(item, "id"), itemLabel);
                part.stelle = ablaufImportedText(item, "stelle", 120);
                part.text = ablaufImportedText(item, "text", 2000);
            } else {
                throw Ablauf::Fehler(itemLabel + ": kein Objekt");
            }
            parts.push_back(std::move(part));
        }
        entry.teile = std::move(parts);
    }
    // Tested on the imported values, so a name of blanks alone is already absent and fails here.
    if (entry.art == AblaufArt::name && !entry.name) throw Ablauf::Fehler(label + ": Name braucht name");
    if (entry.art == AblaufArt::vers) {
        if (!entry.stelle) throw Ablauf::Fehler(label + ": Vers braucht stelle");
        // An unreadable passage does not stop the import; the entry keeps its text and the user
        // gets a warning. Only the entry's own passage is checked, not those of its parts.
        if (!ablaufFirstReference(entry.stelle)) warnungen.push_back(ablaufNotRecognised(label, *entry.stelle));
    }
    return entry;
}

// Returns copies in the order of the list, so changing them does not touch the running order.
std::vector<Ablauf::Eintrag> ablaufOfKind(const std::vector<Ablauf::Eintrag>& entries, AblaufArt art)
{
    std::vector<Ablauf::Eintrag> out;
    for (const auto& e : entries)
        if (e.art == art) out.push_back(e);
    return out;
}

} // namespace

// The stored form goes through the field tables alone; the length limits and the id rule belong to
// the import helpers above.
void to_json(JSON& j, const Ablauf::Teil& v) { json::putFields(j, v, ablaufTeilFields); }
void from_json(const JSON& j, Ablauf::Teil& v) { v = json::readFields(j, ablaufTeilFields); }
void to_json(JSON& j, const Ablauf::Eintrag& v) { json::putFields(j, v, ablaufEintragFields); }
void from_json(const JSON& j, Ablauf::Eintrag& v) { v = json::readFields(j, ablaufEintragFields); }
void to_json(JSON& j, const Ablauf& v) { json::putFields(j, v, ablaufAblaufFields); }
void from_json(const JSON& j, Ablauf& v) { v = json::readFields(j, ablaufAblaufFields); }

Ablauf::Parsed Ablauf::parse(std::string_view bytes, double now)
{
    // A byte-order mark from an editor is no content, as for the stored form's reader.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // simdjson reads a little past the end of its input, hence the padded copy. The parser owns
    // the parsed tree, so it has to outlive `top` and all elements taken from it.
    const simdjson::padded_string padded(bytes);
    simdjson::dom::parser parser;
    AblaufValue top;
    // A lone number or string is valid JSON but no running order, and is refused with the same
    // text.
    if (parser.parse(padded).get(top) != simdjson::SUCCESS || (!top.is_object() && !top.is_array()))
        throw Fehler("kein gültiges JSON");

    Parsed out;
    simdjson::dom::array entries;
    bool anyEntries = false;
    // A bare list is taken as the entries, without a title.
    if (top.is_array()) {
        anyEntries = top.get(entries) == simdjson::SUCCESS;
    } else {
        // A title that is not a string is ignored. Unlike the entries' texts it is cut but not
        // trimmed.
        if (const auto titel = ablaufString(ablaufMember(top, "titel")))
            out.ablauf.titel = std::string(text::prefixGraphemes(*titel, 200));
        auto list = ablaufMember(top, "eintraege");
        // The umlaut spelling is tried only when the plain key is missing; "eintraege": null is
        // present and leads to the error below. With neither key the result is an order without
        // entries.
        if (!list) list = ablaufMember(top, "einträge");
        if (list) {
            if (list->get(entries) != simdjson::SUCCESS) throw Fehler("eintraege muss eine Liste sein");
            anyEntries = true;
        }
    }
    if (anyEntries) {
        // Checked before any entry is read, so an oversized list costs no further work.
        if (entries.size() > maxEntries) throw Fehler("höchstens " + std::to_string(maxEntries) + " Einträge");
        AblaufIDs ids;
        out.ablauf.eintraege.reserve(entries.size());
        std::size_t n = 0;
        // Counts from 1, so the first entry is "Eintrag 1" in messages.
        for (const AblaufValue entry : entries)
            out.ablauf.eintraege.push_back(ablaufImportedEntry(entry, ablaufEntryLabel(++n), ids, out.warnungen));
    }
    out.ablauf.geaendert = now;
    return out;
}

std::string Ablauf::fold(std::string_view input) { return text::foldForMatch(input); }

std::optional<BibleReference> Ablauf::Eintrag::reference() const { return ablaufFirstReference(stelle); }

std::vector<Ablauf::Eintrag> Ablauf::verse() const { return ablaufOfKind(eintraege, AblaufArt::vers); }
std::vector<Ablauf::Eintrag> Ablauf::namen() const { return ablaufOfKind(eintraege, AblaufArt::name); }
std::vector<Ablauf::Eintrag> Ablauf::ansagen() const { return ablaufOfKind(eintraege, AblaufArt::ansage); }

// Finds the passage warnings again from the entries held here, with the same wording and numbering
// as the import: index 2 is "Eintrag 3". An entry without a passage gives none.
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
        // The entry's own place comes before those of its parts, and the parts are visited even if
        // the entry has none. An entry e1 with a passage and parts p1 (with one) and p2 (without)
        // gives e1, then e1/p1.
        if (auto r = ablaufFirstReference(e.stelle)) out.push_back(Stelle{e.id, std::nullopt, *r});
        if (!e.teile) continue;
        for (const auto& t : *e.teile)
            if (auto r = ablaufFirstReference(t.stelle)) out.push_back(Stelle{e.id, t.id, *r});
    }
    return out;
}

// Accepts the id of an entry or of a part; for a part the entry holding it is returned. Entries
// are searched first in a pass of their own, so an entry's id wins over an equal part id. The
// pointer leads into `eintraege` and holds only until that list changes; an unknown id gives null.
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

// The most specific passage wins, with the entry's own as fallback. Say e1 has "Joh 3", its part
// p1 "Joh 3,16" and p2 none: e1 with p1 gives "Joh 3,16", e1 with p2 or an unknown part gives "Joh
// 3", and p1 alone as `id` gives "Joh 3,16".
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
    // Past this line `id` can only be that of a part, because eintrag() found the entry through
    // it.
    if (e->id == id || !e->teile || e->teile->empty()) return e->stelle;
    if (const Teil* t = partOf(id); t && t->stelle) return t->stelle;
    return e->stelle;
}

// A part's id works too and gives the name of its entry. An unknown id and an entry without a name
// look the same to the caller.
std::optional<std::string> Ablauf::name(std::string_view id) const
{
    const Eintrag* e = eintrag(id);
    return e ? e->name : std::nullopt;
}

} // namespace kelvane
