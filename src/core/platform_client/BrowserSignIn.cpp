#include "core/platform_client/BrowserSignIn.hpp"

#include <stdexcept>

#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "core/text/Text.hpp"
#include "core/util/Base64.hpp"

namespace kelvane {

namespace {

// Every character but the unreserved ones is percent-encoded, so "+", "&" and "=" in a value
// stay part of that one value.
std::string signInEncoded(std::string_view text) { return boost::urls::encode(text, boost::urls::unreserved_chars); }

} // namespace

std::string BrowserSignIn::base64url(std::string_view bytes)
{
    std::string out;
    for (char c : base64Encode(bytes)) {
        if (c == '+')
            out += '-';
        else if (c == '/')
            out += '_';
        else if (c != '=')
            out += c;
    }
    return out;
}

std::string BrowserSignIn::randomness()
{
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("keine Zufallszahlen vom System");
    return base64url(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::string BrowserSignIn::challenge(std::string_view verifier)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return base64url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string BrowserSignIn::redirect(std::uint16_t port)
{
    return "http://127.0.0.1:" + std::to_string(port) + std::string(urlPath);
}

boost::urls::url BrowserSignIn::append(const boost::urls::url& basis, std::string_view relative)
{
    boost::urls::url u = basis;
    std::string path(basis.encoded_path());
    if (path.empty() || path.back() != '/') path += '/';
    path += relative;
    u.set_encoded_path(path);
    u.remove_query();
    u.remove_fragment();
    return u;
}

boost::urls::url BrowserSignIn::signInURL(const boost::urls::url& basis, std::string_view redirectAddress,
                                          std::string_view state, std::string_view challengeText,
                                          std::string_view geraetename)
{
    boost::urls::url u = append(basis, "konto/app-anmelden");
    std::string query = "redirect=" + signInEncoded(redirectAddress) + "&state=" + signInEncoded(state) +
                        "&code_challenge=" + signInEncoded(challengeText) + "&code_challenge_method=S256" +
                        "&geraetename=" + signInEncoded(text::prefixGraphemes(geraetename, 100));
    u.set_encoded_query(query);
    return u;
}

boost::urls::url BrowserSignIn::doneURL(const boost::urls::url& basis, bool ok)
{
    boost::urls::url u = append(basis, "konto/app-anmelden/fertig");
    if (!ok) u.set_encoded_query("ergebnis=fehler");
    return u;
}

bool BrowserSignIn::sameInConstantTime(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    unsigned char acc = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        acc |= static_cast<unsigned char>(static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
    return acc == 0;
}

std::optional<BrowserSignIn::Callback> BrowserSignIn::evaluateCallback(std::string_view requestRow,
                                                                       std::string_view expectedState)
{
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    while (at < requestRow.size()) {
        const std::size_t end = std::min(requestRow.find(' ', at), requestRow.size());
        if (end > at) pieces.push_back(requestRow.substr(at, end - at));
        at = end + 1;
    }
    if (pieces.size() < 2 || pieces[0] != "GET") return std::nullopt;
    const std::string whole = "http://127.0.0.1" + std::string(pieces[1]);
    auto parsed = boost::urls::parse_uri(whole);
    if (!parsed) return std::nullopt;
    const boost::urls::url_view u = *parsed;
    if (u.path() != urlPath) return std::nullopt;

    boost::urls::encoding_opts opts;
    opts.space_as_plus = false;
    std::vector<std::pair<std::string, std::string>> params;
    auto find = [&](std::string_view name) -> const std::string* {
        for (const auto& [k, v] : params)
            if (k == name) return &v;
        return nullptr;
    };
    if (u.has_query()) {
        for (auto p : u.params(opts)) {
            if (!find(p.key)) params.emplace_back(p.key, p.has_value ? p.value : std::string());
        }
    }
    if (const std::string* error = find("error")) return Callback::failure(*error);
    const std::string* state = find("state");
    if (!state || !sameInConstantTime(*state, expectedState)) return Callback::failure("state passt nicht");
    const std::string* code = find("code");
    if (!code || !code->starts_with(codePrefix) || text::graphemeCount(*code) > codeLengthMax)
        return Callback::failure("code fehlt");
    return Callback::code(*code);
}

std::string BrowserSignIn::failureText(const std::optional<std::string>& code,
                                       const std::optional<std::string>& message, int status)
{
    if (code == "code_ungueltig")
        return "Die Anmeldung ist nicht mehr gültig. Bitte noch einmal \u201eIm Browser anmelden\u201c klicken.";
    if (code == "abgelaufen")
        return "Die Anmeldung hat zu lange gedauert. Bitte noch einmal \u201eIm Browser anmelden\u201c klicken.";
    if (code == "kein_admin")
        return "Diesen Computer kann nur ein Admin der Gemeinde verbinden \u2013 bitte frag euren Admin.";
    if (status == 429) return "Zu viele Anmeldeversuche. Bitte eine Minute warten.";
    return "Anmeldung fehlgeschlagen (" + (message ? *message : "Antwort " + std::to_string(status)) + ").";
}

} // namespace kelvane
