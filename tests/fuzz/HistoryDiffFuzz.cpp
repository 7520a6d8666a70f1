// The change history's comparison of two states of an area (the settings, a list of cards or
// glossary entries, a whole document) as web clients may leave them, split at the first NUL;
// the first byte picks how they are compared. What is stored parses, holds no secret key, and
// for a list with unique keys undo and redo bring back the states compared.

#include "FuzzSupport.hpp"
#include "core/util/JSON.hpp"
#include "server/history/HistoryJSON.hpp"

using namespace kelvane;

namespace {

bool holdsSecret(const JSON& value)
{
    if (value.is_object())
        for (const auto& [key, member] : value.items())
            if (HistoryJSON::isSecret(key) || holdsSecret(member)) return true;
    if (value.is_array())
        for (const auto& element : value)
            if (holdsSecret(element)) return true;
    return false;
}

// Every item an object with a text key of its own and nothing secret: what undo can bring back whole.
bool restorable(const std::optional<JSON>& state, const HistoryList& list)
{
    if (!state || !state->is_array() || holdsSecret(*state)) return false;
    std::set<std::string> keys;
    for (const auto& item : *state) {
        const JSON* key = json::member(item, list.key);
        if (!key || !key->is_string() || !keys.insert(key->get<std::string>()).second) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const auto all = fuzz::text(data + 1, size - 1);
    const auto nul = all.find('\0');
    if (nul == std::string_view::npos) return 0;
    const auto before = all.substr(0, nul);
    const auto after = all.substr(nul + 1);

    HistoryKind art;
    switch (data[0] % 4) {
    case 0: art = HistoryPart{{"server.port", "audio"}}; break;
    case 1: art = HistoryList{std::nullopt, "id", false, {}, {}}; break;
    case 2: art = HistoryList{"examples", "term", true, {"ignored"}, {"photoBase64"}}; break;
    default: art = HistoryWhole{}; break;
    }
    const auto diff = HistoryJSON::difference(art, before, after);
    if (!diff) return 0;
    const auto alt = HistoryJSON::read(diff->alt);
    const auto updated = HistoryJSON::read(diff->after);
    fuzz::check(alt && updated, "a stored state is no JSON");
    if (std::holds_alternative<HistoryPart>(art))
        fuzz::check(!holdsSecret(*alt) && !holdsSecret(*updated), "a secret entered a stored state");
    const auto* list = std::get_if<HistoryList>(&art);
    if (!list) return 0;
    fuzz::check(!holdsSecret(json::member(*alt, "eintraege") ? (*alt)["eintraege"] : JSON()) &&
                    !holdsSecret(json::member(*updated, "eintraege") ? (*updated)["eintraege"] : JSON()),
                "a secret entered a stored list item");

    const auto undone = HistoryJSON::listApply(after, *list, diff->alt, diff->after);
    const auto redone = HistoryJSON::listApply(before, *list, diff->after, diff->alt);
    fuzz::check(HistoryJSON::read(undone) && HistoryJSON::read(redone), "a restored state is no JSON");
    if (!list->path && list->gross.empty() && restorable(HistoryJSON::read(before), *list) &&
        restorable(HistoryJSON::read(after), *list)) {
        fuzz::check(!HistoryJSON::difference(art, before, undone), "undo did not bring back the earlier list");
        fuzz::check(!HistoryJSON::difference(art, after, redone), "redo did not bring back the later list");
    }
    return 0;
}
