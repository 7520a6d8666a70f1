/*
 * Decides the input page's entries, notes and indexes from plain values, with German as the source
 * wording. Fixed texts go through inputText(), sentences composed with names or numbers through
 * inputWhole(), and the page model wraps the results for QML. Picker functions return entries
 * whose tag is the value handed back to the app model, so texts may change with the language while
 * tags may not. Tempo is the one part that keeps state between calls: see() must be fed each
 * status before rest() can tell the time left, which speechModelRow() then adds to its line.
 */
#include "app/audio/InputTexts.hpp"

#include <QCollator>
#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "app/base/UiText.hpp"
#include "core/control/SpeechModelController.hpp"

namespace kelvane::InputTexts {

namespace {

// The German text is itself the lookup key, so changing a literal here detaches it from its
// translation, and Qt then returns the German.
std::string inputText(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }

// A text composed in German, worded as a whole by its pattern.
std::string inputWhole(const std::string& german) { return uiText(german).toStdString(); }

// Names compare as the user reads them, not byte by byte ("Ä" beside "A").
bool inputNameBefore(const std::string& a, const std::string& b)
{
    // Built once, on first use, with German rules whatever the interface language is.
    static const QCollator collator{QLocale(QLocale::German)};
    return collator.compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
}

// Cuts a code at its first separator: "de-DE" and "de_AT" both give "de", and "en" stays as it is.
std::string inputBasis(const std::string& code)
{
    const auto cut = code.find_first_of("-_");
    return cut == std::string::npos ? code : code.substr(0, cut);
}

// Falls back to the code when there is no function or it knows no name, so an entry never gets an
// empty text from a missing name.
std::string inputName(const LanguageName& name, const std::string& code)
{
    std::string text = name ? name(code) : std::string();
    return text.empty() ? code : text;
}

} // namespace

std::vector<Entry> kinds()
{
    return {
        {inputText("Audiogerät"), "device"}, {inputText("NDI-Quelle"), "ndi"}, {inputText("Replay-Datei"), "replay"}};
}

std::string kindForView(const std::string& kind) { return kind == "ndi" || kind == "replay" ? kind : "device"; }

std::vector<Entry> deviceEntries(const std::vector<AudioDeviceInfo>& devices)
{
    // The default input comes first with an empty tag, which is how an unset device finds its
    // place at index 0.
    std::vector<Entry> list{{inputText("Standard-Eingang"), "", true}};
    for (const auto& d : devices)
        list.push_back({inputWhole(d.name + " (" + std::to_string(d.channels) + " Kanäle)"), d.uid});
    return list;
}

std::vector<Entry> channels(int count)
{
    std::vector<Entry> list;
    // At least one channel is offered: a count of 0 still gives "Kanal 1" with the tag "0". The
    // text counts from 1, the tag from 0.
    for (int i = 0; i < std::max(count, 1); ++i)
        list.push_back({inputWhole("Kanal " + std::to_string(i + 1)), std::to_string(i)});
    return list;
}

std::vector<Entry> ndiSources(const std::string& chosen, const std::vector<NDISourceInfo>& found)
{
    std::vector<Entry> list;
    const bool known = std::any_of(found.begin(), found.end(), [&](const auto& s) { return s.name == chosen; });
    // With "A" chosen and only "B" found, the list is A, B; with "B" chosen it is B alone; with
    // nothing chosen it starts with "Keine gewählt" under an empty tag. The chosen name thus has
    // an entry in each case.
    if (chosen.empty() || !known) list.push_back({chosen.empty() ? inputText("Keine gewählt") : chosen, chosen});
    for (const auto& s : found) list.push_back({s.name, s.name});
    return list;
}

std::string ndiHint(bool searching, bool noneFound)
{
    // A running search wins over an empty result, which is not final while the search goes on.
    if (searching) return inputText("Suche im Netz …");
    if (noneFound) return inputText("Noch keine Quelle gefunden.");
    return "";
}

File replayFileEntry(const std::string& path)
{
    if (path.empty()) return {inputText("Keine Datei gewählt"), false};
    return {std::filesystem::path(path).filename().string(), true};
}

// The order is the priority: a failure hides "Gespeichert", and that hides the restart note, so an
// old success never covers a new error.
Takeover takeover(bool audioSaved, bool sessionLive, const std::string& failure)
{
    if (!failure.empty()) return {Takeover::Kind::error, failure};
    if (audioSaved) return {Takeover::Kind::saved, inputText("Gespeichert")};
    if (sessionLive)
        return {Takeover::Kind::restart, inputText("Die laufende Sitzung startet mit dem neuen Eingang neu.")};
    return {};
}

std::vector<Entry> sourceLanguages(const std::vector<SourceLanguage>& audible, const SourceLanguage& source,
                                   const LanguageName& name)
{
    std::vector<std::string> codes;
    for (const auto& s : audible) codes.push_back(s.rawValue);
    // The current language is added when the heard ones lack it, or the picker could not show what
    // is set. Whole codes are compared, so "en" and "en-US" stand as two entries.
    if (std::find(codes.begin(), codes.end(), source.rawValue) == codes.end()) codes.push_back(source.rawValue);
    std::vector<Entry> options;
    for (const auto& code : codes) options.push_back({inputName(name, code), code});
    // Stable, so entries with the same name keep the order in which they came in.
    std::stable_sort(options.begin(), options.end(),
                     [](const Entry& a, const Entry& b) { return inputNameBefore(a.text, b.text); });
    // Inserted only after the sort, which would otherwise move it in among the languages by its
    // name.
    options.insert(options.begin(), Entry{inputText("Automatisch (Deutsch ↔ Englisch)"), "auto"});
    return options;
}

std::string sermonChoice(bool sourceAuto, const SourceLanguage& source)
{
    return sourceAuto ? "auto" : source.rawValue;
}

// Duplicates are dropped by the shown name, not by the code: "en-US" and "en-GB" share the basis
// "en", so its name appears once.
std::string audibleText(const std::vector<SourceLanguage>& audible, const LanguageName& name)
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const auto& s : audible) {
        auto n = inputName(name, inputBasis(s.rawValue));
        if (seen.insert(n).second) names.push_back(n);
    }
    std::sort(names.begin(), names.end(), inputNameBefore);
    std::string text;
    for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

