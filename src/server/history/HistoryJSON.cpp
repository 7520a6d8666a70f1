/*
 * Turns two JSON states of an area into a storable difference and puts a stored list state back
 * into a newer list. `difference` parses both byte strings and branches on the kind: an object
 * compared path by path, a list compared item by item, or the whole document. Each branch yields
 * the before and after bytes, a signature and a description of the change. `listApply` reads the
 * object with "eintraege", "felder" and "positionen" that `listenDifference` writes, so the two
 * must agree on these names. JSON values are compared by their dumped text, through `same`.
 */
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
std::optional<std::string> listItemKey(const JSON& item, const HistoryList& listKind)
{
    const JSON* key = json::member(item, listKind.key);
    // An item without a text key cannot be matched: `indexedList` leaves it out, and `listApply`
    // keeps such an item of the current list as it is.
    if (!key || !key->is_string()) return std::nullopt;
    const auto& text = key->get_ref<const std::string&>();
    if (listKind.klein) return text::lower(text);
    return text;
}

struct ListPlace {
    std::size_t index;
    // Points into the indexed list, so that document must outlive the index.
    const JSON* item;
};

// Key to place; of two items with one key the later one counts.
std::map<std::string, ListPlace> indexedList(const JSON& list, const HistoryList& listKind)
{
    std::map<std::string, ListPlace> index;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (auto key = listItemKey(list[i], listKind)) index.insert_or_assign(std::move(*key), ListPlace{i, &list[i]});
    return index;
}

// The value at a key path ("a.b") of a document; none where a key is missing.
const JSON* valueAtPath(const JSON& document, std::string_view path)
{
    const JSON* here = &document;
    std::size_t start = 0;
    // The bound includes the size, so that the last part is still looked up; after it `start` is
    // past the end. For "a.b" the parts start at 0 and 2, and `start` ends at 4.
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
    // Stands in for a missing side. It is a local of its own because `lists` and `sides` keep
    // pointers to it.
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
    // The set holds the keys of both sides in order, so one change always gives the same text:
    // items a and b before, a changed b and a new c after give "-a,~b,+c".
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
    // The caller asks only about paths whose values differ. A missing list that became an empty
    // one ends here too, as neither side has keys.
    if (marks.empty()) return "^";
    return joined(marks, ",");
}

// Lets `listApply` go on with a stored state that does not parse or is no object, such as "null":
// it then has no items, positions or fields.
JSON objectOrEmpty(std::string_view bytes)
{
    auto value = HistoryJSON::read(bytes);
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
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. New words must be lower-case, because `isSecret` lowers only the key.
    static const std::vector<std::string> words{"password", "passwort", "token",      "apikey",    "api_key",
                                                "secret",   "geheim",   "schluessel", "schlüssel", "kennwort"};
    return words;
}

bool HistoryJSON::isSecret(std::string_view key)
{
    const std::string lowered = text::lower(key);
    // A word counts anywhere in the key: "userToken" becomes "usertoken", contains "token" and is
    // secret, and so is "tokenCount".
    return std::any_of(secretWords().begin(), secretWords().end(),
                       [&](const std::string& word) { return lowered.find(word) != std::string::npos; });
}

// A secret key takes its whole subtree along, at any depth. Array elements are filtered inside but
// not removed, so arrays keep their length and order.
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

std::string HistoryJSON::data(const JSON& value)
{
    try {
        return json::dump(value);
    } catch (const JSON::exception&) {
        // Text that is no UTF-8 cannot be written; the state then reads as null.
        return "null";
    }
}

