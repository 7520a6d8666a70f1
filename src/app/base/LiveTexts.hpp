#pragma once

// What the live page shows, decided from the model's values: the sentence rows with their
// delay badges, the control bar, the partial line and the mean delay. Pure functions, so the
// page binds to finished texts and colours and the tests read the decisions as tables.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/LiveSentence.hpp"
#include "core/records/LanguageStatus.hpp"
#include "core/records/Scene.hpp"

namespace kelvane {

// The page's colours by meaning; the views map them to the theme.
enum class Tone { primary, secondary, tertiary, green, yellow, orange, red, grey };
std::string_view toString(Tone tone);

// The separators of the user's locale.
struct NumberFormat {
    std::string decimal = ",";
    std::string group = ".";
    static NumberFormat german() { return {",", "."}; }
    static NumberFormat english() { return {".", ","}; }
    // The desktop's own (QLocale's decimal point and group separator).
    static NumberFormat ofLocale();
    bool operator==(const NumberFormat&) const = default;
};

namespace LiveTexts {

// One fraction digit, the locale's decimal separator, " s": 2.4 → "2,4 s" in German.
std::string seconds(double value, const NumberFormat& format);

struct SentenceRowView {
    // `untranslated`: the test translator's marked source text, shown with a mark instead of
    // a delay badge, which would pass it off as a translation.
    enum class Translation { text, failed, waiting, untranslated };
    enum class Delay { badge, quote, none, untranslated };

    std::int64_t seq = 0;
    std::string source;
    Translation translationKind = Translation::waiting;
    // The translation (or the marked source text), "Übersetzung fehlgeschlagen" or "…".
    std::string translation;
    Tone translationTone = Tone::tertiary;
    Delay delayKind = Delay::none;
    // The badge's figure, "nicht übersetzt", or "–" without one (empty for the quote mark).
    std::string delay;
    // The badge's fill (green, orange, red) or the mark's colour.
    Tone delayTone = Tone::tertiary;
    std::string delayTooltip;

    bool operator==(const SentenceRowView&) const = default;
};

// The row of `sentence` with its translation in `code`. The badge's colour follows the exact
// delay, not the shown digits: 1.96 s reads 2,0 s on green.
SentenceRowView sentenceRow(const LiveSentence& sentence, const std::string& code, const NumberFormat& format);

// The partial text's last 160 user-perceived characters, cut after the first space of the
// piece, behind "… "; a text of at most 160 characters whole.
std::string partialTail(std::string_view text);

struct PartialLine {
    std::string text;
    bool italic = false;
    bool operator==(const PartialLine&) const = default;
};
// `problem`: why nothing is recognised (the status' recognizer); while live without a partial
// text the line says so.
PartialLine partialLine(const std::string& partial, bool sessionLive,
                        const std::optional<std::string>& problem = std::nullopt);

struct ControlBar {
    Tone dot = Tone::grey;
    std::string title;
    bool showStart = false;
    bool showPause = false;
    bool showResume = false;
    bool showStop = false;
    bool sceneEnabled = false;
    bool operator==(const ControlBar&) const = default;
};
// A service that recognises nothing is no healthy "Live": red, and the title says why. One
// whose input has been silent for `silentSeconds` (10 s and more: a replay that ended, a
// microphone pulled out) is orange, the title saying for how long.
ControlBar controlBar(bool sessionLive, bool paused, bool recognizes = true, double silentSeconds = 0);

// "Quellsprache: DE" and "Erkannt (DE)".
std::string sourceLine(const std::string& sourceCode);
std::string listHeader(const std::string& sourceCode);

struct Choice {
    std::string name;
    std::string code;
    bool operator==(const Choice&) const = default;
};
// The status languages other than the sermon language, in status order; "Englisch" alone
// when there are none.
std::vector<Choice> controlChoices(const std::vector<LanguageStatus>& languages, const std::string& sourceCode);

// "Ø – s" without a value, else "Ø " and the seconds.
std::string meanDelay(std::optional<double> mean, const NumberFormat& format);

// The scene picker's entries in their fixed order.
struct SceneChoice {
    Scene scene;
    std::string label;
};
std::vector<SceneChoice> sceneChoices();

} // namespace LiveTexts

} // namespace kelvane
