/*
 * Keeps two lists of recorded changes, `rueck_` to undo and `vor_` to redo, both with the newest
 * entry at the back. The public coroutines fetch the strand and run their `...Hier` counterpart or
 * `schritt` on it, so the lists, the version and the observers need no lock. The registered areas
 * and the log function are guarded by `bereicheMutex_` instead, as they are also used off the
 * strand. A change to the lists ends in `melden`, which raises the version and tells the
 * observers.
 */
#include "server/history/Verlauf.hpp"

#include <algorithm>

#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/util/StrandEntry.hpp"
#include "server/history/VerlaufJSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

// The limit is at least 1, so trimming in `aufzeichnenJetzt` cannot remove the entry just added.
// Without a clock the wall clock is used.
Verlauf::Verlauf(int grenze, ClockPtr clock)
    : grenze_(std::max(grenze, 1)), clock_(clock ? std::move(clock) : std::make_shared<WallClock>())
{
}

// Fixes the strand at once; after the other constructor `strang` makes it on first use.
Verlauf::Verlauf(asio::any_io_executor executor, int grenze, ClockPtr clock) : Verlauf(grenze, std::move(clock))
{
    strand_ = asio::make_strand(executor);
}

Verlauf::~Verlauf() = default;

// An area registered again under the same name replaces the earlier one. Operations already
// running keep the old area through their shared pointer.
void Verlauf::anschliessen(std::vector<VerlaufBereich> bereiche)
{
    std::lock_guard lock(bereicheMutex_);
    for (auto& area : bereiche) {
        // The name is copied first, because `area` is moved from in the same call that needs the
        // key.
        auto name = area.name;
        bereiche_.insert_or_assign(std::move(name), std::make_shared<const VerlaufBereich>(std::move(area)));
    }
}

void Verlauf::trennen(std::string_view name)
{
    std::lock_guard lock(bereicheMutex_);
    if (auto found = bereiche_.find(name); found != bereiche_.end()) bereiche_.erase(found);
}

std::shared_ptr<const VerlaufBereich> Verlauf::bereich(std::string_view name) const
{
    std::lock_guard lock(bereicheMutex_);
    auto found = bereiche_.find(name);
    if (found == bereiche_.end()) return nullptr;
    return found->second;
}

std::vector<std::string> Verlauf::bereichNamen() const
{
    std::lock_guard lock(bereicheMutex_);
    std::vector<std::string> names;
    for (const auto& [name, area] : bereiche_) names.push_back(name);
    return names;
}

void Verlauf::setLog(std::function<void(const std::string&)> log)
{
    std::lock_guard lock(bereicheMutex_);
    log_ = std::move(log);
}

// The function is copied under the lock and called after it, so a log function that asks this
// object for an area cannot deadlock on `bereicheMutex_`.
void Verlauf::warnen(const std::string& text) const
{
    std::function<void(const std::string&)> log;
    {
        std::lock_guard lock(bereicheMutex_);
        log = log_;
    }
    if (log) log(text);
}

// The first caller's executor becomes the base of the strand for good. It is fetched before the
// lock is taken, so the coroutine never suspends while holding `strandMutex_`.
asio::awaitable<asio::any_io_executor> Verlauf::strang()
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

// No value means either that the area has no reader or that reading failed; in both cases
// `festhalten` records nothing.
asio::awaitable<std::optional<std::string>> Verlauf::zustand(std::shared_ptr<const VerlaufBereich> area)
{
    if (!area->lesen) co_return std::nullopt;
    try {
        co_return co_await area->lesen();
    } catch (const std::exception&) {
        // The change itself goes ahead and reports its own failures; it is only not recorded.
        warnen("Verlauf: " + area->titel + " nicht lesbar: " + VerlaufJSON::fehlerText(std::current_exception()));
    }
    co_return std::nullopt;
}