std::string sermonHint(const std::vector<SourceLanguage>& audible, const SourceLanguage& source,
                       const LanguageName& name)
{
    // Before the first answer nothing is known: no warning that may be wrong.
    if (audible.empty()) return {};
    // Only the basis counts: a source "de-AT" is heard if "de-DE" is, and no hint appears.
    const std::string basis = inputBasis(source.rawValue);
    for (const auto& s : audible)
        if (inputBasis(s.rawValue) == basis) return {};
    return inputWhole(inputName(name, basis) +
                      " hört dieser Computer erst mit einem Whisper-Modell: unten unter „Sprachmodell“ "
                      "herunterladen.");
}

Signal signal(double silentSeconds, bool heard)
{
    // The silence is tested first, so the warning comes even if sound was heard earlier. Seconds
    // are cut, not rounded: 12.7 reads "12 s", and 9.9 gives no warning yet.
    if (silentSeconds >= 10)
        return {true, inputWhole("Seit " + std::to_string(static_cast<long long>(silentSeconds)) +
                                 " s kein Signal am Eingang.")};
    if (!heard) return {false, inputText("Noch kein Signal am Eingang.")};
    return {false, inputText("Signal liegt an.")};
}

Listening listening(const ListenStatus& listen, const std::vector<LaneStatus>& lanes, const std::string& audioKind,
                    const NumberFormat& format)
{
    Listening r;
    // Listening may be on for a lane's voice instead, with the lane's code as the source; only
    // "input" counts as this block's own state.
    r.onInput = listen.on && listen.source == "input";
    r.symbol = r.onInput ? "headphones.circle.fill" : "headphones";
    const std::string standard =
        inputText("Hört den Eingang über die Standard-Ausgabe des Computers (Kopfhörer). Aus beim Sitzungsende.");
    if (r.onInput && !listen.output.empty()) {
        // The decimal sign comes from the number format, so the delay reads "0,15 s" or "0.15 s".
        r.subtitle = inputWhole("Ausgabe: " + listen.output + " · ca. 0" + format.decimal + "15 s verzögert");
    } else if (r.onInput) {
        r.subtitle = standard;
    } else if (listen.on) {
        // The code stands in for the voice until a lane with that code gives its name, so the
        // sentence is complete without a match too.
        std::string voice = listen.source;
        for (const auto& lane : lanes)
            if (lane.code == listen.source) {
                voice = lane.name;
                break;
            }
        r.subtitle = inputWhole("Gerade läuft die Stimme " + voice +
                                " (Status › Stimmen live). Einschalten wechselt auf den Eingang.");
    } else {
        r.subtitle = standard;
    }
    // Rounding matters because of binary fractions: 0.29 * 100 comes out just below 29, and
    // cutting it would show 28 %.
    r.percent = std::to_string(static_cast<long long>(std::round(listen.volume * 100))) + " %";
    // There is room for one notice, and an error goes before the feedback warning. That warning
    // needs listening on the input, plus either the reported risk or a device input played through
    // an output without a name.
    if (listen.error) {
        r.notice = Listening::Notice::error;
        r.noticeText = *listen.error;
    } else if (r.onInput && (listen.feedbackRisk || (audioKind == "device" && listen.output.empty()))) {
        r.notice = Listening::Notice::feedback;
        r.noticeText =
            inputText("Mikrofon und Lautsprecher: Rückkopplung möglich. Kopfhörer benutzen oder leiser stellen.");
    }
    return r;
}

