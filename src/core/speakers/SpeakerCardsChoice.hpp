#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvane {

// A name of a coming or present speaker from another source (a lower third shown on stage,
// the transcript, a cue).
struct SpeakerHint {
    std::string name;
    // "m", "w" or "unklar".
    std::string heardGender = "unklar";
    // "bauchbinde", "text", "cue".
    std::string source;
    // Seconds since 1970.
    double t = 0;

    bool operator==(const SpeakerHint&) const = default;
};

// Picks the one speaker card that a recent hint names unambiguously and whose gender does
// not contradict the picture.
namespace SpeakerCardsChoice {

// Hints older than this are ignored.
inline constexpr double valid = 120.0;

struct Card {
    std::string id;
    std::string name;
    // "male", "female"; anything else counts as no gender.
    std::string gender;
};

std::optional<std::string> card(const std::vector<SpeakerHint>& hints, const std::vector<Card>& cards,
                                const std::string& heardGender, double now,
                                const std::optional<std::string>& except = std::nullopt);

// Lower-cased, diacritics folded away, split at non-letters; words of more than 2 characters
// other than "pastor", "pastorin", "und", "der", "die".
std::vector<std::string> namedWords(const std::string& text);

} // namespace SpeakerCardsChoice

} // namespace kelvane