// `vorher` has to be read before the change runs, while the state after it is read here. If either
// is missing there is no difference to record. Failures while recording end as a warning, because
// the change itself has already been made.
asio::awaitable<void> Verlauf::festhalten(std::shared_ptr<const VerlaufBereich> area, std::optional<std::string> vorher,
                                          std::optional<std::string> was, std::optional<VerlaufQuelle> quelle)
{
    if (!vorher) co_return;
    auto nachher = co_await zustand(area);
    if (!nachher) co_return;
    const double now = jetzt();
    try {
        auto record = aufzeichnen(area->name, std::move(*vorher), std::move(*nachher), std::move(was),
                                  quelle.value_or(VerlaufQuelle::mensch), now);
        co_await std::move(record);
    } catch (const std::exception& e) {
        warnen("Verlauf: Änderung an " + area->titel + " nicht aufgezeichnet: " + e.what());
    }
}

asio::awaitable<std::optional<VerlaufEintrag>> Verlauf::aufzeichnen(std::string bereich, std::string vorher,
                                                                    std::string nachher, std::optional<std::string> was,
                                                                    VerlaufQuelle quelle, double jetzt)
{
    auto strand = co_await strang();
    // The call only creates the coroutine; its body starts when it is awaited by way of
    // `enterStrand`, and so touches the lists on the strand. The other public operations follow
    // the same pattern.
    auto op = aufzeichnenHier(std::move(bereich), std::move(vorher), std::move(nachher), std::move(was), quelle, jetzt);
    co_return co_await enterStrand(strand, std::move(op));
}

asio::awaitable<std::optional<VerlaufEintrag>> Verlauf::rueckgaengig()
{
    auto strand = co_await strang();
    auto op = schritt(true);
    co_return co_await enterStrand(strand, std::move(op));
}

asio::awaitable<std::optional<VerlaufEintrag>> Verlauf::wiederholen()
{
    auto strand = co_await strang();
    auto op = schritt(false);
    co_return co_await enterStrand(strand, std::move(op));
}

asio::awaitable<VerlaufStand> Verlauf::stand()
{
    auto both = co_await standUndEintraege(0);
    co_return both.first;
}

asio::awaitable<Verlauf::Eintraege> Verlauf::eintraege(int limit)
{
    auto both = co_await standUndEintraege(limit);
    co_return std::move(both.second);
}

// Summary and entries are taken in one run on the strand without a suspension between them, so
// `version` fits the lists returned with it.
asio::awaitable<std::pair<VerlaufStand, Verlauf::Eintraege>> Verlauf::standUndEintraege(int limit)
{
    auto strand = co_await strang();
    auto op = lesenHier(limit);
    co_return co_await enterStrand(strand, std::move(op));
}

asio::awaitable<AsyncStream<VerlaufStand>> Verlauf::beobachten()
{
    auto strand = co_await strang();
    auto op = beobachtenHier();
    co_return co_await enterStrand(strand, std::move(op));
}

asio::awaitable<void> Verlauf::leeren()
{
    auto strand = co_await strang();
    auto op = leerenHier();
    co_await enterStrand(strand, std::move(op));
}

// On the strand.

asio::awaitable<std::optional<VerlaufEintrag>> Verlauf::aufzeichnenHier(std::string bereich, std::string vorher,
                                                                        std::string nachher,
                                                                        std::optional<std::string> was,
                                                                        VerlaufQuelle quelle, double jetzt)
{
    co_return aufzeichnenJetzt(bereich, vorher, nachher, was, quelle, jetzt);
}

