/*
 * Decides what the interface output section shows and how its settings change, without keeping any
 * state between calls. The editing functions follow one pattern: take the lines out of the
 * settings with s.lines(), change that list, and write it back through storeLines(), which splits
 * it into the first line's fields and the extras. Lookups go through selectedDevice(), so a device
 * that is not in the list leads to the fallbacks: two channels, and lines left as they are. A
 * Pending passes through three functions here: id() names it, dialog() words it and confirm()
 * carries it out.
 */
#include "app/audio/InterfaceRouting.hpp"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "app/base/UiText.hpp"

namespace kelvane::InterfaceRouting {

namespace {

// The German text is itself the lookup key in the context "Kelvane", so rewording it here loses
// its translation until the translation files follow; Qt then returns the text unchanged.
std::string routingText(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }

// A text composed in German, worded as a whole by its pattern.
std::string routingWhole(const std::string& german) { return uiText(german).toStdString(); }

// A number with `digits` fraction digits in the locale's separator, no grouping.
std::string routingNumber(double value, int digits, bool sign, const NumberFormat& format)
{
    char text[64];
    std::snprintf(text, sizeof text, sign ? "%+.*f" : "%.*f", digits, value);
    std::string out = text;
    // A small negative value rounds to a signed zero. For -0.04 with one digit and a sign,
    // snprintf gives "-0.0", this line makes it "0.0", the next one "+0.0", and a decimal comma
    // gives "+0,0".
    if (out == "-0.0" || out == "-0.00") out.erase(0, 1);
    if (sign && out[0] != '+' && out[0] != '-') out.insert(0, "+");
    if (auto dot = out.find('.'); dot != std::string::npos) out.replace(dot, 1, format.decimal);
    return out;
}

void routingAddConfirmed(InterfaceOutputSettings& s, const std::string& uid)
{
    // Keeps each UID in the list once, however often the device is confirmed.
    if (std::find(s.confirmedRoomDevices.begin(), s.confirmedRoomDevices.end(), uid) == s.confirmedRoomDevices.end())
        s.confirmedRoomDevices.push_back(uid);
}

// Returns a pointer into the caller's vector, valid only while that vector is unchanged, or null
// when the code is not listed.
const LanguageStatus* routingLanguage(const Languages& languages, const std::string& code)
{
    for (const auto& l : languages)
        if (l.code == code) return &l;
    return nullptr;
}

} // namespace

std::optional<OutputDeviceInfo> selectedDevice(const InterfaceOutputSettings& s, const Devices& devices)
{
    for (const auto& d : devices)
        if (d.uid == s.deviceUID) return d;
    return std::nullopt;
}

std::int64_t deviceChannels(const InterfaceOutputSettings& s, const Devices& devices)
{
    auto d = selectedDevice(s, devices);
    return d ? d->channels : 2;
}

void storeLines(InterfaceOutputSettings& s, const std::vector<InterfaceLine>& lines)
{
    // The code below reads lines[0] and begin() + 1, which an empty list does not have.
    if (lines.empty()) return;
    s.language = lines[0].language;
    s.channels = lines[0].channels;
    s.gainDb = lines[0].gainDb;
    s.extras.assign(lines.begin() + 1, lines.end());
}

bool needsRoomConfirmation(const std::string& uid, const InterfaceOutputSettings& s, const Devices& devices)
{
    // The first device with this UID decides. A UID that is not in the list needs no confirmation,
    // because its kind is unknown here.
    for (const auto& d : devices)
        if (d.uid == uid)
            return d.isRoomSpeaker() && std::find(s.confirmedRoomDevices.begin(), s.confirmedRoomDevices.end(), uid) ==
                                            s.confirmedRoomDevices.end();
    return false;
}

std::vector<Entry> deviceEntries(const InterfaceOutputSettings& s, const Devices& devices)
{
    std::vector<Entry> list;
    if (s.deviceUID.empty())
        list.push_back({routingText("Bitte wählen"), ""});
    else if (!selectedDevice(s, devices))
        list.push_back(
            {routingWhole((s.deviceName.empty() ? std::string("Gerät") : s.deviceName) + " (nicht angeschlossen)"),
             s.deviceUID});
    for (const auto& d : devices)
        list.push_back({d.name + (d.isDefault ? " · " + routingText("Standard") : ""), d.uid});
    return list;
}

bool deviceMissing(const InterfaceOutputSettings& s, const Devices& devices)
{
    // With an empty device list this is false, although deviceEntries() still lists the chosen
    // device as not connected.
    return !s.deviceUID.empty() && !devices.empty() && !selectedDevice(s, devices);
}

std::string missingText(const InterfaceOutputSettings& s)
{
    return routingWhole((s.deviceName.empty() ? std::string("Das gewählte Gerät") : s.deviceName) +
                        " ist nicht angeschlossen. Die Ausgabe bleibt still und startet von selbst, sobald das Gerät "
                        "wieder da ist.");
}

std::optional<OutputDeviceInfo> fallbackDevice(const Devices& devices)
{
    for (const auto& d : devices)
        if (d.isDefault) return d;
    return std::nullopt;
}

bool sameDeviceWarning(const InterfaceLine& line, const InterfaceOutputSettings& s, const std::string& audioKind,
                       const std::optional<std::string>& audioDeviceUID)
{
    // Warns only when the original sound would go out on the very device that is also the audio
    // input; a translated line or an output that is off gives no warning.
    return line.isOriginal() && s.enabled && !s.deviceUID.empty() && audioKind == "device" && audioDeviceUID &&
           *audioDeviceUID == s.deviceUID;
}

bool duplicateChannelWarning(const std::vector<InterfaceLine>& lines, std::size_t row, std::int64_t channels)
{
    if (row >= lines.size()) return false;
    // targets() gives the zero-based channels a line plays on, or none when it does not fit this
    // channel count; such a line collides with nothing.
    auto mine = lines[row].channels.targets(channels);
    if (!mine) return false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == row) continue;
        auto other = lines[i].channels.targets(channels);
        if (!other) continue;
        // One shared channel is enough: targets {0, 1} and {1} overlap on 1 and warn.
        for (auto c : *mine)
            if (std::find(other->begin(), other->end(), c) != other->end()) return true;
    }
    return false;
}

