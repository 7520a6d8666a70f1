#include "server/history/History.hpp"

#include <algorithm>

#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/util/StrandEntry.hpp"
#include "server/history/HistoryJSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

History::History(int grenze, ClockPtr clock)
    : limit_(std::max(grenze, 1)), clock_(clock ? std::move(clock) : std::make_shared<WallClock>())
{
}

History::History(asio::any_io_executor executor, int grenze, ClockPtr clock) : History(grenze, std::move(clock))
{
    strand_ = asio::make_strand(executor);
}

History::~History() = default;

void History::connect(std::vector<HistoryArea> areas)
{
    std::lock_guard lock(areasMutex_);
    for (auto& area : areas) {
        auto name = area.name;
        areas_.insert_or_assign(std::move(name), std::make_shared<const HistoryArea>(std::move(area)));
    }
}

void History::disconnect(std::string_view name)
{
    std::lock_guard lock(areasMutex_);
    if (auto found = areas_.find(name); found != areas_.end()) areas_.erase(found);
}

std::shared_ptr<const HistoryArea> History::bereich(std::string_view name) const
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
        if (!strand_) strand_ = asio::make_strand(here);
        strand = *strand_;
    }
    co_return strand;
}

asio::awaitable<std::optional<std::string>> History::zustand(std::shared_ptr<const HistoryArea> area)
{
    if (!area->lesen) co_return std::nullopt;
    try {
        co_return co_await area->lesen();
    } catch (const std::exception&) {
        // The change itself goes ahead and reports its own failures; it is only not recorded.
        warn("Verlauf: " + area->titel + " nicht lesbar: " + HistoryJSON::failureText(std::current_exception()));
    }
    co_return std::nullopt;
}

asio::awaitable<void> History::hold(std::shared_ptr<const HistoryArea> area, std::optional<std::string> vorher,
                                    std::optional<std::string> was, std::optional<HistorySource> quelle)
{
    if (!vorher) co_return;
    auto nachher = co_await zustand(area);
    if (!nachher) co_return;
    const double now = jetzt();
    try {
        auto record = aufzeichnen(area->name, std::move(*vorher), std::move(*nachher), std::move(was),
                                  quelle.value_or(HistorySource::human), now);
        co_await std::move(record);
    } catch (const std::exception& e) {
        warn("Verlauf: Änderung an " + area->titel + " nicht aufgezeichnet: " + e.what());
    }
}

asio::awaitable<std::optional<HistoryEntry>> History::aufzeichnen(std::string bereich, std::string vorher,
                                                                  std::string nachher, std::optional<std::string> was,
                                                                  HistorySource quelle, double jetzt)
{
    auto strand = co_await strandExecutor();
    auto op = recordHere(std::move(bereich), std::move(vorher), std::move(nachher), std::move(was), quelle, jetzt);
    co_return co_await enterStrand(strand, std::move(op));
}

asio::awaitable<std::optional<HistoryEntry>> History::rueckgaengig()
{
    auto strand = co_await strandExecutor();
    auto op = schritt(true);
    co_return co_await enterStrand(strand, std::move(op));
}

asio::awaitable<std::optional<HistoryEntry>> History::repeat()
{
    auto strand = co_await strandExecutor();
    auto op = schritt(false);
    co_return co_await enterStrand(strand, std::move(op));
}

asio::awaitable<HistoryState> History::stand()
{
    auto both = co_await stateAndEntries(0);
    co_return both.first;
}

asio::awaitable<History::Entries> History::eintraege(int limit)
{
    auto both = co_await stateAndEntries(limit);
    co_return std::move(both.second);
}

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

asio::awaitable<void> History::leeren()
{
    auto strand = co_await strandExecutor();
    auto op = clearHere();
    co_await enterStrand(strand, std::move(op));
}

// On the strand.

asio::awaitable<std::optional<HistoryEntry>> History::recordHere(std::string bereich, std::string vorher,
                                                                 std::string nachher, std::optional<std::string> was,
                                                                 HistorySource quelle, double jetzt)
{
    co_return recordNow(bereich, vorher, nachher, was, quelle, jetzt);
}

