#include "core/translation/TranslationMinuteMeter.hpp"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto minuteMeterSavedFields =
    std::make_tuple(json::field("seconds", &TranslationMinuteMeter::Saved::seconds),
                    json::field("usd", &TranslationMinuteMeter::Saved::usd),
                    json::field("sessions", &TranslationMinuteMeter::Saved::sessions));

} // namespace

void to_json(JSON& j, const TranslationMinuteMeter::Saved& s) { json::putFields(j, s, minuteMeterSavedFields); }
void from_json(const JSON& j, TranslationMinuteMeter::Saved& s) { s = json::readFields(j, minuteMeterSavedFields); }

TranslationMinuteMeter::TranslationMinuteMeter(std::optional<std::filesystem::path> file)
    : file_(std::move(file), "Minutenzähler")
{
    auto loaded = file_.load();
    if (!loaded) return;
    try {
        saved_ = json::decode<Saved>(*loaded);
    } catch (const DecodeError& e) {
        file_.markUnreadable(e.what());
    }
}

void TranslationMinuteMeter::sessionStarted(double usd, double at)
{
    std::lock_guard lock(mutex_);
    startUSD_ = usd;
    runSeconds_ = 0;
    runningSince_ = at;
}

void TranslationMinuteMeter::paused(double at)
{
    std::lock_guard lock(mutex_);
    if (!runningSince_) return;
    runSeconds_ += at - *runningSince_;
    runningSince_.reset();
}

void TranslationMinuteMeter::resumed(double at)
{
    std::lock_guard lock(mutex_);
    if (startUSD_ && !runningSince_) runningSince_ = at;
}

void TranslationMinuteMeter::sessionEnded(double usd, double at)
{
    JSON snapshot;
    std::uint64_t version = 0;
    {
        std::lock_guard lock(mutex_);
        if (!startUSD_) return;
        if (runningSince_) runSeconds_ += at - *runningSince_;
        const double seconds = runSeconds_;
        const double startUSD = *startUSD_;
        startUSD_.reset();
        runningSince_.reset();
        runSeconds_ = 0;
        if (seconds < minimumSessionSeconds) return;
        saved_.seconds += seconds;
        saved_.usd += std::max(usd - startUSD, 0.0);
        saved_.sessions += 1;
        if (!file_.path()) return;
        try {
            snapshot = json::encode(saved_);
        } catch (const EncodeError& e) {
            spdlog::error("Minutenzähler: Stand nicht schreibbar: {}", e.what());
            return;
        }
        version = ++version_;
    }
    file_.write(snapshot, version);
}

std::optional<TranslationMinuteMeter::Rate> TranslationMinuteMeter::usdPerMinute(double currentUSD, double now) const
{
    std::lock_guard lock(mutex_);
    double seconds = saved_.seconds;
    double dollars = saved_.usd;
    if (startUSD_) {
        dollars += std::max(currentUSD - *startUSD_, 0.0);
        seconds += runSeconds_ + (runningSince_ ? now - *runningSince_ : 0.0);
    }
    if (seconds < 60 || dollars <= 0) return std::nullopt;
    const double minutes = seconds / 60;
    return Rate{dollars / minutes, minutes};
}

TranslationMinuteMeter::Saved TranslationMinuteMeter::saved() const
{
    std::lock_guard lock(mutex_);
    return saved_;
}

} // namespace kelvane
