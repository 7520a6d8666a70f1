// The running order of the service: imported through the API, kept in ablauf.json beside the
// settings, and the entries shown on screen; and the glossary suggestions.
#include <algorithm>

#include "core/util/AtomicFile.hpp"
#include "engine/LiveSession.hpp"
#include "server/GlossarySuggestions.hpp"

namespace kelvane {

// Creates the store on first use and returns the same one afterwards. The reference points into
// the session's own state, so callers must be on the strand, and each coroutine here hops there
// before calling.
AblaufStore& LiveSession::ablaufStore()
{
    assertOnStrand();
    if (!ablauf_.store) {
        ablauf_.store.emplace(AblaufStore::nextTo(config_.settingsURL));
        ablauf_.store->load();
        // This sits inside the first-use branch, so an unreadable file is logged once, at load,
        // and not on every access.
        if (const auto& aside = ablauf_.store->keptAside())
            note(LogLevel::warning, "Ablauf nicht lesbar, beiseitegelegt als " + aside->filename().string());
    }
    return *ablauf_.store;
}

LiveSession::Task<Ablauf> LiveSession::ablauf()
{
    // Off the strand, the call is handed to enter, which runs this same method again on it; the
    // second pass skips this line.
    if (!onStrand()) co_return co_await enter(&LiveSession::ablauf);
    co_return ablaufStore().ablauf();
}

LiveSession::Task<LiveSessionController::AblaufGesetzt> LiveSession::setAblauf(Bytes json)
{
    if (!onStrand()) co_return co_await enter(&LiveSession::setAblauf, std::move(json));
    // Parsing comes before the store is touched, so input that makes it throw leaves the current
    // order as it was.
    auto parsed = Ablauf::parse(json, now());
    AblaufStore& store = ablaufStore();
    // A full copy, not a reference, because the catch block assigns it back if replace throws
    // partway.
    const AblaufStore before = store;
    try {
        store.replace(parsed.ablauf);
    } catch (const std::exception& e) {
        // A refused change leaves the order as it was, in memory as on disk.
        store = before;
        // The reason names the machine's path: the log gets it, the caller only the file's name.
        note(LogLevel::error, std::string("Ablauf nicht gespeichert: ") + e.what());
        throw ControllerError::unavailable("Ablauf nicht gespeichert: " + store.url().filename().string() +
                                           " nicht schreibbar");
    }
    const Ablauf& stored = store.ablauf();
    note(LogLevel::info, "Ablauf übernommen: " + std::to_string(stored.verse().size()) + " Verse, " +
                             std::to_string(stored.namen().size()) + " Namen, " +
                             std::to_string(stored.eintraege.size()) + " Einträge, " +
                             std::to_string(parsed.warnungen.size()) + " Warnungen");
    // The warnings are moved out only here, after the log line has counted them.
    co_return AblaufGesetzt{stored, std::move(parsed.warnungen)};
}

LiveSession::Task<std::vector<std::string>> LiveSession::ablaufGezeigt(std::string id, std::optional<std::string> teil,
                                                                       std::optional<double> t)
{
    if (!onStrand()) co_return co_await enter(&LiveSession::ablaufGezeigt, std::move(id), std::move(teil), t);
    const Ablauf& order = ablaufStore().ablauf();
    // The id must be in the order even when a teil is given, and both checks run before the list
    // changes, so a refused call records nothing.
    if (!order.eintrag(id)) throw ControllerError::badRequest("Kennung nicht im Ablauf");
    if (teil && !order.eintrag(*teil)) throw ControllerError::badRequest("Teil nicht im Ablauf");
    auto& shown = ablauf_.gezeigt;
    // With id "a" and teil "b" only "b" is recorded; without a teil, "a" is. Showing the same mark
    // again adds nothing, so the list keeps the order of first showing.
    const std::string mark = teil ? *teil : id;
    if (std::find(shown.begin(), shown.end(), mark) == shown.end()) shown.push_back(mark);
    note(LogLevel::info, "Ablauf: Binde gezeigt (" + std::to_string(shown.size()) + " gezeigt)");
    co_return shown;
}

LiveSession::Task<std::vector<std::string>> LiveSession::ablaufGezeigtListe()
{
    if (!onStrand()) co_return co_await enter(&LiveSession::ablaufGezeigtListe);
    // Reads the list alone, so this call does not cause the store to be created or loaded.
    co_return ablauf_.gezeigt;
}

LiveSession::Task<std::vector<std::string>> LiveSession::ablaufWarnungen()
{
    if (!onStrand()) co_return co_await enter(&LiveSession::ablaufWarnungen);
    co_return ablaufStore().ablauf().stellenWarnungen();
}

LiveSession::Task<LiveSessionController::Bytes> LiveSession::glossarySuggestions(std::int64_t sessions,
                                                                                 std::int64_t minCount)
{
    // No hop to the strand happens here; the session itself is passed along with both arguments.
    co_return co_await glossarySuggestionsOf(*this, sessions, minCount);
}

} // namespace kelvane
