#pragma once

// What the status page shows, decided from the model's values: the server card, the address
// rows and banner, the languages live, the figures and credits, the input strip, the keys
// hint, the online line and the voice checklist. Pure functions; the page binds to their
// texts and colours, the tests read them as tables.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/audio/InputTexts.hpp"
#include "app/base/LiveTexts.hpp"
#include "core/records/ElevenCreditsStatus.hpp"
#include "core/records/LaneLevel.hpp"
#include "core/records/LaneStatus.hpp"
#include "core/records/ListenStatus.hpp"
#include "core/records/OnDeviceTranslatorStatus.hpp"
#include "core/records/OnlineStatus.hpp"
#include "core/records/RecognizerStatus.hpp"
#include "core/records/ResourceLevel.hpp"
#include "core/speakers/VoicePlan.hpp"
#include "engine/online/AddressCheck.hpp"

namespace kelvane::StatusTexts {

// Server card.

struct ServerCard {
    Tone dot = Tone::grey;
    std::string title;
    // Empty: no second line.
    std::string secondLine;
    std::string copyLabel;
    bool running = false;
    std::string startStopLabel;
    bool startStopEnabled = true;
    bool adminEnabled = false;
    bool operator==(const ServerCard&) const = default;
};
ServerCard serverCard(bool serverRunning, bool serverStarting, bool addressCopied, const std::string& serverURL,
                      const std::optional<AddressHint>& hint);

// "Server ist aus", "1 Handy neu geladen" or "n Handys neu geladen".
std::string reloadNote(std::optional<std::int64_t> visitors);

// Address list.

struct AddressRow {
    std::string id;
    std::string label;
    // Without "http://" and "https://".
    std::string shown;
    // Empty when the address is no valid URL (no link then).
    std::string guestURL;
    std::string adminURL;
    Tone dot = Tone::grey;
    std::string note;
    Tone noteTone = Tone::secondary;
    bool operator==(const AddressRow&) const = default;
};
AddressRow addressRow(const AddressEntry& entry, bool serverRunning,
                      const std::map<std::string, AddressStatus>& statuses,
                      const std::optional<std::string>& onlineState);

struct AddressBanner {
    bool shown = false;
    Tone tone = Tone::orange;
    bool error = false;
    std::string text;
    // The alternative without "http://"; empty when it is no valid URL.
    std::string alternativeShown;
    std::string alternativeURL;
    std::string alternativeAdminURL;
    bool operator==(const AddressBanner&) const = default;
};
AddressBanner addressBanner(const std::optional<AddressHint>& hint);

struct CheckLine {
    bool buttonEnabled = false;
    bool progress = false;
    // "geprüft " and the time; empty without a pass.
    std::string text;
    bool operator==(const CheckLine&) const = default;
};
// `timeText` writes a time (seconds since 1970) in the locale's standard style.
CheckLine checkLine(bool serverRunning, bool checking, std::optional<double> lastCheck,
                    const std::function<std::string(double)>& timeText);

// Languages live.

struct LanguageRow {
    std::string code;
    std::string name;
    std::int64_t readers = 0;
    std::string listeners;
    std::string listenersHelp;
    // Empty: no text state line.
    std::string textState;
    Tone textStateTone = Tone::secondary;
    // Which translator gave the latest text and whether the on-device one could take the
    // language ("übersetzt von Claude · ohne Netz: bereit"); empty: no line.
    std::string translation;
    bool voiceBlock = false;
    std::string costLine;
    Tone costTone = Tone::secondary;
    // Empty: no voice state line.
    std::string voiceState;
    Tone voiceStateTone = Tone::secondary;
    // The stop countdown is callout semibold; the others caption.
    bool voiceStateStrong = false;
    bool meter = false;
    bool listeningHere = false;
    bool headphonesEnabled = false;
    std::string headphonesHelp;
    std::string headphonesLabel;
    bool operator==(const LanguageRow&) const = default;
};

struct VoicesLive {
    std::string summary;
    // "keine Stimme aktiv" or the lanes' entries joined by " · ".
    std::string voicesNow;
    Tone voicesNowTone = Tone::primary;
    std::string voicesNowLabel;
    // The lanes' entries ("Englisch (Anna, kostet)"), which the window words one by one: an
    // entry's ", " is the list's separator too.
    std::vector<std::string> voicesNowEntries;
    bool noSessionHint = false;
    std::vector<LanguageRow> active;
    std::vector<LanguageRow> idle;
    std::string idleLabel;
    bool operator==(const VoicesLive&) const = default;
};

struct VoicesLiveInput {
    const std::vector<LanguageStatus>* languages = nullptr;
    std::string sourceCode;
    bool sessionLive = false;
    const std::vector<LaneStatus>* lanes = nullptr;
    const std::map<std::string, LaneLevel>* laneLive = nullptr;
    ListenStatus listen;
    // When listening was last switched on from the section, per code (seconds since 1970).
    const std::map<std::string, double>* startedAt = nullptr;
    double now = 0;
};
VoicesLive voicesLive(const VoicesLiveInput& input);
// A row alone, as voicesLive builds it.
LanguageRow languageRow(const LanguageStatus& language, const VoicesLiveInput& input);

// "1,0 s" in the German format, whatever the locale.
std::string backlogText(double seconds);

// Figures and credits.

struct Figures {
    std::string readers;
    std::string listeners;
    std::string session;
    std::string scene;
    Tone levelDot = Tone::green;
    std::string level;
    std::string cpu;
    std::string memory;
    std::string freeMemory;
    bool operator==(const Figures&) const = default;
};
Figures figures(std::int64_t readers, std::int64_t listeners, bool sessionLive, bool paused, Scene scene,
                ResourceLevel level, double cpuPercent, double memoryMB, double freeMemoryMB);

// Grouped digits; a full stop as the locale's group separator becomes U+202F.
std::string countText(std::int64_t value, const NumberFormat& format);
// "unter 1 min", "45 min", "2 h", "2 h 5 min".
std::string minutesText(double minutes);

struct Credits {
    std::string headline;
    std::string reach;
    Tone reachTone = Tone::secondary;
    bool reachStrong = false;
    std::string rate;
    std::string error;
    Tone errorTone = Tone::secondary;
    bool operator==(const Credits&) const = default;
};
Credits credits(const ElevenCreditsStatus& status, const NumberFormat& format);

// Input strip.

struct InputStrip {
    std::string name;
    bool silent = false;
    std::string signal;
    bool operator==(const InputStrip&) const = default;
};
InputStrip inputStrip(const std::string& audioInputName, double silentSeconds);

// Keys and online access.

struct KeysHint {
    std::string state;
    Tone tone = Tone::secondary;
    bool operator==(const KeysHint&) const = default;
};
KeysHint keysHint(bool hasClaude, bool hasEleven);

struct OnlineLine {
    bool on = false;
    Tone dot = Tone::red;
    std::string text;
    bool operator==(const OnlineLine&) const = default;
};
OnlineLine onlineLine(const std::optional<OnlineStatus>& online);
// "Auch über 5G: " and the online address's host.
std::string onlineExplanation(const std::string& onlineAddress);

// System hints.

// The hint that the service hears nothing: shown while the status' recognizer names a problem.
struct RecognitionHint {
    std::string title;
    std::string text;
    // The problem is a missing model: the hint leads to the download on the input page.
    bool toModel = false;
    bool operator==(const RecognitionHint&) const = default;
};
std::optional<RecognitionHint> recognitionHint(const std::optional<RecognizerStatus>& recognizer);
// The recognizer's problem as the window says it: a missing model ("Sprachmodell für de
// fehlt: … store", the words for the folder of a headless machine) becomes the way to the
// window's download; any other problem stays as it is.
std::string recognitionProblem(const std::string& problem);
// The hint that the readers get no translation: shown while a language of the live service
// gets only the test translator's marked source text.
struct TranslationHint {
    std::string title;
    // A first line, then a line per cause (held back by the model here, no model here writes
    // it, no translator, Claude not reached) with its languages' codes and what helps.
    std::string text;
    // Their codes, upper case, joined by ", ".
    std::string languages;
    bool operator==(const TranslationHint&) const = default;
};
std::optional<TranslationHint> translationHint(const std::vector<LanguageStatus>& languages, bool sessionLive);

// The on-device translator's model as the live page shows it: the speech model's download row
// (its one choice the model the button fetches) and what only a translation model has.
struct TranslationModelRow {
    // "Installiert: …", else what is offered, else that there is nothing.
    std::string models;
    // The model the button fetches (else the first installed); empty when there is none.
    std::string model;
    // The button: a model is offered and not yet there.
    bool loadable = false;
    InputTexts::ModelRow row;
    // What the translator reports of a model it cannot use.
    std::string hint;
    bool operator==(const TranslationModelRow&) const = default;
};
TranslationModelRow translationModelRow(const OnDeviceTranslatorStatus& status);

// Voice checklist.

struct ChecklistSummary {
    bool complete = true;
    std::string text;
    // "· fehlt: " and the names; empty when nothing is missing.
    std::string missing;
    bool operator==(const ChecklistSummary&) const = default;
};
using LanguageNames = std::function<std::string(const std::string& code)>;
ChecklistSummary checklistSummary(const std::vector<VoiceCheck>& checks, const LanguageNames& name);

struct ChecklistRow {
    std::string code;
    // "ok", "missing", "textOnly".
    std::string state;
    std::string stateLabel;
    Tone stateTone = Tone::green;
    std::string name;
    std::string engines;
    std::string hint;
    Tone hintTone = Tone::secondary;
    bool operator==(const ChecklistRow&) const = default;
};
ChecklistRow checklistRow(const VoiceCheck& check, const LanguageNames& name);

// The languages the checklist looks at: the offered ones without the sermon language.
std::vector<std::string> checklistLanguages(const std::vector<std::string>& offered, const std::string& sourceCode);

} // namespace kelvane::StatusTexts