// No coroutine, so nothing else on the strand can come between the look at the newest entry and
// the change to the lists. Returns nothing when the area is unknown, when the states do not
// differ, or when a merge cancels out.
std::optional<VerlaufEintrag> Verlauf::aufzeichnenJetzt(const std::string& bereichName, const std::string& vorher,
                                                        const std::string& nachher,
                                                        const std::optional<std::string>& was, VerlaufQuelle quelle,
                                                        double jetzt)
{
    auto area = bereich(bereichName);
    if (!area) return std::nullopt;
    auto difference = VerlaufJSON::unterschied(area->art, vorher, nachher);
    if (!difference) return std::nullopt;
    std::string text = was ? *was : area->beschreibe(difference->aenderung);

    // Quick successive changes with the same area, source and signature become one entry, but only
    // while nothing can be redone. A to B followed by B to C leaves one entry from A to C with its
    // first `id` and `zeit`, so one undo leads back to A. The interval runs from the last merge,
    // so a steady series keeps extending it.
    if (vor_.empty() && !rueck_.empty()) {
        const auto& newest = rueck_.back();
        // A negative interval (the clock went back) merges too.
        if (newest.bereich == bereichName && newest.quelle == quelle && newest.signatur == difference->signatur &&
            jetzt - newest.aktualisiert < zusammenfassen) {
            // `newest` refers into the list, so the entry is copied before `pop_back` ends that
            // reference.
            VerlaufEintrag merged = newest;
            rueck_.pop_back();
            merged.neu = std::move(difference->neu);
            merged.aktualisiert = jetzt;
            merged.was = std::move(text);
            // Changed and changed back: nothing is left to undo.
            const bool cancelledOut = VerlaufJSON::gleicheDaten(merged.alt, merged.neu);
            if (!cancelledOut) rueck_.push_back(merged);
            // Called in both cases: a cancelled entry also changes the lists, although nothing is
            // returned for it.
            melden();
            if (cancelledOut) return std::nullopt;
            return merged;
        }
    }

    VerlaufEintrag entry;
    entry.id = naechste_++;
    entry.zeit = jetzt;
    entry.aktualisiert = jetzt;
    entry.bereich = bereichName;
    entry.was = std::move(text);
    entry.quelle = quelle;
    entry.alt = std::move(difference->alt);
    entry.neu = std::move(difference->neu);
    entry.signatur = std::move(difference->signatur);
    rueck_.push_back(entry);
    // The oldest entries go first: with a limit of 200 and 201 entries, only the one at the front
    // is erased.
    if (rueck_.size() > static_cast<std::size_t>(grenze_))
        rueck_.erase(rueck_.begin(), rueck_.end() - static_cast<std::ptrdiff_t>(grenze_));
    // A new change starts from a state that the entries to redo did not lead to, so they are
    // dropped.
    vor_.clear();
    melden();
    return entry;
}

asio::awaitable<std::optional<VerlaufEintrag>> Verlauf::schritt(bool rueck)
{
    // The strand is free for others while the area writes, so a second step could start in the
    // meantime; the flag refuses it. The tests that can leave early stand before the flag is set,
    // so they cannot leave it set.
    if (beschaeftigt_) throw VerlaufFehler::beschaeftigt();
    auto& from = rueck ? rueck_ : vor_;
    auto& to = rueck ? vor_ : rueck_;
    if (from.empty()) co_return std::nullopt;
    // A copy, because recording or clearing can change the list during the write.
    const VerlaufEintrag entry = from.back();
    auto area = bereich(entry.bereich);
    if (!area) throw VerlaufFehler::bereichFehlt(entry.bereich);

    beschaeftigt_ = true;
    // An undo writes `alt` and expects to find `neu`; a redo swaps the two.
    std::string target = rueck ? entry.alt : entry.neu;
    std::string expected = rueck ? entry.neu : entry.alt;
    // The failure is held back so that `beschaeftigt_` is reset on either outcome. Both lists are
    // still untouched then, and the step can be tried again.
    std::exception_ptr failure;
    try {
        co_await anwenden(area, std::move(target), std::move(expected));
    } catch (...) {
        failure = std::current_exception();
    }
    beschaeftigt_ = false;
    if (failure) {
        // The history's own errors keep their text; others are wrapped with the entry's
        // description and the direction of the step.
        try {
            std::rethrow_exception(failure);
        } catch (const VerlaufFehler&) {
            throw;
        } catch (...) {
            const std::string action = rueck ? "rückgängig machen" : "wiederholen";
            throw VerlaufFehler::fehlgeschlagen(entry.was + " ließ sich nicht " + action + ": " +
                                                VerlaufJSON::fehlerText(failure));
        }
    }

    // The lists may have changed while the area wrote; the entry is found again by its number.
    auto found = std::find_if(from.rbegin(), from.rend(), [&](const VerlaufEintrag& e) { return e.id == entry.id; });
    // `std::next(found).base()` is the forward iterator to the same element: with entries 1, 2, 3
    // and `found` at 2, `next` stands at 1 and its `base` at 2.
    if (found != from.rend()) from.erase(std::next(found).base());
    to.push_back(entry);
    melden();
    co_return entry;
}