std::optional<JSON> HistoryJSON::read(std::string_view bytes)
{
    // The last argument turns exceptions off; bad input then gives a discarded value, which must
    // not be used as JSON and becomes none.
    JSON value = JSON::parse(bytes, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

bool HistoryJSON::same(const JSON* a, const JSON* b)
{
    if (!a || !b) return !a && !b;
    // Comparing the dumped text ties equality to what is stored: two values with the same bytes
    // never count as a change.
    return data(*a) == data(*b);
}

bool HistoryJSON::same(const std::optional<JSON>& a, const std::optional<JSON>& b)
{
    return same(a ? &*a : nullptr, b ? &*b : nullptr);
}

bool HistoryJSON::sameData(std::string_view a, std::string_view b) { return same(read(a), read(b)); }

// Descends while both sides are objects, over the keys of both; any other pair, arrays included,
// is compared as one value. {"a":{"b":1,"c":2}} against {"a":{"b":1,"c":3}} gives {"a":{"c":2}},
// {"a":{"c":3}} and the path "a.c".
std::optional<std::pair<JSON, JSON>> HistoryJSON::partDifference(const JSON* alt, const JSON* updated,
                                                                 const std::string& basePath,
                                                                 const std::set<std::string, std::less<>>& exclude,
                                                                 std::vector<std::string>& changedPaths)
{
    if (alt && updated && alt->is_object() && updated->is_object()) {
        std::set<std::string> keys;
        for (const auto& [key, member] : alt->items()) keys.insert(key);
        for (const auto& [key, member] : updated->items()) keys.insert(key);
        JSON before = JSON::object();
        JSON after = JSON::object();
        bool changed = false;
        for (const auto& key : keys) {
            // Skipped before the comparison, so a change of such a member alone adds no path.
            if (isSecret(key)) continue;
            const std::string path = basePath.empty() ? key : basePath + "." + key;
            if (exclude.contains(path)) continue;
            auto part =
                partDifference(json::member(*alt, key), json::member(*updated, key), path, exclude, changedPaths);
            if (!part) continue;
            before[key] = std::move(part->first);
            after[key] = std::move(part->second);
            changed = true;
        }
        if (!changed) return std::nullopt;
        return std::pair{std::move(before), std::move(after)};
    }
    if (!alt && !updated) return std::nullopt;
    if (alt && updated && same(alt, updated)) return std::nullopt;
    changedPaths.push_back(basePath);
    // A missing side is stored as null: a new "x" of 1 gives {"x":null} and {"x":1}. Going from
    // missing to null is still a change, with null on both sides.
    return std::pair{alt ? withoutSecrets(*alt) : JSON(nullptr), updated ? withoutSecrets(*updated) : JSON(nullptr)};
}

const JSON* HistoryJSON::itemList(const JSON& doc, const std::optional<std::string>& memberPath)
{
    const JSON* list = memberPath ? json::member(doc, *memberPath) : &doc;
    if (!list || !list->is_array()) return nullptr;
    // One element that is no object disqualifies the whole list; `listenDifference` then reports
    // none and `listApply` throws. An empty array is a valid list.
    for (const auto& item : *list)
        if (!item.is_object()) return nullptr;
    return list;
}

// Finds the keys whose item was added, removed or altered and stores only those items, each with
// its index on its side. An item that merely moved is equal on both sides and is not recorded.
std::optional<HistoryJSON::Difference> HistoryJSON::listenDifference(const JSON& alt, const JSON& updated,
                                                                     const HistoryList& listKind)
{
    const JSON* before = HistoryJSON::itemList(alt, listKind.path);
    const JSON* after = HistoryJSON::itemList(updated, listKind.path);
    if (!before || !after) return std::nullopt;
    const auto beforeIndex = indexedList(*before, listKind);
    const auto afterIndex = indexedList(*after, listKind);

    // Position first, key second: the order in which items are stored and named.
    std::vector<std::pair<std::size_t, std::string>> changed;
    for (const auto& [key, place] : beforeIndex) {
        auto other = afterIndex.find(key);
        if (other == afterIndex.end() || !same(place.item, other->second.item)) changed.emplace_back(place.index, key);
    }
    for (const auto& [key, place] : afterIndex)
        if (!beforeIndex.contains(key)) changed.emplace_back(place.index, key);
    // A key present before is placed by its old index, a new one by its new index. From [a, b] to
    // [changed b, c] the order is (0, a), (1, b), (1, c), and the signature "-a,~b,+c".
    std::sort(changed.begin(), changed.end());

    JSON fieldsBefore = JSON::object();
    JSON fieldsAfter = JSON::object();
    std::vector<std::string> changedFields;
    // A state that is itself the list has no members beside it, so both field objects stay empty.
    if (alt.is_object() && updated.is_object()) {
        for (const auto& name : listKind.fields) {
            if (isSecret(name)) continue;
            const JSON* a = json::member(alt, name);
            const JSON* b = json::member(updated, name);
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
        // Copies, because large fields may be erased from them below while the parsed documents
        // must stay whole for `change.entries`.
        std::optional<JSON> stored = from ? std::optional<JSON>(*from->item) : std::nullopt;
        std::optional<JSON> restored = to ? std::optional<JSON>(*to->item) : std::nullopt;
        if (stored && restored) {
            // An equal large field is dropped from both copies, and its absence tells `listApply`
            // to keep the current value. A field on one side only gets an explicit null on the
            // other, so that it is not taken for a dropped one.
            for (const auto& big : listKind.gross) {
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
            // Grows in step with the items: the index at place i belongs to item i. A side without
            // the item adds to neither array.
            placesBefore.push_back(from->index);
        }
        if (restored) {
            itemsAfter.push_back(withoutSecrets(*restored));
            placesAfter.push_back(to->index);
        }
        // At most one of `from` and `to` is null, since each key came from one of the two indexes.
        const char* mark = "~";
        if (!from) mark = "+";
        if (!to) mark = "-";
        signature.push_back(mark + key);
        // The describer gets the items with their large fields, not the trimmed copies.
        change.entries.push_back(HistoryPair{from ? std::optional<JSON>(*from->item) : std::nullopt,
                                             to ? std::optional<JSON>(*to->item) : std::nullopt});
    }
    std::string sig = joined(signature, ",");
    // Sorted names make the signature independent of the order in `listKind.fields`. A changed
    // item a and a changed field "sort" give "~a|sort"; the field alone gives "|sort".
    if (!changedFields.empty()) {
        std::sort(changedFields.begin(), changedFields.end());
        sig += "|" + joined(changedFields, ",");
    }
    // The fields are copied here, not moved, because `change` takes them over afterwards.
    JSON storedBefore{
        {"eintraege", std::move(itemsBefore)}, {"felder", fieldsBefore}, {"positionen", std::move(placesBefore)}};
    JSON storedAfter{
        {"eintraege", std::move(itemsAfter)}, {"felder", fieldsAfter}, {"positionen", std::move(placesAfter)}};
    change.alt = std::move(fieldsBefore);
    change.after = std::move(fieldsAfter);
    return Difference{data(storedBefore), data(storedAfter), std::move(sig), std::move(change)};
}

std::optional<HistoryJSON::Difference> HistoryJSON::difference(const HistoryKind& art, std::string_view beforeBytes,
                                                               std::string_view afterBytes)
{
    const auto before = read(beforeBytes);
    const auto after = read(afterBytes);
    if (!before || !after) return std::nullopt;
    if (const auto* partKind = std::get_if<HistoryPart>(&art)) {
        std::vector<std::string> paths;
        auto parts = partDifference(&*before, &*after, "", partKind->exclude, paths);
        if (!parts) return std::nullopt;
        // The item marks go into this copy, so `change.paths` keeps bare paths. A changed item x
        // of the list at "rows" reads "rows[~x]" in the signature.
        std::vector<std::string> sorted = paths;
        std::sort(sorted.begin(), sorted.end());
        // A change of one item of a keyed list names that item, so that only repeated edits of
        // the same item merge, not two items changed one after the other.
        for (auto& path : sorted)
            if (auto list = partKind->listen.find(path); list != partKind->listen.end())
                if (auto marks = keyedListMarks(valueAtPath(*before, path), valueAtPath(*after, path), list->second))
                    path += "[" + *marks + "]";
        // The bytes must be dumped before the parts are moved into `change`.
        Difference out{data(parts->first), data(parts->second), joined(sorted, ","), {}};
        out.change.paths = std::move(paths);
        out.change.alt = std::move(parts->first);
        out.change.after = std::move(parts->second);
        return out;
    }
    if (const auto* items = std::get_if<HistoryList>(&art)) return listenDifference(*before, *after, *items);
    // Only `HistoryWhole` gets this far; the other two kinds have returned.
    if (same(&*before, &*after)) return std::nullopt;
    // A fresh signature each time: whole-document changes never merge.
    Difference out{data(*before), data(*after), "ganz-" + randomUUID(), {}};
    out.change.alt = *before;
    out.change.after = *after;
    return out;
}

// Works in two passes. The first walks the current list, swaps in the target's items where they
// stand and drops those only the left state holds; the second inserts target items the list no
// longer has. Undoing an addition thus removes the item, and undoing a removal puts it back near
// its old index.
std::string HistoryJSON::listApply(std::string_view stateBytes, const HistoryList& listKind,
                                   std::string_view targetBytes, std::string_view leavingBytes)
{
    const auto current = read(stateBytes);
    const JSON* list = current ? HistoryJSON::itemList(*current, listKind.path) : nullptr;
    if (!list) throw HistoryError::failed("Stand nicht lesbar");

    const JSON target = objectOrEmpty(targetBytes);
    const JSON leaving = objectOrEmpty(leavingBytes);
    const JSON targetItems = arrayMemberOrEmpty(target, "eintraege");
    const JSON positions = arrayMemberOrEmpty(target, "positionen");
    const JSON* targetFields = json::member(target, "felder");
    const JSON leavingItems = arrayMemberOrEmpty(leaving, "eintraege");

    // The values point into `targetItems`, which must stay unchanged while the map is in use.
    std::map<std::string, const JSON*> targetByKey;
    // Keys of either stored state. Items with other keys belong to other edits and pass through
    // unchanged.
    std::set<std::string> touched;
    for (const auto& item : targetItems)
        if (auto key = listItemKey(item, listKind)) {
            // The key is copied here first, because the next statement moves it away.
            touched.insert(*key);
            targetByKey.insert_or_assign(std::move(*key), &item);
        }
    for (const auto& item : leavingItems)
        if (auto key = listItemKey(item, listKind)) touched.insert(std::move(*key));

    JSON result = JSON::array();
    std::set<std::string> done;
    for (const auto& item : *list) {
        const auto key = listItemKey(item, listKind);
        if (!key || !touched.contains(*key)) {
            result.push_back(item);
            continue;
        }
        auto restored = targetByKey.find(*key);
        // Drops an item that only the left state holds, and a further item whose key was already
        // restored, so that a restored key appears once.
        if (restored == targetByKey.end() || done.contains(*key)) continue;
        // A large field stored as null counts as present, so the null goes in and not the current
        // value.
        JSON replacement = *restored->second;
        // A large field the stored copy left out because it did not change stays as it is now.
        for (const auto& big : listKind.gross)
            if (!replacement.contains(big) && item.contains(big)) replacement[big] = item[big];
        result.push_back(std::move(replacement));
        done.insert(*key);
    }
    for (std::size_t i = 0; i < targetItems.size(); ++i) {
        const auto key = listItemKey(targetItems[i], listKind);
        if (!key || done.contains(*key)) continue;
        const auto length = static_cast<std::int64_t>(result.size());
        // Without a usable integer position the item goes to the end.
        std::int64_t position = length;
        if (i < positions.size() && positions[i].is_number_integer()) position = positions[i].get<std::int64_t>();
        // The list may have changed length since the position was stored: 5 in a list of two
        // becomes 2, and -1 becomes 0. Without the clamp the iterator could leave the array.
        position = std::min(length, std::max<std::int64_t>(0, position));
        result.insert(result.begin() + position, targetItems[i]);
        done.insert(*key);
    }

    if (!listKind.path) return data(result);
    // Starts from the current document, so members other than the list and the restored fields
    // keep their newer values.
    JSON document = *current;
    document[*listKind.path] = std::move(result);
    // Only names in `listKind.fields` are written back; other stored names are ignored.
    if (targetFields && targetFields->is_object())
        for (const auto& [name, value] : targetFields->items())
            if (std::find(listKind.fields.begin(), listKind.fields.end(), name) != listKind.fields.end())
                document[name] = value;
    return data(document);
}

std::string HistoryJSON::failureText(std::exception_ptr failure)
{
    try {
        // `failure` must hold an exception; rethrowing a null pointer is undefined. Rethrowing
        // lets the handlers pick the text by type, with a `HistoryError` reaching the last one.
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
