#pragma once

// The values the change history passes between its parts: who made a change, how an area's
// states are compared, the description of one change, the area itself, the recorded entry,
// the summary for observers and the failures of undo and redo. All are plain values that may
// cross threads; only the area holds operations.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/util/JSON.hpp"
#include "server/http/HTTPTypes.hpp"

namespace kelvane {

// Who made a change. The raw values are stored with every entry and sent to clients.
enum class HistorySource { human, mcp, claude, api, app };

template <> struct json::EnumNames<HistorySource> {
    static constexpr std::array<std::pair<HistorySource, std::string_view>, 5> table{{
        {HistorySource::human, "mensch"},
        {HistorySource::mcp, "mcp"},
        {HistorySource::claude, "claude"},
        {HistorySource::api, "api"},
        {HistorySource::app, "app"},
    }};
};

// "Mensch", "MCP", "Claude", "API", "App": the source as the undo log line names it.
std::string_view title(HistorySource source);

// The source of the changes a request makes. The change-source middleware binds it in the
// request's context; a request (or work outside any request) without a binding is `human`.
struct HistoryContext {
    static constexpr std::string_view key = "verlaufQuelle";
    static HistorySource source(const LiveRequestContext& context);
    static void bind(LiveRequestContext& context, HistorySource source);
};

// How the JSON states of an area are compared (the details are HistoryJSON's).
//
// An object compared key path by key path ("a.b"); an excluded path takes its subtree along.
// An array is one value at its path. `listen` names the paths whose value is a list of
// objects told apart by the text of one field (path to field): a change there is marked with
// the items it touched, so that edits of two items of one list stay two entries.
struct HistoryPart {
    std::set<std::string, std::less<>> exclude;
    std::map<std::string, std::string, std::less<>> listen = {};
};
// A list of objects, under the top-level key `path` or the whole state, matched by the text
// of their field `key` (lower-cased when `klein`). `fields` are top-level fields
// beside the list that are compared and restored too; `gross` are large item fields stored
// only when they changed.
struct HistoryList {
    std::optional<std::string> path;
    std::string key;
    bool klein = false;
    std::vector<std::string> fields;
    std::vector<std::string> gross;
};
// The whole state at once.
struct HistoryWhole {};
using HistoryKind = std::variant<HistoryPart, HistoryList, HistoryWhole>;

// One list item before and after a change; none on the side where it does not exist.
struct HistoryPair {
    std::optional<JSON> alt;
    std::optional<JSON> after;
};

// What changed, for an area's describer.
struct HistoryChange {
    // Changed key paths of a `teil` area, in the order found.
    std::vector<std::string> paths;
    // Changed items of a `liste` area.
    std::vector<HistoryPair> entries;
    // The before and after sides: the changed part (`teil`), the changed extra fields
    // (`liste`) or the whole document (`whole`).
    std::optional<JSON> alt;
    std::optional<JSON> after;
};

// One settings area as the history sees it. The operations may be called from any thread,
// also at the same time.
struct HistoryArea {
    // The current state as JSON bytes; none when it cannot be read now.
    using Reader = std::function<boost::asio::awaitable<std::optional<std::string>>()>;
    // Writes a stored state back; may fail.
    using Writer = std::function<boost::asio::awaitable<void>(std::string)>;
    using Describe = std::function<std::string(const HistoryChange&)>;

    std::string name;
    std::string title;
    HistoryKind art;
    Reader read;
    Writer write;
    // None: every change is described by `title`.
    Describe describer;

    std::string describe(const HistoryChange& change) const;
};

// One recorded change.
struct HistoryEntry {
    std::int64_t id = 0;
    // Seconds since 1970: when the entry was made, and when the last change merged into it.
    double time = 0;
    double refreshed = 0;
    std::string area;
    std::string was;
    HistorySource source = HistorySource::human;
    // Canonical JSON of the stored states (HistoryJSON).
    std::string alt;
    std::string after;
    // What the change touched; entries merge only when their signatures are equal.
    std::string signature;

    bool operator==(const HistoryEntry&) const = default;

    // "id", "zeit" (ISO 8601 UTC with milliseconds), "bereich", "was", "quelle"; "bereichTitel"
    // with a title; "alt" and "neu" parsed (null when they do not parse) with `withValues`.
    JSON json(const std::optional<std::string>& title, bool withValues) const;
};

// The summary observers receive.
struct HistoryState {
    // `was` of the entries the next undo and redo would take.
    std::optional<std::string> revoke;
    std::optional<std::string> repeat;
    std::int64_t steps = 0;
    std::int64_t version = 0;

    bool operator==(const HistoryState&) const = default;
};

// The failures of undo and redo; what() is the German text the client sees.
class HistoryError : public std::runtime_error {
public:
    enum class Kind { areaMissing, failed, busy };

    static HistoryError areaMissing(const std::string& name);
    static HistoryError failed(const std::string& text);
    static HistoryError busy();

    Kind kind() const noexcept { return kind_; }
    std::string_view description() const noexcept { return what(); }
    bool operator==(const HistoryError& other) const
    {
        return kind_ == other.kind_ && std::string_view(what()) == other.what();
    }

private:
    HistoryError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    Kind kind_;
};

// Seconds since 1970 as "yyyy-MM-ddTHH:mm:ss.SSSZ".
std::string historyTime(double seconds);

} // namespace kelvane
