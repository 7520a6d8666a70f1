#pragma once

// How many cloud-voice credits are left, how fast the running service uses them and what a
// minute costs. It learns credits per character by comparing the account's used-credit
// counter with its own character count, and keeps that calibration in
// "elevenlabs-credits.json" (compact JSON) across restarts; everything else starts empty.
//
// Thread safety: one lock guards all state; every operation holds it for its computation.
// The calibration file is encoded under the lock and written after it is released.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/records/ElevenCreditsStatus.hpp"

namespace kelvane {

struct VoiceCost {
    VoiceCost() = delete;
    static constexpr double usdPerCredit = 0.00008;
    static constexpr const char* usdPerCreditAsOf = "24.11.2026";
    static constexpr double defaultCreditsPerCharacter = 1.0;
    static constexpr double defaultCharactersPerMinute = 800;

    static double perCharacterUSD(double creditsPerCharacter, double usdPerCredit)
    {
        return creditsPerCharacter * usdPerCredit;
    }
    static double usd(double credits, double usdPerCredit) { return credits * usdPerCredit; }
    // Credits (a negative count as 0) divided by the rate; none at 0.01 credits a minute or less.
    static std::optional<double> minutesLeft(double credits, double creditsPerMinute);
};

class ElevenCreditMeter {
public:
    static constexpr double window = 600;
    static constexpr double minSpan = 120;
    static constexpr double languageWindow = 300;
    static constexpr double languageMinActive = 60;
    static constexpr std::int64_t minCalibrationCharacters = 500;
    static constexpr std::int64_t maxCalibrationCharacters = 50000;

    struct Persisted {
        double creditsPerCharacter = VoiceCost::defaultCreditsPerCharacter;
        std::int64_t calibrationCharacters = 0;
        std::optional<double> perLanguageCreditsPerMinute;
    };
    struct Account {
        std::int64_t used = 0;
        std::int64_t limit = 0;
        std::int64_t resetUnix = 0;
        std::string tier;
        double at = 0;
        std::int64_t appChars = 0;
    };
    struct Sample {
        double at = 0;
        std::int64_t used = 0;
        std::int64_t appChars = 0;
    };

    explicit ElevenCreditMeter(std::optional<std::filesystem::path> file);

    double creditsPerCharacter() const;
    double usdPerCredit() const;
    std::int64_t appCharacters() const;
    std::set<std::string> paidLanguages() const;

    void recordCharacters(std::int64_t count, const std::string& language, double at);
    void setPaidLanguages(std::set<std::string> languages, double at);
    void recordAccount(std::int64_t used, std::int64_t limit, std::int64_t resetUnix, std::string tier, double at);
    void recordError(std::string text);
    ElevenCreditsStatus snapshot(double now) const;

    // Between 0.1 and 3.0; a value that is not finite becomes 1.0.
    static double clampCPC(double value);

private:
    struct Event {
        double at = 0;
        std::string language;
        std::int64_t chars = 0;
    };
    struct Rate {
        double perMinute = 0;
        double span = 0;
    };
    std::optional<Rate> measuredRate() const;
    double usdPerCreditLocked() const;

    const std::optional<std::filesystem::path> file_;
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    Persisted persisted_;
    double baseCPC_ = 1.0;
    std::int64_t baseWeight_ = 0;
    std::int64_t appChars_ = 0;
    std::optional<Account> account_;
    std::optional<Sample> calibrationStart_;
    std::vector<Sample> samples_;
    std::deque<Event> events_;
    std::set<std::string> paid_;
    std::map<std::string, double> paidSince_;
    std::optional<std::string> lastError_;
};

} // namespace kelvane