asio::awaitable<void> Verlauf::anwenden(std::shared_ptr<const VerlaufBereich> area, std::string ziel,
                                        std::string erwartet)
{
    // A list is rebuilt from what the area holds now, not from the state at recording time, so the
    // current content has to be read first. Without it the step fails before anything is written.
    if (const auto* liste = std::get_if<VerlaufListe>(&area->art)) {
        std::optional<std::string> current;
        if (area->lesen) current = co_await area->lesen();
        if (!current) throw VerlaufFehler::bereichFehlt(area->name);
        std::string next = VerlaufJSON::listeAnwenden(*current, *liste, ziel, erwartet);
        co_await area->schreiben(std::move(next));
        co_return;
    }
    // A partial document holds only what the entry changed; the writer merges it.
    co_await area->schreiben(std::move(ziel));
}

asio::awaitable<std::pair<VerlaufStand, Verlauf::Eintraege>> Verlauf::lesenHier(int limit)
{
    auto both = std::make_pair(standJetzt(), eintraegeJetzt(limit));
    co_return both;
}

asio::awaitable<AsyncStream<VerlaufStand>> Verlauf::beobachtenHier()
{
    // Only the newest summary is buffered, so a slow consumer skips intermediate ones. The current
    // state is put in first, so the consumer need not wait for a change.
    auto [stream, feed] = AsyncStream<VerlaufStand>::makeStream(AsyncStream<VerlaufStand>::Buffering::newest(1));
    feed.yield(standJetzt());
    // A stream whose consumer went away is dropped at the next notification.
    beobachter_.emplace(naechsterBeobachter_++, std::move(feed));
    co_return std::move(stream);
}

asio::awaitable<void> Verlauf::leerenHier()
{
    rueck_.clear();
    vor_.clear();
    melden();
    co_return;
}

VerlaufStand Verlauf::standJetzt() const
{
    VerlaufStand s;
    if (!rueck_.empty()) s.widerrufen = rueck_.back().was;
    if (!vor_.empty()) s.wiederholen = vor_.back().was;
    s.schritte = static_cast<std::int64_t>(rueck_.size());
    s.version = version_;
    return s;
}

Verlauf::Eintraege Verlauf::eintraegeJetzt(int limit) const
{
    const auto keep = static_cast<std::size_t>(std::max(limit, 0));
    auto newest = [keep](const std::vector<VerlaufEintrag>& list) {
        std::vector<VerlaufEintrag> out;
        // Goes from the back, so the result has the newest first: entries 1, 2, 3 with limit 2
        // give 3, 2. A negative limit counts as 0.
        for (auto it = list.rbegin(); it != list.rend() && out.size() < keep; ++it) out.push_back(*it);
        return out;
    };
    return Eintraege{newest(rueck_), newest(vor_)};
}

void Verlauf::melden()
{
    // Raised before the summary is made, so observers receive the new version number.
    ++version_;
    const auto summary = standJetzt();
    for (auto it = beobachter_.begin(); it != beobachter_.end();) {
        if (it->second.yield(summary) == AsyncStream<VerlaufStand>::YieldResult::terminated)
            it = beobachter_.erase(it);
        else
            ++it;
    }
}

} // namespace kelvane
