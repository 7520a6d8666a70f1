/*
 * Turns three streams of events, characters spoken, changes of the paid languages and readings of
 * the account, into one status of credits, burn rate and price. recordAccount pairs a reading with
 * the running character total, blends credits per character from the differences and keeps samples
 * for a measured rate. snapshot changes none of that state: it extrapolates the balance from the
 * last reading and picks a rate. Times are seconds passed in by the caller; no clock is read here.
 */
#include "core/voice/ElevenCreditMeter.hpp"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "core/records/ElevenPricing.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Rounds half away from zero, so decimals(12.34, 1) goes 123.4, 123, 12.3. snapshot applies it to
// its output; the learned values stay unrounded.
double decimals(double value, int n)
{
    const double f = std::pow(10.0, n);
    return std::round(value * f) / f;
}

} // namespace

std::optional<double> VoiceCost::minutesLeft(double credits, double creditsPerMinute)
{
    // Written as a negation so that NaN, for which > is false, also gives no answer.
    if (!(creditsPerMinute > 0.01)) return std::nullopt;
    return std::max(credits, 0.0) / creditsPerMinute;
}

double ElevenCreditMeter::clampCPC(double value)
{
    // std::clamp would hand NaN straight back, and infinity would become 3.0; both take the
    // neutral factor here.
    if (!std::isfinite(value)) return 1.0;
    return std::clamp(value, 0.1, 3.0);
}

ElevenCreditMeter::ElevenCreditMeter(std::optional<std::filesystem::path> file) : file_(std::move(file))
{
    if (file_) {
        try {
            if (auto text = readStoreFile(*file_, storeFileLimit)) {
                JSON j = JSON::parse(*text, nullptr, false);
                // The next calibration would write over it; a file that is no JSON object may
                // be a damaged disk or someone's edit, so it is kept for a look.
                if (j.is_discarded() || !j.is_object()) {
                    const auto aside = keepAside(*file_, "broken");
                    spdlog::warn("ElevenLabs-Kalibrierung {} unlesbar, beiseitegelegt als {}", file_->string(),
                                 aside.string());
                }
                const JSON* cpc = json::member(j, "creditsPerCharacter");
                const JSON* chars = json::member(j, "calibrationCharacters");
                if (cpc && cpc->is_number() && chars && chars->is_number_integer()) {
                    persisted_.creditsPerCharacter = cpc->get<double>();
                    // The meter never writes more; a larger count would only overflow the blend.
                    persisted_.calibrationCharacters = std::min(chars->get<std::int64_t>(), maxCalibrationCharacters);
                    const JSON* rate = json::member(j, "perLanguageCreditsPerMinute");
                    if (rate && rate->is_number()) persisted_.perLanguageCreditsPerMinute = rate->get<double>();
                }
            }
        } catch (const std::exception& e) {
            // An unreadable calibration gives the defaults.
            spdlog::warn("ElevenLabs-Kalibrierung nicht lesbar, Standardwerte: {}", e.what());
            // The exception may come after some fields were set, so all of them go back together.
            persisted_ = Persisted{};
        }
    }
    persisted_.creditsPerCharacter = clampCPC(persisted_.creditsPerCharacter);
    // baseCPC_ and baseWeight_ stay as loaded for the whole run. recordAccount counts from
    // calibrationStart_, so blending into its own last result would count the same characters
    // again.
    baseCPC_ = persisted_.creditsPerCharacter;
    baseWeight_ = std::max<std::int64_t>(persisted_.calibrationCharacters, 0);
}

double ElevenCreditMeter::creditsPerCharacter() const
{
    std::lock_guard lock(mutex_);
    return persisted_.creditsPerCharacter;
}

// Expects mutex_ to be held. std::mutex is not recursive, so snapshot must call this and not
// usdPerCredit().
double ElevenCreditMeter::usdPerCreditLocked() const
{
    if (!account_) return VoiceCost::usdPerCredit;
    return ElevenPricing::usdJeCredit(account_->tier, account_->limit).value_or(VoiceCost::usdPerCredit);
}

double ElevenCreditMeter::usdPerCredit() const
{
    std::lock_guard lock(mutex_);
    return usdPerCreditLocked();
}

std::int64_t ElevenCreditMeter::appCharacters() const
{
    std::lock_guard lock(mutex_);
    return appChars_;
}

