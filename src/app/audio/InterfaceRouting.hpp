#pragma once

// The interface-output section's decisions, as pure functions over the settings being
// edited, the output devices and the session's languages: the device picker and the missing
// device, the warnings, the lines' option lists and operations (next free channel, the three
// layouts, fitting to a new device), the line meters and the delay line, and the three
// confirmations with their texts and actions. The section model applies them inside one commit.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/base/LiveTexts.hpp"
#include "core/records/InterfaceOutputStatus.hpp"
#include "core/records/LaneStatus.hpp"
#include "core/records/LanguageStatus.hpp"
#include "core/settings/InterfaceOutputSettings.hpp"
#include "core/voice/OutputDeviceInfo.hpp"

namespace kelvane::InterfaceRouting {

using Devices = std::vector<OutputDeviceInfo>;
using Languages = std::vector<LanguageStatus>;

// The device whose uid the settings hold; none when it is not in the list.
std::optional<OutputDeviceInfo> selectedDevice(const InterfaceOutputSettings& s, const Devices& devices);
// Its output channels; 2 without one.
std::int64_t deviceChannels(const InterfaceOutputSettings& s, const Devices& devices);
// Line 1 into the settings' own fields, the rest into extras; an empty list changes nothing.
void storeLines(InterfaceOutputSettings& s, const std::vector<InterfaceLine>& lines);
// A room speaker in the list that the operator has not accepted yet.
bool needsRoomConfirmation(const std::string& uid, const InterfaceOutputSettings& s, const Devices& devices);

struct Entry {
    std::string text;
    std::string tag;
    bool operator==(const Entry&) const = default;
};
// "Bitte wählen" or the absent device "(nicht angeschlossen)", then the devices, the default
// one marked " · Standard".
std::vector<Entry> deviceEntries(const InterfaceOutputSettings& s, const Devices& devices);
// A chosen device is absent from a list that is not empty.
bool deviceMissing(const InterfaceOutputSettings& s, const Devices& devices);
std::string missingText(const InterfaceOutputSettings& s);
// The first default output, for "Auf Standardausgabe umstellen …".
std::optional<OutputDeviceInfo> fallbackDevice(const Devices& devices);

// The warnings under a line's controls.
bool sameDeviceWarning(const InterfaceLine& line, const InterfaceOutputSettings& s, const std::string& audioKind,
                       const std::optional<std::string>& audioDeviceUID);
bool duplicateChannelWarning(const std::vector<InterfaceLine>& lines, std::size_t row, std::int64_t channels);
inline constexpr const char* sameDeviceText =
    "Originalton und Eingang liegen auf demselben Gerät. Nicht über Lautsprecher im Raum mit offenem "
    "Predigt-Mikrofon ausgeben – es kommt zu Rückkopplung.";
inline constexpr const char* duplicateText =
    "Dieser Kanal ist schon einer anderen Sprache zugewiesen – beide Sprachen würden sich überlagern.";

struct StatusSymbol {
    std::string symbol;
    Tone tone = Tone::secondary;
    bool operator==(const StatusSymbol&) const = default;
};
StatusSymbol statusSymbol(InterfaceOutputStatus::State state);

// Lines and channels.
bool voiceRunning(const std::string& code, const Languages& languages, const std::vector<LaneStatus>& lanes);
InterfaceChannels nextFreeChannel(const std::vector<InterfaceLine>& lines, std::int64_t channels);
struct LangOption {
    std::string code;
    std::string title;
    bool operator==(const LangOption&) const = default;
};
std::vector<LangOption> languageOptions(const std::vector<InterfaceLine>& lines, const std::string& rowLanguage,
                                        const Languages& languages);
std::vector<InterfaceChannels> channelOptions(std::int64_t channels, bool deviceSelected,
                                              const InterfaceChannels& choice);
// The add menu's entries (a voice-less language is not among them) and whether it can add anything.
struct AddMenu {
    std::vector<LangOption> languages;
    bool original = false;
    bool enabled() const { return !languages.empty() || original; }
};
AddMenu addMenu(const std::vector<InterfaceLine>& lines, const Languages& languages);
// To the nearest 0.5 dB, halves away from zero.
double roundGain(double value);

void assignLanguage(InterfaceOutputSettings& s, const std::string& code, std::size_t row, bool adding,
                    std::int64_t channels);
void setLineChannels(InterfaceOutputSettings& s, std::size_t row, const std::string& code);
void setLineGain(InterfaceOutputSettings& s, std::size_t row, double value);
void removeLine(InterfaceOutputSettings& s, std::size_t row);
std::optional<std::string> stereoSecondLanguage(const std::vector<InterfaceLine>& lines, const Languages& languages);
void layoutStereo(InterfaceOutputSettings& s, const std::optional<std::string>& second);
void layoutOwnChannels(InterfaceOutputSettings& s, std::int64_t channels);
void layoutAllChannels(InterfaceOutputSettings& s);
void fitLinesToDevice(InterfaceOutputSettings& s, const Devices& devices);

// Line meters and the delay line.
double levelFraction(double peak);
bool levelRed(double peak);
std::string levelAccessValue(double peak);
// "+0,0 dB": one digit, the sign always shown.
std::string gainText(double db, const NumberFormat& format);
std::optional<std::string> delayText(const InterfaceOutputStatus& status, const NumberFormat& format);

// A choice waiting for the operator's confirmation.
struct Pending {
    enum class Kind { room, voice, fallback };
    Kind art = Kind::room;
    std::string uid;
    std::string code;
    std::optional<std::size_t> row;
    std::string name;
    bool room = false;

    static Pending roomFor(std::string uid) { return {Kind::room, std::move(uid), "", std::nullopt, "", false}; }
    static Pending voiceFor(std::string code, std::optional<std::size_t> row)
    {
        return {Kind::voice, "", std::move(code), row, "", false};
    }
    static Pending fallbackTo(const OutputDeviceInfo& d)
    {
        return {Kind::fallback, d.uid, "", std::nullopt, d.name, d.isRoomSpeaker()};
    }
    std::string id() const;
    bool operator==(const Pending&) const = default;
};
struct Dialog {
    std::string heading;
    std::string text;
    std::string button;
    bool operator==(const Dialog&) const = default;
};
Dialog dialog(const Pending& p, const Languages& languages);
// The confirm button's action.
void confirm(InterfaceOutputSettings& s, const Pending& p, const Devices& devices);

} // namespace kelvane::InterfaceRouting
