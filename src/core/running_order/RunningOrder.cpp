/*
 * Checks handed-over JSON into a running order, maps orders to and from their stored form, and
 * looks up entries, passages and names in them. An import runs from parse through
 * runningOrderImportedEntry, one list item after the other; a single RunningOrderIDs remembers the
 * ids taken so far and one list collects the warnings. A broken rule throws, so the half-built
 * result never reaches the caller. The stored form goes through the field tables instead and
 * doesn't pass the import's helpers. Lookups read the passage texts anew on every call, so no
 * cached reference can go stale when an entry changes.
 */
#include "core/running_order/RunningOrder.hpp"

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

// These tables serve both writing and reading, so a key can't differ between the two. The import
// doesn't use them: it asks for its keys by name, so a new field needs a line here and another in
// runningOrderImportedEntry.
constexpr auto runningOrderPartFields =
    std::make_tuple(json::field("id", &RunningOrder::Part::id), json::field("stelle", &RunningOrder::Part::passage),
                    json::field("text", &RunningOrder::Part::text));

constexpr auto runningOrderEntryFields = std::make_tuple(
    json::field("id", &RunningOrder::Entry::id), json::field("art", &RunningOrder::Entry::art),
    json::field("stelle", &RunningOrder::Entry::passage), json::field("teile", &RunningOrder::Entry::parts),
    json::field("name", &RunningOrder::Entry::name), json::field("rolle", &RunningOrder::Entry::role),
    json::field("titel", &RunningOrder::Entry::title), json::field("text", &RunningOrder::Entry::text));

constexpr auto runningOrderRunningOrderFields =
    std::make_tuple(json::field("titel", &RunningOrder::title), json::field("eintraege", &RunningOrder::entries),
                    json::field("geaendert", &RunningOrder::changed));

// A text citing several places counts as its first one; the others play no part in warnings or in
// passages().
std::optional<BibleReference> runningOrderFirstReference(const std::optional<std::string>& text)
{
    if (!text) return std::nullopt;
    auto found = BibleReferenceParser::references(*text);
    if (found.empty()) return std::nullopt;
    return found.front().normalized();
}

std::string runningOrderEntryLabel(std::size_t position) { return "Eintrag " + std::to_string(position); }

std::string runningOrderPartLabel(const std::string& entry, std::size_t position)
{
    return entry + ", Teil " + std::to_string(position);
}

bool runningOrderIsTrimmed(char32_t c) { return text::isWhitespace(c); }

// The import reads the bytes with simdjson: a running order of 300 entries with 30 parts each
// is megabytes of JSON, and the value tree of the general reader would cost more than all the
// checks together. An object's key given twice counts with its last value, as in the stored
// form's reader.
using RunningOrderValue = simdjson::dom::element;

// The loop doesn't stop at the first hit, which is what lets the last of two equal keys win. A
// value that is no object simply has no members here, so a caller that insists on an object must
// check that itself. The element returned refers to the parser's document and is valid only while
// that parser lives.
std::optional<RunningOrderValue> runningOrderMember(RunningOrderValue object, std::string_view key)
{
    std::optional<RunningOrderValue> found;
    simdjson::dom::object fields;
    if (object.get(fields) != simdjson::SUCCESS) return std::nullopt;
    for (const auto field : fields)
        if (field.key == key) found = field.value;
    return found;
}

std::optional<std::string_view> runningOrderString(const std::optional<RunningOrderValue>& value)
{
    std::string_view text;
    if (!value || value->get(text) != simdjson::SUCCESS) return std::nullopt;
    return text;
}

// The import's text rule: only a string counts, trimmed; empty is absent; cut to `limit`
// characters.
std::optional<std::string> runningOrderImportedText(RunningOrderValue object, std::string_view key, std::size_t limit)
{
    const auto raw = runningOrderString(runningOrderMember(object, key));
    if (!raw) return std::nullopt;
    // Trimming comes before the cut, so leading blanks don't use up the limit. The cut counts
    // graphemes, so it can't split an accented letter. A role of 95 characters keeps its first 80,
    // without a warning.
    const std::string_view trimmed = text::trimIf(*raw, runningOrderIsTrimmed);
    if (trimmed.empty()) return std::nullopt;
    return std::string(text::prefixGraphemes(trimmed, limit));
}

