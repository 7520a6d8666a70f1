#include "core/translation/TrainingData.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/text/Text.hpp"
#include "core/translation/ExampleIndex.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

TrainingData TrainingData::sanitized() const
{
    std::unordered_map<std::string, std::size_t> positions;
    std::vector<TranslationExample> merged;
    for (const auto& example : examples) {
        auto clean = example.sanitized();
        if (!clean) continue;
        std::string key = clean->source.rawValue + "|" + ExampleIndex::normalized(clean->text);
        auto [it, inserted] = positions.try_emplace(std::move(key), merged.size());
        if (inserted) {
            merged.push_back(std::move(*clean));
            continue;
        }
        TranslationExample& stored = merged[it->second];
        for (auto& [code, text] : clean->translations) stored.translations.insert_or_assign(code, std::move(text));
        stored.created = std::max(stored.created, clean->created);
    }
    if (merged.size() > TranslationExample::maxCount)
        merged.erase(merged.begin(), merged.end() - static_cast<std::ptrdiff_t>(TranslationExample::maxCount));

    std::vector<std::string> kept;
    std::unordered_set<std::string> seen;
    for (const auto& item : ignored) {
        std::string cut(text::prefixGraphemes(item, maxIgnoredLength));
        if (cut.empty() || !seen.insert(text::nfc(cut)).second) continue;
        kept.push_back(std::move(cut));
    }
    if (kept.size() > maxIgnored) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(maxIgnored));
    return TrainingData{std::move(merged), std::move(kept)};
}

namespace {

constexpr auto trainingDataFields = std::make_tuple(json::fieldOr("examples", &TrainingData::examples),
                                                    json::fieldOr("ignored", &TrainingData::ignored));

} // namespace

void to_json(JSON& j, const TrainingData& d) { json::putFields(j, d, trainingDataFields); }
void from_json(const JSON& j, TrainingData& d) { d = json::readFields(j, trainingDataFields); }

} // namespace kelvane
