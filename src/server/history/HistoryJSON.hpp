#pragma once

// What changed between two JSON states of an area, the states the history stores for undo
// and redo, and how a stored list state goes back into a newer list. Pure functions.
//
// Canonical bytes: compact JSON, keys sorted, slashes not escaped, bare top-level values
// allowed; a value that cannot be written is "null". Two values are equal when their
// canonical bytes are. Keys whose lower-cased name contains one of `secretWords` never
// enter a stored state.

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/history/HistoryRecords.hpp"

namespace kelvane {

struct HistoryJSON {
    static const std::vector<std::string>& secretWords();

    struct Difference {
        // Canonical bytes of the states as stored: undo writes `alt`, redo `after`.
        std::string alt;
        std::string after;
        std::string signature;
        HistoryChange change;
    };

    // None when either state is no JSON or nothing recordable changed.
    static std::optional<Difference> difference(const HistoryKind& art, std::string_view before,
                                                std::string_view after);

    // The current state `state` with the stored list state `target` restored and the items of
    // `path` (the state being left) taken out. Throws HistoryError "Stand nicht lesbar" when
    // `state` or its list cannot be read; an unreadable `target` or `path` reads as empty.
    static std::string listApply(std::string_view state, const HistoryList& itemList, std::string_view target,
                                 std::string_view path);

    // Both parse to equal values; two unparsable buffers are equal too.
    static bool sameData(std::string_view a, std::string_view b);
    static std::string data(const JSON& value);
    // None (a missing value) is equal only to none; JSON null is a value.
    static bool same(const JSON* a, const JSON* b);
    static bool same(const std::optional<JSON>& a, const std::optional<JSON>& b);
    // Parses a document, bare top-level values allowed; none when it is no JSON.
    static std::optional<JSON> read(std::string_view bytes);

    // The changed parts of `alt` and `after` below `path`, mirroring the nesting down to each
    // changed value; appends the changed paths to `paths`. None when nothing changed.
    static std::optional<std::pair<JSON, JSON>> partDifference(const JSON* alt, const JSON* after,
                                                               const std::string& path,
                                                               const std::set<std::string, std::less<>>& exclude,
                                                               std::vector<std::string>& paths);
    static std::optional<Difference> listenDifference(const JSON& alt, const JSON& after, const HistoryList& itemList);
    // The item list (an array of objects) of a document: the document itself without `path`,
    // else its member `path`; none otherwise.
    static const JSON* itemList(const JSON& document, const std::optional<std::string>& path);
    static JSON withoutSecrets(const JSON& value);
    static bool isSecret(std::string_view key);
    // The failure's own text (a HistoryError's, a ControllerError's, an HTTPError's message),
    // else what() of any other exception.
    static std::string failureText(std::exception_ptr failure);
};

} // namespace kelvane
