#pragma once

// The texts the LLM translator sends with each sentence: a stable system block that depends
// only on languages, glossary, conciseness and the filler setting (the service caches it
// across sentences), a volatile block with what changes per sentence, and the sentence itself
// as the user message. Pure functions.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/translation/TranslationRequest.hpp"

namespace kelvane {

struct ClaudePrompts {
    static std::string stableSystemPrompt(const TranslationRequest& request);
    // Never empty.
    static std::string volatileSystemPrompt(const TranslationRequest& request);

    // One line, without line feed.
    static std::string glossaryLine(const GlossaryEntry& entry, const std::vector<std::string>& targets);
    // None when no example has a translation for any target.
    static std::optional<std::string> examplesSection(const std::vector<TranslationExample>& examples,
                                                      const std::vector<std::string>& targets);

    // `"en": English, "fr": French`: English first, then the others in request order.
    static std::string languageList(const std::vector<std::string>& targets);
    static std::string sourceLanguageName(const SourceLanguage& source);

    ClaudePrompts() = delete;
};

} // namespace kelvane
