/*
 * Keeps changes to named areas in two lists, undoable and redoable, and moves an entry from one to
 * the other when it is undone or repeated. The coroutines first fetch one strand and do their work
 * on the lists, version and observers there, without a lock; the areas and the log callback have a
 * mutex instead. After a change, hold reads the area again and hands both states to recordChange,
 * which stores only their difference. step writes an entry's old or new data through the area and
 * moves the entry only when that succeeded. Changes to the lists end in report, which feeds the
 * watchers.
 */
#include "server/history/History.hpp"

#include <algorithm>

#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/util/StrandEntry.hpp"
#include "server/history/HistoryJSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

// A limit of 0 or less becomes 1, so the newest change always has room; a null clock is replaced
// by a WallClock.
History::History(int limit, ClockPtr clock)
    : limit_(std::max(limit, 1)), clock_(clock ? std::move(clock) : std::make_shared<WallClock>())
{
}

History::History(asio::any_io_executor executor, int limit, ClockPtr clock) : History(limit, std::move(clock))
{
    strand_ = asio::make_strand(executor);
}

History::~History() = default;

void History::connect(std::vector<HistoryArea> areas)
{
    std::lock_guard lock(areasMutex_);
    for (auto& area : areas) {
        // Copied before the area is moved from: both are arguments of one call, whose evaluation
        // order is not fixed.
        auto name = area.name;
        areas_.insert_or_assign(std::move(name), std::make_shared<const HistoryArea>(std::move(area)));
    }
}

// Recorded entries of the area stay in the lists; undoing one then throws areaMissing until an
// area of that name is connected again.
void History::disconnect(std::string_view name)
{
    std::lock_guard lock(areasMutex_);
    if (auto found = areas_.find(name); found != areas_.end()) areas_.erase(found);
}

// The shared pointer keeps the area alive for a caller that is still reading or writing it while
// it is disconnected or replaced.
std::shared_ptr<const HistoryArea> History::findArea(std::string_view name) const
{
    std::lock_guard lock(areasMutex_);
    auto found = areas_.find(name);
    if (found == areas_.end()) return nullptr;
    return found->second;
}

std::vector<std::string> History::areaNames() const
{
    std::lock_guard lock(areasMutex_);
    std::vector<std::string> names;
    for (const auto& [name, area] : areas_) names.push_back(name);
    return names;
}

void History::setLog(std::function<void(const std::string&)> log)
{
    std::lock_guard lock(areasMutex_);
    log_ = std::move(log);
}

void History::warn(const std::string& text) const
{
    // The callback is copied and called outside the lock, so it may itself call setLog or connect
    // without a deadlock.
    std::function<void(const std::string&)> log;
    {
        std::lock_guard lock(areasMutex_);
        log = log_;
    }
    if (log) log(text);
}

asio::awaitable<asio::any_io_executor> History::strandExecutor()
{
    auto here = co_await asio::this_coro::executor;
    asio::any_io_executor strand;
    {
        std::lock_guard lock(strandMutex_);
        // Without an executor from the constructor, the first caller's executor decides the
        // strand, and later calls get the same one. The lock ends before the coroutine can
        // suspend.
        if (!strand_) strand_ = asio::make_strand(here);
        strand = *strand_;
    }
    co_return strand;
}

asio::awaitable<std::optional<std::string>> History::areaState(std::shared_ptr<const HistoryArea> area)
{
    if (!area->read) co_return std::nullopt;
    try {
        co_return co_await area->read();
    } catch (const std::exception&) {
        // The change itself goes ahead and reports its own failures; it is only not recorded.
        warn("Verlauf: " + area->title + " nicht lesbar: " + HistoryJSON::failureText(std::current_exception()));
    }
    co_return std::nullopt;
}

// To be called after the change, with the state read before it. If either state is missing nothing
// is recorded, and a failure to record is only logged, because the change itself has already
// happened.
asio::awaitable<void> History::hold(std::shared_ptr<const HistoryArea> area, std::optional<std::string> before,
                                    std::optional<std::string> was, std::optional<HistorySource> source)
{
    if (!before) co_return;
    auto after = co_await areaState(area);
    if (!after) co_return;
    const double at = now();
    try {
        auto record = recordChange(area->name, std::move(*before), std::move(*after), std::move(was),
                                   source.value_or(HistorySource::human), at);
        co_await std::move(record);
    } catch (const std::exception& e) {
        warn("Verlauf: Änderung an " + area->title + " nicht aufgezeichnet: " + e.what());
    }
}

