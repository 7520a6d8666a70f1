#pragma once

#include <optional>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// What listens to the sermon, as a person reads it, and why nothing does when nothing does.
struct RecognizerStatus {
    // What recognises the sermon language on this system: "Whisper base", "PocketSphinx";
    // empty when nothing does.
    std::string name;
    // Why nothing is recognised and what to do about it ("Sprachmodell für de fehlt:
    // ggml-base.bin in <folder> store"); absent while recognition works.
    std::optional<std::string> problem;

    bool operator==(const RecognizerStatus&) const = default;
};

void to_json(JSON& j, const RecognizerStatus& v);
void from_json(const JSON& j, RecognizerStatus& v);

} // namespace kelvane
