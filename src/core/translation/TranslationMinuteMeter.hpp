#pragma once

// What a minute of live translation costs: adds up the running time of live sessions
// (pauses left out) and the language-model dollars spent during them, in
// "claude-minutes.json", and answers with the average dollars per minute.
//
// Thread safety: every operation may be called from any thread; mutex_ guards every field but
// file_, which is written after mutex_ is released.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "core/translation/MeterFile.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

class TranslationMinuteMeter {
public:
    struct Saved {
        double seconds = 0;
        double usd = 0;
        std::int64_t sessions = 0;
        bool operator==(const Saved&) const = default;
    };

    struct Rate {
        double usd; // dollars per minute
        double minutes;
        bool operator==(const Rate&) const = default;
    };

    // Sessions shorter than this are not counted.
    static constexpr double minimumSessionSeconds = 30;

    explicit TranslationMinuteMeter(std::optional<std::filesystem::path> file = std::nullopt);

    // Times in seconds; `usd` is the token store's running dollar total.
    void sessionStarted(double usd, double at);
    void paused(double at);
    void resumed(double at);
    void sessionEnded(double usd, double at);

    // Counted sessions plus the open one; none below one minute or without any dollars.
    std::optional<Rate> usdPerMinute(double currentUSD, double now) const;

    Saved saved() const;

private:
    MeterFile file_;

    mutable std::mutex mutex_;
    Saved saved_;
    std::optional<double> runningSince_;
    double runSeconds_ = 0;
    // Set while a session is open.
    std::optional<double> startUSD_;
    std::uint64_t version_ = 0;
};

void to_json(JSON& j, const TranslationMinuteMeter::Saved& s);
void from_json(const JSON& j, TranslationMinuteMeter::Saved& s);

} // namespace kelvane
