/*
 * Derives the source of a request's changes from its headers, path and query, with the tests
 * ordered so that an explicit statement wins over the traces a client leaves.
 */
#include "server/history/HistorySourceMiddleware.hpp"

#include "core/control/Credentials.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// The size test keeps `substr` from comparing a shorter text; the blank in "bearer " belongs to
// the prefix.
bool historyASCIIPrefix(std::string_view text, std::string_view lowerPrefix)
{
    return text.size() >= lowerPrefix.size() && equalsIgnoringCase(text.substr(0, lowerPrefix.size()), lowerPrefix);
}

} // namespace

HistorySource HistorySourceMiddleware::source(const Request& request) const
{
    // An unknown name is not refused: the request falls through to the tests below.
    if (auto named = request.header("X-Kelvane-Quelle")) {
        // The raw values are ASCII; any other spelling names no source.
        for (const auto& [value, raw] : json::EnumNames<HistorySource>::table)
            if (named->size() == raw.size() && equalsIgnoringCase(*named, raw)) return value;
    }
    if (request.path().starts_with("/mcp")) return HistorySource::mcp;
    if (auto intern = request.header("X-Kelvane-Intern");
        intern && !internalSecret.empty() && credentials::equalSecrets(*intern, internalSecret))
        return HistorySource::app;
    if (auto authorization = request.header("Authorization");
        authorization && historyASCIIPrefix(*authorization, "bearer "))
        return HistorySource::api;
    if (auto token = request.queryParameter("token"); token && !token->empty()) return HistorySource::api;
    return HistorySource::human;
}

} // namespace kelvane
