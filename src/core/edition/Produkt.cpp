/*
 * Gives the edition's name, translator, permissions, account address and token to callers of this
 * class. Fixed choices follow from one boolean, which the edition namespace decides; the address
 * is worked out again from the environment at each call. A token set by one thread is read by
 * others through a mutex-guarded holder, unless a non-empty environment value takes precedence.
 */
#include "core/edition/Produkt.hpp"

#include <cstdlib>
#include <mutex>

#include <boost/url/parse.hpp>

#include "core/http/URLRules.hpp"

namespace kelvane {

namespace {

std::optional<std::string_view> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    // The view points into the process environment, so callers parse or copy it at once. Unset
    // gives nothing, empty gives an empty view.
    return std::string_view(value);
}

std::optional<boost::urls::url> usableKontoURL(std::string_view text)
{
    auto parsed = boost::urls::parse_absolute_uri(text);
    if (!parsed || !URLRules::isSafeForSecrets(*parsed)) return std::nullopt;
    return boost::urls::url(*parsed);
}

struct PublishedZugang {
    std::mutex mutex;
    std::optional<std::string> zugang;
};

PublishedZugang& publishedZugang()
{
    // Built on first use, which the language makes thread-safe. Internal linkage keeps this holder
    // separate from any other file's.
    static PublishedZugang published;
    return published;
}

} // namespace

std::optional<std::string> Produkt::kontoZugang()
{
    if (auto test = environment("KF_TEST_ZUGANG"); test && !test->empty()) return std::string(*test);
    auto& published = publishedZugang();
    std::lock_guard lock(published.mutex);
    return published.zugang;
}

void Produkt::setzeKontoZugang(std::optional<std::string> zugang)
{
    auto& published = publishedZugang();
    std::lock_guard lock(published.mutex);
    published.zugang = std::move(zugang);
}

bool Produkt::entscheideKanzelfunk(std::optional<std::string_view> kfProdukt, std::optional<std::string_view> bundleID)
{
    return edition::decideKanzelfunk(kfProdukt, bundleID);
}

bool Produkt::istKanzelfunk() { return edition::isKanzelfunk(); }

std::string Produkt::nameFuer(bool kanzelfunk) { return kanzelfunk ? "Kanzelfunk" : "Kelvane Live Translation"; }

std::string Produkt::name() { return nameFuer(istKanzelfunk()); }

std::string Produkt::standardUebersetzerFuer(bool kanzelfunk) { return kanzelfunk ? "konto" : "claude"; }

std::string Produkt::standardUebersetzer() { return standardUebersetzerFuer(istKanzelfunk()); }

bool Produkt::erlaubtStimmklonAnlegen() { return !istKanzelfunk(); }

bool Produkt::erlaubtAppleUebersetzung() { return !istKanzelfunk(); }

boost::urls::url Produkt::kontoBasisAus(std::optional<std::string_view> kfKontoURL)
{
    // An unusable address raises no error; the default below takes over, just as for an unset one.
    if (kfKontoURL)
        if (auto u = usableKontoURL(*kfKontoURL)) return *u;
    return boost::urls::url(standardKontoBasis);
}

boost::urls::url Produkt::kontoBasis() { return kontoBasisAus(environment("KF_KONTO_URL")); }

} // namespace kelvane
