/*
 * Works out which source the changes of one request are booked under. The signs are tried in a
 * fixed order and the first that fits wins: a named source, the /mcp path, the internal secret, a
 * bearer header, a token in the query. A request with none of them counts as mensch.
 */
#include "server/history/VerlaufQuelleMiddleware.hpp"

#include "core/control/Credentials.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

bool historyASCIIPrefix(std::string_view text, std::string_view lowerPrefix)
{
    return text.size() >= lowerPrefix.size() && equalsIgnoringCase(text.substr(0, lowerPrefix.size()), lowerPrefix);
}

} // namespace

VerlaufQuelle VerlaufQuelleMiddleware::quelle(const Request& request) const
{
    // An unknown name is no error; the request then goes through the checks below.
    if (auto named = request.header("X-Kelvane-Quelle")) {
        // The raw values are ASCII; any other spelling names no source.
        for (const auto& [value, raw] : json::EnumNames<VerlaufQuelle>::table)
            if (named->size() == raw.size() && equalsIgnoringCase(*named, raw)) return value;
    }
    if (request.path().starts_with("/mcp")) return VerlaufQuelle::mcp;
    // Without a configured secret this check is skipped, so an empty header can't match an empty
    // secret.
    if (auto intern = request.header("X-Kelvane-Intern");
        intern && !internGeheimnis.empty() && credentials::equalSecrets(*intern, internGeheimnis))
        return VerlaufQuelle::app;
    if (auto authorization = request.header("Authorization");
        authorization && historyASCIIPrefix(*authorization, "bearer "))
        return VerlaufQuelle::api;
    if (auto token = request.queryParameter("token"); token && !token->empty()) return VerlaufQuelle::api;
    return VerlaufQuelle::mensch;
}

} // namespace kelvane