std::set<std::string> ElevenCreditMeter::paidLanguages() const
{
    std::lock_guard lock(mutex_);
    return paid_;
}

void ElevenCreditMeter::recordCharacters(std::int64_t count, const std::string& language, double at)
{
    if (count < 1) return;
    std::lock_guard lock(mutex_);
    // The total is not trimmed, because calibration takes differences of it. Trimming events_ from
    // the front relies on times in rising order: at 1000, events before 400 go.
    appChars_ += count;
    events_.push_back({at, language, count});
    while (!events_.empty() && events_.front().at < at - window) events_.pop_front();
}

void ElevenCreditMeter::setPaidLanguages(std::set<std::string> languages, double at)
{
    std::lock_guard lock(mutex_);
    if (languages == paid_) return;
    for (const auto& code : languages)
        if (!paid_.count(code)) paidSince_[code] = at;
    for (const auto& code : paid_)
        if (!languages.count(code)) paidSince_.erase(code);
    paid_ = std::move(languages);
    // recordAccount divides the measured rate by the number of languages, which is right only if
    // that set held for the whole span.
    samples_.clear();
}

// Expects mutex_ to be held. Compares the oldest and newest sample: 400 credits more after 240
// seconds give 100 a minute. One sample alone has span 0 and gives no rate.
std::optional<ElevenCreditMeter::Rate> ElevenCreditMeter::measuredRate() const
{
    if (samples_.empty()) return std::nullopt;
    const double span = samples_.back().at - samples_.front().at;
    if (!(span > 0)) return std::nullopt;
    const double diff = static_cast<double>(std::max<std::int64_t>(samples_.back().used - samples_.front().used, 0));
    return Rate{diff / span * 60, span};
}

void ElevenCreditMeter::recordAccount(std::int64_t used, std::int64_t limit, std::int64_t resetUnix, std::string tier,
                                      double at)
{
    std::optional<std::string> encoded;
    {
        std::lock_guard lock(mutex_);
        lastError_.reset();
        const Sample s{at, used, appChars_};
        // A counter that went down, as at the start of a new billing period, makes differences to
        // older readings meaningless. This must run before account_ is overwritten.
        if (account_ && used < account_->used) {
            samples_.clear();
            calibrationStart_.reset();
        }
        account_ = Account{used, limit, resetUnix, std::move(tier), at, appChars_};
        bool changed = false;
        if (!calibrationStart_) {
            calibrationStart_ = s;
        } else {
            // Example: 1000 characters and 600 credits since the start measure 0.6. With a base of
            // 1.0 from 1000 characters the blend is (600 + 1000) / 2000 = 0.8.
            const std::int64_t c = s.appChars - calibrationStart_->appChars;
            const std::int64_t d = used - calibrationStart_->used;
            if (c >= minCalibrationCharacters && d >= 0) {
                const double measured = clampCPC(static_cast<double>(d) / static_cast<double>(c));
                const double blended =
                    clampCPC((measured * static_cast<double>(c) + baseCPC_ * static_cast<double>(baseWeight_)) /
                             static_cast<double>(c + baseWeight_));
                persisted_.creditsPerCharacter = blended;
                // The cap keeps later runs able to move the factor: against 50000 old characters,
                // 5000 new ones still weigh one eleventh.
                persisted_.calibrationCharacters = std::min(c + baseWeight_, maxCalibrationCharacters);
                changed = true;
            }
        }
        if (paid_.empty()) {
            samples_.clear();
        } else {
            samples_.push_back(s);
            std::erase_if(samples_, [&](const Sample& x) { return x.at < at - window; });
            if (auto rate = measuredRate(); rate && rate->span >= minSpan) {
                // The rate covers the whole account, so it is split evenly. With 3 languages at
                // 300 a minute y is 100, and an earlier 120 moves to 0.8 * 120 + 0.2 * 100 = 116.
                const double y = rate->perMinute / static_cast<double>(paid_.size());
                persisted_.perLanguageCreditsPerMinute = persisted_.perLanguageCreditsPerMinute
                                                             ? 0.8 * *persisted_.perLanguageCreditsPerMinute + 0.2 * y
                                                             : y;
                changed = true;
            }
        }
        if (changed && file_) {
            try {
                JSON j{{"creditsPerCharacter", persisted_.creditsPerCharacter},
                       {"calibrationCharacters", persisted_.calibrationCharacters}};
                if (persisted_.perLanguageCreditsPerMinute)
                    j["perLanguageCreditsPerMinute"] = *persisted_.perLanguageCreditsPerMinute;
                encoded = json::dump(j);
            } catch (const std::exception&) {
                // Nothing to write: the calibration stays in memory, as after a failed write.
            }
        }
    }
    if (encoded) {
        try {
            writeFileAtomically(*file_, *encoded);
        } catch (const std::exception&) {
            // Kept in memory; the next change writes again.
        }
    }
}

