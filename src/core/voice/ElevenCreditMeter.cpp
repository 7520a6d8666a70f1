#include "core/voice/ElevenCreditMeter.hpp"

#include <algorithm>

#include "core/voice/ElevenPreis.hpp"

namespace kelvane {

void ElevenCreditMeter::recordAccount(std::int64_t used, std::int64_t limit, std::int64_t resetUnix, std::string tier,
                                      double at)
{
    std::lock_guard lock(mutex_);
    known_ = true;
    used_ = used;
    limit_ = limit;
    resetUnix_ = resetUnix;
    tier_ = std::move(tier);
    fetchedAt_ = at;
    error_.reset();
    // The characters since these figures are what the next reading will add.
    characters_ = 0;
}

void ElevenCreditMeter::recordError(std::string text)
{
    std::lock_guard lock(mutex_);
    error_ = std::move(text);
}

void ElevenCreditMeter::setPaidLanguages(std::set<std::string> codes, double at)
{
    std::lock_guard lock(mutex_);
    paid_ = std::move(codes);
    paidAt_ = at;
}

std::set<std::string> ElevenCreditMeter::paidLanguages() const
{
    std::lock_guard lock(mutex_);
    return paid_;
}

void ElevenCreditMeter::addCharacters(std::int64_t n)
{
    std::lock_guard lock(mutex_);
    characters_ += std::max<std::int64_t>(n, 0);
}

std::int64_t ElevenCreditMeter::appCharacters() const
{
    std::lock_guard lock(mutex_);
    return characters_;
}

ElevenCreditsStatus ElevenCreditMeter::snapshot(double) const
{
    std::lock_guard lock(mutex_);
    ElevenCreditsStatus s;
    s.known = known_;
    s.error = error_;
    s.calibrationCharacters = characters_;
    if (!known_) return s;
    s.used = used_;
    s.limit = limit_;
    s.left = std::max<std::int64_t>(limit_ - used_, 0);
    s.resetUnix = resetUnix_;
    s.tier = tier_;
    s.fetchedAt = fetchedAt_;
    s.paidLanguages = static_cast<std::int64_t>(paid_.size());
    s.paidCodes.assign(paid_.begin(), paid_.end());
    s.rateSource = paid_.empty() ? "" : "estimate";
    if (auto price = ElevenPreis::usdJeCredit(tier_, limit_)) s.usdPerCredit = *price;
    s.priceSource = ElevenPreis::quelle(tier_, limit_);
    return s;
}

} // namespace kelvane
