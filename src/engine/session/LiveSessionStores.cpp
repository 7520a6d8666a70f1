// The translation's stores and meters: standard glossary merge, Bible store and prepared
// verses, training examples, token usage and the translation minute meter.
#include <algorithm>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/translation/ClaudePrices.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "core/translation/TranslationMinuteMeter.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// File writes of the meters (fsync) and the Bible preload run here, one at a time and in
// call order, so the minute meter sees its steps in order and the token store's total
// includes every report booked before. Never destroyed: reports of translators that outlive
// a session may still arrive while the process winds down.
asio::thread_pool& background()
{
    static auto* pool = new asio::thread_pool(1);
    return *pool;
}

} // namespace

void LiveSession::constructTranslationStores()
{
    auto& t = translationStores_;
    if (config_.bibleStore) {
        t.bibles = config_.bibleStore;
    } else {
        t.bibles = std::make_shared<BibleStore>();
        std::vector<std::string> preload{"de"};
        for (const auto& language : settings().languages)
            if (language.offered && language.code != "de") preload.push_back(language.code);
        asio::post(background(), [bibles = t.bibles, preload = std::move(preload)] { bibles->preload(preload); });
    }
    t.training.emplace(TrainingStore::nextTo(stores_.glossary.url()));
    t.training->load();
    if (const auto& problem = t.training->loadProblem()) noteAtConstruction(LogLevel::warning, "Training: " + *problem);
}

const std::shared_ptr<TokenUsageStore>& LiveSession::tokenStore()
{
    auto& tokens = translationStores_.tokens;
    if (!tokens) tokens = std::make_shared<TokenUsageStore>(config_.settingsURL.parent_path() / "tokens.json");
    return tokens;
}

const std::shared_ptr<TranslationMinuteMeter>& LiveSession::minuteMeter()
{
    auto& minutes = translationStores_.minutes;
    if (!minutes)
        minutes = std::make_shared<TranslationMinuteMeter>(config_.settingsURL.parent_path() / "claude-minutes.json");
    return minutes;
}

std::function<void(const TokenUsage&)> LiveSession::usageHandler(std::string model)
{
    return [tokens = tokenStore(), price = ClaudePrices::price(model), clock = config_.clock](const TokenUsage& usage) {
        const double usd = ClaudePrices::cost(price, usage);
        const double at = clock->now();
        asio::post(background(), [tokens, usage, at, usd] { tokens->record(usage, at, usd); });
    };
}

std::function<void(const TokenUsage&, double)> LiveSession::cueUsageHandler()
{
    return [tokens = tokenStore(), clock = config_.clock](const TokenUsage& usage, double usd) {
        const double at = clock->now();
        asio::post(background(), [tokens, usage, at, usd] { tokens->record(usage, at, usd); });
    };
}

void LiveSession::meterService(MeterStep step)
{
    assertOnStrand();
    asio::post(background(), [meter = minuteMeter(), tokens = tokenStore(), step, at = now()] {
        switch (step) {
        case MeterStep::started: meter->sessionStarted(tokens->totalUSD(), at); break;
        case MeterStep::paused: meter->paused(at); break;
        case MeterStep::resumed: meter->resumed(at); break;
        case MeterStep::ended: meter->sessionEnded(tokens->totalUSD(), at); break;
        }
    });
}

LiveSession::Task<void> LiveSession::finishFileWrites()
{
    assertOnStrand();
    // The pool runs its work in call order, so this empty step ends after everything posted before.
    co_await asio::post(background(), asio::use_awaitable);
}

void LiveSession::prepareVerses(const std::vector<BibleReference>& references, const std::string& origin)
{
    assertOnStrand();
    std::vector<std::string> targets;
    for (const auto& language : settings().languages)
        if (language.offered) targets.push_back(language.code);
    auto& verses = translationStores_.preparedVerses;
    // Only the verses prepared before this call count as known; the new ones are appended behind them.
    const auto before = static_cast<std::ptrdiff_t>(verses.size());
    auto known = [&](const PreparedVerse& v) {
        return std::any_of(verses.begin(), verses.begin() + before,
                           [&](const PreparedVerse& b) { return b.reference == v.reference; });
    };
    int count = 0;
    for (const auto& reference : references)
        for (auto& verse : translationStores_.bibles->prepare(reference, "de", targets))
            if (!known(verse)) {
                verses.push_back(std::move(verse));
                ++count;
            }
    if (count > 0) note(LogLevel::info, std::to_string(count) + " Vers(e) " + origin + " vorbereitet");
}

} // namespace kelvane