// The tags are the names given to the engine for the download. The sizes in these texts stand
// again in sprachmodellMB(), so a new or changed model has to be entered in both places.
std::vector<Entry> sprachmodelle()
{
    return {{inputText("tiny (75 MB, schnell, ungenauer)"), "tiny"},
            {inputText("base-q8_0 (80 MB, Standard)"), "base-q8_0"},
            {inputText("base (142 MB, gleich genau, langsamer)"), "base"},
            {inputText("small (466 MB, genauer, braucht mehr Rechenzeit)"), "small"}};
}

namespace {

// The sizes the choice above names, for the line while a model loads.
std::optional<int> sprachmodellMB(const std::string& name)
{
    if (name == "tiny") return 75;
    if (name == "base-q8_0") return 80;
    if (name == "base") return 142;
    if (name == "small") return 466;
    // An unknown name gives no size, and the progress line then leaves out its " von … MB".
    return std::nullopt;
}

} // namespace

void Tempo::see(const std::optional<SpeechModelDownload>& download, double now)
{
    const bool downloading = download && download->running;
    const double share = downloading ? std::clamp(download->fraction, 0.0, 1.0) : 0.0;
    // A new measure starts when nothing runs, on the first sight of a running download, on another
    // name, or when the share falls. The old running_, name_ and share_ are compared here, so they
    // may only be overwritten afterwards.
    if (!downloading || !running_ || download->name != name_ || share < share_) {
        name_ = downloading ? download->name : std::string();
        start_ = now;
        // The start share is kept so that a resumed download is not credited with what was loaded
        // earlier.
        shareStart_ = share;
    }
    running_ = downloading;
    share_ = share;
}

std::optional<double> Tempo::rest(double now) const
{
    const double managed = share_ - shareStart_;
    const double duration = now - start_;
    // Too short a time or too little progress would make the estimate jump; the lower limit on
    // progress also keeps the division below away from zero.
    if (!running_ || duration < 3 || managed < 0.01) return std::nullopt;
    // Time per share gained, times the share still open. Started at 0.40 and at 0.45 after 10 s:
    // 10 / 0.05 * 0.55 = 110 s.
    return duration / managed * (1 - share_);
}