asio::awaitable<std::optional<HistoryEntry>> History::recordChange(std::string area, std::string before,
                                                                   std::string after, std::optional<std::string> was,
                                                                   HistorySource source, double now)
{
    auto strand = co_await strandExecutor();
    // The operation takes its strings by value, so its coroutine frame owns them when it runs
    // later on the strand.
    auto op = recordHere(std::move(area), std::move(before), std::move(after), std::move(was), source, now);
    co_return co_await enterStrand(strand, std::move(op));
}

asio::awaitable<std::optional<HistoryEntry>> History::undo()
{
    auto strand = co_await strandExecutor();
    auto op = step(true);
    co_return co_await enterStrand(strand, std::move(op));
}

asio::awaitable<std::optional<HistoryEntry>> History::repeat()
{
    auto strand = co_await strandExecutor();
    auto op = step(false);
    co_return co_await enterStrand(strand, std::move(op));
}

asio::awaitable<HistoryState> History::state()
{
    // Limit 0 copies no entries, only the summary.
    auto both = co_await stateAndEntries(0);
    co_return both.first;
}

asio::awaitable<History::Entries> History::entries(int limit)
{
    auto both = co_await stateAndEntries(limit);
    co_return std::move(both.second);
}

// Both parts are read in one visit to the strand, so no change can fall between them.
asio::awaitable<std::pair<HistoryState, History::Entries>> History::stateAndEntries(int limit)
{
    auto strand = co_await strandExecutor();
    auto op = readHere(limit);
    co_return co_await enterStrand(strand, std::move(op));
}

asio::awaitable<AsyncStream<HistoryState>> History::watch()
{
    auto strand = co_await strandExecutor();
    auto op = watchHere();
    co_return co_await enterStrand(strand, std::move(op));
}

asio::awaitable<void> History::clear()
{
    auto strand = co_await strandExecutor();
    auto op = clearHere();
    co_await enterStrand(strand, std::move(op));
}

// On the strand.

asio::awaitable<std::optional<HistoryEntry>> History::recordHere(std::string area, std::string before,
                                                                 std::string after, std::optional<std::string> was,
                                                                 HistorySource source, double now)
{
    // recordNow never suspends, so no other work on the strand sees the lists half changed.
    co_return recordNow(area, before, after, was, source, now);
}

std::optional<HistoryEntry> History::recordNow(const std::string& areaName, const std::string& before,
                                               const std::string& after, const std::optional<std::string>& was,
                                               HistorySource source, double now)
{
    auto area = findArea(areaName);
    if (!area) return std::nullopt;
    auto difference = HistoryJSON::difference(area->art, before, after);
    if (!difference) return std::nullopt;
    std::string text = was ? *was : area->describe(difference->change);

    // A quick series of like changes becomes one entry. The window runs from the last refresh, not
    // from the first change, so a steady series keeps merging. With something left to repeat there
    // is no merge, because a new change must clear that list.
    if (redoable_.empty() && !undoable_.empty()) {
        const auto& newest = undoable_.back();
        // A negative interval (the clock went back) merges too.
        if (newest.area == areaName && newest.source == source && newest.signature == difference->signature &&
            now - newest.refreshed < summarise) {
            // The merged entry keeps the first change's id, time and old data and takes only the
            // newest data: 1→2 followed by 2→3 becomes 1→3, while 1→2 followed by 2→1 disappears.
            HistoryEntry merged = newest;
            undoable_.pop_back();
            merged.after = std::move(difference->after);
            merged.refreshed = now;
            merged.was = std::move(text);
            // Changed and changed back: nothing is left to undo.
            const bool cancelledOut = HistoryJSON::sameData(merged.alt, merged.after);
            if (!cancelledOut) undoable_.push_back(merged);
            report();
            if (cancelledOut) return std::nullopt;
            return merged;
        }
    }

    HistoryEntry entry;
    entry.id = next_++;
    entry.time = now;
    entry.refreshed = now;
    entry.area = areaName;
    entry.was = std::move(text);
    entry.source = source;
    entry.alt = std::move(difference->alt);
    entry.after = std::move(difference->after);
    entry.signature = std::move(difference->signature);
    undoable_.push_back(entry);
    // Drops the oldest entries from the front; with a limit of 50, the 51st entry pushes out the
    // first.
    if (undoable_.size() > static_cast<std::size_t>(limit_))
        undoable_.erase(undoable_.begin(), undoable_.end() - static_cast<std::ptrdiff_t>(limit_));
    // The undone steps belong to a state that this change has replaced, so they can no longer be
    // repeated.
    redoable_.clear();
    report();
    return entry;
}