void ElevenCreditMeter::recordError(std::string text)
{
    std::lock_guard lock(mutex_);
    lastError_ = std::move(text);
}

ElevenCreditsStatus ElevenCreditMeter::snapshot(double now) const
{
    std::lock_guard lock(mutex_);
    ElevenCreditsStatus st;
    const double k = persisted_.creditsPerCharacter;
    const double e = persisted_.perLanguageCreditsPerMinute.value_or(k * VoiceCost::defaultCharactersPerMinute);
    const double p = usdPerCreditLocked();
    st.priceSource = account_ ? ElevenPricing::source(account_->tier, account_->limit) : ElevenPricing::source({}, 0);
    std::optional<double> left;
    if (account_) {
        st.known = true;
        st.used = account_->used;
        st.limit = account_->limit;
        st.resetUnix = account_->resetUnix;
        st.tier = account_->tier;
        st.fetchedAt = account_->at;
        // What was spoken since the last reading is charged at the learned factor. Limit 100000,
        // used 40000, 2000 characters since and a factor of 0.5 leave 59000.
        const double raw = static_cast<double>(account_->limit - account_->used) -
                           k * static_cast<double>(appChars_ - account_->appChars);
        st.left = std::max<std::int64_t>(static_cast<std::int64_t>(std::round(raw)), 0);
        left = static_cast<double>(st.left);
        if (e > 0.01) st.minutesLeftPerLanguage = decimals(*left / e, 1);
    }
    st.paidCodes.assign(paid_.begin(), paid_.end());
    st.creditsPerCharacter = decimals(k, 3);
    st.perLanguageCreditsPerMinute = decimals(e, 1);
    st.calibrated = persisted_.calibrationCharacters > 0;
    st.calibrationCharacters = persisted_.calibrationCharacters;
    st.usdPerCredit = p;
    st.priceAsOf = VoiceCost::usdPerCreditAsOf;
    st.error = lastError_;
    if (paid_.empty()) return st;

    double r = 0;
    bool allApp = true;
    for (const auto& code : paid_) {
        auto since = paidSince_.find(code);
        const double active = since == paidSince_.end() ? 0 : now - since->second;
        // Too short a stretch gives a jumpy rate, so a language in its first minute counts with
        // the estimate.
        if (active < languageMinActive) {
            r += e;
            allApp = false;
            continue;
        }
        // Dividing by the time the language has really run avoids a rate that is too low early on:
        // after 100 seconds the divisor is 100, not 300.
        const double w = std::min(active, languageWindow);
        std::int64_t c = 0;
        for (const auto& ev : events_)
            if (ev.language == code && ev.at >= now - w) c += ev.chars;
        r += k * static_cast<double>(c) / w * 60;
    }
    std::string source = allApp ? "app" : "estimate";
    if (auto rate = measuredRate(); rate && rate->span >= minSpan) {
        r = rate->perMinute;
        source = "measured";
        st.measuredMinutes = decimals(rate->span / 60, 1);
    }
    // During silence the rate falls towards zero and the minutes left would look endless, so below
    // 1 credit a minute the estimate for all paid languages takes over.
    if (r < 1) {
        r = e * static_cast<double>(paid_.size());
        source = "estimate";
    }
    st.paidLanguages = static_cast<std::int64_t>(paid_.size());
    st.creditsPerMinute = decimals(r, 1);
    st.usdPerMinute = decimals(p * r, 4);
    if (left && r > 0.01) st.minutesLeft = decimals(*left / r, 1);
    st.rateSource = source;
    return st;
}

} // namespace kelvane
