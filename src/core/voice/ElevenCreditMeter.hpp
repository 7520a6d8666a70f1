#pragma once

// The cloud-voice account as the session knows it: the last subscription figures with their
// time, the last account error, the languages voiced by the paid service and the characters
// the program sent since the figures were taken; snapshot() turns them into the credit status.
//
// Thread safety: every member may be called from any thread; the state is under one lock.

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "core/voice/ElevenCreditsStatus.hpp"

namespace kelvane {

class ElevenCreditMeter {
public:
    void recordAccount(std::int64_t used, std::int64_t limit, std::int64_t resetUnix, std::string tier, double at);
    // Earlier figures stay.
    void recordError(std::string text);
    void setPaidLanguages(std::set<std::string> codes, double at);
    std::set<std::string> paidLanguages() const;
    // Counts characters sent to the paid voices.
    void addCharacters(std::int64_t n);
    std::int64_t appCharacters() const;
    ElevenCreditsStatus snapshot(double now) const;

private:
    mutable std::mutex mutex_;
    bool known_ = false;
    std::int64_t used_ = 0;
    std::int64_t limit_ = 0;
    std::int64_t resetUnix_ = 0;
    std::string tier_;
    double fetchedAt_ = 0;
    std::optional<std::string> error_;
    std::set<std::string> paid_;
    double paidAt_ = 0;
    std::int64_t characters_ = 0;
};

} // namespace kelvane
