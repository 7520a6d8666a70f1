#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One row of the status snapshot per offered language. The fields from always on are runtime
// fields: absent until set through withRuntime / withVoicePaid or by the session.
struct LanguageStatus {
    std::string code;
    std::string name;
    bool rtl = false;
    bool audio = false;
    bool active = false;
    std::int64_t readers = 0;
    std::int64_t listeners = 0;
    std::optional<double> textLatency;
    std::optional<double> audioLatency;
    std::string voice;
    std::optional<bool> always;
    std::optional<double> textStopIn;
    std::optional<double> voiceStopIn;
    std::optional<bool> voiceRunning;
    std::optional<bool> voicePaid;
    // Whether the language's latest text of the service was a translation; false while the
    // readers get only the test translator's marked source text. Absent before its first text.
    std::optional<bool> translated;
    // The translator that gave the language's latest text ("Claude", "Apple (offline)",
    // "Attrappe"); absent before its first text.
    std::optional<std::string> translator;
    // Why the latest text was the marked source text, while translated is false: "heldBack"
    // (the on-device model was unsure), "noModel" (no model on this computer writes it),
    // "noTranslator" (none set up, no key) or "unavailable" (the set-up ones failed: key,
    // network). Absent while translated.
    std::optional<std::string> untranslatedCause;
    // Whether the on-device translator can take the pair now: "installed", "downloadable" or
    // "unsupported"; absent in editions without it and for the sermon language.
    std::optional<std::string> onDevice;

    LanguageStatus() = default;
    LanguageStatus(std::string code, std::string name, bool rtl, bool audio, bool active, std::int64_t readers,
                   std::int64_t listeners, std::optional<double> textLatency, std::optional<double> audioLatency,
                   std::string voice);

    // Copy with four runtime fields set; both stop times rounded to tenths. voicePaid stays.
    LanguageStatus withRuntime(bool always, std::optional<double> textStopIn, std::optional<double> voiceStopIn,
                               bool voiceRunning) const;
    LanguageStatus withVoicePaid(std::optional<bool> voicePaid) const;

    bool operator==(const LanguageStatus&) const = default;
};

void to_json(JSON& j, const LanguageStatus& v);
void from_json(const JSON& j, LanguageStatus& v);

} // namespace kelvane
