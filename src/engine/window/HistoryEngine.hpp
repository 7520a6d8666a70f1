#pragma once

// The change history as the desk's Undo and Redo drive it: what the next step of each would do,
// and the steps. The defaults answer as an engine without a history: nothing to undo or redo.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/util/AsyncStream.hpp"

namespace kelvane {

// What Undo and Redo would do next: the titles of those changes, absent when there is none.
struct AppHistoryState {
    std::optional<std::string> revoke;
    std::optional<std::string> repeat;
    bool operator==(const AppHistoryState&) const = default;
};

struct AppHistoryResult {
    bool ok = false;
    // What was undone or redone, why nothing happened, or the failure.
    std::string hint;
    // The area the step changed; absent when no step was carried out.
    std::optional<std::string> area;
    bool operator==(const AppHistoryResult&) const = default;
};

class HistoryEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~HistoryEngine() = default;

    // The default stream ends at once.
    virtual Task<AsyncStream<AppHistoryState>> historyWatch();
    virtual Task<AppHistoryResult> undo();
    virtual Task<AppHistoryResult> repeat();
};

using HistoryEnginePtr = std::shared_ptr<HistoryEngine>;

} // namespace kelvane
