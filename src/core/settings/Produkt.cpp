/*
 * Decides which of two editions the process runs as and derives the display name, the default
 * translator and two permissions from that one flag. Name, translator and account base URL are
 * each worked out from arguments, and a twin without parameters supplies the cached flag or the
 * environment. The base URL does not depend on the edition.
 */
#include "core/settings/Produkt.hpp"

#include <cstdlib>

#include <boost/url/parse.hpp>

namespace kelvane {

namespace {

std::optional<std::string_view> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string_view(value);
}

std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isLoopbackHost(const boost::urls::url_view& u)
{
    switch (u.host_type()) {
    case boost::urls::host_type::ipv4: return u.host_ipv4_address().is_loopback();
    case boost::urls::host_type::ipv6: return u.host_ipv6_address().is_loopback();
    // The name is compared as text and not resolved: "LOCALHOST" and "api.localhost" match,
    // "localhost.example" does not.
    case boost::urls::host_type::name: {
        std::string host = lowerAscii(u.encoded_host());
        return host == "localhost" || host.ends_with(".localhost");
    }
    default: return false;
    }
}

std::optional<boost::urls::url> usableKontoURL(std::string_view text)
{
    auto parsed = boost::urls::parse_absolute_uri(text);
    if (!parsed) return std::nullopt;
    const boost::urls::url_view& u = *parsed;
    if (!u.has_authority() || u.encoded_host().empty()) return std::nullopt;
    if (u.has_userinfo()) return std::nullopt;
    const std::string scheme = lowerAscii(u.scheme());
    if (scheme == "https" || (scheme == "http" && isLoopbackHost(u))) return boost::urls::url(u);
    return std::nullopt;
}

} // namespace

bool Produkt::entscheideKanzelfunk(std::optional<std::string_view> kfProdukt, std::optional<std::string_view> bundleID)
{
    // The text must be exactly "1"; "true" falls through to the bundle ID.
    if (kfProdukt && *kfProdukt == "1") return true;
    return bundleID && *bundleID == kanzelfunkBundleID;
}

bool Produkt::istKanzelfunk()
{
    // Evaluated at the first call, so a later change of the variable has no effect in this
    // process.
    static const bool flag = entscheideKanzelfunk(environment("KF_PRODUKT"), std::nullopt);
    return flag;
}

std::string Produkt::nameFuer(bool kanzelfunk) { return kanzelfunk ? "Kanzelfunk" : "Kelvane Live Translation"; }

std::string Produkt::name() { return nameFuer(istKanzelfunk()); }

std::string Produkt::standardUebersetzerFuer(bool kanzelfunk) { return kanzelfunk ? "konto" : "claude"; }

std::string Produkt::standardUebersetzer() { return standardUebersetzerFuer(istKanzelfunk()); }

bool Produkt::erlaubtStimmklonAnlegen() { return !istKanzelfunk(); }

bool Produkt::erlaubtAppleUebersetzung() { return !istKanzelfunk(); }

boost::urls::url Produkt::kontoBasisAus(std::optional<std::string_view> kfKontoURL)
{
    // An unusable value falls back to the built-in address without an error.
    if (kfKontoURL)
        if (auto u = usableKontoURL(*kfKontoURL)) return *u;
    return boost::urls::url(standardKontoBasis);
}

boost::urls::url Produkt::kontoBasis() { return kontoBasisAus(environment("KF_KONTO_URL")); }

} // namespace kelvane
