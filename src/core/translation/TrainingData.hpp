#pragma once

#include <string>
#include <vector>

#include "core/translation/TranslationExample.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The content of `training.json`: the approved examples and the items the training
// suggestions were told to ignore.
struct TrainingData {
    static constexpr std::size_t maxIgnored = 2000;
    // Characters (graphemes) kept of one ignored item.
    static constexpr std::size_t maxIgnoredLength = 200;

    std::vector<TranslationExample> examples;
    std::vector<std::string> ignored;

    // Unusable examples dropped, examples of the same sentence merged into the first one
    // (translations joined, the later winning per language, the newest time), ignored items
    // cut and made unique, both lists bounded by keeping their last items.
    TrainingData sanitized() const;

    bool operator==(const TrainingData&) const = default;
};

void to_json(JSON& j, const TrainingData& d);
// Missing or null lists read as empty; one example that does not decode fails the whole.
void from_json(const JSON& j, TrainingData& d);

} // namespace kelvane
