/*
 * Creates a sentence, finds its text for a language code and converts it to and from JSON. The
 * constructor sets only the source side and the times on the recognizer's axis; translations,
 * quote data and stage times keep their defaults.
 */
#include "core/records/Sentence.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

Sentence::Sentence(std::int64_t seq_, SourceLanguage source_, std::string text_, std::optional<double> start_,
                   std::optional<double> end_)
    : seq(seq_), source(std::move(source_)), text(std::move(text_)), start(start_), end(end_)
{
}

// The source comes first, so a translation stored under the source's own code is not returned.
// Codes must match exactly: with the source "de-CH", a request for "de" goes on to the
// translations.
std::optional<std::string> Sentence::textFor(std::string_view code) const
{
    if (code == source.rawValue) return text;
    // The map's default comparator takes only std::string keys, hence the copy of the view.
    auto it = translations.find(std::string(code));
    if (it == translations.end()) return std::nullopt;
    return it->second;
}

namespace {

constexpr auto sentenceFields = std::tuple{
    json::field("seq", &Sentence::seq),
    json::field("source", &Sentence::source),
    json::field("text", &Sentence::text),
    json::field("translations", &Sentence::translations),
    json::field("failed", &Sentence::failed),
    json::field("isQuote", &Sentence::isQuote),
    json::field("quoteReference", &Sentence::quoteReference),
    json::field("start", &Sentence::start),
    json::field("end", &Sentence::end),
    json::field("timestamps", &Sentence::timestamps),
};

} // namespace

void to_json(JSON& j, const Sentence& v) { json::putFields(j, v, sentenceFields); }
void from_json(const JSON& j, Sentence& v) { v = json::readFields(j, sentenceFields); }

} // namespace kelvane