StatusSymbol statusSymbol(InterfaceOutputStatus::State state)
{
    using S = InterfaceOutputStatus::State;
    switch (state) {
    case S::off: return {"circle", Tone::secondary};
    case S::waiting: return {"clock", Tone::secondary};
    case S::missing: return {"exclamationmark.triangle.fill", Tone::orange};
    case S::paused: return {"pause.circle.fill", Tone::yellow};
    case S::running: return {"checkmark.circle.fill", Tone::green};
    }
    // Reached only for a value outside the enumerators. The switch has no default, so compilers
    // can point out a new state that lacks a case.
    return {"circle", Tone::secondary};
}

bool voiceRunning(const std::string& code, const Languages& languages, const std::vector<LaneStatus>& lanes)
{
    // The language's own flag wins when it is set, even when it says false while a lane with this
    // code exists. The lanes decide only when the language is unknown or has no flag.
    if (auto* l = routingLanguage(languages, code); l && l->voiceRunning) return *l->voiceRunning;
    return std::any_of(lanes.begin(), lanes.end(), [&](const LaneStatus& lane) { return lane.code == code; });
}

InterfaceChannels nextFreeChannel(const std::vector<InterfaceLine>& lines, std::int64_t channels)
{
    std::set<std::int64_t> used;
    for (const auto& line : lines)
        if (auto t = line.channels.targets(channels)) used.insert(t->begin(), t->end());
    // Channel numbers start at 1 and targets at 0, hence k - 1. If targets 0 and 1 are used on a
    // device with 4 channels, k = 3 is the first free one. When every channel is taken the result
    // is stereo, which then overlaps other lines and shows up in duplicateChannelWarning().
    for (std::int64_t k = 1; k <= channels; ++k)
        if (!used.count(k - 1)) return InterfaceChannels::make(k, true);
    return InterfaceChannels::stereo;
}

std::vector<LangOption> languageOptions(const std::vector<InterfaceLine>& lines, const std::string& rowLanguage,
                                        const Languages& languages)
{
    // Languages of other lines are blocked so that the picker cannot assign one twice; the row's
    // own must stay selectable.
    std::set<std::string> taken;
    for (const auto& l : lines)
        if (l.language != rowLanguage) taken.insert(l.language);
    std::vector<LangOption> options;
    for (const auto& l : languages)
        if (!taken.count(l.code))
            options.push_back({l.code, l.audio ? l.name : routingWhole(l.name + " (ohne Stimme)")});
    const std::string original(InterfaceLine::originalCode);
    if (!taken.count(original)) options.push_back({original, routingText("Originalton · ohne Übersetzung")});
    // A language the session no longer lists is offered by its bare code, so the picker can still
    // show what the row holds.
    if (std::none_of(options.begin(), options.end(), [&](const LangOption& o) { return o.code == rowLanguage; }))
        options.push_back({rowLanguage, rowLanguage});
    return options;
}

std::vector<InterfaceChannels> channelOptions(std::int64_t channels, bool deviceSelected,
                                              const InterfaceChannels& choice)
{
    auto options = InterfaceChannels::options(deviceSelected ? channels : 2);
    // Keeps the current choice in the list even when the device does not offer it, so that lines()
    // finds an index for it.
    if (std::find(options.begin(), options.end(), choice) == options.end()) options.push_back(choice);
    return options;
}

