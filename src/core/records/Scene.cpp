/*
 * Looks up a scene's fixed properties in one table indexed by the enum's numeric value, and
 * converts scenes to and from JSON.
 */
#include "core/records/Scene.hpp"

#include "core/util/JSON.hpp"

namespace kelvane::scene {

namespace {

struct Row {
    std::string_view title;
    std::optional<int> shortcut;
    bool translates;
    bool records;
};

const Row& row(Scene s)
{
    // Rows stand in the order of the enumerators: Scene::song has the value 4 and so gets "Lied".
    // Reordering one side alone would compile and give scenes the wrong properties.
    static const std::array<Row, 7> rows{{
        {"Predigt", 1, true, true},
        {"Gebet", 2, true, true},
        {"Ansage", 3, true, true},
        {"Lesung", 4, true, true},
        {"Lied", 5, false, true},
        {"Fürbitten", 6, false, false},
        {"Pause", std::nullopt, false, false},
    }};
    // at() throws std::out_of_range for a value that was cast from outside the seven scenes.
    return rows.at(static_cast<std::size_t>(s));
}

} // namespace

std::string_view title(Scene s) { return row(s).title; }
std::optional<int> shortcut(Scene s) { return row(s).shortcut; }
bool translates(Scene s) { return row(s).translates; }
bool records(Scene s) { return row(s).records; }

} // namespace kelvane::scene

namespace kelvane {

void to_json(JSON& j, Scene s) { j = json::encode(s); }
void from_json(const JSON& j, Scene& s) { s = json::decode<Scene>(j); }

} // namespace kelvane
