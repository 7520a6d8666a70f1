#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/pipeline/PipelineEvent.hpp"
#include "core/pipeline/SessionInfo.hpp"

namespace kelvane {

// One message text, made once and shared by every connection that sends it.
using SharedText = std::shared_ptr<const std::string>;

// The texts made from one event, kept with it: most connections render an event the same
// way (every visitor of one language gets the same sentence), so a thousand of them share one
// render instead of making one each. Each text is keyed by what its connections have in
// common (a kind, a number such as a sentence time, a language code); whatever differs per
// connection stays with the connection. A copy starts empty: it is only a cache.
class RenderedTexts {
public:
    RenderedTexts() = default;
    RenderedTexts(const RenderedTexts&) noexcept {}
    RenderedTexts& operator=(const RenderedTexts&) noexcept
    {
        std::lock_guard lock(mutex_);
        entries_.clear();
        now_.reset();
        return *this;
    }

    // The moment the event is rendered at, one for all connections: the first caller's.
    double now(double callerNow) const
    {
        std::lock_guard lock(mutex_);
        if (!now_) now_ = callerNow;
        return *now_;
    }

    // The text under the key, made by `make()` (a std::string) the first time it is asked for.
    template <class Make> SharedText text(int kind, double number, std::string_view name, Make&& make) const
    {
        const auto bits = std::bit_cast<std::uint64_t>(number);
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_)
            if (e.kind == kind && e.number == bits && e.name == name) return e.text;
        auto made = std::make_shared<const std::string>(make());
        entries_.push_back(Entry{kind, bits, std::string(name), made});
        return made;
    }

private:
    struct Entry {
        int kind;
        std::uint64_t number;
        std::string name;
        SharedText text;
    };
    mutable std::mutex mutex_;
    mutable std::optional<double> now_;
    mutable std::vector<Entry> entries_;
};

// What the broadcaster hands to every event connection.
struct ServerEvent {
    struct Status {
        SessionInfo value;
    };
    // A complete JSON message text made by its sender (the coupling hub), passed on unchanged.
    struct Zeile {
        std::string text;
    };
    struct Reload {};

    ServerEvent(PipelineEvent event) : value(std::move(event)) {}
    ServerEvent(Status status) : value(std::move(status)) {}
    ServerEvent(Zeile zeile) : value(std::move(zeile)) {}
    ServerEvent(Reload reload) : value(reload) {}

    std::variant<PipelineEvent, Status, Zeile, Reload> value;
    // Filled by the connections that render this event.
    RenderedTexts rendered;
};

// One event, made once and shared by every subscriber's buffer.
using SharedServerEvent = std::shared_ptr<const ServerEvent>;

} // namespace kelvane
