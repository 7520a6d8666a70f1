#pragma once

// What the input page and its listen-in block show, decided from the app model's values:
// the pickers' entries, the apply row's note, the sermon-language choices, the signal check
// and the listen-in texts. Pure functions, so the page binds to finished entries and texts.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/base/LiveTexts.hpp"
#include "core/records/LaneStatus.hpp"
#include "core/records/ListenStatus.hpp"
#include "core/records/SourceLanguage.hpp"
#include "core/records/SpeechModelDownload.hpp"
#include "platform/audio/AudioDeviceInfo.hpp"
#include "platform/ndi/NDISourceInfo.hpp"

namespace kelvane::InputTexts {

// One picker entry: its text and the value it stands for. `standard` marks the entry of the
// system's default input, whose value is none.
struct Entry {
    std::string text;
    std::string tag;
    bool standard = false;
    bool operator==(const Entry&) const = default;
};

// "device", "ndi", "replay" with their labels.
std::vector<Entry> kinds();
// Any kind but the three is laid out as "device".
std::string kindForView(const std::string& kind);

// "Standard-Eingang", then "Name (N Kanäle)".
std::vector<Entry> deviceEntries(const std::vector<AudioDeviceInfo>& devices);
// "Kanal 1" … "Kanal N".
std::vector<Entry> channels(int count);
// The saved source stays first and named while the search did not find it.
std::vector<Entry> ndiSources(const std::string& chosen, const std::vector<NDISourceInfo>& found);
// Beside "Neu suchen": "Suche im Netz …", "Noch keine Quelle gefunden." or nothing.
std::string ndiHint(bool searching, bool noneFound);
// The replay row: the file name, or "Keine Datei gewählt" (then `selected` is false).
struct File {
    std::string text;
    bool selected = false;
    bool operator==(const File&) const = default;
};
File replayFileEntry(const std::string& path);

// The apply row's status: why the input was not saved, "Gespeichert" (saved), the running
// session's note, or nothing.
struct Takeover {
    enum class Kind { nothing, saved, restart, error };
    Kind art = Kind::nothing;
    std::string text;
    bool operator==(const Takeover&) const = default;
};
Takeover takeover(bool audioSaved, bool sessionLive, const std::string& failure = {});

using LanguageName = std::function<std::string(const std::string& code)>;
// "auto" first, then the heard languages (and the current one) sorted by name.
std::vector<Entry> sourceLanguages(const std::vector<SourceLanguage>& audible, const SourceLanguage& source,
                                   const LanguageName& name);
std::string sermonChoice(bool sourceAuto, const SourceLanguage& source);
// "Dieser Computer hört": base languages, once each, sorted, joined with ", ".
std::string audibleText(const std::vector<SourceLanguage>& audible, const LanguageName& name);

// Said beside the sermon language when this computer does not hear it yet (without a Whisper
// model it hears English only): the way to the download below. Empty when it hears it.
std::string sermonHint(const std::vector<SourceLanguage>& audible, const SourceLanguage& source,
                       const LanguageName& name);

// The signal row: the orange warning from 10 s of silence on; before that, "Signal liegt an"
// only once sound came (`heard`), else that none came yet.
struct Signal {
    bool warning = false;
    std::string text;
    bool operator==(const Signal&) const = default;
};
Signal signal(double silentSeconds, bool heard = true);

// The listen-in block.
struct Listening {
    bool onInput = false;
    std::string symbol;
    std::string subtitle;
    std::string percent;
    enum class Notice { no, error, feedback };
    Notice notice = Notice::no;
    std::string noticeText;
    bool operator==(const Listening&) const = default;
};
Listening listening(const ListenStatus& listen, const std::vector<LaneStatus>& lanes, const std::string& audioKind,
                    const NumberFormat& format);

// A model fetched by name, as its download row shows it (ModelDownload.qml): the choice, the
// bar while it loads and after, the line beside the bar and the error. The same row serves
// any model the window downloads; speechModelRow() fills it for the recognizer's.
struct ModelRow {
    std::vector<Entry> options;
    int index = 0;
    bool running = false;
    // 0 to 1.
    double fraction = 0;
    // From the first go on: the bar stays with the last download's end.
    bool bar = false;
    std::string text;
    std::string error;
    // The button's text where it is not "Herunterladen": "Fortsetzen" for a download that
    // stopped before its end.
    std::string button;
    bool operator==(const ModelRow&) const = default;
};

// How fast a download goes, measured from the first fraction seen while it runs: the time
// left by the pace so far. A new name, a fraction that went back or a download that stopped
// starts the measure again.
class Tempo {
public:
    void see(const std::optional<SpeechModelDownload>& download, double now);
    // None before 3 s and 1 % of progress, or while nothing runs.
    std::optional<double> rest(double now) const;

private:
    std::string name_;
    bool running_ = false;
    double start_ = 0;
    double shareStart_ = 0;
    double share_ = 0;
};
// "noch etwa 40 s", "noch etwa 3 min" (whole minutes from 90 s on, rounded up), in the
// interface language.
std::string restText(double seconds);
// The Whisper models offered, smallest first (SpeechModelController::names).
std::vector<Entry> sprachmodelle();
// The choice shows, in this order, the operator's pick on the page, the model downloading or
// asked for last, the one the settings name, else the standard one (base-q8_0). The error is the
// refusal of the last go, else the download's.
// `rest`: the seconds left by the pace so far (Tempo), shown beside the percentage. A download
// the technician stopped, or one an earlier run left unfinished, offers "Fortsetzen".
ModelRow speechModelRow(const std::optional<SpeechModelDownload>& download,
                        const std::optional<std::string>& configured, const std::optional<std::string>& selected,
                        const std::string& refused, std::optional<double> rest = std::nullopt);

} // namespace kelvane::InputTexts
