/*
 * Builds the texts, colours and button states of the live pages from plain session data. The
 * functions keep no state: callers pass in the sentence, session flags and number format, and get
 * back finished view values. sentenceRow and meanDelay share seconds for their figures, and
 * partialLine shortens long interim text through partialTail.
 */
#include "app/base/LiveTexts.hpp"

#include <QLocale>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/text/Text.hpp"

namespace kelvane {

NumberFormat NumberFormat::ofLocale()
{
    const QLocale locale;
    return {locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
}

std::string_view toString(Tone tone)
{
    switch (tone) {
    case Tone::primary: return "primary";
    case Tone::secondary: return "secondary";
    case Tone::tertiary: return "tertiary";
    case Tone::green: return "green";
    case Tone::yellow: return "yellow";
    case Tone::orange: return "orange";
    case Tone::red: return "red";
    case Tone::grey: return "grey";
    }
    // Reached only by a value outside the enum; with no default case, compilers can warn about a
    // new tone that has no name yet.
    return "primary";
}

namespace LiveTexts {

std::string seconds(double value, const NumberFormat& format)
{
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.1f", value);
    std::string text(digits);
    // snprintf normally writes a dot, which is swapped for the locale's sign: 1.5 becomes "1,5 s"
    // in German. Text without a dot, such as "inf", stays as it is.
    if (auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, format.decimal);
    return text + " s";
}

SentenceRowView sentenceRow(const LiveSentence& sentence, const std::string& code, const NumberFormat& format)
{
    SentenceRowView row;
    row.seq = sentence.seq;
    row.source = sentence.text;
    const bool untranslated = sentence.untranslated.contains(code);
    // A text that has arrived wins over the failed flag, so a sentence marked as failed still
    // shows the languages it has. The delay column further down is chosen separately.
    if (auto it = sentence.translations.find(code); it != sentence.translations.end()) {
        row.translationKind =
            untranslated ? SentenceRowView::Translation::untranslated : SentenceRowView::Translation::text;
        row.translation = it->second;
        row.translationTone = untranslated ? Tone::orange : Tone::primary;
    } else if (sentence.failed) {
        row.translationKind = SentenceRowView::Translation::failed;
        row.translation = "Übersetzung fehlgeschlagen";
        row.translationTone = Tone::orange;
    } else {
        row.translation = "\u2026";
    }

    auto at = sentence.translatedAt.find(code);
    if (untranslated && at != sentence.translatedAt.end()) {
        row.delayKind = SentenceRowView::Delay::untranslated;
        row.delay = "nicht übersetzt";
        row.delayTone = Tone::orange;
        row.delayTooltip = "Testübersetzung: kein Übersetzer verfügbar, die Leser sehen den markierten Ausgangstext";
    } else if (sentence.speechEnd && at != sentence.translatedAt.end()) {
        // A translation can begin before the speaker has finished; the difference would then be
        // negative and is shown as 0.
        const double delay = std::max(0.0, at->second - *sentence.speechEnd);
        row.delayKind = SentenceRowView::Delay::badge;
        row.delay = seconds(delay, format);
        // The borders belong to the slower side: 1.5 s is green, exactly 2 s orange and exactly 4
        // s red.
        row.delayTone = delay < 2 ? Tone::green : delay < 4 ? Tone::orange : Tone::red;
        row.delayTooltip = "Sprachende bis Übersetzung";
    } else if (sentence.isQuote) {
        // Reached only when no delay can be given, because the arrival time or the end of speech
        // is missing.
        row.delayKind = SentenceRowView::Delay::quote;
        row.delayTone = Tone::secondary;
        row.delayTooltip = "Bibelzitat, Übersetzung aus dem Bibeltext";
    } else {
        row.delay = "\u2013";
    }
    return row;
}

std::string partialTail(std::string_view text)
{
    constexpr std::size_t limit = 160;
    const auto bounds = text::graphemeBoundaries(text);
    // The boundaries include the end of the text, hence one more than there are graphemes. The
    // list must not be empty, as the unsigned subtraction would wrap around.
    const std::size_t count = bounds.size() - 1;
    if (count <= limit) return std::string(text);
    // With 200 graphemes the piece starts at boundary 40, which leaves the last 160. The cut may
    // fall inside a word, so the next line drops everything up to the first space, if there is
    // one.
    std::string_view piece = text.substr(bounds[count - limit]);
    // The first space of the piece is a whole grapheme, so cutting after it keeps the rest whole.
    if (auto space = piece.find(' '); space != std::string_view::npos) piece.remove_prefix(space + 1);
    return "\u2026 " + std::string(piece);
}

PartialLine partialLine(const std::string& partial, bool sessionLive, const std::optional<std::string>& problem)
{
    // Recognised text wins over a reported problem. The second value is true only for the two
    // placeholders.
    if (!partial.empty()) return {partialTail(partial), false};
    if (sessionLive && problem) return {"Es wird nichts erkannt: " + *problem, false};
    if (sessionLive) return {"\u2026", true};
    return {"Zwischenstand erscheint hier, sobald die Sitzung läuft.", true};
}

ControlBar controlBar(bool sessionLive, bool paused, bool recognizes, double silentSeconds)
{
    ControlBar bar;
    if (!sessionLive) {
        bar.dot = Tone::grey;
        bar.title = "Keine Sitzung";
        bar.showStart = true;
        return bar;
    }
    const bool silent = silentSeconds >= 10;
    // Dot and title test pause, recognition and silence in the same order and must be changed
    // together.
    bar.dot = paused ? Tone::yellow : !recognizes ? Tone::red : silent ? Tone::orange : Tone::green;
    // The cast cuts off fractions: 12.9 silent seconds read as 12 s.
    bar.title = paused        ? "Pause"
                : !recognizes ? "Live – keine Spracherkennung"
                : silent ? "Live – seit " + std::to_string(static_cast<long long>(silentSeconds)) + " s kein Signal"
                         : "Live";
    bar.showPause = !paused;
    bar.showResume = paused;
    bar.showStop = true;
    bar.sceneEnabled = true;
    return bar;
}

namespace {

std::string liveUpper(std::string code)
{
    // toupper is undefined for negative values, which a plain char can hold, hence the cast
    // through unsigned char.
    for (auto& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return code;
}

} // namespace

std::string sourceLine(const std::string& sourceCode) { return "Quellsprache: " + liveUpper(sourceCode); }
std::string listHeader(const std::string& sourceCode) { return "Erkannt (" + liveUpper(sourceCode) + ")"; }

std::vector<Choice> controlChoices(const std::vector<LanguageStatus>& languages, const std::string& sourceCode)
{
    std::vector<Choice> choices;
    for (const auto& language : languages)
        if (language.code != sourceCode) choices.push_back({language.name, language.code});
    // Keeps the choice from being empty when no language besides the source is listed.
    if (choices.empty()) choices.push_back({"Englisch", "en"});
    return choices;
}

std::string meanDelay(std::optional<double> mean, const NumberFormat& format)
{
    if (!mean) return "Ø \u2013 s";
    return "Ø " + seconds(*mean, format);
}

std::vector<SceneChoice> sceneChoices()
{
    std::vector<SceneChoice> choices;
    for (Scene s : scene::allCases) choices.push_back({s, std::string(scene::title(s))});
    return choices;
}

} // namespace LiveTexts

} // namespace kelvane
