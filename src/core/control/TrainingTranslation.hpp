#pragma once

// The answer of a test translation for the training page: the sentence as checked, what the
// glossary's misheard forms made of it, the translation and who made it, and what the
// translator was shown (glossary terms found, approved examples).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/SourceLanguage.hpp"
#include "core/text/GlossaryEntry.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

struct TrainingTranslation {
    // Characters (graphemes) of a test sentence.
    static constexpr std::size_t maxLength = 600;

    std::string text;
    std::string corrected;
    std::string language;
    std::string translation;
    std::string translator;
    std::vector<std::string> glossary;
    std::vector<std::string> examples;

    // The trimmed sentence; ControllerError::badRequest "Testsatz fehlt", "Testsatz zu lang
    // (max. 600 Zeichen)" or "Sprache ungültig" (empty, the source itself, or no safe code).
    static std::string checked(std::string_view text, std::string_view language, const SourceLanguage& source);
    // The terms of the glossary that occur in `text`, core entries searched like the others,
    // at most 30, in the index's order.
    static std::vector<std::string> glossaryTerms(std::string_view text, const std::vector<GlossaryEntry>& entries);

    bool operator==(const TrainingTranslation&) const = default;
};

// All seven keys are written; decoding requires all seven.
void to_json(JSON& j, const TrainingTranslation& v);
void from_json(const JSON& j, TrainingTranslation& v);

} // namespace kelvane
