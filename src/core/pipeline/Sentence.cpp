#include "core/pipeline/Sentence.hpp"

namespace kelvane {

Sentence::Sentence(std::int64_t seq_, SourceLanguage source_, std::string text_, std::optional<double> start_,
                   std::optional<double> end_)
    : seq(seq_), source(std::move(source_)), text(std::move(text_)), start(start_), end(end_)
{
}

std::optional<std::string> Sentence::textFor(std::string_view code) const
{
    if (code == source.rawValue) return text;
    auto it = translations.find(std::string(code));
    if (it == translations.end()) return std::nullopt;
    return it->second;
}

void to_json(Json& j, const Sentence& v)
{
    j = Json::object();
    json::put(j, "seq", v.seq);
    json::put(j, "source", v.source);
    json::put(j, "text", v.text);
    json::put(j, "translations", v.translations);
    json::put(j, "failed", v.failed);
    json::put(j, "isQuote", v.isQuote);
    json::put(j, "quoteReference", v.quoteReference);
    json::put(j, "start", v.start);
    json::put(j, "end", v.end);
    json::put(j, "timestamps", v.timestamps);
}

void from_json(const Json& j, Sentence& v)
{
    v.seq = json::require<std::int64_t>(j, "seq");
    v.source = json::require<SourceLanguage>(j, "source");
    v.text = json::require<std::string>(j, "text");
    v.translations = json::require<std::map<std::string, std::string>>(j, "translations");
    v.failed = json::require<bool>(j, "failed");
    v.isQuote = json::require<bool>(j, "isQuote");
    v.quoteReference = json::optional<std::string>(j, "quoteReference");
    v.start = json::optional<double>(j, "start");
    v.end = json::optional<double>(j, "end");
    v.timestamps = json::require<SentenceTimestamps>(j, "timestamps");
}

} // namespace kelvane
