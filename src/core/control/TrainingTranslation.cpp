#include "core/control/TrainingTranslation.hpp"

#include "core/control/ControllerError.hpp"
#include "core/text/GlossaryIndex.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto trainingTranslationFields = std::make_tuple(
    json::field("text", &TrainingTranslation::text), json::field("corrected", &TrainingTranslation::corrected),
    json::field("language", &TrainingTranslation::language),
    json::field("translation", &TrainingTranslation::translation),
    json::field("translator", &TrainingTranslation::translator),
    json::field("glossary", &TrainingTranslation::glossary), json::field("examples", &TrainingTranslation::examples));

// The rule a language code meets before it may name a file: ASCII letters, digits, ".", "_"
// and "-", at most 200 bytes, not starting with "." (so neither "." nor "..").
bool trainingSafeCode(std::string_view code)
{
    if (code.empty() || code.size() > 200 || code.front() == '.') return false;
    for (unsigned char c : code) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

} // namespace

std::string TrainingTranslation::checked(std::string_view text, std::string_view language, const SourceLanguage& source)
{
    const std::string trimmed(text::trim(text));
    if (trimmed.empty()) throw ControllerError::badRequest("Testsatz fehlt");
    if (text::graphemeCount(trimmed) > maxLength)
        throw ControllerError::badRequest("Testsatz zu lang (max. " + std::to_string(maxLength) + " Zeichen)");
    if (language.empty() || language == source.rawValue || !trainingSafeCode(language))
        throw ControllerError::badRequest("Sprache ungültig");
    return trimmed;
}

std::vector<std::string> TrainingTranslation::glossaryTerms(std::string_view text,
                                                            const std::vector<GlossaryEntry>& entries)
{
    std::vector<GlossaryEntry> searched = entries;
    for (auto& entry : searched) entry.core = false;
    GlossaryIndex index(searched);
    index.setMaxHits(30);
    std::vector<std::string> terms;
    for (const auto& hit : index.matches(text)) terms.push_back(hit.term);
    return terms;
}

void to_json(JSON& j, const TrainingTranslation& v) { json::putFields(j, v, trainingTranslationFields); }

void from_json(const JSON& j, TrainingTranslation& v) { v = json::readFields(j, trainingTranslationFields); }

} // namespace kelvane
