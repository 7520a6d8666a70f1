#pragma once

// The one small vocabulary with which show-control gear drives the live session, and its two
// written forms: the text line of a RossTalk connection and the OSC address with its
// arguments. Parsing is pure: it never touches the session, and every failure is a
// ControlError whose message goes back to the controller as it stands.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/ControlArgument.hpp"
#include "core/records/Scene.hpp"

namespace kelvane {

struct SessionInfo;

struct ControlCommand {
    enum class Kind {
        scene,
        language,
        voice,
        glossaryAdd,
        recording,
        hints,
        start,
        pause,
        resume,
        stop,
        toggleLive,
        toggleSong,
    };

    Kind kind = Kind::start;
    // The scene of `scene`.
    Scene sceneValue = Scene::pause;
    // The language code, voice profile, glossary term or hint text.
    std::string text;
    // Of `language` and `recording`.
    bool on = false;

    bool operator==(const ControlCommand&) const = default;

    static ControlCommand simple(Kind kind);
    static ControlCommand sceneSwitch(Scene scene);
    static ControlCommand language(std::string code, bool on);
    static ControlCommand voice(std::string profile);
    static ControlCommand glossaryAdd(std::string term);
    static ControlCommand recording(bool on);
    static ControlCommand hints(std::string text);

    // Both end with a slash and are lower-case; tried in this order.
    static constexpr std::array<std::string_view, 2> oscPrefixes{"/kelvanelive/", "/tavrolux/"};

    // One RossTalk line ("szene Fürbitten", "gpi 1", "cc 1:3").
    static ControlCommand parse(std::string_view line);
    // One OSC message ("/kelvanelive/scene/3", "/kelvanelive/language/en" with F).
    static ControlCommand parse(std::string_view address, const std::vector<ControlArgument>& arguments);

    // The toggles made concrete from the session's state; other commands unchanged.
    ControlCommand resolved(const SessionInfo& status) const;
    // A short text for the log; a glossary term or hint text only by its length.
    std::string logDescription() const;

    // 1 … 6 by shortcut number, 0 and 7 the pause; any other number none.
    static std::optional<Scene> scene(std::int64_t number);
    // A number (the integer rule) as above; else the raw value or the German title, without
    // regard to case, after trimming.
    static std::optional<Scene> scene(std::string_view named);
    // An optional sign and ASCII digits only, within 64 bits; no trimming.
    static std::optional<std::int64_t> integer(std::string_view text);
};

} // namespace kelvane