std::optional<HistoryEntry> History::recordNow(const std::string& areaName, const std::string& vorher,
                                               const std::string& nachher, const std::optional<std::string>& was,
                                               HistorySource quelle, double jetzt)
{
    auto area = bereich(areaName);
    if (!area) return std::nullopt;
    auto difference = HistoryJSON::difference(area->art, vorher, nachher);
    if (!difference) return std::nullopt;
    std::string text = was ? *was : area->describe(difference->change);

    if (before_.empty() && !rueck_.empty()) {
        const auto& newest = rueck_.back();
        // A negative interval (the clock went back) merges too.
        if (newest.bereich == areaName && newest.quelle == quelle && newest.signatur == difference->signatur &&
            jetzt - newest.refreshed < summarise) {
            HistoryEntry merged = newest;
            rueck_.pop_back();
            merged.neu = std::move(difference->neu);
            merged.refreshed = jetzt;
            merged.was = std::move(text);
            // Changed and changed back: nothing is left to undo.
            const bool cancelledOut = HistoryJSON::sameData(merged.alt, merged.neu);
            if (!cancelledOut) rueck_.push_back(merged);
            report();
            if (cancelledOut) return std::nullopt;
            return merged;
        }
    }

    HistoryEntry entry;
    entry.id = next_++;
    entry.zeit = jetzt;
    entry.refreshed = jetzt;
    entry.bereich = areaName;
    entry.was = std::move(text);
    entry.quelle = quelle;
    entry.alt = std::move(difference->alt);
    entry.neu = std::move(difference->neu);
    entry.signatur = std::move(difference->signatur);
    rueck_.push_back(entry);
    if (rueck_.size() > static_cast<std::size_t>(limit_))
        rueck_.erase(rueck_.begin(), rueck_.end() - static_cast<std::ptrdiff_t>(limit_));
    before_.clear();
    report();
    return entry;
}

asio::awaitable<std::optional<HistoryEntry>> History::schritt(bool rueck)
{
    if (busy_) throw HistoryError::busy();
    auto& from = rueck ? rueck_ : before_;
    auto& to = rueck ? before_ : rueck_;
    if (from.empty()) co_return std::nullopt;
    const HistoryEntry entry = from.back();
    auto area = bereich(entry.bereich);
    if (!area) throw HistoryError::areaMissing(entry.bereich);

    busy_ = true;
    std::string target = rueck ? entry.alt : entry.neu;
    std::string expected = rueck ? entry.neu : entry.alt;
    std::exception_ptr failure;
    try {
        co_await apply(area, std::move(target), std::move(expected));
    } catch (...) {
        failure = std::current_exception();
    }
    busy_ = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const HistoryError&) {
            throw;
        } catch (...) {
            const std::string action = rueck ? "rückgängig machen" : "wiederholen";
            throw HistoryError::failed(entry.was + " ließ sich nicht " + action + ": " +
                                       HistoryJSON::failureText(failure));
        }
    }

    // The lists may have changed while the area wrote; the entry is found again by its number.
    auto found = std::find_if(from.rbegin(), from.rend(), [&](const HistoryEntry& e) { return e.id == entry.id; });
    if (found != from.rend()) from.erase(std::next(found).base());
    to.push_back(entry);
    report();
    co_return entry;
}

asio::awaitable<void> History::apply(std::shared_ptr<const HistoryArea> area, std::string ziel, std::string erwartet)
{
    if (const auto* liste = std::get_if<HistoryList>(&area->art)) {
        std::optional<std::string> current;
        if (area->lesen) current = co_await area->lesen();
        if (!current) throw HistoryError::areaMissing(area->name);
        std::string next = HistoryJSON::listApply(*current, *liste, ziel, erwartet);
        co_await area->schreiben(std::move(next));
        co_return;
    }
    // A partial document holds only what the entry changed; the writer merges it.
    co_await area->schreiben(std::move(ziel));
}

asio::awaitable<std::pair<HistoryState, History::Entries>> History::readHere(int limit)
{
    auto both = std::make_pair(stateNow(), entriesNow(limit));
    co_return both;
}

asio::awaitable<AsyncStream<HistoryState>> History::watchHere()
{
    auto [stream, feed] = AsyncStream<HistoryState>::makeStream(AsyncStream<HistoryState>::Buffering::newest(1));
    feed.yield(stateNow());
    // A stream whose consumer went away is dropped at the next notification.
    observer_.emplace(nextObserver_++, std::move(feed));
    co_return std::move(stream);
}

asio::awaitable<void> History::clearHere()
{
    rueck_.clear();
    before_.clear();
    report();
    co_return;
}

HistoryState History::stateNow() const
{
    HistoryState s;
    if (!rueck_.empty()) s.revoke = rueck_.back().was;
    if (!before_.empty()) s.repeat = before_.back().was;
    s.schritte = static_cast<std::int64_t>(rueck_.size());
    s.version = version_;
    return s;
}

History::Entries History::entriesNow(int limit) const
{
    const auto keep = static_cast<std::size_t>(std::max(limit, 0));
    auto newest = [keep](const std::vector<HistoryEntry>& list) {
        std::vector<HistoryEntry> out;
        for (auto it = list.rbegin(); it != list.rend() && out.size() < keep; ++it) out.push_back(*it);
        return out;
    };
    return Entries{newest(rueck_), newest(before_)};
}

void History::report()
{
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
