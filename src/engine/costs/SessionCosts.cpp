/*
 * Reports what the cloud voices and the translation cost and how long the remaining credit lasts.
 * elevenAccount is the only way to the provider's account: it caches the answer, errors included,
 * and feeds each fresh one to the host's credit meter. costsJSON calls it first and then takes the
 * figures from that meter, adding the translation costs from the token store. Cache, fetch flag
 * and the start of the simulated usage are shared by all requests and guarded only by the strand.
 */
#include "engine/costs/SessionCosts.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "core/settings/AppSettings.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "core/translation/TranslationMinuteMeter.hpp"
#include "core/util/StrandEntry.hpp"
#include "core/voice/ElevenCreditMeter.hpp"
#include "server/format/ServerJSON.hpp"

namespace kelvane {

namespace {

// A missing key, a string or a number with a fraction all count as 0, so a gap in the provider's
// answer never throws.
std::int64_t integerOr0(const JSON& account, const char* key)
{
    const auto it = account.find(key);
    if (it == account.end()) return 0;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return 0;
}

bool hasError(const JSON& account) { return account.is_object() && account.contains("error"); }

} // namespace

SessionCosts::SessionCosts(Host& host, boost::asio::any_io_executor executor)
    : host_(host), executor_(std::move(executor))
{
}

// Lets a test account use up credits over time. An answer that is empty, carries an error or names
// no rate passes through unchanged.
JSON SessionCosts::applyFakeCredits(JSON account)
{
    if (!account.is_object() || account.empty() || account.contains("error")) return account;
    const auto perChar = account.find("fakeCreditsPerChar");
    const auto perMinute = account.find("fakeCreditsPerMinute");
    const bool charRate = perChar != account.end() && perChar->is_number();
    const bool minuteRate = perMinute != account.end() && perMinute->is_number();
    if (!charRate && !minuteRate) return account;
    const double at = host_.now();
    // The first answer with a rate sets the start and adds no minutes. With used at 1000 and 600
    // credits per minute, a fetch 30 s later gives 1000 + 600 * 30 / 60 = 1300.
    if (!fakeStart_) fakeStart_ = at;
    double used = static_cast<double>(integerOr0(account, "used"));
    if (charRate) used += perChar->get<double>() * static_cast<double>(host_.creditMeter().appCharacters());
    if (minuteRate) used += perMinute->get<double>() * (at - *fakeStart_) / 60.0;
    // Must be stored as an integer, because integerOr0 reads a floating-point number as 0.
    account["used"] = std::llround(used);
    return account;
}

// With standardAges the maxAge argument is ignored: a good answer holds for 300 s and an error for
// 60 s. Otherwise maxAge applies, but an error still holds for at least 60 s, so a failing
// provider is not asked on each page refresh.
SessionCosts::Task<SessionCosts::AccountAnswer> SessionCosts::elevenAccount(double maxAge, bool standardAges)
{
    KELVANE_ENTER_STRAND(executor_, elevenAccount(maxAge, standardAges));
    if (cache_) {
        const double age = host_.now() - cache_->at;
        const double allowed = hasError(cache_->account) ? (standardAges ? 60.0 : std::max(maxAge, 60.0))
                                                         : (standardAges ? 300.0 : maxAge);
        // The strand is free for other requests while a fetch is awaited. Those get the cached
        // answer whatever its age, instead of starting a second fetch.
        if (age < allowed || fetching_) co_return *cache_;
    }
    fetching_ = true;
    JSON account;
    try {
        // A test source replaces the provider completely, and the simulated credits apply to its
        // answers alone.
        if (const auto& fetch = host_.testAccountFetch()) {
            const std::string bytes = co_await fetch();
            // Parsing without exceptions marks bad text as discarded, so unreadable text and JSON
            // that is no object end in the same error answer.
            JSON parsed = JSON::parse(bytes, nullptr, false);
            if (parsed.is_discarded() || !parsed.is_object())
                account = JSON{{"error", "Antwort unlesbar"}};
            else
                account = applyFakeCredits(std::move(parsed));
        } else {
            account = co_await host_.providerAccount();
        }
    } catch (const std::exception&) {
        // Only a broken test source throws; its failure is an answer like any other.
        account = JSON{{"error", std::string("nicht erreichbar")}};
    }
    // Taken after the fetch, so the answer's age counts from its arrival and not from the request.
    const double t = host_.now();
    auto& meter = host_.creditMeter();
    const auto error = account.find("error");
    if (error != account.end() && error->is_string())
        meter.recordError(error->get<std::string>());
    else {
        const auto tier = account.find("tier");
        meter.recordAccount(integerOr0(account, "used"), integerOr0(account, "limit"), integerOr0(account, "resetUnix"),
                            tier != account.end() && tier->is_string() ? tier->get<std::string>() : std::string(), t);
    }
    cache_ = AccountAnswer{account, t};
    // Cleared only after the new answer is in the cache, so the next caller finds both in step.
    fetching_ = false;
    co_return *cache_;
}

SessionCosts::Task<SessionCosts::Bytes> SessionCosts::elevenLabsAccountJSON()
{
    KELVANE_ENTER_STRAND(executor_, elevenLabsAccountJSON());
    // The 0 has no effect, since the standard ages are chosen.
    const AccountAnswer answer = co_await elevenAccount(0, true);
    co_return answer.account.is_object() ? jsonText(answer.account) : std::string("{}");
}

SessionCosts::Task<SessionCosts::Bytes> SessionCosts::costsJSON()
{
    KELVANE_ENTER_STRAND(executor_, costsJSON());
    // While paid voices are in use, a good answer is renewed after 60 s; without them the standard
    // 300 s are enough.
    const bool paid = !host_.creditMeter().paidLanguages().empty();
    const double maxAge = paid ? 60.0 : 0.0;
    const AccountAnswer answer = co_await elevenAccount(maxAge, !paid);
    const double at = host_.now();
    const ElevenCreditsStatus credits = host_.creditMeter().snapshot(at);

    JSON eleven{{"fetchedAt", credits.known ? credits.fetchedAt : answer.at}};
    // The error comes from the latest answer and the figures from the meter, so both can appear in
    // one reply.
    if (const auto e = answer.account.find("error"); e != answer.account.end() && e->is_string()) eleven["error"] = *e;
    if (credits.known) {
        eleven["used"] = credits.used;
        eleven["limit"] = credits.limit;
        eleven["left"] = credits.left;
        eleven["resetUnix"] = credits.resetUnix;
        eleven["tier"] = credits.tier;
        eleven["paidLanguages"] = credits.paidLanguages;
        eleven["paidCodes"] = credits.paidCodes;
        eleven["rateSource"] = credits.rateSource;
        const auto optional = [&](const char* key, const std::optional<double>& v) {
            if (v) eleven[key] = *v;
        };
        optional("creditsPerMinute", credits.creditsPerMinute);
        optional("usdPerMinute", credits.usdPerMinute);
        optional("measuredMinutes", credits.measuredMinutes);
        optional("minutesLeft", credits.minutesLeft);
        optional("minutesLeftPerLanguage", credits.minutesLeftPerLanguage);
    }
    // These rates and prices are written even when the account is not known, unlike the block
    // above.
    eleven["perLanguageCreditsPerMinute"] = credits.perLanguageCreditsPerMinute;
    eleven["creditsPerCharacter"] = credits.creditsPerCharacter;
    eleven["calibrated"] = credits.calibrated;
    eleven["calibrationCharacters"] = credits.calibrationCharacters;
    eleven["usdPerCredit"] = credits.usdPerCredit;
    eleven["priceAsOf"] = credits.priceAsOf;
    eleven["priceSource"] = credits.priceSource;

    const auto& s = host_.settings();
    auto& tokens = host_.tokenStore();
    const double total = tokens.totalUSD();
    JSON claude{{"model", s.claudeModel},
                {"engine", s.translatorEngine},
                {"dayUSD", tokens.summary(at).dayUSD},
                {"totalUSD", total}};
    // The meter is given the running total on every call, whether or not a balance is set.
    const auto rate = host_.minuteMeter().usdPerMinute(total, at);
    if (rate) {
        claude["usdPerMinute"] = rate->usd;
        claude["measuredMinutes"] = std::round(rate->minutes * 10.0) / 10.0;
    }
    // A balance counts only when both amount and date are set. With 20 USD entered at a base of 5
    // and a total now of 12.5, spent is 7.5 and left is 12.5; at 0.05 USD per minute that is 250
    // minutes.
    if (s.claudeBalanceUSD > 0 && s.claudeBalanceSetAt > 0) {
        // Both differences stop at zero: a total below the base counts as nothing spent, and an
        // overdrawn balance shows 0 left.
        const double spent = std::max(total - s.claudeBalanceSpentBase, 0.0);
        const double left = std::max(s.claudeBalanceUSD - spent, 0.0);
        claude["balanceUSD"] = s.claudeBalanceUSD;
        claude["balanceSetAt"] = s.claudeBalanceSetAt;
        claude["spentSinceUSD"] = spent;
        claude["leftUSD"] = left;
        // The rate must be above zero, as the division would otherwise have no meaningful result;
        // the key is then left out.
        if (rate && rate->usd > 0) claude["minutesLeft"] = std::llround(left / rate->usd);
    }
    co_return jsonText(JSON{{"eleven", std::move(eleven)}, {"claude", std::move(claude)}});
}

} // namespace kelvane
