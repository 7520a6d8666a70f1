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

#include "core/records/PipelineEvent.hpp"
#include "core/records/SessionInfo.hpp"

namespace kelvane {

// One message text, made once and shared by every connection that sends it.
using SharedText = std::shared_ptr<const std::string>;

// The texts made from one event, kept with it: most connections render an event the same
// way (every visitor of one language gets the same sentence), so a thousand of them share one
// render instead of making one each. Each text is keyed by what its connections have in
// common (a kind, a number such as a sentence time, a language code); whatever differs per
// connection stays with the connection. A copy starts empty: it is only a cache.
//
// A cache may be backed by another (the event's own): it then keeps what it finds there, so
// a network loop that walks its phones asks only a cache of its own, while the texts and
// frames are still made once for all loops. A backed cache belongs to the one thread that
// walks with it (under its loop's lock) and takes no lock of its own: the three a phone cost,
// uncontended as they were, showed in the walk's profile at 20 000 phones. What it keeps from
// its backing carries a count of its own: every phone's write takes and drops a reference to
// its texts and frames, and on the count they share, the loops walking at once on their cores
// took the line from each other at every phone.
class RenderedTexts {
public:
    RenderedTexts() = default;
    explicit RenderedTexts(const RenderedTexts* backing) : backing_(backing) {}
    RenderedTexts(const RenderedTexts&) noexcept {}
    RenderedTexts& operator=(const RenderedTexts&) noexcept
    {
        std::lock_guard lock(mutex_);
        entries_.clear();
        frames_.clear();
        now_.reset();
        backing_ = nullptr;
        return *this;
    }

    // The moment the event is rendered at, one for all connections: the first caller's.
    double now(double callerNow) const
    {
        auto lock = lockUnlessBacked();
        if (!now_) now_ = backing_ ? backing_->now(callerNow) : callerNow;
        return *now_;
    }

    // The text under the key, made by `make()` (a std::string) the first time it is asked for.
    template <class Make> SharedText text(int kind, double number, std::string_view name, Make&& make) const
    {
        const auto bits = std::bit_cast<std::uint64_t>(number);
        auto lock = lockUnlessBacked();
        for (const auto& e : entries_)
            if (e.kind == kind && e.number == bits && e.name == name) return e.text;
        auto made = backing_ ? countOfItsOwn(backing_->text(kind, number, name, std::forward<Make>(make)))
                             : std::make_shared<const std::string>(make());
        entries_.push_back(Entry{kind, bits, std::string(name), made});
        return made;
    }

    // The wire form of `text` (a frame, header and all), made by `make(text)` once per text:
    // every socket that sends the text sends this one buffer.
    template <class Make> SharedText frame(const SharedText& text, Make&& make) const
    {
        auto lock = lockUnlessBacked();
        for (const auto& [t, f] : frames_)
            if (t == text) return f;
        auto made = backing_ ? countOfItsOwn(backing_->frame(text, std::forward<Make>(make))) : make(*text);
        frames_.emplace_back(text, made);
        return made;
    }

private:
    // The same text, held through a count that only this cache's copies change.
    static SharedText countOfItsOwn(SharedText shared)
    {
        auto holder = std::make_shared<const SharedText>(std::move(shared));
        const std::string* text = holder->get();
        return SharedText(std::move(holder), text);
    }

    std::unique_lock<std::mutex> lockUnlessBacked() const
    {
        return backing_ ? std::unique_lock<std::mutex>(mutex_, std::defer_lock) : std::unique_lock<std::mutex>(mutex_);
    }

    struct Entry {
        int kind;
        std::uint64_t number;
        std::string name;
        SharedText text;
    };
    mutable std::mutex mutex_;
    mutable std::optional<double> now_;
    mutable std::vector<Entry> entries_;
    // Held with their texts, so a text's address names it while it is here.
    mutable std::vector<std::pair<SharedText, SharedText>> frames_;
    const RenderedTexts* backing_ = nullptr;
};

// What the broadcaster hands to every event connection.
struct ServerEvent {
    struct Status {
        SessionInfo value;
    };
    // A complete JSON message text made by its sender (the coupling hub), passed on unchanged.
    struct Line {
        std::string text;
    };
    struct Reload {};

    ServerEvent(PipelineEvent event) : value(std::move(event)) {}
    ServerEvent(Status status) : value(std::move(status)) {}
    ServerEvent(Line row) : value(std::move(row)) {}
    ServerEvent(Reload reload) : value(reload) {}

    std::variant<PipelineEvent, Status, Line, Reload> value;
    // Filled by the connections that render this event.
    RenderedTexts rendered;
};

// One event, made once and shared by every subscriber's buffer.
using SharedServerEvent = std::shared_ptr<const ServerEvent>;

} // namespace kelvane
