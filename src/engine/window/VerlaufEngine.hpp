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
struct AppVerlaufStand {
    std::optional<std::string> widerrufen;
    std::optional<std::string> wiederholen;
    bool operator==(const AppVerlaufStand&) const = default;
};

struct AppVerlaufErgebnis {
    bool ok = false;
    // What was undone or redone, why nothing happened, or the failure.
    std::string hinweis;
    // The area the step changed; absent when no step was carried out.
    std::optional<std::string> bereich;
    bool operator==(const AppVerlaufErgebnis&) const = default;
};

class VerlaufEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~VerlaufEngine() = default;

    // The default stream ends at once.
    virtual Task<AsyncStream<AppVerlaufStand>> verlaufBeobachten();
    virtual Task<AppVerlaufErgebnis> rueckgaengig();
    virtual Task<AppVerlaufErgebnis> wiederholen();
};

using VerlaufEnginePtr = std::shared_ptr<VerlaufEngine>;

} // namespace kelvane
