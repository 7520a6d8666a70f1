#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/speakers/InstalledSystemVoice.hpp"
#include "core/speakers/Pronunciation.hpp"

namespace kelvane {

struct AppSettings;

// Whose voice is wanted: the recognised speaker's own, or a generic man's or woman's.
enum class VoiceState { speaker, male, female };
std::string_view toString(VoiceState state);
std::optional<VoiceState> voiceStateFromString(std::string_view text);

// The voice chosen for one sentence.
struct VoiceChoice {
    enum class Kind { eleven, mac, appleVoice, apple, text };
    Kind kind = Kind::text;
    // eleven: the voice id; mac: the voice name; appleVoice: the identifier.
    std::string value;
    // eleven: the speaker's own clone.
    bool clone = false;

    static VoiceChoice eleven(std::string id, bool clone) { return {Kind::eleven, std::move(id), clone}; }
    static VoiceChoice mac(std::string voice) { return {Kind::mac, std::move(voice), false}; }
    static VoiceChoice appleVoice(std::string identifier) { return {Kind::appleVoice, std::move(identifier), false}; }
    static VoiceChoice apple() { return {Kind::apple, "", false}; }
    static VoiceChoice text() { return {Kind::text, "", false}; }

    std::string stored() const;
    bool isPaid() const { return kind == Kind::eleven; }
    bool operator==(const VoiceChoice&) const = default;
};

// The operator's voice rules per speaker state and language (rule texts "clone", "eleven:" + id,
// "mac", "mac:" + name, "apple", "apple:" + identifier, "text"), the default voices and the
// respelling lists. A plain value.
struct VoicePlan {
    std::map<std::string, std::map<std::string, std::string>> rules;
    std::string macMale = "M4";
    std::string macFemale = "F5";
    std::string elevenMale;
    std::string elevenFemale;
    Pronunciation::List pronunciations;
    std::map<std::string, Pronunciation::List> languagePronunciations;
    std::map<std::string, Pronunciation::List> accountPronunciations;

    VoicePlan() = default;
    VoicePlan(std::map<std::string, std::map<std::string, std::string>> rules, std::string macMale,
              std::string macFemale, std::string elevenMale, std::string elevenFemale);
    // From the settings and the account's respelling lists.
    static VoicePlan fromSettings(const AppSettings& settings);

    static bool isValid(std::string_view rule, VoiceState state, std::string_view language);
    static std::string defaultChoice(VoiceState state, std::string_view language);
    // The effective rule: the stored one when valid, else the default.
    std::string stored(VoiceState state, const std::string& language) const;
    VoiceChoice resolve(VoiceState state, const std::string& language, const std::string& cloneID,
                        const std::string& speakerGender, bool paidAllowed) const;
    std::string macVoice(VoiceState state, const std::string& speakerGender) const;
    Pronunciation::List pronunciationsFor(const std::string& language) const;

    bool operator==(const VoicePlan&) const = default;
};

// The system voices as the operator reads their name: on this machine they are eSpeak NG's
// (the engine's key "Apple" stays what the JSON and peers read).
inline constexpr std::string_view systemVoiceName = "Systemstimme (eSpeak NG)";

// Whether the system voices a plan needs for a language are installed.
struct VoiceCheck {
    enum class State { ok, missing, textOnly };
    enum class Engine { ki, eleven, apple, text };

    std::string code;
    State state = State::ok;
    std::vector<Engine> engines;
    bool appleMale = false;
    bool appleFemale = false;
    bool needsApple = false;
    std::vector<std::string> missingApple;

    bool complete() const { return state != State::missing; }
    std::string hint() const;
    bool operator==(const VoiceCheck&) const = default;
};

std::string_view toString(VoiceCheck::Engine engine);
std::optional<VoiceCheck::Engine> voiceCheckEngineFromString(std::string_view text);

namespace VoiceChecklist {
VoiceCheck check(const std::string& language, const VoicePlan& plan, const std::vector<InstalledSystemVoice>& apple);
std::vector<VoiceCheck> check(const std::vector<std::string>& languages, const VoicePlan& plan,
                              const std::vector<InstalledSystemVoice>& apple);
std::string summary(const std::vector<VoiceCheck>& checks);
} // namespace VoiceChecklist

} // namespace kelvane
