#include "core/platform_client/PlattformNachrichten.hpp"

#include <cmath>

#include "core/platform_client/PlattformJSON.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

bool sendeQuellBuchstabe(char c, bool klein) { return (c >= 'a' && c <= 'z') || (!klein && c >= 'A' && c <= 'Z'); }

} // namespace

std::string PlattformNachrichten::start(const std::optional<std::string>& quelle,
                                        const std::optional<std::vector<std::string>>& ziele,
                                        const std::optional<std::string>& sprecher,
                                        const std::optional<ZeitplanTermin>& zeitplan,
                                        const std::optional<std::vector<std::string>>& audio)
{
    JSON m = JSON::object();
    m["type"] = "start";
    if (audio && !audio->empty()) m["audio"] = *audio;
    if (quelle) m["quelle"] = *quelle;
    if (sprecher && !sprecher->empty() && *sprecher != "auto") m["sprecher"] = *sprecher;
    if (zeitplan) m["zeitplan"] = {{"id", zeitplan->id}, {"termin", zeitplan->startText}};
    if (ziele && !ziele->empty()) m["ziele"] = *ziele;
    return plattform::schreiben(m);
}

const std::string& PlattformNachrichten::stopp()
{
    static const std::string bytes = plattform::schreiben({{"type", "stopp"}});
    return bytes;
}

const std::string& PlattformNachrichten::ping()
{
    static const std::string bytes = plattform::schreiben({{"type", "ping"}});
    return bytes;
}

std::string PlattformNachrichten::tempo(const TempoRegler& regler)
{
    return plattform::schreiben({{"type", "tempo"},
                                 {"beschleunigen", regler.beschleunigen},
                                 {"grund", toString(regler.grund)},
                                 {"modus", toString(regler.modus)}});
}

std::string PlattformNachrichten::sprecher(std::string_view id)
{
    return plattform::schreiben({{"type", "sprecher"}, {"id", std::string(text::prefixGraphemes(id, 64))}});
}

std::string PlattformNachrichten::tor(TorModus modus)
{
    return plattform::schreiben({{"type", "tor"}, {"modus", toString(modus)}});
}

std::string PlattformNachrichten::pegel(double spitze)
{
    double wert = 0;
    if (std::isfinite(spitze) && spitze >= 0) wert = std::round(std::min(spitze, 1.0) * 10000.0) / 10000.0;
    return plattform::schreiben({{"type", "pegel"}, {"spitze", wert}});
}

std::string PlattformNachrichten::verlaengern(int minuten)
{
    return plattform::schreiben({{"type", "verlaengern"}, {"minuten", minuten == 30 ? 30 : 15}});
}

std::optional<std::string> PlattformNachrichten::quellCode(std::string_view code)
{
    // ^[a-z]{2,3}(-[A-Za-z]{2,4})?$
    std::size_t i = 0;
    while (i < code.size() && sendeQuellBuchstabe(code[i], true)) ++i;
    if (i < 2 || i > 3) return std::nullopt;
    if (i == code.size()) return std::string(code);
    if (code[i] != '-') return std::nullopt;
    std::size_t j = i + 1;
    while (j < code.size() && sendeQuellBuchstabe(code[j], false)) ++j;
    const std::size_t suffix = j - i - 1;
    if (j != code.size() || suffix < 2 || suffix > 4) return std::nullopt;
    return std::string(code);
}

std::optional<boost::urls::url> PlattformNachrichten::adresse(const boost::urls::url& basis)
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
