#pragma once

// The change history of the server's settings areas: every change made over the web runs
// through `recorded` under the name of the area it changes, so that it can be undone and redone.
//
// Request-scoped values travel in the request context, so the source of a change is read
// from the request (`HistoryContext::source`) and handed to `recorded` by the route.
//
// Thread safety: the area table has a lock of its own (`connect`, `findArea`,
// `areaNames` may be called anywhere without awaiting). Everything else (the undo and
// redo lists, the counters, the busy flag, the observers) belongs to the history's strand;
// the awaitable operations run there one at a time. An undo or redo suspends on the strand
// while the area writes, so recordings and summaries can run meanwhile; a second step then
// fails with `HistoryError::busy`.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/records/Clock.hpp"
#include "core/util/AsyncStream.hpp"
#include "server/history/HistoryRecords.hpp"

namespace kelvane {

class History : public std::enable_shared_from_this<History> {
public:
    static constexpr int standardLimit = 200;
    // Consecutive changes of one thing by one source merge while each follows the previous
    // one within this many seconds.
    static constexpr double summarise = 2.0;

    // Keeps at most max(maxEntries, 1) entries to undo. Without an executor the strand lies on the
    // executor of the first caller.
    explicit History(int maxEntries = standardLimit, ClockPtr clock = nullptr);
    History(boost::asio::any_io_executor executor, int maxEntries = standardLimit, ClockPtr clock = nullptr);
    ~History();

    int maxEntries() const { return limit_; }

    // Areas.
    // An area whose name is already registered replaces the earlier one.
    void connect(std::vector<HistoryArea> areas);
    // Takes the area of that name out, for an owner that goes away; its entries stay listed,
    // and undoing them fails until an area of that name is connected again.
    void disconnect(std::string_view name);
    // The registered area of that name, or none.
    std::shared_ptr<const HistoryArea> findArea(std::string_view name) const;
    // Sorted ascending.
    std::vector<std::string> areaNames() const;
    // Where failures of reading an area go (none: nowhere). The server sets its log.
    void setLog(std::function<void(const std::string&)> log);

    // Runs `change` and, when an area of that name is registered, records the difference of
    // its state before and after as one entry with `source` (or `human`). A failure of the
    // change passes through unchanged and records nothing; recording itself never fails.
    template <class T> boost::asio::awaitable<T> recorded(std::string name, std::optional<std::string> was,
                                                          std::optional<HistorySource> source,
                                                          std::function<boost::asio::awaitable<T>()> change)
    {
        auto area = findArea(name);
        if (!area) {
            if constexpr (std::is_void_v<T>) {
                co_await change();
                co_return;
            } else {
                co_return co_await change();
            }
        }
        std::optional<std::string> before = co_await areaState(area);
        if constexpr (std::is_void_v<T>) {
            co_await change();
            co_await hold(area, std::move(before), std::move(was), source);
        } else {
            T result = co_await change();
            co_await hold(area, std::move(before), std::move(was), source);
            co_return result;
        }
    }

    // Records one change of `area` from the given states; none when the area is not
    // registered, a state is no JSON or nothing recordable changed, or when the change merged
    // into the newest entry and cancelled it out.
    boost::asio::awaitable<std::optional<HistoryEntry>> recordChange(std::string findArea, std::string before,
                                                                     std::string after, std::optional<std::string> was,
                                                                     HistorySource source, double now);

    // The undone or redone entry; none when there is nothing to do. Failures are HistoryError,
    // after which both lists are as before.
    boost::asio::awaitable<std::optional<HistoryEntry>> undo();
    boost::asio::awaitable<std::optional<HistoryEntry>> repeat();

    struct Entries {
        // Newest first: the first of `undoable` is what the next undo reverts, the first of `redoable`
        // what the next redo re-applies.
        std::vector<HistoryEntry> undoable;
        std::vector<HistoryEntry> redoable;
    };
    boost::asio::awaitable<HistoryState> state();
    // The `limit` newest entries of each list; a negative limit counts as 0.
    boost::asio::awaitable<Entries> entries(int limit);
    // Both in one turn of the strand, so that they describe one moment.
    boost::asio::awaitable<std::pair<HistoryState, Entries>> stateAndEntries(int limit);
    // A stream of summaries that starts with the current one and keeps only the newest
    // undelivered one.
    boost::asio::awaitable<AsyncStream<HistoryState>> watch();
    // Empties both lists; entry numbers are never given twice.
    boost::asio::awaitable<void> clear();

    // The history's clock, for callers that record with `recordChange`.
    double now() const { return clock_->now(); }

private:
    boost::asio::awaitable<boost::asio::any_io_executor> strandExecutor();
    // The state of an area, or none when it cannot be read (logged).
    boost::asio::awaitable<std::optional<std::string>> areaState(std::shared_ptr<const HistoryArea> area);
    // The recording half of `recorded`, after the change succeeded.
    boost::asio::awaitable<void> hold(std::shared_ptr<const HistoryArea> area, std::optional<std::string> before,
                                      std::optional<std::string> was, std::optional<HistorySource> source);
    void warn(const std::string& text) const;

    // On the strand.
    boost::asio::awaitable<std::optional<HistoryEntry>> recordHere(std::string findArea, std::string before,
                                                                   std::string after, std::optional<std::string> was,
                                                                   HistorySource source, double now);
    boost::asio::awaitable<std::optional<HistoryEntry>> step(bool undoing);
    boost::asio::awaitable<void> apply(std::shared_ptr<const HistoryArea> area, std::string target,
                                       std::string expected);
    boost::asio::awaitable<std::pair<HistoryState, Entries>> readHere(int limit);
    boost::asio::awaitable<AsyncStream<HistoryState>> watchHere();
    boost::asio::awaitable<void> clearHere();
    std::optional<HistoryEntry> recordNow(const std::string& findArea, const std::string& before,
                                          const std::string& after, const std::optional<std::string>& was,
                                          HistorySource source, double now);
    HistoryState stateNow() const;
    Entries entriesNow(int limit) const;
    void report();

    const int limit_;
    const ClockPtr clock_;

    mutable std::mutex areasMutex_;
    std::map<std::string, std::shared_ptr<const HistoryArea>, std::less<>> areas_;
    std::function<void(const std::string&)> log_;

    std::mutex strandMutex_;
    std::optional<boost::asio::any_io_executor> strand_;

    // On the strand.
    std::vector<HistoryEntry> undoable_;
    std::vector<HistoryEntry> redoable_;
    std::int64_t next_ = 1;
    std::int64_t version_ = 0;
    bool busy_ = false;
    std::uint64_t nextObserver_ = 1;
    std::map<std::uint64_t, AsyncStream<HistoryState>::Continuation> observer_;
};

using HistoryPtr = std::shared_ptr<History>;

} // namespace kelvane