AddMenu addMenu(const std::vector<InterfaceLine>& lines, const Languages& languages)
{
    AddMenu menu;
    auto used = [&](const std::string& code) {
        return std::any_of(lines.begin(), lines.end(), [&](const InterfaceLine& l) { return l.language == code; });
    };
    // Unlike languageOptions(), which marks a language without audio "(ohne Stimme)" but still
    // offers it, this menu leaves it out.
    for (const auto& l : languages)
        if (l.audio && !used(l.code)) menu.languages.push_back({l.code, l.name});
    menu.original = !used(std::string(InterfaceLine::originalCode));
    return menu;
}

// Doubling makes half steps whole before rounding: 1.25 becomes 2.5, then 3, then 1.5 dB.
double roundGain(double value) { return std::round(value * 2) / 2; }

void assignLanguage(InterfaceOutputSettings& s, const std::string& code, std::size_t row, bool adding,
                    std::int64_t channels)
{
    auto lines = s.lines();
    // A row past the end is treated as adding, so a confirmation whose row has since been removed
    // appends a line. A new line starts on the next free channel at 0 dB; an existing one keeps
    // its channels and gain.
    if (adding || row >= lines.size())
        lines.push_back(InterfaceLine{code, nextFreeChannel(lines, channels), 0});
    else
        lines[row].language = code;
    storeLines(s, lines);
}

void setLineChannels(InterfaceOutputSettings& s, std::size_t row, const std::string& code)
{
    auto lines = s.lines();
    if (row >= lines.size()) return;
    // A code that cannot be parsed falls back to stereo instead of leaving the old channels.
    lines[row].channels = InterfaceChannels::fromCode(code).value_or(InterfaceChannels::stereo);
    storeLines(s, lines);
}

void setLineGain(InterfaceOutputSettings& s, std::size_t row, double value)
{
    auto lines = s.lines();
    if (row >= lines.size()) return;
    lines[row].gainDb = roundGain(value);
    storeLines(s, lines);
}

void removeLine(InterfaceOutputSettings& s, std::size_t row)
{
    auto lines = s.lines();
    // The first line lives in the settings' own fields and cannot be removed, so the list never
    // runs empty here.
    if (row == 0 || row >= lines.size()) return;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(row));
    storeLines(s, lines);
}

std::optional<std::string> stereoSecondLanguage(const std::vector<InterfaceLine>& lines, const Languages& languages)
{
    if (lines.size() >= 2) return lines[1].language;
    for (const auto& l : languages)
        if (l.audio && (lines.empty() || l.code != lines[0].language)) return l.code;
    return std::nullopt;
}

void layoutStereo(InterfaceOutputSettings& s, const std::optional<std::string>& second)
{
    auto lines = s.lines();
    if (lines.size() > 2) lines.resize(2);
    // The second language is used only when there is a single line; with none to add, that line
    // stays alone on channel 1. Lines beyond the second were dropped above.
    if (lines.size() < 2 && second) lines.push_back(InterfaceLine{*second, InterfaceChannels::stereo, 0});
    lines[0].channels = InterfaceChannels::make(1, true);
    if (lines.size() > 1) lines[1].channels = InterfaceChannels::make(2, true);
    storeLines(s, lines);
}

void layoutOwnChannels(InterfaceOutputSettings& s, std::int64_t channels)
{
    auto lines = s.lines();
    // At least one line is kept even if the device reports 0 channels. With 5 lines and 4 channels
    // the fifth is dropped, and the rest get channels 1 to 4 in their order.
    const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(channels, 1));
    if (lines.size() > keep) lines.resize(keep);
    for (std::size_t k = 0; k < lines.size(); ++k)
        lines[k].channels = InterfaceChannels::make(static_cast<std::int64_t>(k) + 1, true);
    storeLines(s, lines);
}

void layoutAllChannels(InterfaceOutputSettings& s)
{
    auto lines = s.lines();
    // Drops the extra lines, since a line on all channels would overlap them.
    lines.resize(1);
    lines[0].channels = InterfaceChannels::allChannels;
    storeLines(s, lines);
}

void fitLinesToDevice(InterfaceOutputSettings& s, const Devices& devices)
{
    auto device = selectedDevice(s, devices);
    // An absent device gives no channel count to fit to, so the lines keep their channels.
    if (!device) return;
    auto lines = s.lines();
    for (auto& line : lines)
        if (!line.channels.targets(device->channels))
            line.channels = device->channels >= 2 ? InterfaceChannels::stereo : InterfaceChannels::make(1, true);
    storeLines(s, lines);
}

