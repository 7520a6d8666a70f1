#include "core/control/ControlCommand.hpp"

#include <charconv>
#include <string>

#include "core/text/Text.hpp"

namespace kelvane {

std::optional<Scene> ControlCommand::scene(std::int64_t number)
{
    if (number == 0 || number == 7) return Scene::pause;
    for (Scene s : scene::allCases)
        if (auto shortcut = scene::shortcut(s); shortcut && *shortcut == number) return s;
    return std::nullopt;
}

std::optional<Scene> ControlCommand::scene(std::string_view named)
{
    const std::string_view trimmed = text::trim(named);
    if (auto number = integer(trimmed)) return scene(*number);
    const std::string lowered = text::lower(trimmed);
    if (auto raw = scene::fromRawValue(lowered)) return raw;
    for (Scene s : scene::allCases)
        if (text::lower(scene::title(s)) == lowered) return s;
    return std::nullopt;
}

std::optional<std::int64_t> ControlCommand::integer(std::string_view text)
{
    // from_chars takes a "-" but no "+".
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    const std::string_view parsed = text.front() == '+' ? digits : text;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    if (ec != std::errc{} || end != parsed.data() + parsed.size()) return std::nullopt;
    return value;
}

} // namespace kelvane
