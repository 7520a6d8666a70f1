#include "engine/running_order/SessionRunningOrder.hpp"

#include <exception>
#include <utility>

#include "core/bible/BibleStore.hpp"
#include "core/bible/PreparedVerse.hpp"
#include "core/control/ControllerError.hpp"
#include "core/cues/CueCoordinator.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/StrandEntry.hpp"

namespace kelvane {

namespace {

// What an adopted running order needs of the Bible: its readings prepared for the quotation
// detection, and its slide texts checked against their passages.
struct RunningOrderBibleCheck {
    std::vector<PreparedVerse> verse;
    std::vector<std::string> warnings;
};

RunningOrderBibleCheck runningOrderBibleCheck(const RunningOrder& order, const std::shared_ptr<BibleStore>& bibles,
                                              const std::vector<std::string>& targets, bool prepare)
{
    RunningOrderBibleCheck out;
    if (!bibles) return out;
    if (prepare) out.verse = order.slidesVerse(*bibles, targets);
    out.warnings = order.textWarnings(*bibles, "de");
    return out;
}

} // namespace

SessionRunningOrder::SessionRunningOrder(Host& host, std::filesystem::path settingsURL,
                                         boost::asio::any_io_executor executor)
    : host_(host), settingsURL_(std::move(settingsURL)), executor_(std::move(executor))
{
}

RunningOrderStore& SessionRunningOrder::store()
{
    if (!store_) {
        store_.emplace(RunningOrderStore::nextTo(settingsURL_));
        store_->load();
        if (const auto& aside = store_->keptAside())
            host_.note(LogLevel::warning, "Ablauf nicht lesbar, beiseitegelegt als " + aside->filename().string());
    }
    return *store_;
}

SessionRunningOrder::Task<RunningOrder> SessionRunningOrder::runningOrder()
{
    KELVANE_ENTER_STRAND(executor_, runningOrder());
    co_return store().runningOrder();
}

SessionRunningOrder::Task<RunningOrderController::RunningOrderSet> SessionRunningOrder::setRunningOrder(Bytes json)
{
    KELVANE_ENTER_STRAND(executor_, setRunningOrder(std::move(json)));
    // A refused import throws here, before anything is touched.
    auto parsed = RunningOrder::parse(json, host_.now());
    RunningOrderStore& orders = store();
    const RunningOrderStore before = orders;
    try {
        orders.replace(parsed.runningOrder);
    } catch (const std::exception& e) {
        // A refused change leaves the order as it was, in memory as on disk.
        orders = before;
        // Another reason may name the machine's path: the log gets it, the caller only the
        // file's name and, for a failed write, why.
        host_.note(LogLevel::error, std::string("Ablauf nicht gespeichert: ") + e.what());
        const auto* failed = dynamic_cast<const WriteError*>(&e);
        throw ControllerError::unavailable("Ablauf nicht gespeichert: " + orders.url().filename().string() +
                                           (failed ? " – " + writeFailureReason(failed->code()) : " nicht schreibbar"));
    }
    const RunningOrder stored = orders.runningOrder();
    const bool prepare = host_.settings().propresenterPrepareVerses;
    std::vector<std::string> targets;
    for (const auto& language : host_.settings().languages)
        if (language.offered) targets.push_back(language.code);
    // On the strand, as the other verse preparations: the Bible is loaded once, and a check
    // costs a few lookups per reading.
    RunningOrderBibleCheck checked = runningOrderBibleCheck(stored, host_.bibles(), targets, prepare);
    if (prepare) {
        // The readings' slide texts join the slide context for the quotation detection.
        const std::size_t added = host_.joinSlideVerses(std::move(checked.verse));
        if (added > 0)
            host_.note(LogLevel::info,
                       std::to_string(added) + " Folientext(e) des Ablaufs für die Zitat-Erkennung vorbereitet");
        if (auto references = stored.references(); !references.empty()) host_.prepareVerses(references, "des Ablaufs");
    }
    // Every cue on air closes: it may name an entry that is gone.
    if (auto cues = host_.cueCoordinator()) cues->setRunningOrder(stored);
    std::vector<std::string> warnings = std::move(parsed.warnings);
    warnings.insert(warnings.end(), checked.warnings.begin(), checked.warnings.end());
    host_.note(LogLevel::info, "Ablauf übernommen: " + std::to_string(stored.verse().size()) + " Verse, " +
                                   std::to_string(stored.names().size()) + " Namen, " +
                                   std::to_string(stored.entries.size()) + " Einträge, " +
                                   std::to_string(warnings.size()) + " Warnungen");
    co_return RunningOrderSet{stored, std::move(warnings)};
}

SessionRunningOrder::Task<std::vector<std::string>> SessionRunningOrder::runningOrderShown(
    std::string id, std::optional<std::string> part, std::optional<double> t)
{
    KELVANE_ENTER_STRAND(executor_, runningOrderShown(std::move(id), std::move(part), t));
    const RunningOrder& order = store().runningOrder();
    if (!order.entryByID(id)) throw ControllerError::badRequest("Kennung nicht im Ablauf");
    if (part && !order.entryByID(*part)) throw ControllerError::badRequest("Teil nicht im Ablauf");
    std::vector<std::string> shown;
    if (auto cues = host_.cueCoordinator()) shown = cues->markShown(id, part).value_or(cues->shownIDs());
    host_.recordShown(id, part, t);
    host_.note(LogLevel::info, "Ablauf: Binde gezeigt (" + std::to_string(shown.size()) + " gezeigt)");
    // A name shown as a lower third arms the picture judge and may give the person a card.
    if (const auto* entry = order.entryByID(id)) host_.noteShownEntry(*entry);
    co_return shown;
}

SessionRunningOrder::Task<std::vector<std::string>> SessionRunningOrder::runningOrderShownList()
{
    KELVANE_ENTER_STRAND(executor_, runningOrderShownList());
    if (auto cues = host_.cueCoordinator()) co_return cues->shownIDs();
    co_return std::vector<std::string>{};
}

SessionRunningOrder::Task<std::vector<std::string>> SessionRunningOrder::runningOrderWarnings()
{
    KELVANE_ENTER_STRAND(executor_, runningOrderWarnings());
    const RunningOrder& order = store().runningOrder();
    const RunningOrderBibleCheck checked = runningOrderBibleCheck(order, host_.bibles(), {}, false);
    std::vector<std::string> out = order.placesWarnings();
    out.insert(out.end(), checked.warnings.begin(), checked.warnings.end());
    co_return out;
}

} // namespace kelvane
