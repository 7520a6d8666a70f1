#pragma once

// The scene list with every way to switch to a scene from outside, and the part of the
// session status that may be shown without a login. Plain functions on values; any thread.

#include <string>
#include <vector>

#include "core/records/Scene.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct ControlSettings;
struct SessionInfo;

std::string scenesJSON(const std::vector<JSON>& vuvezivirButtons);
// The settings' "vuvezivirButtons" as written; empty unless that is an array of objects.
std::vector<JSON> vuvezivirButtonsJSON(const ControlSettings& settings);
JSON sceneEntry(Scene scene, const std::vector<JSON>& vuvezivirButtons);
const std::vector<std::string>& publicStatusKeys();
JSON publicStatus(const JSON& status);
std::string publicStatusDocument(const SessionInfo& status);

} // namespace kelvane
