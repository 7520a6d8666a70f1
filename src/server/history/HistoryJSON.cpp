#include "server/history/HistoryJSON.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "core/control/ControllerError.hpp"
#include "core/text/Text.hpp"
#include "core/util/ErrorText.hpp"
#include "core/util/JSON.hpp"
#include "core/util/RandomToken.hpp"

namespace kelvane {

namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// The key by which a list item is matched: the text of its key field, lower-cased when the
// list compares keys without case.
std::optional<std::string> listItemKey(const JSON& item, const HistoryList& liste)
{
    const JSON* key = json::member(item, liste.schluessel);
    if (!key || !key->is_string()) return std::nullopt;
    const auto& text = key->get_ref<const std::string&>();
    if (liste.klein) return text::lower(text);
    return text;
}

struct ListPlace {
    std::size_t index;
    const JSON* item;
};

// Key to place; of two items with one key the later one counts.
std::map<std::string, ListPlace> indexedList(const JSON& list, const HistoryList& liste)
{
    std::map<std::string, ListPlace> index;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (auto key = listItemKey(list[i], liste)) index.insert_or_assign(std::move(*key), ListPlace{i, &list[i]});
    return index;
}

// The value at a key path ("a.b") of a document; none where a key is missing.
const JSON* valueAtPath(const JSON& document, std::string_view path)
{
    const JSON* here = &document;
    std::size_t start = 0;
    while (here && start <= path.size()) {
        const auto dot = std::min(path.find('.', start), path.size());
        here = json::member(*here, path.substr(start, dot - start));
        start = dot + 1;
    }
    return here;
}

// Which items of a list of objects changed between two states, told apart by the text of
// `field`: "~key" changed, "+key" added, "-key" removed, in key order; "^" when only the order
// changed. None when either side is no such list (a missing side counts as an empty one) or
// an item has no text in that field, since its items cannot be told apart then.
std::optional<std::string> keyedListMarks(const JSON* before, const JSON* after, const std::string& field)
{
    const JSON empty = JSON::array();
    std::map<std::string, const JSON*> sides[2];
    const JSON* lists[2] = {before ? before : &empty, after ? after : &empty};
    for (int side = 0; side < 2; ++side) {
        if (!lists[side]->is_array()) return std::nullopt;
        for (const auto& item : *lists[side]) {
            const JSON* key = json::member(item, field);
            if (!key || !key->is_string()) return std::nullopt;
            sides[side].insert_or_assign(key->get<std::string>(), &item);
        }
    }
    std::set<std::string> keys;
    for (const auto& side : sides)
        for (const auto& [key, item] : side) keys.insert(key);
    std::vector<std::string> marks;
    for (const auto& key : keys) {
        auto a = sides[0].find(key);
        auto b = sides[1].find(key);
        if (a == sides[0].end())
            marks.push_back("+" + key);
        else if (b == sides[1].end())
            marks.push_back("-" + key);
        else if (!HistoryJSON::same(a->second, b->second))
            marks.push_back("~" + key);
    }
    if (marks.empty()) return "^";
    return joined(marks, ",");
}

JSON objectOrEmpty(std::string_view bytes)
{
    auto value = HistoryJSON::lesen(bytes);
    if (value && value->is_object()) return std::move(*value);
    return JSON::object();
}

JSON arrayMemberOrEmpty(const JSON& object, const std::string& key)
{
    const JSON* member = json::member(object, key);
    if (member && member->is_array()) return *member;
    return JSON::array();
}

} // namespace

const std::vector<std::string>& HistoryJSON::secretWords()
{
    static const std::vector<std::string> words{"password", "passwort", "token",      "apikey",    "api_key",
                                                "secret",   "geheim",   "schluessel", "schlüssel", "kennwort"};
    return words;
}

bool HistoryJSON::isSecret(std::string_view key)
{
    const std::string lowered = text::lower(key);
    return std::any_of(secretWords().begin(), secretWords().end(),
                       [&](const std::string& word) { return lowered.find(word) != std::string::npos; });
}