// Entries and parts draw from one pool of ids because entryByID and passage() accept either kind
// in the same argument; an id used twice would make the later holder unreachable there.
class RunningOrderIDs {
public:
    // The id rule, shared by entries and parts of one import.
    std::string take(const std::optional<RunningOrderValue>& value, const std::string& label)
    {
        std::string raw;
        std::uint64_t whole = 0;
        std::int64_t negative = 0;
        // Ids may be given as numbers: 7 becomes "7" and therefore collides with the string "7"
        // elsewhere in the order. Non-negative integers take the unsigned branch, which also
        // covers values above the signed range, and negative ones the next. A fraction, a boolean,
        // null or a missing key ends in the error.
        if (const auto text = runningOrderString(value))
            raw = std::string(*text);
        else if (value && value->is_uint64() && value->get(whole) == simdjson::SUCCESS)
            raw = std::to_string(whole);
        else if (value && value->is_int64() && value->get(negative) == simdjson::SUCCESS)
            raw = std::to_string(negative);
        else
            throw RunningOrder::Error(label + ": id fehlt");
        std::string id(text::trimIf(raw, runningOrderIsTrimmed));
        // An overlong id is refused, not cut like the other texts: a cut could make two different
        // ids equal. The prefix is shorter than the id exactly when the id has more than
        // maxIDLength characters.
        if (id.empty() || text::prefixGraphemes(id, RunningOrder::maxIDLength).size() < id.size())
            throw RunningOrder::Error(label + ": id leer oder zu lang");
        if (!seen_.insert(id).second) throw RunningOrder::Error(label + ": id „" + id + "“ doppelt");
        return id;
    }

private:
    std::unordered_set<std::string> seen_;
};

std::optional<RunningOrderKind> runningOrderImportedKind(RunningOrderValue entry)
{
    // Case doesn't matter, so "Vers" passes, but the word isn't trimmed: " vers" matches no kind
    // and the caller refuses the entry.
    const auto value = runningOrderString(runningOrderMember(entry, "art"));
    if (!value) return std::nullopt;
    const std::string lowered = text::lower(*value);
    if (lowered == "vers") return RunningOrderKind::verse;
    if (lowered == "name") return RunningOrderKind::name;
    if (lowered == "ansage") return RunningOrderKind::announcement;
    return std::nullopt;
}

std::string runningOrderNotRecognised(const std::string& label, const std::string& passage)
{
    return label + ": Stelle „" + passage + "“ nicht erkannt";
}

RunningOrder::Entry runningOrderImportedEntry(RunningOrderValue value, const std::string& label, RunningOrderIDs& ids,
                                              std::vector<std::string>& warnings)
{
    if (!value.is_object()) throw RunningOrder::Error(label + ": kein Objekt");
    RunningOrder::Entry entry;
    const auto art = runningOrderImportedKind(value);
    if (!art) throw RunningOrder::Error(label + ": art muss vers, name oder ansage sein");
    entry.art = *art;
    // The entry's id is taken before those of its parts, so a part that repeats it is the one
    // reported, for instance as "Eintrag 3, Teil 2".
    entry.id = ids.take(runningOrderMember(value, "id"), label);
    entry.passage = runningOrderImportedText(value, "stelle", 120);
    entry.name = runningOrderImportedText(value, "name", 120);
    entry.role = runningOrderImportedText(value, "rolle", 80);
    entry.title = runningOrderImportedText(value, "titel", 200);
    entry.text = runningOrderImportedText(value, "text", 2000);
    // A "teile" that is present must be a list: null is refused here, whereas null in one of the
    // texts above counts as absent.
    if (const auto partsValue = runningOrderMember(value, "teile")) {
        simdjson::dom::array list;
        if (partsValue->get(list) != simdjson::SUCCESS || list.size() > 30)
            throw RunningOrder::Error(label + ": teile muss eine Liste sein (höchstens 30)");
        std::vector<RunningOrder::Part> parts;
        parts.reserve(list.size());
        std::size_t k = 0;
        for (const RunningOrderValue item : list) {
            const std::string itemLabel = runningOrderPartLabel(label, ++k);
            RunningOrder::Part part;
            // A bare string is short for a part that has only an id; its passage and wording stay
            // absent. A bare number is refused, although a number under "id" is accepted.
            if (item.is_string()) {
                part.id = ids.take(item, itemLabel);
            } else if (item.is_object()) {
                part.id = ids.take(runningOrderMember(item, "id"), itemLabel);
                part.passage = runningOrderImportedText(item, "stelle", 120);
                part.text = runningOrderImportedText(item, "text", 2000);
            } else {
                throw RunningOrder::Error(itemLabel + ": kein Objekt");
            }
            parts.push_back(std::move(part));
        }
        entry.parts = std::move(parts);
    }
    if (entry.art == RunningOrderKind::name && !entry.name) throw RunningOrder::Error(label + ": Name braucht name");
    // A missing passage stops the import, while one that can't be read only adds a warning and the
    // entry is kept with its text as given. Passages of parts aren't checked here.
    if (entry.art == RunningOrderKind::verse) {
        if (!entry.passage) throw RunningOrder::Error(label + ": Vers braucht stelle");
        if (!runningOrderFirstReference(entry.passage))
            warnings.push_back(runningOrderNotRecognised(label, *entry.passage));
    }
    return entry;
}