asio::awaitable<std::optional<HistoryEntry>> History::step(bool undoing)
{
    // The strand alone does not keep two steps apart: while one waits for its area to write,
    // another can start. The flag refuses that one.
    if (busy_) throw HistoryError::busy();
    auto& from = undoing ? undoable_ : redoable_;
    auto& to = undoing ? redoable_ : undoable_;
    if (from.empty()) co_return std::nullopt;
    // A copy, since recording during the write may reallocate or trim the list.
    const HistoryEntry entry = from.back();
    auto area = findArea(entry.area);
    if (!area) throw HistoryError::areaMissing(entry.area);

    busy_ = true;
    // Undoing writes the old data and expects the new data to be in place; repeating swaps the
    // two.
    std::string target = undoing ? entry.alt : entry.after;
    std::string expected = undoing ? entry.after : entry.alt;
    std::exception_ptr failure;
    try {
        co_await apply(area, std::move(target), std::move(expected));
    } catch (...) {
        // The exception is kept so that busy_ is reset on failure too; otherwise every later step
        // would be refused. The entry then stays in its list.
        failure = std::current_exception();
    }
    busy_ = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const HistoryError&) {
            // A HistoryError already carries its meaning and passes unchanged; others are wrapped
            // with the entry's text.
            throw;
        } catch (...) {
            const std::string action = undoing ? "rückgängig machen" : "wiederholen";
            throw HistoryError::failed(entry.was + " ließ sich nicht " + action + ": " +
                                       HistoryJSON::failureText(failure));
        }
    }

    // The lists may have changed while the area wrote; the entry is found again by its number.
    auto found = std::find_if(from.rbegin(), from.rend(), [&](const HistoryEntry& e) { return e.id == entry.id; });
    // A reverse iterator's base lies one element further on, so next(found).base() points at the
    // found entry itself: for the last of three, index 2.
    if (found != from.rend()) from.erase(std::next(found).base());
    to.push_back(entry);
    report();
    co_return entry;
}

asio::awaitable<void> History::apply(std::shared_ptr<const HistoryArea> area, std::string target, std::string expected)
{
    // A list area is rewritten as a whole: the current list is read first and only this entry's
    // change is applied to it, so later changes to other items can survive. Without a readable
    // state there is nothing to apply it to.
    if (const auto* list = std::get_if<HistoryList>(&area->art)) {
        std::optional<std::string> current;
        if (area->read) current = co_await area->read();
        if (!current) throw HistoryError::areaMissing(area->name);
        std::string next = HistoryJSON::listApply(*current, *list, target, expected);
        co_await area->write(std::move(next));
        co_return;
    }
    // A partial document holds only what the entry changed; the writer merges it.
    co_await area->write(std::move(target));
}

asio::awaitable<std::pair<HistoryState, History::Entries>> History::readHere(int limit)
{
    auto both = std::make_pair(stateNow(), entriesNow(limit));
    co_return both;
}

asio::awaitable<AsyncStream<HistoryState>> History::watchHere()
{
    auto [stream, feed] = AsyncStream<HistoryState>::makeStream(AsyncStream<HistoryState>::Buffering::newest(1));
    // Yielded before registering, so a new watcher gets the current state at once. The buffer
    // holds one state, so a slow watcher skips to the newest.
    feed.yield(stateNow());
    // A stream whose consumer went away is dropped at the next notification.
    observer_.emplace(nextObserver_++, std::move(feed));
    co_return std::move(stream);
}

asio::awaitable<void> History::clearHere()
{
    // The id counter and the version run on, so ids are not reused after clearing.
    undoable_.clear();
    redoable_.clear();
    report();
    co_return;
}

HistoryState History::stateNow() const
{
    HistoryState s;
    if (!undoable_.empty()) s.revoke = undoable_.back().was;
    if (!redoable_.empty()) s.repeat = redoable_.back().was;
    s.steps = static_cast<std::int64_t>(undoable_.size());
    s.version = version_;
    return s;
}

History::Entries History::entriesNow(int limit) const
{
    // A negative limit counts as 0. The limit holds for each list on its own, newest first:
    // entries 1, 2, 3 with limit 2 give 3, 2.
    const auto keep = static_cast<std::size_t>(std::max(limit, 0));
    auto newest = [keep](const std::vector<HistoryEntry>& list) {
        std::vector<HistoryEntry> out;
        for (auto it = list.rbegin(); it != list.rend() && out.size() < keep; ++it) out.push_back(*it);
        return out;
    };
    return Entries{newest(undoable_), newest(redoable_)};
}

void History::report()
{
    // Raised before the summary is taken, so watchers receive the new number.
    ++version_;
    const auto summary = stateNow();
    for (auto it = observer_.begin(); it != observer_.end();) {
        if (it->second.yield(summary) == AsyncStream<HistoryState>::YieldResult::terminated)
            it = observer_.erase(it);
        else
            ++it;
    }
}

} // namespace kelvane
