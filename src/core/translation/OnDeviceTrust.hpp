#pragma once

// Whether a translation of the on-device model may reach the phones. A small model that has
// lost the sentence still writes fluent text ("Lasst uns für einander beten …" -> "We are a
// bunch of people who are sexy and sexy."), and in a church a wrong line read as the preacher's
// is worse than none; so what is likely wrong stays off the phones and the readers get the
// marked source text instead. The rule reads only what the model says of its own words (the
// probabilities of the pieces it chose) and what the text shows: no letters, a length far from
// the source's, a number or a name of the source gone, a day, month, feast or hour of the
// source not rendered, English words that the way through English left in another language.
//
// A pure function, safe from any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/GlossaryEntry.hpp"
#include "core/translation/OnDeviceModel.hpp"

namespace kelvane::OnDeviceTrust {

// The mean log probability of the chosen pieces below which the model is taken as lost.
inline constexpr double meanLogProbFloor = -0.5;
// The least sure piece below which it is: one word the model all but guessed.
inline constexpr double minLogProbFloor = -7.5;
// The translation's length in characters against the source's, for sources of
// `lengthCheckWords` words or more.
inline constexpr double shortestRatio = 0.45;
inline constexpr double longestRatio = 2.2;
inline constexpr std::size_t lengthCheckWords = 5;

struct Input {
    std::string_view source;
    std::string_view sourceLanguage;
    std::string_view target;
    const OnDeviceOutput& output;
    // The glossary entries found in the source.
    const std::vector<GlossaryEntry>& glossaryHits;
};

// The entries of `given` and `hits` whose term (any of its forms) occurs in `source`, each once:
// what of the glossary the translation of `source` must keep.
std::vector<GlossaryEntry> entriesIn(std::string_view source, const std::vector<GlossaryEntry>& given,
                                     const std::vector<GlossaryEntry>& hits);

// Why the translation is held back (German, for the operator), or nothing when it may be shown.
std::optional<std::string> heldBack(const Input& input);

// The German word of the calendar or the clock in `source` (a month, a weekday, a feast of the
// church year, "halb acht", "acht Uhr") that `translation` into English, French or Spanish does
// not render, or nothing. A model sure of every other word still writes the wrong day, month or
// hour ("Heiligabend" -> "Jour de l'An", "halb acht" -> "half past eight"), and these words are
// few and have one rendering each, so their absence is read as a wrong line. Other pairs: nothing.
std::optional<std::string> calendarWordMissing(std::string_view source, std::string_view sourceLanguage,
                                               std::string_view target, std::string_view translation);

// Whether a word has an ending English shares with French, Spanish and the other Romance
// languages ("section", "simple", "service", "parents"): such a word in a French line that the
// English also has is as likely French as left over, so it is not counted.
bool sharedEnding(std::string_view word);

// The words of `translation` (lower case, four letters or more) that it shares with the
// English it was translated from and not with the source nor the glossary's renderings, and
// that have no ending the languages share: what the way through English left untranslated.
std::vector<std::string> englishLeftovers(std::string_view translation, std::string_view english,
                                          std::string_view source, const std::vector<GlossaryEntry>& glossaryHits);

} // namespace kelvane::OnDeviceTrust
