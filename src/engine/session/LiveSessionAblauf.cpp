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
#include "engine/video_speaker/SessionVideoSprecher.hpp"
#include "server/GlossarySuggestions.hpp"

namespace kelvane {

namespace {

// What an adopted running order needs of the Bible: its readings prepared for the quotation
// detection, and its slide texts checked against their passages.
struct AblaufBibelPruefung {
    std::vector<PreparedVerse> verse;
    std::vector<std::string> warnungen;
};

AblaufBibelPruefung ablaufBibelPruefung(const Ablauf& order, const BibleStorePtr& bibles,
                                        const std::vector<std::string>& targets, bool prepare)
{
    AblaufBibelPruefung out;
    if (!bibles) return out;
    if (prepare) out.verse = order.folienVerse(*bibles, targets);
    out.warnungen = order.textWarnungen(*bibles, "de");
    return out;
}

} // namespace

AblaufStore& LiveSession::ablaufStore()
{
    assertOnStrand();
    if (!ablauf_.store) {
        ablauf_.store.emplace(AblaufStore::nextTo(config_.settingsURL));
        ablauf_.store->load();
        if (const auto& aside = ablauf_.store->keptAside())
            note(LogLevel::warning, "Ablauf nicht lesbar, beiseitegelegt als " + aside->filename().string());
    }
    return *ablauf_.store;
}

LiveSession::Task<Ablauf> LiveSession::ablauf()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::ablauf);
    co_return ablaufStore().ablauf();
}

LiveSession::Task<LiveSessionController::AblaufGesetzt> LiveSession::setAblauf(Bytes json)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::setAblauf, std::move(json));
    // A refused import throws here, before anything is touched.
    auto parsed = Ablauf::parse(json, now());
    AblaufStore& store = ablaufStore();
    const AblaufStore before = store;
    try {
        store.replace(parsed.ablauf);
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
    const Ablauf stored = store.ablauf();
    const bool prepare = settings().propresenterPrepareVerses;
    std::vector<std::string> targets;
    for (const auto& language : settings().languages)
        if (language.offered) targets.push_back(language.code);
    // On the strand, as the other verse preparations: the Bible is loaded once, and a check
    // costs a few lookups per reading.
    AblaufBibelPruefung checked = ablaufBibelPruefung(stored, bibles(), targets, prepare);
    if (prepare) {
        // The readings' slide texts join the slide context for the quotation detection.
        const std::size_t added = propresenter().joinVerses(std::move(checked.verse), now());
        if (added > 0)
            note(LogLevel::info,
                 std::to_string(added) + " Folientext(e) des Ablaufs für die Zitat-Erkennung vorbereitet");
        if (auto references = stored.references(); !references.empty()) prepareVerses(references, "des Ablaufs");
    }
    // Every cue on air closes: it may name an entry that is gone.
    if (auto cues = cueCoordinator()) cues->setAblauf(stored);
    std::vector<std::string> warnungen = std::move(parsed.warnungen);
    warnungen.insert(warnungen.end(), checked.warnungen.begin(), checked.warnungen.end());
    note(LogLevel::info, "Ablauf übernommen: " + std::to_string(stored.verse().size()) + " Verse, " +
                             std::to_string(stored.namen().size()) + " Namen, " +
                             std::to_string(stored.eintraege.size()) + " Einträge, " +
                             std::to_string(warnungen.size()) + " Warnungen");
    co_return AblaufGesetzt{stored, std::move(warnungen)};
}

LiveSession::Task<std::vector<std::string>> LiveSession::ablaufGezeigt(std::string id, std::optional<std::string> teil,
                                                                       std::optional<double> t)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::ablaufGezeigt, std::move(id), std::move(teil), t);
    const Ablauf& order = ablaufStore().ablauf();
    if (!order.eintrag(id)) throw ControllerError::badRequest("Kennung nicht im Ablauf");
    if (teil && !order.eintrag(*teil)) throw ControllerError::badRequest("Teil nicht im Ablauf");
    std::vector<std::string> shown;
    if (auto cues = cueCoordinator()) shown = cues->gezeigt(id, teil).value_or(cues->shownIDs());
    if (auto recorder = service_.recorder) recorder->noteGezeigt(id, teil, t, pipeline_.lastChunkAudioEnd);
    note(LogLevel::info, "Ablauf: Binde gezeigt (" + std::to_string(shown.size()) + " gezeigt)");
    // A name shown as a lower third arms the picture judge and may give the person a card.
    if (const auto* entry = order.eintrag(id)) videoSprecher().noteShownAblaufEintrag(*entry);
    co_return shown;
}

LiveSession::Task<std::vector<std::string>> LiveSession::ablaufGezeigtListe()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::ablaufGezeigtListe);
    if (auto cues = cueCoordinator()) co_return cues->shownIDs();
    co_return std::vector<std::string>{};
}

LiveSession::Task<std::vector<std::string>> LiveSession::ablaufWarnungen()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::ablaufWarnungen);
    const Ablauf& order = ablaufStore().ablauf();
    const AblaufBibelPruefung checked = ablaufBibelPruefung(order, bibles(), {}, false);
    std::vector<std::string> out = order.stellenWarnungen();
    out.insert(out.end(), checked.warnungen.begin(), checked.warnungen.end());
    co_return out;
}

LiveSession::Task<LiveSessionController::Bytes> LiveSession::glossarySuggestions(std::int64_t sessions,
                                                                                 std::int64_t minCount)
{
    co_return co_await glossarySuggestionsOf(*this, sessions, minCount);
}

} // namespace kelvane
