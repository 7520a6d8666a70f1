/*
 * Turns plain values of the app (server, addresses, lanes, credits, keys, voice checks) into
 * finished German texts, tones and flags, which StatusPageModel holds for the pages. The functions
 * keep no state between calls: what they depend on, the current time for the voice rows included,
 * comes in as arguments. Most results start as a default record and are filled only where a
 * condition holds, so a field left alone means "show nothing" or the record's own default. The
 * larger views build on the smaller ones: voicesLive sorts the languages into active and idle and
 * has languageRow make each row, and recognitionHint takes its text from recognitionProblem. The
 * small helpers at the top cut, join and format text for the rest.
 */
#include "app/status/StatusTexts.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>

#include <boost/url/parse.hpp>

#include "core/pipeline/RuntimeFormat.hpp"
#include "core/records/NeuralVoices.hpp"
#include "core/translation/OnDeviceModel.hpp"

namespace kelvane::StatusTexts {

namespace {

// Cuts out each occurrence of `part`, not just a leading one. `part` must not be empty: an empty
// one would be found again at the same place and the loop would not end.
std::string statusRemoved(std::string text, std::string_view part)
{
    // The search goes on at the place of the cut, since the rest of the text has moved up to
    // there.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
    return text;
}

// A link is offered only for an address a browser can open: an http or https URL with a host.
bool statusLinkable(const std::string& url)
{
    // The scheme must be there: "localhost:8080" parses, but with "localhost" as its scheme, and
    // is turned down by the comparison below. Text that does not parse gives false rather than an
    // exception.
    auto parsed = boost::urls::parse_absolute_uri(url);
    if (!parsed) return false;
    const auto scheme = parsed->scheme();
    return (scheme == "http" || scheme == "https") && !parsed->host().empty();
}

// The separator goes before each part but the first, so one part stands alone and an empty list
// gives empty text. Callers that want a wording for "none" must test for it themselves.
std::string statusJoined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

// `pattern` must take exactly one double. snprintf cuts the result at 63 characters instead of
// writing past the buffer. The decimal sign follows the C locale, which backlogText has to allow
// for.
std::string statusFixed(double value, const char* pattern)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

} // namespace

// Server card.

ServerCard serverCard(bool serverRunning, bool serverStarting, bool addressCopied, const std::string& serverURL,
                      const std::optional<AddressHint>& hint)
{
    // The title names the address macAddress picks from the URL and the hint, which can be an IP
    // instead of the domain. The QR code stays with `serverURL` (StatusPageModel::qrText returns
    // that one), so the second line explains the difference, but only while the server runs.
    ServerCard card;
    const auto address = AddressCheck::macAddress(serverURL, hint);
    card.running = serverRunning;
    card.dot = serverRunning ? Tone::green : Tone::grey;
    card.title = serverRunning ? "Server läuft auf " + address.url : "Server ist aus";
    if (serverRunning && address.isIP)
        card.secondLine =
            "Die Domain zeigt in diesem Netz nicht auf diesen Computer \u2013 hier gilt die IP. Der QR-Code "
            "bleibt bei " +
            statusRemoved(statusRemoved(serverURL, "https://"), "http://") + ".";
    card.copyLabel = addressCopied ? "Kopiert" : "Adresse kopieren";
    card.startStopLabel = serverRunning ? "Server stoppen" : "Server starten";
    // Locked while a start is under way, so that a second press cannot come in between;
    // `serverRunning` alone would not show that state.
    card.startStopEnabled = !serverStarting;
    card.adminEnabled = serverRunning;
    return card;
}

// No value stands for a server that is off and is not the same as 0, which gives "0 Handys neu
// geladen". Only exactly 1 takes the singular.
std::string reloadNote(std::optional<std::int64_t> visitors)
{
    if (!visitors) return "Server ist aus";
    if (*visitors == 1) return "1 Handy neu geladen";
    return std::to_string(*visitors) + " Handys neu geladen";
}

// Address list.

AddressRow addressRow(const AddressEntry& entry, bool serverRunning,
                      const std::map<std::string, AddressStatus>& statuses,
                      const std::optional<std::string>& onlineState)
{
    // `shown` is filled for any entry, but the two URLs only when statusLinkable accepts them. A
    // row can therefore show an address and still offer no link.
    AddressRow row;
    row.id = entry.id;
    row.label = entry.label;
    const std::string guest = entry.guestURL();
    row.shown = statusRemoved(statusRemoved(guest, "http://"), "https://");
    if (statusLinkable(guest)) row.guestURL = guest;
    if (auto admin = entry.adminURL(); admin && statusLinkable(*admin)) row.adminURL = *admin;

    // The online address is judged by the state of the online access alone; the check results and
    // `serverRunning` play no part. Any state but "online" and "starting", also none at all,
    // counts as a fault.
    if (entry.kind == AddressKind::online) {
        if (onlineState == "online") {
            row.dot = Tone::green;
            row.note = "online";
        } else if (onlineState == "starting") {
            row.dot = Tone::orange;
            row.note = "verbindet \u2026";
        } else {
            row.dot = Tone::red;
            row.note = "Störung";
        }
    } else {
        auto it = statuses.find(entry.id);
        using C = AddressStatus::Case;
        // With the server off, a result left over from an earlier check is ignored: the row turns
        // grey and has no note. The same holds for an entry without a result or with an unknown
        // one.
        if (!serverRunning || it == statuses.end() || it->second.value == C::unknown) {
            row.dot = Tone::grey;
        } else {
            row.note = AddressCheck::note(it->second);
            switch (it->second.value) {
            case C::reachable: row.dot = Tone::green; break;
            case C::otherIP: row.dot = Tone::orange; break;
            // Each case not named above lands here, so a new value of AddressStatus::Case shows
            // red until it gets its own line.
            default: row.dot = Tone::red; break;
            }
        }
    }
    // The note takes on only the warning colours; beside a green or grey dot it stays secondary.
    row.noteTone = row.dot == Tone::orange ? Tone::orange : row.dot == Tone::red ? Tone::red : Tone::secondary;
    return row;
}

// Without a hint the default banner goes back. The alternative's three fields are set together or
// not at all, so a view may take one of them as a sign for the others.
AddressBanner addressBanner(const std::optional<AddressHint>& hint)
{
    AddressBanner banner;
    if (!hint) return banner;
    banner.shown = true;
    banner.error = hint->severity == AddressHint::Severity::error;
    banner.tone = banner.error ? Tone::red : Tone::orange;
    banner.text = hint->text;
    if (hint->alternativeURL && statusLinkable(*hint->alternativeURL)) {
        const std::string& alternative = *hint->alternativeURL;
        banner.alternativeShown = statusRemoved(alternative, "http://");
        banner.alternativeURL = alternative;
        // Avoids a doubled slash: an alternative ending in "/" gets "admin", any other "/admin".
        banner.alternativeAdminURL = alternative + (alternative.ends_with('/') ? "admin" : "/admin");
    }
    return banner;
}

// While a check runs, the time of the last one is held back and the progress sign stands alone.
// Before the first check the text is empty as well.
CheckLine checkLine(bool serverRunning, bool checking, std::optional<double> lastCheck,
                    const std::function<std::string(double)>& timeText)
{
    CheckLine line;
    line.buttonEnabled = serverRunning && !checking;
    line.progress = checking;
    if (!checking && lastCheck) line.text = "geprüft " + timeText(*lastCheck);
    return line;
}

// Languages live.

std::string backlogText(double seconds)
{
    // One decimal with a German comma: 2.34 becomes "2,3 s". If the C locale already writes a
    // comma, no dot is found and the text stays as it is.
    std::string text = statusFixed(seconds, "%.1f");
    if (auto dot = text.find('.'); dot != std::string::npos) text[dot] = ',';
    return text + " s";
}

// Builds a row from up to three sources: the language itself, its lane and the lane's live level.
// The lane also decides which voice texts are possible, so it is looked up first.
LanguageRow languageRow(const LanguageStatus& language, const VoicesLiveInput& input)
{
    LanguageRow row;
    row.code = language.code;
    row.name = language.name;
    row.readers = language.readers;

    // Points into `input.lanes` and stays null when the language has no lane. Much below hangs on
    // that null: paid state, voice name, meter and the help for the headphones.
    const LaneStatus* lane = nullptr;
    if (input.lanes)
        for (const auto& l : *input.lanes)
            if (l.code == language.code) {
                lane = &l;
                break;
            }
    std::int64_t listeners = language.listeners, admin = 0, interface = 0, pending = 0;
    double backlog = 0;
    const LaneLevel* live = nullptr;
    if (input.laneLive)
        if (auto it = input.laneLive->find(language.code); it != input.laneLive->end()) live = &it->second;
    // All five figures come from one source, live level before lane, so that listeners and backlog
    // belong to the same moment. With neither, the language's own listener count stays and the
    // rest is 0.
    if (live) {
        listeners = live->listeners;
        admin = live->adminListeners;
        interface = live->interfaceListeners;
        backlog = live->backlog;
        pending = live->pending;
    } else if (lane) {
        listeners = lane->listeners;
        admin = lane->adminListeners;
        interface = lane->interfaceListeners;
        backlog = lane->backlog;
        pending = lane->pending;
    }
    row.listeners = std::to_string(listeners);
    if (admin >= 1) row.listeners += " +" + std::to_string(admin) + " Admin";
    if (interface >= 1) row.listeners += " +1 Interface";
    // The interface output goes first: with both admin and interface listeners the count shows
    // both, but the help explains only the interface.
    if (interface >= 1)
        row.listenersHelp = "Handys, die hören; dazu der Ausgang zum Audio-Interface (Seite Ausgang), hält die Stimme "
                            "am Laufen";
    else if (admin >= 1)
        row.listenersHelp =
            "Handys, die hören; dazu Admin-Reinhören (Browser oder Computer), hält die Stimme am Laufen";
    else
        row.listenersHelp = "Handys, die hören";

    // Text states exist only in a running session and not for languages marked `always`. A pending
    // stop goes before "Text läuft", since a language can still be active while its countdown
    // runs.
    if (input.sessionLive && !language.always.value_or(false)) {
        if (language.textStopIn) {
            row.textState = "Keine Leser \u2013 Text stoppt in " + RuntimeFormat::countdown(*language.textStopIn);
            row.textStateTone = Tone::orange;
        } else if (language.active) {
            row.textState = "Text läuft";
            row.textStateTone = Tone::secondary;
        }
    }

    std::vector<std::string> translation;
    if (language.translator)
        translation.push_back(*language.translator == onDeviceTranslatorName
                                  ? std::string("übersetzt auf diesem Computer")
                                  : "übersetzt von " + *language.translator);
    if (language.onDevice) {
        const std::string& s = *language.onDevice;
        translation.push_back(std::string("ohne Netz: ") + (s == "installed"      ? "bereit"
                                                            : s == "downloadable" ? "Modell laden"
                                                                                  : "nicht möglich"));
    }
    for (const auto& part : translation) row.translation += (row.translation.empty() ? "" : " \u00b7 ") + part;

    row.listeningHere = input.listen.on && input.listen.source == language.code;
    // A language with neither a lane nor audio is text only: the return leaves all voice and
    // headphone fields at their defaults.
    row.voiceBlock = lane || language.audio;
    if (!row.voiceBlock) return row;

    // The lane tells what is really speaking, so its paid flag and voice name go before those
    // stored with the language.
    const bool paid = lane ? lane->paid : language.voicePaid.value_or(false);
    const std::string voice = lane ? lane->voice : language.voice;
    row.costLine = (paid ? "kostet \u00b7 " : "lokal erzeugt \u00b7 ") + voice;
    row.costTone = paid ? Tone::orange : Tone::secondary;
    bool justStarted = false;
    // `now` and the start times must be seconds of the same clock. The 25 matches
    // StatusPageModel::justStartedSeconds: started at 100, a voice counts as just started at 124.9
    // and no longer at 125.
    if (input.startedAt)
        if (auto it = input.startedAt->find(language.code); it != input.startedAt->end())
            justStarted = input.now - it->second < 25;
    // The order decides which single state is shown. Starting comes first, but only when listening
    // at this computer; then the countdown to the stop, then the backlog. Within the first seconds
    // a countdown or backlog is thus hidden from someone listening here.
    if (row.listeningHere && (!lane || !lane->ready || justStarted)) {
        row.voiceState = paid ? "Stimme startet \u2026 erste Sätze in einigen Sekunden \u00b7 kostet, solange du "
                                "reinhörst"
                              : "Stimme startet \u2026 erste Sätze in einigen Sekunden";
        row.voiceStateTone = paid ? Tone::orange : Tone::secondary;
    } else if (lane && language.voiceStopIn) {
        row.voiceState = "Keine Hörer \u2013 Stimme stoppt in " + RuntimeFormat::countdown(*language.voiceStopIn);
        row.voiceStateTone = Tone::orange;
        row.voiceStateStrong = true;
    } else if (lane && (backlog >= 0.5 || pending >= 1)) {
        // Pending work alone is enough for this line: with `pending` 1 and no backlog it reads
        // "Rückstand 0,0 s". From 6 seconds on it turns orange.
        row.voiceState = "Rückstand " + backlogText(backlog);
        row.voiceStateTone = backlog >= 6 ? Tone::orange : Tone::secondary;
    }
    row.meter = lane != nullptr;
    // Stays enabled without a session while listening is on, so that it can still be turned off.
    row.headphonesEnabled = row.listeningHere || input.sessionLive;
    if (!input.sessionLive)
        row.headphonesHelp = "Erst die Sitzung starten, dann reinhören";
    else if (row.listeningHere)
        row.headphonesHelp = "Am Computer hören aus";
    else if (lane)
        row.headphonesHelp =
            "Am Computer hören \u2013 hält die Stimme am Laufen; aus ohne Handy-Hörer stoppt sie sofort";
    else
        row.headphonesHelp = "Am Computer hören \u2013 startet Text und Stimme dieser Sprache, auch ohne Handy";
    row.headphonesLabel = row.listeningHere ? "Reinhören am Computer aus" : "Am Computer reinhören: " + language.name;
    return row;
}

// Splits the languages into active and idle rows in their given order, and describes the running
// voices separately from the lanes.
VoicesLive voicesLive(const VoicesLiveInput& input)
{
    VoicesLive view;
    std::int64_t texts = 0, voices = 0;
    std::vector<std::string> idleNames;
    if (input.languages)
        for (const auto& language : *input.languages) {
            // The source language is what is spoken, not a translation, so it appears in neither
            // list and in no count. checklistLanguages leaves it out in the same way.
            if (language.code == input.sourceCode) continue;
            // Before the session, languages marked `always` are listed as active because they are
            // set to run. Once it is live that mark no longer counts, and only real activity,
            // readers or listeners keep a language here.
            const bool active = language.audio || language.active || language.voiceRunning.value_or(false) ||
                                language.readers > 0 || language.listeners > 0 ||
                                (!input.sessionLive && language.always.value_or(false));
            if (active) {
                // Counts what runs, not the rows: a language listed only for its readers adds to
                // neither number. Two active texts with one voice give "2 Text · 1 Stimme".
                if (language.active) ++texts;
                if (language.voiceRunning.value_or(false)) ++voices;
                view.active.push_back(languageRow(language, input));
            } else {
                idleNames.push_back(language.name);
                view.idle.push_back(languageRow(language, input));
            }
        }
    if (input.sessionLive)
        view.summary = voices == 1 ? std::to_string(texts) + " Text \u00b7 1 Stimme"
                                   : std::to_string(texts) + " Text \u00b7 " + std::to_string(voices) + " Stimmen";

    std::vector<std::string> entries;
    bool anyPaid = false;
    if (input.lanes)
        for (const auto& lane : *input.lanes) {
            // One paid lane is enough to turn the whole line orange.
            anyPaid = anyPaid || lane.paid;
            entries.push_back(lane.name + " (" + lane.voice + ", " + (lane.paid ? "kostet" : "lokal erzeugt") +
                              (lane.ready ? "" : ", startet") + ")");
        }
    view.voicesNow = entries.empty() ? "keine Stimme aktiv" : statusJoined(entries, " \u00b7 ");
    view.voicesNowTone = anyPaid ? Tone::orange : Tone::primary;
    view.voicesNowLabel =
        "Stimmen gerade: " + (entries.empty() ? std::string("keine Stimme aktiv") : statusJoined(entries, ", "));
    view.voicesNowEntries = entries;
    view.noSessionHint = !input.sessionLive;
    if (!idleNames.empty())
        view.idleLabel =
            std::to_string(idleNames.size()) + " weitere ohne Ton (nur Text) \u00b7 " + statusJoined(idleNames, ", ");
    return view;
}

// Figures and credits.

Figures figures(std::int64_t readers, std::int64_t listeners, bool sessionLive, bool paused, Scene scene,
                ResourceLevel level, double cpuPercent, double memoryMB, double freeMemoryMB)
{
    Figures f;
    f.readers = std::to_string(readers);
    f.listeners = std::to_string(listeners);
    // `paused` matters only in a live session; without one the text is "keine" whatever its value.
    f.session = !sessionLive ? "keine" : paused ? "Pause" : "Live";
    f.scene = std::string(scene::title(scene));
    switch (level) {
    case ResourceLevel::green:
        f.levelDot = Tone::green;
        f.level = "grün";
        break;
    case ResourceLevel::yellow:
        f.levelDot = Tone::yellow;
        f.level = "gelb";
        break;
    case ResourceLevel::red:
        f.levelDot = Tone::red;
        f.level = "rot";
        break;
    }
    // The doubled percent sign prints one; 41.6 becomes "42 %".
    f.cpu = statusFixed(cpuPercent, "%.0f %%");
    f.memory = statusFixed(memoryMB, "%.0f MB");
    f.freeMemory = statusFixed(freeMemoryMB, "%.0f MB");
    return f;
}

// Writes a whole number in groups of three. A dot as group sign is replaced by a narrow no-break
// space, which cannot be misread as a decimal point and does not wrap.
std::string countText(std::int64_t value, const NumberFormat& format)
{
    const std::string group = format.group == "." ? "\u202f" : format.group;
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits left are a multiple of three: 1234567 gets one
        // before the 2 (six left) and one before the 5 (three left). The sign is added at the end,
        // so it does not shift the groups.
        if (i && (digits.size() - i) % 3 == 0) out += group;
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

// The limits are tested on the unrounded value: 0.9 gives "unter 1 min", 119.6 still "120 min",
// 120 already "2 h" and 125.4 "2 h 5 min".
std::string minutesText(double minutes)
{
    if (minutes < 1) return "unter 1 min";
    const auto whole = static_cast<std::int64_t>(std::round(minutes));
    if (minutes < 120) return std::to_string(whole) + " min";
    const auto hours = whole / 60, rest = whole % 60;
    if (rest == 0) return std::to_string(hours) + " h";
    return std::to_string(hours) + " h " + std::to_string(rest) + " min";
}

Credits credits(const ElevenCreditsStatus& status, const NumberFormat& format)
{
    Credits c;
    // The reach at present use needs a paid language and a known `minutesLeft`. Otherwise the
    // estimate per language is shown, without warning colour or rate, as nothing is being used up
    // at a measured pace.
    const bool consumption = status.paidLanguages >= 1 && status.minutesLeft.has_value();
    const std::optional<double> reach = consumption ? status.minutesLeft : status.minutesLeftPerLanguage;
    c.headline = status.known ? countText(status.left, format) + " Credits übrig" : "Credits \u2013";
    if (reach) {
        c.reach = "reicht \u2248 " + minutesText(*reach) + (consumption ? " bei jetzigem Verbrauch" : " je Sprache");
        if (consumption) {
            // Judged before rounding: 12.4 minutes read "12 min" in orange and strong, 9.6 are red
            // although shown as "10 min".
            c.reachTone = *reach < 10 ? Tone::red : *reach < 30 ? Tone::orange : Tone::secondary;
            c.reachStrong = *reach < 30;
        }
    }
    if (consumption && status.creditsPerMinute) {
        const auto rate = static_cast<std::int64_t>(std::round(*status.creditsPerMinute));
        c.rate =
            countText(rate, format) +
            (status.paidLanguages == 1 ? std::string(" Credits/min \u00b7 1 Sprache")
                                       : " Credits/min \u00b7 " + std::to_string(status.paidLanguages) + " Sprachen");
    }
    if (status.error) {
        c.error = *status.error;
        // With a known credit count the headline still says something, so the error stays muted;
        // without one it is the main message and turns orange.
        c.errorTone = status.known ? Tone::secondary : Tone::orange;
    }
    return c;
}

// Input strip.

InputStrip inputStrip(const std::string& audioInputName, double silentSeconds)
{
    InputStrip strip;
    strip.name = audioInputName.empty() ? "\u2013" : audioInputName;
    // Short pauses still count as a signal; only from 10 seconds on is the input called silent.
    // The seconds are cut, not rounded: 10.9 reads "Seit 10 s".
    strip.silent = silentSeconds >= 10;
    strip.signal =
        strip.silent ? "Seit " + std::to_string(static_cast<std::int64_t>(std::trunc(silentSeconds))) + " s kein Signal"
                     : "Signal liegt an";
    return strip;
}

// Keys and online access.

KeysHint keysHint(bool hasClaude, bool hasEleven)
{
    // Names the missing keys in a fixed order; the list cannot be empty below this line.
    if (hasClaude && hasEleven) return {"beide hinterlegt", Tone::secondary};
    std::vector<std::string> missing;
    if (!hasClaude) missing.push_back("Claude");
    if (!hasEleven) missing.push_back("ElevenLabs");
    return {"fehlt: " + statusJoined(missing, ", "), Tone::orange};
}

OnlineLine onlineLine(const std::optional<OnlineStatus>& online)
{
    OnlineLine line;
    // No status and a disabled access look alike: the line is off and its text and dot stay at
    // their defaults.
    line.on = online && online->enabled;
    if (!line.on) return line;
    if (online->state == "online") {
        line.dot = Tone::green;
        line.text = "online \u00b7 " + std::to_string(online->connections) + " Verbindungen zu Cloudflare";
    } else if (online->state == "starting") {
        line.dot = Tone::orange;
        line.text = "verbindet \u2026";
    } else {
        line.dot = Tone::red;
        line.text = online->error.empty() ? "Störung" : online->error;
    }
    return line;
}

// Shows only the host, without scheme, port or path. An address that does not parse or has no host
// is shown as given.
std::string onlineExplanation(const std::string& onlineAddress)
{
    std::string host = onlineAddress;
    if (auto parsed = boost::urls::parse_absolute_uri(onlineAddress); parsed && !parsed->host().empty())
        host = parsed->host();
    return "Auch über 5G: " + host + " \u00b7 von außen nur Text und Stimme, Admin bleibt im WLAN";
}

// Voice checklist.

namespace {

// "Sprachmodell für <code> fehlt: …": the code, none for every other problem.
std::optional<std::string> missingModelCode(const std::string& problem)
{
    // The problem text is matched word for word, spaces included, so a change to the wording where
    // it is made must be made here too. "Sprachmodell für de fehlt: …" gives "de"; an empty code
    // counts as no match.
    constexpr std::string_view head = "Sprachmodell für ", tail = " fehlt: ";
    if (!problem.starts_with(head)) return std::nullopt;
    const auto end = problem.find(tail, head.size());
    if (end == std::string::npos || end == head.size()) return std::nullopt;
    return problem.substr(head.size(), end - head.size());
}

} // namespace

std::string recognitionProblem(const std::string& problem)
{
    auto code = missingModelCode(problem);
    if (!code) return problem;
    // The cast to unsigned char is needed: toupper is undefined for the negative values a plain
    // char can hold.
    for (auto& c : *code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "Kein Sprachmodell für " + *code + ": auf der Seite „Eingang“ unter „Sprachmodell“ herunterladen";
}

// No hint without a reported problem. The last field is true only when a speech model is missing,
// the one problem downloading a model can mend.
std::optional<RecognitionHint> recognitionHint(const std::optional<RecognizerStatus>& recognizer)
{
    if (!recognizer || !recognizer->problem) return std::nullopt;
    return RecognitionHint{"Keine Spracherkennung: es wird nichts erkannt und nichts übersetzt",
                           recognitionProblem(*recognizer->problem) + ", dann die Sitzung neu starten.",
                           missingModelCode(*recognizer->problem).has_value()};
}

TranslationModelRow translationModelRow(const OnDeviceTranslatorStatus& s)
{
    TranslationModelRow row;
    std::string names;
    for (const auto& name : s.installed) names += (names.empty() ? "" : ", ") + name;
    if (!names.empty())
        row.models = "Installiert: " + names;
    else if (!s.chosen.empty())
        row.models = "Kein Modell installiert. Angeboten: " + s.chosen;
    else
        row.models = "Kein Modell installiert und keines angeboten";
    // The chosen model goes first, then the first installed one. Empty means there is none to
    // name, and the row below gets no option.
    row.model = !s.chosen.empty() ? s.chosen : s.installed.empty() ? std::string() : s.installed.front();
    const auto& d = s.download;
    const bool installed = std::find(s.installed.begin(), s.installed.end(), s.chosen) != s.installed.end();
    // Another installed model does not count: the chosen one stays loadable until it is in the
    // list itself.
    row.loadable = !s.chosen.empty() && !installed;
    auto& z = row.row;
    if (!row.model.empty()) z.options.push_back({.text = row.model, .tag = row.model});
    z.running = d.running;
    // Clamped before use, so bar and percentage cannot leave 0 to 100. The percentage is cut, so
    // 0.999 reads 99 % and 100 % appears only at the full fraction.
    z.fraction = std::clamp(d.fraction, 0.0, 1.0);
    z.bar = !d.name.empty();
    // Only the first state that holds is shown, so a running download hides a cancel, interruption
    // or error still noted from before.
    if (d.running) {
        z.text = d.name + " wird geladen: " + std::to_string(static_cast<int>(z.fraction * 100)) + " %";
    } else if (d.cancelled) {
        z.text = d.name + " abgebrochen bei " + std::to_string(static_cast<int>(z.fraction * 100)) + " %";
        z.button = "Fortsetzen";
    } else if (d.interrupted) {
        // An interrupted download shows no bar and no percentage, unlike a cancelled one, which
        // names where it stopped.
        z.bar = false;
        z.text = d.name + ": Download unterbrochen, „Fortsetzen“ lädt den Rest";
        z.button = "Fortsetzen";
    } else if (d.error)
        z.error = d.name + " nicht geladen: " + *d.error;
    else if (d.installed)
        z.text = d.name + " geladen";
    row.hint = s.problem.value_or("");
    return row;
}

std::optional<TranslationHint> translationHint(const std::vector<LanguageStatus>& languages, bool sessionLive)
{
    if (!sessionLive) return std::nullopt;
    // Each cause its own line with its own remedy: a key does not help a language the model on
    // this computer held back or does not write, and an operator told to enter one looks in the
    // wrong place. A row without a cause gets the key's and network's advice, as before there
    // was one.
    struct Cause {
        std::string_view code;
        std::string_view line;
        std::string languages;
    };
    // The order is the order of the lines in the text. "unavailable" must stay last, as the lookup
    // below falls back to the last entry, and each line must contain "%1", or the replace further
    // down throws.
    std::array<Cause, 4> causes{{
        {"heldBack",
         "%1: auf diesem Computer zurückgehalten, das Modell ist unsicher. Es übersetzt wieder, sobald "
         "es sicher ist.",
         {}},
        {"noModel",
         "%1: kein Modell auf diesem Computer schreibt diese Sprache. Übersetzt nur mit "
         "Claude-Schlüssel und Netz.",
         {}},
        {"noTranslator", "%1: kein Übersetzer eingestellt. Den Claude-Schlüssel in den Einstellungen eintragen.", {}},
        {"unavailable",
         "%1: Claude nicht erreichbar. Den Claude-Schlüssel in den Einstellungen und die "
         "Netzverbindung prüfen.",
         {}},
    }};
    std::string codes;
    for (const auto& language : languages) {
        // Only a translation reported as false counts. The code is then put in capitals for
        // display; the list keeps the order of the languages.
        if (language.translated != false) continue;
        std::string code;
        for (char c : language.code) code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        codes += (codes.empty() ? "" : ", ") + code;
        const std::string why = language.untranslatedCause.value_or("unavailable");
        auto cause = std::find_if(causes.begin(), causes.end(), [&](const Cause& c) { return c.code == why; });
        // A cause not in the table is treated like a missing one. With "fr" held back and "uk"
        // without a cause, `codes` is "FR, UK" and the text gets two lines, FR's first.
        if (cause == causes.end()) cause = causes.end() - 1;
        cause->languages += (cause->languages.empty() ? "" : ", ") + code;
    }
    if (codes.empty()) return std::nullopt;
    std::string text = "Die Leser sehen nur den markierten Ausgangstext.";
    for (const auto& cause : causes) {
        if (cause.languages.empty()) continue;
        std::string line(cause.line);
        line.replace(line.find("%1"), 2, cause.languages);
        text += "\n" + line;
    }
    return TranslationHint{"Keine echte Übersetzung", text, codes};
}

// Everything but `missing` counts as complete, languages with text only included: one ok, one
// missing and one text-only check give "2 von 3 vollständig". No checks at all count as complete,
// with "0 von 0".
ChecklistSummary checklistSummary(const std::vector<VoiceCheck>& checks, const LanguageNames& name)
{
    ChecklistSummary s;
    std::vector<std::string> missing;
    std::size_t complete = 0;
    for (const auto& check : checks) {
        if (check.state == VoiceCheck::State::missing)
            missing.push_back(name(check.code));
        else
            ++complete;
    }
    s.complete = missing.empty();
    s.text = "Stimmen: " + std::to_string(complete) + " von " + std::to_string(checks.size()) + " vollständig";
    if (!missing.empty()) s.missing = "\u00b7 fehlt: " + statusJoined(missing, ", ");
    return s;
}

// `state` is a fixed word for the view to tell the cases apart, `stateLabel` the German text for
// people. A new State or Engine needs a case here, or its texts stay empty.
ChecklistRow checklistRow(const VoiceCheck& check, const LanguageNames& name)
{
    ChecklistRow row;
    row.code = check.code;
    switch (check.state) {
    case VoiceCheck::State::ok:
        row.state = "ok";
        row.stateLabel = "vollständig";
        row.stateTone = Tone::green;
        break;
    case VoiceCheck::State::missing:
        row.state = "missing";
        row.stateLabel = "Stimme fehlt";
        row.stateTone = Tone::orange;
        break;
    case VoiceCheck::State::textOnly:
        row.state = "textOnly";
        row.stateLabel = "nur Text";
        row.stateTone = Tone::secondary;
        break;
    }
    row.name = name(check.code);
    std::vector<std::string> engines;
    for (auto engine : check.engines) switch (engine) {
        case VoiceCheck::Engine::ki: engines.push_back("KI-Stimme"); break;
        case VoiceCheck::Engine::eleven: engines.push_back("ElevenLabs"); break;
        case VoiceCheck::Engine::apple: engines.emplace_back(systemVoiceName); break;
        case VoiceCheck::Engine::text: engines.push_back("nur Text"); break;
        }
    row.engines = statusJoined(engines, " \u00b7 ");
    row.hint = check.hint();
    row.hintTone = check.state == VoiceCheck::State::missing ? Tone::orange : Tone::secondary;
    return row;
}

// Keeps the offered order and any duplicates; only the source language drops out, as it needs no
// translated voice.
std::vector<std::string> checklistLanguages(const std::vector<std::string>& offered, const std::string& sourceCode)
{
    std::vector<std::string> codes;
    for (const auto& code : offered)
        if (code != sourceCode) codes.push_back(code);
    return codes;
}

} // namespace kelvane::StatusTexts