std::string restText(double seconds)
{
    // Rounds up to steps of 5 s, so 38 gives 40 and the text does not flicker with each status. At
    // 0 the maximum makes it 1 s. From 90 on, minutes are rounded up: 90 gives 2 min, 130 gives 3
    // min.
    if (seconds < 90)
        return inputWhole("noch etwa " + std::to_string(std::max(1LL, std::llround(std::ceil(seconds / 5) * 5))) +
                          " s");
    return inputWhole("noch etwa " + std::to_string(std::llround(std::ceil(seconds / 60))) + " min");
}

ModelRow speechModelRow(const std::optional<SpeechModelDownload>& download,
                        const std::optional<std::string>& configured, const std::optional<std::string>& selected,
                        const std::string& refused, std::optional<double> rest)
{
    ModelRow z;
    z.options = sprachmodelle();
    // A download without a name counts as none: it gives neither a bar nor a text, nor its error.
    const bool begun = download && !download->name.empty();
    auto positionOf = [&](const std::optional<std::string>& name) {
        // A missing name ends the loop at once, so the result is -1 and the next choice gets its
        // turn.
        for (std::size_t i = 0; name && i < z.options.size(); ++i)
            if (z.options[i].tag == *name) return static_cast<int>(i);
        return -1;
    };
    // Each step runs only while the index is still -1, so a name that is not offered is passed
    // over like a missing one. Settings that name an unlisted model thus end at the standard one,
    // which has to be among the options for the index to be valid.
    z.index = positionOf(selected);
    if (z.index < 0 && begun) z.index = positionOf(download->name);
    if (z.index < 0) z.index = positionOf(configured);
    if (z.index < 0) z.index = positionOf(std::string(SpeechModelController::standard));
    if (begun) {
        z.running = download->running;
        z.fraction = std::clamp(download->fraction, 0.0, 1.0);
        z.bar = true;
        // Rounded down so that 100 % does not show early: 0.996 reads 99 %.
        const std::string percent = std::to_string(static_cast<int>(std::floor(z.fraction * 100)));
        if (download->running) {
            const auto mb = sprachmodellMB(download->name);
            z.text = mb ? inputWhole("Sprachmodell " + download->name + " wird geladen: " + percent + " % von " +
                                     std::to_string(*mb) + " MB")
                        : inputWhole("Sprachmodell " + download->name + " wird geladen: " + percent + " %");
            // Added after the line has been worded, since inputWhole() matches a sentence as a
            // whole; restText() words its own part.
            if (rest) z.text += " \u00b7 " + restText(*rest);
        } else if (download->cancelled) {
            // Cancelled is tested before interrupted, so a download that carries both flags keeps
            // its bar and percentage. One that ended with none of the three flags gets no text
            // here, and its error speaks for it below.
            z.text = inputWhole("Download von Sprachmodell " + download->name + " abgebrochen bei " + percent +
                                " %; „Fortsetzen“ lädt den Rest");
            z.button = inputText("Fortsetzen");
        } else if (download->interrupted) {
            // Found at the start: the bar has nothing to show until the download goes on.
            z.bar = false;
            z.text = inputWhole("Download von Sprachmodell " + download->name +
                                " wurde unterbrochen; „Fortsetzen“ lädt den Rest");
            z.button = inputText("Fortsetzen");
        } else if (download->installed)
            z.text =
                inputWhole("Sprachmodell " + download->name + " installiert, gilt ab dem nächsten Start des Zuhörens");
    }
    // A refusal of the latest go outranks the error of an earlier download. The download's own
    // error waits until nothing runs, so it does not stand beside a moving bar.
    if (!refused.empty())
        z.error = refused;
    else if (begun && !download->running && download->error)
        z.error = *download->error;
    return z;
}

} // namespace kelvane::InputTexts
