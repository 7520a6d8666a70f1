#include "server/SceneList.hpp"

#include "core/records/SessionInfo.hpp"
#include "core/util/JSON.hpp"
#include "server/control/ControlSettings.hpp"
#include "server/format/ServerJSON.hpp"

namespace kelvane {

namespace {

int sceneNumber(Scene s)
{
    switch (s) {
    case Scene::sermon: return 1;
    case Scene::prayer: return 2;
    case Scene::announcement: return 3;
    case Scene::reading: return 4;
    case Scene::song: return 5;
    case Scene::intercessions: return 6;
    case Scene::pause: return 0;
    }
    return 0;
}

} // namespace

JSON sceneEntry(Scene scene, const std::vector<JSON>& vuvezivirButtons)
{
    const std::string id(scene::id(scene));
    const std::string number = std::to_string(sceneNumber(scene));
    JSON buttons = JSON::array();
    for (const auto& b : vuvezivirButtons) {
        if (!b.is_object()) continue;
        auto role = b.find("role");
        if (role != b.end() && role->is_string() && role->get<std::string>() == "scene:" + id) buttons.push_back(b);
    }
    JSON entry = JSON::object();
    entry["vuvezivirButtons"] = std::move(buttons);
    entry["id"] = id;
    entry["osc"] = JSON::array({"/kelvanelive/scene/" + id, "/kelvanelive/cc/" + number});
    entry["records"] = scene::records(scene);
    entry["rest"] = JSON{{"body", JSON{{"scene", id}}}, {"method", "POST"}, {"path", "/api/control/scene"}};
    entry["rosstalk"] = JSON::array({"SCENE " + id, "CC 1:" + number});
    if (auto shortcut = scene::shortcut(scene))
        entry["shortcut"] = *shortcut;
    else
        entry["shortcut"] = nullptr;
    entry["title"] = scene::title(scene);
    entry["translates"] = scene::translates(scene);
    return entry;
}

std::string scenesJSON(const std::vector<JSON>& vuvezivirButtons)
{
    JSON list = JSON::array();
    for (Scene s : scene::allCases) list.push_back(sceneEntry(s, vuvezivirButtons));
    std::string text = jsonText(list);
    return text == "{}" ? "[]" : text;
}

std::vector<JSON> vuvezivirButtonsJSON(const ControlSettings& settings)
{
    const JSON encoded = encodedObject(settings);
    auto buttons = encoded.find("vuvezivirButtons");
    if (buttons == encoded.end() || !buttons->is_array()) return {};
    std::vector<JSON> out;
    for (const auto& b : *buttons) {
        if (!b.is_object()) return {};
        out.push_back(b);
    }
    return out;
}

const std::vector<std::string>& publicStatusKeys()
{
    static const std::vector<std::string> keys{"live",       "paused",        "scene",     "source",
                                               "languages",  "listeners",     "uptime",    "title",
                                               "translator", "resourceLevel", "recording", "audioTransport"};
    return keys;
}

JSON publicStatus(const JSON& status)
{
    JSON out = JSON::object();
    if (!status.is_object()) return out;
    for (const auto& key : publicStatusKeys())
        if (auto it = status.find(key); it != status.end()) out[key] = *it;
    return out;
}

std::string publicStatusDocument(const SessionInfo& status)
{
    JSON out = publicStatus(encodedObject(status));
    // The public view is the visitors': while the sound gate hears singing they see the song.
    if (status.visitorScene) out["scene"] = std::string(scene::id(*status.visitorScene));
    return jsonText(out);
}

} // namespace kelvane