std::vector<RunningOrder::Entry> runningOrderOfKind(const std::vector<RunningOrder::Entry>& entries,
                                                    RunningOrderKind art)
{
    std::vector<RunningOrder::Entry> out;
    for (const auto& e : entries)
        if (e.art == art) out.push_back(e);
    return out;
}

} // namespace

void to_json(JSON& j, const RunningOrder::Part& v) { json::putFields(j, v, runningOrderPartFields); }
void from_json(const JSON& j, RunningOrder::Part& v) { v = json::readFields(j, runningOrderPartFields); }
void to_json(JSON& j, const RunningOrder::Entry& v) { json::putFields(j, v, runningOrderEntryFields); }
void from_json(const JSON& j, RunningOrder::Entry& v) { v = json::readFields(j, runningOrderEntryFields); }
void to_json(JSON& j, const RunningOrder& v) { json::putFields(j, v, runningOrderRunningOrderFields); }
void from_json(const JSON& j, RunningOrder& v) { v = json::readFields(j, runningOrderRunningOrderFields); }

RunningOrder::Parsed RunningOrder::parse(std::string_view bytes, double now)
{
    // A byte-order mark from an editor is no content, as for the stored form's reader.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // The copy adds the padding simdjson needs, since it may read beyond the end of its input. The
    // parser must outlive the loops below, because the elements refer to its document; the
    // finished entries own their strings.
    const simdjson::padded_string padded(bytes);
    simdjson::dom::parser parser;
    RunningOrderValue top;
    if (parser.parse(padded).get(top) != simdjson::SUCCESS || (!top.is_object() && !top.is_array()))
        throw Error("kein gültiges JSON");

    Parsed out;
    simdjson::dom::array entries;
    bool anyEntries = false;
    // A bare list is accepted as the whole order, which then has no title.
    if (top.is_array()) {
        anyEntries = top.get(entries) == simdjson::SUCCESS;
    } else {
        if (const auto title = runningOrderString(runningOrderMember(top, "titel")))
            out.runningOrder.title = std::string(text::prefixGraphemes(*title, 200));
        // The spelling with ä is tried only when "eintraege" is absent; if that key holds
        // something other than a list, the import fails without looking further. An object with
        // neither key gives an order without entries, and anyEntries then keeps the unset array
        // from being read.
        auto list = runningOrderMember(top, "eintraege");
        if (!list) list = runningOrderMember(top, "einträge");
        if (list) {
            if (list->get(entries) != simdjson::SUCCESS) throw Error("eintraege muss eine Liste sein");
            anyEntries = true;
        }
    }
    if (anyEntries) {
        if (entries.size() > maxEntries) throw Error("höchstens " + std::to_string(maxEntries) + " Einträge");
        RunningOrderIDs ids;
        out.runningOrder.entries.reserve(entries.size());
        std::size_t n = 0;
        for (const RunningOrderValue entry : entries)
            out.runningOrder.entries.push_back(
                runningOrderImportedEntry(entry, runningOrderEntryLabel(++n), ids, out.warnings));
    }
    out.runningOrder.changed = now;
    return out;
}

