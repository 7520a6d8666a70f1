/*
 * Builds the JSON texts for the sender link and the address of its endpoint. Each text passes
 * through platform::write, and the messages without arguments are built once and handed out by
 * reference. Free values such as speaker id, level and minutes are brought into range here, so
 * callers need not do it.
 */
#include "core/platform_client/PlatformMessages.hpp"

#include <cmath>

#include "core/platform_client/PlatformJSON.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Compares ASCII ranges, so the locale plays no part and an umlaut is no letter.
bool sendSourceLetter(char c, bool klein) { return (c >= 'a' && c <= 'z') || (!klein && c >= 'A' && c <= 'Z'); }

} // namespace

std::string PlatformMessages::start(const std::optional<std::string>& source,
                                    const std::optional<std::vector<std::string>>& targets,
                                    const std::optional<std::string>& speaker,
                                    const std::optional<ScheduleEvent>& schedule,
                                    const std::optional<std::vector<std::string>>& audio)
{
    JSON m = JSON::object();
    m["type"] = "start";
    // Optional parts are left out rather than sent empty. A speaker of "auto" counts as none
    // given, but a source that is present goes out even when empty.
    if (audio && !audio->empty()) m["audio"] = *audio;
    if (source) m["quelle"] = *source;
    if (speaker && !speaker->empty() && *speaker != "auto") m["sprecher"] = *speaker;
    if (schedule) m["zeitplan"] = {{"id", schedule->id}, {"termin", schedule->startText}};
    if (targets && !targets->empty()) m["ziele"] = *targets;
    return platform::write(m);
}

const std::string& PlatformMessages::stop()
{
    static const std::string bytes = platform::write({{"type", "stopp"}});
    return bytes;
}

const std::string& PlatformMessages::ping()
{
    static const std::string bytes = platform::write({{"type", "ping"}});
    return bytes;
}

std::string PlatformMessages::tempo(const TempoSetting& control)
{
    return platform::write({{"type", "tempo"},
                            {"beschleunigen", control.speedUp},
                            {"grund", toString(control.baseTempo)},
                            {"modus", toString(control.mode)}});
}

std::string PlatformMessages::speaker(std::string_view id)
{
    // Cuts by graphemes, so a character made of several code points is not split.
    return platform::write({{"type", "sprecher"}, {"id", std::string(text::prefixGraphemes(id, 64))}});
}

std::string PlatformMessages::tor(GateMode mode)
{
    return platform::write({{"type", "tor"}, {"modus", toString(mode)}});
}

std::string PlatformMessages::level(double peak)
{
    double value = 0;
    // NaN, infinite and negative peaks become 0 and those above 1 become 1. The rest is rounded to
    // four places: 0.123456 gives 1234.56, then 1235, then 0.1235.
    if (std::isfinite(peak) && peak >= 0) value = std::round(std::min(peak, 1.0) * 10000.0) / 10000.0;
    return platform::write({{"type", "pegel"}, {"spitze", value}});
}

std::string PlatformMessages::extend(int minutes)
{
    // Anything other than 30 becomes 15, so 20 asks for 15.
    return platform::write({{"type", "verlaengern"}, {"minuten", minutes == 30 ? 30 : 15}});
}

std::optional<std::string> PlatformMessages::quellCode(std::string_view code)
{
    // ^[a-z]{2,3}(-[A-Za-z]{2,4})?$
    std::size_t i = 0;
    while (i < code.size() && sendSourceLetter(code[i], true)) ++i;
    // The language part is two or three lowercase letters; "d" and "DE" both stop here.
    if (i < 2 || i > 3) return std::nullopt;
    if (i == code.size()) return std::string(code);
    if (code[i] != '-') return std::nullopt;
    std::size_t j = i + 1;
    while (j < code.size() && sendSourceLetter(code[j], false)) ++j;
    // For "de-CH", i is 2 and j is 5, which leaves 2 letters. "de-" leaves 0 and fails, and
    // "de-CH-x" fails because j stops at the second dash.
    const std::size_t suffix = j - i - 1;
    if (j != code.size() || suffix < 2 || suffix > 4) return std::nullopt;
    return std::string(code);
}

std::optional<boost::urls::url> PlatformMessages::address(const boost::urls::url& basis)
{
    try {
        boost::urls::url u = basis;
        // Only plain http leads to an unencrypted link; every other scheme becomes wss.
        u.set_scheme(basis.scheme() == "http" ? "ws" : "wss");
        u.set_path("/ws/mac-sender");
        u.remove_query();
        return u;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace kelvane
