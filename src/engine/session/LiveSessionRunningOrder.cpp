// The running order of the service: imported through the API, kept in ablauf.json beside the
// settings, and the entries shown on screen; and the glossary suggestions.
#include <algorithm>
#include <set>
#include <utility>

#include "core/bible/BibleStore.hpp"
#include "core/cues/CueCoordinator.hpp"
#include "core/util/AtomicFile.hpp"
#include "engine/propresenter/SessionProPresenter.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/video_speaker/SessionVideoSpeaker.hpp"
#include "server/GlossarySuggestions.hpp"

namespace kelvane {

namespace {

// What an adopted running order needs of the Bible: its readings prepared for the quotation
// detection, and its slide texts checked against their passages.
struct RunningOrderBibleCheck {
    std::vector<PreparedVerse> verse;
    std::vector<std::string> warnungen;
};

RunningOrderBibleCheck runningOrderBibleCheck(const RunningOrder& order, const BibleStorePtr& bibles,
                                              const std::vector<std::string>& targets, bool prepare)
{
    RunningOrderBibleCheck out;
    if (!bibles) return out;
    if (prepare) out.verse = order.slidesVerse(*bibles, targets);
    out.warnungen = order.textWarnings(*bibles, "de");
    return out;
}

} // namespace

RunningOrderStore& LiveSession::runningOrderStore()
{
    assertOnStrand();
    if (!runningOrder_.store) {
        runningOrder_.store.emplace(RunningOrderStore::nextTo(config_.settingsURL));
        runningOrder_.store->load();
        if (const auto& aside = runningOrder_.store->keptAside())
            note(LogLevel::warning, "Ablauf nicht lesbar, beiseitegelegt als " + aside->filename().string());
    }
    return *runningOrder_.store;
}

LiveSession::Task<RunningOrder> LiveSession::runningOrder()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::runningOrder);
    co_return runningOrderStore().runningOrder();
}

LiveSession::Task<LiveSessionController::RunningOrderSet> LiveSession::setRunningOrder(Bytes json)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::setRunningOrder, std::move(json));
    // A refused import throws here, before anything is touched.
    auto parsed = RunningOrder::parse(json, now());
    RunningOrderStore& store = runningOrderStore();
    const RunningOrderStore before = store;
    try {
        store.replace(parsed.runningOrder);
    } catch (const std::exception& e) {
        // A refused change leaves the order as it was, in memory as on disk.
        store = before;
        // Another reason may name the machine's path: the log gets it, the caller only the
        // file's name and, for a failed write, why.
        note(LogLevel::error, std::string("Ablauf nicht gespeichert: ") + e.what());
        const auto* failed = dynamic_cast<const WriteError*>(&e);
        throw ControllerError::unavailable("Ablauf nicht gespeichert: " + store.url().filename().string() +
                                           (failed ? " – " + writeFailureReason(failed->code()) : " nicht schreibbar"));
    }
    const RunningOrder stored = store.runningOrder();
    const bool prepare = settings().propresenterPrepareVerses;
    std::vector<std::string> targets;
    for (const auto& language : settings().languages)
        if (language.offered) targets.push_back(language.code);
    // On the strand, as the other verse preparations: the Bible is loaded once, and a check
    // costs a few lookups per reading.
    RunningOrderBibleCheck checked = runningOrderBibleCheck(stored, bibles(), targets, prepare);
    if (prepare) {
        // The readings' slide texts join the slide context for the quotation detection.
        const std::size_t added = propresenter().joinVerses(std::move(checked.verse), now());
        if (added > 0)
            note(LogLevel::info,
                 std::to_string(added) + " Folientext(e) des Ablaufs für die Zitat-Erkennung vorbereitet");
        if (auto references = stored.references(); !references.empty()) prepareVerses(references, "des Ablaufs");
    }
    // Every cue on air closes: it may name an entry that is gone.
    if (auto cues = cueCoordinator()) cues->setRunningOrder(stored);
    std::vector<std::string> warnungen = std::move(parsed.warnungen);
    warnungen.insert(warnungen.end(), checked.warnungen.begin(), checked.warnungen.end());
    note(LogLevel::info, "Ablauf übernommen: " + std::to_string(stored.verse().size()) + " Verse, " +
                             std::to_string(stored.namen().size()) + " Namen, " +
                             std::to_string(stored.eintraege.size()) + " Einträge, " +
                             std::to_string(warnungen.size()) + " Warnungen");
    co_return RunningOrderSet{stored, std::move(warnungen)};
}

LiveSession::Task<std::vector<std::string>> LiveSession::runningOrderShown(std::string id,
                                                                           std::optional<std::string> teil,
                                                                           std::optional<double> t)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::runningOrderShown, std::move(id), std::move(teil), t);
    const RunningOrder& order = runningOrderStore().runningOrder();
    if (!order.eintrag(id)) throw ControllerError::badRequest("Kennung nicht im Ablauf");
    if (teil && !order.eintrag(*teil)) throw ControllerError::badRequest("Teil nicht im Ablauf");
    std::vector<std::string> shown;
    if (auto cues = cueCoordinator()) shown = cues->gezeigt(id, teil).value_or(cues->shownIDs());
    if (auto recorder = service_.recorder) recorder->noteShown(id, teil, t, pipeline_.lastChunkAudioEnd);
    note(LogLevel::info, "Ablauf: Binde gezeigt (" + std::to_string(shown.size()) + " gezeigt)");
    // A name shown as a lower third arms the picture judge and may give the person a card.
    if (const auto* entry = order.eintrag(id)) videoSpeaker().noteShownRunningOrderEntry(*entry);
    co_return shown;
}

LiveSession::Task<std::vector<std::string>> LiveSession::runningOrderShownList()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::runningOrderShownList);
    if (auto cues = cueCoordinator()) co_return cues->shownIDs();
    co_return std::vector<std::string>{};
}

LiveSession::Task<std::vector<std::string>> LiveSession::runningOrderWarnings()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::runningOrderWarnings);
    const RunningOrder& order = runningOrderStore().runningOrder();
    const RunningOrderBibleCheck checked = runningOrderBibleCheck(order, bibles(), {}, false);
    std::vector<std::string> out = order.placesWarnings();
    out.insert(out.end(), checked.warnungen.begin(), checked.warnungen.end());
    co_return out;
}

LiveSession::Task<LiveSessionController::Bytes> LiveSession::glossarySuggestions(std::int64_t sessions,
                                                                                 std::int64_t minCount)
{
    co_return co_await glossarySuggestionsOf(*this, sessions, minCount);
}

} // namespace kelvane