double levelFraction(double peak)
{
    // Written as a negation so that NaN ends here too, along with zero and negative peaks, for
    // which the logarithm gives no usable level.
    if (!(peak > 0)) return 0;
    const double level = 20 * std::log10(peak);
    if (level >= 0) return 1;
    // Maps -60 to 0 dB linearly onto 0 to 1: a peak of 0.1 is -20 dB and fills (-20 + 60) / 60,
    // about 0.67. Anything quieter than -60 dB shows as empty.
    return std::clamp((std::max(level, -60.0) + 60) / 60, 0.0, 1.0);
}

bool levelRed(double peak) { return peak > 0.9; }

std::string levelAccessValue(double peak)
{
    if (!(peak > 0)) return "–";
    char text[32];
    // Uses the meter's range, so the spoken value and the bar agree: 0.5 reads "-6 dB", and a peak
    // above 1 reads "0 dB".
    std::snprintf(text, sizeof text, "%.0f dB", std::clamp(20 * std::log10(peak), -60.0, 0.0));
    return text;
}

std::string gainText(double db, const NumberFormat& format) { return routingNumber(db, 1, true, format) + " dB"; }

std::optional<std::string> delayText(const InterfaceOutputStatus& status, const NumberFormat& format)
{
    // The delay from the stream is required; the one from the finished voice is only appended when
    // known. With 1.234 and 0.5 and a decimal comma the text holds "1,23 s" and "0,50 s".
    if (!status.latencyFromStream) return std::nullopt;
    std::string text =
        "Verzögerung Stimme → Ausgang ≈ " + routingNumber(*status.latencyFromStream, 2, false, format) + " s";
    if (status.latency) text += " · ab fertiger Stimme " + routingNumber(*status.latency, 2, false, format) + " s";
    return routingWhole(text);
}

std::string Pending::id() const
{
    // The id carries what tells one question from another of its kind. Row 1 with code "es" gives
    // "voice-es-1", while adding has no row and gives "voice-es--1".
    switch (art) {
    case Kind::room: return "room-" + uid;
    case Kind::voice: return "voice-" + code + "-" + (row ? std::to_string(*row) : std::string("-1"));
    case Kind::fallback: return "fallback-" + uid;
    }
    return "";
}

Dialog dialog(const Pending& p, const Languages& languages)
{
    const std::string feedback = routingText(
        "Nicht über Lautsprecher im Raum mit offenem Predigt-Mikrofon ausgeben – es kommt zu Rückkopplung.");
    switch (p.art) {
    case Pending::Kind::room:
        return {routingText("Rückkopplung vermeiden"),
                feedback + " " + routingText("Bitte Kopfhörer oder die Übersetzeranlage verwenden."),
                routingText("Trotzdem ausgeben")};
    case Pending::Kind::voice: {
        // The name is looked up when the text is built; a language that has left the list is shown
        // by its code.
        const auto* l = routingLanguage(languages, p.code);
        return {routingText("Diese Sprache läuft gerade nicht"),
                routingWhole((l ? l->name : p.code) +
                             " läuft gerade nicht. Wird sie hinzugefügt, startet eine eigene Stimme und verbraucht "
                             "Stimm-Minuten, solange die Ausgabe an ist und eine Sitzung läuft."),
                routingText("Sprache hinzufügen")};
    }
    case Pending::Kind::fallback:
        if (p.room)
            return {routingText("Auf Standardausgabe umstellen?"),
                    routingWhole("Die Standardausgabe des Computers (" + p.name + ") ist ein Lautsprecher im Raum.") +
                        " " + feedback,
                    routingText("Standardausgabe verwenden")};
        return {routingText("Auf Standardausgabe umstellen?"),
                routingWhole("Das gewählte Gerät fehlt. Die Ausgabe geht dann auf die Standardausgabe des Computers (" +
                             p.name + ")."),
                routingText("Standardausgabe verwenden")};
    }
    return {};
}

void confirm(InterfaceOutputSettings& s, const Pending& p, const Devices& devices)
{
    switch (p.art) {
    case Pending::Kind::room:
        // Recording the UID first-hand here is what stops needsRoomConfirmation() from asking
        // again the next time this device is chosen or switched on.
        routingAddConfirmed(s, p.uid);
        s.deviceUID = p.uid;
        s.enabled = true;
        return;
    // A missing row means adding, and the 0 in its place is then not used. The channel count comes
    // from the settings as they are at confirmation, not from when the question was asked.
    case Pending::Kind::voice: assignLanguage(s, p.code, p.row.value_or(0), !p.row, deviceChannels(s, devices)); return;
    case Pending::Kind::fallback:
        // The device is set before the fitting, which looks it up by this UID. The enabled flag
        // stays as it was, unlike in the room case.
        s.deviceUID = p.uid;
        fitLinesToDevice(s, devices);
        if (p.room) routingAddConfirmed(s, p.uid);
        return;
    }
}

} // namespace kelvane::InterfaceRouting