std::string RunningOrder::fold(std::string_view input) { return text::foldForMatch(input); }

std::optional<BibleReference> RunningOrder::Entry::reference() const { return runningOrderFirstReference(passage); }

std::vector<RunningOrder::Entry> RunningOrder::verse() const
{
    return runningOrderOfKind(entries, RunningOrderKind::verse);
}
std::vector<RunningOrder::Entry> RunningOrder::names() const
{
    return runningOrderOfKind(entries, RunningOrderKind::name);
}
std::vector<RunningOrder::Entry> RunningOrder::announcements() const
{
    return runningOrderOfKind(entries, RunningOrderKind::announcement);
}

std::vector<std::string> RunningOrder::placesWarnings() const
{
    std::vector<std::string> out;
    // Warnings aren't part of the stored order, so they are worked out again here with the same
    // label, counted from 1. A verse entry without any passage, which the import would refuse, is
    // passed over.
    for (std::size_t n = 0; n < entries.size(); ++n) {
        const auto& e = entries[n];
        if (e.art == RunningOrderKind::verse && e.passage && !runningOrderFirstReference(e.passage))
            out.push_back(runningOrderNotRecognised(runningOrderEntryLabel(n + 1), *e.passage));
    }
    return out;
}

std::vector<RunningOrder::Passage> RunningOrder::passages() const
{
    std::vector<Passage> out;
    for (const auto& e : entries) {
        if (e.art != RunningOrderKind::verse) continue;
        // An entry's own place comes before those of its parts, and matchesFor relies on this
        // order as its last tie-break. An entry whose passage isn't recognised still contributes
        // its parts.
        if (auto r = runningOrderFirstReference(e.passage)) out.push_back(Passage{e.id, std::nullopt, *r});
        if (!e.parts) continue;
        for (const auto& t : *e.parts)
            if (auto r = runningOrderFirstReference(t.passage)) out.push_back(Passage{e.id, t.id, *r});
    }
    return out;
}

const RunningOrder::Entry* RunningOrder::entryByID(std::string_view id) const
{
    // Entry ids are searched through completely before any part id, so an entry wins over a part
    // of the same id in an earlier entry. The pointer refers into `entries` and dangles once that
    // vector is changed.
    for (const auto& e : entries)
        if (e.id == id) return &e;
    for (const auto& e : entries) {
        if (!e.parts) continue;
        for (const auto& t : *e.parts)
            if (t.id == id) return &e;
    }
    return nullptr;
}

std::optional<std::string> RunningOrder::passage(std::string_view id, const std::optional<std::string>& partID) const
{
    const Entry* e = entryByID(id);
    if (!e) return std::nullopt;
    const auto partOf = [e](std::string_view wanted) -> const Part* {
        if (!e->parts) return nullptr;
        for (const auto& t : *e->parts)
            if (t.id == wanted) return &t;
        return nullptr;
    };
    // A part named by partID comes first, but an unknown part or one without a passage falls
    // through to the rules below. Then an entry's id gives the entry's passage, and a part's id
    // gives the part's own or, failing that, its entry's. With entry "e1" at "Joh 3" and its part
    // "p1" without a passage, asking for "p1" gives "Joh 3".
    if (partID)
        if (const Part* t = partOf(*partID); t && t->passage) return t->passage;
    if (e->id == id || !e->parts || e->parts->empty()) return e->passage;
    if (const Part* t = partOf(id); t && t->passage) return t->passage;
    return e->passage;
}

std::optional<std::string> RunningOrder::name(std::string_view id) const
{
    // A part's id works too and gives the name of the entry that owns the part.
    const Entry* e = entryByID(id);
    return e ? e->name : std::nullopt;
}

} // namespace kelvane
