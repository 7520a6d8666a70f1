#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The part of the service that is running; it decides whether sentences are translated and recorded.
enum class Scene { sermon, prayer, announcement, reading, song, intercessions, pause };

template <> struct json::EnumNames<Scene> {
    static constexpr std::array<std::pair<Scene, std::string_view>, 7> table{{
        {Scene::sermon, "predigt"},
        {Scene::prayer, "gebet"},
        {Scene::announcement, "ansage"},
        {Scene::reading, "lesung"},
        {Scene::song, "lied"},
        {Scene::intercessions, "fuerbitten"},
        {Scene::pause, "pause"},
    }};
};

namespace scene {

inline constexpr std::array<Scene, 7> allCases{Scene::sermon, Scene::prayer,        Scene::announcement, Scene::reading,
                                               Scene::song,   Scene::intercessions, Scene::pause};

// The raw value, which is also the scene's id.
inline std::string_view id(Scene s) { return toString(s); }

// Case-sensitive: "Predigt" is no scene.
inline std::optional<Scene> fromRawValue(std::string_view raw) { return enumFromString<Scene>(raw); }

// German display name.
std::string_view title(Scene s);

// Number of the scene's keyboard shortcut; the pause has none.
std::optional<int> shortcut(Scene s);

bool translates(Scene s);
bool records(Scene s);

} // namespace scene

void to_json(JSON& j, Scene s);
void from_json(const JSON& j, Scene& s);

} // namespace kelvane
