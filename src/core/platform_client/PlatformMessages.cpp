#include "core/platform_client/PlatformMessages.hpp"

#include <cmath>

#include "core/platform_client/PlatformJSON.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

bool sendSourceLetter(char c, bool klein) { return (c >= 'a' && c <= 'z') || (!klein && c >= 'A' && c <= 'Z'); }

} // namespace

std::string PlatformMessages::start(const std::optional<std::string>& quelle,
                                    const std::optional<std::vector<std::string>>& ziele,
                                    const std::optional<std::string>& sprecher,
                                    const std::optional<ScheduleEvent>& schedule,
                                    const std::optional<std::vector<std::string>>& audio)
{
    JSON m = JSON::object();
    m["type"] = "start";
    if (audio && !audio->empty()) m["audio"] = *audio;
    if (quelle) m["quelle"] = *quelle;
    if (sprecher && !sprecher->empty() && *sprecher != "auto") m["sprecher"] = *sprecher;
    if (schedule) m["zeitplan"] = {{"id", schedule->id}, {"termin", schedule->startText}};
    if (ziele && !ziele->empty()) m["ziele"] = *ziele;
    return platform::schreiben(m);
}

const std::string& PlatformMessages::stop()
{
    static const std::string bytes = platform::schreiben({{"type", "stopp"}});
    return bytes;
}

const std::string& PlatformMessages::ping()
{
    static const std::string bytes = platform::schreiben({{"type", "ping"}});
    return bytes;
}

std::string PlatformMessages::tempo(const TempoSetting& control)
{
    return platform::schreiben({{"type", "tempo"},
                                {"beschleunigen", control.beschleunigen},
                                {"grund", toString(control.baseTempo)},
                                {"modus", toString(control.modus)}});
}

std::string PlatformMessages::sprecher(std::string_view id)
{
    return platform::schreiben({{"type", "sprecher"}, {"id", std::string(text::prefixGraphemes(id, 64))}});
}

std::string PlatformMessages::tor(GateMode modus)
{
    return platform::schreiben({{"type", "tor"}, {"modus", toString(modus)}});
}

std::string PlatformMessages::pegel(double peak)
{
    double wert = 0;
    if (std::isfinite(peak) && peak >= 0) wert = std::round(std::min(peak, 1.0) * 10000.0) / 10000.0;
    return platform::schreiben({{"type", "pegel"}, {"spitze", wert}});
}

std::string PlatformMessages::verlaengern(int minutes)
{
    return platform::schreiben({{"type", "verlaengern"}, {"minuten", minutes == 30 ? 30 : 15}});
}

std::optional<std::string> PlatformMessages::quellCode(std::string_view code)
{
    // ^[a-z]{2,3}(-[A-Za-z]{2,4})?$
    std::size_t i = 0;
    while (i < code.size() && sendSourceLetter(code[i], true)) ++i;
    if (i < 2 || i > 3) return std::nullopt;
    if (i == code.size()) return std::string(code);
    if (code[i] != '-') return std::nullopt;
    std::size_t j = i + 1;
    while (j < code.size() && sendSourceLetter(code[j], false)) ++j;
    const std::size_t suffix = j - i - 1;
    if (j != code.size() || suffix < 2 || suffix > 4) return std::nullopt;
    return std::string(code);
}

std::optional<boost::urls::url> PlatformMessages::adresse(const boost::urls::url& basis)
{
    try {
        boost::urls::url u = basis;
        u.set_scheme(basis.scheme() == "http" ? "ws" : "wss");
        u.set_path("/ws/mac-sender");
        u.remove_query();
        return u;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace kelvane
