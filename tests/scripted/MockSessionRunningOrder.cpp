// The mock session's running order and glossary suggestions: in memory, as the live session
// keeps them but without a file.
#include <algorithm>

#include "scripted/MockSessionController.hpp"
#include "server/GlossarySuggestions.hpp"

namespace kelvane {

MockSessionController::Task<RunningOrder> MockSessionController::runningOrder()
{
    // The macro is handed the call itself besides the strand, so its second argument must repeat
    // this method's name and parameters in their order; a method that takes strings or bytes moves
    // them on there.
    KELVANE_ENTER_STRAND(strand_, runningOrder());
    co_return runningOrderData_;
}

// Replaces the order and its warnings together. Both members are assigned after the parse, so a
// parse that throws leaves the old pair in place. The shown marks are not touched here.
MockSessionController::Task<LiveSessionController::RunningOrderSet> MockSessionController::setRunningOrder(Bytes json)
{
    KELVANE_ENTER_STRAND(strand_, setRunningOrder(std::move(json)));
    auto parsed = RunningOrder::parse(json, clock_->now());
    // Copied, not moved: the parsed values are still needed for the reply at the end.
    runningOrderData_ = parsed.runningOrder;
    runningOrderWarningsList_ = parsed.warnings;
    log(LogLevel::info, "Ablauf übernommen: " + std::to_string(runningOrderData_.entries.size()) + " Einträge");
    co_return RunningOrderSet{std::move(parsed.runningOrder), std::move(parsed.warnings)};
}

MockSessionController::Task<std::vector<std::string>> MockSessionController::runningOrderShown(
    std::string id, std::optional<std::string> part, std::optional<double> t)
{
    KELVANE_ENTER_STRAND(strand_, runningOrderShown(std::move(id), std::move(part), t));
    if (!runningOrderData_.entryByID(id)) throw ControllerError::badRequest("Kennung nicht im Ablauf");
    // With id "a" and part "a2" the mark is "a2"; without a part it is "a". The id must be in the
    // order in both cases.
    const std::string mark = part ? *part : id;
    // A mark that is already listed is not added again, so the list keeps the order of first
    // showing and a repeated call returns it unchanged.
    if (std::find(shownList_.begin(), shownList_.end(), mark) == shownList_.end()) shownList_.push_back(mark);
    co_return shownList_;
}

MockSessionController::Task<std::vector<std::string>> MockSessionController::runningOrderShownList()
{
    KELVANE_ENTER_STRAND(strand_, runningOrderShownList());
    co_return shownList_;
}

MockSessionController::Task<std::vector<std::string>> MockSessionController::runningOrderWarnings()
{
    KELVANE_ENTER_STRAND(strand_, runningOrderWarnings());
    co_return runningOrderWarningsList_;
}

MockSessionController::Task<LiveSessionController::Bytes> MockSessionController::glossarySuggestions(
    std::int64_t sessions, std::int64_t minCount)
{
    co_return co_await glossarySuggestionsOf(*this, sessions, minCount);
}

} // namespace kelvane
