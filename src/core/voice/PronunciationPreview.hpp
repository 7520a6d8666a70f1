#pragma once

// What the pronunciation preview speaks and keeps: the rendered previews as WAV bytes by id
// (the 60 first inserted are kept, oldest insertion evicted first), the sample sentences of a
// church service in eleven languages, and the sentence templates the word under test is put
// into.
//
// Thread safety: PronunciationPreviewCache guards its map and order with its own lock; the
// rest is immutable.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/speakers/Pronunciation.hpp"

namespace kelvane {

class PronunciationPreviewCache {
public:
    explicit PronunciationPreviewCache(std::size_t limit = 60) : limit_(limit) {}

    std::optional<std::string> get(const std::string& id) const;
    void put(const std::string& id, std::string data);
    std::size_t size() const;

    // FNV-1a (64 bit) of voice, U+001F, language, U+001F, text as 16 lowercase hex digits.
    static std::string id(std::string_view voice, std::string_view language, std::string_view text);

private:
    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> items_;
    std::vector<std::string> order_;
};

struct PreviewSamples {
    PreviewSamples() = delete;
    static const std::vector<std::map<std::string, std::string>>& sentences();
    static const std::set<std::string>& languages();
    // The entry's text in the language, else its English text with the fallback flag set.
    static std::pair<std::string, bool> text(std::size_t index, const std::string& language);
    // r = next() mod count; an avoided r (with more than one sample) becomes
    // (avoid + 1 + next() mod (count - 1)) mod count.
    static std::size_t randomIndex(std::optional<std::int64_t> avoid, const std::function<std::uint64_t()>& next);
};

struct PronunciationSentences {
    PronunciationSentences() = delete;
    static constexpr std::string_view placeholder = "{word}";
    static const std::map<std::string, std::string>& byLanguage();
    static std::string standard(const std::string& language);
    // The template (or the language's own) with blanks collapsed, at most 160 characters,
    // " {word}" appended when missing; the respellings applied around the spoken form, which
    // itself stays as given.
    static std::string compose(std::optional<std::string> sentence, const std::string& spoken,
                               const std::string& language, const Pronunciation::List& list);
};

} // namespace kelvane