JSON HistoryJSON::withoutSecrets(const JSON& value)
{
    if (value.is_object()) {
        JSON out = JSON::object();
        for (const auto& [key, member] : value.items())
            if (!isSecret(key)) out[key] = withoutSecrets(member);
        return out;
    }
    if (value.is_array()) {
        JSON out = JSON::array();
        for (const auto& element : value) out.push_back(withoutSecrets(element));
        return out;
    }
    return value;
}

std::string HistoryJSON::daten(const JSON& value)
{
    try {
        return json::dump(value);
    } catch (const JSON::exception&) {
        // Text that is no UTF-8 cannot be written; the state then reads as null.
        return "null";
    }
}

std::optional<JSON> HistoryJSON::lesen(std::string_view bytes)
{
    JSON value = JSON::parse(bytes, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

bool HistoryJSON::same(const JSON* a, const JSON* b)
{
    if (!a || !b) return !a && !b;
    return daten(*a) == daten(*b);
}

bool HistoryJSON::same(const std::optional<JSON>& a, const std::optional<JSON>& b)
{
    return same(a ? &*a : nullptr, b ? &*b : nullptr);
}

bool HistoryJSON::sameData(std::string_view a, std::string_view b) { return same(lesen(a), lesen(b)); }

std::optional<std::pair<JSON, JSON>> HistoryJSON::partDifference(const JSON* alt, const JSON* neu,
                                                                 const std::string& pfad,
                                                                 const std::set<std::string, std::less<>>& exclude,
                                                                 std::vector<std::string>& pfade)
{
    if (alt && neu && alt->is_object() && neu->is_object()) {
        std::set<std::string> keys;
        for (const auto& [key, member] : alt->items()) keys.insert(key);
        for (const auto& [key, member] : neu->items()) keys.insert(key);
        JSON before = JSON::object();
        JSON after = JSON::object();
        bool changed = false;
        for (const auto& key : keys) {
            if (isSecret(key)) continue;
            const std::string path = pfad.empty() ? key : pfad + "." + key;
            if (exclude.contains(path)) continue;
            auto part = partDifference(json::member(*alt, key), json::member(*neu, key), path, exclude, pfade);
            if (!part) continue;
            before[key] = std::move(part->first);
            after[key] = std::move(part->second);
            changed = true;
        }
        if (!changed) return std::nullopt;
        return std::pair{std::move(before), std::move(after)};
    }
    if (!alt && !neu) return std::nullopt;
    if (alt && neu && same(alt, neu)) return std::nullopt;
    pfade.push_back(pfad);
    return std::pair{alt ? withoutSecrets(*alt) : JSON(nullptr), neu ? withoutSecrets(*neu) : JSON(nullptr)};
}

const JSON* HistoryJSON::liste(const JSON& dokument, const std::optional<std::string>& pfad)
{
    const JSON* list = pfad ? json::member(dokument, *pfad) : &dokument;
    if (!list || !list->is_array()) return nullptr;
    for (const auto& item : *list)
        if (!item.is_object()) return nullptr;
    return list;
}

std::optional<HistoryJSON::Difference> HistoryJSON::listenDifference(const JSON& alt, const JSON& neu,
                                                                     const HistoryList& liste)
{
    const JSON* before = HistoryJSON::liste(alt, liste.pfad);
    const JSON* after = HistoryJSON::liste(neu, liste.pfad);
    if (!before || !after) return std::nullopt;
    const auto beforeIndex = indexedList(*before, liste);
    const auto afterIndex = indexedList(*after, liste);

    // Position first, key second: the order in which items are stored and named.
    std::vector<std::pair<std::size_t, std::string>> changed;
    for (const auto& [key, place] : beforeIndex) {
        auto other = afterIndex.find(key);
        if (other == afterIndex.end() || !same(place.item, other->second.item)) changed.emplace_back(place.index, key);
    }
    for (const auto& [key, place] : afterIndex)
        if (!beforeIndex.contains(key)) changed.emplace_back(place.index, key);
    std::sort(changed.begin(), changed.end());

    JSON fieldsBefore = JSON::object();
    JSON fieldsAfter = JSON::object();
    std::vector<std::string> changedFields;
    if (alt.is_object() && neu.is_object()) {
        for (const auto& name : liste.fields) {
            if (isSecret(name)) continue;
            const JSON* a = json::member(alt, name);
            const JSON* b = json::member(neu, name);
            if (same(a, b)) continue;
            fieldsBefore[name] = a ? *a : JSON(nullptr);
            fieldsAfter[name] = b ? *b : JSON(nullptr);
            changedFields.push_back(name);
        }
    }
    if (changed.empty() && changedFields.empty()) return std::nullopt;

    JSON itemsBefore = JSON::array();
    JSON placesBefore = JSON::array();
    JSON itemsAfter = JSON::array();
    JSON placesAfter = JSON::array();
    std::vector<std::string> signature;
    HistoryChange change;
    for (const auto& [position, key] : changed) {
        auto a = beforeIndex.find(key);
        auto b = afterIndex.find(key);
        const ListPlace* from = a == beforeIndex.end() ? nullptr : &a->second;
        const ListPlace* to = b == afterIndex.end() ? nullptr : &b->second;
        std::optional<JSON> stored = from ? std::optional<JSON>(*from->item) : std::nullopt;
        std::optional<JSON> restored = to ? std::optional<JSON>(*to->item) : std::nullopt;
        if (stored && restored) {
            for (const auto& big : liste.gross) {
                const bool hasBefore = stored->contains(big);
                const bool hasAfter = restored->contains(big);
                if (!hasBefore && !hasAfter) continue;
                if (hasBefore && hasAfter && same(&(*stored)[big], &(*restored)[big])) {
                    stored->erase(big);
                    restored->erase(big);
                    continue;
                }
                if (!hasBefore) (*stored)[big] = nullptr;
                if (!hasAfter) (*restored)[big] = nullptr;
            }
        }
        if (stored) {
            itemsBefore.push_back(withoutSecrets(*stored));
            placesBefore.push_back(from->index);
        }
        if (restored) {
            itemsAfter.push_back(withoutSecrets(*restored));
            placesAfter.push_back(to->index);
        }
        const char* mark = "~";
        if (!from) mark = "+";
        if (!to) mark = "-";
        signature.push_back(mark + key);
        change.eintraege.push_back(HistoryPair{from ? std::optional<JSON>(*from->item) : std::nullopt,
                                               to ? std::optional<JSON>(*to->item) : std::nullopt});
    }
    std::string signatur = joined(signature, ",");
    if (!changedFields.empty()) {
        std::sort(changedFields.begin(), changedFields.end());
        signatur += "|" + joined(changedFields, ",");
    }
    JSON storedBefore{
        {"eintraege", std::move(itemsBefore)}, {"felder", fieldsBefore}, {"positionen", std::move(placesBefore)}};
    JSON storedAfter{
        {"eintraege", std::move(itemsAfter)}, {"felder", fieldsAfter}, {"positionen", std::move(placesAfter)}};
    change.alt = std::move(fieldsBefore);
    change.neu = std::move(fieldsAfter);
    return Difference{daten(storedBefore), daten(storedAfter), std::move(signatur), std::move(change)};
}

std::optional<HistoryJSON::Difference> HistoryJSON::difference(const HistoryKind& art, std::string_view vorher,
                                                               std::string_view nachher)
{
    const auto before = lesen(vorher);
    const auto after = lesen(nachher);
    if (!before || !after) return std::nullopt;
    if (const auto* teil = std::get_if<HistoryPart>(&art)) {
        std::vector<std::string> paths;
        auto parts = partDifference(&*before, &*after, "", teil->exclude, paths);
        if (!parts) return std::nullopt;
        std::vector<std::string> sorted = paths;
        std::sort(sorted.begin(), sorted.end());
        // A change of one item of a keyed list names that item, so that only repeated edits of
        // the same item merge, not two items changed one after the other.
        for (auto& path : sorted)
            if (auto list = teil->listen.find(path); list != teil->listen.end())
                if (auto marks = keyedListMarks(valueAtPath(*before, path), valueAtPath(*after, path), list->second))
                    path += "[" + *marks + "]";
        Difference out{daten(parts->first), daten(parts->second), joined(sorted, ","), {}};
        out.change.pfade = std::move(paths);
        out.change.alt = std::move(parts->first);
        out.change.neu = std::move(parts->second);
        return out;
    }
    if (const auto* liste = std::get_if<HistoryList>(&art)) return listenDifference(*before, *after, *liste);
    if (same(&*before, &*after)) return std::nullopt;
    // A fresh signature each time: whole-document changes never merge.
    Difference out{daten(*before), daten(*after), "ganz-" + randomUUID(), {}};
    out.change.alt = *before;
    out.change.neu = *after;
    return out;
}

std::string HistoryJSON::listApply(std::string_view stand, const HistoryList& liste, std::string_view ziel,
                                   std::string_view weg)
{
    const auto current = lesen(stand);
    const JSON* list = current ? HistoryJSON::liste(*current, liste.pfad) : nullptr;
    if (!list) throw HistoryError::failed("Stand nicht lesbar");

    const JSON target = objectOrEmpty(ziel);
    const JSON leaving = objectOrEmpty(weg);
    const JSON targetItems = arrayMemberOrEmpty(target, "eintraege");
    const JSON positions = arrayMemberOrEmpty(target, "positionen");
    const JSON* targetFields = json::member(target, "felder");
    const JSON leavingItems = arrayMemberOrEmpty(leaving, "eintraege");

    std::map<std::string, const JSON*> targetByKey;
    std::set<std::string> touched;
    for (const auto& item : targetItems)
        if (auto key = listItemKey(item, liste)) {
            touched.insert(*key);
            targetByKey.insert_or_assign(std::move(*key), &item);
        }
    for (const auto& item : leavingItems)
        if (auto key = listItemKey(item, liste)) touched.insert(std::move(*key));

    JSON result = JSON::array();
    std::set<std::string> done;
    for (const auto& item : *list) {
        const auto key = listItemKey(item, liste);
        if (!key || !touched.contains(*key)) {
            result.push_back(item);
            continue;
        }
        auto restored = targetByKey.find(*key);
        if (restored == targetByKey.end() || done.contains(*key)) continue;
        JSON replacement = *restored->second;
        // A large field the stored copy left out because it did not change stays as it is now.
        for (const auto& big : liste.gross)
            if (!replacement.contains(big) && item.contains(big)) replacement[big] = item[big];
        result.push_back(std::move(replacement));
        done.insert(*key);
    }
    for (std::size_t i = 0; i < targetItems.size(); ++i) {
        const auto key = listItemKey(targetItems[i], liste);
        if (!key || done.contains(*key)) continue;
        const auto length = static_cast<std::int64_t>(result.size());
        std::int64_t position = length;
        if (i < positions.size() && positions[i].is_number_integer()) position = positions[i].get<std::int64_t>();
        position = std::min(length, std::max<std::int64_t>(0, position));
        result.insert(result.begin() + position, targetItems[i]);
        done.insert(*key);
    }

    if (!liste.pfad) return daten(result);
    JSON document = *current;
    document[*liste.pfad] = std::move(result);
    if (targetFields && targetFields->is_object())
        for (const auto& [name, value] : targetFields->items())
            if (std::find(liste.fields.begin(), liste.fields.end(), name) != liste.fields.end()) document[name] = value;
    return daten(document);
}

std::string HistoryJSON::failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ControllerError& e) {
        return e.text();
    } catch (const HTTPError& e) {
        return e.message().value_or(e.what());
    } catch (...) {
        return errorText(std::current_exception());
    }
}

} // namespace kelvane
