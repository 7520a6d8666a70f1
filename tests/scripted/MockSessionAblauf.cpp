// The mock session's running order and glossary suggestions: in memory, as the live session
// keeps them but without a file.
#include <algorithm>

#include "scripted/MockSessionController.hpp"
#include "server/GlossarySuggestions.hpp"

namespace kelvane {

// Works in two passes: a call from another executor goes through enter with this same method, and
// a call already on the strand reads ablaufData_. The copy is therefore not taken while setAblauf
// is replacing the data.
MockSessionController::Task<Ablauf> MockSessionController::ablauf()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&MockSessionController::ablauf);
    co_return ablaufData_;
}

MockSessionController::Task<LiveSessionController::AblaufGesetzt> MockSessionController::setAblauf(Bytes json)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    // json is moved on this branch only, and the branch returns; the pass that runs on the strand
    // still has its own json to parse.
    if (!onOwnStrand) co_return co_await enter(&MockSessionController::setAblauf, std::move(json));
    // Parsed into a local first: if parse throws, the previous order and its warnings both stay in
    // place.
    auto parsed = Ablauf::parse(json, clock_->now());
    // Copied, not moved, because the same parsed result is moved into the reply below.
    ablaufData_ = parsed.ablauf;
    ablaufWarnungenListe_ = parsed.warnungen;
    log(LogLevel::info, "Ablauf übernommen: " + std::to_string(ablaufData_.eintraege.size()) + " Einträge");
    co_return AblaufGesetzt{std::move(parsed.ablauf), std::move(parsed.warnungen)};
}

MockSessionController::Task<std::vector<std::string>> MockSessionController::ablaufGezeigt(
    std::string id, std::optional<std::string> teil, std::optional<double> t)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand)
        co_return co_await enter(&MockSessionController::ablaufGezeigt, std::move(id), std::move(teil), t);
    // Checked before the list is touched, so an unknown id leaves the marks as they were.
    if (!ablaufData_.eintrag(id)) throw ControllerError::badRequest("Kennung nicht im Ablauf");
    // The part wins over the entry: id "a" with teil "a2" records "a2", and id "a" alone records
    // "a".
    const std::string mark = teil ? *teil : id;
    // Keeps the order of first showing without duplicates: showing a, b, a returns a, b.
    if (std::find(gezeigtListe_.begin(), gezeigtListe_.end(), mark) == gezeigtListe_.end())
        gezeigtListe_.push_back(mark);
    co_return gezeigtListe_;
}

MockSessionController::Task<std::vector<std::string>> MockSessionController::ablaufGezeigtListe()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&MockSessionController::ablaufGezeigtListe);
    co_return gezeigtListe_;
}

MockSessionController::Task<std::vector<std::string>> MockSessionController::ablaufWarnungen()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&MockSessionController::ablaufWarnungen);
    co_return ablaufWarnungenListe_;
}

MockSessionController::Task<LiveSessionController::Bytes> MockSessionController::glossarySuggestions(
    std::int64_t sessions, std::int64_t minCount)
{
    // Reads no field itself, so it makes no hop; the helper gets the session and both limits.
    co_return co_await glossarySuggestionsOf(*this, sessions, minCount);
}

} // namespace kelvane
