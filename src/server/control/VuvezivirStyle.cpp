/*
 * Turns a button's role and a session status into the text and two colours to show, trying the
 * fixed roles first and the scene prefix last. It keeps no state, so equal input gives equal
 * styles.
 */
#include "server/control/VuvezivirStyle.hpp"

#include "core/control/ControlCommand.hpp"

namespace kelvane {

std::optional<VuvezivirStyle> VuvezivirStyle::style(std::string_view role, const SessionInfo& status)
{
    if (role == "live") {
        // Tested before paused: a status with live false and paused true shows AUS.
        if (!status.live) return VuvezivirStyle{"AUS", "#333333", "#BBBBBB"};
        if (status.paused) return VuvezivirStyle{"PAUSE", "#6B7280", "#FFFFFF"};
        return VuvezivirStyle{"LIVE", "#D9532B", "#FFFFFF"};
    }
    // The two characters backslash and n: Vuvezivir breaks the line itself.
    if (role == "listeners") return VuvezivirStyle{std::to_string(status.listeners) + "\\nHörer", "#222222", "#FFFFFF"};
    constexpr std::string_view prefix = "scene:";
    if (!role.starts_with(prefix)) return std::nullopt;
    const auto scene = ControlCommand::scene(role.substr(prefix.size()));
    if (!scene) return std::nullopt;
    const std::string label(scene::title(*scene));
    // The highlight needs a live session; otherwise the chosen scene's button looks like the
    // others.
    if (status.live && status.scene == *scene) return VuvezivirStyle{label, "#2B4C7E", "#FFFFFF"};
    return VuvezivirStyle{label, "#222222", "#DDDDDD"};
}

} // namespace kelvane
