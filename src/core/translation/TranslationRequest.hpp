#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/records/ConciseLevel.hpp"
#include "core/records/SourceLanguage.hpp"
#include "core/text/GlossaryEntry.hpp"
#include "core/translation/TranslationExample.hpp"

namespace kelvane {

// One sentence to translate, with everything the translator is told about it.
struct TranslationRequest {
    // Sentence::seq of the sentence.
    std::int64_t seq = 0;
    std::string text;
    SourceLanguage source;
    // Language codes to translate into.
    std::vector<std::string> targets;
    // Entries given to the translator.
    std::vector<GlossaryEntry> glossary;
    // Entries matched in `text`.
    std::vector<GlossaryEntry> glossaryHits;
    // Preceding text.
    std::vector<std::string> context;
    std::string hints;
    bool continuesPrevious = false;
    // Translations of the previous sentence by language code.
    std::map<std::string, std::string> previousTranslations;
    // Filler-only sentences are to be skipped.
    bool fillerFilter = true;
    ConciseLevel concise = ConciseLevel::off;
    std::vector<TranslationExample> examples;

    TranslationRequest() = default;
    // glossaryHits comes last here although it is the sixth field.
    TranslationRequest(std::int64_t seq_, std::string text_, SourceLanguage source_, std::vector<std::string> targets_,
                       std::vector<GlossaryEntry> glossary_ = {}, std::vector<std::string> context_ = {},
                       std::string hints_ = {}, std::vector<GlossaryEntry> glossaryHits_ = {})
        : seq(seq_), text(std::move(text_)), source(std::move(source_)), targets(std::move(targets_)),
          glossary(std::move(glossary_)), glossaryHits(std::move(glossaryHits_)), context(std::move(context_)),
          hints(std::move(hints_))
    {
    }

    bool operator==(const TranslationRequest&) const = default;
};

} // namespace kelvane
